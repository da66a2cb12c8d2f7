// The graph window's plot without a window: the gathering of points from trait columns,
// the pixel layout, and the drawing recorded operation by operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "archive/formatnumber.h"
#include "framework/core/dc.h"
#include "framework/core/missing.h"
#include "graphs/graphplot.h"

namespace orv {
namespace {

constexpr double M = kMissingDouble;

struct Columns {
    std::vector<double> x, y;
    std::vector<int32_t> g;
    GraphColumns Get(int kind) const {
        GraphColumns c;
        c.n = static_cast<int>(x.size());
        c.x = x.data();
        c.y = y.data();
        c.group = g.data();
        c.groupKind = kind;
        return c;
    }
};

bool Has(const std::vector<std::string>& ops, const std::string& op) {
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

// ---------------------------------------------------------------- gathering and layout

// The rendering cases place the data on the whole plot area: their axes at the extents.
void AxesAtExtents(CGraphPlot& plot) {
    plot.axXMin = plot.xMin;
    plot.axXMax = plot.xMax;
    plot.axYMin = plot.yMin;
    plot.axYMax = plot.yMax;
}

TEST(GraphWindow, SexSeriesTakeRedGreenAndSilverInOrderOfFirstAppearanceByX) {
    // Sorted by X the codes appear as 2, 1, 3.
    Columns c{{3, 1, 2, 4}, {1, 2, 3, 4}, {1, 2, 1, 3}};
    CGraphPlot plot;
    ASSERT_EQ(plot.Gather(c.Get(0), 0), 4);
    ASSERT_EQ(plot.series.size(), 3u);
    EXPECT_EQ(plot.series[0].code, 2);
    EXPECT_EQ(plot.series[0].color, 20);
    EXPECT_EQ(plot.series[0].name, "2");
    EXPECT_EQ(plot.series[1].color, 2);
    EXPECT_EQ(plot.series[2].color, 28);
    EXPECT_EQ(plot.series[2].name, "3");
    for (const GraphSeries& s : plot.series) {
        EXPECT_EQ(s.symbol, 1);
        EXPECT_EQ(s.line, 2);
    }
    EXPECT_EQ(plot.SeriesOf(1), 1);
    EXPECT_EQ(plot.SeriesOf(3), 2);
    EXPECT_GE(plot.codeIndex.size(), 5u);
}

TEST(GraphWindow, GroupValueGivesOneGreenSeriesNamedByTheValue) {
    Columns c{{1, 2, 3, 4}, {1, 2, 3, 4}, {5, 7, 5, 99999999}};
    CGraphPlot plot;
    plot.groupValueName = "five";
    ASSERT_EQ(plot.Gather(c.Get(1), 5), 2);
    ASSERT_EQ(plot.series.size(), 1u);
    EXPECT_EQ(plot.series[0].name, "five");
    EXPECT_EQ(plot.series[0].color, 20);
    EXPECT_EQ(plot.xs[1], 1);
    EXPECT_EQ(plot.xs[2], 3);
}

TEST(GraphWindow, TextCodedSeriesAreNamedByTheirCodesAndNegativeCodesAreIndexed) {
    std::vector<std::string> names{"", "low", "high"};
    Columns c{{1, 2, 3}, {1, 2, 3}, {2, 0, 1}};
    GraphColumns cols = c.Get(3);
    cols.codeNames = &names;
    CGraphPlot plot;
    ASSERT_EQ(plot.Gather(cols, 0), 2);  // code 0 is missing
    EXPECT_EQ(plot.series[0].name, "high");
    EXPECT_EQ(plot.series[1].name, "low");

    Columns n{{1, 2, 3}, {1, 2, 3}, {-7, 4, -7}};
    CGraphPlot neg;
    ASSERT_EQ(neg.Gather(n.Get(1), 0), 3);
    EXPECT_EQ(neg.minCode, -7);
    EXPECT_EQ(neg.maxCode, 4);
    EXPECT_EQ(neg.SeriesOf(-7), 0);
    EXPECT_EQ(neg.SeriesOf(4), 1);
}

TEST(GraphWindow, MissingValuesAreDroppedAndSumsAreThoseOfTheKeptPoints) {
    // Kept: (4, 2), (1, 1), (2, 3) -> sorted by X (1,1), (2,3), (4,2).
    Columns c{{4, M, 1, 5, 2, 6}, {2, 1, 1, M, 3, 7}, {1, 1, 2, 1, 1, 99999999}};
    CGraphPlot plot;
    ASSERT_EQ(plot.Gather(c.Get(1), 0), 3);
    EXPECT_EQ(plot.xs[1], 1);
    EXPECT_EQ(plot.ys[1], 1);
    EXPECT_EQ(plot.xs[2], 2);
    EXPECT_EQ(plot.ys[2], 3);
    EXPECT_EQ(plot.xs[3], 4);
    EXPECT_EQ(plot.rows[3], 0);
    EXPECT_EQ(plot.xMin, 1);
    EXPECT_EQ(plot.xMax, 4);
    EXPECT_EQ(plot.yMin, 1);
    EXPECT_EQ(plot.yMax, 3);
    EXPECT_DOUBLE_EQ(plot.meanSq, 14.0 / 3.0);                                   // (1 + 9 + 4) / 3
    EXPECT_DOUBLE_EQ(plot.lh0, -1.5 * (std::log(6.2834 * 14.0 / 3.0) + 1.0));
    EXPECT_DOUBLE_EQ(plot.tss, 2.0);                                              // mean 2: 1 + 1 + 0
    // The axes reach 3 % of the extent beyond it on each side: X 1..4, Y 1..3.
    EXPECT_DOUBLE_EQ(plot.axXMin, 0.91);
    EXPECT_DOUBLE_EQ(plot.axXMax, 4.09);
    EXPECT_DOUBLE_EQ(plot.axYMin, 0.94);
    EXPECT_DOUBLE_EQ(plot.axYMax, 3.06);

    Columns text{{1, 2}, {1, 2}, {1, 1}};
    GraphColumns notNumeric = text.Get(0);
    notNumeric.yNumeric = false;
    CGraphPlot none;
    EXPECT_EQ(none.Gather(notNumeric, 0), 0);
    EXPECT_EQ(none.meanSq, 0);
}

TEST(GraphWindow, LayoutPlacesTheDataAndResizingKeepsIntervalLengths) {
    Columns c{{1, 2, 5}, {10, 20, 50}, {1, 1, 1}};
    CGraphPlot plot;
    plot.Gather(c.Get(0), 0);
    AxesAtExtents(plot);
    plot.LayoutCreate(500, 400);
    EXPECT_EQ(plot.plotLeft, 60);
    EXPECT_EQ(plot.plotTop, 50);
    EXPECT_EQ(plot.plotWidth, 400);
    EXPECT_EQ(plot.plotHeight, 300);
    EXPECT_EQ(plot.dataWidth, 400);
    EXPECT_EQ(plot.itemWidth[0], 400);
    EXPECT_DOUBLE_EQ(plot.intervalLen[0], 4.0);
    EXPECT_EQ(plot.HeaderRect(), (CRect{60, 30, 460, 50}));

    // Two intervals of 1 and 3 X units; the axis widened to 0..9 halves the data's width.
    plot.intervalLen[0] = 1.0;
    plot.intervalLen[1] = 3.0;
    plot.axXMin = 0;
    plot.axXMax = 8;
    plot.LayoutSize(840, 400);  // plot width 740
    EXPECT_EQ(plot.dataWidth, 370);
    EXPECT_EQ(plot.dataLeft, 60 + 92);  // 1/8 of 740, truncated
    EXPECT_DOUBLE_EQ(plot.intervalLen[0], 1.0);
    EXPECT_DOUBLE_EQ(plot.intervalLen[1], 3.0);
    EXPECT_EQ(plot.itemWidth[0], 92);   // 1 / (4/370)
    EXPECT_EQ(plot.itemWidth[1], 277);  // 3 / (4/370) = 277.5
}

TEST(GraphWindow, ZeroRangeIsWidenedAndLayoutStaysFinite) {
    Columns c{{3, 3, 3}, {1, 2, 3}, {1, 1, 1}};
    CGraphPlot plot;
    plot.Gather(c.Get(0), 0);
    EXPECT_LT(plot.axXMin, 3);
    EXPECT_GT(plot.axXMax, 3);
    plot.LayoutCreate(500, 400);
    EXPECT_TRUE(std::isfinite(plot.unitsPerPixel));
    for (int w : plot.itemWidth) EXPECT_GE(w, 0);
    CRecordingDC dc;
    plot.DrawPlot(dc, {});
    EXPECT_FALSE(dc.Ops().empty());
}

// ---------------------------------------------------------------- rendering

// Points (1,10), (3,30), (5,50) on a 500 x 400 client: X(u) = 60 + 100 (u - 1),
// Y(v) = 350 - trunc(7.5 (v - 10)).
CGraphPlot Fixture() {
    Columns c{{1, 3, 5}, {10, 30, 50}, {1, 2, 1}};
    CGraphPlot plot;
    plot.traitName = "Height";
    plot.covarName = "Age";
    plot.title = "T";
    plot.Gather(c.Get(0), 0);
    AxesAtExtents(plot);
    plot.LayoutCreate(500, 400);
    return plot;
}

std::vector<std::string> Texts(const CRecordingDC& dc) {
    std::vector<std::string> out;
    for (const DcOp& op : dc.Ops())
        if (op.name == "TextOut") out.push_back(op.text);
    return out;
}

TEST(GraphRender, TickStepsFollowTheRange) {
    struct Case { double range, step; } cases[] = {{2.5, 1.0}, {100.0, 20.0}, {40.0, 10.0}, {0.3, 0.1},
                                                   {0.0, 1.0}, {-2.0, 1.0}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(CGraphPlot::TickStep(c.range), c.step) << c.range;
}

TEST(GraphRender, TicksLabelsAndTitles) {
    CGraphPlot plot = Fixture();
    plot.axXMin = 0.7;
    plot.axXMax = 3.2;
    plot.LayoutSize(500, 400);
    CRecordingDC dc;
    plot.DrawPlot(dc, GraphDrawContext{true, -1, -1, false, &FormatNumber});
    const auto ops = dc.OpStrings({"TextOut", "LineTo", "MoveTo"});
    // X ticks at 1, 2, 3: x = 60 + trunc((k - 0.7) / 2.5 * 400).
    for (auto [x, label] : {std::pair{108, " 1 "}, {268, " 2 "}, {428, " 3 "}}) {
        EXPECT_TRUE(Has(ops, "LineTo(" + std::to_string(x) + ",355)")) << x;
        EXPECT_TRUE(Has(ops, "TextOut(" + std::to_string(x) + ",356,\"" + label + "\")")) << x;
    }
    EXPECT_FALSE(Has(ops, "TextOut(588,356,\" 4 \")"));
    // Y labels lose their leading blank: range 10..50, step 10 -> 10, 20, 30, 40.
    const auto texts = Texts(dc);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "20 "), texts.end());
    EXPECT_TRUE(Has(ops, "TextOut(260,370,\"Age\")"));
    EXPECT_TRUE(Has(ops, "TextOut(60,10,\"T\")"));
    // Minor ticks every 0.1: the first at 0.7, 2 pixels long.
    EXPECT_TRUE(Has(ops, "LineTo(60,352)"));
    // Rotated Y title.
    bool rotated = false;
    for (const DcOp& op : dc.Ops())
        if (op.name == "SelectFont" && op.args[3] == 900) rotated = true;
    EXPECT_TRUE(rotated);
}

TEST(GraphRender, GridsOnlyWhenAsked) {
    CGraphPlot plot = Fixture();
    CRecordingDC none;
    plot.DrawPlot(none, {});
    const std::string grey = "SelectPen(0,1," + std::to_string(RGB(129, 129, 129)) + ")";
    const std::string light = "SelectPen(0,1," + std::to_string(RGB(200, 200, 200)) + ")";
    EXPECT_FALSE(Has(none.OpStrings(), grey));
    plot.gridX = 2;
    plot.gridY = 1;
    CRecordingDC both;
    plot.DrawPlot(both, {});
    const auto ops = both.OpStrings();
    EXPECT_TRUE(Has(ops, grey));
    EXPECT_TRUE(Has(ops, light));
    // X ticks step 1 from 1: main grid at x = 60 + 100 (k - 1) from bottom to top.
    EXPECT_TRUE(Has(ops, "LineTo(160,50)"));
    // Minor X grid one pixel left of 1.1 (x = 70).
    EXPECT_TRUE(Has(ops, "MoveTo(69,350)"));
}

TEST(GraphRender, StatisticsLineOnlyWithACurveAndACaption) {
    CGraphPlot plot = Fixture();
    plot.nIntervals = 1;
    plot.type = 0;
    plot.caption = "C";
    plot.R = 0.5;
    plot.R0 = kMissingDouble;
    plot.lh = -12.5;
    CRecordingDC dc;
    plot.DrawPlot(dc, {});
    const auto ops = dc.OpStrings({"TextOut"});
    // Recording text: 8 pixels a character at height 16; "R = 0.5000" is 80 wide.
    EXPECT_TRUE(Has(ops, "TextOut(60,385,\"R = 0.5000\")"));
    EXPECT_TRUE(Has(ops, "TextOut(150,385,\"LH = -12.5000\")"));
    // A polynomial shows its interval header above the plot: the caption stands on the
    // title's line, clear of it.
    EXPECT_TRUE(Has(ops, "TextOut(460,10,\"C\")"));

    plot.R0 = 0.25;
    CRecordingDC withR0;
    plot.DrawPlot(withR0, {});
    EXPECT_TRUE(Has(withR0.OpStrings(), "TextOut(150,385,\"R0 = 0.2500\")"));
    EXPECT_TRUE(Has(withR0.OpStrings(), "TextOut(248,385,\"LH = -12.5000\")"));

    plot.caption.clear();
    CRecordingDC noCaption;
    plot.DrawPlot(noCaption, {});
    for (const std::string& t : Texts(noCaption)) EXPECT_EQ(t.find("R = "), std::string::npos);
    EXPECT_EQ(plot.showStats, 0);
}

TEST(GraphRender, SymbolShapes) {
    struct Case { int symbol; std::vector<std::string> ops; } cases[] = {
        {0, {"Ellipse(8,18,12,22)"}},
        {1, {"Ellipse(7,17,13,23)"}},
        {2, {"Rectangle(7,17,13,23)"}},
        {3, {"Polygon(6,22,14,22,10,16)"}},
        {4, {"Polygon(10,24,6,18,14,18)"}},
        {5, {"Polygon(10,24,6,20,10,16,14,20)"}},
        {6, {"MoveTo(10,17)", "LineTo(10,24)", "MoveTo(7,20)", "LineTo(14,20)"}},
        {7, {"MoveTo(10,16)", "LineTo(10,24)", "MoveTo(6,18)", "LineTo(14,22)", "MoveTo(14,18)", "LineTo(6,22)"}},
    };
    for (const Case& c : cases) {
        CRecordingDC dc;
        CGraphPlot::DrawSymbol(dc, c.symbol, 10, 20);
        EXPECT_EQ(dc.OpStrings(), c.ops) << c.symbol;
    }
}

TEST(GraphRender, PointsTakeTheirSeriesPenAndSymbol) {
    CGraphPlot plot = Fixture();
    CRecordingDC dc;
    plot.DrawPlot(dc, {});
    const auto ops = dc.OpStrings();
    const std::string red = "SelectPen(0,1," + std::to_string(RGB(255, 0, 0)) + ")";
    const std::string green = "SelectPen(0,1," + std::to_string(RGB(0, 255, 0)) + ")";
    // (3,30) of sex 2 at (260, 200), green; (5,50) of sex 1 at (460, 50), red.
    const auto at = [&](const std::string& op) { return std::find(ops.begin(), ops.end(), op) - ops.begin(); };
    EXPECT_EQ(at("Ellipse(257,197,263,203)") - 1, at(green));
    EXPECT_TRUE(Has(ops, "Ellipse(457,47,463,53)"));
    EXPECT_EQ(ops[static_cast<size_t>(at("Ellipse(457,47,463,53)") - 1)], red);
}

TEST(GraphRender, PickedPointIsTheLaterOneWithinThreePixels) {
    Columns c{{1, 1.02, 5}, {10, 10, 50}, {1, 1, 1}};
    CGraphPlot plot;
    plot.Gather(c.Get(0), 0);
    AxesAtExtents(plot);
    plot.LayoutCreate(500, 400);  // (1,10) at (60,350), (1.02,10) at (62,350)
    plot.pickX = 61;
    plot.pickY = 352;
    CRecordingDC dc;
    plot.DrawPlot(dc, {});
    EXPECT_EQ(plot.picked, 2);
    EXPECT_TRUE(Has(dc.OpStrings(), "Rectangle(55,343,67,355)"));
    plot.pickX = 66;  // 4 pixels from the second point: none
    plot.DrawPlot(dc, {});
    EXPECT_EQ(plot.picked, -1);
}

TEST(GraphRender, SelectedPedigreeIsCircledInItsMode) {
    CGraphPlot plot = Fixture();
    CRecordingDC off;
    plot.DrawPlot(off, GraphDrawContext{true, 1, 2, false, nullptr});
    EXPECT_EQ(plot.nMarked, 2);  // rows 1 and 2: (3,30) and (5,50)
    EXPECT_FALSE(Has(off.OpStrings(), "Ellipse(255,195,265,205)"));
    CRecordingDC on;
    plot.DrawPlot(on, GraphDrawContext{true, 1, 2, true, nullptr});
    const auto ops = on.OpStrings();
    EXPECT_TRUE(Has(ops, "Ellipse(255,195,265,205)"));
    EXPECT_TRUE(Has(ops, "Ellipse(455,45,465,55)"));
    EXPECT_FALSE(Has(ops, "Ellipse(55,345,65,355)"));
}

TEST(GraphRender, BreakLinesOptimisedBreaksAndZeroLines) {
    Columns c{{-1, 1, 3}, {-10, 10, 30}, {1, 1, 1}};
    CGraphPlot plot;
    plot.Gather(c.Get(0), 0);
    AxesAtExtents(plot);
    plot.LayoutCreate(500, 400);  // X(u) = 60 + 100 (u + 1), Y(v) = 350 - 7.5 (v + 10)
    plot.type = 0;
    plot.nIntervals = 3;
    plot.breaks[0] = -1;
    plot.breaks[1] = -0.99;   // 0.0025 of the range from the start: no line
    plot.breaks[2] = 1;
    for (int i = 3; i <= kMaxCurveIntervals; ++i) plot.breaks[i] = 3;
    plot.nOptBreaks = 1;
    plot.optBreak[0] = 2;
    plot.optBreakErr[0] = 0.5;
    CRecordingDC dc;
    plot.DrawPlot(dc, {});
    const auto ops = dc.OpStrings({"MoveTo", "LineTo"});
    EXPECT_TRUE(Has(ops, "MoveTo(260,50)"));
    EXPECT_TRUE(Has(ops, "LineTo(260,350)"));
    EXPECT_FALSE(Has(ops, "MoveTo(61,50)"));
    EXPECT_TRUE(Has(ops, "MoveTo(210,350)"));  // 1 - 0.5
    EXPECT_TRUE(Has(ops, "LineTo(310,350)"));  // 1 + 0.5
    // Zero lines: Y = 0 at 275, X = 0 at 160.
    EXPECT_TRUE(Has(ops, "LineTo(460,275)"));
    EXPECT_TRUE(Has(ops, "MoveTo(160,50)"));
}

// The caption stands clear of the interval header: with the header shown (polynomial and
// growth curve, not in a subgroup graph) on the title's line, right-aligned, or after a title
// too long to leave room; without it, right-aligned in the row above the plot.
TEST(GraphRender, CaptionStandsClearOfTheIntervalHeader) {
    const std::string poly = "Approximation: Polynomial on intervals (1)";  // 42 characters, 336 pixels
    struct Case {
        const char* what;
        int type, mode;
        std::string title;
        int x, y;
        unsigned align;
    } cases[] = {
        {"polynomial", 0, 0, "T", 460, 10, TA_RIGHT},
        {"growth curve", 9, 0, "T", 460, 10, TA_RIGHT},
        {"a long title", 0, 0, "Height against Cholesterol", 60 + 26 * 8 + 10, 10, TA_LEFT},
        {"empirical: no header", 4, 0, "T", 460, 30, TA_RIGHT},
        {"subgroup graph: no header", 0, 2, "T", 460, 30, TA_RIGHT},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        CGraphPlot plot = Fixture();
        plot.type = k.type;
        plot.mode = k.mode;
        plot.title = k.title;
        plot.caption = poly;
        plot.nIntervals = 1;
        plot.LayoutSize(500, 400);
        CRecordingDC dc;
        plot.DrawPlot(dc, {});
        const DcOp* shown = nullptr;
        unsigned align = 0;
        for (const DcOp& op : dc.Ops()) {
            if (op.name == "SetTextAlign") align = static_cast<unsigned>(op.args[0]);
            if (op.name == "TextOut" && op.text == poly) {
                shown = &op;
                break;
            }
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->args[0], k.x);
        EXPECT_EQ(shown->args[1], k.y);
        EXPECT_EQ(align & (TA_LEFT | TA_RIGHT | TA_CENTER), k.align);
        // Its whole box (16 pixels high, 8 a character) is off the header where the header shows.
        const int width = static_cast<int>(poly.size()) * 8;
        const int left = k.align == TA_RIGHT ? k.x - width : k.x;
        const CRect header = plot.HeaderRect();
        const bool overlaps = left < header.right && left + width > header.left && k.y < header.bottom &&
                              k.y + 16 > header.top;
        if (plot.HeaderShown()) EXPECT_FALSE(overlaps);
        EXPECT_EQ(plot.HeaderShown(), k.type != 4 && k.mode != 2);
    }
}

// The bars of searched break points: a known error gives its bar; one wider than the axis
// stops at the frame; an unknown one, or a break point that no longer bounds an interval (a
// logistic after its intervals were reset), gives none.
TEST(GraphRender, BreakPointErrorBarsStayInsideThePlot) {
    struct Case {
        const char* what;
        int nIntervals, optBreak;
        double error;
        int from, to;  // -1: no bar
    } cases[] = {
        {"known", 3, 2, 0.5, 210, 310},
        {"wider than the axis", 3, 2, 1e5, 60, 460},
        {"missing", 3, 2, kMissingDouble, -1, -1},
        {"not finite", 3, 2, std::numeric_limits<double>::infinity(), -1, -1},
        {"the interval is gone", 1, 2, 0.5, -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Columns c{{-1, 1, 3}, {-10, 10, 30}, {1, 1, 1}};
        CGraphPlot plot;
        plot.Gather(c.Get(0), 0);
        AxesAtExtents(plot);
        plot.LayoutCreate(500, 400);  // X(u) = 60 + 100 (u + 1); the plot's bottom at 350
        plot.type = 3;
        plot.nIntervals = k.nIntervals;
        plot.breaks[0] = -1;
        plot.breaks[1] = 0;
        plot.breaks[2] = 1;
        for (int i = 3; i <= kMaxCurveIntervals; ++i) plot.breaks[i] = 3;
        plot.nOptBreaks = 1;
        plot.optBreak[0] = k.optBreak;
        plot.optBreakErr[0] = k.error;
        CRecordingDC dc;
        plot.DrawPlot(dc, {});
        // A bar is a move and a line rightwards along the bottom edge (the Y axis's ticks
        // there run leftwards).
        std::vector<std::pair<int, int>> bars;
        const std::vector<DcOp> ops(dc.Ops().begin(), dc.Ops().end());
        for (size_t i = 0; i + 1 < ops.size(); ++i)
            if (ops[i].name == "MoveTo" && ops[i + 1].name == "LineTo" && ops[i].args[1] == 350 &&
                ops[i + 1].args[1] == 350 && ops[i + 1].args[0] > ops[i].args[0])
                bars.push_back({ops[i].args[0], ops[i + 1].args[0]});
        if (k.from < 0) EXPECT_TRUE(bars.empty());
        else EXPECT_EQ(bars, (std::vector<std::pair<int, int>>{{k.from, k.to}}));
    }
}

TEST(GraphRender, CurveFollowsThePolynomialAtEveryStep) {
    CGraphPlot plot = Fixture();
    // y = 10 + 10 (x - 1) on 1..3, continuing with slope 5 on 3..5.
    plot.type = 0;
    plot.nIntervals = 2;
    plot.breaks[0] = 1;
    plot.breaks[1] = 3;
    plot.breaks[2] = 5;
    plot.powers[0] = plot.powers[1] = 1;
    plot.coef[1] = 10;
    plot.coef[2] = 10;
    plot.coef[3] = 5;
    CRecordingDC dc;
    plot.DrawPlot(dc, {});
    std::vector<std::string> lines;
    bool started = false;
    for (const DcOp& op : dc.Ops()) {
        if (op.ToString() == "MoveTo(60,350)") started = true, lines.clear();
        else if (started && op.name == "LineTo") lines.push_back(op.ToString());
    }
    std::vector<std::string> expected;
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 200; ++j) {
            const double t = 1 + j * 0.02;
            if (t < plot.breaks[i - 1] || t > plot.breaks[i]) continue;
            const double v = t <= 3 ? 10 + 10 * (t - 1) : 30 + 5 * (t - 3);
            const int x = 60 + static_cast<int>((t - 1) / 4 * 400);
            const int y = 350 - static_cast<int>((v - 10) / 40 * 300);
            expected.push_back("LineTo(" + std::to_string(x) + "," + std::to_string(y) + ")");
        }
    EXPECT_EQ(lines, expected);
    EXPECT_GE(expected.size(), 200u);
}

}  // namespace
}  // namespace orv
