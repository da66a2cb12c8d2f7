// The application: shell commands of the command line, help, printing from the shell.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "tests/framework_ui/mdi_fixture.h"

namespace {

using namespace fwmdi;

TEST_F(FwMdi, ShellCommandsAndHelp) {
    orv::MessageBoxRecorder boxes;
    orv::CCommandLineInfo none;
    app->ParseCommandLine({}, none);
    EXPECT_TRUE(app->ProcessShellCommand(none));  // the application's New handler ran
    EXPECT_EQ(main->ChildFrames().size(), 1u);

    orv::CCommandLineInfo missing;
    app->ParseCommandLine({"/no/such/file.smp"}, missing);
    EXPECT_FALSE(app->ProcessShellCommand(missing));
    EXPECT_EQ(app->m_lpCmdLine, "/no/such/file.smp");

    main->OnCommand(ID_HELP_TOPICS);
    ASSERT_EQ(orv::HelpRequests().size(), 1u);
    EXPECT_EQ(orv::HelpRequests()[0].context, 45u);
    EXPECT_EQ(orv::HelpRequests()[0].file, "vesku1.chm");
    main->MDIGetActive()->OnHelpInfo();  // F1 in a sample window: the template's resource context
    EXPECT_EQ(orv::HelpRequests().back().context, 0x20081u);
}

TEST_F(FwMdi, ShellPrintPrintsWithoutAskingAndEnds) {
    // /p and /pt open the file, print it without the print dialog (/pt on the printer it
    // names) and end the program.
    orv::MessageBoxRecorder boxes;
    QTemporaryDir dir;
    std::string path = dir.filePath("print.smp").toStdString();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case { std::vector<std::string> args; const char* logged; };
    const Case cases[] = {
        {{"/p", path}, "view:print-direct "},
        {{"/pt", path, "Laser", "drv", "port"}, "view:print-direct Laser"},
    };
    for (const Case& c : cases) {
        g_log.clear();
        orv::CCommandLineInfo info;
        app->ParseCommandLine(c.args, info);
        EXPECT_FALSE(app->ProcessShellCommand(info));
        EXPECT_EQ(g_log, std::vector<std::string>{c.logged}) << c.args[0];
        EXPECT_EQ(app->m_pCmdInfo, nullptr);
        Flush();
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(FwHelp, WindowShowsTheContextPage) {
    orv_test::EnsureQtApp();
    QTemporaryDir dir;
    QFile page(dir.filePath("45.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><h1>Contents of ORV</h1></body></html>");
    page.close();
    orv::SetHelpFolder(dir.path());
    orv::SetHelpWindowEnabled(true);
    orv::ShowHelp("vesku1.chm", 45);
    ASSERT_NE(orv::GetHelpWindow(), nullptr);
    EXPECT_TRUE(orv::GetHelpWindow()->toPlainText().contains("Contents of ORV"));
    EXPECT_EQ(orv::HelpPagePath(999, false), dir.filePath("index.html"));  // unknown context: the contents
    orv::GetHelpWindow()->close();
    orv::SetHelpFolder(QString());
}

}  // namespace
