// The joint builds' dialogs closed while their workers run: the worker is stopped and joined
// before the dialog goes, the run token is released whatever the order, and a build that
// ended joins the document whole. The worker protocol itself, without Qt, is tested by
// JointDistribTsan (tests/simul/jointbuild_tsan_test.cpp), which runs in the sanitizer build.
#include <gtest/gtest.h>

#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "joint_fixture.h"
#include "simul/simcommands.h"
#include "simul/ui/jointdistribdlg.h"
#include "simul/ui/pvaluedlg.h"
#include "tests/common/qt_app.h"

namespace {

using namespace orv_jointtest;

TEST(JointDistribDialogs, ClosedWhileTheirBuildsWork) {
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
