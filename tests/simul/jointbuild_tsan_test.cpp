// The joint builds' worker protocol without a screen: a build, its cancel and the closing of
// its window (Stop) racing, the worker's reports and end reaching the user-interface thread
// through a queue the test drains, and the run token taken and released whatever the order.
// Only the program's own threads run, so the suite is clean under -DORV_TSAN=ON (also in a
// build without the windows).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "simul/jointbuild.h"
#include "tests/simul/joint_data.h"
#include "tests/common/queue_dispatcher.h"

namespace {

using namespace orv_jointtest;

TEST(JointDistribTsan, BuildCancelAndStopRaceOnTheWorker) {
    g_bSimulRunning = 0;
    CSimulDoc doc;
    AddPValueIterations(doc, 1, RandomTable(21, 300, 3));
    MessageBoxRecorder boxes;
    for (int round = 0; round < 12; ++round) {
        orvtest::QueueDispatcher queue;
        CJointDistrib joint;
        for (const std::string& t : TestTexts(3)) joint.formulas.push_back(std::make_unique<CMathForm>(t));
        int ended = 0, stages = 0;
        bool cancelledSeen = false;
        {
            CJointBuild build([&queue](std::function<void()> call) { queue.Post(std::move(call)); });
            build.onStage = [&](const std::string&) { ++stages; };
            ASSERT_TRUE(build.Start([&](const JointControl& c) { return joint.Initialize(&doc, 300, c); },
                                    [&](int32_t, bool cancelled) {
                                        ++ended;
                                        cancelledSeen = cancelled;
                                    }));
            EXPECT_EQ(g_bSimulRunning.load(), 1);
            // A second build waits for the token.
            CJointBuild other([&queue](std::function<void()> call) { queue.Post(std::move(call)); });
            EXPECT_FALSE(other.Start([](const JointControl&) { return 1; }, nullptr));
            if (round % 3 == 1) build.Cancel();
            if (round % 3 == 2) {
                std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
                build.Stop();  // the window closes: cancel, join, token released
                EXPECT_FALSE(build.Running());
                EXPECT_EQ(g_bSimulRunning.load(), 0);
            }
            while (build.Running()) {
                queue.RunPending();
                std::this_thread::yield();
            }
            queue.RunPending();
        }
        queue.RunPending();  // an end queued after Stop does nothing
        EXPECT_EQ(g_bSimulRunning.load(), 0);
        if (round % 3 == 2) {
            EXPECT_EQ(ended, 0);
        } else {
            EXPECT_EQ(ended, 1);
            EXPECT_EQ(cancelledSeen, round % 3 == 1);
            if (round % 3 == 0) {
                EXPECT_EQ(joint.rows.size(), 300u);
                EXPECT_GT(stages, 0);  // the stages reached this thread
            }
        }
    }
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
