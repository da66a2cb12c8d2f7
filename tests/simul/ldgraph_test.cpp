// The linkage-disequilibrium graph without its window: the windows a marker set opens (one
// per run of a chromosome), the cell labels, the colour scale and its classes, the layout of
// a client size (numbers worked by hand from the integer rules), the distance axis (step,
// enlargement, millions, none without positions) and the diamonds painted (geometry, depth
// cut at the run's end, missing pairs white and unlabelled).
//
// The recording device measures a character as the font's width (half its height without
// one) and a line as the font's height: a name of 2 characters in the measuring font
// (Arial 16 x 7) is 14 x 16, so nameBand = 24 and minCell = 19.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "framework/core/missing.h"
#include "simul/ldgraphlayout.h"
#include "simul/markersetdoc.h"

namespace {

using namespace orv;

struct M {
    const char* name;
    const char* chromosome;
    double position;
};

class LdGraph : public ::testing::Test {
protected:
    CMarkerSetDoc doc;
    CRecordingDC dc;

    void Markers(const std::vector<M>& markers) {
        for (const M& m : markers) {
            auto c = std::make_unique<CMarker>();
            c->m_strName = m.name;
            c->m_strSecondName = m.chromosome;
            c->m_dPosition = m.position;
            doc.markerList.push_back(std::move(c));
        }
    }
    // Tables of the depth, every cell `fill` (the measure's own table given by cell).
    void Tables(int32_t depth, float fill) {
        doc.ldDepth = depth;
        const std::vector<float> row(static_cast<size_t>(depth), fill);
        doc.ldDPrime.assign(doc.LDRows(), row);
        doc.ldPValue.assign(doc.LDRows(), row);
        doc.ldRSquare.assign(doc.LDRows(), row);
        doc.ldRowsDone = static_cast<int32_t>(doc.LDRows());
    }
    // Four markers "M1".."M4" on "1" at 10, 11, 12.5 and 13 million.
    void FourMarkers() {
        Markers({{"M1", "1", 1e7}, {"M2", "1", 1.1e7}, {"M3", "1", 1.25e7}, {"M4", "1", 1.3e7}});
    }
    CLDGraphPlot Plot(int32_t first, int32_t last, int32_t measure) {
        CLDGraphPlot p;
        p.Create(doc, first, last, measure, dc);
        return p;
    }
    static std::vector<const DcOp*> OpsNamed(const CRecordingDC& d, const std::string& name) {
        std::vector<const DcOp*> ops;
        for (const DcOp& op : d.Ops())
            if (op.name == name) ops.push_back(&op);
        return ops;
    }
    static std::vector<std::string> Texts(const CRecordingDC& d) {
        std::vector<std::string> t;
        for (const DcOp* op : OpsNamed(d, "TextOut")) t.push_back(op->text);
        return t;
    }
};

TEST_F(LdGraph, AWindowPerRunOfTwoOrMoreMarkersOfOneChromosome) {
    Markers({{"a", "1", 1}, {"b", "1", 2}, {"c", "1", 3}, {"d", "1", 4}, {"e", "2", 1}, {"f", "2", 2},
             {"g", "2", 3}, {"h", "3", 1}, {"i", "1", 9}, {"j", "1", 10}});
    const int32_t client[4] = {0, 0, 1000, 800};
    const auto plans = PlanLDGraphs(doc, kLDPValue, client);
    // "3" has one marker; the second run of "1" is a window of its own.
    ASSERT_EQ(plans.size(), 3u);
    struct Want {
        const char* title;
        int32_t first, last;
        CRect rect;
    };
    const Want want[] = {{"Set 1 (P-Value)", 0, 3, {30, 30, 690, 558}},
                         {"Set 2 (P-Value)", 4, 6, {60, 60, 720, 588}},
                         {"Set 1 (P-Value)", 8, 9, {90, 90, 750, 618}}};
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(plans[k].title, want[k].title);
        EXPECT_EQ(plans[k].firstMarker, want[k].first);
        EXPECT_EQ(plans[k].lastMarker, want[k].last);
        EXPECT_EQ(plans[k].rect, want[k].rect);
    }
    EXPECT_EQ(LDGraphTitle("1", kLDDPrime), "Set 1 (D-Prime)");
    EXPECT_EQ(LDGraphTitle("X", kLDRSquare), "Set X (R-Square)");

    CMarkerSetDoc lonely;
    for (const char* c : {"1", "2", "3"}) {
        auto m = std::make_unique<CMarker>();
        m->m_strSecondName = c;
        lonely.markerList.push_back(std::move(m));
    }
    EXPECT_TRUE(PlanLDGraphs(lonely, kLDDPrime, client).empty());
}

TEST_F(LdGraph, CellLabels) {
    struct Case {
        float v;
        int32_t measure;
        const char* label;
    };
    const Case cases[] = {
        {0.123f, kLDDPrime, ".123"},   {1.0f, kLDDPrime, "1"},        {0.9996f, kLDDPrime, "1"},
        {0.0f, kLDRSquare, ".000"},    {0.5f, kLDRSquare, ".500"},    {0.05f, kLDPValue, ".050"},
        {1.0f, kLDPValue, "1"},        {0.001f, kLDPValue, ".001"},   {0.0004f, kLDPValue, "4.0e-4"},
        {0.00099f, kLDPValue, "9.9e-4"}, {2.5e-5f, kLDPValue, "2.5e-5"}, {1e-7f, kLDPValue, "<1.e-7"},
        {1.5e-7f, kLDPValue, "1.5e-7"}, {0.0004f, kLDDPrime, ".000"}, {kMissingFloat, kLDDPrime, ""},
        {kMissingFloat, kLDPValue, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(LDCellLabel(c.v, c.measure), c.label) << c.v << " measure " << c.measure;
}

TEST_F(LdGraph, ScaleBrushesAndClasses) {
    FourMarkers();
    Tables(3, 0.5f);
    // The brushes: RGB(255, g, g), g from 230 down to 5 by 25.
    const CLDGraphPlot d = Plot(0, 3, kLDDPrime);
    ASSERT_EQ(d.brushes.size(), 10u);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(d.brushes[static_cast<size_t>(k)], RGB(255, 230 - 25 * k, 230 - 25 * k));
    // D' and r-square: from 1/11 to 1 in classes of 1/11, so class = floor(11 v - 1).
    EXPECT_DOUBLE_EQ(d.scaleLow, 1.0 / 11.0);
    EXPECT_NEAR(d.classWidth, 1.0 / 11.0, 1e-12);
    struct Case {
        float v;
        int32_t k;
    };
    for (const Case c : {Case{0.09f, -1}, Case{0.1f, 0}, Case{0.123f, 0}, Case{0.5f, 4}, Case{0.8f, 7},
                         Case{0.95f, 9}, Case{1.0f, 9}, Case{kMissingFloat, -1}})
        EXPECT_EQ(d.ClassOf(c.v), c.k) << c.v;

    // P-values on -ln v from -ln 0.05 up to the largest shown: 1e-7 in row 1.
    doc.ldPValue[0] = {0.05f, 0.0004f, 0.01f};
    doc.ldPValue[1] = {1e-7f, 0.2f, kMissingFloat};
    doc.ldPValue[2] = {0.3f, 0.3f, 0.3f};
    const CLDGraphPlot p = Plot(0, 3, kLDPValue);
    const double low = -std::log(0.05), top = -std::log(static_cast<double>(1e-7f));
    EXPECT_DOUBLE_EQ(p.scaleLow, low);
    EXPECT_NEAR(p.classWidth, (top - low) / 10, 1e-12);
    // 0.0004: -ln = 7.824, (7.824 - 2.996) / 1.3122 = 3.68; 0.01: 4.605 -> 1.23.
    for (const Case c : {Case{0.05f, -1}, Case{0.2f, -1}, Case{0.0004f, 3}, Case{0.01f, 1}, Case{1e-7f, 9},
                         Case{kMissingFloat, -1}})
        EXPECT_EQ(p.ClassOf(c.v), c.k) << c.v;

    // Nothing below 0.05 among the shown pairs: the top is below the threshold, nothing coloured.
    for (auto& row : doc.ldPValue) std::fill(row.begin(), row.end(), 0.5f);
    const CLDGraphPlot none = Plot(0, 3, kLDPValue);
    EXPECT_LT(none.classWidth, 0.0);
    EXPECT_EQ(none.ClassOf(0.5f), -1);
    EXPECT_EQ(none.ClassOf(0.9f), -1);
}

TEST_F(LdGraph, CreationMeasuresNamesAndCutsTheDepthAtTheRun) {
    Markers({{"M1", "1", -1}, {"LONGNAME", "1", -1}, {"M3", "1", -1}, {"M4", "1", -1}, {"X1", "2", -1}});
    Tables(10, 0.5f);
    const CLDGraphPlot p = Plot(0, 3, kLDDPrime);
    EXPECT_EQ(p.markerCount, 4);
    EXPECT_EQ(p.minCell, 19);               // 16 + 3
    EXPECT_EQ(p.nameBand, 8 * 7 + 10);      // the widest name of the run
    EXPECT_EQ(p.bandDepth, 3);              // depth 10, four markers
    EXPECT_EQ(p.firstPosition, -1.0);
    EXPECT_EQ(p.lastPosition, -1.0);
    EXPECT_EQ(p.margin, 25);
    EXPECT_EQ(p.axisBand, 25);
    EXPECT_EQ(p.classCount, 10);
    EXPECT_EQ(Plot(3, 4, kLDDPrime).bandDepth, 1);
}

TEST_F(LdGraph, LayoutWorkedByHand) {
    // Names of 2 characters: nameBand 24, minCell 19; A = H - 50 - 75 - 24 = H - 149.
    struct Case {
        int markers, depth, w, h;
        int minCell, matrixWidth, matrixHeight, cellWidth, hSlack, vSlack;
    };
    const Case cases[] = {
        // Roomy: inner 450, band (4 x 450) / 4 / 2 = 225 within A = 251.
        {4, 10, 500, 400, 19, 450, 225, 112, 0, 26},
        // Too high for A = 151: width 151 x 2 x 4 / 4 = 302, height 151, cells 75.
        {4, 10, 500, 300, 19, 302, 151, 75, 148, 0},
        // Too low for any band (A = 1): the width falls to its minimum 19 x 4.
        {4, 10, 500, 150, 19, 76, 38, 19, 374, -37},
        // Narrow: 50 / 4 = 12 below 21 gives cells of 15, wider than the window.
        {4, 10, 100, 400, 15, 60, 30, 15, -10, 221},
        // 80 / 4 = 20 below 21 but above 15: minCell 20, the width at its minimum.
        {4, 10, 130, 400, 20, 80, 40, 20, 0, 211},
        // Three markers, depth 2, A = 51: width 51 x 2 x 3 / 3 = 102, height 3 x 102 / 3 / 2 = 51.
        {3, 2, 317, 200, 19, 102, 51, 34, 165, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.markers << " markers " << c.w << " x " << c.h);
        CMarkerSetDoc set;
        for (int k = 0; k < c.markers; ++k) {
            auto m = std::make_unique<CMarker>();
            m->m_strName = "M" + std::to_string(k + 1);
            m->m_strSecondName = "1";
            set.markerList.push_back(std::move(m));
        }
        set.ldDepth = c.depth;
        CLDGraphPlot p;
        p.Create(set, 0, c.markers - 1, kLDDPrime, dc);
        p.Layout(c.w, c.h);
        EXPECT_EQ(p.minCell, c.minCell);
        EXPECT_EQ(p.matrixWidth, c.matrixWidth);
        EXPECT_EQ(p.matrixHeight, c.matrixHeight);
        EXPECT_EQ(p.cellWidth, c.cellWidth);
        EXPECT_EQ(p.horizontalSlack, c.hSlack);
        EXPECT_EQ(p.verticalSlack, c.vSlack);
        EXPECT_GE(p.cellWidth, 15);
    }
}

TEST_F(LdGraph, CellsNeverBelowFifteenPixels) {
    Markers({});
    for (int k = 0; k < 40; ++k) Markers({{"rs1", "1", static_cast<double>(k)}});
    Tables(5, 0.5f);
    CLDGraphPlot p = Plot(0, 39, kLDDPrime);
    for (int w : {1, 50, 300, 600, 700, 900}) {
        for (int h : {10, 200, 700}) {
            p.Layout(w, h);
            EXPECT_GE(p.cellWidth, 15) << w << " x " << h;
            EXPECT_GE(p.matrixWidth, 15 * 40) << w << " x " << h;
        }
    }
}

TEST_F(LdGraph, AxisStepRule) {
    // A wide window (cells 475, 475 pixels between the two slots) needs no enlargement: the step is 10^int(log10(R / 2)), a tenth of that when R / step < 2.
    struct Case {
        double first, last;
        double step;
        std::vector<double> ticks;
    };
    const Case cases[] = {
        {0, 2.5, 1, {1, 2}},
        {0, 20, 10, {10}},
        {5, 95, 10, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        // log10(0.05) = -1.3 truncates to -1: step 0.1, R / step = 1, so 0.01.
        {0, 0.1, 0.01, {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.1}},
        {1e7, 1.3e7, 1e6, {1.1e7, 1.2e7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " .. " << c.last);
        CMarkerSetDoc set;
        for (double pos : {c.first, c.last}) {
            auto m = std::make_unique<CMarker>();
            m->m_strName = "M1";
            m->m_strSecondName = "1";
            m->m_dPosition = pos;
            set.markerList.push_back(std::move(m));
        }
        CLDGraphPlot p;
        p.Create(set, 0, 1, kLDDPrime, dc);
        p.Layout(1000, 600);
        ASSERT_EQ(p.cellWidth, 475);
        const LDAxis a = p.Axis(dc);
        ASSERT_TRUE(a.shown);
        EXPECT_EQ(a.enlargements, 0);
        EXPECT_NEAR(a.step, c.step, c.step * 1e-9);
        ASSERT_LE(a.ticks.size(), c.ticks.size());
        // The last tick of 0.1 in steps of 0.01 lies on the end by rounding: 10 x 0.01 is
        // just below 0.1, so it may be drawn.
        ASSERT_GE(a.ticks.size() + 1, c.ticks.size());
        for (size_t k = 0; k < a.ticks.size(); ++k) EXPECT_NEAR(a.ticks[k].value, c.ticks[k], c.step * 1e-9);
    }
}

TEST_F(LdGraph, AxisTicksLabelsAndEnlargement) {
    FourMarkers();
    Tables(3, 0.5f);
    CLDGraphPlot p = Plot(0, 3, kLDDPrime);
    // 500 x 400: cells 112, the axis runs from 25 + 56 over 450 - 112 = 338 pixels.
    p.Layout(500, 400);
    LDAxis a = p.Axis(dc);
    ASSERT_TRUE(a.shown);
    EXPECT_TRUE(a.millions);
    EXPECT_EQ(a.enlargements, 0);  // 1e6 / 3e6 x 338 = 112.7 holds " 1.3e+7" (49 pixels)
    EXPECT_EQ(a.labelTop, 26);
    EXPECT_EQ(a.labelBottom, 42);
    EXPECT_EQ(a.lineY, 48);
    ASSERT_EQ(a.ticks.size(), 2u);
    EXPECT_EQ(a.ticks[0].label, " 11 ");
    EXPECT_EQ(a.ticks[1].label, " 12 ");
    EXPECT_EQ(a.ticks[0].x, 81 + 112);  // 81 + 338 / 3
    EXPECT_EQ(a.ticks[1].x, 81 + 225);  // 81 + 2 x 338 / 3

    // Narrow (cells 15, 45 pixels): 1e6 gives 15 pixels, under the 49 of " 1.3e+7"; 1.5e6
    // gives 22.5, under the 28 of " 13 "; 2.25e6 gives 33.75 and holds it. One tick, at
    // 11.25 million: 25 + 7 + 1.25 / 3 x 45 = 50.75.
    p.Layout(100, 400);
    ASSERT_EQ(p.cellWidth, 15);
    a = p.Axis(dc);
    EXPECT_EQ(a.enlargements, 2);
    EXPECT_DOUBLE_EQ(a.step, 2.25e6);
    ASSERT_EQ(a.ticks.size(), 1u);
    EXPECT_EQ(a.ticks[0].label, " 11.25 ");
    EXPECT_EQ(a.ticks[0].x, 50);

    // Below ten million the labels are the positions themselves.
    CMarkerSetDoc cm;
    for (double pos : {0.0, 0.5, 1.0, 2.5}) {
        auto m = std::make_unique<CMarker>();
        m->m_strName = "M1";
        m->m_strSecondName = "1";
        m->m_dPosition = pos;
        cm.markerList.push_back(std::move(m));
    }
    CLDGraphPlot q;
    q.Create(cm, 0, 3, kLDDPrime, dc);
    q.Layout(500, 400);
    a = q.Axis(dc);
    EXPECT_FALSE(a.millions);
    ASSERT_EQ(a.ticks.size(), 2u);
    EXPECT_EQ(a.ticks[0].label, " 1 ");
    EXPECT_EQ(a.ticks[1].label, " 2 ");
}

TEST_F(LdGraph, NoPositionsNoAxisNoLeaders) {
    Markers({{"M1", "", -1}, {"M2", "", -1}, {"M3", "", -1}});
    Tables(2, 0.5f);
    CLDGraphPlot p = Plot(0, 2, kLDDPrime);
    p.Layout(400, 400);
    EXPECT_FALSE(p.Axis(dc).shown);
    CRecordingDC out;
    p.Paint(out, 400, 400);
    // Nothing is drawn above the name band (the background aside).
    for (const DcOp& op : out.Ops()) {
        if (op.name == "MoveTo" || op.name == "LineTo" || op.name == "TextOut") {
            EXPECT_GE(op.args.at(1), p.NameBandTop()) << op.ToString();
        }
    }
    // The names, the line under them and three diamonds.
    const auto texts = Texts(out);
    for (const char* n : {"M1", "M2", "M3"}) EXPECT_NE(std::find(texts.begin(), texts.end(), n), texts.end()) << n;
    EXPECT_EQ(OpsNamed(out, "Polygon").size(), 3u);
    // One marker with the same position as the other: no range, no axis either.
    CMarkerSetDoc same;
    for (int k = 0; k < 2; ++k) {
        auto m = std::make_unique<CMarker>();
        m->m_dPosition = 5.0;
        same.markerList.push_back(std::move(m));
    }
    CLDGraphPlot s;
    s.Create(same, 0, 1, kLDDPrime, dc);
    s.Layout(400, 400);
    EXPECT_FALSE(s.Axis(dc).shown);
}

TEST_F(LdGraph, DiamondsGeometryColoursLabelsAndDepth) {
    // Markers 0-3 on "1" and 4-6 on "2" with depth 10: row 0 holds pairs up to marker 6, the
    // graph of "1" shows only the pairs inside its run (3 + 2 + 1).
    Markers({{"M1", "1", 1e7}, {"M2", "1", 1.1e7}, {"M3", "1", 1.25e7}, {"M4", "1", 1.3e7}, {"N1", "2", 1},
             {"N2", "2", 2}, {"N3", "2", 3}});
    Tables(10, 0.777f);
    doc.ldDPrime[0][0] = 1.0f;            // (M1, M2): "1", darkest
    doc.ldDPrime[0][1] = 0.5f;            // (M1, M3): class 4
    doc.ldDPrime[0][2] = kMissingFloat;   // (M1, M4): not estimable: white, no label
    doc.ldDPrime[1][0] = 0.05f;           // (M2, M3): below 1/11, white
    doc.ldDPrime[1][1] = 0.123f;          // (M2, M4)
    doc.ldDPrime[2][0] = 0.95f;           // (M3, M4)
    CLDGraphPlot p = Plot(0, 3, kLDDPrime);
    p.Layout(500, 400);
    ASSERT_EQ(p.cellWidth, 112);
    CRecordingDC out;
    p.Paint(out, 500, 400);

    // Each polygon with the brush selected before it.
    struct Drawn {
        std::vector<int> points;
        COLORREF brush;
    };
    std::vector<Drawn> drawn;
    COLORREF brush = 0;
    for (const DcOp& op : out.Ops()) {
        if (op.name == "SelectBrush") brush = static_cast<COLORREF>(op.args.at(1));
        if (op.name == "Polygon") drawn.push_back({op.args, brush});
    }
    ASSERT_EQ(drawn.size(), 6u);
    // Band top 25 + 75 + 24 = 124, c = 56; top of pair (i, j + 1) at
    // (25 + 112 + (i + j) x 56, 124 + (j - i) x 56).
    const int white = static_cast<int>(RGB(255, 255, 255));
    struct Want {
        int x, y;
        COLORREF brush;
    };
    const Want want[] = {{137, 124, RGB(255, 5, 5)},      {193, 180, RGB(255, 130, 130)},
                         {249, 236, static_cast<COLORREF>(white)}, {249, 124, static_cast<COLORREF>(white)},
                         {305, 180, RGB(255, 230, 230)},  {361, 124, RGB(255, 5, 5)}};
    for (size_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const Want& w = want[k];
        EXPECT_EQ(drawn[k].points, (std::vector<int>{w.x, w.y, w.x - 56, w.y + 56, w.x, w.y + 112, w.x + 56, w.y + 56}));
        EXPECT_EQ(drawn[k].brush, w.brush);
    }
    // Labels: no ".777" (pairs beyond the run) and none for the missing pair.
    std::vector<std::string> cellTexts;
    for (const DcOp* op : OpsNamed(out, "TextOut"))
        if (op->args.at(1) >= p.MatrixTop()) cellTexts.push_back(op->text);
    EXPECT_EQ(cellTexts, (std::vector<std::string>{"1", ".500", ".050", ".123", ".950"}));
    // A label sits centred on its diamond: font height min(18, 112 / 3) = 18.
    const DcOp* first = nullptr;
    for (const DcOp* op : OpsNamed(out, "TextOut"))
        if (op->text == "1") first = op;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->args.at(0), 137);
    EXPECT_EQ(first->args.at(1), 124 + 56 - 9);

    // The copy's size: the matrix and the bands within the margins.
    EXPECT_EQ(p.CopySize(), (CSize{500, 75 + 50 + 24 + 225}));

    // The run of "2" (markers 4-6) counts from its own first marker: cells 450 / 3 = 150.
    CLDGraphPlot q = Plot(4, 6, kLDDPrime);
    q.Layout(500, 400);
    ASSERT_EQ(q.cellWidth, 150);
    EXPECT_EQ(q.bandDepth, 2);
    EXPECT_EQ(q.DiamondTop(4, 4), (CPoint{175, 124}));
    EXPECT_EQ(q.DiamondTop(5, 6), (CPoint{25 + 150 + 3 * 75, 124 + 75}));
    EXPECT_EQ(q.SlotX(4), 100);
    EXPECT_EQ(q.SlotX(6), 400);
    // Positions 1 to 3: the last marker's position sits on the last slot, the first on the first.
    EXPECT_EQ(q.AxisX(1.0), 100);
    EXPECT_EQ(q.AxisX(3.0), 400);
}

TEST_F(LdGraph, PValueEdgeCasesPainted) {
    Markers({{"M1", "1", -1}, {"M2", "1", -1}, {"M3", "1", -1}, {"M4", "1", -1}});
    Tables(3, 0.5f);
    doc.ldPValue[0] = {0.0004f, 1e-7f, 0.05f};
    doc.ldPValue[1] = {0.5f, 0.5f, kMissingFloat};
    doc.ldPValue[2] = {0.5f, kMissingFloat, kMissingFloat};
    CLDGraphPlot p = Plot(0, 3, kLDPValue);
    p.Layout(600, 500);
    CRecordingDC out;
    p.Paint(out, 600, 500);
    std::vector<std::pair<std::string, COLORREF>> labelled;
    COLORREF brush = 0;
    for (const DcOp& op : out.Ops()) {
        if (op.name == "SelectBrush") brush = static_cast<COLORREF>(op.args.at(1));
        if (op.name == "TextOut" && op.args.at(1) >= p.MatrixTop()) labelled.emplace_back(op.text, brush);
    }
    // 0.0004: (7.824 - 2.996) / ((16.118 - 2.996) / 10) = 3.68, class 3.
    const std::vector<std::pair<std::string, COLORREF>> want = {
        {"4.0e-4", RGB(255, 155, 155)}, {"<1.e-7", RGB(255, 5, 5)}, {".050", RGB(255, 255, 255)},
        {".500", RGB(255, 255, 255)},   {".500", RGB(255, 255, 255)}, {".500", RGB(255, 255, 255)}};
    EXPECT_EQ(labelled, want);
}

}  // namespace

namespace {

// Tables discarded (Serial/Clear Iterations) or markers gone under an open graph: it paints
// white, unlabelled diamonds and the names it still has, and reads nothing outside the lists.
TEST_F(LdGraph, TablesGonePaintWhiteAndNothingIsReadOutside) {
    Markers({{"A1", "1", 1}, {"A2", "1", 2}, {"A3", "1", 3}});
    Tables(2, 0.9f);
    CLDGraphPlot p = Plot(0, 2, kLDDPrime);
    p.Layout(400, 400);
    doc.DiscardLDTables();
    doc.markerList.pop_back();
    CRecordingDC out;
    p.Paint(out, 400, 400);
    int polygons = 0;
    for (const DcOp& op : out.Ops()) {
        if (op.name == "SelectBrush") {
            EXPECT_EQ(static_cast<COLORREF>(op.args.at(1)), RGB(255, 255, 255));
        }
        if (op.name == "Polygon") ++polygons;
        if (op.name == "TextOut") {
            EXPECT_LT(op.args.at(1), p.MatrixTop()) << op.text;
        }
    }
    EXPECT_EQ(polygons, 3);
}

}  // namespace
