// Transmission-disequilibrium tests on a sample of small families worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <vector>

#include "framework/core/missing.h"
#include "kernel_fixture.h"
#include "stats/distributions.h"
#include "stats/kernel.h"
#include "stats/markerstats.h"

namespace orv {
namespace {

using kerneltest::Family;
using kerneltest::HandSample;

constexpr float M = kMissingFloat;

struct Child {
    int32_t code;
    float x;
};
struct Trio {
    char name;
    int32_t father, mother;  // diallelic codes; parents carry no trait value
    std::vector<Child> children;
    bool masked = false;
};

// Thresholds U = 1.8, L = 1.0: extreme means x >= 1.8 or x < 1.0.
const std::vector<Trio> kFamilies = {
    {'A', 2, 1, {{1, 2.5f}}},                          // 1/2 x 1/1: child 1/1, allele 1 from the father
    {'B', 1, 3, {{2, 0.5f}}},                          // 1/1 x 1/2: child 1/2, allele 2
    {'C', 2, 4, {{4, 3.0f}}},                          // 1/2 x 2/2: child 2/2, allele 2
    {'D', 3, 4, {{2, 0.2f}}},                          // 1/2 x 2/2: child 1/2, allele 1
    {'E', 2, 3, {{2, 2.8f}, {1, 0.4f}, {4, 1.5f}}},    // both 1/2: the heterozygous child tells nothing
    {'F', 0, 1, {{2, 2.2f}, {1, 0.7f}}},               // father inferred 1/2: allele 2, allele 1
    {'G', 0, 0, {{1, 0.3f}, {4, 2.6f}}},               // children 1/1 and 2/2: both parents 1/2
    {'H', 2, 1, {{2, 5.0f}}, true},                    // masked pedigree
    {'I', 1, 4, {{2, 3.5f}}},                          // both homozygous: nothing
    {'J', 2, 1, {{2, 1.9f}}},                          // allele 2; the median value (rank distance 0)
    {'K', 0, 0, {{1, 2.4f}, {3, 0.6f}}},               // parents stay untyped: allele 1, allele 2
    {'L', 4, 2, {{3, 2.9f}}},                          // 2/2 x 1/2: child 1/2, allele 1 from the mother
    {'M', 1, 2, {{1, 0.8f}, {2, 1.2f}}},               // 1/1 x 1/2: allele 1 (extreme), allele 2 (not)
    {'O', 0, 0, {{2, 2.1f}, {3, 0.1f}}},               // untyped parents, heterozygous children: nothing
};

// The sample laid out for the kernel: pedigrees in the given order, members within a
// pedigree numbered forwards (father 1, mother 2, children 3..) or backwards.
struct Layout {
    HandSample sample;
    std::vector<float> trait;
    std::vector<int32_t> codes;  // by individual number
    std::vector<int32_t> mask;
    std::vector<int32_t> rowOfChild[16];  // per family: rows of its children
    std::vector<int32_t> parentRows[16];
};

Layout MakeLayout(const std::vector<int>& order, bool backwards, bool relabel,
                  const std::vector<Trio>& families = kFamilies) {
    Layout l;
    int32_t row = 0;
    l.codes.push_back(0);
    for (int k : order) {
        const Trio& t = families[static_cast<size_t>(k)];
        const int32_t size = 2 + static_cast<int32_t>(t.children.size());
        auto member = [&](int32_t m) { return backwards ? size + 1 - m : m; };
        std::vector<int32_t> children;
        for (size_t c = 0; c < t.children.size(); ++c) children.push_back(member(3 + static_cast<int32_t>(c)));
        l.sample.pedigrees.push_back({size, {Family{member(1), member(2), children}}});
        std::vector<float> x(static_cast<size_t>(size), M);
        std::vector<int32_t> code(static_cast<size_t>(size), 0);
        auto put = [&](int32_t m, int32_t c, float v) {
            code[static_cast<size_t>(member(m) - 1)] = relabel && c != 0 ? 5 - c : c;
            x[static_cast<size_t>(member(m) - 1)] = v;
        };
        put(1, t.father, M);
        put(2, t.mother, M);
        l.parentRows[k] = {row + member(1) - 1, row + member(2) - 1};
        for (size_t c = 0; c < t.children.size(); ++c) {
            put(3 + static_cast<int32_t>(c), t.children[c].code, t.children[c].x);
            l.rowOfChild[k].push_back(row + member(3 + static_cast<int32_t>(c)) - 1);
        }
        l.trait.insert(l.trait.end(), x.begin(), x.end());
        l.codes.insert(l.codes.end(), code.begin(), code.end());
        l.mask.push_back(t.masked ? 1 : 0);
        row += size;
    }
    l.sample.Make();
    return l;
}

// Publishes the layout's structure and fresh codes (the tests write inferred codes).
void Publish(Layout& l) {
    l.sample.Publish();
    std::vector<std::vector<int32_t>> lists = {{0, 1, 2}, {0}, {1}, {1}, {2}};
    ASSERT_TRUE(PublishMarker(&l, lists, l.codes, 2, TransmissionTable{}));
}

struct Outcome {
    std::vector<float> result;
    std::vector<int32_t> transmitted;
    int32_t returned;
};

Outcome RunTests(Layout& l, int32_t sampling, float U, float L) {
    Publish(l);
    Outcome r;
    r.result.assign(30, -7.0f);
    r.result[0] = U;
    r.result[1] = L;
    r.transmitted.assign(l.trait.size(), 0);
    std::vector<float> sorted;
    for (float x : l.trait)
        if (!IsMissing(x)) sorted.push_back(x);
    SortFloats(static_cast<int32_t>(sorted.size()), sorted.data());
    r.returned = AssociationTests(l.trait.data(), r.result.data(), sampling, l.mask.data(),
                                  static_cast<int32_t>(sorted.size()), sorted.data(), r.transmitted.data());
    return r;
}

std::vector<int> Forward() {
    std::vector<int> o(kFamilies.size());
    std::iota(o.begin(), o.end(), 0);
    return o;
}

// ---- Independent arithmetic of the expectations

double Mean(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0) / v.size(); }
double Variance(const std::vector<double>& v) {
    const double m = Mean(v);
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return s / (v.size() - 1);
}
std::vector<double> Join(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// R squared of y on the first k columns of (1, f + m, c, c^2), by Gram-Schmidt.
double RSquared(const std::vector<std::vector<double>>& rows, int k) {
    const size_t n = rows.size();
    std::vector<std::vector<double>> q;
    std::vector<double> y(n);
    for (size_t i = 0; i < n; ++i) y[i] = rows[i][2];
    for (int j = 0; j < k; ++j) {
        std::vector<double> col(n);
        for (size_t i = 0; i < n; ++i) {
            const double v[4] = {1.0, rows[i][0], rows[i][1], rows[i][1] * rows[i][1]};
            col[i] = v[j];
        }
        for (const auto& e : q) {
            double d = 0;
            for (size_t i = 0; i < n; ++i) d += e[i] * col[i];
            for (size_t i = 0; i < n; ++i) col[i] -= d * e[i];
        }
        double norm = 0;
        for (double c : col) norm += c * c;
        norm = std::sqrt(norm);
        for (double& c : col) c /= norm;
        q.push_back(col);
    }
    std::vector<double> resid = y;
    for (const auto& e : q) {
        double d = 0;
        for (size_t i = 0; i < n; ++i) d += e[i] * y[i];
        for (size_t i = 0; i < n; ++i) resid[i] -= d * e[i];
    }
    const double my = Mean(y);
    double rss = 0, sst = 0;
    for (size_t i = 0; i < n; ++i) rss += resid[i] * resid[i], sst += (y[i] - my) * (y[i] - my);
    return 1 - rss / sst;
}

// What a sampling gives, written out by hand: the values of the upper and lower groups of
// each allele, the regression rows (f + m, c, y) and, for "Mean", the family counts.
struct HandWorked {
    std::vector<double> u0, l0, u1, l1;
    std::vector<std::vector<double>> regression;
    float regressionCount;
};

void ExpectTable(const std::vector<float>& r, const HandWorked& h) {
    const double U0 = h.u0.size(), L0 = h.l0.size(), U1 = h.u1.size(), L1 = h.l1.size();
    EXPECT_EQ(r[6], U0);
    EXPECT_EQ(r[7], U1);
    EXPECT_EQ(r[8], L0);
    EXPECT_EQ(r[9], L1);
    EXPECT_EQ(r[10], U0 + L0);
    EXPECT_EQ(r[11], U1 + L1);
    // Q2: chi-square of the 2 x 2 table.
    const double n0 = U0 + L0, n1 = U1 + L1, N = n0 + n1;
    const double chi = N * std::pow(L0 * U1 - L1 * U0, 2) / ((U0 + U1) * (L0 + L1) * n0 * n1);
    EXPECT_NEAR(r[13], ChiSquarePValue(1, static_cast<float>(chi)), 1e-5);
    // Q4: the weighted transmission proportion against one half.
    const double pU = U1 / (U0 + U1), vU = pU * (1 - pU) / (U0 + U1);
    const double pL = L1 / (L0 + L1), vL = pL * (1 - pL) / (L0 + L1);
    const double z = ((pU * vL + (1 - pL) * vU) / (vU + vL) - 0.5) / std::sqrt(vU * vL / (vU + vL));
    EXPECT_NEAR(r[14], z, 1e-5);
    // Q5.
    const double n = h.regression.size();
    const double R0 = RSquared(h.regression, 2), R1 = RSquared(h.regression, 4);
    EXPECT_EQ(r[16], h.regressionCount);
    EXPECT_NEAR(r[17], R0, 1e-6);
    EXPECT_NEAR(r[18], R1, 1e-6);
    const double F = (R1 - R0) * 0.5 * (n - 5) / (1 - R1);
    EXPECT_NEAR(r[19], FTest2PValue(static_cast<int>(n) - 5, static_cast<float>(F)), 1e-5);
}

// "Random" and "Extreme": group means and variances of the chosen offspring and Q3.
void ExpectChosen(const std::vector<float>& r, const HandWorked& h) {
    const std::vector<double> t0 = Join(h.u0, h.l0), t1 = Join(h.u1, h.l1);
    EXPECT_NEAR(r[2], Mean(t0), 1e-6);
    EXPECT_NEAR(r[3], Mean(t1), 1e-6);
    EXPECT_NEAR(r[4], Variance(t0), 1e-6);
    EXPECT_NEAR(r[5], Variance(t1), 1e-6);
    const double t = std::fabs(Mean(t1) - Mean(t0)) / std::sqrt(Variance(t0) / t0.size() + Variance(t1) / t1.size());
    EXPECT_NEAR(r[12], StudentTPValue(static_cast<int>(t0.size() + t1.size()) - 2, static_cast<float>(t)), 1e-5);
}

// Random: the first extreme offspring with a known allele of each family.
const HandWorked kRandom = {
    {2.5, 2.4, 2.9}, {0.2, 0.4, 0.3, 0.8}, {3.0, 2.2, 1.9}, {0.5},
    // A, B, C, D, E (last extreme typed child 0.4), F (0.7), G (2.6), J, L, M
    {{1, 0, 2.5}, {1, 1, 0.5}, {3, 2, 3.0}, {3, 1, 0.2}, {2, 0, 0.4}, {1, 0, 0.7}, {2, 2, 2.6}, {1, 1, 1.9},
     {3, 1, 2.9}, {1, 0, 0.8}},
    10};
// Extreme: the child of largest rank distance from the median 1.9 of the 21 values; J's
// only child is the median itself and is never chosen.
const HandWorked kExtreme = {
    {2.5, 2.9}, {0.2, 0.4, 0.7, 0.3, 0.8}, {3.0}, {0.5, 0.6},
    {{1, 0, 2.5}, {1, 1, 0.5}, {3, 2, 3.0}, {3, 1, 0.2}, {2, 0, 0.4}, {1, 0, 0.7}, {2, 0, 0.3}, {3, 1, 2.9},
     {1, 0, 0.8}},
    9};
// Mean: family means per allele, grouped when above U or at most L.
const HandWorked kMean = {
    {2.4, 2.5, 2.9}, {0.2, 0.4, 0.7, 0.3, 0.8}, {3.0, 2.2, 2.6, 1.9}, {0.6, 0.5},
    // every class mean outside (L, U]
    {{1, 0, 2.5}, {1, 1, 0.5}, {3, 2, 3.0}, {3, 1, 0.2}, {2, 0, 0.4}, {2, 1, 2.8}, {1, 0, 0.7}, {1, 1, 2.2},
     {2, 0, 0.3}, {2, 2, 2.6}, {1, 1, 1.9}, {3, 1, 2.9}, {1, 0, 0.8}},
    10};

}  // namespace
}  // namespace orv

// The fixture is named after the suite; it stands outside the namespace of the routine of
// the same name.
using namespace orv;  // NOLINT: the helpers above

class AssociationTests : public orv::kerneltest::KernelTest {};

TEST_F(AssociationTests, RandomAgreesWithTheHandWorkedTable) {
    Layout l = MakeLayout(Forward(), false, false);
    const Outcome r = RunTests(l, kSamplingRandom, 1.8f, 1.0f);
    ASSERT_EQ(r.returned, 1);
    ExpectTable(r.result, kRandom);
    ExpectChosen(r.result, kRandom);
    EXPECT_EQ(r.result[20], kMissingFloat);  // U and L differ
    EXPECT_EQ(r.result[15], -7.0f);          // left to the caller
    EXPECT_EQ(r.result[21], -7.0f);
    // transmitted: 2 - t for the chosen child of each family, nothing elsewhere.
    std::vector<int32_t> expected(l.trait.size(), 0);
    const struct {
        int family, child, value;
    } chosen[] = {{0, 0, 2}, {1, 0, 1}, {2, 0, 1}, {3, 0, 2}, {4, 1, 2}, {5, 0, 1},
                  {6, 0, 2}, {9, 0, 1}, {10, 0, 2}, {11, 0, 2}, {12, 0, 2}};
    for (auto c : chosen) expected[static_cast<size_t>(l.rowOfChild[c.family][static_cast<size_t>(c.child)])] = c.value;
    EXPECT_EQ(r.transmitted, expected);
    // Inferred parents: F's father and both parents of G become 1/2; K's stay untyped.
    EXPECT_EQ(g_pMarkerGenotypes[l.parentRows[5][0] + 1], 2);
    EXPECT_EQ(g_pMarkerGenotypes[l.parentRows[6][0] + 1], 2);
    EXPECT_EQ(g_pMarkerGenotypes[l.parentRows[6][1] + 1], 2);
    EXPECT_EQ(g_pMarkerGenotypes[l.parentRows[10][0] + 1], 0);
    EXPECT_EQ(g_pMarkerGenotypes[l.parentRows[13][1] + 1], 0);
}

TEST_F(AssociationTests, ExtremeAgreesWithTheHandWorkedTable) {
    Layout l = MakeLayout(Forward(), false, false);
    const Outcome r = RunTests(l, kSamplingExtreme, 1.8f, 1.0f);
    ASSERT_EQ(r.returned, 1);
    ExpectTable(r.result, kExtreme);
    ExpectChosen(r.result, kExtreme);
    EXPECT_EQ(r.transmitted[static_cast<size_t>(l.rowOfChild[9][0])], 0);  // J: rank distance 0
    EXPECT_EQ(r.transmitted[static_cast<size_t>(l.rowOfChild[10][1])], 1);  // K: 0.6, allele 2
}

TEST_F(AssociationTests, MeanAgreesWithTheHandWorkedTable) {
    Layout l = MakeLayout(Forward(), false, false);
    const Outcome r = RunTests(l, kSamplingMean, 1.8f, 1.0f);
    ASSERT_EQ(r.returned, 1);
    ExpectTable(r.result, kMean);
    // Family means of each allele, also those between the thresholds (E's 1.5, M's 1.2).
    const std::vector<double> m0 = {2.4, 2.5, 0.2, 0.4, 0.7, 0.3, 2.9, 0.8};
    const std::vector<double> m1 = {0.6, 0.5, 3.0, 1.5, 2.2, 2.6, 1.9, 1.2};
    EXPECT_NEAR(r.result[2], Mean(m0), 1e-6);
    EXPECT_NEAR(r.result[3], Mean(m1), 1e-6);
    EXPECT_NEAR(r.result[4], Variance(m0), 1e-6);
    EXPECT_NEAR(r.result[5], Variance(m1), 1e-6);
    // Five families give means of both alleles (E, F, G, K, M): the covariance of sibs enters.
    const std::vector<double> offspring = {2.5, 0.5, 3.0, 0.2, 2.8, 0.4, 1.5, 2.2, 0.7, 0.3,
                                           2.6, 1.9, 2.4, 0.6, 2.9, 0.8, 1.2, 2.1, 0.1};
    const double sibSquares = std::pow(0.4 - 2.8, 2) + std::pow(1.5 - 2.8, 2) + std::pow(1.5 - 0.4, 2) +
                              std::pow(0.7 - 2.2, 2) + std::pow(2.6 - 0.3, 2) + std::pow(0.6 - 2.4, 2) +
                              std::pow(1.2 - 0.8, 2) + std::pow(0.1 - 2.1, 2);
    const double w = sibSquares / (8 - 1) / 2;
    const double cov = Variance(offspring) - w;
    const double V = Variance(m0) / 8 + Variance(m1) / 8 - 2 * 5 * cov / 64;
    ASSERT_GT(V, 0);
    const double t = std::fabs(Mean(m1) - Mean(m0)) / std::sqrt(V);
    EXPECT_NEAR(r.result[12], StudentTPValue(8 + 8 - 5 - 2, static_cast<float>(t)), 1e-5);
    EXPECT_EQ(r.result[20], kMissingFloat);
    EXPECT_EQ(r.transmitted, std::vector<int32_t>(l.trait.size(), 0));
}

TEST_F(AssociationTests, OneThresholdGivesQ1AndAValueAtTheThresholdCountsLow) {
    Layout l = MakeLayout(Forward(), false, false);
    // U = L = 1.9: every value is extreme; J's 1.9 is not above L and counts in the lower group.
    const Outcome r = RunTests(l, kSamplingRandom, 1.9f, 1.9f);
    ASSERT_EQ(r.returned, 1);
    const std::vector<double> u0 = {2.5, 2.4, 2.9}, l0 = {0.2, 0.4, 0.3, 0.8}, u1 = {3.0, 2.2}, l1 = {0.5, 1.9};
    EXPECT_EQ(r.result[6], 3);
    EXPECT_EQ(r.result[7], 2);
    EXPECT_EQ(r.result[8], 4);
    EXPECT_EQ(r.result[9], 2);
    const std::vector<double> t0 = Join(u0, l0), t1 = Join(u1, l1);
    const double pooled = std::sqrt(2 * (Variance(t0) + Variance(t1)) / (t0.size() + t1.size()));
    const double t = std::fabs(Mean(t1) - Mean(t0)) / pooled;
    EXPECT_NEAR(r.result[20], StudentTPValue(static_cast<int>(t0.size() + t1.size()) - 2, static_cast<float>(t)), 1e-5);
    // L above U is brought down to U.
    const Outcome lowered = RunTests(l, kSamplingRandom, 1.9f, 2.5f);
    EXPECT_EQ(lowered.result[1], 1.9f);
    EXPECT_EQ(lowered.result[20], r.result[20]);
}

TEST_F(AssociationTests, RelabellingAllelesSwapsTheirEntriesAndReorderingChangesNothing) {
    for (int sampling : {kSamplingRandom, kSamplingExtreme, kSamplingMean}) {
        SCOPED_TRACE(sampling);
        Layout base = MakeLayout(Forward(), false, false);
        const Outcome a = RunTests(base, sampling, 1.8f, 1.0f);
        Layout flipped = MakeLayout(Forward(), false, true);
        const Outcome b = RunTests(flipped, sampling, 1.8f, 1.0f);
        ASSERT_EQ(b.returned, a.returned);
        for (int i : {2, 4, 6, 8, 10}) {
            EXPECT_NEAR(b.result[static_cast<size_t>(i)], a.result[static_cast<size_t>(i) + 1], 1e-5) << i;
            EXPECT_NEAR(b.result[static_cast<size_t>(i) + 1], a.result[static_cast<size_t>(i)], 1e-5) << i;
        }
        EXPECT_NEAR(b.result[14], -a.result[14], 1e-5);
        for (int i : {12, 13, 16, 17, 18, 19, 20}) EXPECT_NEAR(b.result[static_cast<size_t>(i)], a.result[static_cast<size_t>(i)], 1e-5) << i;
        for (size_t i = 0; i < a.transmitted.size(); ++i)
            EXPECT_EQ(b.transmitted[i], a.transmitted[i] == 0 ? 0 : 3 - a.transmitted[i]) << i;

        // Pedigrees in reverse order, members numbered backwards.
        std::vector<int> reversed = Forward();
        std::reverse(reversed.begin(), reversed.end());
        Layout moved = MakeLayout(reversed, true, false);
        const Outcome c = RunTests(moved, sampling, 1.8f, 1.0f);
        ASSERT_EQ(c.returned, a.returned);
        for (int i = 2; i <= 20; ++i) EXPECT_NEAR(c.result[static_cast<size_t>(i)], a.result[static_cast<size_t>(i)], 1e-5) << i;
        for (size_t k = 0; k < kFamilies.size(); ++k)
            for (size_t j = 0; j < base.rowOfChild[k].size(); ++j)
                EXPECT_EQ(c.transmitted[static_cast<size_t>(moved.rowOfChild[k][j])],
                          a.transmitted[static_cast<size_t>(base.rowOfChild[k][j])]);
    }
}

TEST_F(AssociationTests, EdgeCases) {
    // One allele without a chosen child: "Random" and "Extreme" return 0, "Mean" gives
    // missing statistics rather than a division by zero.
    const std::vector<int> onlyAllele1 = {0, 3, 11};  // A, D, L: every child transmits allele 1
    for (int sampling : {kSamplingRandom, kSamplingExtreme, kSamplingMean}) {
        Layout l = MakeLayout(onlyAllele1, false, false);
        const Outcome r = RunTests(l, sampling, 1.8f, 1.0f);
        EXPECT_EQ(r.returned, sampling == kSamplingMean ? 1 : 0) << sampling;
        for (int i = 2; i <= 20; ++i)
            if (i != 15) {
                EXPECT_TRUE(std::isfinite(r.result[static_cast<size_t>(i)])) << sampling << " " << i;
            }
        if (sampling == kSamplingMean) {
            EXPECT_EQ(r.result[3], kMissingFloat);
            EXPECT_EQ(r.result[5], kMissingFloat);
            EXPECT_EQ(r.result[12], kMissingFloat);
            EXPECT_EQ(r.result[13], kMissingFloat);
        }
    }
    // One child per allele: variances from a single value are missing, and so is Q3.
    {
        Layout l = MakeLayout({0, 1}, false, false);  // A: allele 1, B: allele 2
        const Outcome r = RunTests(l, kSamplingRandom, 1.8f, 1.0f);
        EXPECT_EQ(r.returned, 1);
        EXPECT_EQ(r.result[4], kMissingFloat);
        EXPECT_EQ(r.result[5], kMissingFloat);
        EXPECT_EQ(r.result[12], kMissingFloat);
        EXPECT_EQ(r.result[16], 2);
        EXPECT_EQ(r.result[19], kMissingFloat);  // too few rows for the regression
    }
    // Offspring values that the full regression fits exactly (y = 3000 + 1000 c): R squared
    // near 1 must not turn the F test into a division by zero.
    {
        const std::vector<Trio> exact = {
            {'a', 2, 1, {{1, 3000.0f}}}, {'b', 1, 3, {{2, 4000.0f}}}, {'c', 2, 4, {{4, 5000.0f}}},
            {'d', 3, 4, {{2, 4000.0f}}}, {'e', 2, 3, {{1, 3000.0f}}}, {'f', 2, 3, {{4, 5000.0f}}},
            {'g', 4, 2, {{3, 4000.0f}}}, {'h', 1, 2, {{1, 3000.0f}}}, {'i', 2, 4, {{3, 4000.0f}}}};
        std::vector<int> order(exact.size());
        std::iota(order.begin(), order.end(), 0);
        for (int sampling : {kSamplingRandom, kSamplingExtreme, kSamplingMean}) {
            Layout l = MakeLayout(order, false, false, exact);
            const Outcome r = RunTests(l, sampling, 0.0f, 0.0f);
            EXPECT_EQ(r.result[16], 9) << sampling;
            for (int i = 2; i <= 20; ++i)
                if (i != 15) {
                    EXPECT_TRUE(std::isfinite(r.result[static_cast<size_t>(i)])) << sampling << " " << i;
                }
        }
    }
    // Nothing published: nothing read, every output missing.
    ReleaseKernel();
    std::vector<float> result(30, 0.0f), trait(3, 1.0f);
    result[0] = 1.0f;
    result[1] = 1.0f;
    EXPECT_EQ(orv::AssociationTests(trait.data(), result.data(), kSamplingRandom, nullptr, 0, nullptr, nullptr), 0);
    for (int i = 2; i <= 20; ++i)
        if (i != 15) {
            EXPECT_EQ(result[static_cast<size_t>(i)], kMissingFloat) << i;
        }
}

