// The statistics report of a marker set ("Trait Statistics"): the Hardy-Weinberg test with
// its pooling of small classes worked by hand, and the whole text of the three-trio fixture
// (tests/simul/markerset_fixture.h) with every number worked by hand: the All/Male/Female
// lines with the familial correlations, the markers' counts, Freq.1, the empty HWE cell of
// a test without a degree of freedom, a bad genotype name left out, chromosome and position.
#include <gtest/gtest.h>

#include <cmath>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "simul/markersetreport.h"
#include "stats/distributions.h"
#include "tests/simul/markerset_fixture.h"

namespace {

using namespace orv;
using namespace orv::markersettest;

TEST(TraitReport, HardyWeinbergWithPooling) {
    struct Case {
        const char* what;
        int32_t K;
        std::vector<int32_t> alleles;    // index 0 unused
        std::vector<int32_t> genotypes;  // triangle order 1/1, 2/1, 2/2, 3/1, 3/2, 3/3, ...
        int32_t n;
        bool tested;
        double statistic;
        int32_t df;
    } cases[] = {
        // p = 0.5: E = 25, 50, 25; (30-25)^2/25 + (40-50)^2/50 + (30-25)^2/25 = 1 + 2 + 1.
        {"every E above 10", 2, {0, 100, 100}, {30, 40, 30}, 100, true, 4.0, 1},
        // E: 25, 30, 9, 20, 12, 4. 9 and 4 pool (13, O - E = 1 + 1), closed above 10 and held;
        // at the end the held pool is one class: m = 1, df = 6 - 3 - 1.
        // (10-12)^2/12 + 2^2/13.
        {"two small classes pooled", 3, {0, 100, 60, 40}, {25, 30, 10, 20, 10, 5}, 100, true, 4.0 / 12 + 4.0 / 13, 2},
        // E: 56.25, 30, 4, 7.5, 2, 0.25. 4 + 7.5 closes a pool (11.5, O - E = -1 + 0.5); 2 and
        // 0.25 stay open and join it at the end: m = 4 - 1 = 3, df = 0: no test.
        {"a trailing pool leaves no degree of freedom", 3, {0, 150, 40, 10}, {56, 30, 3, 8, 2, 1}, 100, false, 0, 0},
        // Only small classes: one pool, df = 3 - 2 - 2.
        {"a small sample", 2, {0, 9, 7}, {3, 3, 2}, 8, false, 0, 0},
        {"no typed individual", 2, {0, 0, 0}, {0, 0, 0}, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        double statistic = -1;
        int32_t df = -1;
        EXPECT_EQ(HardyWeinbergTest(c.K, c.alleles.data(), c.genotypes.data(), c.n, statistic, df), c.tested) << c.what;
        if (c.tested) {
            EXPECT_NEAR(statistic, c.statistic, 1e-9) << c.what;
            EXPECT_EQ(df, c.df) << c.what;
        }
    }
    // K = 4, 2n = 200: counts 120, 40, 20, 20; E: 36, 24, 4, 12, 4, 1, 12, 4, 2, 1. Small
    // classes in order: 4 (2/2), 4 (3/2), 1 (3/3) [9], 4 (4/2) [13: closed, held]; 2 (4/3),
    // 1 (4/4) open [3] and join the held pool at the end: m = 6 - 1 = 5, df = 10 - 4 - 5.
    const int32_t alleles[] = {0, 120, 40, 20, 20};
    const int32_t genotypes[] = {36, 24, 4, 12, 4, 1, 12, 4, 2, 1};  // observed = expected
    double statistic = -1;
    int32_t df = 0;
    ASSERT_TRUE(HardyWeinbergTest(4, alleles, genotypes, 100, statistic, df));
    EXPECT_EQ(df, 1);
    EXPECT_NEAR(statistic, 0.0, 1e-12);
}

TEST(TraitReport, TextOfTheTrioFixture) {
    CVesku1Doc src;
    MakeSource(src);
    src.SetPathName("/data/trios.smp");
    CMarkerSetDoc set;
    MakeSet(set, src, src.GetPathName());
    set.markerList[0]->m_strSecondName = "1";
    set.markerList[0]->m_dPosition = 12.5;
    FakeSourceHost host;
    host.open = {&src};
    set.sourceHost = &host;

    std::string text;
    MessageBoxRecorder boxes;
    ASSERT_TRUE(BuildTraitReport(set, text));
    EXPECT_TRUE(boxes.Texts().empty());

    auto F = [](double v) { return FormatNumber(v); };
    auto P = [](int n, double r) { return FormatNumber(CorrelationPValue(n, r)); };
    // S1: males -1, 1, -1, 1, -1, 1; females all 0 (so every correlation with them is 0).
    // S2: males 1, 0, 1, 0, 0, -1 (mean 1/6, variance (3 - 1/6) / 5); females -1, -1, 1
    // (mean -1/3, variance (3 - 1/3) / 2); spouses (1,-1), (1,-1), (0,1): r = -1;
    // parent-offspring x = -1, 1, -1, 1, 1, 0 with y = 0, 0, 0, 0, -1, -1:
    // Sxy = -1 + 1/3, Sxx = 5 - 1/6, Syy = 2 - 2/3.
    const double rPO = (-2.0 / 3) / std::sqrt((29.0 / 6) * (4.0 / 3));
    std::string expected =
        "Real Traits\r\nTraitName\tSample\tNo.\tAverage\tVariance\tMinimum\tMaximum\tRelatives\tCorrel\tPairs\tPi-"
        "Value\r\n";
    expected += "S1\tAll\t9\t" + F(0) + "\t" + F(0.75) + "\t" + F(-1) + "\t" + F(1) + "\tSpouses\t" + F(0) + "\t3\t" +
                P(3, 0) + "\r\n";
    expected += "    \tMale\t6\t" + F(0) + "\t" + F(1.2) + "\t" + F(-1) + "\t" + F(1) + "\tParent-Qffspr.\t" + F(0) +
                "\t6\t" + P(6, 0) + "\r\n";
    expected += "    \tFemale\t3\t" + F(0) + "\t" + F(0) + "\t" + F(0) + "\t" + F(0) + "\tSib Pairs\t" + F(0) + "\t0\t" +
                P(0, 0) + "\r\n";
    expected += "S2\tAll\t9\t" + F(0) + "\t" + F(0.75) + "\t" + F(-1) + "\t" + F(1) + "\tSpouses\t" + F(-1) + "\t3\t" +
                P(3, -1) + "\r\n";
    expected += "    \tMale\t6\t" + F(1.0 / 6) + "\t" + F(17.0 / 30) + "\t" + F(-1) + "\t" + F(1) + "\tParent-Qffspr.\t" +
                F(rPO) + "\t6\t" + P(6, rPO) + "\r\n";
    expected += "    \tFemale\t3\t" + F(-1.0 / 3) + "\t" + F(4.0 / 3) + "\t" + F(-1) + "\t" + F(1) + "\tSib Pairs\t" +
                F(0) + "\t0\t" + P(0, 0) + "\r\n";
    expected +=
        "Diallelic Markers\r\nSnpID\tNo.\tAllele1\tAllele2\tFreq.1\tHWE-P\tPedig.\tNuclear\tNo.parents\tHeterozyg.\tInf."
        "Sp.Pairs\tSet\tPosition\r\n";
    // M1: "AB" (row 6) is left out: 8 typed, A 9 times of 16; every class small: no HWE-P;
    // typed parents 5 (F3's father untyped), heterozygous 2 (F1's mother, F2's father).
    expected += "M1\t8\tA\tB\t" + F(9.0 / 16) + "\t\t3\t3\t5\t" + F(2.0 / 5) + "\t2\t1\t12.50\t\r\n";
    // M2: 8 typed, C 12 times of 16; typed parents 5, one heterozygous (F1's mother).
    expected += "M2\t8\tC\tD\t" + F(12.0 / 16) + "\t\t3\t3\t5\t" + F(1.0 / 5) + "\t1\t\r\n";
    EXPECT_EQ(text, expected);
}

TEST(TraitReport, AMissingSourceGivesNoReport) {
    CVesku1Doc src;
    MakeSource(src);
    CMarkerSetDoc set;
    MakeSet(set, src, "/nowhere/trios.smp");
    MessageBoxRecorder boxes;
    boxes.Answer(IDNO);
    std::string text = "old";
    EXPECT_FALSE(BuildTraitReport(set, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"File /nowhere/trios.smp not found!\r\nCan you find it manually?"});
}

}  // namespace

namespace {

using namespace orv;
using namespace orv::markersettest;

// A marker nobody is typed for: no frequency, no test, no heterozygosity (no division by 0).
TEST(TraitReport, AnUntypedMarkerLeavesItsCellsEmpty) {
    CVesku1Doc src;
    MakeSource(src);
    AddMarker(src, 9, "M9", {"A", "B"}, {"", "", "", "", "", "", "", "", ""});
    src.SetPathName("/data/trios.smp");
    CMarkerSetDoc set;
    MakeSet(set, src, src.GetPathName());
    set.markerList.erase(set.markerList.begin(), set.markerList.begin() + 2);
    ASSERT_EQ(set.markerList.size(), 1u);
    FakeSourceHost host;
    host.open = {&src};
    set.sourceHost = &host;
    std::string text;
    ASSERT_TRUE(BuildTraitReport(set, text));
    const std::string line = "M9\t0\tA\tB\t\t\t3\t3\t0\t\t0\t\r\n";
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
}

}  // namespace

namespace {

using namespace orv;
using namespace orv::markersettest;

// Forty trios and two markers whose lines are worked by hand. "M": fathers 20 A/A and 20
// A/B, mothers 20 A/B and 20 B/B (trio k pairs father k with mother k, so every family has
// one heterozygous parent), children 20 A/A, 10 A/B, 10 B/B: A/A 40, A/B 50, B/B 30; A 130
// and B 110 of 2n = 240. Every expected count exceeds 10: E = 130^2/480, 130 x 110/240,
// 110^2/480; one degree of freedom. "N": its first allele has no name; fathers "/T", mothers
// and children T/T: allele 1 40 times, T 200 times; E(1/1) = 10/3 stays a small open pool
// that joins as one class at the end: (10/3)^2/(10/3) + (20/3)^2/(100/3) + (10/3)^2/(250/3)
// = 10/3 + 4/3 + 2/15 = 4.8 at 3 - 2 - 0 = 1 degree of freedom; Freq.1 is T's, 200/240.
TEST(TraitReport, MarkerLinesOfFortyTrios) {
    auto addTrios = [](CVesku1Doc& doc) {
        for (int32_t p = 1; p <= 40; ++p) {
            const std::string code = "T" + std::to_string(p);
            smptest::AddPerson(doc, code, "1", "", "", 1, 1, p, 1, 0, 0);
            smptest::AddPerson(doc, code, "2", "", "", 2, 1, p, 2, 0, 0);
            smptest::AddPerson(doc, code, "3", "1", "2", 1, 1, p, 3, 1, 2);
        }
        for (int32_t p = 1; p <= 40; ++p) smptest::AddPedigree(doc, "T" + std::to_string(p), 3);
        smptest::BuildStructure(doc);
    };
    CVesku1Doc src;
    addTrios(src);
    std::vector<std::string> m, n;
    for (int k = 0; k < 40; ++k) {
        m.push_back(k < 20 ? "A/A" : "A/B");
        m.push_back(k < 20 ? "A/B" : "B/B");
        m.push_back(k < 20 ? "A/A" : k < 30 ? "A/B" : "B/B");
        n.insert(n.end(), {"/T", "T/T", "T/T"});
    }
    AddMarker(src, 1, "M", {"A", "B"}, m);
    AddMarker(src, 2, "N", {"", "T"}, n);
    src.SetPathName("/data/forty.smp");
    CMarkerSetDoc set;
    addTrios(set);
    set.FillLists(src);
    ASSERT_EQ(set.markerList.size(), 2u);
    set.sourcePath = src.GetPathName();
    FakeSourceHost host;
    host.open = {&src};
    set.sourceHost = &host;

    std::string text;
    ASSERT_TRUE(BuildTraitReport(set, text));
    auto F = [](double v) { return FormatNumber(v); };
    const double e1 = 130.0 * 130 / 480, e2 = 130.0 * 110 / 240, e3 = 110.0 * 110 / 480;
    const double chiM = (40 - e1) * (40 - e1) / e1 + (50 - e2) * (50 - e2) / e2 + (30 - e3) * (30 - e3) / e3;
    const std::string lineM = "M\t120\tA\tB\t" + F(130.0 / 240) + "\t" + F(ChiSquarePValue(1, static_cast<float>(chiM))) +
                              "\t40\t40\t80\t" + F(0.5) + "\t40\t\r\n";
    const std::string lineN =
        "N\t120\tT\t" + F(200.0 / 240) + "\t" + F(ChiSquarePValue(1, 4.8f)) + "\t40\t40\t80\t" + F(0.5) + "\t40\t\r\n";
    const size_t at = text.find("Inf.Sp.Pairs\tSet\tPosition\r\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(text.substr(at + std::string("Inf.Sp.Pairs\tSet\tPosition\r\n").size()), lineM + lineN);
}

}  // namespace
