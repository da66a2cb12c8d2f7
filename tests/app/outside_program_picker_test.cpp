// The file dialog that asks where an outside program is, reached through Analysis/External
// FBAT, QTDT and Interval Linkage of the example's sample window when the profile names no
// program and the start-up folder holds none of the default name: its title names the
// program, its first filter lists the files the user may run (FileDialogLists shows what the
// Qt dialog then lists), "All Files" beside. Cancel leaves everything as it was.
#include <QTemporaryDir>

#include "app/vesku1app.h"
#include "framework/core/profile.h"
#include "framework/ui/filedialogs.h"
#include "models/intervallinkagebridge.h"
#include "models/ui/tdtmodeldlg.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;

class OutsideProgramPicker : public SegrTest {
protected:
    void SetUp() override {
        SegrTest::SetUp();
        ASSERT_TRUE(m_empty.isValid());
        m_startup = orv::g_strStartupDir;
        orv::g_strStartupDir = m_empty.path().toStdString();
    }
    void TearDown() override {
        orv::g_strStartupDir = m_startup;
        orv::g_bFbatEnabled = 0;
        orv::g_bQtdtEnabled = 0;
        orv::g_strIntervalLinkageProgram.clear();
        SegrTest::TearDown();
    }
    QTemporaryDir m_empty;
    std::string m_startup;
};

TEST_F(OutsideProgramPicker, TitledWithTheProgramAndListingWhatMayBeRun) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVesku1View* view = ViewOf(doc);
    struct Case {
        uint32_t command;
        const char* key;
        const char* title;
    };
    const Case cases[] = {
        {orv::res::ID_EXTERNAL_FBAT, "FBAT path", "Find the FBAT program"},
        {orv::res::ID_EXTERNAL_QTDT, "QTDT path", "Find the QTDT program"},
        {orv::res::ID_EXTERNAL_INTERVAL_LINKAGE, "EIL path", "Find the interval-linkage program (Bravik1)"},
    };
    for (const Case& c : cases) {
        orv::GetProfile().WriteProfileString("Additional", c.key, "");
        orv::CCmdUI ui(c.command);
        EXPECT_TRUE(view->OnCmdMsg(c.command, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr)) << c.title;
        EXPECT_TRUE(ui.m_bEnabled) << c.title;
        const size_t windows = doc->childWindows.size();
        orv::ScriptedFileDialogs files;  // answers nothing: Cancel
        view->OnCmdMsg(c.command, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        ASSERT_EQ(files.Requests().size(), 1u) << c.title;
        const orv::FileDialogRequest& r = files.Requests()[0];
        EXPECT_EQ(r.title, c.title);
        EXPECT_TRUE(r.open);
        EXPECT_TRUE(r.executablesFirst) << c.title;
        const std::vector<orv::FileFilter> filters = {{orv::kProgramFilesFilter, "*"}, {"All Files (*.*)", "*.*"}};
        EXPECT_EQ(r.filters, filters) << c.title;
        // Cancel: nothing switched on, kept or opened, nothing said.
        EXPECT_EQ(orv::GetProfile().GetProfileString("Additional", c.key, ""), "") << c.title;
        EXPECT_EQ(doc->childWindows.size(), windows) << c.title;
    }
    EXPECT_EQ(orv::g_bFbatEnabled.load(), 0);
    EXPECT_EQ(orv::g_bQtdtEnabled.load(), 0);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

}  // namespace
