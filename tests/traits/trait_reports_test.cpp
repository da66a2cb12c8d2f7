// The trait summary (with the Hardy-Weinberg test and its pooling), the distribution of the
// trait properties dialog and the genetic-correlation report, on the trio fixture and a
// marker sample, against values worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "report_fixture.h"
#include "sample/import_traits.h"
#include "stats/distributions.h"
#include "stats/kernel.h"
#include "traits/barchart.h"
#include "traits/geneticcorrelation.h"
#include "traits/traitproperties.h"
#include "traits/traitsummary.h"

namespace {

using namespace orv;
using namespace orv::reporttest;

std::string P(int n, double r) { return FormatNumber(CorrelationPValue(n, r)); }

const int32_t* Sexes(const CVesku1Doc& doc) { return doc.Work_Array->iProbStat.data(); }

class ReportTest : public ::testing::Test {
protected:
    void SetUp() override { MakeTrios(doc); }
    void TearDown() override { ReleaseKernel(); }
    CVesku1Doc doc;
    MessageBoxRecorder boxes;
};

// ---- Trait summary

using TraitSummary = ReportTest;

TEST_F(TraitSummary, IntegerTrait) {
    const orv::TraitSummary s = BuildTraitSummary(doc, *doc.GetTrait(kKeyB), Sexes(doc));
    EXPECT_EQ(s.text,
              "Integer trait   Min=  0 \tMax=  8 \r\n\r\n"
              "\tNo.\tAverage\tVariance\tMinimum\tMaximum\r\n"
              "   All\t9\t 4 \t 12 \t 0 \t 8 \r\n"
              "  Male\t6\t 4 \t 12.8 \t 0 \t 8 \r\n"
              "Female\t3\t 4 \t 16 \t 0 \t 8 \r\n"
              "\r\n      Relatives\tCorrel\tPairs\tPi-Value\r\n"
              "      Spouses\t 1 \t3\t" + P(3, 1) + "\r\n"
              "Parent-Qffspring\t 1 \t6\t" + P(6, 1) + "\r\n"
              "      Sib Pairs\t 0 \t0\t\r\n\r\n");
    EXPECT_EQ(s.type, TraitChar::kInteger);
    EXPECT_TRUE(s.labels.empty());
    EXPECT_EQ(s.intervals, -1);
}

TEST_F(TraitSummary, RealTraitOfAFormula) {
    TraitChar& a = *doc.GetTrait(kKeyA);
    a.m_nOriginKind = 1;
    a.m_strOrigin = "a+b";
    const std::string text = BuildTraitSummary(doc, a, Sexes(doc)).text;
    const std::string head = "Derived trait <a+b>\r\nReal trait   Min=  0 \tMax=  4 \r\n\r\n\tNo.";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_NE(text.find("  Male\t6\t 2 \t 3.2 \t 0 \t 4 \r\n"), std::string::npos);
}

TEST_F(TraitSummary, OriginLines) {
    struct Case {
        int32_t kind;
        const char* expected;
    } cases[] = {{-1, "Real"}, {0, "Real"}, {1, "Derived trait <o>\r\nReal"}, {2, "Adjusted trait\r\no\r\nReal"},
                 {3, "o\r\nReal"}, {13, "o\r\nReal"}};
    TraitChar& a = *doc.GetTrait(kKeyA);
    a.m_strOrigin = "o";
    for (const Case& c : cases) {
        a.m_nOriginKind = c.kind;
        const std::string text = BuildTraitSummary(doc, a, Sexes(doc)).text;
        EXPECT_EQ(text.substr(0, std::string(c.expected).size() + 7), std::string(c.expected) + " trait ") << c.kind;
    }
}

TEST_F(TraitSummary, TextTraitFrequenciesAndLabels) {
    const orv::TraitSummary s = BuildTraitSummary(doc, *doc.GetTrait(kKeyT), Sexes(doc));
    // Eight rows carry a code; code 0 is missing.
    EXPECT_EQ(s.text,
              "Text trait\r\nPhenotypes 4\r\nMeasured Ind. 8\r\nPhenoT\t Freq\r\n"
              "a\t 0.375 \r\nb\t 0.375 \r\nc\t 0.125 \r\nd\t 0.125 \r\n");
    EXPECT_EQ(s.labels, (std::vector<std::string>{"", "a", "b", "c", "d"}));
    EXPECT_EQ(s.intervals, 4);
}

TEST_F(TraitSummary, AnEmptyNameHasNoLineButAnEntry) {
    TraitChar& t = smptest::AddTrait<int32_t>(doc, 20, TraitChar::kText, "U", {1, 1, 2, 2, 3, 3, 1, 2, 0}, 0);
    for (const char* name : {"A", "B", ""}) t.Phenotypes->AddMember(name);
    const orv::TraitSummary s = BuildTraitSummary(doc, t, Sexes(doc));
    EXPECT_EQ(s.text,
              "Text trait\r\nPhenotypes 3\r\nMeasured Ind. 8\r\nPhenoT\t Freq\r\n"
              "A\t 0.375 \r\nB\t 0.375 \r\n");
    EXPECT_EQ(s.labels.size(), 4u);
    EXPECT_EQ(s.intervals, 3);
}

// 91 single individuals, then the three trios of the fixture, typed at a two-allele marker
// with 25 of 1/1, 50 of 1/2 and 25 of 2/2: exactly in Hardy-Weinberg proportions. In the
// trios 1/2 x 1/2 -> 1/1, 1/1 x 2/2 -> 1/2, 2/2 x 1/2 -> 2/2: six typed parents, three
// heterozygous, two families with a heterozygous parent.
class TraitSummaryMarker : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<int32_t> codes;
        for (int i = 0; i < 91; ++i) {
            smptest::AddPerson(doc, "", "S" + std::to_string(i), "", "", 1 + i % 2, 1, 0, i + 1, 0, 0);
            codes.push_back(i < 23 ? 1 : i < 69 ? 2 : 3);
        }
        AddTrios(doc);
        smptest::BuildStructure(doc);
        for (int32_t c : {2, 2, 1, 1, 3, 2, 3, 2, 3}) codes.push_back(c);
        marker = &smptest::AddTrait<int32_t>(doc, 1, TraitChar::kMarker, "M", codes, 0);
        for (const char* name : {"1/1", "1/2", "2/2"}) marker->Phenotypes->AddMember(name);
        BuildMarkerLocus(marker);
        PublishSample(doc);
    }
    void TearDown() override { ReleaseKernel(); }
    CVesku1Doc doc;
    TraitChar* marker = nullptr;
};

TEST_F(TraitSummaryMarker, MarkerTexts) {
    const orv::TraitSummary s = BuildTraitSummary(doc, *marker, Sexes(doc));
    EXPECT_EQ(s.text,
              "Marker trait\r\nPhenotypes 3\r\nMeasured Ind. 100\r\nPhenoT\t Freq\r\n"
              "1/1\t 0.25 \r\n1/2\t 0.5 \r\n2/2\t 0.25 \r\n"
              "Pedigrees 3\r\nNuclear families 3\r\nMeasured parents 6\r\nHeterozygous parents 3\r\n"
              "Heterozygsity  0.5 \r\n"
              "Alleles 2\r\nInformative Spouses Pairs for Linkage 2\r\nAllele\tFreq.\r\n"
              "1\t 0.5 \r\n2\t 0.5 \r\n"
              "HWE: excluded classes(n<10)\t0\r\nChi-square\td.f.\tP-value\r\n"
              " 0 \t1\t" + FormatNumber(ChiSquarePValue(1, 0.0f)));
    EXPECT_EQ(s.intervals, 3);
}

TEST_F(TraitSummaryMarker, GenotypesWithUnknownAllelesAreUntyped) {
    // One single's genotype becomes "9/9", a name the locus does not hold.
    marker->Phenotypes->AddMember("9/9");
    doc.ptextmas[static_cast<size_t>(marker->m_nSlot)][30] = 4;
    const std::string text = BuildTraitSummary(doc, *marker, Sexes(doc)).text;
    EXPECT_NE(text.find("Measured Ind. 100\r\n"), std::string::npos);
    EXPECT_NE(text.find("1/2\t 0.49 \r\n"), std::string::npos);
    EXPECT_NE(text.find("9/9\t 0.01 \r\n"), std::string::npos);
    // 99 genotyped individuals, each allele 99 times of 198.
    EXPECT_NE(text.find("Allele\tFreq.\r\n1\t 0.5 \r\n2\t 0.5 \r\nHWE: excluded classes(n<10)\t0\r\n"),
              std::string::npos);
}

// The Hardy-Weinberg test on a diallelic marker with every class expected more than 10 times
// is the textbook statistic N (4 n11 n22 - n12^2)^2 / ((2 n11 + n12)^2 (2 n22 + n12)^2).
TEST_F(TraitSummary, HardyWeinbergMatchesClosedForm) {
    struct Case {
        int32_t n11, n12, n22;
    } cases[] = {{26, 48, 26}, {30, 40, 30}, {25, 20, 15}, {40, 55, 28}};
    for (const Case& c : cases) {
        const double N = c.n11 + c.n12 + c.n22;
        const int32_t alleles[3] = {static_cast<int32_t>(N), 2 * c.n11 + c.n12, 2 * c.n22 + c.n12};
        const int32_t classes[3] = {c.n11, c.n12, c.n22};
        const HardyWeinbergResult r = HardyWeinbergTest(3, alleles, classes, static_cast<int32_t>(N));
        const double d = 4.0 * c.n11 * c.n22 - static_cast<double>(c.n12) * c.n12;
        const double x = N * d * d / (std::pow(2.0 * c.n11 + c.n12, 2) * std::pow(2.0 * c.n22 + c.n12, 2));
        EXPECT_NEAR(r.chiSquare, x, 1e-9 * (1 + x)) << c.n11;
        EXPECT_EQ(r.excluded, 0);
        EXPECT_EQ(r.df, 1);
        if (x < 0.7) {
            EXPECT_NEAR(r.pValue, std::erfc(std::sqrt(x / 2)), 0.015 * std::erfc(std::sqrt(x / 2))) << x;
        }
    }
}

// Three alleles, 100 genotyped: expectations 25, 30, 9, 20, 12, 4 for the classes 1/1, 1/2,
// 2/2, 1/3, 2/3, 3/3. 2/2 (9) opens a pool that 3/3 (4) closes at 13: one class, the rest
// stand alone. Observed 24, 32, 8, 20, 12, 4: chi-square 1/25 + 4/30 + 0 + 0 + (-1 + 0)^2/13,
// excluded 1, df 6 - 4 + 1 - 1 = 2.
TEST_F(TraitSummary, PoolingWorkedByHand) {
    const int32_t alleles[4] = {100, 100, 60, 40};
    const int32_t classes[6] = {24, 32, 8, 20, 12, 4};
    const HardyWeinbergResult r = HardyWeinbergTest(4, alleles, classes, 100);
    EXPECT_EQ(r.excluded, 1);
    EXPECT_EQ(r.df, 2);
    const double x = 1.0 / 25 + 4.0 / 30 + 1.0 / 13;
    EXPECT_NEAR(r.chiSquare, x, 1e-12);
    EXPECT_NEAR(r.pValue, std::exp(-x / 2), 0.015);  // two degrees of freedom

    // Expectations 18, 18, 4.5, 6, 3, 0.5 (alleles 60, 30, 10 of 100): 2/2 and 1/3 close a
    // pool at 10.5 (O - E = -1.5); 2/3 and 3/3 are left over (3.5, +1.5) and join it: one
    // class of the four, excluded 3, df 0, which has no P-value.
    const int32_t alleles2[4] = {50, 60, 30, 10};
    const int32_t classes2[6] = {20, 16, 5, 4, 4, 1};
    const HardyWeinbergResult r2 = HardyWeinbergTest(4, alleles2, classes2, 50);
    EXPECT_EQ(r2.excluded, 3);
    EXPECT_EQ(r2.df, 0);
    EXPECT_NEAR(r2.chiSquare, 8.0 / 18, 1e-12);
    EXPECT_EQ(FormatNumber(r2.pValue), "");
}

TEST_F(TraitSummary, SmallAndEmptyClasses) {
    // Every class expected at most 10 times, 8 in all: one pool used alone.
    const int32_t alleles[3] = {8, 8, 8};
    const int32_t classes[3] = {3, 2, 3};
    HardyWeinbergResult r = HardyWeinbergTest(3, alleles, classes, 8);
    EXPECT_EQ(r.excluded, 2);
    EXPECT_EQ(r.chiSquare, 0.0);  // the pool's O - E sums to 0
    EXPECT_EQ(r.df, -1);
    EXPECT_EQ(FormatNumber(r.pValue), "");

    // Allele 3 has no carrier: its three classes expect 0, pool to nothing and stay excluded.
    const int32_t alleles3[4] = {100, 100, 100, 0};
    const int32_t classes3[6] = {25, 50, 25, 0, 0, 0};
    r = HardyWeinbergTest(4, alleles3, classes3, 100);
    EXPECT_EQ(r.excluded, 3);
    EXPECT_EQ(r.chiSquare, 0.0);
    EXPECT_EQ(r.df, 0);

    // No genotyped individual: nothing is expected, nothing divides by zero.
    const int32_t none[3] = {0, 0, 0};
    r = HardyWeinbergTest(3, none, none, 0);
    EXPECT_EQ(r.chiSquare, 0.0);
    EXPECT_EQ(r.excluded, 3);
}

TEST_F(TraitSummary, MoreThanHundredDegreesOfFreedomHaveNoPValue) {
    // Fifteen alleles of 2000 copies each: every class expects 66 or 133, none is pooled;
    // df = 120 - 16 + 1 = 105.
    std::vector<int32_t> alleles(16, 2000), classes(120);
    alleles[0] = 15000;
    for (int32_t i = 1; i < 16; ++i)
        for (int32_t j = 1; j <= i; ++j) classes[static_cast<size_t>(i * (i - 1) / 2 + j - 1)] = i == j ? 67 : 133;
    const HardyWeinbergResult r = HardyWeinbergTest(16, alleles.data(), classes.data(), 15000);
    EXPECT_EQ(r.excluded, 0);
    EXPECT_EQ(r.df, 105);
    EXPECT_EQ(FormatNumber(r.pValue), "");
}

// ---- Distribution of the trait properties dialog

using TraitDistribution = ReportTest;

TEST_F(TraitDistribution, RealTraitRangeIsWidenedByATenthOfAnInterval) {
    CTraitProperties p;
    CBarChart chart;
    p.ComputeDistribution(doc, *doc.GetTrait(kKeyR), Sexes(doc), chart, 400, 300);
    // 0 .. 10 in 20 intervals: w = 0.5, the range -0.05 .. 10.05, then w = 0.505.
    EXPECT_NEAR(chart.rangeLow, -0.05, 1e-12);
    EXPECT_NEAR(chart.rangeHigh, 10.05, 1e-12);
    ASSERT_EQ(p.histogram.size(), 41u);
    EXPECT_EQ(p.histogram[40], 9);
    EXPECT_EQ(p.histogram[0], 1);        // 0, a father
    EXPECT_EQ(p.histogram[20 + 19], 1);  // 10, a mother, in the last bin
    EXPECT_EQ(p.histogram[2], 1);        // 1 (1.05 / 0.505 = 2.08)
    EXPECT_EQ(p.histogram[20 + 4], 1);   // 2, a mother
    EXPECT_EQ(chart.count, 20);
    EXPECT_EQ(chart.seriesCount, 2);
    EXPECT_EQ(chart.stacked, 1);
    ASSERT_EQ(chart.data.size(), 40u);
    EXPECT_EQ(chart.data[0], 1.0f / 9);
}

TEST_F(TraitDistribution, CodesFallIntoOneBinEach) {
    CTraitProperties p;
    p.Load(doc, *doc.GetTrait(kKeyT), Sexes(doc));
    EXPECT_EQ(p.intervals, 4);
    CBarChart chart;
    p.ComputeDistribution(doc, *doc.GetTrait(kKeyT), Sexes(doc), chart, 400, 300);
    EXPECT_EQ(chart.rangeLow, 0.0);
    EXPECT_EQ(chart.rangeHigh, 4.0);
    // Males (rows 0, 2, 3, 5, 8 with codes 1, 3, 4, 2, 2), then the mothers (2, 1, 1).
    EXPECT_EQ(p.histogram, (std::vector<int32_t>{1, 2, 1, 1, 2, 1, 0, 0, 8}));

    // A click on column 1: its fraction and the cumulative fraction.
    chart.selected = 1;
    EXPECT_EQ(CTraitProperties::FrequencyText(chart),
              "All= 0.375   0.75 \r\nMale= 0.25   0.375 \r\nFemale= 0.125   0.375 ");
    // Column 0: both numbers of a line are the same.
    chart.selected = 0;
    EXPECT_EQ(CTraitProperties::FrequencyText(chart), "All= 0.375   0.375 \r\nMale= 0.125   0.125 \r\nFemale= 0.25   0.25 ");
    chart.selected = -1;
    EXPECT_EQ(CTraitProperties::FrequencyText(chart), "");
}

TEST_F(TraitDistribution, ScaleBoundsOnlyWiden) {
    CTraitProperties p;
    CBarChart chart;
    p.lowerBound = 2;   // above the smallest value
    p.upperBound = 5;   // below the largest
    p.ComputeDistribution(doc, *doc.GetTrait(kKeyR), Sexes(doc), chart, 400, 300);
    EXPECT_NEAR(chart.rangeLow, -0.05, 1e-12);
    EXPECT_NEAR(chart.rangeHigh, 10.05, 1e-12);
    p.lowerBound = -5;
    p.upperBound = 15;
    p.ComputeDistribution(doc, *doc.GetTrait(kKeyR), Sexes(doc), chart, 400, 300);
    EXPECT_EQ(chart.rangeLow, -5.0);
    EXPECT_EQ(chart.rangeHigh, 15.0);
    EXPECT_EQ(p.histogram[40], 9);
}

TEST_F(TraitDistribution, DegenerateInputsGiveNoDivisionByZero) {
    CTraitProperties p;
    // Intervals outside 1 .. 1000 are refused and the last value kept.
    for (int32_t bad : {0, -3, 1001}) EXPECT_FALSE(p.SetIntervals(bad)) << bad;
    EXPECT_EQ(p.intervals, 20);
    EXPECT_TRUE(p.SetIntervals(1000));
    EXPECT_TRUE(p.SetIntervals(5));

    // A constant trait: the range is widened by 0.5 on each side; everything in one bin.
    CBarChart chart;
    p.ComputeDistribution(doc, *doc.GetTrait(kKeyK), Sexes(doc), chart, 400, 300);
    EXPECT_NEAR(chart.rangeLow, 4.5 - 0.02, 1e-9);
    EXPECT_NEAR(chart.rangeHigh, 5.5 + 0.02, 1e-9);
    EXPECT_EQ(p.histogram[2] + p.histogram[5 + 2], 9);
    EXPECT_TRUE(std::isfinite(chart.valuePerPixel));

    // A trait without a value: an empty chart.
    TraitChar& empty = smptest::AddTrait<float>(doc, 30, TraitChar::kReal, "Z", {}, kMissingFloat);
    p.ComputeDistribution(doc, empty, Sexes(doc), chart, 400, 300);
    EXPECT_EQ(chart.count, 0);
    EXPECT_TRUE(chart.data.empty());
    EXPECT_FALSE(chart.Drawable());
}

TEST_F(TraitDistribution, OkRenamesAndKeepsTheDescription) {
    TraitChar& a = *doc.GetTrait(kKeyA);
    a.m_nOriginKind = -1;
    a.m_strDescription = "";
    CTraitProperties p;
    p.Load(doc, a, Sexes(doc));
    EXPECT_EQ(p.name, "A");
    EXPECT_EQ(p.description, "");
    doc.SetModifiedFlag(false);
    EXPECT_FALSE(p.Apply(doc, a));  // nothing edited
    EXPECT_FALSE(doc.IsModified());
    p.description = "measured twice";
    EXPECT_FALSE(p.Apply(doc, a));
    EXPECT_EQ(a.m_strDescription, "measured twice");
    EXPECT_EQ(a.m_nOriginKind, 0);  // so that the description is stored
    EXPECT_TRUE(doc.IsModified());
    p.name = "Weight";
    EXPECT_TRUE(p.Apply(doc, a));
    EXPECT_EQ(a.m_strName, "Weight");
    // A description of a trait of origin kind below 0 is not shown.
    a.m_nOriginKind = -2;
    EXPECT_EQ(CTraitProperties::TraitDescription(a), "");
}

// ---- Genetic correlation

using GeneticCorrelation = ReportTest;

std::vector<const TraitChar*> Traits(const CVesku1Doc& doc, std::initializer_list<int32_t> keys) {
    std::vector<const TraitChar*> out;
    for (int32_t k : keys) out.push_back(doc.GetTrait(k));
    return out;
}

// The cells of a tab-separated line.
std::vector<std::string> Cells(const std::string& text, size_t line) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t p; (p = text.find("\r\n", from)) != std::string::npos; from = p + 2) lines.push_back(text.substr(from, p - from));
    lines.push_back(text.substr(from));
    std::vector<std::string> cells;
    std::stringstream ss(lines.at(line));
    for (std::string cell; std::getline(ss, cell, '\t');) cells.push_back(cell);
    return cells;
}

double Pearson(const std::vector<std::pair<double, double>>& pairs) {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    for (auto [x, y] : pairs) {
        n += 1, sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y;
    }
    return (sxy - sx * sy / n) / std::sqrt((sxx - sx * sx / n) * (syy - sy * sy / n));
}

TEST_F(GeneticCorrelation, ValuesFromTheParentOffspringPairs) {
    // Parent-offspring pairs (parent, son) of the three trios, mother and father of each.
    const float A[9] = {0, 0, 0, 2, 2, 2, 4, 4, 4}, G[9] = {0, 0, 1, 2, 2, 2, 4, 4, 4};
    auto pairs = [](const float* x, const float* y) {
        std::vector<std::pair<double, double>> out;
        for (int f = 0; f < 3; ++f)
            for (int parent : {3 * f, 3 * f + 1}) out.emplace_back(x[parent], y[3 * f + 2]);
        return out;
    };
    const double rA = Pearson(pairs(A, A)), rG = Pearson(pairs(G, G));
    auto cross = pairs(A, G);
    for (auto [x, y] : pairs(G, A)) cross.emplace_back(y, x);  // both directions pooled
    const double c = Pearson(cross);
    EXPECT_NEAR(rG, 0.98198, 1e-4);

    const std::string text = FormatGeneticCorrelation(doc, Traits(doc, {kKeyA, kKeyG}));
    EXPECT_EQ(Cells(text, 1), (std::vector<std::string>{"", "A", "G"}));
    std::vector<std::string> row = Cells(text, 2);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], "Correl");
    EXPECT_NEAR(std::atof(row[1].c_str()), rA, 1e-6);
    EXPECT_NEAR(std::atof(row[2].c_str()), rG, 1e-5);
    row = Cells(text, 3);
    EXPECT_EQ(row[1], P(6, 1));
    EXPECT_NEAR(std::atof(row[2].c_str()), CorrelationPValue(6, rG), 1e-5);
    // Both significant: the genetic correlation c / sqrt(rA rG) off the diagonal.
    EXPECT_EQ(Cells(text, 5), (std::vector<std::string>{"", "A", "G"}));
    row = Cells(text, 6);
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], "A");
    EXPECT_EQ(row[1], "1");
    EXPECT_NEAR(std::atof(row[2].c_str()), c / std::sqrt(rA * rG), 1e-5);
    EXPECT_NEAR(std::atof(Cells(text, 7)[1].c_str()), c / std::sqrt(rA * rG), 1e-5);
    EXPECT_EQ(Cells(text, 7)[2], "1");
    // The significance of the cross correlation, at its twelve pooled pairs.
    row = Cells(text, 11);
    EXPECT_EQ(row[0], "A");
    EXPECT_NEAR(std::atof(row[2].c_str()), CorrelationPValue(12, c), 1e-5);
}

TEST_F(GeneticCorrelation, OneSignificantTrait) {
    const std::string p = P(6, 1);
    EXPECT_EQ(FormatGeneticCorrelation(doc, Traits(doc, {kKeyA})),
              "\r\n\tA\t\r\nCorrel\t 1 \t\r\nP-Value\t" + p + "\t\r\n"
              "\r\n\tA\t\r\nA\t1\t\r\n____________________\r\n"
              "Significance\r\n\tA\t\r\nA\t1\t\r\n____________________\r\n");
}

TEST_F(GeneticCorrelation, NoSignificantTrait) {
    // N's parents mirror each other: its parent-offspring correlation is 0, P 1.
    EXPECT_EQ(FormatGeneticCorrelation(doc, Traits(doc, {kKeyN})),
              "\r\n\tN\t\r\nCorrel\t 0 \t\r\nP-Value\t" + P(6, 0) + "\t\r\n"
              "\r\n\t\r\n____________________\r\nSignificance\r\n\t\r\n____________________\r\n");
}

TEST_F(GeneticCorrelation, ANegativeProductLeavesTheCellEmpty) {
    // E's sons are reversed: correlation -1, significant; A's is 1.
    const std::string text = FormatGeneticCorrelation(doc, Traits(doc, {kKeyA, kKeyE}));
    EXPECT_EQ(Cells(text, 2), (std::vector<std::string>{"Correl", " 1 ", " -1 "}));
    EXPECT_EQ(Cells(text, 6), (std::vector<std::string>{"A", "1", ""}));
    EXPECT_EQ(Cells(text, 7), (std::vector<std::string>{"E", "", "1"}));
    EXPECT_EQ(FormatGeneticCorrelation(doc, {}), "");
}

}  // namespace
