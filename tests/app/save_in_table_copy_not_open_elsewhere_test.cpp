// Save in Table writes a copy of the sample beside its file ("s.tmp" beside "s.smp"). When that
// file is open in another window of the program, the copy would put a new file under that
// window's document, and that window's next save would undo it (or the copy that window's
// work): the copy is refused as File/Save As refuses such a file, naming it, once; the variant
// is saved in the sample all the same and the dialog closes.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "framework/core/document.h"
#include "results/ui/savetabledlg.h"
#include "tests/app/app_fixture.h"
#include "tests/common/modal_steps.h"
#include "tests/common/test_files.h"
#include "tests/common/user_file_cases.h"
#include "tests/results/owner_fixture.h"

namespace {

using namespace orv;
using orv_apptest::Pump;

class NoSaveTouchesAnotherFileInSaveInTable : public orv_apptest::StartedAppTest {};

TEST_F(NoSaveTouchesAnotherFileInSaveInTable, SaveInTablesCopyIsNotAFileOpenInAnotherWindow) {
    const std::string file = m_dir.filePath("s.smp").toStdString();
    const std::string copy = m_dir.filePath("s.tmp").toStdString();
    const QString example = QString::fromStdString(orv_test::ExampleCopy("example.smp"));
    ASSERT_TRUE(QFile::copy(example, QString::fromStdString(file)));
    ASSERT_TRUE(QFile::copy(example, QString::fromStdString(copy)));
    // The copy's name is open in a window of its own, and so is the sample.
    CDocument* other = m_app->OpenDocumentFile(copy);
    Pump();
    ASSERT_NE(other, nullptr);
    auto* sample = dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(file));
    Pump();
    ASSERT_NE(sample, nullptr);
    ASSERT_EQ(CSaveTable::BackupPath(*sample), copy);
    const orv_test::OnDisk before = orv_test::OnDiskAt(copy);

    archtest::FakeOwner owner;
    CSaveTableDlg dlg(*sample, owner);
    auto steps = orv_test::OnNextModal("142", [](QWidget* w) {
        auto* box = w->findChild<QLineEdit*>(QString::number(savetable_ids::kTableBox));
        auto* save = w->findChild<QPushButton*>(QString::number(savetable_ids::kSave));
        ASSERT_TRUE(box != nullptr && save != nullptr);
        box->setFocus();
        QTest::keyClicks(box, "Sibs");
        QTest::mouseClick(save, Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    Pump();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{copy + " is open in another window of this program, so it is not saved over."});
    EXPECT_EQ(orv_test::OnDiskAt(copy), before);
    ASSERT_EQ(TableCount(*sample), 1u);
    EXPECT_EQ(TableAt(*sample, 0)->m_variants.size(), 1u);
    EXPECT_TRUE(sample->IsModified());
    EXPECT_FALSE(other->IsModified());
}

}  // namespace
