// A workbook sheet read as text keeps what the sheet shows: a date cell comes in as the
// date's text (an .xlsx as an .xls does), and a formula saved without its value is named
// before the sheet comes in with the cell empty. The expected dates are worked out by hand
// from the calendar (day 44997 is 2023-03-12, the day the fault was seen on).
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "archive/sheetimport.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "tests/common/test_files.h"
#include "xls_builder.h"

namespace orv {
namespace {

using orv_test::ReadFile;
using orv_test::TmpPath;

// An .xlsx zipped by hand from its parts: the package and workbook relationships, the
// workbook (with its calendar), the cell formats and one sheet of the given rows.
std::string HandMadeXlsx(const std::string& name, const std::string& sheetData, const std::string& styles,
                         bool date1904 = false) {
    const std::string path = TmpPath(name);
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<?xml version=\"1.0\"?><workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\">" +
                                (date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>") +
                                "<sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
         "<Relationship Id=\"rId2\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet xmlns=\"" + main + "\">" + styles + "</styleSheet>"},
        {"xl/worksheets/sheet1.xml",
         "<?xml version=\"1.0\"?><worksheet xmlns=\"" + main + "\"><sheetData>" + sheetData + "</sheetData></worksheet>"},
    };
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(z, nullptr);
    for (const auto& [part, xml] : parts) {
        EXPECT_EQ(zipOpenNewFileInZip(z, part.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                      Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(z, xml.data(), static_cast<unsigned>(xml.size())), ZIP_OK);
        EXPECT_EQ(zipCloseFileInZip(z), ZIP_OK);
    }
    EXPECT_EQ(zipClose(z, nullptr), ZIP_OK);
    return path;
}

std::string SheetText(const std::string& path, std::vector<std::string>* uncomputed = nullptr) {
    CWorkbookReader reader;
    EXPECT_TRUE(reader.Open(path)) << path;
    std::string text;
    EXPECT_TRUE(reader.SheetText(0, text)) << path;
    if (uncomputed != nullptr) *uncomputed = reader.FormulasWithoutValue();
    return text;
}

// A number format: a built-in one by its id, or a format code of the workbook's own.
struct NumberFormat {
    uint16_t builtin;  // 0: the code
    std::string code;
};

// The same cells written by a spreadsheet library into an .xlsx and byte by byte into an
// .xls: each date comes in as the same text by both routes, a number whose format is none
// of a date as its number.
TEST(NoImportChangesAValueSilently, DateCellsOfAnXlsxComeInAsTheXlsRouteWritesThem) {
    const struct Case {
        double value;
        NumberFormat format;
        std::string text;
        bool xlsToo;  // the .xls reader writes the same
    } cases[] = {
        {44997, {14, ""}, "2023-03-12", true},  // m/d/yyyy
        {44997, {0, "yyyy-mm-dd"}, "2023-03-12", true},
        {44997, {0, "dd.mm.yyyy"}, "2023-03-12", true},
        {44997, {15, ""}, "2023-03-12", true},  // d-mmm-yy
        {44997.75, {22, ""}, "2023-03-12 18:00:00", true},
        {44997.75, {0, "d/m/yyyy hh:mm"}, "2023-03-12 18:00:00", true},
        {0.75, {21, ""}, "18:00:00", true},  // h:mm:ss
        {0.75, {0, "h:mm AM/PM"}, "18:00:00", true},
        {44997.5, {20, ""}, "12:00:00", true},  // h:mm: the time of day only
        {45351, {14, ""}, "2024-02-29", true},
        {36526, {14, ""}, "2000-01-01", true},
        // The 1900 calendar counts a 29 February 1900 that never was, as spreadsheets do.
        {1, {14, ""}, "1900-01-01", true},
        {59, {14, ""}, "1900-02-28", true},
        {60, {14, ""}, "1900-02-29", true},
        {61, {14, ""}, "1900-03-01", true},
        // A time of 36 hours by a format of elapsed hours: its hours, not the time of day.
        {1.5, {0, "[h]:mm"}, "36:00:00", false},
        {44997, {0, "0.00"}, "44997", true},
        {44997, {0, "#,##0 \"days\""}, "44997", true},  // the d of a quoted text makes no date
        {44997, {0, "[Red]0"}, "44997", true},
        {44997, {0, ""}, "44997", true},  // General
        // No day of the calendar: the number as it is.
        {-3, {14, ""}, "-3", false},
    };
    const std::string xlsxPath = TmpPath("dates.xlsx");
    lxw_workbook* wb = workbook_new(xlsxPath.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
    orv_test::XlsBuilder xls;
    orv_test::XlsBuilder::Sheet sheet{"Data", {}};
    uint16_t nextCustom = 164;
    std::string expectedXlsx, expectedXls;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        lxw_format* f = nullptr;
        uint16_t id = c.format.builtin;
        if (c.format.builtin != 0 || !c.format.code.empty()) {
            f = workbook_add_format(wb);
            if (c.format.builtin != 0) {
                format_set_num_format_index(f, static_cast<uint8_t>(c.format.builtin));
            } else {
                format_set_num_format(f, c.format.code.c_str());
                id = nextCustom++;
                xls.customFormats.emplace_back(id, c.format.code);
            }
        }
        worksheet_write_number(ws, static_cast<lxw_row_t>(i), 0, c.value, f);
        orv_test::XlsBuilder::Cell cell{static_cast<uint16_t>(i), 0, "", c.value, true};
        if (f != nullptr) {
            xls.cellFormats.push_back(id);
            cell.xf = static_cast<uint16_t>(xls.cellFormats.size());
        }
        sheet.cells.push_back(cell);
        expectedXlsx += c.text + "\r\n";
        if (c.xlsToo) expectedXls += c.text + "\r\n";
    }
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    const std::string xlsPath = TmpPath("dates.xls");
    std::ofstream(xlsPath, std::ios::binary) << xls.Build({sheet});

    EXPECT_EQ(SheetText(xlsxPath), expectedXlsx);
    // The .xls route, which the .xlsx route follows, on the cases it writes alike.
    std::string xlsText;
    const std::string all = SheetText(xlsPath);
    size_t at = 0;
    for (const Case& c : cases) {
        const size_t end = all.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        if (c.xlsToo) xlsText += all.substr(at, end - at) + "\r\n";
        at = end + 2;
    }
    EXPECT_EQ(xlsText, expectedXls);
}

// A workbook of the 1904 calendar (day 0 is 1904-01-01): day 43535 is the 2023-03-12 of day
// 44997 in the 1900 calendar, 1462 days later.
TEST(NoImportChangesAValueSilently, DatesOfTheWorkbooks1904Calendar) {
    const std::string styles = "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs>";
    const std::string rows = "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>1</v></c>"
                             "<c r=\"C1\" s=\"1\"><v>43535</v></c><c r=\"D1\"><v>43535</v></c></row>";
    EXPECT_EQ(SheetText(HandMadeXlsx("d1904.xlsx", rows, styles, true)), "1904-01-01\t1904-01-02\t2023-03-12\t43535\r\n");
    EXPECT_EQ(SheetText(HandMadeXlsx("d1900.xlsx", rows, styles, false)), "0\t1900-01-01\t2019-03-11\t43535\r\n");
}

// Formulas as a program writes them that leaves their computing to the spreadsheet program:
// without a value, or with an empty one. They come in empty and are named; a formula whose
// value is an empty text, and one with its value (a date by its format), are not.
TEST(NoImportChangesAValueSilently, FormulasSavedWithoutTheirValuesAreNamed) {
    const std::string styles =
        "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/></numFmts>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\" applyNumberFormat=\"1\"/></cellXfs>";
    std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Ped</t></is></c>"
                       "<c r=\"B1\"><f>SUM(1,2)</f></c>"
                       "<c r=\"C1\"><f>A1</f><v></v></c>"
                       "<c r=\"D1\" t=\"str\"><f>\"\"</f><v></v></c>"
                       "<c r=\"E1\"><f>1+1</f><v>2</v></c>"
                       "<c r=\"F1\" s=\"1\"><f>TODAY()</f><v>44997</v></c></row>";
    std::vector<std::string> uncomputed;
    const std::string path = HandMadeXlsx("formulas.xlsx", rows, styles);
    EXPECT_EQ(SheetText(path, &uncomputed), "Ped\t\t\t\t2\t2023-03-12\r\n");
    EXPECT_EQ(uncomputed, (std::vector<std::string>{"B1", "C1"}));

    // The import asks before the sheet comes in: No imports nothing, Yes the sheet as read.
    std::filesystem::remove_all(GetTempFolder());
    const std::string question = "The sheet Data of the workbook " + path +
                                 " holds 2 formulas whose values were not saved with it, so these cells come in "
                                 "empty: B1, C1.\r\nOpening the workbook in a spreadsheet program and saving it there "
                                 "saves the values.\r\nDo you import the sheet with these cells empty?";
    for (const int answer : {IDNO, IDYES}) {
        MessageBoxRecorder boxes;
        boxes.Answer(answer);
        const std::string text = ImportWorkbookSheet(path, nullptr);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, question);
        EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
        EXPECT_EQ(boxes.Boxes()[0].flags, MB_YESNO | MB_ICONQUESTION);
        if (answer == IDNO) {
            EXPECT_EQ(text, "");
        } else {
            EXPECT_EQ(ReadFile(text), "Ped\t\t\t\t2\t2023-03-12\r\n");
        }
    }

    // Thirty such cells, as the fault was seen: twenty are listed, the rest counted.
    rows.clear();
    for (int r = 1; r <= 30; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
                "</v></c><c r=\"B" + std::to_string(r) + "\"><f>A" + std::to_string(r) + "*2</f></c></row>";
    const std::string thirty = HandMadeXlsx("thirty.xlsx", rows, styles);
    SheetText(thirty, &uncomputed);
    ASSERT_EQ(uncomputed.size(), 30u);
    EXPECT_EQ(uncomputed[29], "B30");
    std::string listed;
    for (int r = 1; r <= 20; ++r) listed += (r == 1 ? "B" : ", B") + std::to_string(r);
    EXPECT_EQ(FormulasWithoutValueText(thirty, "Data", uncomputed),
              "The sheet Data of the workbook " + thirty +
                  " holds 30 formulas whose values were not saved with it, so these cells come in empty: " + listed +
                  " and 10 more.\r\nOpening the workbook in a spreadsheet program and saving it there saves the "
                  "values.\r\nDo you import the sheet with these cells empty?");
    EXPECT_EQ(FormulasWithoutValueText(thirty, "Data", {"C7"}),
              "The sheet Data of the workbook " + thirty +
                  " holds 1 formula whose value was not saved with it, so this cell comes in empty: C7.\r\nOpening the "
                  "workbook in a spreadsheet program and saving it there saves the values.\r\nDo you import the sheet "
                  "with these cells empty?");
}

}  // namespace
}  // namespace orv
