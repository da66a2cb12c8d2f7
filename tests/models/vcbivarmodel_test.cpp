// The bivariate variance-component windows' staged run against the recording stand-in of
// the library: the run types of each window's stages, every way a stage can end (one end,
// to the pane of the stage that ended the run, and the window idle again), the progress of
// the first trait in the model pane's read-outs, Cancel in stage 1, another window's Run
// between stages, the bivariate stage's trait, covariate, mask, twin codes and word 11, the
// twin pairs of the two vectors, the model pane's lists setting the trait pane's words, and
// the three columns Save takes. The test thread pumps what the workers post.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fake_library.h"
#include "framework/core/msgbox.h"
#include "models/vcbivarmodel.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/workarrays.h"
#include "tests/common/queue_dispatcher.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace orv::vc_ids;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

constexpr float R = kMissingFloat;
constexpr int32_t M = kMissingInt;
constexpr const char* kFinished = "Process of Optimisation is finished.";
constexpr const char* kError = "Process of Optimisation is finished with error !";

// Panes that count the ends they receive.
template <class Pane>
class Counting : public Pane {
public:
    using Pane::Pane;
    std::vector<int32_t> ends;
    void SessionOptimDone(int wParam, int32_t status) override {
        ends.push_back(status);
        Pane::SessionOptimDone(wParam, status);
    }
};

struct Script {
    // The result of each export call in order (0 past the end); the call that blocks until
    // Cancel (-1 none) and the call that waits for the test's go (-1 none).
    std::vector<int32_t> results;
    int cancelAt = -1;
    int holdAt = -1;
};

class VCBivarFixture : public ::testing::Test {
protected:
    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap tControls, mControls;
    CParamTable tPanel, mPanel;
    fakelib::FakeLibrary fake;
    orvtest::QueueDispatcher ui;
    MessageBoxRecorder boxes;
    std::vector<std::string> names;
    std::atomic<int> calls{0};
    std::atomic<bool> entered{false}, go{false};
    std::vector<std::vector<float>> adjustedSeen;  // per VarianceComponent call: the output buffer after the call
    std::vector<float> bivDat, bivTdat, bivOut;
    std::vector<int32_t> bivMask, bivTwins;
    int32_t bivWord11 = -1;
    std::vector<double> bivFirst, bivSecond;

    void SetUp() override {
        smptest::MakeFamilies(doc);
        // Chol is measured in pedigree B, Weight is not: the bivariate mask is the union.
        smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Chol", {R, R, 5, 6, 4, 5, 6, 5, 4, 6, 4, 5, 6}, R);
        smptest::AddTrait<float>(doc, 2, TraitChar::kReal, "Weight", {R, R, 60, 80, 70, 65, 72, 50, 30, 33, R, R, R}, R);
        // A3 and A4 (children of A1 and A2) are an MZ pair.
        smptest::AddTrait<int32_t>(doc, 3, TraitChar::kInteger, "Twin", {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0}, M);
        smptest::AddTrait<int32_t>(doc, 4, TraitChar::kInteger, "Sick", {0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0}, M);
        doc.m_nNextTraitKey = 5;
        staging.doc = &doc;
        SetUiDispatcher(&ui);
    }
    void TearDown() override {
        go = true;
        ui.PumpUntil([] { return g_bOptimBusy.load() == 0; });
        ui.RunPending();
        SetUiDispatcher(nullptr);
        g_bMaximizing.store(0);
    }
    void Choose(CControlMap& c, CVarCompModel& s, const char* trait) {
        ASSERT_TRUE(c.SelectExact(kTrait, trait));
        s.OnTraitChanged();
    }
    void Install(const Script& script) {
        fake.SetBody([this, script](const fakelib::ExportContext& ctx) {
            const int k = calls++;
            names.push_back(ctx.name);
            const std::vector<intptr_t> args = fake.Calls().back().args;
            const fakelib::Registered reg = fake.Reg();
            const size_t N = static_cast<size_t>(doc.m_nIndividuals);
            if (ctx.name == "VarianceComponent") {
                double values[60] = {}, steps[60] = {};
                ctx.progress(ctx.user, values, steps, -10.0 - k, 3 + k, ctx.status);
                float* out = reinterpret_cast<float*>(args[10]);
                if (out != nullptr)
                    for (size_t i = 0; i < N; ++i) out[i] = reg.dat[i] < 1e8f ? 100.0f * (k + 1) + i : R;
                adjustedSeen.push_back(out != nullptr ? std::vector<float>(out, out + N) : std::vector<float>{});
            }
            if (ctx.name == "VCBivariate") {
                bivDat.assign(reg.dat, reg.dat + N);
                bivTdat.assign(reg.tdat, reg.tdat + N);
                bivMask.assign(reg.luk, reg.luk + 2);
                bivWord11 = reg.model.modelOption1;
                const int32_t* tw = reinterpret_cast<const int32_t*>(args[9]);
                bivTwins = tw != nullptr ? std::vector<int32_t>(tw, tw + N) : std::vector<int32_t>{};
                bivOut = reg.output != nullptr ? std::vector<float>(reg.output, reg.output + 2 * N) : std::vector<float>{};
                const double* first = reinterpret_cast<const double*>(args[10]);
                const double* second = reinterpret_cast<const double*>(args[11]);
                bivFirst.assign(first, first + 60);
                bivSecond.assign(second, second + 60);
            }
            *ctx.lnL = -10.0 - k;
            if (k == script.cancelAt) {
                entered = true;
                while (std::atomic_ref<int32_t>(*ctx.status).load() != 1) std::this_thread::sleep_for(1ms);
                return 1;
            }
            if (k == script.holdAt) {
                entered = true;
                while (!go.load()) std::this_thread::sleep_for(1ms);
            }
            return k < static_cast<int>(script.results.size()) ? script.results[static_cast<size_t>(k)] : 0;
        });
    }
};

// ---------------------------------------------------------------------------------------
// The plain window (code 11)

class VCBivarModelTest : public VCBivarFixture {
protected:
    std::unique_ptr<Counting<CVCBivarTraitModel>> T;
    std::unique_ptr<Counting<CVCBivarModel>> Mp;

    void SetUp() override {
        VCBivarFixture::SetUp();
        T = std::make_unique<Counting<CVCBivarTraitModel>>(doc, staging, tControls);
        Mp = std::make_unique<Counting<CVCBivarModel>>(doc, staging, mControls, *T, false);
        T->AttachPanel(&tPanel);
        Mp->AttachPanel(&mPanel);
        ASSERT_TRUE(T->InitModel());
        ASSERT_TRUE(Mp->InitModel());
        Choose(tControls, *T, "Chol");
        Choose(mControls, *Mp, "Weight");
    }
    bool Idle() { return !Mp->IsRunning() && !tPanel.IsRunning() && !mPanel.IsRunning(); }
    bool WaitIdle() { return ui.PumpUntil([&] { return Idle(); }); }
};

TEST_F(VCBivarModelTest, ACompleteRunFitsThreeModelsAndKeepsThreeColumns) {
    EXPECT_EQ(Mp->m_settings.Code(), 11);
    EXPECT_EQ(mPanel.m_nRunType, 11);
    for (int id : kVCTraitPaneHidden) EXPECT_FALSE(tControls.IsShown(id)) << id;
    Install({});
    Mp->OnRun();
    EXPECT_TRUE(Mp->IsRunning());
    EXPECT_TRUE(mControls.IsEnabled(kCancel));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(names, (Strings{"VarianceComponent", "VarianceCompErr", "VarianceComponent", "VarianceCompErr",
                              "VCBivariate", "VCBivarError"}));
    EXPECT_EQ(boxes.Texts(), Strings{kFinished});
    EXPECT_TRUE(T->ends.empty());
    EXPECT_EQ(Mp->ends, std::vector<int32_t>{0});
    EXPECT_TRUE(mControls.IsEnabled(kRun));
    EXPECT_FALSE(mControls.IsEnabled(kCancel));
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_EQ(Mp->m_settings.Code(), 11);

    // The bivariate stage reads the two univariate runs' outputs (the adjusted values), the
    // union of the masks (B analysed for Chol only), and both sets of estimates.
    ASSERT_EQ(adjustedSeen.size(), 2u);
    EXPECT_EQ(bivDat, adjustedSeen[0]);
    EXPECT_EQ(bivTdat, adjustedSeen[1]);
    EXPECT_EQ(T->m_trait.m_pWork->luk, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(Mp->m_trait.m_pWork->luk, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(bivMask, (std::vector<int32_t>{0, 0}));
    // The univariate estimates reach the bivariate run as its 60 values and steps.
    EXPECT_EQ(bivFirst, std::vector<double>(T->m_state.m_adEstimates.begin(), T->m_state.m_adEstimates.end()));
    EXPECT_EQ(bivSecond, std::vector<double>(Mp->m_state.m_adEstimates.begin(), Mp->m_state.m_adEstimates.end()));
    EXPECT_NE(bivFirst, std::vector<double>(60, 0.0));
    // The model pane's work arrays are its own again (never replaced).
    EXPECT_EQ(Mp->m_trait.m_pWork->dat[2], 60.0f);

    // Save takes three columns: the two traits' and the bivariate one.
    auto owner = Mp->MakeSaveOwner();
    ASSERT_TRUE(owner->HasBivariateVariants());
    EXPECT_EQ(owner->Settings().Code(), 11);
    EXPECT_EQ(owner->TraitName(), "Chol");
    auto cols = owner->TakeBivariateVariants();
    ASSERT_TRUE(cols[0] && cols[1] && cols[2]);
    EXPECT_EQ(cols[0]->GetName(), "Chol(none)");
    EXPECT_EQ(cols[1]->GetName(), "Weight(none)");
    EXPECT_EQ(cols[2]->GetName(), "Bivariate");
    EXPECT_FALSE(owner->HasBivariateVariants());
}

// Every way a stage can end: (call, result) -> the pane that gets the one end, its
// result, the calls made and the messages.
TEST_F(VCBivarModelTest, EveryStageEndLeavesTheWindowIdle) {
    struct Case {
        const char* what;
        int call;
        int32_t result;
        bool toTrait;
        int32_t end;
        int calls;
        Strings messages;
    };
    const Case cases[] = {
        {"first 1", 0, 1, true, 1, 1, {}},
        {"first 2", 0, 2, true, 2, 1, {kError}},
        {"first 3", 0, 3, true, 3, 1, {}},
        {"first errors 1", 1, 1, true, 1, 2, {}},
        {"first errors 2 goes on", 1, 2, false, 0, 6, {kFinished}},
        {"first errors 3 goes on", 1, 3, false, 0, 6, {kFinished}},
        {"second 1", 2, 1, false, 1, 3, {}},
        {"second 2", 2, 2, false, 2, 3, {kError}},
        {"second 3", 2, 3, false, 3, 3, {}},
        {"second errors 1", 3, 1, false, 1, 4, {}},
        {"second errors 2 goes on", 3, 2, false, 0, 6, {kFinished}},
        {"bivariate 1", 4, 1, false, 1, 5, {}},
        {"bivariate 2", 4, 2, false, 2, 5, {kError}},
        {"bivariate 3", 4, 3, false, 3, 5, {}},
        {"bivariate errors 1", 5, 1, false, 1, 6, {}},
        {"bivariate errors 2", 5, 2, false, 2, 6, {kError}},
        {"bivariate errors 3", 5, 3, false, 3, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        names.clear();
        calls = 0;
        T->ends.clear();
        Mp->ends.clear();
        Script s;
        s.results.assign(6, 0);
        s.results[static_cast<size_t>(c.call)] = c.result;
        Install(s);
        Mp->OnRun();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(static_cast<int>(names.size()), c.calls);
        EXPECT_EQ(boxes.Texts(), c.messages);
        EXPECT_EQ(T->ends, c.toTrait ? std::vector<int32_t>{c.end} : std::vector<int32_t>{});
        EXPECT_EQ(Mp->ends, c.toTrait ? std::vector<int32_t>{} : std::vector<int32_t>{c.end});
        EXPECT_TRUE(mControls.IsEnabled(kRun));
        EXPECT_FALSE(mControls.IsEnabled(kCancel));
        EXPECT_EQ(g_bMaximizing.load(), 0);
        EXPECT_EQ(doc.m_bMaximizing.load(), 0);
        EXPECT_EQ(Mp->m_settings.Code(), 11);
        // A bivariate column only from a bivariate run that ended well.
        EXPECT_EQ(Mp->Chain().m_pBivarColumn != nullptr, c.call < 4 ? c.calls == 6 : c.call == 5);
    }
}

TEST_F(VCBivarModelTest, FirstTraitProgressCancelAndAnotherWindowBetweenStages) {
    // Stage 1's progress: the trait pane's rows, the model pane's read-outs.
    Script s;
    s.cancelAt = 0;
    Install(s);
    Mp->OnRun();
    ASSERT_TRUE(ui.PumpUntil([&] { return entered.load(); }));
    ui.RunPending();
    EXPECT_EQ(mControls.GetControlText(kIteration), "   3");
    EXPECT_TRUE(tPanel.IsRunning());
    // Cancel reaches the trait pane's run; the whole Run ends there.
    Mp->OnStopRun();
    EXPECT_EQ(tPanel.Status(), 1);
    EXPECT_TRUE(mControls.IsEnabled(kRun));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(T->ends, std::vector<int32_t>{1});
    EXPECT_TRUE(Mp->ends.empty());
    EXPECT_EQ(names.size(), 1u);
    EXPECT_TRUE(boxes.Texts().empty());

    // Held in the second trait's run: the flags stand, another window's Run is refused.
    names.clear();
    calls = 0;
    entered = false;
    go = false;
    Script h;
    h.holdAt = 2;
    Install(h);
    Mp->OnRun();
    ASSERT_TRUE(ui.PumpUntil([&] { return entered.load(); }));
    EXPECT_EQ(g_bMaximizing.load(), 1);
    CControlMap otherControls;
    CParamTable otherPanel;
    CVarCompModel other(doc, staging, otherControls);
    other.AttachPanel(&otherPanel);
    ASSERT_TRUE(other.InitModel());
    boxes.Clear();
    other.OnRun();
    EXPECT_EQ(boxes.Texts(), Strings{kMsgMaximizationRunning});
    EXPECT_FALSE(otherPanel.IsRunning());
    // And the window's own Run too.
    boxes.Clear();
    Mp->OnRun();
    EXPECT_EQ(boxes.Texts(), Strings{kMsgMaximizationRunning});
    go = true;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(names.size(), 6u);
    other.DetachPanel();
}

TEST_F(VCBivarModelTest, ModelPaneListsSetTheTraitPanesWords) {
    ASSERT_TRUE(mControls.SelectExact(kTwins, "Twin"));
    Mp->OnTwinsChanged();
    EXPECT_EQ(T->m_settings.W(13), 3);
    ASSERT_TRUE(mControls.SelectExact(kSample, "Nucl.Fam."));
    Mp->OnSampleChanged();
    EXPECT_EQ(T->m_settings.W(8), 1);
    ASSERT_TRUE(mControls.SelectExact(kTotalVariance, "Addit. Effects"));
    Mp->OnTotalVarianceChanged();
    EXPECT_EQ(T->m_settings.W(11), 1);
}

TEST_F(VCBivarModelTest, TwinPairsOfEitherVectorAndTheBivariateTwinCodes) {
    ASSERT_TRUE(mControls.SelectExact(kTwins, "Twin"));
    Mp->OnTwinsChanged();
    const size_t N = static_cast<size_t>(doc.m_nIndividuals);
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, float>> dat, tdat;  // measured entries
        int32_t pairs;
        int32_t allTwins;
    };
    // Children: A3 (4), A4 (5) of A1, A2 (MZ code 1); A7 (8), A8 (9) each alone; b3 (12) alone.
    const Case cases[] = {
        {"both in the first", {{4, 1}, {5, 1}}, {}, 1, 1},
        {"one in each vector", {{4, 1}}, {{5, 1}}, 1, 1},
        {"one measured only", {{4, 1}}, {}, 0, 1},
        {"none measured", {}, {}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> dat(N, R), tdat(N, R);
        for (auto [i, v] : c.dat) dat[i] = v;
        for (auto [i, v] : c.tdat) tdat[i] = v;
        std::vector<int32_t> codes;
        int32_t all = -1;
        EXPECT_EQ(Mp->Chain().CountBivariateTwinPairs(dat, tdat, codes, all), c.pairs);
        EXPECT_EQ(all, c.allTwins);
        ASSERT_EQ(codes.size(), N);
        EXPECT_EQ(codes[4], c.pairs == 1 ? 1 : 0);
        EXPECT_EQ(codes[5], c.pairs == 1 ? 1 : 0);
    }
    // Without a twins trait: nothing counted, codes left alone.
    Mp->m_settings.W(13) = 0;
    std::vector<int32_t> codes = {7};
    int32_t all = -1;
    EXPECT_EQ(Mp->Chain().CountBivariateTwinPairs(std::vector<float>(N, 1), std::vector<float>(N, 1), codes, all), 0);
    EXPECT_EQ(codes, std::vector<int32_t>{7});

    // The bivariate run reads the twin codes of the two adjusted vectors.
    ASSERT_TRUE(mControls.SelectExact(kTwins, "Twin"));
    Mp->OnTwinsChanged();
    Install({});
    Mp->OnRun();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(bivTwins.size(), N);
    EXPECT_EQ(bivTwins[4], 1);
    EXPECT_EQ(bivTwins[5], 1);
}

// The chain's allocation fails: the message, no bivariate run, the window idle.
class FailingChain : public CVCBivarChain {
public:
    using CVCBivarChain::CVCBivarChain;
    int failAt = -1;  // the allocation that fails (0 the first)
    int count = 0;

protected:
    bool Allocate(std::vector<float>& v, size_t n) override {
        if (count++ == failAt) return false;
        return CVCBivarChain::Allocate(v, n);
    }
};

TEST_F(VCBivarModelTest, PrepareBivariateAllocationFailure) {
    for (int which : {0, 1}) {
        SCOPED_TRACE(which);
        FailingChain chain(false, *T, *Mp);
        T->m_pChain = &chain;
        Mp->m_pChain = &chain;
        boxes.Clear();
        chain.m_observed.clear();
        // Allocations: T's output (0), M's output (1), DAT (2), TDAT (3).
        chain.failAt = 2 + which;
        T->m_state.m_extraValues.assign(static_cast<size_t>(doc.m_nIndividuals), 1.0f);
        Mp->m_state.m_extraValues.assign(static_cast<size_t>(doc.m_nIndividuals), 2.0f);
        chain.count = 2;
        CVCBivarChain::BivariateData data;
        EXPECT_EQ(chain.PrepareBivariate(data), 1);
        EXPECT_EQ(boxes.Texts(), Strings{which == 0 ? CVCBivarChain::kMsgNoDat : CVCBivarChain::kMsgNoTdat});
        EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");  // the application title

        // Through a Run: the two univariate models run, then the run ends without the
        // bivariate stage.
        boxes.Clear();
        names.clear();
        calls = 0;
        chain.count = 0;
        Install({});
        chain.Run();
        ASSERT_TRUE(ui.PumpUntil([&] { return !chain.IsRunning(); }));
        EXPECT_EQ(names, (Strings{"VarianceComponent", "VarianceCompErr", "VarianceComponent", "VarianceCompErr"}));
        EXPECT_EQ(boxes.Texts(), Strings{which == 0 ? CVCBivarChain::kMsgNoDat : CVCBivarChain::kMsgNoTdat});
        EXPECT_EQ(chain.m_pBivarColumn, nullptr);
        EXPECT_TRUE(mControls.IsEnabled(kRun));
        EXPECT_EQ(g_bMaximizing.load(), 0);
        EXPECT_EQ(Mp->m_trait.m_pWork->dat[2], 60.0f);
    }
    T->m_pChain = &Mp->Chain();
    Mp->m_pChain = &Mp->Chain();
}

// ---------------------------------------------------------------------------------------
// The quasi window (code 17)

class QuasiVCBivarModelTest : public VCBivarFixture {
protected:
    std::unique_ptr<Counting<CQuasiVCBivarTraitModel>> T;
    std::unique_ptr<Counting<CQuasiVCBivarModel>> Mp;

    void SetUp() override {
        VCBivarFixture::SetUp();
        T = std::make_unique<Counting<CQuasiVCBivarTraitModel>>(doc, staging, tControls);
        Mp = std::make_unique<Counting<CQuasiVCBivarModel>>(doc, staging, mControls, *T, true);
        T->AttachPanel(&tPanel);
        Mp->AttachPanel(&mPanel);
        ASSERT_TRUE(T->InitModel());
        ASSERT_TRUE(Mp->InitModel());
        Choose(tControls, *T, "Sick");
        Choose(mControls, *Mp, "Weight");
    }
    bool WaitIdle() {
        return ui.PumpUntil([&] { return !Mp->IsRunning() && !tPanel.IsRunning() && !mPanel.IsRunning(); });
    }
    void Consider(CControlMap& c, CVarCompModel& s, const char* kind) {
        ASSERT_TRUE(c.SelectExact(kTotalVariance, kind));
        s.OnTotalVarianceChanged();
    }
};

TEST_F(QuasiVCBivarModelTest, StagesObservedLessOutputAndTraitKinds) {
    EXPECT_EQ(Mp->m_settings.Code(), 17);
    EXPECT_EQ(mPanel.m_nRunType, 17);
    for (int id : kQVCTraitPaneHidden) EXPECT_FALSE(tControls.IsShown(id)) << id;
    struct Case {
        const char* first;
        const char* second;
        int32_t word11;
    };
    for (const Case& c : {Case{"Affect.Stat.", "Quantitative", 1}, Case{"Quantitative", "Affect.Stat.", 2}}) {
        SCOPED_TRACE(c.word11);
        names.clear();
        calls = 0;
        adjustedSeen.clear();
        boxes.Clear();
        Consider(tControls, *T, c.first);
        Consider(mControls, *Mp, c.second);
        Install({});
        Mp->OnRun();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(names, (Strings{"VarianceComponent", "VarianceComponent", "VCBivariate"}));
        EXPECT_EQ(boxes.Texts(), Strings{kFinished});
        EXPECT_EQ(bivWord11, c.word11);
        // DAT: observed less the first run's output; a missing value stays missing.
        const size_t N = static_cast<size_t>(doc.m_nIndividuals);
        ASSERT_EQ(adjustedSeen.size(), 2u);
        const std::vector<float>& sick = T->m_trait.m_pWork->dat;
        const std::vector<float>& weight = Mp->m_trait.m_pWork->dat;
        for (size_t i = 0; i < N; ++i) {
            EXPECT_EQ(bivDat[i], sick[i] < 1e8f ? sick[i] - adjustedSeen[0][i] : R) << i;
            EXPECT_EQ(bivTdat[i], weight[i] < 1e8f ? weight[i] - adjustedSeen[1][i] : R) << i;
        }
        EXPECT_EQ(bivTdat[0], R);
        // Both traits as loaded reach the library as the run's observed values.
        ASSERT_EQ(bivOut.size(), 2 * N);
        for (size_t i = 0; i < N; ++i) {
            EXPECT_EQ(bivOut[i], sick[i]);
            EXPECT_EQ(bivOut[N + i], weight[i]);
        }
        auto owner = Mp->MakeSaveOwner();
        EXPECT_EQ(owner->Settings().Code(), 17);
        auto cols = owner->TakeBivariateVariants();
        ASSERT_TRUE(cols[0] && cols[1] && cols[2]);
        EXPECT_EQ(cols[0]->GetName(), "Sick(none)");
        EXPECT_EQ(cols[1]->GetName(), "Weight(none)");
        // Rows 87 to 92 are not in the second trait's model, row 94 not in the bivariate one.
        for (int r = 87; r <= 92; ++r) EXPECT_EQ(cols[1]->m_rows[static_cast<size_t>(r)].position, -1) << r;
        EXPECT_EQ(cols[2]->m_rows[94].position, -1);
    }
}

TEST_F(QuasiVCBivarModelTest, EveryStageEndLeavesTheWindowIdle) {
    struct Case {
        int call;
        int32_t result;
        bool toTrait;
        Strings messages;
    };
    const Case cases[] = {
        {0, 1, true, {}}, {0, 2, true, {kError}}, {0, 3, true, {}},
        {1, 1, false, {}}, {1, 2, false, {kError}}, {1, 3, false, {}},
        {2, 1, false, {}}, {2, 2, false, {kError}}, {2, 3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.call << "/" << c.result);
        boxes.Clear();
        names.clear();
        calls = 0;
        T->ends.clear();
        Mp->ends.clear();
        Script s;
        s.results.assign(3, 0);
        s.results[static_cast<size_t>(c.call)] = c.result;
        Install(s);
        Mp->OnRun();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(static_cast<int>(names.size()), c.call + 1);
        EXPECT_EQ(boxes.Texts(), c.messages);
        EXPECT_EQ(T->ends, c.toTrait ? std::vector<int32_t>{c.result} : std::vector<int32_t>{});
        EXPECT_EQ(Mp->ends, c.toTrait ? std::vector<int32_t>{} : std::vector<int32_t>{c.result});
        EXPECT_TRUE(mControls.IsEnabled(kRun));
        EXPECT_FALSE(mControls.IsEnabled(kCancel));
        EXPECT_EQ(g_bMaximizing.load(), 0);
        EXPECT_EQ(Mp->Chain().m_pBivarColumn, nullptr);
        EXPECT_EQ(Mp->m_settings.Code(), 17);
    }
}

}  // namespace
