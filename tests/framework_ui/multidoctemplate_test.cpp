// The document template and the save helpers: Save As, open, the recent-file list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "framework/ui/filedialogs.h"
#include "tests/framework_ui/mdi_fixture.h"

namespace {

using namespace fwmdi;

TEST_F(FwMdi, SaveAsOpenAndRecentFiles) {
    orv::MessageBoxRecorder boxes;
    orv::ScriptedFileDialogs dialogs;
    QTemporaryDir dir;
    std::string path = dir.filePath("first").toStdString();
    TestDoc* doc = NewSample();
    doc->SetModifiedFlag(true);

    dialogs.Answer(path);  // typed without an extension
    main->OnCommand(ID_FILE_SAVE);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_FALSE(dialogs.Requests()[0].open);
    EXPECT_EQ(dialogs.Requests()[0].filters.size(), 2u);  // the Sample filter and All Files
    EXPECT_EQ(doc->GetPathName(), path + ".smp");
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ((*app->GetRecentFileList())[0], path + ".smp");
    EXPECT_EQ(main->MDIGetActive()->windowTitle(), "first.smp");

    // Opening the same file again gives the open document; a missing file fails.
    EXPECT_EQ(app->OpenDocumentFile(path + ".smp"), doc);
    EXPECT_EQ(app->OpenDocumentFile(dir.filePath("missing.smp").toStdString()), nullptr);
    EXPECT_EQ(main->ChildFrames().size(), 1u);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{dir.filePath("missing.smp").toStdString() +
                                                      " cannot be opened: there is no such file."});

    // The recent-file list takes the place of its menu item; a file of the current folder
    // is listed by its name.
    QAction* placeholder = main->FindCommandAction(ID_FILE_MRU_FILE1);
    QMenu* sampleMenu = main->FindPopup("&Sample");
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    emit sampleMenu->aboutToShow();
    QDir::setCurrent(oldCwd);
    EXPECT_FALSE(placeholder->isVisible());
    QStringList texts;
    for (QAction* a : sampleMenu->actions()) texts << a->text();
    EXPECT_EQ(texts.filter(QRegularExpression("^&\\d ")), QStringList{"&1 first.smp"}) << texts.join('|').toStdString();

    // A recent file that no longer opens leaves the list.
    app->AddToRecentFileList(dir.filePath("gone.smp").toStdString());
    boxes.Clear();
    main->OnCommand(ID_FILE_MRU_FILE1);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ((*app->GetRecentFileList())[0], path + ".smp");

    // File/Open through the dialog, with the filters of every template.
    main->MDIGetActive()->close();
    Flush();
    dialogs.Answer(path + ".smp");
    main->OnCommand(ID_FILE_OPEN);
    EXPECT_EQ(dialogs.Requests().back().filters.front().name, "ORV Files(*.smp)");
    ASSERT_NE(main->GetActiveDocument(), nullptr);
    EXPECT_EQ(main->GetActiveDocument()->GetPathName(), path + ".smp");
}

}  // namespace
