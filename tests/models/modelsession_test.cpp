// The model session's run template with a fake model and no screen: a busy or refused Run
// starts nothing; an accepted one builds its inputs, starts the run and shows it on the
// buttons; the end shows its message, sets the buttons and calls the model's end hook;
// Cancel stops a run; Save stores the selection and builds the model's description. The
// run goes to the recording stand-in of the library; the test thread pumps the calls that
// the worker posts to the user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "archive/formatnumber.h"
#include "fake_library.h"
#include "framework/core/msgbox.h"
#include "models/modelsession.h"
#include "models/traitselection.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/workarrays.h"
#include "tests/common/queue_dispatcher.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
using namespace std::chrono_literals;

constexpr SessionControlIds kIds{1, 2, 3, 4, 5};

// A model that records which of its hooks the session called, in order.
class FakeModel : public CModelSession {
public:
    FakeModel(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls)
        : CModelSession(doc, staging, controls, kIds, 0) {
        m_settings.Clear(kCodeSegregation);
        for (int w : {1, 2, 3, 4, 5, 6, 7, 8}) m_settings.W(w) = 0;
    }
    std::optional<std::string> refusal;
    bool inputsBuilt = true;
    std::vector<std::string> calls;

    std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name, CComputeModel*) override {
        calls.push_back("describe " + name);
        return std::make_unique<ModelDescription>();
    }

protected:
    std::optional<std::string> RunRefusal() override {
        calls.push_back("refusal");
        return refusal;
    }
    bool BuildRunInputs(RunInputs& in) override {
        calls.push_back("inputs");
        if (!inputsBuilt) return false;
        // What the run reads: a measured value for everyone, no covariate.
        const size_t twoN = 2 * static_cast<size_t>(Doc().m_nIndividuals);
        in.trait.assign(twoN, 1.0f);
        in.covariate.assign(twoN, kMissingFloat);
        in.probands.assign(twoN, 1);
        return true;
    }
    void OnRunFinished() override { calls.push_back("finished"); }
    void StoreSelection() override { calls.push_back("store"); }
};

class ModelSessionContract : public ::testing::Test {
protected:
    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    fakelib::FakeLibrary fake;
    orvtest::QueueDispatcher ui;
    MessageBoxRecorder boxes;
    std::unique_ptr<FakeModel> model;

    void SetUp() override {
        smptest::MakeFamilies(doc);
        staging.doc = &doc;
        SetUiDispatcher(&ui);
        model = std::make_unique<FakeModel>(doc, staging, controls);
        model->AttachPanel(&panel);
        model->RefreshPanel(kPanelLoad | kPanelShow);
    }
    void TearDown() override {
        ui.PumpUntil([] { return g_bOptimBusy.load() == 0; });
        ui.RunPending();
        SetUiDispatcher(nullptr);
        g_bMaximizing.store(0);
    }
    bool WaitForEnd() {
        return ui.PumpUntil([&] { return !panel.IsRunning(); });
    }
};

TEST_F(ModelSessionContract, ABusyOrRefusedRunStartsNothing) {
    g_bMaximizing.store(1);
    model->OnRun();
    g_bMaximizing.store(0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kMsgMaximizationRunning});
    EXPECT_TRUE(model->calls.empty());

    boxes.Clear();
    model->refusal = "Not this trait!";
    model->m_nOutputKind = 1;  // an Add Trait run that is refused leaves nothing pending
    panel.m_nRunType = kRunRank;
    model->OnRun();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Not this trait!"});
    EXPECT_EQ(model->calls, std::vector<std::string>{"refusal"});
    EXPECT_EQ(model->m_nOutputKind, 0);
    EXPECT_EQ(panel.m_nRunType, 0);

    model->refusal.reset();
    model->calls.clear();
    model->inputsBuilt = false;
    model->OnRun();
    EXPECT_EQ(model->calls, (std::vector<std::string>{"refusal", "inputs"}));
    EXPECT_FALSE(panel.IsRunning());
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_EQ(fake.Count("tamsel"), 0);
}

TEST_F(ModelSessionContract, ARunBuildsItsInputsStartsAndEndsThroughTheHook) {
    controls.Enable(kIds.save, false);
    model->OnRun();
    EXPECT_EQ(model->calls, (std::vector<std::string>{"refusal", "inputs"}));
    EXPECT_TRUE(panel.IsRunning());
    EXPECT_EQ(g_bMaximizing.load(), 1);
    EXPECT_FALSE(controls.IsEnabled(kIds.run));
    EXPECT_FALSE(controls.IsEnabled(kIds.save));
    EXPECT_TRUE(controls.IsEnabled(kIds.cancel));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(fake.Count("tamsel"), 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CModelSession::kMsgFinished});
    EXPECT_EQ(model->calls, (std::vector<std::string>{"refusal", "inputs", "finished"}));
    // The model can be saved and not run again until it is.
    EXPECT_TRUE(controls.IsEnabled(kIds.save));
    EXPECT_FALSE(controls.IsEnabled(kIds.run));
    EXPECT_TRUE(controls.IsEnabled(kIds.cancel));
    EXPECT_EQ(g_bMaximizing.load(), 0);
    ASSERT_NE(panel.m_pOptim, nullptr);  // kept for Save
}

TEST_F(ModelSessionContract, CancelStopsTheRunAndItEndsAsAFailure) {
    fake.SetBody([](const fakelib::ExportContext& c) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::atomic_ref<int32_t>(*c.status).load() != 1 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(1ms);
        return int32_t{1};
    });
    model->OnRun();
    ASSERT_TRUE(ui.PumpUntil([&] { return fake.Count("tamsel") == 1; }));
    model->OnStopRun();
    EXPECT_FALSE(controls.IsEnabled(kIds.cancel));
    EXPECT_EQ(g_bMaximizing.load(), 1);  // until the run's end
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CModelSession::kMsgFailed});
    EXPECT_EQ(model->calls, (std::vector<std::string>{"refusal", "inputs", "finished"}));
    EXPECT_TRUE(controls.IsEnabled(kIds.run));
    EXPECT_FALSE(controls.IsEnabled(kIds.save));
    EXPECT_TRUE(controls.IsEnabled(kIds.cancel));
    EXPECT_EQ(panel.m_pOptim, nullptr);  // a failed run leaves nothing to save
}

// A run that failed has no likelihood: the library's report of a model it cannot compute
// (-1e18 at iteration 0) does not stay in the read-outs, which are empty as before a run (the
// bi-cross-sectional window showed "LH = -1.0e+18", "Iterations = 0" after its error). A run
// the user stopped keeps what its last iteration showed. The cases run one after another in
// one window: the stop of an earlier run is not the next run's, so a run that fails after a
// cancelled one shows no likelihood either.
TEST_F(ModelSessionContract, AFailedRunShowsNoLikelihood) {
    struct Case {
        const char* what;
        bool cancel;
        double lnL;
        int32_t iteration;
        std::string shownLnL, shownIteration;
    };
    const Case cases[] = {
        {"not computable (code 2)", false, -1e18, 0, "", ""},
        {"cancelled", true, -57.25, 4, FormatNumber(-57.25), FormatCount4(4)},
        {"not computable, after the cancelled run", false, -1e18, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> reported{false};
        fake.SetBody([&reported, c](const fakelib::ExportContext& ctx) {
            std::vector<double> values(60, 0.5), steps(60, 0.1);
            ctx.progress(ctx.user, values.data(), steps.data(), c.lnL, c.iteration, ctx.status);
            *ctx.lnL = c.lnL;
            reported = true;
            if (!c.cancel) return int32_t{2};
            const auto end = std::chrono::steady_clock::now() + 5s;
            while (std::atomic_ref<int32_t>(*ctx.status).load() != 1 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(1ms);
            return int32_t{1};
        });
        boxes.Clear();
        model->OnRun();
        ASSERT_TRUE(panel.IsRunning());
        if (c.cancel) {
            // The report reaches the read-outs before the stop.
            ASSERT_TRUE(ui.PumpUntil(
                [&] { return reported.load() && controls.GetControlText(kIds.lnL) == FormatNumber(c.lnL); }));
            model->OnStopRun();
        }
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CModelSession::kMsgFailed});
        EXPECT_EQ(controls.GetControlText(kIds.lnL), c.shownLnL);
        EXPECT_EQ(controls.GetControlText(kIds.iteration), c.shownIteration);
    }
}

TEST_F(ModelSessionContract, SaveStoresTheSelectionThenThePanelSavesInTable) {
    staging.stored1 = 5;
    staging.stored2 = 6;
    model->m_strModelName = "Model A";
    controls.Enable(kIds.run, false);
    // The panel's save hook is the owner's Save in Table, which describes the variant it names.
    panel.m_saveHook = [&] {
        model->calls.push_back("save in table");
        return model->BuildModelDescription("Variant1", nullptr) != nullptr;
    };
    model->OnSave();
    EXPECT_EQ(model->calls, (std::vector<std::string>{"store", "save in table", "describe Variant1"}));
    EXPECT_EQ(staging.stored1, 0);
    EXPECT_EQ(staging.stored2, 0);
    EXPECT_TRUE(controls.IsEnabled(kIds.run));  // Save gives Run back
}

}  // namespace
