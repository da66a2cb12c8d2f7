// The run protocol without a screen: a panel starts a run on a worker thread against the
// recording fake library, the test thread plays the user-interface thread (it pumps the
// posted calls), and the end, the progress, Cancel and the refusal of a second run are
// observed as the dialogs would see them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

#include "fake_library.h"
#include "framework/core/event.h"
#include "framework/core/msgbox.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim_fixture.h"
#include "tests/common/queue_dispatcher.h"

namespace {

using namespace orv;
using orv::ModelSettings;
using namespace std::chrono_literals;

using orvtest::QueueDispatcher;

int32_t StatusOf(const fakelib::ExportContext& c) { return std::atomic_ref<int32_t>(*c.status).load(); }

// Waits (on the worker) until the status word asks for a stop; then reports the stop.
int32_t BlockUntilStopped(const fakelib::ExportContext& c) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (StatusOf(c) != 1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
    return StatusOf(c) == 1 ? 1 : 0;
}

struct End {
    int wParam;
    int32_t status;
};

class OptimRunProtocol : public ::testing::Test {
protected:
    optimtest::DocFixture f{optimtest::SmallSample()};
    optimtest::DocFixture f2{optimtest::SmallSample()};
    fakelib::FakeLibrary fake;
    QueueDispatcher ui;
    MessageBoxRecorder boxes;
    std::unique_ptr<CParamTable> panel = std::make_unique<CParamTable>();
    std::vector<End> ends;
    std::vector<bool> runStates;

    void SetUp() override {
        SetUiDispatcher(&ui);
        Setup(*panel, f, ends);
        panel->m_onRunState = [this](bool running) { runStates.push_back(running); };
    }
    static void Setup(CParamTable& p, optimtest::DocFixture& fx, std::vector<End>& sink) {
        ModelSettings s;
        s.Clear(0);
        for (int w : {1, 2, 3, 4, 5, 6, 7, 8}) s.W(w) = 0;
        p.SetSettings(s);
        p.m_pStaging = &fx.view;
        p.InitRows();
        p.m_onRunEnd = [&sink](int wParam, int32_t status) { sink.push_back({wParam, status}); };
    }
    void TearDown() override {
        // Every worker has posted its end before the fake goes.
        ui.PumpUntil([] { return g_bOptimBusy.load() == 0; });
        ui.RunPending();
        panel.reset();
        SetUiDispatcher(nullptr);
        g_bMaximizing.store(0);
    }
    bool WaitEnds(size_t n) {
        return ui.PumpUntil([&] { return ends.size() >= n; });
    }
};

TEST_F(OptimRunProtocol, OneEndPerRunAndFlagsUntilTheEndHandler) {
    ASSERT_TRUE(panel->StartRun());
    EXPECT_EQ(g_bMaximizing.load(), 1);
    EXPECT_EQ(f.doc.m_bMaximizing.load(), 1);
    EXPECT_TRUE(panel->IsRunning());
    EXPECT_EQ(g_pCurrentOptim.load(), panel->m_pOptim.get());
    ASSERT_TRUE(WaitEnds(1));
    ui.PumpUntil([] { return false; }, 50ms);  // nothing else arrives
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].wParam, 0);
    EXPECT_EQ(ends[0].status, 0);
    EXPECT_EQ(fake.Count("tamsel"), 1);
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_EQ(f.doc.m_bMaximizing.load(), 0);
    EXPECT_FALSE(panel->IsRunning());
    EXPECT_EQ(runStates, (std::vector<bool>{true, false}));
    EXPECT_TRUE(boxes.Boxes().empty());
    // The rows went to the view before the run and the optimiser is kept for saving.
    EXPECT_EQ(f.view.params[0].position, panel->m_rows[0].position);
    ASSERT_NE(panel->m_pOptim, nullptr);
    EXPECT_EQ(panel->m_pOptim->m_nRunType, 0);
}

TEST_F(OptimRunProtocol, CancelDuringABlockedExportAndASecondRunMeanwhile) {
    fake.SetBody(BlockUntilStopped);
    ASSERT_TRUE(panel->StartRun());
    ASSERT_TRUE(ui.PumpUntil([&] { return fake.Count("tamsel") == 1; }));
    EXPECT_EQ(g_bOptimBusy.load(), 1);

    // Another dialog's Run is refused while this run holds the flags.
    CParamTable other;
    std::vector<End> otherEnds;
    Setup(other, f2, otherEnds);
    EXPECT_FALSE(other.StartRun());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Process of maximization already\n was started in another window !");
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    EXPECT_FALSE(other.IsRunning());

    bool cancelDisabled = false;
    panel->m_onCancelDisabled = [&] { cancelDisabled = true; };
    EXPECT_TRUE(panel->StopRun());
    EXPECT_TRUE(cancelDisabled);
    // Cancel leaves the flags to the end handler.
    EXPECT_EQ(g_bMaximizing.load(), 1);
    EXPECT_EQ(f.doc.m_bMaximizing.load(), 1);
    EXPECT_FALSE(other.StartRun());
    EXPECT_EQ(boxes.Boxes().size(), 2u);

    ASSERT_TRUE(WaitEnds(1));
    EXPECT_EQ(ends[0].wParam, 0);
    EXPECT_EQ(ends[0].status, 1);
    EXPECT_FALSE(g_evOptimCancel.IsSet());  // consumed by the worker
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_EQ(f.doc.m_bMaximizing.load(), 0);
    EXPECT_FALSE(panel->StopRun());  // nothing to cancel any more

    // After the end the other dialog's Run is accepted and ends normally.
    fake.SetBody(nullptr);
    ASSERT_TRUE(other.StartRun());
    ASSERT_TRUE(ui.PumpUntil([&] { return otherEnds.size() == 1; }));
    EXPECT_EQ(otherEnds[0].wParam, 0);
    EXPECT_EQ(otherEnds[0].status, 0);
    EXPECT_EQ(ends.size(), 1u);
    EXPECT_EQ(fake.Count("tamsel"), 2);
}

TEST_F(OptimRunProtocol, CancelBeforeTheWorkerEntersTheLibrary) {
    std::atomic<int32_t> seen{-1};
    fake.SetBody([&](const fakelib::ExportContext& c) {
        seen.store(StatusOf(c));
        return StatusOf(c) == 1 ? 1 : 0;
    });
    ASSERT_TRUE(panel->PrepareRun());
    EXPECT_EQ(g_bOptimBusy.load(), 0);  // the worker waits for the start event
    EXPECT_TRUE(panel->StopRun());
    panel->ReleaseRun();
    ASSERT_TRUE(WaitEnds(1));
    EXPECT_EQ(seen.load(), 1);
    EXPECT_EQ(ends[0].wParam, 0);
    EXPECT_EQ(ends[0].status, 1);
}

TEST_F(OptimRunProtocol, BusyLibraryEndsWithWParamOneAndNoCall) {
    g_bOptimBusy.store(1);  // another worker is inside the library
    ASSERT_TRUE(panel->StartRun());
    ASSERT_TRUE(WaitEnds(1));
    EXPECT_EQ(ends[0].wParam, 1);
    EXPECT_EQ(fake.Count("tamsel"), 0);
    EXPECT_EQ(g_bMaximizing.load(), 0);
    EXPECT_EQ(f.doc.m_bMaximizing.load(), 0);
    EXPECT_EQ(g_bOptimBusy.load(), 1);  // not ours to clear
    g_bOptimBusy.store(0);
}

TEST_F(OptimRunProtocol, RunWithoutUsableWorkArraysIsRefused) {
    for (int variant = 0; variant < 2; ++variant) {
        optimtest::DocFixture g(optimtest::SmallSample());
        CModelStaging noDoc;
        CParamTable p;
        std::vector<End> sink;
        Setup(p, g, sink);
        if (variant == 0)
            p.m_pStaging = &noDoc;
        else
            g.Work().m_nError = 1;
        boxes.Clear();
        EXPECT_FALSE(p.StartRun());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, CParamTable::kMsgNoWorkArrays);
        EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
        EXPECT_EQ(g_bMaximizing.load(), 0);
        EXPECT_EQ(g.doc.m_bMaximizing.load(), 0);
        EXPECT_FALSE(p.IsRunning());
        EXPECT_EQ(p.m_pOptim, nullptr);
    }
    ui.PumpUntil([] { return false; }, 30ms);
    EXPECT_EQ(fake.Count("tamsel"), 0);
}

TEST_F(OptimRunProtocol, ProgressReachesTheRowsOnThisThreadBeforeTheEnd) {
    const std::thread::id uiThread = std::this_thread::get_id();
    fake.SetBody([](const fakelib::ExportContext& c) {
        double values[30] = {}, steps[30] = {};
        for (int k = 1; k <= 3; ++k) {
            values[2] = 0.5 + k;  // slot 2: the mean of A1A1 (row 3)
            steps[2] = 0.01 * k;
            c.progress(c.user, values, steps, -10.0 + k, k, c.status);
        }
        return 0;
    });
    std::vector<double> seenValues;
    bool onUiThread = true;
    panel->m_onProgress = [&](double, int32_t) {
        seenValues.push_back(panel->m_rows[3].value);
        onUiThread = onUiThread && std::this_thread::get_id() == uiThread;
    };
    double valueAtEnd = 0, lnLAtEnd = 0;
    int32_t iterationAtEnd = 0;
    panel->m_onRunEnd = [&](int, int32_t) {
        valueAtEnd = panel->m_rows[3].value;
        lnLAtEnd = panel->m_lnL;
        iterationAtEnd = panel->m_nIteration;
        ends.push_back({0, 0});
    };
    ASSERT_TRUE(panel->StartRun());
    ASSERT_TRUE(WaitEnds(1));
    EXPECT_TRUE(onUiThread);
    ASSERT_FALSE(seenValues.empty());
    EXPECT_EQ(seenValues.back(), 3.5);
    EXPECT_EQ(valueAtEnd, 3.5);
    EXPECT_EQ(panel->m_rows[3].step, 0.03);
    EXPECT_EQ(lnLAtEnd, -7.0);
    EXPECT_EQ(iterationAtEnd, 3);
    // The end stored the rows in the view and reloaded the optimiser's set from them.
    EXPECT_EQ(f.view.params[3].value, 3.5);
    ASSERT_NE(panel->m_pOptim, nullptr);
    EXPECT_EQ(panel->m_pOptim->m_values[2], 3.5);
}

// The read-out of a run with standard errors keeps the maximisation's count: the reports of
// the maximisation (0 up to its count), then those of the error estimation, negative in its
// first cycle, and from 0 again when a better point restarts the maximiser and its second
// cycle counts passes by 100. Every report counts, whichever reach the window.
TEST_F(OptimRunProtocol, MaximisationIterationsEndWhereTheReportsGoBack) {
    struct Case {
        const char* name;
        std::vector<int32_t> codes;
        int32_t count;
    };
    std::vector<int32_t> restart;
    for (int i = 0; i <= 23; ++i) restart.push_back(i);
    for (int i : {-10000, -9999, -9998, -6699, -100, 0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 100, 9901}) restart.push_back(i);
    const Case cases[] = {
        {"no report", {}, -1},
        {"a plain maximisation", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11},
        {"errors in the first cycle", {0, 1, 2, 3, 4, 5, -10000, -9999, -9900, -6700, -10000}, 5},
        {"a restart after the errors", restart, 23},
        {"the segregation errors' own codes", {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 100, 101, 3300, 9900, 10000}, 7},
        {"reports without iterations", {-1, -1, -1}, -1},
    };
    double values[60] = {}, steps[60] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto channel = std::make_shared<RunChannel>();
        for (int32_t code : c.codes) RunChannel::Progress(channel.get(), values, steps, -100.0, code, &channel->status);
        EXPECT_EQ(channel->MaximisationIterations(), c.count);
    }
    ui.RunPending();
}

}  // namespace
