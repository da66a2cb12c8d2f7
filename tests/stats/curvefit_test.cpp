// Curve-fitting numerics. Normal equations are checked against sums of basis products
// built here point by point from the curve's definition; fits against data lying
// exactly on a known curve; searches against hand-worked step sequences and closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/core/missing.h"
#include "stats/curvefit.h"
#include "stats/linalg.h"

namespace {

using namespace orv;

// Points of a scatter plot, 1-based, sorted by x.
struct Points {
    std::vector<double> x{0.0}, y{0.0};
    std::vector<int> code{0};
    void Add(double xi, double yi, int c = 1) {
        x.push_back(xi);
        y.push_back(yi);
        code.push_back(c);
    }
    int n() const { return int(x.size()) - 1; }
};

// Basis of the polynomial on intervals at x, per the curve's definition: 1; (x - s[j])^k
// in the point's own interval; L_i^k for earlier intervals; 0 for later ones. Empty when
// the point lies above s[m].
std::vector<double> IntervalBasis(double x, const std::vector<double>& s, const std::vector<int>& deg) {
    const int m = int(deg.size());
    int own = -1;
    for (int j = 0; j < m && own < 0; ++j)
        if (x <= s[j + 1]) own = j;
    if (own < 0) return {};
    std::vector<double> phi = {1.0};
    for (int j = 0; j < m; ++j)
        for (int k = 1; k <= deg[j]; ++k) {
            if (j < own) phi.push_back(std::pow(s[j + 1] - s[j], k));
            else if (j == own) phi.push_back(std::pow(x - s[j], k));
            else phi.push_back(0.0);
        }
    return phi;
}

void ExpectNormalEquations(const Points& p, const std::vector<double>& s, const std::vector<int>& deg,
                           int key, const std::vector<double>& a, const std::vector<double>& b, int N) {
    std::vector<double> ea(N * N + 1, 0.0), eb(N + 1, 0.0);
    for (int i = 1; i <= p.n(); ++i) {
        if (key != 0 && p.code[i] != key) continue;
        const auto phi = IntervalBasis(p.x[i], s, deg);
        if (phi.empty()) continue;
        for (int r = 0; r < N; ++r) {
            eb[r + 1] += p.y[i] * phi[r];
            for (int c = 0; c < N; ++c) ea[N * r + c + 1] += phi[r] * phi[c];
        }
    }
    for (int k = 1; k <= N * N; ++k) EXPECT_NEAR(a[k], ea[k], 1e-9 * (1 + std::fabs(ea[k]))) << "a[" << k << "]";
    for (int k = 1; k <= N; ++k) EXPECT_NEAR(b[k], eb[k], 1e-9 * (1 + std::fabs(eb[k]))) << "b[" << k << "]";
}

Points MixedPoints() {
    Points p;
    // Some below s[0], some on boundaries, two subgroups, some above s[m].
    const double xs[] = {-0.5, 0.0, 0.3, 1.0, 1.2, 1.9, 2.0, 2.5, 3.1, 3.5, 4.0, 4.2, 5.5};
    int k = 0;
    for (double x : xs) p.Add(x, std::sin(3 * x) + 0.1 * x * x, 1 + (k++ % 3 == 0));
    return p;
}

TEST(CurveFit, IntervalNormalEquationsAreSumsOfBasisProducts) {
    const Points p = MixedPoints();
    struct Case { std::vector<double> s; std::vector<int> deg; int key; };
    const Case cases[] = {
        {{0, 4}, {1}, 0},             // the straight line
        {{0, 2, 4}, {1, 1}, 0},
        {{0, 1, 2, 4}, {2, 0, 1}, 0},  // a flat middle interval
        {{0, 1, 2, 4}, {2, 0, 1}, 2},  // one subgroup
        {{-1, 1.5, 3, 5}, {3, 2, 2}, 1},
    };
    for (const Case& c : cases) {
        const int m = int(c.deg.size());
        int N = 1;
        for (int d : c.deg) N += d;
        std::vector<double> a(N * N + 1, -5.0), b(N + 1, -5.0);
        EXPECT_EQ(BuildIntervalNormalEquations(N, a.data(), b.data(), m, p.n(), p.x.data(), p.y.data(),
                                               p.code.data(), c.s.data(), c.deg.data(), c.key),
                  m);
        ExpectNormalEquations(p, c.s, c.deg, c.key, a, b, N);
    }
}

TEST(CurveFit, StraightLineNormalEquations) {
    Points p;
    p.Add(1, 2);
    p.Add(2, 3);
    p.Add(4, 7);
    p.Add(9, 9);  // above s[1]: unused
    const double s[] = {1, 5};
    const int deg[] = {1};
    double a[5], b[3];
    BuildIntervalNormalEquations(2, a, b, 1, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 0);
    EXPECT_EQ(a[1], 3);                // points
    EXPECT_EQ(a[2], 0 + 1 + 3);        // sum of (x - s[0])
    EXPECT_EQ(a[3], a[2]);
    EXPECT_EQ(a[4], 0 + 1 + 9);        // sum of (x - s[0])^2
    EXPECT_EQ(b[1], 2 + 3 + 7);
    EXPECT_EQ(b[2], 0 * 2 + 1 * 3 + 3 * 7);
}

// y on a broken line: 2 + 0.5 (x - 1) up to the bend, then slope -1.
double Broken(double x, double bend) { return x <= bend ? 2 + 0.5 * (x - 1) : 2 + 0.5 * (bend - 1) - (x - bend); }

TEST(CurveFit, BrokenLineIsFittedExactly) {
    Points p;
    for (int i = 0; i <= 20; ++i) p.Add(1 + 0.45 * i, Broken(1 + 0.45 * i, 4.0), 1 + i % 2);
    const double s[] = {1, 4, 10};
    const int deg[] = {1, 1};
    double a[10], b[4], c[4];
    for (int key : {0, 1, 2}) {
        BuildIntervalNormalEquations(3, a, b, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, key);
        ASSERT_TRUE(SolveLinearSystem(3, a, b, c));
        EXPECT_NEAR(c[1], 2.0, 1e-12);
        EXPECT_NEAR(c[2], 0.5, 1e-12);
        EXPECT_NEAR(c[3], -1.0, 1e-12);
        double sum4 = -1;
        EXPECT_NEAR(IntervalResidualSum(c, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, key, &sum4), 0, 1e-20);
        EXPECT_NEAR(sum4, 0, 1e-30);
    }
}

TEST(CurveFit, IntervalResidualSumsByHand) {
    // s = 0, 1, 2, 3, degrees 1, 0, 1, c = 1, 2, 3: y = 1 + 2x up to 1, flat at 3 up to 2,
    // then 3 + 3 (x - 2).
    const double s[] = {0, 1, 2, 3};
    const int deg[] = {1, 0, 1};
    const double c[] = {0, 1, 2, 3};
    Points p;
    p.Add(0.5, 2 + 1);       // residual 1
    p.Add(1.0, 3 + 7, 2);    // other subgroup
    p.Add(1.5, 3 - 2);       // residual -2 on the flat piece
    p.Add(2.5, 4.5 + 0.5);   // residual 0.5
    p.Add(3.5, 100);         // above s[m]
    double sum4 = 0;
    EXPECT_DOUBLE_EQ(IntervalResidualSum(c, 3, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 1, &sum4), 5.25);
    EXPECT_DOUBLE_EQ(sum4, 1 + 16 + 0.0625);
    EXPECT_DOUBLE_EQ(IntervalResidualSum(c, 3, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 0, nullptr), 5.25 + 49);
}

TEST(CurveFit, AbsentSubgroupCannotBeSolved) {
    const Points p = MixedPoints();
    const double s[] = {0, 2, 4};
    const int deg[] = {1, 1};
    double a[10], b[4], c[4];
    BuildIntervalNormalEquations(3, a, b, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 7);
    EXPECT_EQ(a[1], 0.0);
    EXPECT_FALSE(SolveLinearSystem(3, a, b, c));
}

double Growth(double x, const double* c, double s1) {
    if (x <= s1) return c[1] + c[2] * x + c[3] * std::log(1 + x);
    const double t = x - s1;
    return c[1] + c[2] * s1 + c[3] * std::log(1 + s1) + c[4] * t + c[5] * t * t;
}

TEST(CurveFit, GrowthCurveNormalEquationsAndExactFit) {
    const double truth[] = {0, 1.5, 0.4, 2.0, -0.3, -0.05};
    const double s[] = {0, 3, 8};
    Points p;
    for (int i = 0; i <= 24; ++i) p.Add(0.35 * i, Growth(0.35 * i, truth, s[1]), 1 + i % 2);
    p.Add(9, 50);  // above s[2]
    for (int N : {3, 4, 5}) {
        const int m = N == 3 ? 1 : 2;
        std::vector<double> a(N * N + 1), b(N + 1), ea(N * N + 1, 0.0), eb(N + 1, 0.0);
        BuildGrowthNormalEquations(N, a.data(), b.data(), m, p.n(), p.x.data(), p.y.data(), p.code.data(), s, 2);
        for (int i = 1; i <= p.n(); ++i) {
            if (p.code[i] != 2 || p.x[i] > s[m]) continue;
            const double x = p.x[i], t = x - s[1];
            const double phi[] = {1, x <= s[1] ? x : s[1], std::log(1 + (x <= s[1] ? x : s[1])),
                                  x <= s[1] ? 0 : t, x <= s[1] ? 0 : t * t};
            for (int r = 0; r < N; ++r) {
                eb[r + 1] += p.y[i] * phi[r];
                for (int q = 0; q < N; ++q) ea[N * r + q + 1] += phi[r] * phi[q];
            }
        }
        for (int k = 1; k <= N * N; ++k) EXPECT_NEAR(a[k], ea[k], 1e-9 * (1 + std::fabs(ea[k])));
        for (int k = 1; k <= N; ++k) EXPECT_NEAR(b[k], eb[k], 1e-9 * (1 + std::fabs(eb[k])));
    }
    // The five-term curve through the data is recovered and leaves no residual.
    double a[26], b[6], c[6];
    BuildGrowthNormalEquations(5, a, b, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, 0);
    ASSERT_TRUE(SolveLinearSystem(5, a, b, c));
    for (int k = 1; k <= 5; ++k) EXPECT_NEAR(c[k], truth[k], 1e-8) << k;
    const int deg[] = {1, 2};
    EXPECT_NEAR(GrowthResidualSum(c, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 0, nullptr), 0, 1e-16);
    // With one term on the second piece the curvature is left out.
    const int deg1[] = {1, 1};
    const double hand = [&] {
        double sum = 0;
        for (int i = 1; i <= p.n(); ++i)
            if (p.x[i] > s[1] && p.x[i] <= s[2]) sum += std::pow(truth[5] * (p.x[i] - s[1]) * (p.x[i] - s[1]), 2);
        return sum;
    }();
    EXPECT_NEAR(GrowthResidualSum(truth, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg1, 0, nullptr), hand, 1e-12);
}

TEST(CurveFit, StochasticResidualSums) {
    const double s[] = {0, 10};
    Points p;
    p.Add(0.5, 1.0);
    p.Add(1.0, 2.0);
    p.Add(2.0, 0.5);
    p.Add(4.0, 3.0);
    p.Add(6.0, 9.0, 2);
    // p = 1, 3, 2: q = 1/2; x <= 1 is 0; y(2) = 2 (2 - 3) + 2 * 2 * 0.5 = 0;
    // y(4) = 2 + 4 * 0.125 = 2.5; y(6) = 6 + 4 / 32 = 6.125.
    const double par[] = {1, 3, 2};
    double sum4 = 0;
    const double r2[] = {1.0, 2.0, 0.5, 0.5, 9 - 6.125};
    double e2 = 0, e4 = 0;
    for (double r : r2) e2 += r * r, e4 += r * r * r * r;
    EXPECT_NEAR(StochasticResidualSum(par, p.n(), p.x.data(), p.y.data(), p.code.data(), s, 0, &sum4), e2, 1e-12);
    EXPECT_NEAR(sum4, e4, 1e-12);
    EXPECT_NEAR(StochasticResidualSum(par, p.n(), p.x.data(), p.y.data(), p.code.data(), s, 2, nullptr),
                (9 - 6.125) * (9 - 6.125), 1e-12);
    // p[1] - p[0] = 1: the straight line p[2] (x - p[1]) beyond p[0].
    const double line[] = {1, 2, 2};
    const double r3[] = {1.0, 2.0, 0.5, 3 - 4.0, 9 - 8.0};
    e2 = 0;
    for (double r : r3) e2 += r * r;
    EXPECT_NEAR(StochasticResidualSum(line, p.n(), p.x.data(), p.y.data(), p.code.data(), s, 0, nullptr), e2, 1e-12);
    // p[0] at or below s[0]: the curve formula for every point, even those below p[0].
    const double s2[] = {1, 10};
    const double low[] = {1, 2, 2};
    const double r4[] = {1.0 - 2 * (0.5 - 2), 2.0 - 2 * (1.0 - 2), 0.5, -1.0, 1.0};
    e2 = 0;
    for (double r : r4) e2 += r * r;
    EXPECT_NEAR(StochasticResidualSum(low, p.n(), p.x.data(), p.y.data(), p.code.data(), s2, 0, nullptr), e2, 1e-12);
}

TEST(CurveFit, TransformedResidualSums) {
    // One interval of degree 1 on [0, 10]: v = c[1] + c[2] x.
    const double s[] = {0, 10};
    const int deg[] = {1};
    Points p;
    p.Add(1, 0.7);
    p.Add(2, 1.1);
    struct Case { int type; double c1, c2, c3, c4, shift; double yhat1, yhat2; };
    const Case cases[] = {
        {1, 0.1, 0.2, 0, 0, 2.5, std::exp(0.3) + 1.5, std::exp(0.5) + 1.5},
        {7, 0.1, 0.2, 0, 0, 1.0, std::exp(0.3), std::exp(0.5)},
        {2, -5, 2, 0, 0, 0, std::log(1e-20), std::log(1e-20)},  // v = -3 and -1
        {2, 0.5, 1, 0, 0, 0, std::log(1.5), std::log(2.5)},
        {3, 0.1, 0.2, 1.5, 4.0, 0, 1.5 + 4 / (1 + std::exp(-0.3)), 1.5 + 4 / (1 + std::exp(-0.5))},
        {0, 0.1, 0.2, 0, 0, 0, 0.3, 0.5},
    };
    for (const Case& c : cases) {
        const double coef[] = {0, c.c1, c.c2, c.c3, c.c4};
        double sum4 = 0;
        const double r1 = 0.7 - c.yhat1, r2 = 1.1 - c.yhat2;
        EXPECT_NEAR(TransformedResidualSum(coef, 1, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 0,
                                           c.type, c.shift, &sum4),
                    r1 * r1 + r2 * r2, 1e-9 * (r1 * r1 + r2 * r2)) << "type " << c.type;
        EXPECT_NEAR(sum4, std::pow(r1, 4) + std::pow(r2, 4), 1e-9 * sum4) << "type " << c.type;
    }
}

TEST(CurveFit, SumOfSquaredDeviationsAndCurvature) {
    const double v[] = {0, 1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(SumOfSquaredDeviations(4, v), 5.0);
    EXPECT_DOUBLE_EQ(SumOfSquaredDeviations(1, v), 0.0);
    EXPECT_EQ(SumOfSquaredDeviations(0, v), kMissingDouble);

    struct Case { double y1, x1, y2, x2, y3, x3, curvature; };
    auto q = [](double x) { return 3 * x * x - 2 * x + 1; };
    const Case cases[] = {
        {0, 0, 1, 1, 4, 2, 1},
        {1, 0, 3, 1, 5, 2, 0},                    // collinear
        {q(-1), -1, q(0.5), 0.5, q(2), 2, 3},     // unequal spacing, any order of x
        {q(2), 2, q(-1), -1, q(0.5), 0.5, 3},
        {1, 1, 2, 1, 3, 2, kMissingDouble},       // two equal abscissae: no parabola
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ParabolaCurvature(c.y1, c.x1, c.y2, c.x2, c.y3, c.x3), c.curvature, 1e-12);
}

TEST(CurveFit, BreakPointIsRecovered) {
    Points p;
    for (int i = 0; i <= 100; ++i) p.Add(0.1 * i, Broken(0.1 * i, 3.7));
    double s[] = {0, 99, 10};
    int deg[] = {1, 1};
    double a[10], b[4], c[4], se = 0;
    const double best = OptimizeBreakPoint(0, 3, a, b, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 0, c, &se);
    EXPECT_NEAR(best, 3.7, 0.02);
    // The slot holds the last trial, not necessarily the best.
    EXPECT_NE(s[1], 99);
    EXPECT_TRUE(std::isfinite(se));
}

TEST(CurveFit, BreakPointPairIsRecovered) {
    // Slopes 1, -0.5, 2 with bends at 3 and 6.5.
    auto f = [](double x) {
        if (x <= 3) return x;
        if (x <= 6.5) return 3 - 0.5 * (x - 3);
        return 1.25 + 2 * (x - 6.5);
    };
    Points p;
    for (int i = 0; i <= 100; ++i) p.Add(0.1 * i, f(0.1 * i));
    double s[] = {0, 4, 5, 10};
    int deg[] = {1, 1, 1};
    double a[17], b[5], c[5], se = 0;
    const double best = OptimizeBreakPointPair(1, 4, a, b, 3, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 0, c, &se);
    EXPECT_NEAR(best, 6.5, 0.05);
}

TEST(CurveFit, FailingBreakPointSearchWalksDown) {
    // No point of subgroup 9: every trial fit fails (residual -1), so the search moves
    // down by each step: 5 - 2.5 - 1.25 - ... over 8 steps, the last 2.5 / 2^7.
    const Points p = MixedPoints();
    double s[] = {0, 5, 10};
    int deg[] = {1, 1};
    double a[10], b[4], c[4], se = 0;
    const double best = OptimizeBreakPoint(0, 3, a, b, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 9, c, &se);
    EXPECT_DOUBLE_EQ(best, 5 - 2.5 * (2 - 1.0 / 128));
    // No standard error exists; the missing value says so rather than a NaN.
    EXPECT_EQ(se, kMissingDouble);
}

TEST(CurveFit, GrowthBreakPointSearch) {
    const double s0[] = {0, 0, 8};
    // A second piece that bends downwards is kept quadratic.
    const double down[] = {0, 1.5, 0.4, 2.0, -0.3, -0.05};
    Points p;
    for (int i = 0; i <= 80; ++i) p.Add(0.1 * i, Growth(0.1 * i, down, 3.0));
    double s[3] = {s0[0], 1, s0[2]};
    int deg[] = {1, 2};
    double a[26], b[6], c[6], se = 0;
    EXPECT_NEAR(OptimizeGrowthBreakPoint(0, 5, a, b, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 0, c, &se), 3.0, 0.05);
    EXPECT_EQ(deg[1], 2);
    // One that opens upwards falls back to a straight second piece.
    const double up[] = {0, 1.5, 0.4, 2.0, -0.3, 0.2};
    Points q;
    for (int i = 0; i <= 80; ++i) q.Add(0.1 * i, Growth(0.1 * i, up, 3.0));
    double s2[3] = {s0[0], 1, s0[2]};
    int deg2[] = {1, 2};
    OptimizeGrowthBreakPoint(0, 5, a, b, 2, q.n(), q.x.data(), q.y.data(), q.code.data(), s2, deg2, 0, c, &se);
    EXPECT_EQ(deg2[1], 1);
    EXPECT_EQ(c[5], 0.0);
}

// Data on the line p2 * (x - p1) beyond p0 (p1 - p0 = 1, so no exponential term) with
// slope `slope` and the given noise: the residual sum is exactly quadratic in p2.
Points LineData(double slope, const std::vector<double>& noise) {
    Points p;
    for (size_t i = 0; i < noise.size(); ++i) {
        const double x = 2.0 + i;
        p.Add(x, slope * (x - 2.0) + noise[i]);
    }
    return p;
}

TEST(CurveFit, StochasticParam3TrialSequence) {
    const double s[] = {0, 10};
    double a[2], b[2];
    int deg[] = {1};
    // The sum falls all the way up: every step moves up, 0.5 + 0.25 + 0.125 + ... over
    // twelve steps, the last 0.25 / 2^11.
    {
        Points p = LineData(3.0, {0, 0, 0, 0});
        double par[] = {1, 2, 0}, se = 0;
        OptimizeStochasticParam3(0, 0, a, b, 1, p.n(), p.x.data(), p.y.data(), p.code.data(), const_cast<double*>(s), deg, 0, par, &se);
        EXPECT_DOUBLE_EQ(par[2], 0.5 + 0.25 * (2 - 1.0 / 2048));
    }
    // ... and all the way down.
    {
        Points p = LineData(-3.0, {0, 0, 0, 0});
        double par[] = {1, 2, 0}, se = 0;
        OptimizeStochasticParam3(0, 0, a, b, 1, p.n(), p.x.data(), p.y.data(), p.code.data(), const_cast<double*>(s), deg, 0, par, &se);
        EXPECT_DOUBLE_EQ(par[2], 0.5 - 0.25 * (2 - 1.0 / 2048));
    }
    // A minimum at 0.3: from 0.5 the steps go to 0.25, stay, 0.3125, stay, 0.296875, ...
    // ending within the last step of it. R(p2) = R0 + k (p2 - p2*)^2 exactly, so the
    // curvature is k and se = sqrt(R / n / k).
    {
        const std::vector<double> noise = {0.3, -0.2, 0.1, -0.4, 0.25};
        Points p = LineData(0.3, noise);
        double par[] = {1, 2, 0}, se = 0;
        const double r = OptimizeStochasticParam3(0, 0, a, b, 1, p.n(), p.x.data(), p.y.data(), p.code.data(), const_cast<double*>(s), deg, 0, par, &se);
        double k = 0, at = 0;
        for (int i = 1; i <= p.n(); ++i) {
            k += (p.x[i] - 2) * (p.x[i] - 2);
            const double e = p.y[i] - par[2] * (p.x[i] - 2);
            at += e * e;
        }
        // Least-squares slope of the noisy line, the true minimum of R.
        double sxy = 0;
        for (int i = 1; i <= p.n(); ++i) sxy += (p.x[i] - 2) * p.y[i];
        EXPECT_NEAR(par[2], sxy / k, 0.25 / 2048);
        EXPECT_NEAR(r, at, 1e-12);
        EXPECT_NEAR(se, std::sqrt(at / p.n() / k), 1e-9);
    }
}

TEST(CurveFit, StochasticSearchesNest) {
    // Curve with p = 2, 5, 0.6 on [0, 12]: zero up to 2, then bending onto the line
    // 0.6 (x - 5).
    const double truth[] = {2, 5, 0.6};
    const double q = 1 - 1 / (truth[1] - truth[0]);
    Points p;
    for (int i = 0; i <= 60; ++i) {
        const double x = 0.2 * i;
        p.Add(x, x <= truth[0] ? 0 : truth[2] * (x - truth[1]) + truth[2] * (truth[1] - truth[0]) * std::pow(q, x - truth[0]));
    }
    double s[] = {0, 6, 12};
    int deg[] = {1, 1};
    double a[10], b[4], par[] = {0, 0, 0}, se = 0;
    const double start = [&] {
        double st[] = {0, 0, 0};
        st[1] = 6, st[0] = 3, st[2] = 0.5;
        return StochasticResidualSum(st, p.n(), p.x.data(), p.y.data(), p.code.data(), s, 0, nullptr);
    }();
    const double r = OptimizeStochasticParam2(0, 3, a, b, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 0, par, &se);
    EXPECT_LT(r, start / 100);
    EXPECT_NEAR(par[1], truth[1], 0.05);
    // Each search leaves its best value: p[0] then p[2] refined in turn.
    const double r1 = OptimizeStochasticParam1(0, 3, a, b, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 0, par, &se);
    EXPECT_NEAR(par[0], truth[0], 0.05);
    const double r3 = OptimizeStochasticParam3(0, 3, a, b, 2, p.n(), p.x.data(), p.y.data(), p.code.data(), s, deg, 0, par, &se);
    EXPECT_NEAR(r3, StochasticResidualSum(par, p.n(), p.x.data(), p.y.data(), p.code.data(), s, 0, nullptr), 1e-15);
    EXPECT_LE(r3, r1 + 1e-12);
    EXPECT_NEAR(par[2], truth[2], 0.01);
}

}  // namespace

namespace {

// A steep residual sum has a curvature far above 99999999; that is a real curvature, not
// the missing value, and the search must still give its standard error.
TEST(CurveFit, StandardErrorOfASteepResidualSum) {
    const double s[] = {0, 1e5};
    double a[2], b[2];
    int deg[] = {1};
    // The line 0.3 (x - 2) beyond p0 = 1 with p1 - p0 = 1 (no exponential term), points
    // 1e4 apart: R(p2) = R0 + k (p2 - p2*)^2 with k = sum (x - 2)^2 = 3e9.
    const double noise[] = {30, -20, 10, -40, 25};
    Points p;
    for (int i = 0; i < 5; ++i) p.Add(2.0 + 1e4 * i, 0.3 * 1e4 * i + noise[i]);
    double k = 0, sxy = 0;
    for (int i = 1; i <= p.n(); ++i) {
        k += (p.x[i] - 2) * (p.x[i] - 2);
        sxy += (p.x[i] - 2) * p.y[i];
    }
    ASSERT_GT(k, 1e8);
    double par[] = {1, 2, 0}, se = 0;
    const double r = OptimizeStochasticParam3(0, 0, a, b, 1, p.n(), p.x.data(), p.y.data(), p.code.data(),
                                              const_cast<double*>(s), deg, 0, par, &se);
    EXPECT_NEAR(par[2], sxy / k, 0.25 / 2048);
    EXPECT_NEAR(se, std::sqrt(r / p.n() / k), 1e-9 * std::sqrt(r / p.n() / k));
}

}  // namespace
