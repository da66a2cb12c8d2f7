// A saved variant is one run, in the variance-component windows (univariate and quasi).
// After a run both Run and Save are enabled and every option stays live: the user picks a
// covariate (rows the fitted model never had) and a sex effect, types a start value, and
// then presses Save (its button, then Save in Table's own buttons). The variant holds the
// run's options, rows, estimates, selection and log-likelihood; re-run from its table (the
// table window's command), the window shows the run's options and rows with the table's
// values, and maximised again from there the model gives the table's log-likelihood back.
#include <cmath>
#include <set>

#include "app/launchers.h"
#include "archive/formatnumber.h"
#include "models/ui/marsegchild.h"
#include "models/ui/varcompmodeldlg.h"
#include "optim/optim.h"
#include "results/archtables.h"
#include "results/tablegrid.h"
#include "segr_panel_fixture.h"

namespace {

using namespace orv_apptest;
namespace ids = orv::vc_ids;

struct VcWindow {
    uint32_t command;  // the menu's and the table window's command
    int32_t code;      // the analysis code of its model
};

class SavedVariantIsOneRunVC : public SegrPanelTest, public ::testing::WithParamInterface<VcWindow> {
protected:
    static orv::CMarSegChild* NewestVc(orv::CVesku1Doc* doc) {
        return doc->childWindows.empty() ? nullptr : dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    }
    static QComboBox* Combo(orv::CVarCompModelDlg* d, int id) { return d->findChild<QComboBox*>(QString::number(id)); }
    // The item that begins with the typed letter, chosen from the keyboard.
    static void ChooseByKey(orv::CVarCompModelDlg* d, int id, char letter) {
        QComboBox* c = Combo(d, id);
        ASSERT_NE(c, nullptr) << id;
        c->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(c, letter);
        QApplication::processEvents();
    }
    static void Click(orv::CVarCompModelDlg* d, int id) {
        auto* b = d->findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    bool RunToEnd(orv::CVarCompModelDlg* d) {
        m_boxes->Clear();
        Click(d, ids::kRun);
        return orv_test::PumpUntil([d] { return !d->Panel()->IsRunning(); }, 120000);
    }
    static std::set<int> Shown(const orv::CParamTableDlg& p) {
        std::set<int> shown;
        for (int r = 50; r < orv::kParamRows; ++r)
            if (p.m_rows[static_cast<size_t>(r)].position >= 0) shown.insert(r);
        return shown;
    }
};

TEST_P(SavedVariantIsOneRunVC, ReRunFromTheTableShowsTheModelAndLikelihoodOfTheSavedRun) {
    const VcWindow c = GetParam();
    auto* doc = OpenExample();  // a copy of its own
    ASSERT_NE(doc, nullptr);
    ViewOf(doc)->OnCmdMsg(c.command, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    orv::CMarSegChild* w = NewestVc(doc);
    ASSERT_NE(w, nullptr);
    auto* d = dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog());
    ASSERT_NE(d, nullptr);
    orv::CParamTableDlg* panel = d->Panel();
    w->showMaximized();
    Pump();
    ChooseByKey(d, ids::kTrait, 'H');
    ASSERT_EQ(d->Model().m_trait.m_strTrait, "Height");
    ASSERT_EQ(d->Model().m_settings.Code(), c.code);

    // The run, as it ends.
    ASSERT_TRUE(RunToEnd(d));
    Pump();
    ASSERT_EQ(CountBox(orv::CVarCompModel::kMsgFinished), 1);
    ASSERT_NE(panel->m_pOptim, nullptr);
    const float runLnL = static_cast<float>(panel->m_pOptim->m_lnL);
    ASSERT_LT(runLnL, 0.0f);
    const orv::ModelSettings runSettings = panel->m_settings;
    const std::array<orv::ParamRow, orv::kParamRows> runRows = panel->m_rows;
    const std::set<int> runShown = Shown(*panel);
    ASSERT_FALSE(runShown.empty());
    const std::vector<int32_t> runMask = d->Model().m_trait.m_pWork->luk;

    // Both buttons wait; the user picks a covariate and a sex effect and types a start value.
    EXPECT_TRUE(d->IsEnabled(ids::kRun));
    EXPECT_TRUE(d->IsEnabled(ids::kSave));
    ChooseByKey(d, ids::kCovariateMode, 'Y');  // several covariates
    ASSERT_EQ(d->Model().m_settings.Vc().severalCovariates, 1);
    ChooseByKey(d, ids::kCovariate, 'C');
    Click(d, ids::kAddCovariate);
    ASSERT_EQ(d->Model().m_trait.m_strCovariate, "Cholesterol");
    ChooseByKey(d, ids::kSexEffect, 'Y');
    ASSERT_EQ(d->Model().m_settings.Vc().sexEffect, 1);
    const std::set<int> nowShown = Shown(*panel);
    ASSERT_NE(nowShown, runShown);  // rows the fitted model never had
    int typedRow = -1;  // the first row of the run that shows in the panel and takes typing
    for (int r : runShown) {
        const orv::ParamRow& row = panel->m_rows[static_cast<size_t>(r)];
        const QPoint at = panel->mapTo(panel->window(), ValuePoint(*panel, r));
        if (typedRow < 0 && (row.held == 0 || row.held == 2) && panel->window()->childAt(at) == panel) typedRow = r;
    }
    ASSERT_GE(typedRow, 0);
    TypeValue(panel, typedRow, "7.25");
    ASSERT_EQ(panel->m_rows[static_cast<size_t>(typedRow)].value, 7.25);
    ASSERT_NE(runRows[static_cast<size_t>(typedRow)].value, 7.25);

    // Save, through its button and Save in Table's.
    PlaySaveDialog();
    Click(d, ids::kSave);
    Pump();
    EXPECT_EQ(m_saveDialogs, 1);
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    orv::Arch_tables& table = *orv::TableAt(*doc, 0);
    EXPECT_EQ(table.GetTraitName(), "Height");
    EXPECT_EQ(table.GetCovariateName(), "none");
    ASSERT_EQ(table.m_variants.size(), 1u);
    const orv::Arch_column& v = *table.m_variants[0];
    // The variant is the run: its options, its rows with their estimates, its mask, its
    // likelihood.
    EXPECT_EQ(v.m_settings, runSettings.words);
    EXPECT_EQ(v.GetLogLikelihood(), runLnL);
    for (int r = 50; r < orv::kParamRows; ++r) {
        const orv::ParamDef& stored = v.m_rows[static_cast<size_t>(r)];
        EXPECT_EQ(stored.position >= 0, runShown.count(r) == 1) << "row " << r;
        if (runShown.count(r) == 0) continue;
        EXPECT_EQ(stored.value, runRows[static_cast<size_t>(r)].value) << "row " << r;
        EXPECT_EQ(stored.estimate, runRows[static_cast<size_t>(r)].estimate) << "row " << r;
        EXPECT_EQ(stored.link, runRows[static_cast<size_t>(r)].link) << "row " << r;
    }
    std::vector<int32_t> runExcluded;
    for (size_t p = 0; p < runMask.size() && p < doc->sampleList.size(); ++p)
        if (runMask[p] != 0) runExcluded.push_back(static_cast<int32_t>(p));
    EXPECT_EQ(v.m_excluded, runExcluded);
    // The window goes on with what the user set up.
    EXPECT_EQ(d->Model().m_trait.m_strCovariate, "Cholesterol");
    EXPECT_EQ(panel->m_rows[static_cast<size_t>(typedRow)].value, 7.25);

    // The table from the navigator: its likelihood is the run's.
    orv::CChildTable* tw = OpenTable(doc);
    ASSERT_NE(tw, nullptr);
    ASSERT_EQ(tw->Grid().columns.size(), 1u);
    EXPECT_EQ(Trim(tw->Grid().columns[0].logLikelihood), Trim(orv::FormatNumber(runLnL)));

    // Re-run from the table (its command, enabled by its update handler).
    tw->SelectColumn(0);
    orv::CCmdUI ui(c.command);
    tw->OnCmdMsg(c.command, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
    ASSERT_TRUE(ui.m_bEnabled);
    tw->OnCmdMsg(c.command, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    orv::CMarSegChild* again = NewestVc(doc);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, w);
    auto* re = dynamic_cast<orv::CVarCompModelDlg*>(again->Dialog());
    ASSERT_NE(re, nullptr);
    orv::CParamTableDlg* rp = re->Panel();
    // The run's options, in the settings and in the combos.
    EXPECT_EQ(re->Model().m_trait.m_strTrait, "Height");
    EXPECT_EQ(re->Model().m_trait.m_strCovariate, "none");
    EXPECT_EQ(re->Model().m_settings.Vc().sexEffect, 0);
    EXPECT_EQ(Combo(re, ids::kSexEffect)->currentIndex(), 0);
    EXPECT_EQ(Combo(re, ids::kCovariateMode)->currentIndex(), 0);
    // The rows the table stores, with its values: the run's.
    EXPECT_EQ(Shown(*rp), runShown);
    for (int r : runShown)
        EXPECT_EQ(rp->m_rows[static_cast<size_t>(r)].value, runRows[static_cast<size_t>(r)].value) << "row " << r;

    // Maximised again from the stored estimates, the model gives the table's likelihood.
    ASSERT_TRUE(RunToEnd(re));
    Pump();
    ASSERT_EQ(CountBox(orv::CVarCompModel::kMsgFinished), 1);
    ASSERT_NE(rp->m_pOptim, nullptr);
    EXPECT_NEAR(rp->m_pOptim->m_lnL, runLnL, 1e-3 * std::fabs(runLnL));
}

INSTANTIATE_TEST_SUITE_P(Windows, SavedVariantIsOneRunVC,
                         ::testing::Values(VcWindow{orv::res::ID_VC_UNIVARIATE, 9},
                                           VcWindow{orv::res::ID_QUASI_UNIVARIATE, 15}),
                         [](const ::testing::TestParamInfo<VcWindow>& i) {
                             return i.param.code == 9 ? std::string("Univariate") : std::string("Quasi");
                         });

}  // namespace
