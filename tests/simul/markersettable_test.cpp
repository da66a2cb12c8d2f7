// What the marker-set view's results table shows, without a screen: per-trait models read
// the per-trait iterations, the leading columns by kind, a haplotype model's four rows
// naming the marker and its neighbour, the rows ordered by trait keeping their numbers, the
// filter's rows and grid lines, and the cell texts.
#include <gtest/gtest.h>

#include "archive/formatnumber.h"
#include "serial/records.h"
#include "serial/statvalue.h"
#include "simul/markersetdoc.h"
#include "simul/markersettable.h"

namespace {

using namespace orv;

// Builds three markers (M1–M3), two traits (S1, S2) and four models whose kinds 0, 1, 9 and 3 give
// 2, 3, 5 and 5 leading columns. It adds two per-trait iterations and six marker iterations; the
// marker iterations are taken as marker i/2 and trait i%2, as the row tests show.
struct TableDoc {
    CMarkerSetDoc doc;
    CComputeModel perTrait, marker, haplotype, tdt;
    CStatValue filter;
    TableDoc() {
        for (const char* n : {"M1", "M2", "M3"}) {
            auto m = std::make_unique<CMarker>();
            m->m_strName = n;
            doc.markerList.push_back(std::move(m));
        }
        for (const char* n : {"S1", "S2"}) {
            auto t = std::make_unique<CCharCode>();
            t->m_strName = n;
            doc.traitEntries.push_back(std::move(t));
        }
        Model(perTrait, 1, 0, 1);
        Model(marker, 2, 1, 1);
        Model(haplotype, 3, 9, 4);
        Model(tdt, 4, 3, 1);
        for (int t = 0; t < 2; ++t) {
            auto it = std::make_unique<CIteration>();
            it->AddResult(Result(1, -100.0 - t, 10 + t));
            doc.traitSeance.AddIteration(std::move(it));
        }
        for (int i = 0; i < 6; ++i) {
            auto it = std::make_unique<CIteration>();
            it->AddResult(Result(2, -10.0 - i, i));
            // Four results for model 3 give the haplotype model its four rows per iteration,
            // matching nReplicates 4; result r of iteration i has lnL -20-r and value 100i+r.
            for (int r = 0; r < 4; ++r) it->AddResult(Result(3, -20.0 - r, 100 * i + r));
            // Model 4 has a missing lnL, so the transmission test shows only its values, here 0.5.
            it->AddResult(Result(4, kMissingDouble, 0.5));
            doc.seance.AddIteration(std::move(it));
        }
    }
    static void Model(CComputeModel& m, int32_t id, int32_t kind, int32_t replicates) {
        m.modelId = id;
        m.kind = kind;
        m.nReplicates = replicates;
        m.nMap = 2;
    }
    static std::unique_ptr<CResult> Result(int32_t id, double lnL, double v) {
        auto r = std::make_unique<CResult>();
        r->modelId = id;
        r->lnL = lnL;
        // The second value is missing, so the last value column of every row is expected to be
        // empty.
        r->SetValues({v, kMissingDouble});
        r->label = "A";
        r->auxValue = 0.25;
        return r;
    }
    // Gives the text of one column for every row MarkerSetRows yields, in its order; byTrait asks
    // for trait order instead of iteration order.
    std::vector<std::string> Column(const CComputeModel& m, int32_t column, bool byTrait = false) const {
        std::vector<std::string> out;
        for (const MarkerSetRow& r : MarkerSetRows(doc, m, byTrait)) out.push_back(MarkerSetCellText(doc, m, r, column));
        return out;
    }
};

TEST(MarkerSetView, LeadingColumnsAndTitlesByKind) {
    EXPECT_EQ(MarkerSetLeadingColumns(0), 2);
    EXPECT_EQ(MarkerSetLeadingColumns(1), 3);
    EXPECT_EQ(MarkerSetLeadingColumns(9), 5);
    EXPECT_EQ(MarkerSetLeadingColumns(3), 5);
    TableDoc d;
    // Entry 10 starts as "old" to check that titles past the model's own columns are emptied.
    std::array<ParamLabel, 300> titles;
    titles[10].text = "old";
    MarkerSetColumnTitles(&d.marker, titles);
    EXPECT_EQ(titles[0].text, "No");
    EXPECT_EQ(titles[1].text, "Trait");
    EXPECT_EQ(titles[2].text, "Marker");
    EXPECT_EQ(titles[3].text, "LH");
    EXPECT_EQ(titles[10].text, "");
    MarkerSetColumnTitles(&d.tdt, titles);
    EXPECT_EQ(titles[4].text, "Freq.");
    EXPECT_NE(titles[5].text, "LH");  // a transmission test has no log-likelihood
    // Two leading columns, one log-likelihood and two values; the transmission test has five
    // leading columns, no log-likelihood and two values.
    EXPECT_EQ(MarkerSetColumnCount(d.perTrait), 2 + 1 + 2);
    EXPECT_EQ(MarkerSetColumnCount(d.tdt), 5 + 2);
}

TEST(MarkerSetView, PerTraitModelsShowThePerTraitIterations) {
    TableDoc d;
    // Per-trait models read traitSeance, not the marker iterations in seance.
    EXPECT_EQ(&MarkerSetRowSource(d.doc, d.perTrait), &d.doc.traitSeance);
    EXPECT_EQ(d.Column(d.perTrait, 0), (std::vector<std::string>{"  1", "  2"}));
    EXPECT_EQ(d.Column(d.perTrait, 1), (std::vector<std::string>{"  S1", "  S2"}));
    // Log-likelihoods show with six decimals after the two-space indent.
    EXPECT_EQ(d.Column(d.perTrait, 2), (std::vector<std::string>{"  -100.000000", "  -101.000000"}));
    EXPECT_EQ(d.Column(d.perTrait, 3), (std::vector<std::string>{"  " + FormatNumber(10), "  " + FormatNumber(11)}));
    EXPECT_EQ(d.Column(d.perTrait, 4), (std::vector<std::string>{"", ""}));  // missing value
    EXPECT_EQ(MarkerSetGridLines(d.doc, d.perTrait), 2);
}

TEST(MarkerSetView, MarkerModelsAndTheHaplotypePair) {
    TableDoc d;
    EXPECT_EQ(d.Column(d.marker, 2), (std::vector<std::string>{"  M1", "  M1", "  M2", "  M2", "  M3", "  M3"}));
    // Row 5 is iteration 5, whose lnL is -10 - 5 = -15.
    EXPECT_EQ(d.Column(d.marker, 3)[5], "  -15.000000");
    const std::vector<std::string> pairs = d.Column(d.haplotype, 2);
    ASSERT_EQ(pairs.size(), 24u);  // 4 rows per iteration
    EXPECT_EQ(pairs[0], "  M1 & M2");
    // Row 8 is iteration 2, marker M2, paired with the next marker M3.
    EXPECT_EQ(pairs[8], "  M2 & M3");
    EXPECT_EQ(pairs[23], "  M3 & M2");  // the last marker pairs with the previous one
    // Columns 3–6 of the haplotype model are label, auxValue, lnL and first value. Row 1 is
    // iteration 0, result 1 (lnL -21), and row 5 is iteration 1, result 1 (value 100·1+1 = 101).
    EXPECT_EQ(d.Column(d.haplotype, 3)[1], "  A");
    EXPECT_EQ(d.Column(d.haplotype, 4)[1], "  " + FormatNumber(0.25));
    EXPECT_EQ(d.Column(d.haplotype, 5)[1], "  -21.000000");
    EXPECT_EQ(d.Column(d.haplotype, 6)[5], "  " + FormatNumber(101));
    EXPECT_EQ(MarkerSetGridLines(d.doc, d.haplotype), 24);
    // A transmission test: no log-likelihood column; a log-likelihood above 5000 shows empty.
    EXPECT_EQ(d.Column(d.tdt, 5)[0], "  " + FormatNumber(0.5));
    // results[0] of iteration 0 is the model-2 result shown in the marker model's first row.
    d.doc.seance.iterations[0]->results[0]->lnL = 5000.5;
    EXPECT_EQ(d.Column(d.marker, 3)[0], "");
}

TEST(MarkerSetView, TraitOrderKeepsTheNumbers) {
    TableDoc d;
    // Rows of S1 come first (iterations 0, 2, 4), and each keeps its iteration number plus one.
    EXPECT_EQ(d.Column(d.marker, 0, true), (std::vector<std::string>{"  1", "  3", "  5", "  2", "  4", "  6"}));
    EXPECT_EQ(d.Column(d.marker, 1, true), (std::vector<std::string>{"  S1", "  S1", "  S1", "  S2", "  S2", "  S2"}));
    EXPECT_EQ(d.Column(d.marker, 2, true), (std::vector<std::string>{"  M1", "  M2", "  M3", "  M1", "  M2", "  M3"}));
}

TEST(MarkerSetView, FilterRowsAndGridLines) {
    TableDoc d;
    d.doc.markerFilter = &d.filter;
    d.doc.filterMask = {1, 0, 0, 1, 0, 1};
    d.doc.filterPassed = 3;
    // Outer index is the repetition and inner the iteration: entries [0][0], [2][0] and [2][5]
    // show as (0,1), (0,3) and (5,3), so repetitions count from 1.
    d.doc.replicateMasks = {{1, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0}};
    d.doc.replicatePassed = 3;
    EXPECT_EQ(d.Column(d.marker, 0), (std::vector<std::string>{"  1", "  4", "  6"}));
    EXPECT_EQ(MarkerSetGridLines(d.doc, d.marker), 3);
    std::vector<std::pair<int32_t, int32_t>> shown;
    for (const MarkerSetRow& r : MarkerSetRows(d.doc, d.haplotype, false)) shown.push_back({r.iteration, r.repetition});
    EXPECT_EQ(shown, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 3}, {5, 3}}));
    // The grid has one line per passed row, matching replicatePassed 3 rather than the 24
    // unfiltered rows.
    EXPECT_EQ(MarkerSetGridLines(d.doc, d.haplotype), 3);
    // The per-trait iterations are not filtered.
    EXPECT_EQ(d.Column(d.perTrait, 0).size(), 2u);
}

}  // namespace
