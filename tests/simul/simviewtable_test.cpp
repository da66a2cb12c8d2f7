// The Simulation view's tables without a screen: the iterations table's cells in both
// presentations, the analogue channels of the first and the second simulated sample, the
// columns a row draws, the correlation matrix worked out by hand from its sums, its fills
// by relation, and a matrix made for fewer positions than the document now has.
#include <gtest/gtest.h>

#include "serial/records.h"
#include "simul/simuldoc.h"
#include "simul/simviewtable.h"

namespace {

using namespace orv;

std::unique_ptr<CResult> Result(int32_t model, double lnL, std::vector<double> values, double aux = kMissingDouble) {
    auto r = std::make_unique<CResult>();
    r->modelId = model;
    r->lnL = lnL;
    r->auxValue = aux;
    r->SetValues(values);
    return r;
}

TEST(SimViewTable, CellTextsOfBothPresentations) {
    CIteration it;
    it.stat.transmitProb = 0.25;
    it.stat.famCorrel[1] = 0.125;
    it.nTraits = 2;
    it.stat2 = std::make_unique<CSimulStat>();
    it.stat2->transmitProb = 0.75;
    auto r = Result(7, -123.5, {1.5, kMissingDouble, -2.0, 0.0, 3.25}, -120.25);
    SimColumns cols;
    cols.channels[2] = 53;
    cols.channels[3] = 1053;
    cols.channels[4] = -1;
    cols.channels[5] = 55;

    struct Case {
        int row, column;
        bool analogue;
        const char* text;
    } cases[] = {
        {0, 0, false, "  1"},
        {41, 0, true, "  42"},
        {0, 1, false, "  -123.500000"},
        {0, 1, true, "  -120.250000"},  // the second log-likelihood
        {0, 2, false, "  1.500000"},
        {0, 3, false, "  99999999.000000"},  // a missing estimate shows as the number
        {0, 4, false, "  -2.000000"},
        {0, 6, false, "  3.250000"},
        {0, 2, true, "  0.250000"},   // channel 53 of the first sample
        {0, 3, true, "  0.750000"},   // 1053: channel 53 of the second sample
        {0, 4, true, ""},             // no analogue
        {0, 5, true, "  0.125000"},   // parent-offspring correlation
        {0, 6, true, ""},             // channel map -1 past the model's columns
    };
    for (const Case& c : cases)
        EXPECT_EQ(IterationCellText(c.row, c.column, it, r.get(), c.analogue, cols.channels), c.text)
            << "row " << c.row << " column " << c.column << (c.analogue ? " analogue" : "");
}

TEST(SimViewTable, LogLikelihoodAbove5000IsEmpty) {
    CIteration it;
    const int32_t* none = nullptr;
    struct Case {
        double lnL;
        const char* text;
    } cases[] = {{5000.0, "  5000.000000"}, {5000.5, ""}, {99999999.0, ""}, {-0.5, "  -0.500000"}};
    for (const Case& c : cases) {
        auto r = Result(1, c.lnL, {99999999.0}, -1.0);
        EXPECT_EQ(IterationCellText(0, 1, it, r.get(), false, none), c.text) << c.lnL;
        // The analogue presentation tests the first log-likelihood too.
        EXPECT_EQ(IterationCellText(0, 1, it, r.get(), true, none), c.text[0] == 0 ? "" : "  -1.000000") << c.lnL;
        EXPECT_EQ(IterationCellText(0, 2, it, r.get(), false, none), "  99999999.000000");
    }
}

TEST(SimViewTable, FiveValuesDrawColumnsZeroToSixInBothPresentations) {
    auto r = Result(1, -10.0, {1, 2, 3, 4, 5});
    EXPECT_EQ(IterationDrawnColumns(r.get()), 7);
    CComputeModel m;
    m.nMap = 5;
    EXPECT_EQ(IterationColumnCount(m), 7);
    // The last analogue column reads its channel like any other.
    CIteration it;
    it.stat.alleleFreq = 0.3;
    SimColumns cols;
    cols.channels[6] = 57;
    EXPECT_EQ(IterationCellText(0, 6, it, r.get(), true, cols.channels), "  0.300000");
}

TEST(SimViewTable, AnIterationWithoutTheModelsResultShowsItsNumberOnly) {
    CIteration it;
    it.AddResult(Result(1, -10.0, {1, 2}));
    const CResult* mine = it.FindResult(2);  // the active model (id 2) has none here
    ASSERT_EQ(mine, nullptr);
    EXPECT_EQ(IterationDrawnColumns(mine), 1);
    SimColumns cols;
    EXPECT_EQ(IterationCellText(4, 0, it, mine, false, cols.channels), "  5");
    for (int c = 1; c < 5; ++c) {
        EXPECT_EQ(IterationCellText(4, c, it, mine, false, cols.channels), "");
        EXPECT_EQ(IterationCellText(4, c, it, mine, true, cols.channels), "");
    }
}

TEST(SimViewTable, ColumnTitles) {
    SimColumns cols;
    EXPECT_EQ(cols.titles[0].text, "No.");
    EXPECT_EQ(cols.titles[1].text, "LH");
    EXPECT_EQ(cols.channels[2], -1);
    cols.titles[5].text = "m";
    cols.titles[5].kind = 1;
    cols.SetCorrelationTitles(13);
    EXPECT_EQ(cols.titles[0].text, "No.");
    EXPECT_EQ(cols.titles[1].text, "1");
    EXPECT_EQ(cols.titles[5].text, "5");
    EXPECT_EQ(cols.titles[5].kind, 0);
    EXPECT_EQ(cols.titles[13].text, "13");
    EXPECT_EQ(cols.titles[14].text, "");
    EXPECT_EQ(ClampEditorColumn(299), 299);
    EXPECT_EQ(ClampEditorColumn(300), 0);
    EXPECT_EQ(ClampEditorColumn(-1), 0);
}

// A document of n positions in pedigree mode 1 whose sums give, for the pair (0, 1) over 4
// iterations, the sum 2.0 and the sum of squares 1.5: mean 0.5, variance (1.5 - 4/4)/3.
CSimulDoc& StructureDoc(CSimulDoc& doc, int32_t n, int32_t iterations) {
    doc.pedigreeMode = CSimulDoc::kFixedStructure;
    doc.nPositions = n;
    doc.corrSums.assign(static_cast<size_t>(n), std::vector<float>(static_cast<size_t>(n), 0.0f));
    doc.corrSums[0][1] = 2.0f;
    doc.corrSums[1][0] = 1.5f;
    doc.relationCodes.clear();
    for (int32_t i = 1; i < n; ++i) doc.relationCodes.push_back(std::vector<int32_t>(static_cast<size_t>(i), 0));
    for (int32_t i = 0; i < iterations; ++i) doc.seance.AddIteration(std::make_unique<CIteration>());
    return doc;
}

TEST(SimViewTable, CorrelationMatrixFromTheSums) {
    CSimulDoc doc;
    StructureDoc(doc, 3, 4);
    CorrelationMatrix m;
    ComputeCorrelationStatistics(doc, m);
    ASSERT_EQ(m.n, 3);
    EXPECT_FLOAT_EQ(m.At(0, 1), 0.5f);
    EXPECT_FLOAT_EQ(m.At(1, 0), 0.5f / 3.0f);
    EXPECT_FLOAT_EQ(m.At(0, 0), 0.0f);
    EXPECT_EQ(CorrelationCellText(m, 0, 0), "  1");
    EXPECT_EQ(CorrelationCellText(m, 0, 1), "");  // the diagonal
    EXPECT_EQ(CorrelationCellText(m, 0, 2), "  0.500000");
    EXPECT_EQ(CorrelationCellText(m, 1, 1), "  0.166667");

    // Not computed outside pedigree mode 1, or with one iteration (the matrix stays 0).
    CSimulDoc other;
    StructureDoc(other, 3, 1);
    CorrelationMatrix single;
    ComputeCorrelationStatistics(other, single);
    EXPECT_EQ(single.n, 3);
    EXPECT_FLOAT_EQ(single.At(0, 1), 0.0f);
    other.pedigreeMode = CSimulDoc::kAscertainment;
    CorrelationMatrix none;
    ComputeCorrelationStatistics(other, none);
    EXPECT_TRUE(none.Empty());
}

TEST(SimViewTable, PositionsFromSixToThirteen) {
    CSimulDoc doc;
    StructureDoc(doc, 6, 4);
    CorrelationMatrix m;
    ComputeCorrelationStatistics(doc, m);
    ASSERT_EQ(m.n, 6);
    // The structure is edited: 13 positions. The old matrix is drawn at its own size...
    StructureDoc(doc, 13, 0);
    EXPECT_EQ(CorrelationCellText(m, 5, 5), "  0.000000");
    EXPECT_EQ(CorrelationCellText(m, 5, 13), "");
    EXPECT_EQ(CorrelationCellText(m, 12, 3), "");
    // ...and the next computation makes it anew for 13.
    ComputeCorrelationStatistics(doc, m);
    EXPECT_EQ(m.n, 13);
    EXPECT_EQ(m.cells.size(), 169u);
    EXPECT_FLOAT_EQ(m.At(0, 1), 0.5f);
}

TEST(SimViewTable, RelationColours) {
    CSimulDoc doc;
    StructureDoc(doc, 4, 0);
    // Positions 0 and 1 spouses, 2 a child of both, 3 a sib of 2.
    doc.relationCodes = {{1}, {2, 2}, {2, 2, 3}};
    struct Case {
        int row, column;
        bool filled;
        COLORREF fill;
    } cases[] = {
        {0, 0, true, kSimGrey},           {2, 3, true, kSimGrey},  // column 0, the diagonal
        {0, 2, true, kSimSpouses},        {1, 1, true, kSimSpouses},
        {0, 3, true, kSimParentOffspring}, {2, 2, true, kSimParentOffspring},
        {2, 4, true, kSimSibs},           {3, 3, true, kSimSibs},
    };
    for (const Case& c : cases) {
        COLORREF fill = 0;
        EXPECT_EQ(CorrelationCellFill(doc, c.row, c.column, fill), c.filled) << c.row << "," << c.column;
        if (c.filled) {
            EXPECT_EQ(fill, c.fill) << c.row << "," << c.column;
        }
    }
    doc.relationCodes[2][0] = 7;  // no relation: the context's own brush
    COLORREF fill = 0;
    EXPECT_FALSE(CorrelationCellFill(doc, 3, 1, fill));
    // Beyond the triangle (the structure grew since): no fill, no read past its end.
    EXPECT_FALSE(CorrelationCellFill(doc, 9, 2, fill));
}

TEST(SimViewTable, RowsByDisplayMode) {
    CSimulDoc doc;
    doc.m_nIndividuals = 12;
    doc.seance.AddIteration(std::make_unique<CIteration>());
    doc.seance.AddIteration(std::make_unique<CIteration>());
    EXPECT_EQ(SimRowCount(doc, kSimShowSample), 12);
    EXPECT_EQ(SimRowCount(doc, kSimShowRunPanel), 0);
    EXPECT_EQ(SimRowCount(doc, kSimShowIterations), 2);
    EXPECT_EQ(SimRowCount(doc, kSimShowCorrelations), 12);
}

}  // namespace
