// The statistics texts of a trait (pair correlations by kind of relative, the variance
// decomposition) and the familial statistics of a document's trait.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "sample/vesku1doc.h"
#include "smp_fixture.h"
#include "stats/distributions.h"
#include "stats/familystats.h"
#include "stats/kernel.h"

namespace orv {
namespace {

using smptest::AddPedigree;
using smptest::AddPerson;
using smptest::AddTrait;
using smptest::BuildStructure;

// One person of a described sample: pedigree, id, parents' ids ("" none), sex.
struct Person {
    std::string ped, id, father, mother;
    // Sex is 1 for the fathers and 2 for the mothers in the pedigrees below.
    int32_t sex;
};

// Adds the pedigrees in the given order, each with its members in the given order
// (positions into the pedigree's list), and builds the structure.
void Build(CVesku1Doc& doc, const std::vector<std::vector<Person>>& pedigrees, const std::vector<int>& order,
           bool reverseMembers) {
    // Pedigrees are numbered from 1 in the order they are added, not by their index in pedigrees,
    // so a reordered build gives the same pedigree a different number.
    int32_t pedNumber = 0;
    for (int k : order) {
        // A copy, so reversing the members leaves the caller's list untouched.
        std::vector<Person> members = pedigrees[static_cast<size_t>(k)];
        if (reverseMembers) std::reverse(members.begin(), members.end());
        ++pedNumber;
        // Maps an id to its 1-based position in the list as added, or 0 for "" or an unknown id.
        // For example, in a reversed BranchedPedigree "3" sits at index 7, so it becomes 8.
        auto number = [&](const std::string& id) -> int32_t {
            for (size_t i = 0; i < members.size(); ++i)
                if (members[i].id == id) return static_cast<int32_t>(i) + 1;
            return 0;
        };
        for (size_t i = 0; i < members.size(); ++i) {
            const Person& p = members[i];
            // Each member's own position and its parents' positions all refer to the same order,
            // the one in which members are added here.
            AddPerson(doc, p.ped, p.id, p.father, p.mother, p.sex, 1, pedNumber, static_cast<int32_t>(i) + 1,
                      number(p.father), number(p.mother));
        }
        // A pedigree is registered after its members, with their count.
        AddPedigree(doc, members.front().ped, static_cast<int32_t>(members.size()));
    }
    // The structure is built once, after every pedigree is in.
    BuildStructure(doc);
}

// Grandparents 1 x 2 with children 3, 4; 1 has a second wife 9 and a son 10 (half-sib of
// 3 and 4); 3 x 5 have 7, 6 x 4 have 8: 7 and 8 are cousins, grandchildren of 1 and 2,
// nephews of 4 and 3, half-nephews of 10.
std::vector<Person> BranchedPedigree(const std::string& ped) {
    // Members are listed as 1..10, so member m sits at index m - 1, which is what the pair tables
    // below index.
    return {{ped, "1", "", "", 1}, {ped, "2", "", "", 2}, {ped, "3", "1", "2", 1}, {ped, "4", "1", "2", 2},
            {ped, "5", "", "", 2}, {ped, "6", "", "", 1}, {ped, "7", "3", "5", 1}, {ped, "8", "6", "4", 2},
            {ped, "9", "", "", 2}, {ped, "10", "1", "9", 1}};
}

// The pairs of one branched pedigree by kind, as (member1, member2) indexes within it
// (member1 the one farther from the common ancestors), in the order the pairs are found.
const std::vector<std::pair<int, int>> kHalfSibs = {{2, 9}, {3, 9}};
// Members 7 and 8.
const std::vector<std::pair<int, int>> kCousins = {{6, 7}};
// Members 7 and 8 with grandparents 1 and 2.
const std::vector<std::pair<int, int>> kGrandparents = {{6, 0}, {7, 0}, {6, 1}, {7, 1}};
// Member 8 with 3 (brother of its mother 4), and member 7 with 4 (sister of its father 3).
const std::vector<std::pair<int, int>> kUncles = {{7, 2}, {6, 3}};
// Members 7 and 8 with 10, the half-brother of their parents.
const std::vector<std::pair<int, int>> kHalfUncles = {{6, 9}, {7, 9}};

// The line of one kind, from the five sums of its pairs over all pedigrees (10 rows each).
std::string Line(const std::string& label, const std::vector<std::pair<int, int>>& pairs, const std::vector<float>& x,
                 int pedigrees, int mode, double* independent = nullptr) {
    // In order: sum of u, sum of v, sum of u², sum of v², sum of uv.
    float sums[5] = {0, 0, 0, 0, 0};
    int n = 0;
    std::vector<std::pair<double, double>> used;
    // Member index a of pedigree p is row 10 p + a. With three pedigrees, kHalfSibs gives at most
    // 6 pairs.
    for (int p = 0; p < pedigrees; ++p)
        for (auto [a, b] : pairs) {
            const float u = x[static_cast<size_t>(10 * p + a)], v = x[static_cast<size_t>(10 * p + b)];
            // A pair with either value missing is skipped and not counted in n.
            if (IsMissing(u) || IsMissing(v)) continue;
            ++n;
            sums[0] += u;
            sums[1] += v;
            sums[2] += u * u;
            sums[3] += v * v;
            sums[4] += u * v;
            used.emplace_back(u, v);
        }
    // With no usable pair the kind gets no line at all, not even one with a zero count.
    if (n == 0) return "";
    // The tests pass mode 1 for half-sibs and cousins, and mode 0 for the kinds whose members are
    // ordered.
    const float r = CorrelationFromSums(sums, n, mode);
    if (independent != nullptr) {
        // Two-pass correlation: product-moment, or double entry around one mean.
        double mu = 0, mv = 0;
        for (auto [u, v] : used) mu += u, mv += v;
        mu /= n, mv /= n;
        // Double entry pools the two means. For pairs (1,2) and (2,1) both means become 1.5, so
        // suv = -0.5, suu = svv = 0.5, and 2 suv / (suu + svv) = -1.
        if (mode == 1) mu = mv = (mu + mv) / 2;
        double suv = 0, suu = 0, svv = 0;
        for (auto [u, v] : used) suv += (u - mu) * (v - mv), suu += (u - mu) * (u - mu), svv += (v - mv) * (v - mv);
        *independent = mode == 1 ? 2 * suv / (suu + svv) : suv / std::sqrt(suu * svv);
    }
    // An r below -1 leaves only the label and the pair count. This happens for the two half-sib
    // pairs in PairCorrelationCases.
    if (r < -1) return label + "\t" + std::to_string(n) + "\r\n";
    // The p-value comes from n and r. Every line ends in CR LF.
    return label + "\t" + std::to_string(n) + "\t" + FormatNumber(r) + "\t" + FormatNumber(CorrelationPValue(n, r)) +
           "\r\n";
}

// Three identical branched pedigrees A, B and C, in order, put member m of pedigree p on row 10 p
// + m - 1, as kValues and the pair tables assume.
class StatisticsTexts : public ::testing::Test {
protected:
    void SetUp() override {
        Build(doc, {BranchedPedigree("A"), BranchedPedigree("B"), BranchedPedigree("C")}, {0, 1, 2}, false);
        // The statistics must be computed before any table is formatted. The tests below rely on
        // the maximum relation distance being 2.
        doc.ComputeStatistics();
        ASSERT_EQ(doc.m_nMaxRelationDistance, 2);
    }
    CVesku1Doc doc;
};

// Shorthand for a missing real value.
const float R = kMissingFloat;
// Rows 10 p + member - 1.
const std::vector<float> kValues = {1.2f, 3.4f, 2.2f, 2.9f, 0.7f, 1.9f, 2.5f, 2.8f, 1.1f, 1.7f,
                                    0.4f, 1.8f, 0.9f, 1.5f, 2.6f, 0.3f, 1.0f, 1.6f, 2.4f, 2.0f,
                                    2.7f, 0.8f, 3.1f, 2.3f, 1.4f, 0.6f, 2.9f, 2.1f, 0.5f, 3.3f};

TEST_F(StatisticsTexts, PairCorrelationsOfEveryKindAgreeWithTheFiveSums) {
    AddTrait<float>(doc, 1, TraitChar::kReal, "T", kValues, R);
    // These receive the two-pass correlations that Line computes alongside each line.
    double half = 0, cousins = 0, grand = 0, uncles = 0, halfUncles = 0;
    const std::string expected = std::string("Relatives type\tPairs\tCorrel\tP-val\r\n") +
                                 Line("Half-sibs", kHalfSibs, kValues, 3, 1, &half) +
                                 Line("Cousins", kCousins, kValues, 3, 1, &cousins) +
                                 Line("G.parents / G.sons", kGrandparents, kValues, 3, 0, &grand) +
                                 Line("Uncle / Nephew  ", kUncles, kValues, 3, 0, &uncles) +
                                 Line("Uncle / Half-Nephew", kHalfUncles, kValues, 3, 0, &halfUncles);
    // Streaming the expected text shows the whole table when the comparison fails.
    EXPECT_EQ(doc.FormatPairCorrelations(1), expected) << expected;
    // The sums give the two-pass correlations.
    float sums[5] = {0, 0, 0, 0, 0};
    int n = 0;
    for (int p = 0; p < 3; ++p)
        for (auto [a, b] : kGrandparents) {
            const float u = kValues[static_cast<size_t>(10 * p + a)], v = kValues[static_cast<size_t>(10 * p + b)];
            // kValues has no missing value, so every grandparent pair is summed, 4 per pedigree.
            ++n, sums[0] += u, sums[1] += v, sums[2] += u * u, sums[3] += v * v, sums[4] += u * v;
        }
    EXPECT_NEAR(CorrelationFromSums(sums, n, 0), grand, 1e-5);
    // Counts: 2 half-sib pairs × 3 pedigrees = 6, 1 cousin pair × 3 = 3, 4 grandparent pairs × 3 =
    // 12.
    EXPECT_NE(expected.find("Half-sibs\t6\t"), std::string::npos);
    EXPECT_NE(expected.find("Cousins\t3\t"), std::string::npos);
    EXPECT_NE(expected.find("G.parents / G.sons\t12\t"), std::string::npos);
}

TEST_F(StatisticsTexts, PairCorrelationCases) {
    // onlyTen gives a value only to member 10, so every pair misses one member and the table is
    // just its header. halfSibsOfOne fills members 3, 4 and 10 of pedigree A only, so only the two
    // half-sib pairs survive.
    std::vector<float> onlyTen(30, R), halfSibsOfOne(30, R);
    for (int p = 0; p < 3; ++p) onlyTen[static_cast<size_t>(10 * p + 9)] = 1.0f + p;
    halfSibsOfOne[2] = 1.0f, halfSibsOfOne[3] = 2.0f, halfSibsOfOne[9] = 4.0f;
    AddTrait<float>(doc, 1, TraitChar::kReal, "OneSide", onlyTen, R);
    AddTrait<float>(doc, 2, TraitChar::kReal, "TwoPairs", halfSibsOfOne, R);
    // Integer trait: 99999999 on member 10 of every pedigree removes its pairs.
    std::vector<int32_t> ints(30);
    // Member 10 is missing, so the half-sib and half-uncle kinds drop out. Other rows get i·7 mod
    // 11; row 3, for example, gets 21 mod 11 = 10.
    for (size_t i = 0; i < 30; ++i) ints[i] = i % 10 == 9 ? kMissingInt : static_cast<int32_t>(i * 7 % 11);
    AddTrait<int32_t>(doc, 3, TraitChar::kInteger, "Int", ints, kMissingInt);
    // Marker codes: 0 on members 1 and 8 of every pedigree.
    std::vector<int32_t> codes(30);
    // Codes 1..3 elsewhere. The result: half-sibs keep 6 pairs; cousins lose all (member 8);
    // grandparents keep only (7,2), 3 pairs; uncles keep (7,4); half-uncles keep (7,10).
    for (size_t i = 0; i < 30; ++i) codes[i] = i % 10 == 0 || i % 10 == 7 ? 0 : 1 + static_cast<int32_t>(i % 3);
    AddTrait<int32_t>(doc, 4, TraitChar::kMarker, "M", codes, 0);

    EXPECT_EQ(doc.FormatPairCorrelations(1), "Relatives type\tPairs\tCorrel\tP-val\r\n");
    EXPECT_EQ(doc.FormatPairCorrelations(2), "Relatives type\tPairs\tCorrel\tP-val\r\nHalf-sibs\t2\r\n");
    std::vector<float> asFloat(ints.begin(), ints.end());
    EXPECT_EQ(doc.FormatPairCorrelations(3), std::string("Relatives type\tPairs\tCorrel\tP-val\r\n") +
                                                 Line("Cousins", kCousins, asFloat, 3, 1) +
                                                 Line("G.parents / G.sons", kGrandparents, asFloat, 3, 0) +
                                                 Line("Uncle / Nephew  ", kUncles, asFloat, 3, 0));
    // Marker: counts only; pairs with member 1 (index 0) or member 8 (index 7) are not counted.
    EXPECT_EQ(doc.FormatPairCorrelations(4),
              "Relatives type\tNumber of pairs\r\nHalf-sibs\t6\r\nG.parents / G.sons\t3\r\n"
              "Uncle / Nephew  \t3\r\nUncle / Half-Nephew\t3\r\n");
    // An unknown key gives an empty string, without the header.
    EXPECT_EQ(doc.FormatPairCorrelations(99), "");
}

TEST_F(StatisticsTexts, NuclearFamiliesOnlyGiveNoTable) {
    CVesku1Doc doc;  // a sample of its own
    smptest::MakeTrio(doc);
    AddTrait<float>(doc, 1, TraitChar::kReal, "T", {1.0f, 2.0f, 3.0f}, kMissingFloat);
    doc.ComputeStatistics();
    // With no pairs of the listed kinds, the result is "" rather than a bare header.
    EXPECT_EQ(doc.FormatPairCorrelations(1), "");
}

TEST_F(StatisticsTexts, ComponentsAreAppendedInSevenCharacterCells) {
    CVesku1Doc doc;  // a sample of its own
    doc.FormatVarianceComponents(nullptr);  // nothing to append to, nothing to read
    // There are 10 values on the first row (Doz..Total), 9 on the second, then H2, GSA, Total,
    // R_spo, R_sib and R_op. Cells are cut to seven characters: 1.23456789 becomes "1.23456" and
    // 12345.678 becomes "12345.6". The missing value prints as an empty cell.
    const float v[25] = {1.23456789f, 0.5f, 0.0f, kMissingFloat, -2.25f, 12345.678f, 0.25f, 0.125f, 3.0f, 4.5f,
                         0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f,
                         0.6543f, 0.05f, 2.5f, 0.125f, -0.5f, 0.75f};
    doc.FormatVarianceComponents(v);  // no trait: nothing happens
    AddTrait<float>(doc, 1, TraitChar::kReal, "First", {}, kMissingFloat);
    // The components go to the last trait in the list; the first keeps its empty origin.
    AddTrait<float>(doc, 2, TraitChar::kReal, "Ranked", {}, kMissingFloat);
    doc.traitList.back()->m_strOrigin = "origin";
    doc.FormatVarianceComponents(v);
    // Every call appends a further block after the existing origin text, so two calls give two
    // blocks.
    doc.FormatVarianceComponents(v);
    const std::string block =
        "\r\nComponents of phenotypic variance\r\n"
        "Doz\tSex\tAge\tGS\tGA\tSA\tGSA\tFam\tRes\tTotal\r\n"
        "1.23456\t0.5 \t0 \t\t-2.25 \t12345.6\t0.25 \t0.125 \t3 \t4.5 \t\r\n"
        "0.1 \t0.2 \t0.3 \t0.4 \t0.5 \t0.6 \t0.7 \t0.8 \t0.9 \t"
        "\r\nH2= 0.6543  GSA= 0.05  Total= 2.5 "
        "\r\nPairwise residual correlation between relatives:\r\n"
        "R_spo= 0.125  R_sib= -0.5  R_op= 0.75 \r\n";
    EXPECT_EQ(doc.traitList.back()->m_strOrigin, "origin" + block + block);
    EXPECT_EQ(doc.traitList.front()->m_strOrigin, "");
}

// ---- The familial statistics of a document's trait

class FamilyStatistics : public ::testing::Test {
protected:
    // Drops what PublishPedigreeStructure left, so the next test starts without this test's
    // structure.
    void TearDown() override { ReleaseKernel(); }
};

TEST_F(FamilyStatistics, TraitStatisticsReadOnlyARealColumn) {
    CVesku1Doc doc;
    smptest::MakeTraitSample(doc);  // Age (integer, 1), Height (real, 2), Colour (text, 3)
    CWorkArrays& wa = *doc.Work_Array;
    // The structure is published before any familial statistic is read.
    PublishPedigreeStructure(&doc, wa.ins.data(), wa.icvl.data(), wa.ncv.data(), static_cast<int32_t>(wa.ncv.size()),
                             doc.m_nIndividuals);
    int32_t counts[6], expectedCounts[6];
    double moments[6], spread[7], expectedMoments[6], expectedSpread[7];
    // By key, the document reads the trait's real column and must give exactly what the kernel
    // gives on that column directly.
    doc.TraitStatistics(2, counts, moments, spread);
    TraitFamilyStatistics(doc.pxmas[doc.GetTrait(2)->m_nSlot].get(), wa.iProbStat.data(), expectedCounts, expectedMoments,
                          expectedSpread);
    EXPECT_EQ(counts[0], 11);  // two of the thirteen heights are missing
    for (int i = 0; i < 6; ++i) EXPECT_EQ(counts[i], expectedCounts[i]) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(moments[i], expectedMoments[i]) << i;
    for (int i = 0; i < 7; ++i) EXPECT_EQ(spread[i], expectedSpread[i]) << i;

    // An integer trait, a text trait, an unknown key and a trait without a column read nothing.
    doc.GetTrait(2)->m_nSlot = -1;
    for (int32_t key : {1, 3, 99, 2}) {
        doc.TraitStatistics(key, counts, moments, spread);
        EXPECT_EQ(std::vector<int32_t>(counts, counts + 6), std::vector<int32_t>(6, 0)) << key;
        EXPECT_EQ(moments[0], kMissingDouble) << key;
        EXPECT_EQ(spread[0], kMissingDouble) << key;
    }
}

// Reordering the pedigrees and the members within them (the structure rebuilt by the
// sample's own build) changes no statistic.
TEST_F(FamilyStatistics, ReorderingPedigreesAndMembersChangesNothing) {
    // Two branched pedigrees around a two-parent, two-child family.
    const std::vector<std::vector<Person>> pedigrees = {
        BranchedPedigree("A"),
        {{"T", "f", "", "", 1}, {"T", "m", "", "", 2}, {"T", "c1", "f", "m", 2}, {"T", "c2", "f", "m", 1}},
        BranchedPedigree("B")};
    // Values are keyed by pedigree + id, so they follow each person to whatever row a build gives
    // it.
    std::map<std::string, float> x, y;
    int k = 0;
    for (const auto& ped : pedigrees)
        for (const Person& p : ped) {
            ++k;
            // For example, k = 3 is missing in x, and k = 1 gives x = (37 mod 23) / 4 = 3.5 with y
            // missing.
            x[p.ped + p.id] = k % 7 == 3 ? kMissingFloat : static_cast<float>((k * 37) % 23) / 4.0f;
            y[p.ped + p.id] = k % 5 == 1 ? kMissingFloat : static_cast<float>((k * 11) % 17) / 3.0f;
        }
    struct Outputs {
        int32_t counts[6], crossCounts[6];
        double moments[6], spread[7], cross[6], within[5];
        std::map<std::string, float> differences;
    };
    // Each run builds its own document in the given order, lays the values onto its rows, and
    // reads every statistic back by person.
    auto run = [&](const std::vector<int>& order, bool reverse) {
        CVesku1Doc doc;
        Build(doc, pedigrees, order, reverse);
        std::vector<float> xs, ys;
        for (const auto& ind : doc.indList) {
            xs.push_back(x[ind->GetPedigreeCode() + ind->GetIndividualCode()]);
            ys.push_back(y[ind->GetPedigreeCode() + ind->GetIndividualCode()]);
        }
        CWorkArrays& wa = *doc.Work_Array;
        PublishPedigreeStructure(&doc, wa.ins.data(), wa.icvl.data(), wa.ncv.data(), static_cast<int32_t>(wa.ncv.size()),
                             doc.m_nIndividuals);
        Outputs o;
        TraitFamilyStatistics(xs.data(), wa.iProbStat.data(), o.counts, o.moments, o.spread);
        CrossTraitFamilyStatistics(xs.data(), ys.data(), wa.iProbStat.data(), o.crossCounts, o.cross, o.within);
        std::vector<float> d(xs.size());
        std::vector<int32_t> n(xs.size());
        EXPECT_EQ(RelativeTraitDifferences(xs.data(), d.data(), n.data(), 0), 0);
        for (size_t i = 0; i < d.size(); ++i)
            o.differences[doc.indList[i]->GetPedigreeCode() + doc.indList[i]->GetIndividualCode()] = d[i];
        // Released inside each run, so the second build publishes its structure afresh.
        ReleaseKernel();
        return o;
    };
    const Outputs a = run({0, 1, 2}, false);
    // The pedigree order is rotated and every pedigree's members are reversed.
    const Outputs b = run({2, 0, 1}, true);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(a.counts[i], b.counts[i]) << i;
        EXPECT_EQ(a.crossCounts[i], b.crossCounts[i]) << i;
        EXPECT_NEAR(a.moments[i], b.moments[i], 1e-9) << i;
        EXPECT_NEAR(a.cross[i], b.cross[i], 1e-9) << i;
    }
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(a.spread[i], b.spread[i], 1e-9) << i;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(a.within[i], b.within[i], 1e-9) << i;
    // This makes sure the last count is compared on real data, not as zero against zero.
    EXPECT_GT(a.counts[5], 0);
    for (const auto& [who, d] : a.differences) EXPECT_NEAR(b.differences.at(who), d, 1e-5) << who;
}

}  // namespace
}  // namespace orv
