// The Qt file dialog of a request, shown offscreen, and the names its list holds: the
// picker of an outside program is titled with what it asks for and lists the files the user
// may run, whatever their names, beside the folders (every file under "All Files", chosen as
// a user chooses it); a filter of two patterns lists the files of both (.xls and .xlsx).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QListView>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <memory>

#include "framework/core/doctemplate.h"
#include "framework/ui/filedialogs.h"
#include "tests/common/qt_app.h"

namespace {

void MakeFile(const QTemporaryDir& dir, const QString& name, bool executable) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    QFile::Permissions p = QFile::ReadOwner | QFile::WriteOwner;
    if (executable) p |= QFile::ExeOwner;
    ASSERT_TRUE(f.setPermissions(p));
}

// The names the dialog's list shows for its folder, sorted.
QStringList Listed(QFileDialog& d) {
    auto* list = d.findChild<QListView*>("listView");
    if (list == nullptr || list->model() == nullptr) return {};
    QStringList names;
    const QModelIndex root = list->rootIndex();
    for (int i = 0; i < list->model()->rowCount(root); ++i) names << list->model()->index(i, 0, root).data().toString();
    names.sort();
    return names;
}

class FileDialogLists : public ::testing::Test {
protected:
    void SetUp() override {
        orv_test::EnsureQtApp();
        ASSERT_TRUE(m_dir.isValid());
    }
    QTemporaryDir m_dir;
};

TEST_F(FileDialogLists, TheProgramPickerListsEveryFileThatMayBeRun) {
    MakeFile(m_dir, "fbat", true);
    MakeFile(m_dir, "qtdt.exe", true);
    MakeFile(m_dir, "run.sh", true);
    MakeFile(m_dir, "notes.txt", false);
    MakeFile(m_dir, "data", false);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("bin"));

    orv::FileDialogRequest r = orv::ProgramFileRequest("Find the FBAT program");
    EXPECT_TRUE(r.open);
    r.initialPath = m_dir.path().toStdString();
    std::unique_ptr<QFileDialog> d(orv::MakeFileDialog(r, nullptr));
    EXPECT_EQ(d->windowTitle(), "Find the FBAT program");
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(d->nameFilters(), (QStringList{"Executable files (*)", "All Files (*)"}));
    EXPECT_EQ(d->selectedNameFilter(), "Executable files (*)");
    d->show();
    const QStringList programs{"bin", "fbat", "qtdt.exe", "run.sh"};
    EXPECT_TRUE(orv_test::PumpUntil([&] { return Listed(*d) == programs; }, 10000)) << Listed(*d).join(' ').toStdString();

    // "All Files" chosen in the filter list, as a user does: every file.
    auto* types = d->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(types, nullptr);
    QTest::keyClick(types, Qt::Key_Down);
    ASSERT_EQ(d->selectedNameFilter(), "All Files (*)");
    const QStringList all{"bin", "data", "fbat", "notes.txt", "qtdt.exe", "run.sh"};
    EXPECT_TRUE(orv_test::PumpUntil([&] { return Listed(*d) == all; }, 10000)) << Listed(*d).join(' ').toStdString();
    // And back.
    QTest::keyClick(types, Qt::Key_Up);
    EXPECT_TRUE(orv_test::PumpUntil([&] { return Listed(*d) == programs; }, 10000)) << Listed(*d).join(' ').toStdString();
}

TEST_F(FileDialogLists, AFilterOfTwoPatternsListsTheFilesOfBoth) {
    MakeFile(m_dir, "old.xls", false);
    MakeFile(m_dir, "new.xlsx", false);
    MakeFile(m_dir, "table.txt", false);
    EXPECT_EQ(orv::QtFilterString({{"EXCEL Files (*.xls;*.xlsx)", "*.xls;*.xlsx"}}), "EXCEL Files (*.xls *.xlsx)");
    orv::FileDialogRequest r;
    r.open = true;
    r.initialPath = m_dir.path().toStdString();
    r.filters = {{"EXCEL Files (*.xls;*.xlsx)", "*.xls;*.xlsx"}, {"Text files (*.txt)", "*.txt"}};
    std::unique_ptr<QFileDialog> d(orv::MakeFileDialog(r, nullptr));
    d->setOption(QFileDialog::DontUseNativeDialog, true);
    d->show();
    const QStringList books{"new.xlsx", "old.xls"};
    EXPECT_TRUE(orv_test::PumpUntil([&] { return Listed(*d) == books; }, 10000)) << Listed(*d).join(' ').toStdString();
}

// The detail list's Size, Type and Date Modified columns are as wide as what they show, a
// size in megabytes and a full date with its time, and their titles.
TEST_F(FileDialogLists, TheDetailColumnsHoldWhatTheyShow) {
    MakeFile(m_dir, "small.txt", false);
    {
        QFile big(m_dir.filePath("large.smp"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(123456789));  // sparse: 117.74 MiB without writing them
    }
    orv::FileDialogRequest r;
    r.open = true;
    r.initialPath = m_dir.path().toStdString();
    r.filters = {{"All Files (*.*)", "*.*"}};
    std::unique_ptr<QFileDialog> d(orv::MakeFileDialog(r, nullptr));
    d->setViewMode(QFileDialog::Detail);
    d->show();
    const QStringList files{"large.smp", "small.txt"};
    ASSERT_TRUE(orv_test::PumpUntil([&] { return Listed(*d) == files; }, 10000)) << Listed(*d).join(' ').toStdString();
    auto* details = d->findChild<QTreeView*>("treeView");
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(details->isVisible());
    orv_test::PumpUntil([] { return false; }, 300);  // the rows laid out
    QHeaderView* header = details->header();
    ASSERT_GE(header->count(), 4);
    // A cell's text needs its width and the view's text margins on both sides.
    const int margins = 2 * (details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1);
    const QModelIndex root = details->rootIndex();
    for (int column = 1; column <= 3; ++column) {
        SCOPED_TRACE(header->model()->headerData(column, Qt::Horizontal).toString().toStdString());
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
        for (int row = 0; row < details->model()->rowCount(root); ++row) {
            const QString text = details->model()->index(row, column, root).data().toString();
            EXPECT_GE(header->sectionSize(column), details->fontMetrics().horizontalAdvance(text) + margins)
                << text.toStdString();
        }
    }
    d->resize(760, 420);
    orv_test::PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(d->grab().save(QString(ORV_TEST_ARTIFACT_DIR) + "/file_dialog_details.png"));
}

}  // namespace
