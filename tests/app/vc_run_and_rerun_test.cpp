// The variance-component window on the bundled example (trait Height), played with its
// buttons and the panel's cells, and the run it saves:
// - Save in Table cancelled: the run stays, a later Save stores it with its log-likelihood,
//   and a re-run from the table gives that log-likelihood back;
// - a component held through its step (value 0, step 0) is stored as held: its table shows
//   "(F)" and a re-run from there holds it and gives the table's log-likelihood;
// - a second Run after a change of values reaches the maximum a fresh window reaches from
//   the same values (the first run's steps, shrunk to the tolerance, are no start);
// - a row fixed for a run keeps the step it showed, also through the standard-error stage
//   of the bivariate window, whose reports carry -1 for every held component.
// Each maximum is checked against the same maximum computed independently of the program
// (the test kit's density, maximised by its own search): -1163.839 for the full model,
// -1167.017 with the additive variance held at 0 (where the second run used to stop after
// one iteration, at -1202.27).
#include <QPushButton>
#include <cmath>
#include <string>

#include "archive/formatnumber.h"
#include "bivar_panes.h"
#include "models/ui/bivarframe.h"
#include "models/ui/bivarpanedlgs.h"
#include "models/ui/marsegchild.h"
#include "models/ui/varcompmodeldlg.h"
#include "models/ui/vcbivarpanedlgs.h"
#include "optim/optim.h"
#include "results/archtables.h"
#include "results/tablegrid.h"
#include "segr_panel_fixture.h"
#include "vc_direct.h"

namespace {

using namespace orv_apptest;
namespace ids = orv::vc_ids;

constexpr int kMean = 50;      // mu
constexpr int kAdditive = 53;  // sigma^2 AD
constexpr int kSibling = 56;   // sigma^2 SB
constexpr int kResidual = 57;  // sigma^2 RS
// The maximum of Height's log-likelihood computed independently of the program and its
// library: the test kit's pair classifier and Cholesky density over the example's
// pedigrees, maximised by the kit's quasi-Newton search over the mean and the square roots
// of the spouse, household, sibling and residual variances (and of the additive variance
// unless it is held at 0).
double IndependentMaximum(const orv::CVesku1Doc& doc, bool additive) {
    const orv::TraitChar* height = doc.GetTrait(doc.FindTraitKey("Height"));
    if (height == nullptr) return 0.0;
    const DirectSample s = BuildSample(doc, *height);
    const kit::VcSample vc = KitSample(doc, s);
    const std::vector<float> traits(s.dat.begin(), s.dat.begin() + s.N);
    const auto w = kit::SharingProportions(vc, traits, true, true);
    const kit::VcOracle oracle(vc);
    // x: the mean, then the square roots of the free components (additive first when free).
    auto f = [&](const std::vector<double>& x) {
        kit::VcModel m;
        size_t i = 1;
        if (additive) m.c[0] = x[i] * x[i], ++i;
        for (int k : {1, 2, 3, 4}) m.c[k] = x[i] * x[i], ++i;
        for (int k = 0; k < 7; ++k) m.w[k] = w[k];
        const auto L = oracle.LogLikelihood(m, traits, [&](int) { return x[0]; });
        return L ? *L : -1e18;
    };
    // From the mean and the components near the trait's variance, the shared ones small.
    std::vector<double> x0{170.0};
    if (additive) x0.push_back(7.0);
    for (double root : {1.0, 1.0, 1.0, 7.0}) x0.push_back(root);
    return f(kit::QuasiNewtonMaximize(f, x0));
}

class VcRunTest : public SegrPanelTest {
protected:
    orv::CVarCompModelDlg* OpenHeight(orv::CVesku1Doc* doc, uint32_t command = orv::res::ID_VC_UNIVARIATE) {
        ViewOf(doc)->OnCmdMsg(command, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        auto* w = doc->childWindows.empty() ? nullptr : dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
        if (w == nullptr) return nullptr;
        w->showMaximized();
        Pump();
        auto* d = dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog());
        if (d == nullptr) return nullptr;
        d->Choose(ids::kTrait, d->FindExact(ids::kTrait, "Height"));
        return d->Model().m_trait.m_strTrait == "Height" ? d : nullptr;
    }
    static QPushButton* Button(orv::CVarCompModelDlg* d, int id) {
        return d->findChild<QPushButton*>(QString::number(id));
    }
    // Run pressed with the mouse; waits for the run's end.
    bool RunToEnd(orv::CVarCompModelDlg* d) {
        m_boxes->Clear();
        QPushButton* run = Button(d, ids::kRun);
        if (run == nullptr || !run->isEnabled()) return false;
        QTest::mouseClick(run, Qt::LeftButton);
        const bool ended = orv_test::PumpUntil([d] { return !d->Panel()->IsRunning(); }, 120000);
        Pump();
        return ended && CountBox(orv::CVarCompModel::kMsgFinished) == 1;
    }
    // A click on a number cell (1 value, 2 step), the text typed over it, Enter.
    static void TypeCell(orv::CParamTableDlg* p, int row, int column, const char* text) {
        const orv::CRect r = p->CellRect(p->m_rows[static_cast<size_t>(row)].position, column);
        ClickAt(p, QPoint(r.left + r.Width() / 2, r.top + r.Height() / 2));
        ASSERT_TRUE(p->Edit()->isVisible()) << "row " << row << " column " << column;
        QTest::keyClick(p->Edit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(p->Edit(), text);
        QTest::keyClick(p->Edit(), Qt::Key_Return);
        QApplication::processEvents();
    }
    static double LnL(const orv::CVarCompModelDlg* d) {
        return d->Panel()->m_pOptim ? d->Panel()->m_pOptim->m_lnL : 0.0;
    }
    // Re-run from the table's first variant through the table window's command.
    orv::CVarCompModelDlg* ReRunFromTable(orv::CVesku1Doc* doc) {
        orv::CChildTable* tw = OpenTable(doc);
        if (tw == nullptr) return nullptr;
        tw->SelectColumn(0);
        tw->OnCmdMsg(orv::res::ID_VC_UNIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        auto* w = dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
        return w != nullptr ? dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog()) : nullptr;
    }
    // Save in Table answered with its Cancel button.
    void CancelSaveDialog() {
        orv::SetModalRunner<orv::CSaveTableDlg>([this](orv::CSaveTableDlg& box) {
            ++m_saveDialogs;
            box.Create(Frame(), true);
            auto* cancel = box.findChild<QPushButton*>(QString::number(orv::savetable_ids::kCancel));
            if (cancel != nullptr) QTest::mouseClick(cancel, Qt::LeftButton);
            return orv::IDCANCEL;
        });
    }
};

// ---------------------------------------------------------------------------------------

class SaveAfterCancelKeepsTheRun : public VcRunTest {};


TEST_F(SaveAfterCancelKeepsTheRun, TheSecondSaveStoresTheRunWithItsLikelihood) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVarCompModelDlg* d = OpenHeight(doc);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(RunToEnd(d));
    const double runLnL = LnL(d);
    EXPECT_NEAR(runLnL, IndependentMaximum(*doc, true), 1e-3);

    // Save, then Cancel in Save in Table: nothing stored, the run still there.
    CancelSaveDialog();
    QTest::mouseClick(Button(d, ids::kSave), Qt::LeftButton);
    Pump();
    EXPECT_EQ(m_saveDialogs, 1);
    EXPECT_EQ(orv::TableCount(*doc), 0u);
    ASSERT_TRUE(Button(d, ids::kSave)->isEnabled());

    // Save again, into a new table.
    PlaySaveDialog();
    QTest::mouseClick(Button(d, ids::kSave), Qt::LeftButton);
    Pump();
    EXPECT_EQ(m_saveDialogs, 2);
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    const orv::Arch_tables& table = *orv::TableAt(*doc, 0);
    ASSERT_EQ(table.m_variants.size(), 1u);
    EXPECT_EQ(table.m_variants[0]->GetLogLikelihood(), static_cast<float>(runLnL));
    // The run is stored; without another run there is nothing left to save.
    EXPECT_FALSE(Button(d, ids::kSave)->isEnabled());
    EXPECT_TRUE(Button(d, ids::kRun)->isEnabled());

    // Re-run from the table: the same maximum.
    orv::CVarCompModelDlg* re = ReRunFromTable(doc);
    ASSERT_NE(re, nullptr);
    ASSERT_NE(re, d);
    ASSERT_TRUE(RunToEnd(re));
    EXPECT_NEAR(LnL(re), runLnL, 1e-3);
}

// The segregation window's panel and the bivariate segregation window's run pane save the
// same way.
TEST_F(SaveAfterCancelKeepsTheRun, InTheSegregationWindows) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* segr = w->Dialog();
    m_boxes->Clear();
    ClickButton(segr, orv::segr_ids::kRun);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    ASSERT_NE(segr->Panel()->m_pOptim, nullptr);
    const float segrLnL = static_cast<float>(segr->Panel()->m_pOptim->m_lnL);
    CancelSaveDialog();
    ClickButton(segr, orv::segr_ids::kSave);
    Pump();
    EXPECT_EQ(orv::TableCount(*doc), 0u);
    PlaySaveDialog();
    ClickButton(segr, orv::segr_ids::kSave);
    Pump();
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    ASSERT_EQ(orv::TableAt(*doc, 0)->m_variants.size(), 1u);
    EXPECT_EQ(orv::TableAt(*doc, 0)->m_variants[0]->GetLogLikelihood(), segrLnL);
    EXPECT_FALSE(ButtonEnabled(segr, orv::segr_ids::kSave));
    EXPECT_TRUE(ButtonEnabled(segr, orv::segr_ids::kRun));

    // The bivariate window's run pane, Height with Cholesterol.
    ViewOf(doc)->OnCmdMsg(orv::res::ID_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    orv::CBivarRunDlg* runPane = RunPane();
    ASSERT_TRUE(TraitPane(0) != nullptr && TraitPane(1) != nullptr && runPane != nullptr);
    ChooseTrait(TraitPane(0), "Height");
    ChooseTrait(TraitPane(1), "Cholesterol");
    Pump();
    auto button = [runPane](int id) { return runPane->findChild<QPushButton*>(QString::number(id)); };
    m_boxes->Clear();
    QTest::mouseClick(button(orv::segr_ids::kRun), Qt::LeftButton);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    ASSERT_NE(runPane->Optimiser(), nullptr);
    const float bivarLnL = static_cast<float>(runPane->Optimiser()->m_lnL);
    CancelSaveDialog();
    QTest::mouseClick(button(orv::segr_ids::kSave), Qt::LeftButton);
    Pump();
    EXPECT_EQ(orv::TableCount(*doc), 1u);
    PlaySaveDialog();
    QTest::mouseClick(button(orv::segr_ids::kSave), Qt::LeftButton);
    Pump();
    ASSERT_EQ(orv::TableCount(*doc), 2u);
    ASSERT_EQ(orv::TableAt(*doc, 1)->m_variants.size(), 1u);
    EXPECT_EQ(orv::TableAt(*doc, 1)->m_variants[0]->GetLogLikelihood(), bivarLnL);
}

// ---------------------------------------------------------------------------------------

class VariantReRunsAsSaved : public VcRunTest {};

TEST_F(VariantReRunsAsSaved, AComponentHeldThroughItsStepStaysHeld) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVarCompModelDlg* d = OpenHeight(doc);
    ASSERT_NE(d, nullptr);
    orv::CParamTableDlg* panel = d->Panel();
    TypeCell(panel, kAdditive, 1, "0");
    TypeCell(panel, kAdditive, 2, "0");
    ASSERT_EQ(panel->m_rows[kAdditive].value, 0.0);
    ASSERT_EQ(panel->m_rows[kAdditive].step, 0.0);
    ASSERT_EQ(panel->m_rows[kAdditive].estimate, 1);  // no constraint: only its step holds it
    ASSERT_TRUE(RunToEnd(d));
    const double runLnL = LnL(d);
    EXPECT_NEAR(runLnL, IndependentMaximum(*doc, false), 1e-3);
    EXPECT_EQ(panel->m_rows[kAdditive].value, 0.0);

    PlaySaveDialog();
    QTest::mouseClick(Button(d, ids::kSave), Qt::LeftButton);
    Pump();
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    const orv::Arch_column& v = *orv::TableAt(*doc, 0)->m_variants[0];
    EXPECT_EQ(v.GetLogLikelihood(), static_cast<float>(runLnL));
    // Stored as held, and the table says so.
    EXPECT_EQ(v.m_rows[kAdditive].estimate, 0);
    orv::CChildTable* tw = OpenTable(doc);
    ASSERT_NE(tw, nullptr);
    ASSERT_EQ(tw->Grid().columns.size(), 1u);
    auto markOf = [tw](int row) {
        std::string mark = "(none)";
        for (const orv::GridCell& c : tw->Grid().columns[0].cells)
            if (c.row == row - 50) mark = c.mark;
        return mark;
    };
    EXPECT_EQ(markOf(kAdditive), " (F) ");
    EXPECT_EQ(markOf(kResidual), "");  // an estimated row has none

    // Re-run from the table: the same row held, the same log-likelihood.
    orv::CVarCompModelDlg* re = ReRunFromTable(doc);
    ASSERT_NE(re, nullptr);
    ASSERT_NE(re, d);
    const orv::ParamRow& held = re->Panel()->m_rows[kAdditive];
    EXPECT_EQ(held.estimate, 0);
    EXPECT_EQ(held.held, 1);
    EXPECT_EQ(held.constraint.text, "Fix");
    ASSERT_TRUE(RunToEnd(re));
    EXPECT_EQ(re->Panel()->m_rows[kAdditive].value, 0.0);
    EXPECT_NEAR(LnL(re), runLnL, 1e-3);
}

// ---------------------------------------------------------------------------------------

class SecondRunReachesTheMaximum : public VcRunTest {
protected:
    // Height with Cholesterol as its one multiple covariate.
    static void AddCholesterol(orv::CVarCompModelDlg* d) {
        d->Choose(ids::kCovariateMode, 1);
        d->SetCurSel(ids::kCovariate, d->FindExact(ids::kCovariate, "Cholesterol"));
        QTest::mouseClick(Button(d, ids::kAddCovariate), Qt::LeftButton);
        Pump();
    }
};

TEST_F(SecondRunReachesTheMaximum, AfterAChangeOfValuesAsAFreshWindowFromTheSameValues) {
    struct Change {
        const char* name;
        int row;
        const char* value;
        const char* step;  // null: the step is not typed
        bool additive;     // the additive variance stays free
    };
    for (const Change& c : {Change{"additive variance held at 0", kAdditive, "0", "0", false},
                            Change{"mean moved", kMean, "165", nullptr, true}}) {
        SCOPED_TRACE(c.name);
        orv::CVesku1Doc* doc = OpenExample();
        ASSERT_NE(doc, nullptr);

        // Run, change, run again.
        orv::CVarCompModelDlg* d = OpenHeight(doc);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(RunToEnd(d));
        EXPECT_NEAR(LnL(d), IndependentMaximum(*doc, true), 1e-3);
        TypeCell(d->Panel(), c.row, 1, c.value);
        if (c.step != nullptr) TypeCell(d->Panel(), c.row, 2, c.step);
        ASSERT_TRUE(RunToEnd(d));
        const double second = LnL(d);

        // A fresh window from the same values.
        orv::CVarCompModelDlg* fresh = OpenHeight(doc);
        ASSERT_NE(fresh, nullptr);
        ASSERT_NE(fresh, d);
        TypeCell(fresh->Panel(), c.row, 1, c.value);
        if (c.step != nullptr) TypeCell(fresh->Panel(), c.row, 2, c.step);
        ASSERT_TRUE(RunToEnd(fresh));

        EXPECT_NEAR(second, LnL(fresh), 1e-3);
        EXPECT_NEAR(second, IndependentMaximum(*doc, c.additive), 1e-3);
    }
}

// Add Trait/Adjusted evaluates the model at the rows' values with every step 0 (and the
// rows show step 0 afterwards); the next Run maximises again.
TEST_F(SecondRunReachesTheMaximum, AfterAddTraitAdjusted) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVarCompModelDlg* d = OpenHeight(doc);
    ASSERT_NE(d, nullptr);
    AddCholesterol(d);
    ASSERT_EQ(d->Model().m_settings.Vc().covariates, 1);
    m_boxes->Clear();
    dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back())
        ->OnCmdMsg(orv::res::ID_ADD_TRAIT_ADJUSTED, orv::CN_COMMAND, nullptr, nullptr);
    ASSERT_TRUE(orv_test::PumpUntil([d] { return !d->Panel()->IsRunning(); }, 120000));
    Pump();
    ASSERT_EQ(CountBox(orv::CVarCompModel::kMsgFinished), 1);
    const double evaluated = LnL(d);
    for (int r : d->Panel()->m_shown) EXPECT_EQ(d->Panel()->m_rows[static_cast<size_t>(r)].step, 0.0) << r;
    ASSERT_TRUE(RunToEnd(d));
    const double second = LnL(d);

    orv::CVarCompModelDlg* fresh = OpenHeight(doc);
    ASSERT_NE(fresh, nullptr);
    AddCholesterol(fresh);
    ASSERT_TRUE(RunToEnd(fresh));
    EXPECT_NEAR(second, LnL(fresh), 1e-3);
    EXPECT_GT(second, evaluated + 1.0);
}

// ---------------------------------------------------------------------------------------

class FixedRowsKeepTheirStep : public VcRunTest {};

// The bivariate window's first stages fit each trait and its standard errors; the errors'
// reports give -1 in the place of a held component's step.
TEST_F(FixedRowsKeepTheirStep, ThroughTheStandardErrorsOfTheBivariateWindow) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(OpenVCBivariate(ViewOf(doc), "Height", "Cholesterol"));
    orv::CVCBivarTraitDlg* trait = VCTrait();
    orv::CVCBivarModelDlg* model = VCModel();
    orv::CParamTableDlg* panel = trait->Panel();
    // sigma^2 SB fixed with a click on its symbol (the pane may lie beyond the offscreen
    // screen's edge: the click goes to the panel itself).
    QTest::mouseClick(panel, Qt::LeftButton, Qt::NoModifier, SymbolPoint(*panel, kSibling));
    Pump();
    ASSERT_EQ(panel->m_rows[kSibling].estimate, 0);
    const double before = panel->m_rows[kSibling].step;
    const std::string shown = orv::FormatNumber(before);

    m_boxes->Clear();
    model->SendCommand(ids::kRun);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !m_boxes->Texts().empty(); }, 300000));
    Pump();
    ASSERT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CVarCompModel::kMsgFinished});
    // The run's standard errors reached the free rows' steps; the fixed row kept its own.
    EXPECT_NE(panel->m_rows[kAdditive].step, trait->Model().m_rows[kAdditive].defStep);
    EXPECT_EQ(panel->m_rows[kSibling].step, before);
    EXPECT_EQ(orv::FormatNumber(panel->m_rows[kSibling].step), shown);
}

}  // namespace
