// The linkage analysis's parameter rows: labels and defaults of rows 50-106, the rows the
// panel puts into a model for each marker, the reset to the defaults and the staged
// segregation rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "linkage_fixture.h"
#include "models/linkagenames.h"
#include "optim/paramtable.h"

namespace orv {
namespace {

using linktest::LinkageModel;

TEST_F(LinkageModel, RowsFiftyToSixtyCarryTheirLabelsAndDefaultsWithThetaBoundedByOneHalf) {
    std::array<ParamRow, kParamRows> rows;
    // The second argument is the same value the panel gets as word 3; it decides what rows from 61
    // on hold, and rows 50-60 are read here under 0.
    SetLinkageParameterNames(rows.data(), 0);
    struct Case {
        int row;
        const char* symbol;
        const char* sub;
        const char* longName;
        double value, step, upper, lower;
    };
    const Case cases[] = {
        {50, "Q", "", "recombination freq.", 0.5, 0.05, 0.5, 0},
        {51, "Q", "m", "recombination freq.for male", 0.5, 0.05, 0.5, 0},
        {52, "Q", "f", "recombination freq.for female", 0.5, 0.05, 0.5, 0},
        {53, "q", "1", "marker allele freq.", 0.1, 0.01, 1, 0},
        {56, "q", "4", "marker allele freq.", 0.1, 0.01, 1, 0},
        {57, "d", "11", "alleles disequilibrium", 0, 0.1, 1, -1},
        {60, "d", "14", "alleles disequilibrium", 0, 0.1, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const ParamRow& p = rows[static_cast<size_t>(c.row)];
        EXPECT_EQ(p.symbol.text, c.symbol);
        EXPECT_EQ(p.symbol.subscript, c.sub);
        EXPECT_EQ(p.symbol.superscript, "");
        EXPECT_STREQ(p.longName, c.longName);
        // Exact equality is expected, so each default must be stored as the very double its
        // literal gives, e.g. 0.05, not a computed value that could round differently.
        EXPECT_EQ(p.defValue, c.value);
        EXPECT_EQ(p.defStep, c.step);
        EXPECT_EQ(p.defUpper, c.upper);
        EXPECT_EQ(p.defLower, c.lower);
        EXPECT_EQ(p.constraintCode, 0);
        EXPECT_EQ(p.constraint.pressed, 1);
    }
    // Rows 0-49 are the segregation rows.
    EXPECT_EQ(rows[0].symbol.text, "p");
    EXPECT_STREQ(rows[0].longName, "Frequency of A1");
}

// Haplotype "tm" of trait allele t (1, 2) and marker allele m (1-5), in the rows' order.
std::vector<std::string> Haplotypes() {
    // Ten haplotypes in the order "11".."15", "21".."25"; the order of the pair rows follows this
    // order.
    std::vector<std::string> h;
    for (int t = 1; t <= 2; ++t)
        for (int m = 1; m <= 5; ++m) h.push_back(std::to_string(t) + std::to_string(m));
    return h;
}

// Ten haplotypes give 10 * 9 / 2 = 45 unordered pairs (i < j), one per row from 61, so the last
// pair lands on row 105.
TEST_F(LinkageModel, HaplotypeRowsHoldTheFortyFivePairsInLexicographicOrder) {
    std::array<ParamRow, kParamRows> rows;
    SetLinkageParameterNames(rows.data(), 1);
    const std::vector<std::string> h = Haplotypes();
    int row = 61;
    for (size_t i = 0; i < h.size(); ++i)
        for (size_t j = i + 1; j < h.size(); ++j, ++row) {
            EXPECT_EQ(rows[static_cast<size_t>(row)].symbol.text, "w") << row;
            EXPECT_EQ(rows[static_cast<size_t>(row)].symbol.subscript, h[i]) << row;
            EXPECT_EQ(rows[static_cast<size_t>(row)].symbol.superscript, h[j]) << row;
            EXPECT_STREQ(rows[static_cast<size_t>(row)].longName, "haplotypes disequilibrium");
            EXPECT_EQ(rows[static_cast<size_t>(row)].defStep, 0.01);
        }
    // 61 + 45 = 106: the counter stops one past the last pair row.
    EXPECT_EQ(row, 106);
    EXPECT_EQ(rows[105].symbol.subscript, "24");
    EXPECT_EQ(rows[105].symbol.superscript, "25");
    // Row 106 keeps the symbol w but has no subscript, so it is not one of the pair rows.
    EXPECT_EQ(rows[106].symbol.text, "w");
    EXPECT_EQ(rows[106].symbol.subscript, "");
}

// The rows the panel puts into a linkage model of the given words.
std::vector<int> ModelRows(int32_t A, int32_t word3, int32_t word12, int32_t word13, int32_t word14) {
    // Builds a fresh row table and resets it with five equal marker frequencies. The settings have
    // word 9 set to the linkage code, word 11 set to the allele count A, and words 3, 12, 13 and
    // 14 as given. The panel then loads and rebuilds, and its m_shown list is read.
    std::array<ParamRow, kParamRows> rows;
    SetLinkageParameterNames(rows.data(), word3);
    const double freq[5] = {0.2, 0.2, 0.2, 0.2, 0.2};
    ResetLinkageRows(rows.data(), freq);
    ModelSettings s;
    // All sixteen words are zeroed first, so only the words set below take part.
    for (int w = 1; w <= 16; ++w) s.W(w) = 0;
    s.W(9) = kCodeLinkage;
    s.W(3) = word3;
    s.W(11) = A;
    s.W(12) = word12;
    s.W(13) = word13;
    s.W(14) = word14;
    CParamTable panel;
    panel.m_pOwnerRows = &rows;
    panel.SetSettings(s);
    panel.LoadParameters();
    panel.RebuildRows();
    std::vector<int> shown;
    // Rows below 50 are the segregation rows the panel also shows; they are dropped so only the
    // linkage rows are compared.
    for (int r : panel.m_shown)
        if (r >= 50) shown.push_back(r);
    return shown;
}

// Expected for A alleles: row 50, the A - 1 allele-frequency rows from 53, and every haplotype
// pair whose two marker alleles are both at most A.
TEST_F(LinkageModel, ThePanelTakesTheHaplotypeRowsOfTheMarkersAlleles) {
    const std::vector<std::string> h = Haplotypes();
    for (int32_t A : {2, 3, 5}) {
        SCOPED_TRACE(A);
        // Independent count: the pairs of existing haplotypes (marker allele <= A).
        std::vector<int> expected = {50};
        // For A = 3 this adds rows 53 and 54; rows 55 and 56 stay out.
        for (int k = 53; k < 53 + A - 1; ++k) expected.push_back(k);
        int row = 61;
        for (size_t i = 0; i < h.size(); ++i)
            for (size_t j = i + 1; j < h.size(); ++j, ++row)
                if (h[i][1] - '0' <= A && h[j][1] - '0' <= A) expected.push_back(row);
        const std::vector<int> got = ModelRows(A, 0, 0, 0, 0);
        EXPECT_EQ(got, expected);
        // The size is 1 + (A - 1) + pairs, and 2A haplotypes exist, so pairs = 2A(2A - 1)/2; for A
        // = 3 that is 15 pairs and 18 rows.
        EXPECT_EQ(static_cast<int>(got.size()) - A, 2 * A * (2 * A - 1) / 2);
    }
    std::vector<int> two;
    for (int r : ModelRows(2, 0, 0, 0, 0))
        if (r >= 61) two.push_back(r);
    // For A = 2 the haplotypes 11, 12, 21 and 22 make six pairs: (11,12) row 61, (11,21) 65,
    // (11,22) 66, (12,21) 73, (12,22) 74, (21,22) 96.
    EXPECT_EQ(two, (std::vector<int>{61, 65, 66, 73, 74, 96}));
    // Sex-specific recombination and allele disequilibria; no haplotype rows under
    // Hardy-Weinberg (word 13 = 1).
    EXPECT_EQ(ModelRows(3, 0, 1, 1, 1), (std::vector<int>{51, 52, 53, 54, 57, 58}));
}

// Word 3 = 3 turns rows 61-66 into genotype-value corrections and row 67 into the additional
// gene's allele frequency, with default 0.3.
TEST_F(LinkageModel, AGeneInteractionModelHasCorrectionsAndTheAdditionalGenesFrequency) {
    std::array<ParamRow, kParamRows> rows;
    SetLinkageParameterNames(rows.data(), 3);
    const char* subs[6] = {"11", "13", "21", "23", "31", "33"};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(rows[static_cast<size_t>(61 + k)].symbol.text, "Dm");
        EXPECT_EQ(rows[static_cast<size_t>(61 + k)].symbol.subscript, subs[k]);
        EXPECT_STREQ(rows[static_cast<size_t>(61 + k)].longName, "genotype value correction");
    }
    EXPECT_EQ(rows[67].symbol.text, "q");
    EXPECT_STREQ(rows[67].longName, "allele freq. of addit. gene");
    EXPECT_EQ(rows[67].defValue, 0.3);
    // With A = 2 the panel shows all seven rows 61-67 besides 50 and 53.
    EXPECT_EQ(ModelRows(2, 3, 0, 0, 0), (std::vector<int>{50, 53, 61, 62, 63, 64, 65, 66, 67}));
}

// Every field the reset touches is first set to a value that no default has, so a field left
// unchanged fails its check.
TEST_F(LinkageModel, AResetTakesTheDefaultsAndTheMarkersFrequencies) {
    std::array<ParamRow, kParamRows> rows;
    SetLinkageParameterNames(rows.data(), 0);
    for (int r = 50; r < kParamRows; ++r) {
        rows[static_cast<size_t>(r)].position = 3;
        rows[static_cast<size_t>(r)].link = 7;
        rows[static_cast<size_t>(r)].estimate = 1;
        rows[static_cast<size_t>(r)].aux = 9;
        rows[static_cast<size_t>(r)].value = 0.33;
    }
    // Unequal frequencies let each of rows 53-56 be matched to its own entry: row 53 must get 0.4
    // and row 56 must get 0.05.
    const double freq[5] = {0.4, 0.3, 0.2, 0.05, 0.05};
    ResetLinkageRows(rows.data(), freq);
    for (int r = 50; r < kParamRows; ++r) {
        const ParamRow& p = rows[static_cast<size_t>(r)];
        EXPECT_EQ(p.position, -1);
        EXPECT_EQ(p.link, -1);
        EXPECT_EQ(p.estimate, 0);
        EXPECT_EQ(p.aux, 0);
        // Rows outside 53-56, including 50-52 and 57 onward, go back to their defaults.
        EXPECT_EQ(p.value, r >= 53 && r <= 56 ? freq[r - 53] : p.defValue) << r;
        EXPECT_EQ(p.step, p.defStep);
        EXPECT_EQ(p.upper, p.defUpper);
        EXPECT_EQ(p.lower, p.defLower);
    }
}

// Each staged row gets values derived from its index, so a mix-up between rows shows: link cycles
// through -1, 0 and 1, and the range upper - lower is 10 + 2r.
TEST_F(LinkageModel, StagedSegregationRowsAreHeldOrSteppedByATenthOfTheirRange) {
    std::array<ParamDef, kParamRows> staged;
    for (int r = 0; r < kParamRows; ++r) {
        ParamDef& s = staged[static_cast<size_t>(r)];
        s.position = r;
        s.link = r % 3 - 1;
        s.estimate = r % 2;
        s.value = r + 0.5;
        s.step = 0.25;
        s.upper = 10 + r;
        s.lower = -r;
        s.defValue = 1.5;
        s.defStep = 0.125;
    }
    for (int32_t word3 : {0, 1, 2, 3}) {
        SCOPED_TRACE(word3);
        std::array<ParamRow, kParamRows> rows;
        SetLinkageParameterNames(rows.data(), word3);
        TakeStagedSegregationRows(staged.data(), rows.data(), word3);
        for (int r = 0; r <= 48; ++r) {
            const ParamRow& p = rows[static_cast<size_t>(r)];
            EXPECT_EQ(p.position, r);
            EXPECT_EQ(p.link, r % 3 - 1);
            EXPECT_EQ(p.estimate, r % 2);
            EXPECT_EQ(p.value, r + 0.5);
            EXPECT_EQ(p.upper, 10 + r);
            EXPECT_EQ(p.lower, -r);
            EXPECT_EQ(p.defValue, 1.5);
            // The slot is checked against SlotOfRow(r), not against the staged position.
            EXPECT_EQ(p.slot, SlotOfRow(r));
            // For word 3 above 1, the step is a tenth of the staged range, written to step and
            // defStep alike; e.g. row 5 gives (15 - (-5)) / 10 = 2.0. Otherwise step is 99999999.0
            // and defStep keeps the staged 0.125.
            if (word3 > 1) {
                // EXPECT_DOUBLE_EQ is used because the tenth is computed and need not match the
                // literal bit for bit.
                EXPECT_DOUBLE_EQ(p.step, (10.0 + 2 * r) / 10);
                EXPECT_DOUBLE_EQ(p.defStep, (10.0 + 2 * r) / 10);
            } else {
                EXPECT_EQ(p.step, 99999999.0);
                EXPECT_EQ(p.defStep, 0.125);
            }
        }
        EXPECT_EQ(rows[49].position, -1);  // row 49 is not taken over
    }
}

}  // namespace
}  // namespace orv
