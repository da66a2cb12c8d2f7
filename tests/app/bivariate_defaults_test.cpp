// The start of two two-trait windows on the bundled example. Bi-Cross-Sectional takes its
// two columns as two measurements of one trait: its starting means and variances pool both
// columns, so on two different traits (Height, Cholesterol) the start is far from either
// and the run ends at once with the message that sends the user to the start values. The
// bivariate variance-component windows propose the sample's first trait in both panes; Run
// refuses that before anything is fitted, and runs once the traits differ.
#include <QDir>
#include <QPushButton>
#include <cmath>
#include <string>
#include <vector>

#include "models/bivarmodel.h"
#include "models/ui/bivarframe.h"
#include "models/ui/marsegchild.h"
#include "models/ui/segrbicrossdlg.h"
#include "models/ui/vcbivarpanedlgs.h"
#include "optim/ui/paramtabledlg.h"
#include "sample/traitchar.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using Strings = std::vector<std::string>;

class BivariateDefaults : public SegrTest {
protected:
    static bool Enabled(orv::CCmdTarget& t, uint32_t id) {
        orv::CCmdUI ui(id);
        t.OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled;
    }
    // The command as the menu sends it, after its enable rule; the newest window.
    QWidget* Open(orv::CVesku1Doc* doc, uint32_t id) {
        orv::CVesku1View* view = ViewOf(doc);
        if (view == nullptr || !Enabled(*view, id)) return nullptr;
        const size_t before = doc->childWindows.size();
        view->OnCmdMsg(id, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        return doc->childWindows.size() == before ? nullptr : dynamic_cast<QWidget*>(doc->childWindows.back());
    }
    static QPushButton* Button(QWidget* dlg, int id) { return dlg->findChild<QPushButton*>(QString::number(id)); }
    // A trait's value of individual i (missing at or above 99999999).
    static double Value(const orv::CVesku1Doc& doc, const orv::TraitChar& t, int32_t i) {
        return t.m_nType == orv::TraitChar::kReal ? static_cast<double>(doc.pxmas[t.m_nSlot][i])
                                                  : static_cast<double>(doc.pmas[t.m_nSlot][i]);
    }
    static void Shoot(QWidget* w, const char* file, int width, int height) {
        w->showNormal();
        w->resize(width, height);
        Pump();
        EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath(file)));
    }
};

TEST_F(BivariateDefaults, BiCrossSectionalPoolsBothColumnsAndSaysToSetTheStart) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    auto* host = dynamic_cast<orv::CMarSegChild*>(Open(doc, orv::res::ID_BI_CROSS_SECTIONAL));
    ASSERT_NE(host, nullptr);
    auto* dlg = dynamic_cast<orv::CSegrBiCrossDlg*>(host->Dialog());
    ASSERT_NE(dlg, nullptr);
    dlg->Choose(orv::segr_ids::kTrait, dlg->FindExact(orv::segr_ids::kTrait, "Height"));
    dlg->Choose(orv::segr_ids::kSecondTrait, dlg->FindExact(orv::segr_ids::kSecondTrait, "Cholesterol"));
    const orv::TraitChar* height = doc->GetTrait(doc->FindTraitKey("Height"));
    const orv::TraitChar* chol = doc->GetTrait(doc->FindTraitKey("Cholesterol"));
    ASSERT_NE(height, nullptr);
    ASSERT_NE(chol, nullptr);

    // Both columns' values over the pedigrees the model keeps, pooled, in double precision.
    const orv::CWorkArrays& w = *dlg->m_trait.m_pWork;
    double n = 0, sum = 0, sumSq = 0, heightSum = 0, heightN = 0, cholSum = 0, cholN = 0;
    for (int32_t k = 0; k < w.m_nPedigrees; ++k) {
        if (w.luk[static_cast<size_t>(k)] != 0) continue;
        for (int32_t i = w.ins[static_cast<size_t>(k) + 1]; i < w.ins[static_cast<size_t>(k) + 2]; ++i)
            for (const orv::TraitChar* t : {height, chol}) {
                const double x = Value(*doc, *t, i);
                if (x >= 99999999.0) continue;
                n += 1;
                sum += x;
                sumSq += x * x;
                (t == height ? heightSum : cholSum) += x;
                (t == height ? heightN : cholN) += 1;
            }
    }
    ASSERT_GT(heightN, 10);
    ASSERT_GT(cholN, 10);
    const double mean = sum / n, variance = (sumSq - sum * sum / n) / (n - 1), sd = std::sqrt(variance);
    // The two traits lie far apart: the pooled mean is near neither.
    EXPECT_GT(std::fabs(heightSum / heightN - cholSum / cholN), 3 * std::sqrt(variance) / 2);
    const orv::CParamTable& panel = *dlg->Panel();
    const double tolerance = 1e-4 * std::max(1.0, std::fabs(mean) + sd);
    EXPECT_NEAR(panel.m_rows[3].value, mean - sd, tolerance);
    EXPECT_NEAR(panel.m_rows[4].value, mean, tolerance);
    EXPECT_NEAR(panel.m_rows[5].value, mean + sd, tolerance);
    EXPECT_NEAR(panel.m_rows[12].value, 0.8 * variance, 1e-4 * variance);

    // Run (its button): the library cannot start from there; the message says so and points
    // to the start values, which stay as they were for the user to set.
    QPushButton* run = Button(dlg, orv::segr_ids::kRun);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isEnabled());
    m_boxes->Clear();
    run->click();
    ASSERT_TRUE(orv_test::PumpUntil([this] { return !m_boxes->Texts().empty(); }, 60000));
    Pump();
    EXPECT_EQ(m_boxes->Texts(), Strings{"Optimisation was finished with error, test initial parameters!"});
    EXPECT_TRUE(run->isEnabled());
    EXPECT_FALSE(Button(dlg, orv::segr_ids::kSave)->isEnabled());
    EXPECT_NEAR(panel.m_rows[4].value, mean, tolerance);
    Shoot(host, "bicross_height_cholesterol.png", 1000, 680);
}

TEST_F(BivariateDefaults, BivariateVcRefusesOneTraitInBothPanesBeforeItRuns) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    for (const bool quasi : {false, true}) {
        SCOPED_TRACE(quasi ? "quasi" : "plain");
        auto* w = dynamic_cast<orv::VCBivarFrame*>(Open(doc, quasi ? orv::res::ID_QUASI_BIVARIATE : orv::res::ID_VC_BIVARIATE));
        ASSERT_NE(w, nullptr);
        auto* trait = dynamic_cast<orv::CVCBivarTraitDlg*>(
            (quasi ? orv::g_BivarPanes.pQVCPanes : orv::g_BivarPanes.pVCPanes)[0]);
        auto* model = dynamic_cast<orv::CVCBivarModelDlg*>(
            (quasi ? orv::g_BivarPanes.pQVCPanes : orv::g_BivarPanes.pVCPanes)[1]);
        ASSERT_NE(trait, nullptr);
        ASSERT_NE(model, nullptr);
        // Both panes open on the same trait.
        ASSERT_EQ(trait->Model().m_trait.m_nTraitKey, model->Model().m_trait.m_nTraitKey);
        QPushButton* run = Button(model, orv::vc_ids::kRun);
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(run->isEnabled());
        m_boxes->Clear();
        run->click();
        Pump();
        EXPECT_EQ(m_boxes->Texts(), Strings{orv::CBivarRunModel::kMsgSameTrait});
        EXPECT_EQ(m_boxes->Boxes()[0].caption, "vesku1");
        // Nothing started: no flag, no running pane, Run still there.
        EXPECT_EQ(orv::g_bMaximizing.load(), 0);
        EXPECT_FALSE(model->IsRunning());
        EXPECT_FALSE(trait->Panel()->IsRunning());
        EXPECT_TRUE(run->isEnabled());
        if (!quasi) Shoot(w, "vc_bivariate_same_trait.png", 1400, 820);

        // Two traits: the run starts (and is cancelled here).
        model->Choose(orv::vc_ids::kTrait, model->FindExact(orv::vc_ids::kTrait, "Cholesterol"));
        ASSERT_NE(trait->Model().m_trait.m_nTraitKey, model->Model().m_trait.m_nTraitKey);
        m_boxes->Clear();
        run->click();
        EXPECT_TRUE(model->IsRunning());
        EXPECT_TRUE(m_boxes->Texts().empty());
        model->SendCommand(orv::vc_ids::kCancel, orv::BN_CLICKED);
        ASSERT_TRUE(orv_test::PumpUntil([&] { return !model->IsRunning() && orv::g_bOptimBusy.load() == 0; }, 120000));
        Pump();
        w->close();
        Pump();
    }
}

}  // namespace
