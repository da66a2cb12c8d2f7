// The serial graph without a window: its points (red and green series, replicate values
// between markers, the filter per replicate, the chromosome of a by-distance window, row
// codes), the caption split into typeset terms, the marker axis's thinned labels (never
// overlapping, each on its own marker, for 5 to 2,000 markers and several widths) and the
// tick label texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/symbolfont.h"
#include "serial/analysismodels.h"
#include "serial/records.h"
#include "serial/statvalue.h"
#include "simul/markersetdoc.h"
#include "simul/resultterms.h"
#include "simul/serialgraph.h"
#include "simul/serialrun.h"
#include "traits/serialresults.h"

namespace {

using namespace orv;

constexpr double kNA = kMissingDouble;

// Two traits (S1, S2) x three markers: M1 and M2 on chromosome "1" at 1e7 and 3e7, M3 on "2"
// at 5e6. Iteration i is marker i / 2, trait i % 2. Model A has one value per iteration,
// model B four replicates.
struct SerialDoc {
    CMarkerSetDoc doc;
    std::vector<std::unique_ptr<CStatValue>> stats;
    SerialDoc(const std::vector<double>& a, const std::vector<std::array<double, 4>>& b) {
        AddMarker("M1", "1", 1e7);
        AddMarker("M2", "1", 3e7);
        AddMarker("M3", "2", 5e6);
        for (const char* n : {"S1", "S2"}) {
            auto t = std::make_unique<CCharCode>();
            t->m_strName = n;
            doc.traitEntries.push_back(std::move(t));
        }
        AddModel("A", 1, 1);
        AddModel("B", 2, 4);
        for (size_t i = 0; i < a.size(); ++i) {
            auto it = std::make_unique<CIteration>();
            it->AddResult(Result(1, a[i]));
            for (double v : b[i]) it->AddResult(Result(2, v));
            doc.seance.AddIteration(std::move(it));
        }
    }
    void AddMarker(const char* name, const char* chromosome, double position) {
        auto m = std::make_unique<CMarker>();
        m->m_strName = name;
        m->m_strSecondName = chromosome;
        m->m_dPosition = position;
        doc.markerList.push_back(std::move(m));
    }
    void AddModel(const char* name, int32_t id, int32_t replicates) {
        auto m = std::make_unique<CComputeModel>();
        m->variant.SetName(name);
        m->modelId = id;
        m->nMap = 1;
        m->nReplicates = replicates;
        doc.computeModels.push_back(std::move(m));
    }
    static std::unique_ptr<CResult> Result(int32_t id, double v) {
        auto r = std::make_unique<CResult>();
        r->modelId = id;
        r->SetValues({v});
        r->lnL = -10;
        return r;
    }
    const CStatValue& Stat(const std::string& filter, const std::string& red, const std::string& green) {
        auto s = std::make_unique<CStatValue>();
        s->name = "St";
        s->SetFilter(std::make_unique<CMathForm>(filter));
        s->SetValueFormula(std::make_unique<CMathForm>(red), 0);
        s->SetValueFormula(std::make_unique<CMathForm>(green), 1);
        EXPECT_NE(s->Compile(&doc), 0) << filter << " | " << red << " | " << green;
        stats.push_back(std::move(s));
        return *stats.back();
    }
};

// The six iterations' values: A per iteration, B per replicate.
SerialDoc SixIterations() {
    return SerialDoc({5, 6, kNA, 8, 9, 10}, {{{1, -1, 2, -1}},
                                             {{1, 1, 1, 1}},
                                             {{-3, 4, 5, kNA}},
                                             {{1, 1, 1, 1}},
                                             {{7, 7, 7, 7}},
                                             {{1, 1, 1, 1}}});
}

struct Point {
    double x, y;
    int32_t series, row;
    bool operator==(const Point&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Point& p) {
    return o << "(" << p.x << ", " << p.y << ", s" << p.series << ", r" << p.row << ")";
}

std::vector<Point> Points(const SerialPointSet& s) {
    std::vector<Point> p;
    for (size_t j = 0; j < s.Count(); ++j) p.push_back({s.x[j], s.y[j], s.series[j], s.rowCode[j]});
    return p;
}

TEST(SerialGraph, RedOnlyAndGreenOnly) {
    SerialDoc d = SixIterations();
    // Trait S1: iterations 0, 2, 4 over markers 1, 2, 3; iteration 2's value is missing.
    const SerialPointSet red = CollectSerialPoints(d.doc, d.Stat("", "[A.1]", ""), "S1", 0, "");
    EXPECT_EQ(Points(red), (std::vector<Point>{{1, 5, 1, 0}, {3, 9, 1, 40}}));
    EXPECT_EQ(red.redReplicates, 0);
    EXPECT_EQ(red.greenReplicates, -1);
    EXPECT_EQ(red.caption, " Red: [A.1]");
    // Trait S2: iterations 1, 3, 5, green only.
    const SerialPointSet green = CollectSerialPoints(d.doc, d.Stat("", "", "[A.1]*2"), "S2", 0, "");
    EXPECT_EQ(Points(green), (std::vector<Point>{{1, 12, 2, 10}, {2, 16, 2, 30}, {3, 20, 2, 50}}));
    EXPECT_EQ(green.redReplicates, -1);
    EXPECT_EQ(green.greenReplicates, 0);
    EXPECT_EQ(green.caption, " Green: [A.1]*2");
    // Both: per iteration the red value, then the green one.
    const SerialPointSet both = CollectSerialPoints(d.doc, d.Stat("[A.1]>6", "[A.1]", "-[A.1]"), "S2", 0, "");
    EXPECT_EQ(Points(both), (std::vector<Point>{{2, 8, 1, 30}, {2, -8, 2, 30}, {3, 10, 1, 50}, {3, -10, 2, 50}}));
    EXPECT_EQ(both.caption, "Filter: [A.1]>6 Red: [A.1] Green: -[A.1]");
    // A trait that is not in the list has no iterations.
    EXPECT_EQ(CollectSerialPoints(d.doc, d.Stat("", "[A.1]", ""), "s1", 0, "").Count(), 0u);
}

TEST(SerialGraph, ReplicateValuesLieBetweenMarkersAndNeverAfterTheLast) {
    SerialDoc d = SixIterations();
    const SerialPointSet s = CollectSerialPoints(d.doc, d.Stat("", "[B.1]", ""), "S1", 0, "");
    EXPECT_EQ(s.redReplicates, 4);
    // Iteration 0 (marker 1) and 2 (marker 2); iteration 4 is on the last marker. The missing
    // fourth replicate of iteration 2 is left out. Row codes 10 i + replicate.
    EXPECT_EQ(Points(s), (std::vector<Point>{{1.5, 1, 1, 1},
                                             {1.5, -1, 1, 2},
                                             {1.5, 2, 1, 3},
                                             {1.5, -1, 1, 4},
                                             {2.5, -3, 1, 21},
                                             {2.5, 4, 1, 22},
                                             {2.5, 5, 1, 23}}));
    EXPECT_EQ(g_nCurrentRepetition, 1);
}

TEST(SerialGraph, AReplicateIsDrawnOnlyWhenItsOwnReplicatePassedTheFilter) {
    SerialDoc d = SixIterations();
    // The filter over B's replicates; the value is A's (one per iteration) and B's replicates.
    const SerialPointSet s = CollectSerialPoints(d.doc, d.Stat("[B.1]>0", "[B.1]*10", "[A.1]"), "S1", 0, "");
    EXPECT_EQ(s.filterReplicates, 4);
    // Iteration 0: replicates 1 and 3 pass; iteration 2: 2 and 3 (4 is missing); iteration 4
    // (the last marker): every replicate passes, its green value alone is drawn.
    EXPECT_EQ(Points(s), (std::vector<Point>{{1.5, 10, 1, 1},
                                             {1.5, 20, 1, 3},
                                             {1, 5, 2, 0},
                                             {2.5, 40, 1, 22},
                                             {2.5, 50, 1, 23},
                                             {3, 9, 2, 40}}));
    // An iteration no replicate of which passes is left out whole.
    SerialDoc none({1, 1, 1, 1, 1, 1}, std::vector<std::array<double, 4>>(6, {{-1, -1, -1, -1}}));
    EXPECT_EQ(CollectSerialPoints(none.doc, none.Stat("[B.1]>0", "[A.1]", ""), "S1", 0, "").Count(), 0u);
    EXPECT_EQ(g_nCurrentRepetition, 1);
}

TEST(SerialGraph, PassFlagsCoverEveryReplicateOfTheFilter) {
    // Model C has seven replicates (more than the five the pass flags once held); replicate w
    // of iteration 0 has the value w - 4, so replicates 5, 6 and 7 pass "> 0".
    SerialDoc d = SixIterations();
    d.AddModel("C", 3, 7);
    for (size_t i = 0; i < d.doc.seance.iterations.size(); ++i)
        for (int w = 1; w <= 7; ++w) d.doc.seance.iterations[i]->AddResult(SerialDoc::Result(3, w - 4.0 + 10.0 * i));
    const SerialPointSet s = CollectSerialPoints(d.doc, d.Stat("[C.1]>0", "[C.1]", ""), "S1", 0, "");
    EXPECT_EQ(s.filterReplicates, 7);
    EXPECT_EQ(s.redReplicates, 7);
    std::vector<Point> first;
    for (const Point& p : Points(s))
        if (p.row < 10) first.push_back(p);
    EXPECT_EQ(first, (std::vector<Point>{{1.5, 1, 1, 5}, {1.5, 2, 1, 6}, {1.5, 3, 1, 7}}));
    EXPECT_EQ(s.Count(), 3u + 7u);  // iteration 2: every replicate; iteration 4: the last marker
}

TEST(SerialGraph, ByDistanceKeepsTheChromosomeAndTakesMidpoints) {
    SerialDoc d = SixIterations();
    const CStatValue& st = d.Stat("", "[A.1]", "[B.1]");
    // Chromosome 1: markers M1 and M2 at their positions; M3 (chromosome 2) is skipped. The
    // replicates of M2 would lie towards another chromosome: M2 is the window's last marker.
    const SerialPointSet one = CollectSerialPoints(d.doc, st, "S2", 1, "1");
    EXPECT_EQ(Points(one), (std::vector<Point>{{1e7, 6, 1, 10},
                                               {2e7, 1, 2, 11},
                                               {2e7, 1, 2, 12},
                                               {2e7, 1, 2, 13},
                                               {2e7, 1, 2, 14},
                                               {3e7, 8, 1, 30}}));
    const SerialPointSet two = CollectSerialPoints(d.doc, st, "S2", 1, "2");
    EXPECT_EQ(Points(two), (std::vector<Point>{{5e6, 10, 1, 50}}));
    // Markers shown: those of the chromosome within the axis limits.
    EXPECT_EQ(SerialMarkersShown(d.doc, 1, "1", 1e7, 3e7), 2);
    EXPECT_EQ(SerialMarkersShown(d.doc, 1, "1", 1e7, 2e7), 1);
    EXPECT_EQ(SerialMarkersShown(d.doc, 0, "", 1e7, 2e7), 3);
}

TEST(SerialGraph, CaptionTermsTypesetParameterReferences) {
    SerialDoc d = SixIterations();
    CComputeModel& m = *d.doc.computeModels[0];  // "A"
    m.nMap = 3;
    m.paramMap[0] = 1;
    m.paramMap[1] = 2;
    m.paramMap[2] = 3;
    std::array<ParamLabel, kSerialLabels> labels{};
    std::array<int32_t, kSerialLabels> channels{};
    BuildParameterLabels(m, labels, channels);
    ParamLabel third = labels[3];
    third.pressed = 0;
    ASSERT_FALSE(third.text.empty());

    auto plain = [](const char* t) {
        ParamLabel p;
        p.text = t;
        return p;
    };
    // The example: the filter refers to parameter 3 of A, value 1 to A's log-likelihood.
    const auto terms = BuildSerialCaptionTerms("Filter: [A.3]>0 Red: [A.0]", d.doc);
    ASSERT_EQ(terms.size(), 6u);
    EXPECT_EQ(terms[0], plain("Filter: [A."));
    EXPECT_EQ(terms[1].kind, third.kind);
    EXPECT_EQ(terms[1].text, third.text);
    EXPECT_EQ(terms[1].subscript, third.subscript);
    EXPECT_EQ(terms[1].superscript, third.superscript);
    EXPECT_EQ(terms[2], plain("]"));
    EXPECT_EQ(terms[3], plain(">0 Red: [A."));
    EXPECT_EQ(terms[4], plain("LH]"));
    EXPECT_EQ(terms[5], plain(""));
    // No bracket: one plain term; a bracket without a model reference stays plain.
    EXPECT_EQ(BuildSerialCaptionTerms(" Red: 2*3", d.doc), (std::vector<ParamLabel>{plain(" Red: 2*3")}));
    EXPECT_EQ(BuildSerialCaptionTerms(" Red: [T]+[A.x]", d.doc),
              (std::vector<ParamLabel>{plain(" Red: "), plain("[T]"), plain("+[A."), plain("LH]"), plain("")}));
    // More terms than the 300 the caption once held: every reference is typeset.
    std::string longCaption = " Red: ";
    for (int k = 0; k < 200; ++k) longCaption += "[A.3]+";
    const auto many = BuildSerialCaptionTerms(longCaption + "1", d.doc);
    ASSERT_EQ(many.size(), 1u + 3u * 200u);
    EXPECT_EQ(many[598].text, third.text);
    EXPECT_EQ(many[599], plain("]"));
    EXPECT_EQ(many.back(), plain("+1"));
    // A model that is not in the list (names compare exactly): no terms at all.
    EXPECT_TRUE(BuildSerialCaptionTerms(" Red: [a.3]", d.doc).empty());
    EXPECT_TRUE(BuildSerialCaptionTerms("Filter: [A.1]>0 Red: [Z.2]", d.doc).empty());
}

TEST(SerialGraph, CaptionBandTypesetsSymbolsWithIndexAndTag) {
    CRecordingDC dc;
    LogFont graph;
    graph.height = 16;
    graph.faceName = "Courier New";
    ParamLabel plain;
    plain.text = "Filter: [A.";
    ParamLabel symbol;
    symbol.kind = 1;
    symbol.text = "s";
    symbol.subscript = "e";
    symbol.superscript = "2";
    ParamLabel close;
    close.text = "]";
    const CRect band{60, 30, 560, 50};
    DrawSerialCaption(dc, band, graph, {plain, symbol, close});
    const int H = RecordingTextExtent(graph, "00").cy;
    const int top = band.top + ((band.Height() - H) / 2 < 0 ? 1 : (band.Height() - H) / 2);
    LogFont greek;
    greek.faceName = "Times New Roman";
    greek.height = 16;
    greek.weight = 0;
    LogFont small;
    small.faceName = "Courier New";
    small.height = 14;
    small.width = 5;
    small.weight = 0;
    const int x1 = 63 + RecordingTextExtent(graph, plain.text).cx;
    const std::string sigma = SymbolFontText("s");
    const int x2 = x1 + RecordingTextExtent(greek, sigma).cx;
    const int x3 = x2 + std::max(RecordingTextExtent(small, "e").cx, RecordingTextExtent(small, "2").cx);
    const std::vector<std::string> expected = {
        "TextOut(63," + std::to_string(top) + ",\"Filter: [A.\")",
        "TextOut(" + std::to_string(x1) + "," + std::to_string(top) + ",\"" + sigma + "\")",
        "TextOut(" + std::to_string(x2) + "," + std::to_string(top + H + 4 - 14) + ",\"e\")",
        "TextOut(" + std::to_string(x2) + "," + std::to_string(top - 3) + ",\"2\")",
        "TextOut(" + std::to_string(x3) + "," + std::to_string(top) + ",\"]\")"};
    EXPECT_EQ(dc.OpStrings({"TextOut"}), expected);
}

TEST(SerialGraph, TickLabelTexts) {
    EXPECT_EQ(FormatSerialY(12.5), FormatNumber(12.5));
    EXPECT_EQ(FormatSerialY(99999998), FormatNumber(99999998));
    EXPECT_EQ(FormatSerialY(99999999), FormatScientific(99999999));
    EXPECT_EQ(FormatSerialY(2e8), " 2.0000e+8");
    EXPECT_EQ(FormatMillions(2.5e7), " 25 ");
    EXPECT_EQ(FormatMillions(1.25e7), " 12.5 ");
}

// The marker pixels of a window without distance: marker k (from 1) on an axis from 1 to n.
std::vector<int> EvenPixels(int n, int plotLeft, int plotWidth) {
    std::vector<int> x;
    for (int k = 1; k <= n; ++k)
        x.push_back(plotLeft + (n > 1 ? static_cast<int>(static_cast<double>(k - 1) / (n - 1) * plotWidth) : 0));
    return x;
}

TEST(SerialGraph, ThinningFollowsTheRoomPerMarker) {
    struct Case {
        int markers, width, labelWidth;
        int pitch, period;
        bool dropping;
        int slots, labelled;
    } cases[] = {
        // Room enough (R = width / n + 1 of at least 20): every name at pitch 18.
        {5, 600, 10, 18, 0, true, 5, 5},
        // 12 < R < 20: pitch R - 1 (the room per marker); every name.
        {50, 700, 10, 14, 0, true, 50, 50},
        // R <= 12: pitch 12, L = width / 12 = 50 slots; p = 100 / 50 = 2 drops every second.
        {100, 600, 10, 12, 2, true, 50, 50},
        // p = 300 / 250 = 1: only the first of each run of p = 300 / 50 + 1 = 7.
        {300, 600, 10, 12, 7, false, 42, 43},
        // A label 16 pixels wide needs slots of 18: L = 33, p = 100 / 67 = 1, then p = 4.
        {100, 600, 16, 18, 4, false, 25, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.markers) + " markers, width " + std::to_string(c.width));
        const MarkerAxisLayout l = LayoutMarkerAxis(EvenPixels(c.markers, 60, c.width), c.labelWidth, 60, c.width,
                                                    c.markers);
        EXPECT_EQ(l.pitch, c.pitch);
        EXPECT_EQ(l.period, c.period);
        EXPECT_EQ(l.dropping, c.dropping);
        EXPECT_EQ(l.slotCount, c.slots);
        EXPECT_EQ(static_cast<int>(l.marks.size()), c.markers);
        EXPECT_EQ(std::count_if(l.marks.begin(), l.marks.end(), [](const MarkerAxisMark& m) { return m.labelled; }),
                  c.labelled);
    }
}

TEST(SerialGraph, DrawnLabelsNeverOverlapAndEachNamesItsOwnMarker) {
    const int plotLeft = 60;
    for (int labelWidth : {10, 16, 19}) {
        for (int width : {150, 300, 640, 1200, 2500}) {
            for (int n : {5, 7, 19, 20, 33, 64, 100, 150, 333, 500, 1000, 1999, 2000}) {
                SCOPED_TRACE(std::to_string(n) + " markers, width " + std::to_string(width) + ", label " +
                             std::to_string(labelWidth));
                const std::vector<int> px = EvenPixels(n, plotLeft, width);
                const MarkerAxisLayout l = LayoutMarkerAxis(px, labelWidth, plotLeft, width, n);
                ASSERT_EQ(static_cast<int>(l.marks.size()), n);
                const MarkerAxisMark* previous = nullptr;
                int labelled = 0;
                for (const MarkerAxisMark& m : l.marks) {
                    // Every mark stands on its own marker.
                    ASSERT_LT(m.marker, px.size());
                    EXPECT_EQ(m.x, px[m.marker]);
                    if (!m.labelled) continue;
                    ++labelled;
                    EXPECT_EQ(m.labelRight - m.labelLeft, labelWidth);
                    if (previous != nullptr) {
                        // In marker order, with at least 2 pixels between neighbours.
                        EXPECT_GT(m.marker, previous->marker);
                        EXPECT_GE(m.labelLeft, previous->labelRight + 2);
                    }
                    // Its leader stays short: the label is within a few slots of its marker and
                    // inside the window's margins.
                    EXPECT_LE(std::abs(m.LabelCentre() - m.x), 2 * l.pitch + labelWidth) << m.marker;
                    EXPECT_GE(m.labelLeft, plotLeft - labelWidth);
                    EXPECT_LE(m.labelRight, plotLeft + width + 40);
                    previous = &m;
                }
                EXPECT_GE(labelled, std::min(n, width / (std::max(labelWidth, 10) + 2) / 2));
            }
        }
    }
}

TEST(SerialGraph, MarkersOutsideThePlotOrOfAnotherChromosomeAreNotDrawn) {
    // Markers 0 and 4 lie beyond the plot's 2-pixel allowance; marker 2 is passed over.
    const std::vector<int> px = {57, 62, -2000000, 200, 263};
    const MarkerAxisLayout l = LayoutMarkerAxis(px, 10, 60, 200, 2);
    ASSERT_EQ(l.marks.size(), 2u);
    EXPECT_EQ(l.marks[0].marker, 1u);
    EXPECT_EQ(l.marks[0].gridMidX, -1);
    EXPECT_EQ(l.marks[1].marker, 3u);
    EXPECT_EQ(l.marks[1].gridMidX, (62 + 200) / 2);
    EXPECT_TRUE(LayoutMarkerAxis(px, 10, 60, 200, 0).marks.empty());
}

TEST(SerialGraph, MarkerAxisDrawsGridTicksLeadersAndUprightNames) {
    CRecordingDC dc;
    MarkerAxisLayout l;
    MarkerAxisMark a;
    a.marker = 0;
    a.x = 100;
    a.labelled = true;
    a.labelLeft = 92;
    a.labelRight = 108;
    MarkerAxisMark b;
    b.marker = 1;
    b.x = 120;
    b.gridMidX = 110;
    l.marks = {a, b};
    LogFont font;
    font.height = 16;
    font.faceName = "Courier New";
    DrawMarkerAxis(dc, l, {"MA", "MB"}, 50, 300, font);
    const auto ops = dc.OpStrings({"MoveTo", "LineTo", "TextOut"});
    const int length = RecordingTextExtent(font, "MA").cx;
    const std::vector<std::string> expected = {
        "MoveTo(100,50)", "LineTo(100,300)", "MoveTo(100,336)", "LineTo(100,341)", "LineTo(100,346)",
        "LineTo(100,349)", "TextOut(92," + std::to_string(350 + length) + ",\"MA\")",
        "MoveTo(120,50)", "LineTo(120,300)", "MoveTo(110,50)", "LineTo(110,300)", "MoveTo(120,336)",
        "LineTo(120,341)"};
    EXPECT_EQ(ops, expected);
}

}  // namespace
