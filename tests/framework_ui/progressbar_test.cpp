// The progress bar of the computations: its place on the host, and driven, made and removed
// from a worker thread (the calls reach the widget on the UI thread).
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

#include "framework/ui/progressbar.h"
#include "tests/common/qt_app.h"

namespace {

using orv::CProgressBar;

// A new 300 by 120 host for each test; the bars are placed along its bottom edge.
class ProgressBarThreads : public ::testing::Test {
protected:
    void SetUp() override {
        orv_test::EnsureQtApp();
        host = std::make_unique<QWidget>();
        host->resize(300, 120);
    }
    std::unique_ptr<QWidget> host;
};

TEST_F(ProgressBarThreads, AlongTheHostsBottom) {
    for (int height : {20, 15}) {
        CProgressBar bar(host.get(), height);
        QProgressBar* w = bar.Widget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), "99999");
        EXPECT_EQ(w->parentWidget(), host.get());
        // A 4-pixel margin on three sides: width 300 - 8 = 292, and for height 20 the top is 120 -
        // 4 - 20 = 96.
        EXPECT_EQ(w->geometry(), QRect(4, 120 - 4 - height, 292, height));
        bar.SetRange(0, 10);
        bar.SetPos(7);
        EXPECT_EQ(w->maximum(), 10);
        EXPECT_EQ(w->value(), 7);
    }
    EXPECT_EQ(host->findChild<QProgressBar*>(), nullptr);  // each went with its bar
}

TEST_F(ProgressBarThreads, DrivenFromAWorker) {
    CProgressBar bar(host.get(), 20);
    std::thread worker([&bar] {
        bar.SetRange(0, 500);
        for (int i = 0; i <= 500; ++i) bar.SetPos(i);
    });
    worker.join();
    // The worker's calls reach the widget through the UI thread's events, so the values show only
    // after pumping; joining first means every SetPos has been sent.
    orv_test::PumpUntil([&] { return bar.Widget()->value() == 500; });
    EXPECT_EQ(bar.Widget()->maximum(), 500);
    EXPECT_EQ(bar.Widget()->value(), 500);
}

TEST_F(ProgressBarThreads, MadeAndRemovedByAWorker) {
    std::atomic<int> stage{0};
    QProgressBar* seen = nullptr;
    std::thread worker([&] {
        auto bar = std::make_unique<CProgressBar>(host.get(), 15);  // waits for the UI thread
        stage = 1;
        while (stage.load() != 2) std::this_thread::yield();
        bar->SetPos(3);
        bar.reset();
        stage = 3;
    });
    // The UI thread must pump here: the worker's constructor waits for it and would never return
    // otherwise.
    ASSERT_TRUE(orv_test::PumpUntil([&] { return stage.load() == 1; }));
    seen = host->findChild<QProgressBar*>();
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->height(), 15);
    stage = 2;
    ASSERT_TRUE(orv_test::PumpUntil([&] { return stage.load() == 3 && host->findChild<QProgressBar*>() == nullptr; }));
    worker.join();
}

TEST_F(ProgressBarThreads, CallsAfterTheHostHasGoneDoNothing) {
    CProgressBar bar(host.get(), 20);
    host.reset();
    EXPECT_EQ(bar.Widget(), nullptr);
    std::thread worker([&bar] { bar.SetPos(5); });
    worker.join();
    // Pumps briefly with a condition never true, so the worker's queued SetPos gets its chance to
    // run against the destroyed host.
    orv_test::PumpUntil([] { return false; }, 50);
    bar.SetRange(0, 3);
    // A null host gives no widget at all, and its calls do nothing either.
    CProgressBar none(nullptr, 20);
    none.SetPos(1);
    EXPECT_EQ(none.Widget(), nullptr);
}

}  // namespace
