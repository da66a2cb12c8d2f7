// The workbook model written as .xlsx and read back by hand (unzip plus XML, not the
// program's reader): cells and their addresses, runs, fonts, alignment, merges, borders,
// fills from the palette, gridlines, widths, sheet names; showing a workbook; and the
// reading of tab-separated text into a sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/opentextfiles.h"
#include "archive/workbook.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "tests/common/test_files.h"
#include "tests/common/xlsx_parts.h"

namespace orv {
namespace {

using orv_test::TmpPath;
using orv_test::XlsxParts;

// Returns the path even when saving fails. The error text is printed with the failed expectation.
std::string Saved(const CWorkbook& book, const std::string& name) {
    const std::string path = TmpPath(name);
    std::string error;
    EXPECT_TRUE(book.Save(path, &error)) << error;
    return path;
}

// Column names count in base 26 with digits A to Z and no zero. 27 = 1·26 + 1 gives AA, 702 =
// 26·26 + 26 gives ZZ, 703 gives AAA, and 16384 gives XFD, the last column.
TEST(Workbook, ColumnNamesAndCellReferencesPastZ) {
    struct Case {
        int32_t column;
        const char* name;
    } cases[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    auto book = CWorkbook::New();
    CWorksheet& sheet = *book->ActiveSheet();
    for (const Case& c : cases) {
        EXPECT_EQ(ColumnName(c.column), c.name);
        int32_t row = 0, column = 0;
        // Row and column come back one-based: "AA7" gives row 7, column 27.
        ASSERT_TRUE(ParseCellName(std::string(c.name) + "7", row, column));
        EXPECT_EQ(row, 7);
        EXPECT_EQ(column, c.column);
        // Each name is written into row 3 of its own column and read back from the saved file at,
        // for example, AA3.
        sheet.Cell(3, c.column).SetText(c.name);
    }
    EXPECT_EQ(ColumnName(0), "");
    EXPECT_EQ(ColumnName(16385), "");
    int32_t r = 0, c = 0;
    // XFE would be column 16385, one past XFD. Row 0 and a reference without letters are refused
    // too.
    EXPECT_FALSE(ParseCellName("XFE1", r, c));
    EXPECT_FALSE(ParseCellName("A0", r, c));
    EXPECT_FALSE(ParseCellName("12", r, c));

    // XlsxParts unzips the saved file and reads its XML directly. Sheets are numbered from 1.
    XlsxParts x(Saved(*book, "refs.xlsx"));
    ASSERT_TRUE(x.ok);
    for (const Case& k : cases) EXPECT_EQ(x.Text(1, std::string(k.name) + "3"), k.name) << k.name;
}

// A number is stored as the shortest decimal that reads back as it, the value the cell
// shows, and still as a number. The writer's own 16 digits gave 88.97060999999999 for
// 88.97061 and 0.9123790000000001 for 0.912379 (each read back as another double). The
// values reach the cells as the exports put them there: as texts the sheet reads as
// numbers, over two sheets, beside a text and a styled cell that stay as they were.
TEST(Workbook, NumbersAreStoredAsTheShortestDecimalThatReadsBack) {
    const char* values[] = {"88.97061", "0.912379", "-1163.839", "0.1", "47.65759", "-0.3",
                            "6.955775", "1234567.891", "2.5", "0.000123", "100"};
    auto book = CWorkbook::New();
    CWorksheet& first = *book->ActiveSheet();
    CWorksheet& second = book->AddSheet();
    first.Cell(1, 1).SetText("Parameter");
    for (size_t i = 0; i < std::size(values); ++i) {
        // The same texts go to column B, rows 2 to 12, of the first sheet and to row 3, columns A
        // to K, of the second.
        first.Cell(static_cast<int32_t>(i) + 2, 2).SetText(values[i]);
        second.Cell(3, static_cast<int32_t>(i) + 1).SetText(values[i]);
    }
    // Making B2 bold must leave its value "88.97061" a number with the same digits.
    first.Cell(2, 2).SetBold(true);
    XlsxParts x(Saved(*book, "numbers.xlsx"));
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.Text(1, "A1"), "Parameter");
    EXPECT_NE(x.Font(1, "B2").find("<b/>"), std::string::npos);
    for (size_t i = 0; i < std::size(values); ++i) {
        for (const auto& [sheet, ref] : {std::pair{1, CellName(static_cast<int32_t>(i) + 2, 2)},
                                         std::pair{2, CellName(3, static_cast<int32_t>(i) + 1)}}) {
            const std::string cell = XlsxParts::Cell(x.Sheet(sheet), ref);
            // A cell without a t attribute is a number in the file format.
            EXPECT_EQ(XlsxParts::Attr(cell, "t"), "") << ref;  // a number
            // The text is compared exactly, so any extra digit of a 16-digit rendering fails.
            EXPECT_EQ(XlsxParts::Value(cell), values[i]) << sheet << " " << ref;
        }
    }
}

TEST(Workbook, EveryFeatureOfTheModelReadsBack) {
    auto book = CWorkbook::New();
    CWorksheet& sheet = *book->ActiveSheet();
    // A label: four spaces, "s" in the symbol font, subscript "1", superscript "2"; bold.
    sheet.Range("A3").SetText("    s12").SetBold(true).SetSymbolFont(5, 1).SetSubscript(6, 1).SetSuperscript(7, 1);
    // Stored bytes: 0xB1 is the plus-minus sign.
    sheet.Range("B3").SetText(" 0.5\xB1 0.1 ");
    sheet.Range("C3").SetNumber(2.5);
    // The whole span is set to empty text first, then B2 alone gets the title.
    sheet.Range("B2:D2").SetText("");
    sheet.Range("B2").SetText("Model");
    CRange span = sheet.Range("B2:D2");
    span.SetHorizontalAlignment(kAlignCenter).SetVerticalAlignment(kAlignBottom).SetWrapText(false);
    // SetMergeCells(false) comes before Merge(), so the span ends up merged, as the mergeCell
    // check below requires.
    span.SetOrientation(0).SetShrinkToFit(false).SetReadingOrder(kReadingContext).SetMergeCells(false).Merge();
    // A negative angle a is stored as 90 − a, so −90 becomes textRotation 180.
    sheet.Range("A5").SetText("down").SetOrientation(-90).SetHorizontalAlignment(kAlignLeft);
    sheet.Range("A6").SetText("wrapped").SetWrapText(true).SetVerticalAlignment(kAlignTop);
    sheet.Range("A7").SetText("shrunk").SetShrinkToFit(true);
    // A solid fill puts the interior colour in fgColor. Patterned fills put it in bgColor and,
    // with an automatic pattern colour, write no fgColor.
    sheet.Range("B6").SetInteriorColor(56).SetInteriorPattern(kPatternSolid).SetInteriorPatternColor(kColorAutomatic);
    sheet.Range("C6").SetText("r").SetInteriorColor(38).SetInteriorPattern(kPatternLightDown);
    sheet.Range("D6").SetText("b").SetInteriorColor(35).SetInteriorPattern(kPatternSolid);
    sheet.Range("E6").SetText("e").SetInteriorColor(37).SetInteriorPattern(kPatternGray25);
    CRange box = sheet.Range("A8:B9");
    // All six edges, inside lines included, make every side of each of the four cells thin.
    for (int32_t edge : {kEdgeLeft, kEdgeTop, kEdgeBottom, kEdgeRight, kInsideVertical, kInsideHorizontal})
        box.SetBorder(edge, kLineContinuous);
    sheet.Range("A8").SetText("a long text here");
    sheet.Range("A8:B9").AutoFormat();
    // Gridlines are switched off for this sheet only; the second sheet keeps them.
    sheet.SetDisplayGridlines(false);
    CWorksheet& second = book->AddSheet();
    second.Range("A1").SetText("x");
    // The saved file must mark this sheet, not the one added last, as tabSelected.
    book->Activate(&sheet);

    XlsxParts x(Saved(*book, "features.xlsx"));
    ASSERT_TRUE(x.ok);
    // The label: Greek sigma, then "1" as subscript and "2" as superscript runs, bold.
    const std::string a3 = XlsxParts::Cell(x.Sheet(1), "A3");
    ASSERT_EQ(XlsxParts::Attr(a3, "t"), "s");
    // A cell of type "s" holds an index into the shared strings, which is read from its value.
    const std::string si = x.SharedString(std::atoi(XlsxParts::Value(a3).c_str()));
    EXPECT_EQ(XlsxParts::StringText(si), "    \xCF\x83" "12");
    EXPECT_NE(si.find("<vertAlign val=\"subscript\"/>"), std::string::npos) << si;
    EXPECT_NE(si.find("<vertAlign val=\"superscript\"/>"), std::string::npos) << si;
    // The subscript run must come before the superscript run, as "1" comes before "2" in the text.
    EXPECT_LT(si.find("subscript"), si.find("superscript"));
    EXPECT_NE(si.find("<t>1</t>"), std::string::npos) << si;
    EXPECT_NE(si.find("<t>2</t>"), std::string::npos) << si;
    EXPECT_TRUE(x.Bold(1, "A3"));
    // The single byte 0xB1 reads back as its two UTF-8 bytes, with its spaces kept.
    EXPECT_EQ(x.Text(1, "B3"), " 0.5\xC2\xB1 0.1 ");
    EXPECT_EQ(XlsxParts::Value(XlsxParts::Cell(x.Sheet(1), "C3")), "2.5");
    // The span: merged and centred.
    EXPECT_NE(x.Sheet(1).find("<mergeCell ref=\"B2:D2\"/>"), std::string::npos);
    EXPECT_EQ(x.Text(1, "B2"), "Model");
    EXPECT_NE(x.Xf(1, "B2").find("horizontal=\"center\""), std::string::npos) << x.Xf(1, "B2");
    // Turned to read downwards (-90 is 180 in the file), left-aligned.
    EXPECT_NE(x.Xf(1, "A5").find("textRotation=\"180\""), std::string::npos) << x.Xf(1, "A5");
    EXPECT_NE(x.Xf(1, "A5").find("horizontal=\"left\""), std::string::npos);
    EXPECT_NE(x.Xf(1, "A6").find("wrapText=\"1\""), std::string::npos) << x.Xf(1, "A6");
    EXPECT_NE(x.Xf(1, "A7").find("shrinkToFit=\"1\""), std::string::npos) << x.Xf(1, "A7");
    EXPECT_NE(x.Xf(1, "A6").find("vertical=\"top\""), std::string::npos);
    // Palette: 56 #333333 solid in fgColor; 38 #FF99CC light down, 37 #99CCFF light gray
    // in bgColor; 35 #CCFFCC solid.
    const std::string b6 = x.Fill(1, "B6"), c6 = x.Fill(1, "C6"), d6 = x.Fill(1, "D6"), e6 = x.Fill(1, "E6");
    EXPECT_NE(b6.find("patternType=\"solid\""), std::string::npos) << b6;
    EXPECT_NE(b6.find("<fgColor rgb=\"FF333333\"/>"), std::string::npos) << b6;
    EXPECT_NE(c6.find("patternType=\"lightDown\""), std::string::npos) << c6;
    EXPECT_NE(c6.find("<bgColor rgb=\"FFFF99CC\"/>"), std::string::npos) << c6;
    EXPECT_EQ(c6.find("<fgColor rgb"), std::string::npos) << c6;  // the pattern's colour is automatic
    EXPECT_NE(d6.find("<fgColor rgb=\"FFCCFFCC\"/>"), std::string::npos) << d6;
    EXPECT_NE(e6.find("patternType=\"lightGray\""), std::string::npos) << e6;
    EXPECT_NE(e6.find("<bgColor rgb=\"FF99CCFF\"/>"), std::string::npos) << e6;
    // Borders: every side of every cell of the box is thin.
    for (const char* ref : {"A8", "B8", "A9", "B9"}) {
        const std::string b = x.Border(1, ref);
        for (const char* side : {"<left style=\"thin\">", "<right style=\"thin\">", "<top style=\"thin\">",
                                 "<bottom style=\"thin\">"})
            EXPECT_NE(b.find(side), std::string::npos) << ref << " " << side << " " << b;
    }
    // B3 lies outside the box and has no thin border.
    EXPECT_EQ(x.Border(1, "B3").find("thin"), std::string::npos);
    // No gridlines; widths from the longest text; the first sheet active.
    EXPECT_NE(x.Sheet(1).find("showGridLines=\"0\""), std::string::npos);
    EXPECT_EQ(x.Sheet(2).find("showGridLines=\"0\""), std::string::npos);
    // Only the leading digits of the width of column A, the column of the longest text, are
    // compared.
    EXPECT_NE(x.Sheet(1).find("<col min=\"1\" max=\"1\" width=\"18"), std::string::npos) << x.Sheet(1);
    // Sheets named by nobody get Sheet1, Sheet2 in order.
    EXPECT_EQ(x.SheetNames(), (std::vector<std::string>{"Sheet1", "Sheet2"}));
    EXPECT_NE(x.Sheet(1).find("tabSelected=\"1\""), std::string::npos);
}

TEST(Workbook, WholeRowsAndAnUnmergedSpan) {
    auto book = CWorkbook::New();
    CWorksheet& sheet = *book->ActiveSheet();
    sheet.Range("A2").SetText("Key");
    sheet.Range("B2").SetText("Age");
    // "2:2" addresses the whole row, so A2 and B2 both get rotation, alignment and bold.
    sheet.Range("2:2").SetOrientation(-90).SetHorizontalAlignment(kAlignLeft).SetBold(true);
    // Resetting A2's orientation undoes only that setting; the row's bold stays, as the check
    // below shows.
    sheet.Range("A2").SetOrientation(0);
    sheet.Range("A4:C4").Merge();
    // Clearing the merge on one cell inside A4:C4 unmerges the whole span, so no mergeCell
    // remains.
    sheet.Range("B4").SetMergeCells(false);
    XlsxParts x(Saved(*book, "rows.xlsx"));
    EXPECT_NE(x.Xf(1, "B2").find("textRotation=\"180\""), std::string::npos);
    EXPECT_TRUE(x.Bold(1, "B2"));
    EXPECT_EQ(x.Xf(1, "A2").find("textRotation"), std::string::npos);
    EXPECT_TRUE(x.Bold(1, "A2"));
    EXPECT_EQ(x.Sheet(1).find("mergeCell "), std::string::npos);
}

TEST(Workbook, SheetNames) {
    auto book = CWorkbook::New();
    struct Case {
        const char* wanted;
        size_t limit;
        const char* given;
    } cases[] = {
        {"a:b\\c/d?e*f[g]h", 31, "a_b_c_d_e_f_g_h"},
        {"'quoted'", 31, "quoted"},
        {"''", 31, "Sheet1 2"},  // empty becomes Sheet1, which the first sheet has
        {"Mendelian conflicts", 15, "Mendelian confl"},
        {"Mendelian conflicts", 15, "Mendelian con 2"},
        {"mendelian CONFL", 15, "mendelian CON 3"},
        {"A very long title of a document", 14, "A very long ti"},
        {"caf\xE9", 31, "caf\xC3\xA9"},  // Windows-1252 bytes as Unicode
    };
    for (const Case& c : cases) {
        CWorksheet& s = book->AddSheet();
        EXPECT_EQ(book->Rename(s, c.wanted, c.limit), c.given) << c.wanted;
    }
    // Item(1) is the first sheet, already named Sheet1. Renaming it to its own name adds no
    // suffix.
    EXPECT_EQ(book->Rename(*book->Item(1), "Sheet1"), "Sheet1");  // its own name is no clash
    XlsxParts x(Saved(*book, "names.xlsx"));
    const std::vector<std::string> names = x.SheetNames();
    // The first sheet plus the eight added ones.
    ASSERT_EQ(names.size(), 9u);
    // Index 4 is the fourth sheet added, after Sheet1 at index 0.
    EXPECT_EQ(names[4], "Mendelian confl");
    EXPECT_EQ(names[5], "Mendelian con 2");
}

// The opener that the test installs, and the program's afterwards.
struct Opener {
    // Installs a recording opener that returns result, and keeps the previous one so the
    // destructor puts it back for later tests.
    explicit Opener(bool result) {
        previous = SetTextFilesOpener([this, result](const std::vector<std::string>& paths) {
            calls.push_back(paths);
            return result;
        });
    }
    ~Opener() { SetTextFilesOpener(previous); }
    std::vector<std::vector<std::string>> calls;
    TextFilesOpener previous;
};

TEST(Workbook, ShowingWritesAFreshFileOrSaysExcelCannotStart) {
    auto book = CWorkbook::New();
    book->ActiveSheet()->Range("A1").SetText("shown");
    {
        Opener opener(true);
        MessageBoxRecorder boxes;
        // Shown twice, so the two written files must have different names.
        ASSERT_TRUE(ShowWorkbook(*book));
        ASSERT_TRUE(ShowWorkbook(*book));
        ASSERT_EQ(opener.calls.size(), 2u);
        ASSERT_EQ(opener.calls[0].size(), 1u);
        EXPECT_NE(opener.calls[0][0], opener.calls[1][0]);  // a fresh name each time
        // rfind with position 0 tests whether the path starts with the temporary folder.
        EXPECT_EQ(opener.calls[0][0].rfind(GetTempFolder(), 0), 0u);
        EXPECT_EQ(XlsxParts(opener.calls[1][0]).Text(1, "A1"), "shown");
        EXPECT_TRUE(boxes.Texts().empty());
    }
    {
        // The opener fails, so ShowWorkbook returns false and names the saved file in its message.
        Opener opener(false);  // nothing opens it
        MessageBoxRecorder boxes;
        EXPECT_FALSE(ShowWorkbook(*book));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        // The workbook stays where it was written, and the message names it.
        EXPECT_EQ(boxes.Boxes()[0].text, "Unable to start Excel\nThe workbook was saved as\n" + LastShownWorkbook());
        EXPECT_EQ(XlsxParts(LastShownWorkbook()).Text(1, "A1"), "shown");
        EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    }
    {
        // No private folder can be made: the temporary variable names a file.
        const std::string saved = std::getenv("TMP");
        const std::string file = TmpPath("plain-file");
        std::ofstream(file) << "x";
        // TMP names a plain file, so no private folder can be made under it. TMP is restored
        // before the expectations so a failure cannot leave it changed.
        setenv("TMP", file.c_str(), 1);
        Opener opener(true);
        MessageBoxRecorder boxes;
        const bool shown = ShowWorkbook(*book);
        setenv("TMP", saved.c_str(), 1);
        EXPECT_FALSE(shown);
        EXPECT_TRUE(opener.calls.empty());
        // When nothing was written, the message has no "saved as" part and nothing is handed to
        // the opener.
        EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Unable to start Excel"}));
    }
}

TEST(Workbook, TabTextParser) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::pair<std::string, std::string>> cells;  // ref, text ("#n" for a number n)
        std::vector<std::string> empty;
    } cases[] = {
        {"consecutive tabs keep empty cells", "a\t\tc\t\n\tx", {{"A1", "a"}, {"C1", "c"}, {"B2", "x"}}, {"B1", "D1", "A2"}},
        {"quotes, doubled quotes, a tab and a line break inside",
         "\"say \"\"hi\"\"\"\t\"a\tb\"\n\"two\nlines\"\t3",
         {{"A1", "say \"hi\""}, {"B1", "a\tb"}, {"A2", "two\nlines"}, {"B2", "#3"}},
         {}},
        {"numbers", " 1.5 \t-2\t1e3\t.25\t+7\t0012\t99999999.000000\t1.5.2\t-\tinf\t0x10\t\"42\"",
         {{"A1", "#1.5"}, {"B1", "#-2"}, {"C1", "#1000"}, {"D1", "#0.25"}, {"E1", "#7"}, {"F1", "#12"},
          {"H1", "1.5.2"}, {"I1", "-"}, {"J1", "inf"}, {"K1", "0x10"}, {"L1", "42"}},
         {"G1"}},  // the missing value: an empty cell
        {"CR LF and a last line without a break", "x\r\ny\r\n\r\nz", {{"A1", "x"}, {"A2", "y"}, {"A4", "z"}}, {"A3"}},
        {"Windows-1252", "\xB1 caf\xE9", {{"A1", "\xC2\xB1 caf\xC3\xA9"}}, {}},
        {"UTF-8 stays", "\xCF\x83", {{"A1", "\xCF\x83"}}, {}},
    };
    for (const Case& c : cases) {
        auto book = CWorkbook::New();
        CWorksheet& sheet = *book->ActiveSheet();
        ASSERT_TRUE(ParseTabText(c.bytes, sheet)) << c.what;
        for (const auto& [ref, text] : c.cells) {
            int32_t r = 0, col = 0;
            ASSERT_TRUE(ParseCellName(ref, r, col));
            const CCell* cell = sheet.Find(r, col);
            ASSERT_NE(cell, nullptr) << c.what << " " << ref;
            // "#n" marks an expected number. The length check keeps a lone "#" a text.
            if (text.size() > 1 && text[0] == '#') {
                EXPECT_EQ(cell->kind, CCell::kNumber) << c.what << " " << ref;
                // Numbers are compared by their shortest decimal text, so 1e3 is expected as
                // "1000".
                EXPECT_EQ(ShortestNumberText(cell->number), text.substr(1)) << c.what << " " << ref;
            } else {
                EXPECT_EQ(cell->kind, CCell::kText) << c.what << " " << ref;
                EXPECT_EQ(cell->text, text) << c.what << " " << ref;
            }
        }
        for (const std::string& ref : c.empty) {
            int32_t r = 0, col = 0;
            ASSERT_TRUE(ParseCellName(ref, r, col));
            EXPECT_EQ(sheet.Find(r, col), nullptr) << c.what << " " << ref;
        }
    }
    // Wider than a sheet: refused.
    auto book = CWorkbook::New();
    // kSheetColumns tabs put x in column kSheetColumns + 1, one past the last, and the whole text
    // is refused.
    EXPECT_FALSE(ParseTabText(std::string(kSheetColumns, '\t') + "x", *book->ActiveSheet()));
}

TEST(Workbook, OpenTextNamesTheSheetAfterTheFileAndPlacesIt) {
    const std::string path = TmpPath("report.txt");
    std::ofstream(path) << "Title\t\n1\t2\n";
    auto book = CWorkbook::New();
    CWorksheet* blank = book->ActiveSheet();
    // Each opened sheet is placed before blank: a goes to position 1, b between a and blank.
    CWorksheet* a = book->OpenText(path, blank);
    CWorksheet* b = book->OpenText(path, blank);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Name(), "report");
    // The sheet takes the file name without its extension. The second opening clashes and gets "
    // 2".
    EXPECT_EQ(b->Name(), "report 2");
    EXPECT_EQ(book->Position(a), 1);
    EXPECT_EQ(book->Position(b), 2);
    EXPECT_EQ(book->Position(blank), 3);
    // The sheet opened last becomes the active one.
    EXPECT_EQ(book->ActiveSheet(), b);
    EXPECT_EQ(b->Range("A1").Text(), "Title");
    // B2 holds 2 and reads back as "2".
    EXPECT_EQ(b->Range("B2").Text(), "2");
    // A missing file gives no sheet.
    EXPECT_EQ(book->OpenText(TmpPath("no-such.txt"), nullptr), nullptr);
    EXPECT_TRUE(book->Delete(blank));
    // Deleting blank leaves the two opened sheets.
    EXPECT_EQ(book->Count(), 2);
}

}  // namespace
}  // namespace orv
