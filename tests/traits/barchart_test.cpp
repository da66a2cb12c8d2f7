// The bar chart of the trait properties dialog drawn on a recording context: layout,
// bars, zero lines, axes and ticks, clicks and their notifications, and the clipboard copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/metafile.h"
#include "traits/barchart.h"

namespace {

using namespace orv;

// A 300 x 200 panel: plot 200 x 120 from (50, 40).
const CRect kClient{0, 0, 300, 200};

CBarChart Chart(std::vector<float> data, int series = 1) {
    CBarChart c;
    c.seriesCount = series;
    c.count = static_cast<int>(data.size()) / series;
    c.data = std::move(data);
    c.rangeLow = 0;
    c.rangeHigh = c.count;
    c.Rescale(kClient);
    return c;
}

std::vector<std::string> Ops(const CRecordingDC& dc, const std::vector<std::string>& names) {
    return dc.OpStrings(names);
}

bool Has(const std::vector<std::string>& ops, const std::string& op) {
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// The brush colours the bars were filled with, in order.
std::vector<COLORREF> BarColors(const CRecordingDC& dc) {
    std::vector<COLORREF> out;
    for (const DcOp& op : dc.Ops())
        if (op.name == "SelectBrush" && op.args.size() >= 2 && op.args[0] == BS_SOLID &&
            static_cast<COLORREF>(op.args[1]) != RGB(255, 255, 255))  // not the default brush
            out.push_back(static_cast<COLORREF>(op.args[1]));
    return out;
}

TEST(BarChart, PositiveValuesStandOnTheBottomEdge) {
    const CBarChart c = Chart({1, 2, 3, 4});
    EXPECT_EQ(c.plotWidth, 200);
    EXPECT_EQ(c.plotHeight, 120);
    EXPECT_EQ(c.minValue, 0.0);  // the initial lower bound includes 0
    EXPECT_EQ(c.maxValue, 4.0);
    EXPECT_EQ(c.baseline, 160);
    CRecordingDC dc;
    c.Paint(dc);
    const auto rects = Ops(dc, {"Rectangle"});
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[0], "Rectangle(0,0,300,200)");  // the panel
    // Columns of 50 pixels; value v is 30 v pixels high.
    EXPECT_EQ(rects[1], "Rectangle(50,130,101,160)");
    EXPECT_EQ(rects[4], "Rectangle(200,40,251,160)");
    // No zero line when no value is negative: the only line to (250, 160) is the axis.
    const auto lines = Ops(dc, {"LineTo"});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "LineTo(250,160)"), 1);
}

TEST(BarChart, MixedSignsDrawTheZeroLine) {
    const CBarChart c = Chart({-1, 3});
    EXPECT_EQ(c.minValue, -1.0);
    EXPECT_EQ(c.baseline, 40 + 90);  // 3 of 4 units above 0
    CRecordingDC dc;
    c.Paint(dc);
    const auto lines = Ops(dc, {"MoveTo", "LineTo"});
    const auto at = std::find(lines.begin(), lines.end(), "MoveTo(50,130)");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at + 1), "LineTo(250,130)");
    const auto rects = Ops(dc, {"Rectangle"});
    EXPECT_EQ(rects[1], "Rectangle(50,160,151,130)");  // below the line
    EXPECT_EQ(rects[2], "Rectangle(150,40,251,130)");  // above it
}

TEST(BarChart, HorizontalRangeAcrossZeroDrawsTheVerticalZeroLine) {
    CBarChart c = Chart({1, 2, 3, 4, 5});
    c.rangeLow = -2;
    c.rangeHigh = 3;
    CRecordingDC dc;
    c.Paint(dc);
    const auto lines = Ops(dc, {"MoveTo", "LineTo"});
    const auto at = std::find(lines.begin(), lines.end(), "MoveTo(130,40)");  // 2/5 of 200
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(*(at + 1), "LineTo(130,160)");
}

TEST(BarChart, ClicksSelectAColumnAndTellTheOwner) {
    CBarChart c = Chart({1, 2, 3, 4});
    int told = 0;
    c.notifyOwner = [&] { ++told; };
    struct Case {
        int x, column;
    } cases[] = {{50, 0}, {99, 0}, {100, 1}, {249, 3}, {1, 0}, {0, -1}, {-60, -1}, {250, -1}, {400, -1}};
    for (const Case& k : cases) {
        told = 0;
        EXPECT_TRUE(c.Click(k.x));
        EXPECT_EQ(c.selected, k.column) << k.x;
        EXPECT_EQ(told, 1) << k.x;
    }
    // Without data a click is ignored.
    CBarChart empty;
    empty.notifyOwner = [&] { ++told; };
    told = 0;
    EXPECT_FALSE(empty.Click(60));
    EXPECT_EQ(told, 0);
}

TEST(BarChart, RescaleTellsTheOwnerOnlyAboveColumnZero) {
    CBarChart c = Chart({1, 2, 3, 4});
    int told = 0;
    c.notifyOwner = [&] { ++told; };
    c.selected = 0;
    c.Rescale(kClient);
    EXPECT_EQ(told, 0);
    c.selected = 1;
    c.Rescale(kClient);
    EXPECT_EQ(told, 1);
    // A selection past the columns is dropped.
    c.selected = 7;
    told = 0;
    c.Rescale(kClient);
    EXPECT_EQ(c.selected, -1);
    EXPECT_EQ(told, 0);
}

TEST(BarChart, BoundsOnlyWiden) {
    CBarChart c = Chart({1, 8});
    c.data = {1, 2};
    c.Rescale(kClient);
    EXPECT_EQ(c.maxValue, 8.0);
    EXPECT_EQ(c.upperBarBound, 8.0);
    c.data = {-3, 2};
    c.Rescale(kClient);
    EXPECT_EQ(c.minValue, -3.0);
    EXPECT_EQ(c.lowerBarBound, -3.0);
}

TEST(BarChart, StackedColumnsOutlineTheirSumAndWrapColours) {
    // Six series in one column: colours 0 to 4, then 0 again.
    CBarChart c = Chart({1, 1, 1, 1, 1, 1}, 6);
    EXPECT_EQ(c.count, 1);
    CRecordingDC dc;
    c.Paint(dc);
    std::vector<COLORREF> colors = BarColors(dc);
    ASSERT_EQ(colors.size(), 6u);
    for (int s = 0; s < 6; ++s) EXPECT_EQ(colors[static_cast<size_t>(s)], CBarChart::kSeriesColors[s % 5]) << s;

    CBarChart stacked;
    stacked.seriesCount = 2;
    stacked.count = 2;
    stacked.stacked = 1;
    stacked.data = {1, 2, 3, 2};  // sums 4 and 4
    stacked.rangeHigh = 2;
    stacked.Rescale(kClient);
    EXPECT_EQ(stacked.maxValue, 4.0);
    stacked.selected = 1;
    CRecordingDC dc2;
    stacked.Paint(dc2);
    const auto rects = Ops(dc2, {"Rectangle"});
    ASSERT_EQ(rects.size(), 7u);
    EXPECT_EQ(rects[1], "Rectangle(50,40,150,160)");  // the outline of the sum, full height
    EXPECT_EQ(rects[2], "Rectangle(50,130,101,160)");  // series 0 of column 0: 1 of 4
    EXPECT_EQ(rects[3], "Rectangle(100,70,151,160)");  // series 1: 3 of 4
    colors = BarColors(dc2);
    // Column 1 is selected: both its bars in the selection's colour.
    EXPECT_EQ(colors.back(), CBarChart::kSelectedColor);
    EXPECT_EQ(colors[colors.size() - 2], CBarChart::kSelectedColor);
}

TEST(BarChart, AxisTicks) {
    struct Case {
        double low, high;
        int majors, minors;
    } cases[] = {
        {0, 4, 5, 36},        // step 0.1: 41 ticks, every tenth labelled
        {0, 20, 3, 18},       // step 1
        {0, 100, 2, 9},       // step 10
        {0, 0.9, 5, 41},      // 0.9 / 0.1 = 9 > 8: step 0.02
        {-1, 1, 3, 18},       // step 0.1 from -1
        {0.05, 0.35, 0, 31},  // step 0.01, no tick on a multiple of 0.1 labelled... 0.1 .. 0.3
    };
    for (const Case& k : cases) {
        CRecordingDC dc;
        DrawChartAxis(dc, 160, 40, 50, k.low, k.high, true, dc, 0, nullptr);
        int majors = 0, minors = 0;
        for (const std::string& op : Ops(dc, {"LineTo"})) {
            if (op.rfind("LineTo(45,", 0) == 0) ++majors;
            if (op.rfind("LineTo(48,", 0) == 0) ++minors;
        }
        EXPECT_EQ(majors, static_cast<int>(Ops(dc, {"TextOut"}).size())) << k.high;
        if (k.low == 0.05) continue;
        EXPECT_EQ(majors, k.majors) << k.low << ".." << k.high;
        EXPECT_EQ(minors, k.minors) << k.low << ".." << k.high;
    }
    // The labels of 0 .. 4: right-aligned to the tick, centred on it.
    CRecordingDC dc;
    DrawChartAxis(dc, 160, 40, 50, 0, 4, true, dc, 0, nullptr);
    const auto texts = Ops(dc, {"TextOut"});
    ASSERT_EQ(texts.size(), 5u);
    const CSize size = dc.GetTextExtent(" 0 ");
    EXPECT_EQ(texts[0], "TextOut(" + std::to_string(45 - size.cx) + "," + std::to_string(160 - size.cy / 2) + ",\" 0 \")");
}

TEST(BarChart, EqualValuesDrawNoAxis) {
    CRecordingDC dc;
    DrawChartAxis(dc, 160, 40, 50, 3, 3, true, dc, 0, nullptr);
    DrawChartAxis(dc, 50, 250, 160, 1, 1 + 1e-16, false, dc, 0, nullptr);
    EXPECT_TRUE(dc.Ops().empty());
    // A chart whose values and bounds are all 0 has an empty range: nothing at all.
    CBarChart c = Chart({0, 0, 0});
    EXPECT_FALSE(c.Drawable());
    c.Paint(dc);
    EXPECT_TRUE(dc.Ops().empty());
}

TEST(BarChart, TooSmallOrCorruptPanelsDrawNothing) {
    CBarChart c = Chart({1, 2});
    c.Layout(CRect{0, 0, 90, 200});  // narrower than its margins
    EXPECT_FALSE(c.Drawable());
    int told = 0;
    c.notifyOwner = [&] { ++told; };
    EXPECT_FALSE(c.Click(60));
    EXPECT_EQ(told, 0);
    c.Layout(CRect{0, 0, 300, 70});  // lower than its margins
    EXPECT_FALSE(c.Drawable());
    CRecordingDC dc;
    c.Paint(dc);
    EXPECT_TRUE(dc.Ops().empty());
    // A range that is not finite is never walked.
    DrawChartAxis(dc, 160, 40, 50, 0, 1e308 * 10, true, dc, 0, nullptr);
    DrawChartAxis(dc, 160, 40, 50, -1e300, 1e300, true, dc, 0, nullptr);
    EXPECT_LT(dc.Ops().size(), 100u);
}

TEST(BarChart, CategoryLabelsStandUnderTheirIntervalsAndTurnWhenNarrow) {
    const std::vector<std::string> labels = {"", "a", "b", "c", "d"};
    CBarChart c = Chart({1, 2, 3, 4});
    c.rangeLow = 0;
    c.rangeHigh = 4;
    c.categoryLabels = &labels;
    c.categoryCount = 5;
    LogFont font;
    font.height = 16;
    font.width = 8;
    CRecordingDC dc;
    dc.SelectFont(font);
    c.Paint(dc);
    // Four intervals of 50 pixels: "a" under the middle of the first, no minor tick.
    std::vector<std::string> texts = Ops(dc, {"TextOut"});
    const CSize a = dc.GetTextExtent("a");
    EXPECT_TRUE(Has(texts, "TextOut(" + std::to_string(50 + 25 - a.cx / 2) + ",165,\"a\")"));
    EXPECT_TRUE(Has(texts, "TextOut(" + std::to_string(200 + 25 - a.cx / 2) + ",165,\"d\")"));
    for (const std::string& op : Ops(dc, {"LineTo"})) EXPECT_NE(op.substr(op.size() - 5), ",162)") << op;
    EXPECT_FALSE(Has(Ops(dc, {"SelectFont"}), "SelectFont(14,0,400,900,\"Arial\")"));

    // Labels wider than an interval: the turned font, labels below the axis.
    const std::vector<std::string> wide = {"", "a long phenotype name", "b", "c", "d"};
    c.categoryLabels = &wide;
    CRecordingDC dc2;
    dc2.SelectFont(font);
    c.Paint(dc2);
    bool turned = false;
    for (const DcOp& op : dc2.Ops())
        if (op.name == "SelectFont" && op.text == "Arial" && op.args.size() > 3 && op.args[3] == 900) turned = true;
    EXPECT_TRUE(turned);
    texts = Ops(dc2, {"TextOut"});
    EXPECT_FALSE(texts.empty());
}

TEST(BarChart, CopyIsTheChartInGreyWithAFrameCoveringIt) {
    CBarChart c = Chart({1, 2, 3}, 1);
    CRecordingDC reference;  // 768 pixels over 203 mm
    CEnhMetaFile mf;
    ASSERT_TRUE(c.RecordCopy(reference, mf));
    EXPECT_EQ(mf.description, "Structure");
    // 300 x 200 pixels of 20300/768 hundredths of a millimetre, rounded up.
    EXPECT_EQ(mf.frame, (CRect{0, 0, 7930, 5287}));
    EXPECT_GE(mf.frame.right * 768.0, 300 * 20300.0);
    bool grey = false, blue = false;
    for (const DcOp& op : mf.ops)
        if (op.name == "SelectBrush" && op.args.size() >= 2) {
            grey = grey || static_cast<COLORREF>(op.args[1]) == CBarChart::kCopySeries0;
            blue = blue || static_cast<COLORREF>(op.args[1]) == CBarChart::kSeriesColors[0];
        }
    EXPECT_TRUE(grey);
    EXPECT_FALSE(blue);
    // Without data nothing is recorded.
    CBarChart empty;
    EXPECT_FALSE(empty.RecordCopy(reference, mf));
}

}  // namespace
