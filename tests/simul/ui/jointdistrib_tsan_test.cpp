// The joint builds' threads: a build, its cancel and the closing of its dialog racing, the
// worker's reports and end reaching the user-interface thread queued, and the run token
// taken and released whatever the order. No window is shown, so only the program's own
// threads run (clean under -DORV_TSAN=ON).
#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "joint_fixture.h"
#include "simul/simcommands.h"
#include "simul/ui/jointdistribdlg.h"
#include "simul/ui/pvaluedlg.h"
#include "tests/common/qt_app.h"

namespace {

using namespace orv_jointtest;

// The user-interface thread's queue of a CJointBuild without Qt.
struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> calls;
    void Post(std::function<void()> call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
    }
    void Run() {
        for (;;) {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (calls.empty()) return;
                call = std::move(calls.front());
                calls.pop_front();
            }
            call();
        }
    }
};

TEST(JointDistribTsan, BuildCancelAndStopRaceOnTheWorker) {
    g_bSimulRunning = 0;
    CSimulDoc doc;
    AddPValueIterations(doc, 1, RandomTable(21, 300, 3));
    MessageBoxRecorder boxes;
    for (int round = 0; round < 12; ++round) {
        Queue queue;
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
                queue.Run();
                std::this_thread::yield();
            }
            queue.Run();
        }
        queue.Run();  // an end queued after Stop does nothing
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

TEST(JointDistribTsan, DialogsClosedWhileTheirBuildsWork) {
    orv_test::EnsureQtApp();
    g_bSimulRunning = 0;
    MessageBoxRecorder boxes;
    CSimulDoc doc;
    AddPValueIterations(doc, 1, RandomTable(33, 400, 3));
    for (int round = 0; round < 6; ++round) {
        {
            CJointDistribDlg dlg(doc, false);
            ASSERT_TRUE(dlg.Create(nullptr, false));
            for (const std::string& t : TestTexts(3)) {
                dlg.SetControlText(CJointDistribDlg::IDC_TEST, t);
                dlg.SendCommand(CJointDistribDlg::IDC_ADD);
            }
            dlg.SetControlText(CJointDistribDlg::IDC_NAME, "R");
            dlg.SendCommand(CJointDistribDlg::IDC_OK);
            ASSERT_TRUE(dlg.Running());
            for (int i = 0; i < round; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            if (round % 2 == 0) dlg.SendCommand(IDCANCEL);  // cancel, then close at once
        }  // the dialog goes: its worker is stopped and joined first
        EXPECT_EQ(g_bSimulRunning.load(), 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Cancelled or closed before any event ran: nothing joins the document. Otherwise the
        // build may have ended while events were run: then its distribution joined whole.
        if (round == 0) {
            EXPECT_TRUE(doc.statValues.empty());
        } else if (!doc.statValues.empty()) {
            ASSERT_EQ(doc.statValues.size(), 1u);
            auto* built = dynamic_cast<CJointDistrib*>(doc.statValues[0].get());
            ASSERT_NE(built, nullptr);
            EXPECT_EQ(built->initialised, 1);
            EXPECT_EQ(built->rows.size(), 400u);
        }
        doc.statValues.clear();

        CJointDistrib* joint = AddJoint(doc, 3, false, "P");
        {
            CPValueContext context(doc);
            CPValueDlg dlg(doc, *joint, context);
            ASSERT_TRUE(dlg.Create(nullptr, false));
            dlg.SendCommand(CPValueDlg::IDC_INITIALISE);
            ASSERT_NE(dlg.Build(), nullptr);
            for (int i = 0; i < round; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            dlg.SendCommand(IDCANCEL);
        }
        EXPECT_EQ(g_bSimulRunning.load(), 0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        doc.statValues.clear();
    }
    // One build to its end, while the user-interface thread reads the document.
    CJointDistribDlg dlg(doc, false);
    ASSERT_TRUE(dlg.Create(nullptr, false));
    for (const std::string& t : TestTexts(2)) {
        dlg.SetControlText(CJointDistribDlg::IDC_TEST, t);
        dlg.SendCommand(CJointDistribDlg::IDC_ADD);
    }
    dlg.SetControlText(CJointDistribDlg::IDC_NAME, "Done");
    dlg.SendCommand(CJointDistribDlg::IDC_OK);
    ASSERT_TRUE(WaitForBuild([&] {
        (void)ReadSimFacts(doc);
        return dlg.Running();
    }));
    EXPECT_EQ(doc.statValues.size(), 1u);
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
