// Simulation window tests with the help window switched on: one page far longer than the help
// window, served for every context, in the test's own folder.
#pragma once
#include <QDir>
#include <QFile>
#include <QString>

#include "framework/ui/help.h"
#include "simwindow_fixture.h"

namespace orv_simtest {

class HelpWindowTest : public SimWindowTest {
protected:
    void SetUp() override {
        SimWindowTest::SetUp();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath("help"));
        QFile page(m_dir.filePath("help/index.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        QByteArray html = "<html><body><h1>Help</h1>";
        for (int i = 1; i <= 300; ++i) html += "<p>Line " + QByteArray::number(i) + " of the help page.</p>";
        page.write(html + "</body></html>");
        page.close();
        SetHelpFolder(m_dir.filePath("help"));
        SetHelpWindowEnabled(true);
    }
    void TearDown() override {
        CloseHelpWindow();
        SetHelpWindowEnabled(false);
        SetHelpFolder(QString());
        SimWindowTest::TearDown();
    }
};

}  // namespace orv_simtest
