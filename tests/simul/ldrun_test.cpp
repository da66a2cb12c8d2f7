// The LD computation's worker: the run token taken before any mark, the progress reaching
// the user-interface thread queued and reaching nobody once the dialog detached, Cancel
// stopping the running pair and the next run resuming there, the view closing (stop and
// join) while the worker computes, and the end's counters, marks, save and message. No
// window and no library: a scripted estimator that polls the stop word as a model does
// (clean under -DORV_TSAN=ON).
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "simul/ldrun.h"
#include "simul/markersetdoc.h"
#include "simul/serialrun.h"
#include "tests/common/queue_dispatcher.h"

namespace {

using namespace orv;

// A pair takes a little time and stops (code 1) when the stop word is 1, as a model does.
// From row holdFrom on, a pair waits for the stop word.
struct SlowPairs : ILdPairEstimator {
    SlowPairs(std::atomic<int32_t>& s, std::vector<std::pair<size_t, size_t>>* log, int hold)
        : stop(s), calls(log), holdFrom(hold) {}
    LdPairResult Estimate(size_t first, size_t second) override {
        if (holdFrom >= 0 && first >= static_cast<size_t>(holdFrom))
            while (stop.load() != 1) std::this_thread::sleep_for(std::chrono::microseconds(100));
        for (int k = 0; k < 5; ++k) {
            if (stop.load() == 1) return LdPairResult{1, 0, 0, 0, 0, 0};
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        calls->push_back({first, second});
        return LdPairResult{0, 0.5, 0.3, 0.4, -5, -6};
    }
    std::atomic<int32_t>& stop;
    std::vector<std::pair<size_t, size_t>>* calls;
    int holdFrom;
};

class LdComputeTsan : public ::testing::Test {
protected:
    void SetUp() override {
        g_bSimulRunning.store(0);
        for (int k = 0; k < 12; ++k) {
            auto m = std::make_unique<CMarker>();
            m->m_nCode = k + 1;
            m->m_strName = "M" + std::to_string(k);
            m->m_strSecondName = "1";
            doc.markerList.push_back(std::move(m));
        }
        doc.sourceSample = &source;
        ASSERT_TRUE(ApplyLdDepth(doc, 4, nullptr));
    }
    void TearDown() override { g_bSimulRunning.store(0); }
    CLdComputation::EstimatorFactory Factory(int holdFrom = -1) {
        return [this, holdFrom](std::atomic<int32_t>& stop) {
            return std::make_unique<SlowPairs>(stop, &calls, holdFrom);
        };
    }
    // Pumps the queue until the computation has ended.
    void RunOut(CLdComputation& ld) {
        while (ld.Running()) {
            queue.RunPending();
            std::this_thread::yield();
        }
        queue.RunPending();
    }
    size_t AllPairs() const {
        size_t n = 0;
        for (size_t i = 0; i + 1 < doc.markerList.size(); ++i) n += std::min<size_t>(4, doc.markerList.size() - 1 - i);
        return n;
    }

    orvtest::QueueDispatcher queue;
    CVesku1Doc source;
    CMarkerSetDoc doc;
    MessageBoxRecorder boxes;
    std::vector<std::pair<size_t, size_t>> calls;  // worker only, read after the end
};

TEST_F(LdComputeTsan, CancelMidwayThenResumeToTheEnd) {
    CLdComputation ld([this](std::function<void()> c) { queue.Post(std::move(c)); });
    int saves = 0, ends = 0;
    ld.save = [&](CMarkerSetDoc&) { ++saves; };
    std::vector<int32_t> positions;
    int32_t upper = 0;
    ld.onRange = [&](int32_t u) { upper = u; };
    ld.onPos = [&](int32_t p) { positions.push_back(p); };
    LdOutcome last;
    const auto onEnd = [&](const LdOutcome& o) {
        ++ends;
        last = o;
    };
    ASSERT_TRUE(ld.Start(doc, Factory(3), onEnd));
    // The marks follow the token.
    EXPECT_EQ(g_bSimulRunning.load(), 1);
    EXPECT_EQ(doc.runningMark.load(), 1);
    EXPECT_EQ(source.m_bSerialRunning.load(), 1);
    // A second computation waits for the token.
    CLdComputation other([this](std::function<void()> c) { queue.Post(std::move(c)); });
    EXPECT_FALSE(other.Start(doc, Factory(), nullptr));
    // Cancel once a few rows are done.
    while (ld.Running() && doc.ldRowsDone < 3) {
        queue.RunPending();
        std::this_thread::yield();
    }
    ld.Cancel();
    RunOut(ld);
    ASSERT_EQ(ends, 1);
    EXPECT_TRUE(last.stopped);
    EXPECT_EQ(doc.ldRowsDone, last.rowsDone);
    EXPECT_EQ(doc.ldNextRowDone, last.nextRowDone);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kMsgSimulationStopped}));
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
    EXPECT_EQ(source.m_bSerialRunning.load(), 0);
    EXPECT_EQ(upper, 11 * 4);
    EXPECT_FALSE(positions.empty());

    // Run again: it resumes and completes; every pair estimated once over both runs.
    boxes.Clear();
    ASSERT_TRUE(ld.Start(doc, Factory(), onEnd));
    RunOut(ld);
    EXPECT_EQ(ends, 2);
    EXPECT_FALSE(last.stopped);
    EXPECT_TRUE(LdTablesComplete(doc));
    EXPECT_EQ(doc.ldRowsDone, 11);
    EXPECT_EQ(calls.size(), AllPairs());
    const std::set<std::pair<size_t, size_t>> distinct(calls.begin(), calls.end());
    EXPECT_EQ(distinct.size(), AllPairs());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{kMsgSimulationFinished}));
    EXPECT_EQ(g_bSimulRunning.load(), 0);
}

TEST_F(LdComputeTsan, TheViewClosingWhileTheWorkerComputes) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        calls.clear();
        doc.DiscardLDTables();
        ASSERT_TRUE(ApplyLdDepth(doc, 4, nullptr));
        int ends = 0, positions = 0;
        {
            CLdComputation ld([this](std::function<void()> c) { queue.Post(std::move(c)); });
            ld.save = [](CMarkerSetDoc&) {};
            ld.onPos = [&](int32_t) { ++positions; };
            ASSERT_TRUE(ld.Start(doc, Factory(), [&](const LdOutcome&) { ++ends; }));
            if (round % 2 == 1) {
                // The dialog closed: its channel goes, the worker goes on.
                ld.DetachProgress();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
            if (round % 4 == 3) ld.Cancel();
            ld.Stop();  // the view closes: stop, join, token released
            EXPECT_FALSE(ld.Running());
            EXPECT_EQ(g_bSimulRunning.load(), 0);
            EXPECT_EQ(doc.runningMark.load(), 0);
            EXPECT_EQ(source.m_bSerialRunning.load(), 0);
            // Reports and an end queued before the close reach nothing. (The queued calls
            // reach the object: the program posts them with the view as their context.)
            queue.RunPending();
        }
        EXPECT_EQ(ends, 0);
        if (round % 2 == 1) {
            EXPECT_EQ(positions, 0);
        }
        // Where the worker got to is kept: a pair stopped is the resume point.
        EXPECT_LE(static_cast<size_t>(doc.ldRowsDone), doc.LDRows());
        const size_t estimated = calls.size();
        size_t before = 0;
        for (int32_t i = 0; i < doc.ldRowsDone; ++i) before += std::min<size_t>(4, doc.markerList.size() - 1 - i);
        EXPECT_EQ(before + static_cast<size_t>(doc.ldNextRowDone), estimated);
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST_F(LdComputeTsan, ARefusedStartSetsNoMark) {
    CLdComputation ld([this](std::function<void()> c) { queue.Post(std::move(c)); });
    struct Case {
        const char* name;
        int32_t token, maximizing;
    };
    for (const Case& c : std::vector<Case>{{"a serial run holds the token", 1, 0}, {"a model window maximises", 0, 1}}) {
        SCOPED_TRACE(c.name);
        g_bSimulRunning.store(c.token);
        g_bMaximizing.store(c.maximizing);
        EXPECT_FALSE(ld.Start(doc, Factory(), nullptr));
        EXPECT_FALSE(ld.Running());
        EXPECT_EQ(doc.runningMark.load(), 0);
        EXPECT_EQ(source.m_bSerialRunning.load(), 0);
        EXPECT_EQ(g_bSimulRunning.load(), c.token);
        g_bSimulRunning.store(0);
        g_bMaximizing.store(0);
    }
    queue.RunPending();
    EXPECT_TRUE(calls.empty());
}

}  // namespace
