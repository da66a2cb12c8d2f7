// The serial run on a worker thread: this test thread plays the user-interface thread and
// pumps what the worker queues. Progress reaches the panel only on this thread; Cancel stops
// a model that is blocked inside its maximisation; the run's destruction cancels and joins;
// a second run and a model window's Run are refused while the token is held.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/core/event.h"
#include "optim/runprotocol.h"
#include "serialrun_fixture.h"

namespace {

using namespace orv;
using namespace serial_test;

// Records the thread every screen half ran on.
class ThreadCheckingHost : public RecordingHost {
public:
    std::atomic<int> offThread{0};

protected:
    void DoShowCounters(const SerialCounters& c) override {
        if (!OnUiThread()) ++offThread;
        RecordingHost::DoShowCounters(c);
    }
    void DoRepaint() override {
        if (!OnUiThread()) ++offThread;
        RecordingHost::DoRepaint();
    }
    int DoMessage(const std::string& text, unsigned flags) override {
        if (!OnUiThread()) ++offThread;
        return RecordingHost::DoMessage(text, flags);
    }
};

class SerialRunProtocol : public SerialFixture {
protected:
    bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!threadHost.ProcessPending()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    ThreadCheckingHost threadHost;
};

TEST_F(SerialRunProtocol, IterationsOnAWorkerProgressOnTheUiThread) {
    AddSegregationModel(doc, "Segr");
    ScriptedRun run(doc, threadHost);
    run.optimiser = [&run](COptim& o) {
        // Progress reports as the library makes them, from the worker.
        for (int i = 0; i < 3; ++i) CSerialRun::SimulationProgress(&run, nullptr, nullptr, -5.0 - i, i, nullptr);
        o.m_lnL = -5.0;
        return 0;
    };
    ASSERT_EQ(run.Start(Panel(5)), CSerialRun::kStarted);
    EXPECT_EQ(g_bSimulRunning.load(), 1);
    EXPECT_EQ(doc.runningMark.load(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !run.IsActive(); }));
    EXPECT_EQ(doc.seance.nIterations, 5);
    EXPECT_EQ(threadHost.offThread.load(), 0);
    EXPECT_FALSE(threadHost.counters.empty());
    EXPECT_GT(threadHost.repaints, 0);
    EXPECT_EQ(threadHost.messages, std::vector<std::string>{kMsgSimulationFinished});
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    // The token is free again: the next run starts.
    ASSERT_EQ(run.Start(Panel(1)), CSerialRun::kStarted);
    ASSERT_TRUE(PumpUntil([&] { return !run.IsActive(); }));
    EXPECT_EQ(doc.seance.nIterations, 6);
}

TEST_F(SerialRunProtocol, CancelWhileAModelBlocksAndASecondRunRefused) {
    AddSegregationModel(doc, "Segr");
    ScriptedRun run(doc, threadHost);
    Event inside(true);
    // The model maximises until the status word asks it to stop, as the library does.
    run.optimiser = [&inside](COptim& o) {
        inside.Set();
        while (o.Status() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    };
    ASSERT_EQ(run.Start(Panel(100)), CSerialRun::kStarted);
    ASSERT_TRUE(PumpUntil([&] { return inside.IsSet(); }));

    // While the token is held: a second run, and a model window's Run, are refused.
    ScriptedRun second(doc, threadHost);
    EXPECT_EQ(second.Start(Panel(3)), CSerialRun::kBusy);
    EXPECT_TRUE(LibraryBusy());

    run.Cancel();
    ASSERT_TRUE(PumpUntil([&] { return !run.IsActive(); }));
    EXPECT_EQ(doc.seance.nIterations, 0);
    EXPECT_EQ(threadHost.messages, std::vector<std::string>{kMsgSimulationStopped});
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    EXPECT_FALSE(LibraryBusy());
    EXPECT_EQ(threadHost.offThread.load(), 0);
}

TEST_F(SerialRunProtocol, ClosingJoinsTheWorker) {
    AddSegregationModel(doc, "Segr");
    Event inside(true);
    {
        ScriptedRun run(doc, threadHost);
        run.optimiser = [&inside](COptim& o) {
            inside.Set();
            while (o.Status() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        };
        ASSERT_EQ(run.Start(Panel(100)), CSerialRun::kStarted);
        ASSERT_TRUE(PumpUntil([&] { return inside.IsSet(); }));
        // The window goes: the run is cancelled and its worker joined before it is destroyed.
    }
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    EXPECT_FALSE(threadHost.ProcessPending());  // nothing of the run is left queued
    EXPECT_EQ(threadHost.Count(kMsgSimulationStopped), 1);
}

TEST_F(SerialRunProtocol, WorkerWaitsForAMessageWhileTheWindowCloses) {
    // A formula trait that does not compile is reported by the worker's run preparation;
    // the user-interface thread is meanwhile joining the worker: the wait must not lock.
    AddSegregationModel(doc, "Segr");
    auto bad = std::make_unique<CStatValue>();
    bad->name = "Empty";
    doc.statValues.push_back(std::move(bad));
    {
        ScriptedRun run(doc, threadHost);
        ASSERT_EQ(run.Start(Panel(2)), CSerialRun::kStarted);
        run.Cancel();
        run.Join();
        EXPECT_FALSE(run.IsActive());
    }
    EXPECT_EQ(g_bSimulRunning.load(), 0);
}

}  // namespace

namespace {

using namespace orv;
using namespace serial_test;

TEST_F(SerialRunProtocol, WindowsReadTheRecordsWhileTheRunAppends) {
    AddSegregationModel(doc, "Segr");
    doc.statisticsOnly = 0;
    ScriptedRun run(doc, threadHost);
    run.optimiser = [](COptim& o) {
        o.m_lnL = -2.0;
        return 0;
    };
    ASSERT_EQ(run.Start(Panel(30)), CSerialRun::kStarted);
    // The user-interface thread draws the table between the queued calls, as a window does.
    size_t seen = 0;
    ASSERT_TRUE(PumpUntil([&] {
        {
            std::lock_guard lock(doc.recordsMutex);
            for (const auto& it : doc.seance.iterations) seen += it->results.size();
            seen += static_cast<size_t>(doc.seance.nIterations);
        }
        return !run.IsActive();
    }));
    EXPECT_EQ(doc.seance.nIterations, 30);
    EXPECT_GT(seen, 0u);
}

}  // namespace
