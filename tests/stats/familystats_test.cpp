// Familial trait statistics against sums worked out in the test from explicit pair lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "framework/core/missing.h"
#include "kernel_fixture.h"
#include "stats/familystats.h"

namespace orv {
namespace {

using kerneltest::Family;
using kerneltest::HandSample;

constexpr float M = kMissingFloat;

// Two singles (rows 0, 1); pedigree A (rows 2..10, member m at row m + 1): grandparents
// 1 x 2 with children 3, 4; 3 x 5 with child 7; 6 x 4 with children 8, 9; pedigree B
// (rows 11..13): a trio.
HandSample ThreeGenerations() {
    HandSample s;
    s.singles = 2;
    s.pedigrees = {{9, {Family{1, 2, {3, 4}}, Family{3, 5, {7}}, Family{6, 4, {8, 9}}}},
                   {3, {Family{1, 2, {3}}}}};
    s.Make();
    return s;
}

// Rows:                      0     1     2    3    4    5    6    7    8    9    10   11   12   13
const std::vector<float> kX = {1.0f, 2.0f, 5.0f, 6.5f, 4.0f, 7.0f, 5.5f, M, 3.5f, 6.0f, 4.5f, 2.5f, 3.0f, 1.5f};
const std::vector<float> kY = {2.0f, M, 1.0f, 2.0f, 3.5f, 2.5f, M, 1.5f, 0.5f, 3.0f, 4.0f, 1.0f, 2.5f, 2.0f};
const std::vector<int32_t> kSex = {1, 2, 1, 2, 1, 2, 2, 1, 1, 2, 2, 1, 2, 1};

// Rows of the pairs, by hand from the families (pedigree A starts at row 2, B at row 11).
const std::vector<std::pair<int, int>> kSpouses = {{2, 3}, {4, 6}, {7, 5}, {11, 12}};
const std::vector<std::pair<int, int>> kParentOffspring = {
    {3, 4}, {2, 4}, {3, 5}, {2, 5},  // grandparents and their children
    {6, 8}, {4, 8},                  // 3 x 5: child 7
    {5, 9}, {7, 9}, {5, 10}, {7, 10},  // 6 x 4: children 8, 9
    {12, 13}, {11, 13}};
const std::vector<std::pair<int, int>> kSibs = {{4, 5}, {9, 10}};

// Pairs of a list whose two values are valid.
std::vector<std::pair<double, double>> Valid(const std::vector<std::pair<int, int>>& pairs, const std::vector<float>& u,
                                             const std::vector<float>& v) {
    std::vector<std::pair<double, double>> out;
    for (auto [a, b] : pairs)
        if (!IsMissing(u[static_cast<size_t>(a)]) && !IsMissing(v[static_cast<size_t>(b)]))
            out.emplace_back(u[static_cast<size_t>(a)], v[static_cast<size_t>(b)]);
    return out;
}

// Two-pass Pearson correlation.
double Pearson(const std::vector<std::pair<double, double>>& p) {
    double mu = 0, mv = 0;
    for (auto [u, v] : p) mu += u, mv += v;
    mu /= p.size();
    mv /= p.size();
    double suv = 0, suu = 0, svv = 0;
    for (auto [u, v] : p) suv += (u - mu) * (v - mv), suu += (u - mu) * (u - mu), svv += (v - mv) * (v - mv);
    return suv / std::sqrt(suu * svv);
}

// Intraclass correlation: every pair entered in both orders around one mean of the 2n values.
double Intraclass(const std::vector<std::pair<double, double>>& p) {
    double mean = 0;
    for (auto [u, v] : p) mean += u + v;
    mean /= 2.0 * p.size();
    double num = 0, den = 0;
    for (auto [u, v] : p) {
        num += 2 * (u - mean) * (v - mean);
        den += (u - mean) * (u - mean) + (v - mean) * (v - mean);
    }
    return num / den;
}

struct Summary {
    double n = 0, mean = 0, var = 0, lo = 99999999, hi = -99999999;
};
Summary Summarise(const std::vector<double>& v) {
    Summary s;
    s.n = static_cast<double>(v.size());
    for (double x : v) s.mean += x, s.lo = std::min(s.lo, x), s.hi = std::max(s.hi, x);
    s.mean /= s.n;
    for (double x : v) s.var += (x - s.mean) * (x - s.mean);
    s.var /= s.n - 1;
    return s;
}

class FamilyStatistics : public kerneltest::KernelTest {};

TEST_F(FamilyStatistics, TraitStatisticsAgreeWithExplicitPairLists) {
    HandSample s = ThreeGenerations();
    s.Publish();
    int32_t counts[6];
    double moments[6], spread[7];
    TraitFamilyStatistics(kX.data(), kSex.data(), counts, moments, spread);

    std::vector<double> all, males, females;
    for (size_t r = 0; r < kX.size(); ++r) {
        if (IsMissing(kX[r])) continue;
        all.push_back(kX[r]);
        (kSex[r] == 1 ? males : females).push_back(kX[r]);
    }
    const Summary a = Summarise(all), m = Summarise(males), f = Summarise(females);
    const auto spouses = Valid(kSpouses, kX, kX), po = Valid(kParentOffspring, kX, kX), sibs = Valid(kSibs, kX, kX);
    EXPECT_EQ(counts[0], 13);
    EXPECT_EQ(counts[1], static_cast<int32_t>(m.n));
    EXPECT_EQ(counts[2], static_cast<int32_t>(f.n));
    EXPECT_EQ(counts[3], static_cast<int32_t>(spouses.size()));
    EXPECT_EQ(counts[4], static_cast<int32_t>(po.size()));
    EXPECT_EQ(counts[5], static_cast<int32_t>(sibs.size()));
    EXPECT_EQ(counts[3], 3);  // 6 x 4 has an unmeasured father (row 7)
    EXPECT_EQ(counts[4], 10);
    EXPECT_NEAR(moments[0], a.mean, 1e-9);
    EXPECT_NEAR(moments[1], m.mean, 1e-9);
    EXPECT_NEAR(moments[2], f.mean, 1e-9);
    EXPECT_NEAR(moments[3], Pearson(spouses), 1e-9);
    EXPECT_NEAR(moments[4], Pearson(po), 1e-9);
    EXPECT_NEAR(moments[5], Intraclass(sibs), 1e-9);
    EXPECT_NEAR(spread[0], a.var, 1e-9);
    EXPECT_NEAR(spread[1], m.var, 1e-9);
    EXPECT_NEAR(spread[2], f.var, 1e-9);
    EXPECT_EQ(spread[3], m.lo);
    EXPECT_EQ(spread[4], m.hi);
    EXPECT_EQ(spread[5], f.lo);
    EXPECT_EQ(spread[6], f.hi);
}

TEST_F(FamilyStatistics, EdgeCases) {
    HandSample trio;
    trio.pedigrees = {{3, {Family{1, 2, {3}}}}};
    trio.Make();
    trio.Publish();
    int32_t counts[6];
    double moments[6], spread[7];

    // A measured trio: one spouse pair, two parent-offspring pairs, no sib pair.
    const std::vector<float> trioValues = {1.0f, 2.0f, 4.0f};
    const std::vector<int32_t> trioSex = {1, 2, 2};
    TraitFamilyStatistics(trioValues.data(), trioSex.data(), counts, moments, spread);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 6), (std::vector<int32_t>{3, 1, 2, 1, 2, 0}));
    EXPECT_EQ(moments[3], 0.0);  // one pair: no correlation
    EXPECT_EQ(moments[5], 0.0);  // no sib pair
    EXPECT_EQ(spread[1], kMissingDouble);  // one male: no variance
    EXPECT_EQ(spread[3], 1.0);
    EXPECT_EQ(spread[4], 1.0);

    // Female-only: the male group is empty.
    const std::vector<int32_t> females = {2, 2, 2};
    TraitFamilyStatistics(trioValues.data(), females.data(), counts, moments, spread);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(moments[1], kMissingDouble);
    EXPECT_EQ(spread[1], kMissingDouble);
    EXPECT_EQ(spread[3], 99999999.0);
    EXPECT_EQ(spread[4], -99999999.0);
    EXPECT_NEAR(moments[2], 7.0 / 3, 1e-12);

    // Nothing measured: missing means and variances, never a division by zero.
    const std::vector<float> none = {M, M, M};
    TraitFamilyStatistics(none.data(), females.data(), counts, moments, spread);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(moments[i], kMissingDouble) << i;
        EXPECT_EQ(spread[i], kMissingDouble) << i;
    }
    for (int i = 3; i < 6; ++i) EXPECT_EQ(moments[i], 0.0) << i;

    // Constant values: every correlation 0, no relative differences.
    HandSample s = ThreeGenerations();
    s.Publish();
    const std::vector<float> constant(14, 3.0f);
    TraitFamilyStatistics(constant.data(), kSex.data(), counts, moments, spread);
    EXPECT_EQ(moments[3], 0.0);
    EXPECT_EQ(moments[4], 0.0);
    EXPECT_EQ(moments[5], 0.0);
    std::vector<float> result(14, -5.0f);
    std::vector<int32_t> n(14, -5);
    EXPECT_EQ(RelativeTraitDifferences(constant.data(), result.data(), n.data(), 0), -1);
    EXPECT_EQ(RelativeTraitDifferences(constant.data(), nullptr, n.data(), 0), -1);

    // Without a published structure nothing is read.
    ReleaseKernel();
    TraitFamilyStatistics(kX.data(), kSex.data(), counts, moments, spread);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 6), (std::vector<int32_t>(6, 0)));
    EXPECT_EQ(moments[0], kMissingDouble);
    double cross[6], within[5];
    CrossTraitFamilyStatistics(kX.data(), kY.data(), kSex.data(), counts, cross, within);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + 6), (std::vector<int32_t>(6, 0)));
    EXPECT_EQ(cross[0], kMissingDouble);
    EXPECT_EQ(RelativeTraitDifferences(kX.data(), result.data(), n.data(), 0), -1);
}

TEST_F(FamilyStatistics, CrossStatisticsPoolBothDirectionsAndIgnoreTheOrderOfTheTraits) {
    HandSample s = ThreeGenerations();
    s.Publish();
    int32_t c1[6], c2[6];
    double cross1[6], within1[5], cross2[6], within2[5];
    CrossTraitFamilyStatistics(kX.data(), kY.data(), kSex.data(), c1, cross1, within1);
    CrossTraitFamilyStatistics(kY.data(), kX.data(), kSex.data(), c2, cross2, within2);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c1[i], c2[i]) << i;
        EXPECT_NEAR(cross1[i], cross2[i], 1e-12) << i;
    }
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(within1[i], within2[i], 1e-12) << i;

    // Parent-offspring: (x of the child, y of the parent) and (x of the parent, y of the child).
    std::vector<std::pair<int, int>> both;
    for (auto [p, c] : kParentOffspring) both.push_back({c, p}), both.push_back({p, c});
    const auto po = Valid(both, kX, kY);
    EXPECT_EQ(c1[4], static_cast<int32_t>(po.size()));
    EXPECT_NEAR(cross1[4], Pearson(po), 1e-9);
    std::vector<std::pair<int, int>> sp;
    for (auto [a, b] : kSpouses) sp.push_back({a, b}), sp.push_back({b, a});
    EXPECT_NEAR(cross1[3], Pearson(Valid(sp, kX, kY)), 1e-9);
    // Within individuals.
    std::vector<std::pair<int, int>> self;
    for (int r = 0; r < 14; ++r) self.push_back({r, r});
    const auto individuals = Valid(self, kX, kY);
    EXPECT_EQ(c1[0], static_cast<int32_t>(individuals.size()));
    EXPECT_NEAR(within1[0], Pearson(individuals), 1e-9);
    EXPECT_EQ(within1[3], 0.0);
    EXPECT_EQ(within1[4], 0.0);

    // y = x: within correlations 1; the cross spouse correlation is the product-moment
    // correlation of the spouse pairs entered in both orders.
    int32_t c3[6];
    double cross3[6], within3[5];
    CrossTraitFamilyStatistics(kX.data(), kX.data(), kSex.data(), c3, cross3, within3);
    for (int g = 0; g < 3; ++g) EXPECT_NEAR(within3[g], 1.0, 1e-12) << g;
    EXPECT_NEAR(cross3[3], Pearson(Valid(sp, kX, kX)), 1e-9);
    EXPECT_EQ(c3[3], 6);
}

TEST_F(FamilyStatistics, RelativeDifferencesFollowExplicitRelativeLists) {
    HandSample s = ThreeGenerations();
    s.Publish();
    // Parents, children and sibs of every pedigree row, by hand (member m of A is row m + 1).
    const std::vector<int> rows = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::vector<std::vector<int>> byRow(14);
    byRow[2] = {4, 5};
    byRow[3] = {4, 5};
    byRow[4] = {2, 3, 5, 8};
    byRow[5] = {2, 3, 4, 9, 10};
    byRow[6] = {8};
    byRow[7] = {9, 10};
    byRow[8] = {6, 4};
    byRow[9] = {5, 7, 10};
    byRow[10] = {5, 7, 9};
    byRow[11] = {13};
    byRow[12] = {13};
    byRow[13] = {11, 12};
    std::vector<double> pedigreeValues;
    for (int r : rows)
        if (!IsMissing(kX[static_cast<size_t>(r)])) pedigreeValues.push_back(kX[static_cast<size_t>(r)]);
    const double sd = std::sqrt(Summarise(pedigreeValues).var);
    for (int mode : {0, 1}) {
        std::vector<float> result(14, -5.0f);
        std::vector<int32_t> n(14, -5);
        ASSERT_EQ(RelativeTraitDifferences(kX.data(), result.data(), n.data(), mode), 0);
        EXPECT_EQ(result[0], -5.0f);  // singles untouched
        EXPECT_EQ(n[1], -5);
        for (int r : rows) {
            std::vector<double> d;
            if (!IsMissing(kX[static_cast<size_t>(r)]))
                for (int q : byRow[static_cast<size_t>(r)])
                    if (!IsMissing(kX[static_cast<size_t>(q)]))
                        d.push_back(std::fabs(double{kX[static_cast<size_t>(q)]} - kX[static_cast<size_t>(r)]));
            if (d.empty()) {
                EXPECT_EQ(result[static_cast<size_t>(r)], kMissingFloat) << r;
                continue;
            }
            double expected = 0;
            for (double x : d) expected = mode == 0 ? expected + x / d.size() : std::max(expected, x);
            EXPECT_NEAR(result[static_cast<size_t>(r)], expected / sd, 1e-5) << "mode " << mode << " row " << r;
            EXPECT_EQ(n[static_cast<size_t>(r)], mode == 0 ? static_cast<int32_t>(d.size()) : 1) << r;
        }
    }
}

}  // namespace
}  // namespace orv
