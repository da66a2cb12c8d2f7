// Workbook sheets read as text for the sample import: .xlsx workbooks written here with
// libxlsxwriter, an .xls built byte by byte, corrupt files, and the exchange file names.
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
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

// Three sheets, the third active: numbers, texts (one with a tab and a line break, one in
// Greek), a formula with its cached value and an empty column between.
std::string ThreeSheetWorkbook() {
    // Column A and row 1 of Third stay empty, and column D is skipped, so the used block is B2:E4
    // with an empty column inside it. The expected text starts at B2 and keeps D as an empty
    // field.
    const std::string path = TmpPath("three.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    lxw_worksheet* a = workbook_add_worksheet(wb, "First");
    lxw_worksheet* b = workbook_add_worksheet(wb, "Second");
    lxw_worksheet* c = workbook_add_worksheet(wb, "Third");
    // First and Second hold one cell each, at A1. The tests that pick another sheet read these
    // back as "a" and "b".
    worksheet_write_string(a, 0, 0, "a", nullptr);
    worksheet_write_string(b, 0, 0, "b", nullptr);
    worksheet_write_string(c, 1, 1, "P", nullptr);
    worksheet_write_string(c, 1, 2, "I", nullptr);
    worksheet_write_string(c, 1, 4, "Name", nullptr);
    worksheet_write_number(c, 2, 1, 1.0, nullptr);
    worksheet_write_number(c, 2, 2, 0.1, nullptr);
    // The tab and the line break inside this text come back as spaces ("tab here and"), so a
    // cell's text never splits a field or a row of the exchange text.
    worksheet_write_string(c, 2, 4, "tab\there\nand", nullptr);
    // The formula is stored with the cached result 2.0, and the import shows that value, "2".
    worksheet_write_formula_num(c, 3, 1, "=1+1", nullptr, 2.0);
    worksheet_write_number(c, 3, 2, 1e20, nullptr);
    worksheet_write_string(c, 3, 4, "\xCF\x83 caf\xC3\xA9", nullptr);
    worksheet_activate(c);
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions that
    // return void.
    EXPECT_EQ(workbook_close(wb), LXW_NO_ERROR);
    return path;
}

// The chooser the test plays: records what it was offered and answers.
struct Chooser {
    // Handed back to the import as the chooser's result: true goes on, false cancels.
    bool answer = true;
    int32_t pick = -1;  // -1: keep the preselection
    std::vector<std::string> names;
    // No sheet index is -99, so a value still at -99 means the chooser was never called.
    int32_t preselected = -99;
    int calls = 0;
    // The lambda captures this, so the Chooser must outlive every call of the returned
    // SheetChooser. Each call counts itself and records the names and the incoming selection. It
    // overwrites the selection only when pick is set.
    SheetChooser Fn() {
        // selected is in and out: it arrives as the import's preselection and leaves as the sheet
        // to read.
        return [this](const std::vector<std::string>& n, int32_t& selected) {
            ++calls;
            names = n;
            preselected = selected;
            if (pick >= 0) selected = pick;
            return answer;
        };
    }
};

// A fresh private folder for each case.
std::string Folder() {
    // Clearing the folder matters because the exchange file name depends on which ex*.txt names
    // are free. The tests append file names to the returned string directly.
    std::filesystem::remove_all(GetTempFolder());
    return GetTempFolder();
}

TEST(ExcelImport, TheActiveOfThreeSheetsIsOfferedAndSavedAsText) {
    const std::string folder = Folder();
    const std::string book = ThreeSheetWorkbook();
    MessageBoxRecorder boxes;
    Chooser chooser;
    // The result is the path of the written text file, or "" when nothing was imported.
    const std::string path = ImportWorkbookSheet(book, chooser.Fn());
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_EQ(chooser.names, (std::vector<std::string>{"First", "Second", "Third"}));
    // Zero-based: index 2 is Third, the sheet the workbook marks as active.
    EXPECT_EQ(chooser.preselected, 2);
    // In an emptied folder the first exchange name, ex.txt, is free.
    EXPECT_EQ(path, folder + "ex.txt");
    // Rows 2 to 4 and columns B to E: the used block.
    EXPECT_EQ(ReadFile(path),
              "P\tI\t\tName\r\n"
              "1\t0.1\t\ttab here and\r\n"
              "2\t1e+20\t\t\xCF\x83 caf\xC3\xA9\r\n");
    EXPECT_TRUE(boxes.Texts().empty());

    // Another sheet chosen; then cancelled: nothing.
    chooser.pick = 0;
    // pick 0 selects First, whose only cell is "a".
    EXPECT_EQ(ReadFile(ImportWorkbookSheet(book, chooser.Fn())), "a\r\n");
    chooser.answer = false;
    // A chooser that answers false gives "" and shows no message.
    EXPECT_EQ(ImportWorkbookSheet(book, chooser.Fn()), "");
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(ExcelImport, OneSheetAsksNothing) {
    Folder();
    const std::string path = TmpPath("one.xlsx");
    lxw_workbook* wb = workbook_new(path.c_str());
    // nullptr lets the library name the sheet; with one sheet the name never reaches a chooser.
    lxw_worksheet* s = workbook_add_worksheet(wb, nullptr);
    worksheet_write_string(s, 0, 0, "x", nullptr);
    worksheet_write_number(s, 0, 1, -2.5, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
    Chooser chooser;
    EXPECT_EQ(ReadFile(ImportWorkbookSheet(path, chooser.Fn())), "x\t-2.5\r\n");
    // With a single sheet the chooser is not called at all.
    EXPECT_EQ(chooser.calls, 0);
}

TEST(ExcelImport, AnXlsBuiltByteByByte) {
    Folder();
    orv_test::XlsBuilder builder;
    // Cells are given as {row, column, text}, or as {row, column, "", number, true} for the
    // numeric ones. The \xE9 is a single byte that the expected text shows as its two UTF-8 bytes.
    const std::string bytes = builder.Build({
        {"Data", {{0, 0, "P"}, {0, 1, "I"}, {0, 2, "caf\xE9"}, {1, 0, "", 1.0, true}, {1, 1, "", 0.25, true},
                  {2, 2, "last"}}},
        {"Other", {{0, 0, "o"}}},
    });
    const std::string path = TmpPath("built.xls");
    std::ofstream(path, std::ios::binary) << bytes;
    CWorkbookReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_TRUE(reader.IsXls());
    EXPECT_EQ(reader.SheetNames(), (std::vector<std::string>{"Data", "Other"}));
    Chooser chooser;
    const std::string text = ReadFile(ImportWorkbookSheet(path, chooser.Fn()));
    EXPECT_EQ(chooser.preselected, 0);  // the first sheet: the reader does not tell the active one
    // Every row gets as many fields as the widest row. Row 2 has no column C, so it ends with an
    // empty field. Row 3 starts with two empty ones.
    EXPECT_EQ(text, "P\tI\tcaf\xC3\xA9\r\n1\t0.25\t\r\n\t\tlast\r\n");
    chooser.pick = 1;
    // pick 1 selects Other.
    EXPECT_EQ(ReadFile(ImportWorkbookSheet(path, chooser.Fn())), "o\r\n");
}

// A workbook zipped by hand, as other programs write them: prefixed element names, cells
// without references, inline strings in runs, booleans, errors, a cell given twice.
TEST(ExcelImport, AHandMadeXlsxWithoutSharedStrings) {
    const std::string path = TmpPath("hand.xlsx");
    // The parts use a rel prefix and the id rId7, a relationship Type without its namespace, and a
    // target that is absolute and holds "..". The sheet can only be found by resolving that
    // target.
    const std::pair<const char*, std::string> parts[] = {
        {"_rels/.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
         "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml",
         "<?xml version=\"1.0\"?><x:workbook xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><x:sheets>"
         "<x:sheet name=\"Only &amp; one\" sheetId=\"1\" rel:id=\"rId7\"/></x:sheets></x:workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId7\" Type=\"worksheet\" Target=\"/xl/worksheets/../worksheets/data.xml\"/>"
         "</Relationships>"},
        {"xl/worksheets/data.xml",
         "<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<x:sheetData><x:row r=\"1\"><x:c t=\"inlineStr\"><x:is><x:t>a</x:t></x:is></x:c><x:c><x:v>2.50</x:v></x:c>"
         "<x:c t=\"b\"><x:v>1</x:v></x:c></x:row><x:row r=\"3\"><x:c r=\"B3\" t=\"e\"><x:v>#N/A</x:v></x:c>"
         "<x:c r=\"B3\" t=\"str\"><x:v>dup</x:v></x:c><x:c r=\"C3\" t=\"inlineStr\"><x:is><x:r><x:t>x</x:t></x:r>"
         "<x:r><x:t>y</x:t></x:r></x:is></x:c></x:row></x:sheetData></x:worksheet>"},
    };
    // Parts are written one by one and deflated; any failing step stops the test.
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, xml] : parts) {
        ASSERT_EQ(zipOpenNewFileInZip(z, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(z, xml.data(), static_cast<unsigned>(xml.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
    }
    ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
    CWorkbookReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.SheetNames(), (std::vector<std::string>{"Only & one"}));
    std::string text;
    ASSERT_TRUE(reader.SheetText(0, text));
    // Row 1's cells have no references and take A, B and C in order. "2.50" shows as the number
    // 2.5, and boolean 1 shows as TRUE. The missing row 2 comes in as three empty fields. Of the
    // two cells at B3 the first, #N/A, is kept. C3's two runs join as "xy".
    EXPECT_EQ(text, "a\t2.5\tTRUE\r\n\t\t\r\n\t#N/A\txy\r\n");
}

TEST(ExcelImport, ACorruptWorkbookGivesItsMessage) {
    Folder();
    const std::string good = ThreeSheetWorkbook();
    std::string bytes = ReadFile(good);
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not a workbook", "P\tI\n1\t2\n"},
        {"a zip cut short", bytes.substr(0, bytes.size() / 2)},
        {"a compound file header alone", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0')},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        // Every case reuses one path. trunc makes a shorter case replace a longer one entirely.
        const std::string path = TmpPath("corrupt.xlsx");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        // A recorder per case, so each case must show exactly one box of its own.
        MessageBoxRecorder boxes;
        Chooser chooser;
        EXPECT_EQ(ImportWorkbookSheet(path, chooser.Fn()), "") << c.what;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.what;
        EXPECT_EQ(boxes.Boxes()[0].text, "Cannot read the workbook " + path + " !") << c.what;
        EXPECT_EQ(boxes.Boxes()[0].caption, "ORV") << c.what;
    }
    MessageBoxRecorder boxes;
    // A missing file gets the same message as a corrupt one.
    EXPECT_EQ(ImportWorkbookSheet(TmpPath("no-such.xlsx"), Chooser().Fn()), "");
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Cannot read the workbook " + TmpPath("no-such.xlsx") + " !"}));
}

TEST(ExcelImport, ExchangeFileNames) {
    const std::string folder = Folder();
    // ex.txt cannot be opened for writing (a folder holds its name): ex1.txt.
    std::filesystem::create_directory(folder + "ex.txt");
    std::string path, message;
    // On success path gets the written file and message stays empty.
    ASSERT_TRUE(WriteExchangeText("abc", path, message));
    EXPECT_EQ(path, folder + "ex1.txt");
    EXPECT_EQ(ReadFile(path), "abc");
    EXPECT_EQ(message, "");
    // An existing ex1.txt is replaced and reused.
    ASSERT_TRUE(WriteExchangeText("d", path, message));
    EXPECT_EQ(path, folder + "ex1.txt");
    EXPECT_EQ(ReadFile(path), "d");
    // Every one of the hundred names taken: the import says so, and why of the first.
    std::filesystem::remove(folder + "ex1.txt");
    // With ex.txt already a folder, this takes every name from ex.txt to ex(kExchangeNames-1).txt.
    for (int k = 1; k < kExchangeNames; ++k) std::filesystem::create_directory(folder + "ex" + std::to_string(k) + ".txt");
    EXPECT_FALSE(WriteExchangeText("x", path, message));
    EXPECT_EQ(path, "");
    // Only the reason for the first name, ex.txt, is given.
    const std::string said = "No temporary text file can be written !\n" + folder + "ex.txt cannot be saved: it is a folder.";
    EXPECT_EQ(message, said);
    MessageBoxRecorder boxes;
    const std::string book = ThreeSheetWorkbook();
    Chooser chooser;
    // The import fails with this same message as its only box, even though the workbook reads
    // fine.
    EXPECT_EQ(ImportWorkbookSheet(book, chooser.Fn()), "");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, said);
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
}

}  // namespace
}  // namespace orv
