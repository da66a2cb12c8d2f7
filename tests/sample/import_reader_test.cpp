// Reading an import file: the line array and its closing entry, the sample line, the
// preview window of the fixed-width layout, kinds, titles and the refusals of bad files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "import_test_util.h"
#include "sample/import_reader.h"
#include "sample/vesku1doc.h"

namespace orv {
namespace {

using importtest::WriteFixture;
using Lines = std::vector<std::string>;

// CR LF ends are removed, and empty or white-space-only lines are dropped. The line array then
// closes with a copy of its last line, here "F1\t2\t".
TEST(ImportReader, TabLinesDropBlankLinesAndLineEndsAndCloseWithACopy) {
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    CImportSession session;
    // CR LF line ends, an empty line and a line of white space only between the rows.
    const std::string path = WriteFixture("tabs.txt", "Ped\tId\tH\r\n\r\n \t  \r\nF1\t1\t172.5\r\nF1\t2\t\r\n");
    ASSERT_TRUE(BeginImport(doc, session, path));
    EXPECT_EQ(session.lines, (Lines{"Ped\tId\tH", "F1\t1\t172.5", "F1\t2\t", "F1\t2\t"}));
    // Mode 1 is the tab-separated layout; the fixed-width test expects 0.
    EXPECT_EQ(session.parser.mode, 1);
    EXPECT_EQ(session.columnCount, 3);
    EXPECT_NE(doc.m_pImport, nullptr);
    // Kinds count the header line too: text over numbers is text.
    EXPECT_EQ(session.parser.kinds[0], 3);
    EXPECT_EQ(session.parser.kinds[2], 3);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(ImportReader, SampleLineIsTheFirstWithMostTabsElseTheFirstLongest) {
    struct Case {
        const char* text;
        int32_t sample;
    } cases[] = {
        {"a\tb\nccccc\tdddd\nx\ty\nccccc\tddde\n", 1},              // at most one tab: first longest
        {"a\tb\tc\nlonglonglonglong\tx\ty\nq\tw\te\tr\ns\tt\tu\tv\n", 2},  // first with three tabs
        {"1 2\n10 20 30\n1 2 3 4\n", 1},                             // fixed width: longest
    };
    for (const Case& c : cases) {
        MessageBoxRecorder boxes;
        CImportSession session;
        EXPECT_GE(ReadImportTextFile(session, WriteFixture("sample.txt", c.text)), 0);
        EXPECT_EQ(session.sampleLine, c.sample) << c.text;
    }
}

// Reading the cases: when more than 20 lines follow the sample line, the window starts at it.
// Otherwise the window ends at it, starting at s − 19 but never below 0, and holds at most 20
// lines. For 30 lines and s = 24, that gives first 5 and row 19.
TEST(ImportReader, PreviewWindowAroundTheSampleLine) {
    struct Case {
        int32_t n, s, first, count, row;
    } cases[] = {
        {30, 24, 5, 20, 19},  // lines 6 to 25, the sample line last
        {40, 20, 1, 20, 19},  // lines 2 to 21
        {50, 3, 3, 20, 0},    // enough lines below: the sample line first
        {25, 5, 0, 20, 5},    // exactly 20 below is not enough
        {10, 4, 0, 10, 4},
    };
    for (const Case& c : cases) {
        const PreviewWindow w = ChoosePreviewWindow(c.n, c.s);
        EXPECT_EQ(w.first, c.first) << c.n << " " << c.s;
        EXPECT_EQ(w.count, c.count) << c.n << " " << c.s;
        EXPECT_EQ(w.sampleRow, c.row) << c.n << " " << c.s;
    }
}

TEST(ImportReader, FixedWidthFileTakesTheLayoutDialogsWidths) {
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    CImportSession session;
    const std::string path = WriteFixture("fixed.txt", "A1  1 12.5\nA1  2  7.0\nA1 10 x   \n");
    FixedWidthLayout seen;
    // The callback sees the parser's layout and replaces the widths with 2, 3 and 6. Returning
    // true accepts the layout.
    ASSERT_TRUE(BeginImport(doc, session, path, [&](FixedWidthLayout& layout) {
        seen = layout;
        layout.widths = {};
        layout.widths[0] = 2;  // "A1"
        layout.widths[1] = 3;  // right-aligned individual number
        layout.widths[2] = 6;
        return true;
    }));
    // The dialog saw the parser's own widths of the sample line (the first longest).
    EXPECT_EQ(seen.sampleLength, 10);
    EXPECT_EQ(seen.window.first, 0);
    EXPECT_EQ(seen.window.count, 3);
    EXPECT_EQ(seen.widths[0], 2);
    EXPECT_EQ(seen.widths[1], 3);
    EXPECT_EQ(seen.widths[2], 6);
    EXPECT_EQ(session.parser.mode, 0);
    EXPECT_EQ(session.columnCount, 3);
    // A fixed-width field keeps its padding, so the right-aligned number reads " 10".
    EXPECT_EQ(session.parser.GetField(session.lines[2], 1), " 10");
    EXPECT_EQ(session.parser.kinds[1], 1);
    EXPECT_EQ(session.parser.kinds[2], 3);  // "x" in the third line
    EXPECT_EQ(session.titles[1], "Pedigree");
    EXPECT_EQ(session.titles[6], "Proband");
    EXPECT_EQ(session.titles[7], "");  // only three columns
}

// Cancelling the layout dialog makes BeginImport return false. It also empties the lines and
// leaves the document without a session.
TEST(ImportReader, CancelledLayoutEmptiesTheLines) {
    CVesku1Doc doc;
    CImportSession session;
    EXPECT_FALSE(BeginImport(doc, session, WriteFixture("fixed.txt", "1 2\n3 4\n"),
                             [](FixedWidthLayout&) { return false; }));
    EXPECT_TRUE(session.lines.empty());
    EXPECT_EQ(doc.m_pImport, nullptr);
}

TEST(ImportReader, KindsCountTheFirstTenLinesOnly) {
    CVesku1Doc doc;
    CImportSession session;
    std::string text;
    for (int i = 0; i < 10; ++i) text += std::to_string(i) + "\t" + std::to_string(i) + "\t\n";
    text += "x\t2.5\tA/B\n";  // the eleventh line does not count
    ASSERT_TRUE(BeginImport(doc, session, WriteFixture("kinds.txt", text)));
    EXPECT_EQ(session.parser.kinds[0], 1);
    EXPECT_EQ(session.parser.kinds[1], 1);
    EXPECT_EQ(session.parser.kinds[2], 0);
}

TEST(ImportReader, TitlesByTraitsAndKeyMode) {
    struct Case {
        bool traits;
        int32_t keyMode;
        std::vector<std::string> titles;  // 1 .. 8
    } cases[] = {
        {false, 0, {"Pedigree", "Individ", "Father", "Mother", "Sex", "Proband", "Trait 1", "Trait 2"}},
        {false, 3, {"Pedigree", "Individ", "Father", "Mother", "Sex", "Proband", "Trait 1", "Trait 2"}},
        {true, 0, {"Pedigree", "Individ", "Trait 1", "Trait 2", "Trait 3", "Trait 4", "Trait 5", "Trait 6"}},
        {true, 3, {"Key", "Trait 1", "Trait 2", "Trait 3", "Trait 4", "Trait 5", "Trait 6", "Trait 7"}},
        {true, -1, {"Colomn 1", "Colomn 2", "Colomn 3", "Colomn 4", "Colomn 5", "Colomn 6", "Colomn 7", "Colomn 8"}},
    };
    // Titles are indexed from 1. Every case fills titles 1 to 8 and expects title 9 to be empty.
    for (const Case& c : cases) {
        CVesku1Doc doc;
        if (c.traits) doc.traitList.push_back(std::make_unique<TraitChar>(1));
        CImportSession session;
        session.keyMode = c.keyMode;
        SetImportTitles(doc, session, 8);
        for (int k = 1; k <= 8; ++k) EXPECT_EQ(session.titles[k], c.titles[k - 1]) << c.traits << " " << c.keyMode;
        EXPECT_EQ(session.titles[9], "");
    }
}

TEST(ImportReader, RefusedFilesEndTheCommandWithAMessage) {
    // One "x" followed by kMaxFields tabs gives 201 fields, and 31 numbers make 31 fixed-width
    // columns.
    const std::string manyTabs = "x" + std::string(MyStrAction::kMaxFields, '\t');  // 201 fields
    std::string manyFixed;
    for (int i = 0; i < 31; ++i) manyFixed += "1 ";
    const std::string missing = importtest::TmpPath("no-such-file.txt");
    const std::string blank = WriteFixture("blank.txt", "\n  \r\n\t\n");
    const std::string wide = WriteFixture("wide.txt", "a\tb\n" + manyTabs + "\n");
    const std::string fixed = WriteFixture("fixed31.txt", manyFixed + "\n");
    struct Case {
        std::string path, message;
    } cases[] = {
        {missing, "Unable to open " + missing},
        {blank, "The file " + blank + " holds no line to import."},
        {wide, "Line 2 of " + wide + " has more than 200 columns; the file cannot be imported."},
        {fixed, "The lines of " + fixed + " have more than 30 fixed-width columns; the file cannot be imported."},
    };
    // Every refusal shows exactly one message, empties the lines and leaves the document without a
    // session.
    for (const Case& c : cases) {
        MessageBoxRecorder boxes;
        CVesku1Doc doc;
        CImportSession session;
        EXPECT_FALSE(BeginImport(doc, session, c.path));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
        EXPECT_TRUE(session.lines.empty());
        EXPECT_EQ(doc.m_pImport, nullptr);
    }
}

}  // namespace
}  // namespace orv
