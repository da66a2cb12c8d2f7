// The fixed-width layout of the "Column Adjustment" dialog without its window: measuring,
// the snapping of a dragged divider, the scroll limits, and what the import takes from it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "import_test_util.h"
#include "sample/column_layout.h"
#include "sample/import_reader.h"
#include "sample/vesku1doc.h"

namespace orv {
namespace {

using Widths = std::vector<int32_t>;

// A layout of a 10-character sample line measured 80 pixels wide: 8 pixels a character.
CFixedColumnsLayout Layout(const Widths& chars) {
    CFixedColumnsLayout l;
    FixedWidthLayout in;
    in.sampleLength = 10;
    for (size_t i = 0; i < chars.size(); ++i) in.widths[i] = chars[i];
    l.Fill(in);
    l.Measure(80, 16);
    return l;
}

Widths Head(const std::array<int32_t, 30>& a, size_t n) { return Widths(a.begin(), a.begin() + n); }

TEST(ColumnAdjust, MeasuringFromTheSampleLine) {
    CFixedColumnsLayout l = Layout({3, 3, 4});
    EXPECT_EQ(l.charWidth, 8);  // (80 + 1) / 10
    EXPECT_EQ(l.lineHeight, 16);
    EXPECT_EQ(l.totalWidth, 80);
    EXPECT_EQ(Head(l.pixelWidths, 4), (Widths{24, 24, 32, 0}));
    EXPECT_EQ(l.textTop, 20);
    EXPECT_EQ(l.VScrollMax(), 20 * 16 + 20);
    // Widths wider than the measured line widen the line.
    CFixedColumnsLayout wide = Layout({6, 6});
    EXPECT_EQ(wide.totalWidth, 96);
    EXPECT_EQ(CFixedColumnsLayout::ColumnLetter(0), "A");
    EXPECT_EQ(CFixedColumnsLayout::ColumnLetter(25), "Z");
    EXPECT_EQ(CFixedColumnsLayout::ColumnLetter(26), "[");
    EXPECT_EQ(CFixedColumnsLayout::ColumnLetter(29), "^");
}

TEST(ColumnAdjust, DividerSnapsToWholeCharacters) {
    struct Case {
        int item, width;
        Widths chars, pixels;
    } cases[] = {
        // 13 px: remainder 5 is more than half of 8, two characters; the neighbour gets the third.
        {0, 13, {2, 4, 4}, {16, 32, 32}},
        // 12 px: remainder 4 is not more than half, one character.
        {0, 12, {1, 5, 4}, {8, 40, 32}},
        // Narrowing the middle column gives its characters to the right neighbour.
        {1, 8, {3, 1, 6}, {24, 8, 48}},
        // Widening by less than the neighbour: the neighbour shrinks.
        {1, 40, {3, 5, 2}, {24, 40, 16}},
    };
    for (const Case& c : cases) {
        CFixedColumnsLayout l = Layout({3, 3, 4});
        l.EndTrack(c.item, c.width);
        EXPECT_EQ(Head(l.charWidths, 3), c.chars) << c.item << " " << c.width;
        EXPECT_EQ(Head(l.pixelWidths, 3), c.pixels) << c.item << " " << c.width;
    }
}

TEST(ColumnAdjust, WideningTheLastColumnStopsAtTheLineEnd) {
    CFixedColumnsLayout l = Layout({3, 3, 4});
    l.EndTrack(2, 60);  // 7 characters asked, 4 left on the line
    EXPECT_EQ(l.pixelWidths[2], 32);
    EXPECT_EQ(l.charWidths[2], 7);  // the rounded characters stay
    int sum = 0;
    for (int w : l.pixelWidths) sum += w;
    EXPECT_EQ(sum, l.totalWidth);
}

TEST(ColumnAdjust, WideningPastANeighbourSwallowsIt) {
    CFixedColumnsLayout l = Layout({2, 2, 3, 3});
    l.EndTrack(0, 40);  // 5 characters: the second column goes, the third gives one
    EXPECT_EQ(Head(l.charWidths, 4), (Widths{5, 2, 3, 0}));
    EXPECT_EQ(Head(l.pixelWidths, 4), (Widths{40, 16, 24, 0}));
    EXPECT_EQ(l.charWidths[29], 0);
    EXPECT_EQ(l.pixelWidths[29], 0);
}

TEST(ColumnAdjust, ScrollLimits) {
    CFixedColumnsLayout l = Layout({3, 3, 4});  // 80 px wide, lines of 16 px
    struct Case {
        const char* what;
        bool allowed, expected;
    } cases[] = {
        {"left from 8", l.CanScrollLeft(8), true},
        {"left from 7", l.CanScrollLeft(7), false},
        // right while pos + 8 <= 80 - 50 + 20
        {"right from 42 in 50", l.CanScrollRight(42, 50), true},
        {"right from 43 in 50", l.CanScrollRight(43, 50), false},
        {"up from 16", l.CanScrollUp(16), true},
        {"up from 15", l.CanScrollUp(15), false},
        // down while pos + 16 <= 320 + 20 - 200 + 20
        {"down from 144 in 200", l.CanScrollDown(144, 20, 200), true},
        {"down from 145 in 200", l.CanScrollDown(145, 20, 200), false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.allowed, c.expected) << c.what;
}

// The lines "L1" .. "L30" padded to 8 characters; line 25 is the longest.
std::string ThirtyLines() {
    std::string text;
    for (int i = 1; i <= 30; ++i) {
        std::string line = "L" + std::to_string(i) + " 11 22";
        if (i == 25) line += " 333";
        text += line + "\n";
    }
    return text;
}

TEST(ColumnAdjust, PreviewShowsTheLinesAroundTheSampleLine) {
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    CImportSession session;
    CFixedColumnsLayout shown;
    ASSERT_TRUE(BeginImport(doc, session, importtest::WriteFixture("thirty.txt", ThirtyLines()),
                            [&](FixedWidthLayout& layout) {
                                shown.Fill(layout);
                                return true;
                            }));
    EXPECT_EQ(shown.lines[0], "L6 11 22");
    EXPECT_EQ(shown.lines[19], "L25 11 22 333");
    EXPECT_EQ(shown.sampleRow, 19);
    EXPECT_EQ(shown.lineLength, 13);
    doc.m_pImport = nullptr;
}

TEST(ColumnAdjust, AColumnDraggedToNoWidthLeavesNoGap) {
    // Before, a zero width between others shifted the fields and dropped the last one.
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    CImportSession session;
    const std::string path = importtest::WriteFixture("gap.txt", "AAA BBB CC\nDDD EEE FF\n");
    ASSERT_TRUE(BeginImport(doc, session, path, [](FixedWidthLayout& layout) {
        layout.widths = {};
        layout.widths[0] = 4;
        layout.widths[1] = 0;  // dragged to nothing
        layout.widths[2] = 4;
        layout.widths[3] = 2;
        return true;
    }));
    EXPECT_EQ(session.columnCount, 3);
    const std::string& line = session.lines[1];
    EXPECT_EQ(session.parser.GetField(line, 0), "DDD ");
    EXPECT_EQ(session.parser.GetField(line, 1), "EEE ");
    EXPECT_EQ(session.parser.GetField(line, 2), "FF");
    doc.m_pImport = nullptr;
}

}  // namespace
}  // namespace orv
