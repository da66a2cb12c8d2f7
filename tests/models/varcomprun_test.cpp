// The variance-component run against the recording stand-in of the library: what the run
// is lent, the progress read-outs, the ends of a run (finished, not computable, stopped,
// nothing run), a second Run, another window's run, Save through the hook and the adjusted
// trait's column. The test thread pumps what the worker posts to the user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fake_library.h"
#include "framework/core/msgbox.h"
#include "models/varcompmodel.h"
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

class VarCompRun : public ::testing::Test {
protected:
    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    fakelib::FakeLibrary fake;
    orvtest::QueueDispatcher ui;
    MessageBoxRecorder boxes;
    std::unique_ptr<CVarCompModel> model;

    void SetUp() override {
        smptest::MakeFamilies(doc);
        smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {R, R, 8, 12, 9, 11, 10, R, 7, 13, 10, R, R}, R);
        smptest::AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "Age",
                                   {30, 31, 70, 68, 41, 40, 44, 39, 12, 10, 45, 44, 15}, M);
        smptest::AddTrait<float>(doc, 3, TraitChar::kReal, "Weight", {R, R, 60, 80, 70, 65, 72, 50, 30, 33, R, R, R}, R);
        doc.m_nNextTraitKey = 4;
        staging.doc = &doc;
        SetUiDispatcher(&ui);
        model = std::make_unique<CVarCompModel>(doc, staging, controls);
        model->AttachPanel(&panel);
        ASSERT_TRUE(model->InitModel());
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

TEST_F(VarCompRun, ARunIsLentTheDialogsArraysAndReportsItsProgress) {
    std::vector<float> seenTrait;
    float seenFreq0 = -1;
    fake.SetBody([&](const fakelib::ExportContext& ctx) {
        const fakelib::Registered reg = fake.Reg();
        seenTrait.assign(reg.dat, reg.dat + doc.m_nIndividuals);
        seenFreq0 = reg.distribution[0];
        double values[60], steps[60];
        for (int i = 0; i < 60; ++i) {
            values[i] = 0.5 + i;
            steps[i] = 0.01 * i;
        }
        ctx.progress(ctx.user, values, steps, -12.5, 3, ctx.status);
        *ctx.lnL = -12.5;
        return 0;
    });
    model->OnRun();
    EXPECT_TRUE(panel.IsRunning());
    EXPECT_FALSE(controls.IsEnabled(kRun));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(fake.Count("VarianceComponent"), 1);
    // Len as the dialog loaded it; no covariate: class 0 holds everyone.
    ASSERT_EQ(seenTrait.size(), static_cast<size_t>(doc.m_nIndividuals));
    EXPECT_EQ(seenTrait[2], 8.0f);
    EXPECT_EQ(seenTrait[7], R);
    EXPECT_EQ(seenFreq0, 1.0f);
    // Rows 50 + i got slot i of the last report.
    for (int r : panel.m_shown) {
        EXPECT_EQ(panel.m_rows[r].value, 0.5 + (r - 50)) << r;
    }
    EXPECT_EQ(controls.GetControlText(kIteration), "   3");
    EXPECT_FALSE(controls.GetControlText(kTime).empty());
    EXPECT_EQ(boxes.Texts(), Strings{"Process of Optimisation is finished."});
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_TRUE(controls.IsEnabled(kSave));
    EXPECT_TRUE(controls.IsEnabled(kRun));
    ASSERT_TRUE(panel.m_pOptim);
    EXPECT_EQ(g_bMaximizing.load(), 0);

    // A second Run without Save: the first run's optimiser goes, the new one runs.
    COptim* first = panel.m_pOptim.get();
    boxes.Clear();
    model->OnRun();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(fake.Count("VarianceComponent"), 2);
    EXPECT_NE(panel.m_pOptim.get(), first);
    EXPECT_EQ(boxes.Texts(), Strings{"Process of Optimisation is finished."});

    // The description of the run.
    auto d = model->BuildModelDescription("V1", nullptr);
    EXPECT_EQ(d->fromRun, 1);
    EXPECT_FLOAT_EQ(d->lnL, -12.5f);
    EXPECT_EQ(d->nStdErrors, 0);
}

TEST_F(VarCompRun, TheRunReadsItsOwnCopiesOfTheCovariatesAndTwinCodes) {
    // Age as the one multiple covariate: the library gets the block of N values as the run's
    // per-individual array, the document's relative pairs, and no twin codes without a
    // twins trait.
    ASSERT_TRUE(controls.SelectExact(kCovariateMode, "Yes"));
    model->OnCovariateModeChanged();
    ASSERT_TRUE(controls.SelectExact(kCovariate, "Age"));
    model->OnAddCovariate();
    std::vector<float> seenBlock;
    intptr_t seenCounts = -1, seenLists = -1, seenTwins = -1, seenOut = -1;
    fake.SetBody([&](const fakelib::ExportContext&) {
        const fakelib::Registered reg = fake.Reg();
        if (reg.output != nullptr) seenBlock.assign(reg.output, reg.output + doc.m_nIndividuals);
        const std::vector<intptr_t> args = fake.Calls().back().args;
        seenCounts = args[7], seenLists = args[8], seenTwins = args[9], seenOut = args[10];
        return 0;
    });
    model->OnRun();
    ASSERT_TRUE(WaitForEnd());
    ASSERT_EQ(fake.Count("VarianceComponent"), 1);
    const std::vector<float> ages = {30, 31, 70, 68, 41, 40, 44, 39, 12, 10, 45, 44, 15};
    EXPECT_EQ(seenBlock, ages);
    ASSERT_TRUE(panel.m_pOptim);
    EXPECT_NE(panel.m_pOptim->m_inputs.output.data(), model->m_covMatrix.data());
    EXPECT_EQ(seenCounts, reinterpret_cast<intptr_t>(doc.relativePairs.Counts()));
    EXPECT_EQ(seenLists, reinterpret_cast<intptr_t>(doc.relativePairs.Lists()));
    EXPECT_EQ(seenTwins, 0);
    EXPECT_EQ(seenOut, 0);  // no adjusted trait asked for
}

TEST_F(VarCompRun, EndsOfARun) {
    struct Case {
        const char* what;
        int32_t result;
        bool cancel, busy;
        Strings messages;
    };
    const std::vector<Case> cases = {
        {"not computable", 2, false, false, {"Process of Optimisation is finished with error !"}},
        {"not settled", 3, false, false, {}},
        {"cancelled", 1, true, false, {}},
        {"another worker inside the library", 0, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        std::atomic<bool> entered{false};
        fake.SetBody([&](const fakelib::ExportContext& ctx) {
            entered = true;
            if (c.cancel)
                while (std::atomic_ref<int32_t>(*ctx.status).load() != 1) std::this_thread::sleep_for(1ms);
            return c.cancel ? 1 : c.result;
        });
        if (c.busy) g_bOptimBusy.store(1);
        const int before = fake.Count("VarianceComponent");
        model->OnRun();
        ASSERT_TRUE(panel.IsRunning());
        if (c.cancel) {
            ASSERT_TRUE(ui.PumpUntil([&] { return entered.load(); }));
            model->OnStopRun();
            EXPECT_EQ(panel.Status(), 1);
        }
        if (c.busy) {
            ASSERT_TRUE(ui.PumpUntil([&] { return !panel.IsRunning(); }));
            g_bOptimBusy.store(0);
        }
        ASSERT_TRUE(WaitForEnd());
        EXPECT_EQ(boxes.Texts(), c.messages);
        EXPECT_EQ(panel.Status(), 0);
        EXPECT_EQ(fake.Count("VarianceComponent"), before + (c.busy ? 0 : 1));
        // Nothing ran: Save describes the model as without a run.
        if (c.busy) EXPECT_FALSE(panel.m_pOptim);
        EXPECT_TRUE(controls.IsEnabled(kRun));
        EXPECT_EQ(g_bMaximizing.load(), 0);
    }
}

TEST_F(VarCompRun, AnotherWindowsRunRefusesAndChangesNothing) {
    g_bMaximizing.store(1);
    model->OnRun();
    g_bMaximizing.store(0);
    EXPECT_EQ(boxes.Texts(), Strings{kMsgMaximizationRunning});
    EXPECT_FALSE(panel.IsRunning());
    EXPECT_EQ(fake.Count("VarianceComponent"), 0);
    EXPECT_TRUE(model->m_covMatrix.empty());
}

TEST_F(VarCompRun, SaveGoesThroughTheHook) {
    int saved = 0;
    panel.m_saveHook = [&] {
        ++saved;
        return true;
    };
    fake.SetBody([](const fakelib::ExportContext&) { return 0; });
    model->OnRun();
    ASSERT_TRUE(WaitForEnd());
    model->OnSave();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(staging.traitName, "Len");
    EXPECT_EQ(staging.covariateName, "none");
    EXPECT_FALSE(panel.m_pOptim);
}

TEST(AdjustedTrait, TheRunFillsTheNewColumnAndNoLaterRun) {
    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    fakelib::FakeLibrary fake;
    orvtest::QueueDispatcher ui;
    MessageBoxRecorder boxes;
    smptest::MakeFamilies(doc);
    // No two spouses measured: the checks fix the spouse variance at zero.
    smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {R, R, R, R, 9, 11, R, R, 7, 13, R, R, 12}, R);
    smptest::AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "Age", {30, 31, 70, 68, 41, 40, 44, 39, 12, 10, 45, 44, 15},
                               M);
    doc.m_nNextTraitKey = 12;
    staging.doc = &doc;
    SetUiDispatcher(&ui);
    CVarCompModel model(doc, staging, controls);
    model.AttachPanel(&panel);
    ASSERT_TRUE(model.InitModel());
    ASSERT_TRUE(controls.SelectExact(kCovariate, "Age"));
    model.OnCovariateChanged();
    ASSERT_TRUE(controls.SelectExact(kMaleDependence, "Linear"));
    model.OnMaleDependenceChanged();
    std::atomic<int> runs{0};
    fake.SetBody([&](const fakelib::ExportContext&) {
        // The library writes a value per individual into the column it is handed (the
        // export's last argument).
        auto* out = reinterpret_cast<float*>(fake.Calls().back().args.back());
        if (out != nullptr)
            for (int32_t i = 0; i < doc.m_nIndividuals; ++i) out[i] = 100.0f + static_cast<float>(i);
        ++runs;
        return 0;
    });
    EXPECT_TRUE(model.OnAddAdjustedTrait());
    ASSERT_TRUE(ui.PumpUntil([&] { return !panel.IsRunning(); }));
    const int32_t key = doc.FindTraitKey("Adjustment12");
    ASSERT_GT(key, 0);
    const TraitChar* t = doc.GetTrait(key);
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i) EXPECT_EQ(doc.pxmas[t->m_nSlot][i], 100.0f + i) << i;
    // The listed rows started the run from step 0.
    EXPECT_EQ(fake.Reg().steps[0], 0.0);
    // The rows show the empty steps afterwards.
    for (int r : panel.m_shown) EXPECT_EQ(panel.m_rows[r].step, 0.0) << r;
    // A plain run afterwards writes into no column, and maximises from the steps the rows
    // had; the components that the checks fixed at zero (no measured spouse pair) stay held.
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i) doc.pxmas[t->m_nSlot][i] = 1.0f;
    model.OnRun();
    ASSERT_TRUE(ui.PumpUntil([&] { return !panel.IsRunning(); }));
    EXPECT_EQ(runs.load(), 2);
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i) EXPECT_EQ(doc.pxmas[t->m_nSlot][i], 1.0f) << i;
    EXPECT_EQ(fake.Reg().steps[0], model.m_rows[50].defStep);
    EXPECT_GT(fake.Reg().steps[0], 0.0);
    ASSERT_EQ(panel.m_rows[54].link, -2);
    EXPECT_EQ(fake.Reg().steps[4], 0.0);
    ui.PumpUntil([] { return g_bOptimBusy.load() == 0; });
    ui.RunPending();
    SetUiDispatcher(nullptr);
}

}  // namespace
