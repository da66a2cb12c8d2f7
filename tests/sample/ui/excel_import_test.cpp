// Workbooks through Sample/Import: the sheet dialog (591) preselects the workbook's active
// sheet, OK saves the chosen one as text, Cancel imports nothing, one sheet asks nothing;
// and an .xlsx of the example table imports to the same .smp bytes as the table's text.
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <xlsxwriter.h>

#include <sstream>

#include "archive/opentextfiles.h"
#include "archive/ui/excelsheetdlg.h"
#include "import_ui_fixture.h"
#include "res/resource.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_importui;

// Three sheets, the third active, written with libxlsxwriter.
std::string ThreeSheets() {
    // Writes to a temporary path; worksheet_activate makes the third sheet active, and
    // workbook_close writes the file, returning LXW_NO_ERROR on success.
    const std::string path = TmpPath("dialog.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* a = workbook_add_worksheet(wb, "Families");
    lxw_worksheet* b = workbook_add_worksheet(wb, "Markers");
    lxw_worksheet* c = workbook_add_worksheet(wb, "Traits 2024");
    worksheet_write_string(a, 0, 0, "a", nullptr);
    worksheet_write_string(b, 0, 0, "b", nullptr);
    // The third sheet's row 0 holds the string "P" and the number 1.25, which must come back as
    // the text "P\t1.25\r\n": tab between cells, CRLF at the end of the row.
    worksheet_write_string(c, 0, 0, "P", nullptr);
    worksheet_write_number(c, 0, 1, 1.25, nullptr);
    worksheet_activate(c);
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return path;
}

using ExcelImport = ImportApp;

TEST_F(ExcelImport, TheDialogPreselectsTheActiveSheetAndOkSavesIt) {
    const std::string book = ThreeSheets();
    int current = -1;
    QStringList names;
    std::string caption, text;
    bool picture = false;
    // The step for dialog "591" records the list's current row, its entries, the caption and the
    // label text before it clicks OK.
    orv_test::ModalSteps steps({{"591", [&](QWidget* d) {
                                     auto* list = Control<QListWidget>(d, orv::CExcelSheetDlg::IDC_SHEET_LIST);
                                     ASSERT_NE(list, nullptr);
                                     current = list->currentRow();
                                     for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
                                     caption = d->windowTitle().toStdString();
                                     auto* label = d->findChild<QLabel*>();
                                     if (label != nullptr) text = label->text().toStdString();
                                     picture = SavePicture(d, "excel_sheet_dialog.png");
                                     Click(d, orv::IDOK);
                                 }}});
    // ImportExcelSheet returns the path of the text file it saved from the chosen sheet.
    const std::string path = orv::ImportExcelSheet(book);
    EXPECT_EQ(steps.Done(), 1u);
    // Row 2 is "Traits 2024", the sheet that ThreeSheets made active.
    EXPECT_EQ(current, 2);
    EXPECT_EQ(names, (QStringList{"Families", "Markers", "Traits 2024"}));
    EXPECT_EQ(caption, "Select Excel Sheet");
    EXPECT_EQ(text, orv::CExcelSheetDlg::kText);
    EXPECT_TRUE(picture);
    EXPECT_EQ(ReadFile(path), "P\t1.25\r\n");

    // Another row picked in the list; then Cancel.
    orv_test::ModalSteps pick({{"591", [&](QWidget* d) {
                                    // Row 1 is "Markers", whose only cell "b" becomes the saved
                                    // text.
                                    Control<QListWidget>(d, orv::CExcelSheetDlg::IDC_SHEET_LIST)->setCurrentRow(1);
                                    Click(d, orv::IDOK);
                                }}});
    EXPECT_EQ(ReadFile(orv::ImportExcelSheet(book)), "b\r\n");
    orv_test::ModalSteps cancel({{"591", [](QWidget* d) { Click(d, orv::IDCANCEL); }}});
    // Cancel makes ImportExcelSheet return an empty path.
    EXPECT_EQ(orv::ImportExcelSheet(book), "");
    EXPECT_EQ(cancel.Done(), 1u);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(ExcelImport, SampleImportOfAnXlsxSavesWhatItsRowsAsTextSave) {
    // The example table as a workbook: numbers as numbers, the rest as texts.
    const std::string table = orv_test::ExampleCopy("example.txt");
    const std::string xlsx = TmpPath("example.xlsx");
    {
        lxw_workbook* wb = workbook_new(xlsx.c_str());
        lxw_worksheet* s = workbook_add_worksheet(wb, "Example");
        // Each tab-separated field becomes a number when strtod consumes all of it, so end stops
        // at the terminating '\0': "1835" is written as a number, while "P01" stops at 'P' and is
        // written as a string.
        std::istringstream lines(ReadFile(table));
        std::string line;
        lxw_row_t r = 0;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string f;
            lxw_col_t c = 0;
            while (std::getline(fields, f, '\t')) {
                char* end = nullptr;
                const double v = std::strtod(f.c_str(), &end);
                // Empty fields write no cell, but c still advances, so later fields keep their
                // column positions.
                if (!f.empty() && *end == '\0') worksheet_write_number(s, r, c, v, nullptr);
                else if (!f.empty()) worksheet_write_string(s, r, c, f.c_str(), nullptr);
                ++c;
            }
            ++r;
        }
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    }
    auto importAndSave = [&](const std::string& file, const std::string& saved) {
        orv::CVesku1View* view = StartEmpty();
        EXPECT_NE(view, nullptr);
        m_files->Answer(file);
        orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}});
        Frame()->OnCommand(orv::res::ID_SAMPLE_IMPORT);
        Pump();
        QPointer<orv::CImportColumnsDlg> panel = Panel(view);
        EXPECT_NE(panel, nullptr) << file;
        // An empty result makes the later comparison fail rather than crash on a missing panel.
        if (panel == nullptr) return std::string();
        panel->Spin(orv::CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
        panel->Spin(orv::CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
        Click(panel, orv::IDOK);
        PumpDeletes();
        EXPECT_EQ(view->GetDocument()->m_nIndividuals, 324) << file;
        EXPECT_TRUE(view->GetDocument()->OnSaveDocument(saved));
        return ReadFile(saved);
    };
    const std::string fromText = importAndSave(table, TmpPath("from_text.smp"));
    const std::string fromBook = importAndSave(xlsx, TmpPath("from_book.smp"));
    ASSERT_FALSE(fromText.empty());
    // The saved .smp files are compared byte for byte.
    EXPECT_TRUE(fromText == fromBook) << "the workbook's import differs from the text's";
    EXPECT_TRUE(m_boxes->Texts().empty());
}

}  // namespace
