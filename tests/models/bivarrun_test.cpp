// The bivariate segregation model without windows: three panes and the run pane over
// control maps. The 60-slot set against a composition written here from the slot table,
// the staging rows, the joint mask and counts, the checks and refusals, the progress spread
// over the three panels, and (BivarRunProtocol) the run on its worker against the recording
// library, with its end, Cancel and Save.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "archive/formatnumber.h"
#include "fake_library.h"
#include "framework/core/msgbox.h"
#include "models/bivarmodel.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/workarrays.h"
#include "tests/common/queue_dispatcher.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::bivar_ids;
using namespace std::chrono_literals;

constexpr float R = kMissingFloat;
constexpr int32_t M = kMissingInt;

// Pedigree "A" (rows 2-9) and the trio "B" (rows 10-12) with two measurements: Len on
// everyone of A but row 7 and on all of B; Wid on six members of A and nobody of B.
void MakeSample(CVesku1Doc& doc) {
    smptest::MakeFamilies(doc);
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {R, R, 8, 12, 9, 11, 10, R, 7, 13, 10, 14, 6}, R);
    smptest::AddTrait<float>(doc, 2, TraitChar::kReal, "Wid", {R, R, 3, 5, R, 4, 6, 2, R, 7, R, R, R}, R);
    smptest::AddTrait<int32_t>(doc, 3, TraitChar::kInteger, "Age", {M, M, 70, 68, M, 41, 39, 40, 12, 10, 45, 44, 15},
                               M);
}

// A run pane that keeps what its Save would store.
class RunPane : public CBivarRunModel {
public:
    using CBivarRunModel::CBivarRunModel;
    std::unique_ptr<ModelDescription> saved;
    bool RunSaveTable() override {
        saved = BuildModelDescription("variant");
        return saved != nullptr;
    }
};

struct Window {
    Window() {
        MakeSample(doc);
        staging.doc = &doc;
        first.AttachPanel(&firstPanel);
        second.AttachPanel(&secondPanel);
        ld.AttachPanel(&ldPanel);
        run.m_panes = [this] { return BivarPaneSet{&first, &second, &ld}; };
        for (CBivarTraitModel* p : {&first, &second}) p->m_onTraitChanged = [this] { run.RefreshTraits(); };
        EXPECT_TRUE(first.InitPane());
        EXPECT_TRUE(second.InitPane());
        EXPECT_TRUE(ld.InitPane());
        run.InitControls();
        run.RefreshTraits();  // what the window's creation sends the run pane
    }
    Window(const Window&) = delete;

    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap firstControls, secondControls, ldControls, runControls;
    CParamTable firstPanel, secondPanel, ldPanel;
    CBivarTraitModel first{doc, staging, firstControls};
    CBivarTraitModel second{doc, staging, secondControls};
    CBivarLDModel ld{doc, staging, ldControls};
    RunPane run{doc, staging, runControls};
    MessageBoxRecorder boxes;
};

std::vector<std::string> CaptionsOf(const MessageBoxRecorder& boxes) {
    std::vector<std::string> v;
    for (const RecordedBox& b : boxes.Boxes()) v.push_back(b.caption);
    return v;
}

void Choose(CSegrModel& pane, int id, int index) { pane.C().SetCurSel(id, index); }

TEST(BivarRun, PanesOpenOnTwoTraitsWithTheirCodesAndControls) {
    Window w;
    EXPECT_EQ(w.first.m_trait.m_strTrait, "Len");
    // Both trait panes started on the first entry; the run pane moved the second on.
    EXPECT_EQ(w.second.m_trait.m_strTrait, "Wid");
    EXPECT_EQ(w.secondControls.GetCurSel(segr_ids::kTrait), 1);
    EXPECT_TRUE(w.boxes.Texts().empty());
    EXPECT_EQ(w.first.m_settings.Code(), kCodeBivariate);
    EXPECT_EQ(w.ld.m_settings.Code(), kCodeTwoLocus);
    EXPECT_EQ(w.firstPanel.Code(), kCodeBivariate);
    EXPECT_EQ(w.ldPanel.Code(), kCodeTwoLocus);
    for (int id : kTraitPaneHidden) EXPECT_FALSE(w.firstControls.IsShown(id)) << id;
    for (int id : {segr_ids::kTrait, segr_ids::kCovariate, segr_ids::kAssortative, segr_ids::kSexEffect})
        EXPECT_TRUE(w.firstControls.IsShown(id)) << id;
    for (int id : kTwoLocusPaneHidden) EXPECT_FALSE(w.ldControls.IsShown(id)) << id;
    for (int id : {segr_ids::kAscertainment, segr_ids::kGenotypes, segr_ids::kTransmission})
        EXPECT_TRUE(w.ldControls.IsShown(id)) << id;
    ASSERT_EQ(w.ldControls.ItemCount(segr_ids::kAscertainment), 7);
    EXPECT_EQ(w.ldControls.ItemText(segr_ids::kAscertainment, 6), "AMF_Net");
    ASSERT_EQ(w.ldControls.ItemCount(segr_ids::kGenotypes), 3);
    EXPECT_EQ(w.ldControls.ItemText(segr_ids::kGenotypes, 2), "L-Disequilibrium");
    // The shared rows are the two-locus pane's: the trait panes show no gene frequency nor
    // transmission, the two-locus pane its frequency, w, q, d and the transmission rows.
    for (int r : {0, 1, 2, 37, 38, 39}) EXPECT_EQ(w.firstPanel.m_rows[r].position, -1) << r;
    for (int r : {0, 16, 17, 18, 37, 38, 39}) EXPECT_NE(w.ldPanel.m_rows[r].position, -1) << r;
    EXPECT_STREQ(w.ldPanel.m_rows[16].longName, "individual traits residual correlation");
    for (int id : {kModelName, kStartModel1, kStartModel2}) EXPECT_FALSE(w.runControls.IsShown(id)) << id;
}

TEST(BivarRun, LDistributionHoldsTheTransmissionCombo) {
    Window w;
    Choose(w.ld, segr_ids::kTransmission, 1);  // Equal
    w.ld.OnTransmissionChanged();
    EXPECT_EQ(w.ld.m_settings.Segr().transmission, -1);
    Choose(w.ld, segr_ids::kGenotypes, 2);
    w.ld.OnGenotypeDistributionChanged();
    EXPECT_FALSE(w.ldControls.IsEnabled(segr_ids::kTransmission));
    EXPECT_EQ(w.ld.m_settings.Segr().genotypes, 2);
    // Under the two-locus model q and Q enter, the transmission rows leave, and the run is
    // Mendelian whatever the disabled combo was left at.
    EXPECT_NE(w.ldPanel.m_rows[15].position, -1);
    EXPECT_EQ(w.ldPanel.m_rows[37].position, -1);
    EXPECT_EQ(w.run.RunSettings().Segr().transmission, 0);
    for (int back : {0, 1}) {
        Choose(w.ld, segr_ids::kGenotypes, back);
        w.ld.OnGenotypeDistributionChanged();
        EXPECT_TRUE(w.ldControls.IsEnabled(segr_ids::kTransmission)) << back;
    }
}

// Every panel row gets a value of its own: pane * 1000 + row, step pane * 1000 + row + 0.5.
void MarkRows(CParamTable& panel, int pane) {
    for (int r = 0; r < kSegregationRows; ++r) {
        panel.m_rows[r].value = pane * 1000 + r;
        panel.m_rows[r].step = pane * 1000 + r + 0.5;
    }
}

TEST(BivarRun, SixtySlotsAgainstTheSlotTable) {
    for (int genotypes : {0, 2}) {
        SCOPED_TRACE(genotypes);
        Window w;
        // A covariate on the second trait and a sex effect on the first, so that both traits
        // have rows beyond the means and variances.
        Choose(w.first, segr_ids::kSexEffect, 1);
        w.first.OnSexEffectChanged();
        Choose(w.second, segr_ids::kAssortative, 1);
        w.second.OnAssortativeMatingChanged();
        Choose(w.ld, segr_ids::kGenotypes, genotypes);
        w.ld.OnGenotypeDistributionChanged();
        MarkRows(w.firstPanel, 1);
        MarkRows(w.secondPanel, 2);
        MarkRows(w.ldPanel, 3);
        ASSERT_TRUE(w.run.PrepareOptimiser());
        const COptim& o = *w.run.Optimiser();

        // The composition, written from the table: what each slot holds, or -1 when no
        // panel row in the model gives it.
        std::array<double, 60> expected;
        expected.fill(-1);
        auto fromPane = [&](const CParamTable& p, int pane, int row, int slot) {
            if (p.m_rows[row].position != -1) expected[static_cast<size_t>(slot)] = pane * 1000 + row;
        };
        fromPane(w.ldPanel, 3, 0, 0);
        fromPane(w.ldPanel, 3, genotypes == 2 ? 17 : 2, 1);
        for (int r = 3; r <= 48; ++r) {
            if (r >= 37 && r <= 39) continue;
            fromPane(w.firstPanel, 1, r, kSlotTable[static_cast<size_t>(r)]);
        }
        for (int r = 37; r <= 39; ++r) fromPane(w.ldPanel, 3, r, 27 + (r - 37));
        for (int r = 3; r <= 48; ++r) {
            if (r == 37) continue;
            fromPane(w.secondPanel, 2, r, kSlotTable[static_cast<size_t>(r)] + 30);
        }
        fromPane(w.ldPanel, 3, 16, 30);
        fromPane(w.ldPanel, 3, 15, 31);
        fromPane(w.ldPanel, 3, 18, 57);
        int compared = 0;
        for (int s = 0; s < 60; ++s) {
            if (expected[static_cast<size_t>(s)] < 0) continue;
            EXPECT_EQ(o.m_values60[static_cast<size_t>(s)], expected[static_cast<size_t>(s)]) << "slot " << s;
            ++compared;
        }
        EXPECT_GT(compared, 20);
        // Spot checks of the table itself: w at 30, d at 57, Q at 31 only with two loci.
        EXPECT_EQ(o.m_values60[30], 3016);
        EXPECT_EQ(o.m_values60[57], 3018);
        if (genotypes == 2) {
            EXPECT_EQ(o.m_values60[31], 3015);
            EXPECT_EQ(o.m_values60[1], 3017);
        }
        EXPECT_EQ(o.m_values60[2], 1006);    // the first trait's mean of males (sex effect)
        EXPECT_EQ(o.m_values60[32], 2003);   // and of the second
        EXPECT_EQ(o.m_values60[41], 2015);   // the second's assortative mating
        EXPECT_EQ(o.m_nRunType, kRunBivariate);
        EXPECT_EQ(o.m_settings.W(15), w.second.m_trait.m_nTraitKey);
        EXPECT_EQ(o.m_settings.W(11), 1);  // the second's assortative mating
        EXPECT_EQ(o.m_settings.W(12), 0);
        EXPECT_EQ(o.m_settings.W(5), 1);   // the first's sex effect

        // The staging rows the optimiser read them from.
        const auto& staged = w.staging.params;
        EXPECT_EQ(staged[50].value, 3016);
        EXPECT_EQ(staged[52].value, 3015);
        EXPECT_EQ(staged[87].value, 3018);
        EXPECT_EQ(staged[2].value, genotypes == 2 ? 3017 : 3002);
        EXPECT_EQ(staged[53].value, 2003);
        EXPECT_EQ(staged[53].slot, kSlotTable[3]);
        EXPECT_EQ(staged[3].value, 1003);
        EXPECT_EQ(staged[37].value, 3037);
    }
}

TEST(BivarRun, JointMaskTruthTableAndCounts) {
    Window w;
    // Len is usable in A and B, Wid in A only: both pedigrees enter the joint run.
    EXPECT_EQ(w.runControls.GetControlText(kIncludedPedigrees), "   2");
    EXPECT_EQ(w.runControls.GetControlText(kMaskedPedigrees), "   0");
    EXPECT_EQ(w.runControls.GetControlText(kIncludedFirst), "  10");
    EXPECT_EQ(w.runControls.GetControlText(kIncludedSecond), "   6");
    EXPECT_EQ(w.runControls.GetControlText(kIncludedBoth), "   5");  // rows 2, 3, 5, 6, 9
    for (int id : {kMaskedFirst, kMaskedSecond, kMaskedBoth}) EXPECT_EQ(w.runControls.GetControlText(id), "   0");

    struct Case {
        int32_t first, second, joint;
    };
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        w.first.m_trait.m_pWork->m_maskCopy[1] = c.first;
        w.second.m_trait.m_pWork->m_maskCopy[1] = c.second;
        w.run.RefreshTraits();
        EXPECT_EQ(w.ld.m_trait.m_pWork->luk[1], c.joint) << c.first << c.second;
        EXPECT_EQ(w.ld.m_trait.m_pWork->m_maskCopy[1], c.joint);
        EXPECT_EQ(w.first.m_trait.m_pWork->luk[1], c.joint);  // the first pane runs the joint mask
    }
    // B masked: its three Len values move to the excluded side.
    EXPECT_EQ(w.runControls.GetControlText(kIncludedPedigrees), "   1");
    EXPECT_EQ(w.runControls.GetControlText(kMaskedPedigrees), "   1");
    EXPECT_EQ(w.runControls.GetControlText(kIncludedFirst), "   7");
    EXPECT_EQ(w.runControls.GetControlText(kMaskedFirst), "   3");
    EXPECT_EQ(w.runControls.GetControlText(kMaskedSecond), "   0");
}

TEST(BivarRun, EqualTraitsMoveASecondPaneOnItsFirstEntryElseAreReported) {
    Window w;
    // The second pane on its third entry (Age), then the first pane chooses Age too.
    Choose(w.second, segr_ids::kTrait, 2);
    w.second.OnTraitChanged();
    Choose(w.first, segr_ids::kTrait, 2);
    w.first.OnTraitChanged();
    EXPECT_EQ(w.boxes.Texts(), std::vector<std::string>{CBivarRunModel::kMsgSameTrait});
    EXPECT_EQ(CaptionsOf(w.boxes), std::vector<std::string>{"ORV"});
    w.boxes.Clear();
    w.run.OnRun();
    EXPECT_EQ(w.boxes.Texts(), std::vector<std::string>{CBivarRunModel::kMsgSameTrait});
    EXPECT_FALSE(w.run.IsRunning());
    w.boxes.Clear();
    w.run.OnSave();
    EXPECT_EQ(w.boxes.Texts(), std::vector<std::string>{CBivarRunModel::kMsgSameTrait});
    EXPECT_EQ(w.run.saved, nullptr);
    // Both back on the first entry: the second moves on at once, without a message.
    w.boxes.Clear();
    Choose(w.first, segr_ids::kTrait, 0);
    w.first.OnTraitChanged();
    Choose(w.second, segr_ids::kTrait, 0);
    w.second.OnTraitChanged();
    EXPECT_TRUE(w.boxes.Texts().empty());
    EXPECT_EQ(w.secondControls.GetCurSel(segr_ids::kTrait), 1);
    Choose(w.first, segr_ids::kTrait, 1);
    w.first.OnTraitChanged();
    EXPECT_EQ(w.boxes.Texts(), std::vector<std::string>{CBivarRunModel::kMsgSameTrait});
}

TEST(BivarRun, ChecksOfTheTwoTraits) {
    struct Case {
        const char* what;
        std::vector<float> x, y;
        std::string message;  // empty: passes
    };
    const std::vector<float> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // R = 0.95 exactly: centred integers whose sums and the divisor n - 1 = 8 are exact,
    // with cross products 19 and squares 20.
    const std::vector<float> x95 = {3, -3, 1, -1, 0, 0, 0, 0, 0}, y95 = {3, -3, 0, -1, 1, 0, 0, 0, 0};
    const std::vector<float> y951 = {-1, 2, 2, 3, 4, 5, 9, 7, 12, 10};   // R = 0.95073...
    const std::vector<float> yMinus = {0, 0, -2, -2, -4, -6, -7, -8, -9, -10};  // R = -0.9903
    auto corr = [](const std::vector<float>& x, const std::vector<float>& y) {
        double mx = 0, my = 0;
        for (size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
        mx /= x.size(), my /= y.size();
        double sxy = 0, sxx = 0, syy = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            sxy += (x[i] - mx) * (y[i] - my);
            sxx += (x[i] - mx) * (x[i] - mx);
            syy += (y[i] - my) * (y[i] - my);
        }
        return sxy / std::sqrt(sxx * syy);
    };
    ASSERT_GT(corr(ten, y951), 0.9505);
    const Case cases[] = {
        {"one individual on both", {1, R, 3}, {2, 5, R}, kBivariateChecks.fewer},
        {"two individuals on both (R = -1)", {1, 2, R}, {2, 1, 7}, ""},
        {"constant first", {4, 4, 4}, {1, 2, 3}, "The variance is zero for <T1> !"},
        {"both constant: the first named", {4, 4, 4}, {5, 5, 5}, "The variance is zero for <T1> !"},
        {"constant second", {1, 2, 3}, {5, 5, 5}, "The variance is zero for <T2> !"},
        {"R = 0.95", x95, y95, ""},
        {"R = -0.99", ten, yMinus, ""},
        {"R = 0.951", ten, y951, "Traits are linearly dependent , R = " + FormatNumber(corr(ten, y951)) + " !"},
        {"missing values pair", {1, 2, R, 4}, {2, 1, 3, R}, ""},
    };
    for (const Case& c : cases) {
        const auto got = CheckTraitPair(c.x, c.y, "T1", "T2", kBivariateChecks);
        EXPECT_EQ(got.value_or(""), c.message) << c.what;
    }
}

TEST(BivarRun, AscertainmentRefusals) {
    struct Case {
        int32_t ascertainment, genotypes;
        bool refused;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, false}, {2, 0, false}, {3, 0, false}, {4, 1, false},
                          {5, 0, false}, {6, 1, false}, {0, 2, false}, {1, 2, false}, {3, 2, false},
                          {4, 2, false}, {5, 2, true},  {6, 2, true},  {2, 2, true}};
    for (const Case& c : cases) {
        const auto r = BivariateAscertainmentRefusal(c.ascertainment, c.genotypes);
        EXPECT_EQ(r.has_value(), c.refused) << c.ascertainment << " " << c.genotypes;
        if (r)
            EXPECT_EQ(*r, std::string("The ascertainment correction ") + kAscertainmentNames[c.ascertainment] +
                              " is not available for this bivariate model !");
    }
    // Through Run: the message, caption "ORV", and nothing starts.
    fakelib::FakeLibrary fake;
    Window w;
    Choose(w.ld, segr_ids::kGenotypes, 2);
    w.ld.OnGenotypeDistributionChanged();
    Choose(w.ld, segr_ids::kAscertainment, 2);
    w.ld.OnAscertainmentChanged();
    w.run.OnRun();
    EXPECT_EQ(w.boxes.Texts(), std::vector<std::string>{
                                   "The ascertainment correction Pi - Model is not available for this bivariate model !"});
    EXPECT_EQ(CaptionsOf(w.boxes), std::vector<std::string>{"ORV"});
    EXPECT_FALSE(w.run.IsRunning());
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_EQ(w.run.Optimiser(), nullptr);
}

TEST(BivarRun, ProgressGoesToEachPanel) {
    Window w;
    Choose(w.ld, segr_ids::kGenotypes, 2);
    w.ld.OnGenotypeDistributionChanged();
    std::vector<double> values(60), steps(60);
    for (int s = 0; s < 60; ++s) values[static_cast<size_t>(s)] = s + 0.25, steps[static_cast<size_t>(s)] = s + 0.5;
    w.run.ApplyProgress(values, steps, -123.5, 7);
    for (int r = 3; r < 37; ++r) {
        if (w.firstPanel.m_rows[r].position != -1)
            EXPECT_EQ(w.firstPanel.m_rows[r].value, kSlotTable[static_cast<size_t>(r)] + 0.25) << r;
        if (w.secondPanel.m_rows[r].position != -1) {
            EXPECT_EQ(w.secondPanel.m_rows[r].value, kSlotTable[static_cast<size_t>(r)] + 30.25) << r;
            EXPECT_EQ(w.secondPanel.m_rows[r].step, kSlotTable[static_cast<size_t>(r)] + 30.5) << r;
        }
    }
    const std::pair<int, int> shared[] = {{0, 0}, {16, 30}, {37, 27}, {38, 28}, {39, 29}, {15, 31}, {18, 57}, {17, 1}};
    for (const auto& [row, slot] : shared) EXPECT_EQ(w.ldPanel.m_rows[row].value, slot + 0.25) << row;
    EXPECT_EQ(w.runControls.GetControlText(kLnL), FormatNumber(-123.5));
    EXPECT_EQ(w.runControls.GetControlText(kIteration), FormatNumber(7.0));
}

TEST(BivarRun, CancelWhileIdleAndSaveWithoutARun) {
    Window w;
    w.run.OnStopRun();
    EXPECT_EQ(g_evOptimCancel.WaitFor(0ms), false);
    EXPECT_FALSE(w.run.IsRunning());
    w.run.OnSave();
    ASSERT_NE(w.run.saved, nullptr);
    const ModelDescription& d = *w.run.saved;
    EXPECT_EQ(d.fromRun, 0);  // word 27: no run
    EXPECT_EQ(d.nParams60, 60);
    EXPECT_EQ(d.staged, w.staging.params.data());
    EXPECT_EQ(d.settings->Code(), kCodeBivariate);
    EXPECT_EQ(d.settings->W(15), w.second.m_trait.m_nTraitKey);
    EXPECT_EQ(d.nPedigrees, 2);
    // Save lets its optimiser go.
    EXPECT_EQ(w.run.Optimiser(), nullptr);
}

// ---------------------------------------------------------------------------------------
// The run on its worker

class BivarRunProtocol : public ::testing::Test {
protected:
    fakelib::FakeLibrary fake;
    // One for the program's life: a worker that has posted its end may still be leaving
    // the dispatcher's Post when a test ends.
    static orvtest::QueueDispatcher& Dispatcher() {
        static orvtest::QueueDispatcher d;
        return d;
    }
    orvtest::QueueDispatcher& ui = Dispatcher();
    std::unique_ptr<Window> w;
    void SetUp() override {
        SetUiDispatcher(&ui);
        w = std::make_unique<Window>();
    }
    void TearDown() override {
        ui.PumpUntil([] { return g_bOptimBusy.load() == 0; });
        ui.RunPending();
        w.reset();
        SetUiDispatcher(nullptr);
        g_bMaximizing.store(0);
    }
    bool WaitIdle() {
        return ui.PumpUntil([this] { return !w->run.IsRunning(); });
    }
};

int32_t StatusOf(const fakelib::ExportContext& c) { return std::atomic_ref<int32_t>(*c.status).load(); }

TEST_F(BivarRunProtocol, ARunEndsWithItsMessageAndKeepsTheOptimiser) {
    fake.SetBody([](const fakelib::ExportContext& c) {
        std::vector<double> values(60, 0.5), steps(60, 0.1);
        c.progress(c.user, values.data(), steps.data(), -42.0, 3, c.status);
        *c.lnL = -42.0;
        return 0;
    });
    w->run.OnRun();
    EXPECT_TRUE(w->run.IsRunning());
    EXPECT_EQ(g_bMaximizing.load(), 1);
    EXPECT_EQ(w->doc.m_bMaximizing.load(), 1);
    EXPECT_FALSE(w->runControls.IsEnabled(kRun));
    EXPECT_FALSE(w->runControls.IsEnabled(kSave));
    EXPECT_TRUE(w->runControls.IsEnabled(kCancel));
    // A second Run while this one is on is refused.
    w->run.OnRun();
    EXPECT_EQ(w->boxes.Texts(), std::vector<std::string>{kMsgMaximizationRunning});
    w->boxes.Clear();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(fake.Count("Bivariate"), 1);
    EXPECT_EQ(w->boxes.Texts(), std::vector<std::string>{CBivarRunModel::kMsgFinished});
    EXPECT_EQ(CaptionsOf(w->boxes), std::vector<std::string>{"ORV"});
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_EQ(w->doc.m_bMaximizing.load(), 0);
    EXPECT_TRUE(w->runControls.IsEnabled(kRun));
    EXPECT_TRUE(w->runControls.IsEnabled(kSave));
    ASSERT_NE(w->run.Optimiser(), nullptr);
    EXPECT_EQ(w->runControls.GetControlText(kLnL), FormatNumber(-42.0));
    EXPECT_EQ(w->firstPanel.m_rows[3].value, 0.5);
    // The library was handed the second trait's vector and the 60-slot set.
    const fakelib::Registered reg = fake.Reg();
    EXPECT_EQ(reg.model.modelCode, kCodeBivariate);
    EXPECT_EQ(reg.values, w->run.Optimiser()->m_values60.data());
    // Save after the run: word 27 = 1 for a log-likelihood below 0.
    w->run.OnSave();
    ASSERT_NE(w->run.saved, nullptr);
    EXPECT_EQ(w->run.saved->fromRun, 1);
}

// A stop the user asked for ends quietly; a run that ends otherwise without its maximum (the
// library's code 2, or its 1 without a Cancel: the run could not be made) says so, and keeps
// no optimiser for Save.
TEST_F(BivarRunProtocol, CancelEndsSilentlyAFailureSaysSo) {
    struct Case {
        const char* what;
        bool cancel;
        int32_t code;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {{"cancel", true, 1, {}},
                          {"library code 2", false, 2, {CBivarRunModel::kMsgFailed}},
                          {"library code 1 without a Cancel", false, 1, {CBivarRunModel::kMsgFailed}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> inside{false};
        fake.SetBody([&, c](const fakelib::ExportContext& ctx) {
            inside = true;
            if (!c.cancel) return c.code;
            const auto end = std::chrono::steady_clock::now() + 5s;
            while (StatusOf(ctx) != 1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
            return 1;
        });
        w->boxes.Clear();
        w->run.OnRun();
        ASSERT_TRUE(w->run.IsRunning());
        if (c.cancel) {
            ASSERT_TRUE(ui.PumpUntil([&] { return inside.load(); }));
            w->run.OnStopRun();
            EXPECT_TRUE(w->run.IsRunning());  // the flags fall with the end
            EXPECT_TRUE(w->runControls.IsEnabled(kCancel));
        }
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(w->boxes.Texts(), c.boxes);
        EXPECT_EQ(w->run.Optimiser() == nullptr, !c.cancel);
        EXPECT_TRUE(w->runControls.IsEnabled(kRun));
        EXPECT_EQ(g_bMaximizing.load(), 0);
    }
}

// A run that failed has no likelihood: the library's report of a model it cannot compute
// (-1e18 at iteration 0) does not stay in the read-outs, which are empty as before a run. A
// run the user stopped keeps what its last iteration showed.
TEST_F(BivarRunProtocol, AFailedRunShowsNoLikelihood) {
    struct Case {
        const char* what;
        bool cancel;
        int32_t code;
        double lnL;
        int32_t iteration;
        std::string shownLnL, shownIteration;
    };
    const Case cases[] = {
        {"library code 2", false, 2, -1e18, 0, "", ""},
        {"library code 1 without a Cancel", false, 1, -1e18, 0, "", ""},
        {"cancel", true, 1, -57.25, 4, FormatNumber(-57.25), FormatNumber(4.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> reported{false};
        fake.SetBody([&, c](const fakelib::ExportContext& ctx) {
            std::vector<double> values(60, 0.5), steps(60, 0.1);
            ctx.progress(ctx.user, values.data(), steps.data(), c.lnL, c.iteration, ctx.status);
            *ctx.lnL = c.lnL;
            reported = true;
            if (!c.cancel) return c.code;
            const auto end = std::chrono::steady_clock::now() + 5s;
            while (StatusOf(ctx) != 1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
            return 1;
        });
        w->boxes.Clear();
        w->run.OnRun();
        ASSERT_TRUE(w->run.IsRunning());
        if (c.cancel) {
            // The report reaches the read-outs before the stop.
            ASSERT_TRUE(ui.PumpUntil([&] {
                return reported.load() && w->runControls.GetControlText(kLnL) == FormatNumber(c.lnL);
            }));
            w->run.OnStopRun();
        }
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(w->runControls.GetControlText(kLnL), c.shownLnL);
        EXPECT_EQ(w->runControls.GetControlText(kIteration), c.shownIteration);
    }
}

}  // namespace
