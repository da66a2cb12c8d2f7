#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/core/event.h"

using namespace std::chrono_literals;

namespace {

TEST(Event, AutoResetIsTakenByOneWait) {
    orv::Event e;  // auto reset, not set
    EXPECT_FALSE(e.WaitFor(10ms));
    e.Set();
    EXPECT_TRUE(e.IsSet());
    EXPECT_TRUE(e.WaitFor(0ms));
    EXPECT_FALSE(e.IsSet());
    EXPECT_FALSE(e.WaitFor(10ms));
}

TEST(Event, ManualResetStaysSetUntilReset) {
    orv::Event e(true, true);
    EXPECT_TRUE(e.WaitFor(0ms));
    e.Wait();
    EXPECT_TRUE(e.IsSet());
    e.Reset();
    EXPECT_FALSE(e.WaitFor(10ms));
}

TEST(Event, SetWakesAWaitingThread) {
    orv::Event started(true), go;
    std::atomic<bool> woke{false};
    std::thread t([&] {
        started.Set();
        go.Wait();
        woke = true;
    });
    started.Wait();
    go.Set();
    t.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(go.IsSet());  // the waiter took it
}

TEST(Event, ManualResetReleasesEveryWaiter) {
    orv::Event gate(true);
    std::atomic<int> through{0};
    std::thread a([&] { gate.Wait(); ++through; });
    std::thread b([&] { gate.Wait(); ++through; });
    gate.Set();
    a.join();
    b.join();
    EXPECT_EQ(through, 2);
}

}  // namespace
