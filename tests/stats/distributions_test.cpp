// Distribution tables and p-values. The tables are checked against quantiles computed
// here from the incomplete gamma and beta functions (series and continued fractions),
// the interpolation and tail rules against values worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "framework/core/missing.h"
#include "stats/distributions.h"

namespace {

using orv::ChiSquarePValue;
using orv::CorrelationFromSums;
using orv::CorrelationPValue;
using orv::FTest2PValue;
using orv::StudentTPValue;

const double kUpperP[21] = {0.9995, 0.999, 0.995, 0.99, 0.975, 0.95, 0.9, 0.8, 0.7, 0.6, 0.5,
                            0.4,    0.3,   0.2,   0.1,  0.05,  0.025, 0.01, 0.005, 0.001, 0.0005};
const double kTwoTailP[8] = {0.8, 0.4, 0.2, 0.1, 0.05, 0.02, 0.01, 0.001};

// --- Independent reference functions -------------------------------------------------

// Regularized lower incomplete gamma P(a, x) by its series (x < a + 1) and the upper
// one by Lentz's continued fraction otherwise.
double GammaLowerSeries(double a, double x) {
    double term = 1.0 / a, sum = term;
    for (int k = 1; k < 10000; ++k) {
        term *= x / (a + k);
        sum += term;
        if (std::fabs(term) < 1e-17 * std::fabs(sum)) break;
    }
    return sum * std::exp(-x + a * std::log(x) - std::lgamma(a));
}
double GammaUpperFraction(double a, double x) {
    const double tiny = 1e-300;
    double b = x + 1.0 - a, c = 1.0 / tiny, d = 1.0 / b, h = d;
    for (int i = 1; i < 10000; ++i) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < tiny) d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < 1e-16) break;
    }
    return std::exp(-x + a * std::log(x) - std::lgamma(a)) * h;
}
// Upper quantile of chi-square with df degrees of freedom at upper probability p.
double ChiSquareQuantile(int df, double p) {
    const double a = df / 2.0;
    // Lower-tail probability below the quantile; works in whichever tail is small.
    auto upper = [a](double x) {
        const double h = x / 2;
        if (h <= 0) return 1.0;
        return h < a + 1 ? 1.0 - GammaLowerSeries(a, h) : GammaUpperFraction(a, h);
    };
    auto lower = [a](double x) {
        const double h = x / 2;
        if (h <= 0) return 0.0;
        return h < a + 1 ? GammaLowerSeries(a, h) : 1.0 - GammaUpperFraction(a, h);
    };
    double lo = 0, hi = 1000;
    for (int it = 0; it < 300; ++it) {
        const double mid = (lo + hi) / 2;
        const bool below = p > 0.5 ? lower(mid) < 1.0 - p : upper(mid) > p;
        (below ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// Regularized incomplete beta I_x(a, b) by its continued fraction.
double BetaFraction(double a, double b, double x) {
    const double tiny = 1e-300;
    double c = 1.0, d = 1.0 - (a + b) * x / (a + 1.0);
    if (std::fabs(d) < tiny) d = tiny;
    d = 1.0 / d;
    double h = d;
    for (int m = 1; m < 10000; ++m) {
        const int m2 = 2 * m;
        double aa = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        h *= d * c;
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
        d = 1.0 + aa * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1.0 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1.0) < 1e-16) break;
    }
    return h;
}
double IncompleteBeta(double a, double b, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                  a * std::log(x) + b * std::log(1 - x));
    if (x < (a + 1) / (a + b + 2)) return front * BetaFraction(a, b, x) / a;
    return 1.0 - front * BetaFraction(b, a, 1 - x) / b;
}
// Two-tailed p of Student t and its quantile.
double StudentTwoTail(int df, double t) { return IncompleteBeta(df / 2.0, 0.5, df / (df + t * t)); }
double StudentQuantile(int df, double p) {
    double lo = 0, hi = 1000;
    for (int it = 0; it < 200; ++it) {
        const double mid = (lo + hi) / 2;
        (StudentTwoTail(df, mid) > p ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}
double NormalQuantile(double p) {
    double lo = 0, hi = 40;
    for (int it = 0; it < 200; ++it) {
        const double mid = (lo + hi) / 2;
        (std::erfc(mid / std::sqrt(2.0)) > p ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}
double RoundSignificant3(double v) {
    const double unit = std::pow(10.0, std::floor(std::log10(v)) - 2);
    return std::round(v / unit) * unit;
}
// F(2, n) upper quantile in closed form.
double F2Quantile(int n, double p) { return n / 2.0 * (std::pow(p, -2.0 / n) - 1); }

int IndexOf(const double* grid, int size, double p) {
    for (int i = 0; i < size; ++i)
        if (grid[i] == p) return i;
    return -1;
}

// --- Chi-square ----------------------------------------------------------------------

struct HeldCell {
    int df;
    double p;
    float held;
};
// Cells that the system's table holds a unit or so away from the nearest rounding.
const HeldCell kChiHeld[] = {
    {1, 0.01, 6.64f},   {3, 0.8, 1.00f},    {3, 0.05, 7.82f},   {4, 0.4, 4.05f},
    {5, 0.95, 1.14f},   {5, 0.6, 3.65f},    {5, 0.005, 16.8f},  {6, 0.95, 1.63f},
    {12, 0.9, 6.31f},   {18, 0.999, 4.91f}, {22, 0.025, 36.9f}, {24, 0.999, 8.09f},
    {41, 0.01, 64.9f},  {42, 0.99, 23.6f},  {44, 0.5, 43.4f},   {45, 0.9, 33.3f},
    {54, 0.995, 30.9f}, {54, 0.99, 32.7f},  {58, 0.01, 85.9f},  {65, 0.95, 47.5f},
    {67, 0.025, 91.9f}, {87, 0.999, 51.8f}, {87, 0.6, 83.1f},   {95, 0.995, 63.3f},
};

bool IsChiHeld(int df, int i) {
    for (const HeldCell& c : kChiHeld)
        if (c.df == df && IndexOf(kUpperP, 21, c.p) == i) return true;
    return false;
}

TEST(Distributions, ChiSquareTableIsThreeDigitQuantilesOfEveryRow) {
    // At a tabulated quantile the p-value is that column's probability; every cell but
    // the held ones is the three-digit rounding of the true quantile.
    int checked = 0;
    for (int df = 1; df <= 100; ++df) {
        for (int i = 0; i < 21; ++i) {
            if (IsChiHeld(df, i)) continue;
            const float q = static_cast<float>(RoundSignificant3(ChiSquareQuantile(df, kUpperP[i])));
            EXPECT_NEAR(ChiSquarePValue(df, q), kUpperP[i], 1e-5 * kUpperP[i])
                << "df " << df << " p " << kUpperP[i] << " q " << q;
            ++checked;
        }
        EXPECT_FLOAT_EQ(ChiSquarePValue(df, 0.0f), 1.0f) << "df " << df;
    }
    EXPECT_EQ(checked, 100 * 21 - 24);
}

TEST(Distributions, ChiSquareHeldCellsAreUsedAsHeld) {
    for (const HeldCell& c : kChiHeld) {
        EXPECT_NEAR(ChiSquarePValue(c.df, c.held), c.p, 1e-6 * c.p) << "df " << c.df << " p " << c.p;
        // The held value is not the rounding of the true quantile.
        EXPECT_NE(static_cast<float>(RoundSignificant3(ChiSquareQuantile(c.df, c.p))), c.held);
    }
}

TEST(Distributions, ChiSquareInterpolationAndTails) {
    EXPECT_NEAR(ChiSquarePValue(1, 3.84f), 0.05, 1e-7);
    EXPECT_NEAR(ChiSquarePValue(1, 6.64f), 0.01, 1e-7);
    // Halfway between 2.71 (0.1) and 3.84 (0.05).
    EXPECT_NEAR(ChiSquarePValue(1, 3.275f), 0.075, 1e-6);
    // Below the first quantile: straight line from 1 at 0 to 0.9995 at 3.93e-7.
    EXPECT_NEAR(ChiSquarePValue(1, 3.93e-7f / 2), 1 - 0.0005 / 2, 1e-7);
    // Beyond the last quantile the last interval's decay goes on: 12.1 -> 0.0005 at
    // 10.8 -> 0.001, so a factor 2 per 1.3.
    EXPECT_NEAR(ChiSquarePValue(1, 14.0f), 0.0005 / std::exp((14 - 12.1) * std::log(2.0) / 1.3), 1e-9);
    EXPECT_NEAR(ChiSquarePValue(1, 14.0f), 0.000182, 5e-7);
    // Row 100: between 124 (0.05) and 130 (0.025).
    EXPECT_NEAR(ChiSquarePValue(100, 127.0f), 0.0375, 1e-7);
}

TEST(Distributions, ChiSquareOutsideItsDomain) {
    EXPECT_EQ(ChiSquarePValue(0, 1.0f), orv::kMissingFloat);
    EXPECT_EQ(ChiSquarePValue(101, 1.0f), orv::kMissingFloat);
    EXPECT_EQ(ChiSquarePValue(-3, 1.0f), orv::kMissingFloat);
    EXPECT_EQ(ChiSquarePValue(2, std::numeric_limits<float>::quiet_NaN()), orv::kMissingFloat);
    // A likelihood ratio a hair below zero is no evidence at all, never a p above 1.
    EXPECT_FLOAT_EQ(ChiSquarePValue(2, -1e-4f), 1.0f);
    EXPECT_FLOAT_EQ(ChiSquarePValue(2, std::numeric_limits<float>::infinity()), 0.0f);
}

// --- F(2, n) -------------------------------------------------------------------------

TEST(Distributions, FTableRowsFollowTheClosedForm) {
    const int rows[] = {1, 2, 3, 4, 5, 10, 20, 30, 40, 50, 100, 200, 300, 400, 500, 1000};
    for (int n : rows) {
        for (int i = 0; i < 21; ++i) {
            const double q = F2Quantile(n, kUpperP[i]);
            // The table agrees with the closed form within 1e-4 (8e-4 in the first two
            // columns); the p-value at the exact quantile stays within that band.
            const double lo = FTest2PValue(n, static_cast<float>(q * (1 - (i < 2 ? 8e-4 : 1e-4))));
            const double hi = FTest2PValue(n, static_cast<float>(q * (1 + (i < 2 ? 8e-4 : 1e-4))));
            const double p = FTest2PValue(n, static_cast<float>(q));
            EXPECT_LE(hi, kUpperP[i] + 1e-9) << "n " << n << " column " << i;
            EXPECT_GE(lo, kUpperP[i] - 1e-9) << "n " << n << " column " << i;
            if (i < 20) {  // past the last cell the tail is 0
                EXPECT_NEAR(p, kUpperP[i], 2e-3 * kUpperP[i]) << "n " << n << " column " << i;
            }
        }
    }
}

TEST(Distributions, FTablePrintedCellsAreHeld) {
    struct Cell { int n; float q; double p; };
    // Each held cell is far enough from the closed form that a recomputed row would miss
    // these probabilities by more than the tolerance.
    const Cell cells[] = {
        {2, 999.0523f, 0.001}, {10, 14.9057f, 0.001}, {10, 17.86459f, 0.0005},
        {1000, 0.001f, 0.999}, {1000, 6.955685f, 0.001},
    };
    for (const Cell& c : cells) EXPECT_NEAR(FTest2PValue(c.n, c.q), c.p, 1e-6 * c.p) << c.n;
    EXPECT_NEAR(FTest2PValue(2, 1998.9f), 0.0005, 1e-8);
}

TEST(Distributions, FInterpolatesBetweenRows) {
    // n = 7 lies 2/5 of the way from row 5 to row 10: weights 3/5 and 2/5.
    const double q5[2] = {F2Quantile(5, 0.1), F2Quantile(5, 0.05)};
    const double q10[2] = {2.924466, 4.102818};
    const double q7lo = 0.6 * q5[0] + 0.4 * q10[0];
    const double q7hi = 0.6 * q5[1] + 0.4 * q10[1];
    EXPECT_NEAR(FTest2PValue(7, static_cast<float>((q7lo + q7hi) / 2)), 0.075, 2e-5);
    EXPECT_NEAR(FTest2PValue(7, static_cast<float>(q7hi)), 0.05, 1e-5);
    // Not the true F(2, 7) quantile: the table's rows are interpolated, not recomputed.
    EXPECT_GT(FTest2PValue(7, static_cast<float>(F2Quantile(7, 0.05))), 0.06);
    // n = 75 between rows 50 and 100, half way.
    const double q75 = 0.5 * F2Quantile(50, 0.01) + 0.5 * F2Quantile(100, 0.01);
    EXPECT_NEAR(FTest2PValue(75, static_cast<float>(q75)), 0.01, 1e-5);
    // Above 1000 the row of 1000 stands.
    EXPECT_NEAR(FTest2PValue(1500, 2.307896f), 0.1, 1e-7);
    EXPECT_NEAR(FTest2PValue(100000, 3.004726f), 0.05, 1e-7);
}

TEST(Distributions, FTailsAndDomain) {
    EXPECT_EQ(FTest2PValue(10, 17.9f), 0.0f);
    EXPECT_EQ(FTest2PValue(2, 5000.0f), 0.0f);
    EXPECT_EQ(FTest2PValue(0, 1.0f), orv::kMissingFloat);
    EXPECT_EQ(FTest2PValue(-1, 1.0f), orv::kMissingFloat);
    EXPECT_FLOAT_EQ(FTest2PValue(3, 0.0f), 1.0f);
}

// --- Student t -----------------------------------------------------------------------

const int kTRows[26] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                        25, 30, 40, 60, 120, 500};

struct TCell {
    int df;
    double p;
    float held;
};
const TCell kTHeld[] = {
    {1, 0.01, 63.667f},  {2, 0.001, 31.596f}, {3, 0.001, 12.941f}, {5, 0.02, 3.363f},
    {5, 0.001, 6.859f},  {6, 0.1, 1.941f},    {6, 0.001, 5.965f},  {7, 0.001, 5.405f},
    {17, 0.02, 2.576f},  {25, 0.01, 2.786f},  {40, 0.01, 2.703f},
};

TEST(Distributions, StudentTableIsThreeDecimalQuantiles) {
    for (int df : kTRows) {
        for (int i = 0; i < 8; ++i) {
            bool held = false;
            for (const TCell& c : kTHeld) held |= c.df == df && IndexOf(kTwoTailP, 8, c.p) == i;
            if (held) continue;
            // The last row holds normal quantiles but in its last two columns.
            const double exact = (df == 500 && i < 6) ? NormalQuantile(kTwoTailP[i])
                                                      : StudentQuantile(df, kTwoTailP[i]);
            const float q = static_cast<float>(std::round(exact * 1000) / 1000);
            EXPECT_NEAR(StudentTPValue(df, q), kTwoTailP[i], 1e-5 * kTwoTailP[i])
                << "df " << df << " p " << kTwoTailP[i] << " q " << q;
        }
    }
    for (const TCell& c : kTHeld)
        EXPECT_NEAR(StudentTPValue(c.df, c.held), c.p, 1e-6 * c.p) << "df " << c.df << " p " << c.p;
    EXPECT_NEAR(StudentTPValue(500, 2.586f), 0.01, 1e-8);
    EXPECT_NEAR(StudentTPValue(500, 3.310f), 0.001, 1e-9);
}

TEST(Distributions, StudentInterpolationAndTails) {
    // Row 1 itself, and its tail: 0.001 * 636.619 / x.
    EXPECT_NEAR(StudentTPValue(1, 0.325f), 0.8, 1e-7);
    EXPECT_NEAR(StudentTPValue(1, 1000.0f), 0.001 * 636.619 / 1000, 1e-10);
    // Below the first quantile: straight line from 1 at 0 to 0.8 at 0.325.
    EXPECT_NEAR(StudentTPValue(1, 0.1625f), 0.9, 1e-7);
    // df 22: rows 20 and 25 weighted 3/5 and 2/5; 2.0756 is the 0.05 quantile then.
    EXPECT_NEAR(StudentTPValue(22, 0.6f * 2.086f + 0.4f * 2.060f), 0.05, 1e-6);
    // Between that row's 0.1 (1.7182) and 0.05 (2.0756) quantiles, one quarter of the way.
    EXPECT_NEAR(StudentTPValue(22, 1.7182f + 0.25f * (2.0756f - 1.7182f)), 0.0875, 1e-5);
    // Above 500 the row of 500 stands.
    EXPECT_NEAR(StudentTPValue(800, 1.960f), 0.05, 1e-7);
    EXPECT_NEAR(StudentTPValue(800, 10.0f), 0.001 * 3.310 / 10, 1e-10);
    EXPECT_EQ(StudentTPValue(0, 1.0f), orv::kMissingFloat);
}

// --- Correlations ----------------------------------------------------------------------

TEST(Distributions, CorrelationPValue) {
    // r = 0.5 over 12 pairs: t = sqrt(10 * 0.25 / 0.75); df 10 row: 1.812 (0.1), 2.228 (0.05).
    const double t = std::sqrt(10.0 / 3.0);
    const double expected = 0.05 + (2.228 - t) * (0.1 - 0.05) / (2.228 - 1.812);
    EXPECT_NEAR(CorrelationPValue(12, 0.5), expected, 1e-6);
    EXPECT_NEAR(CorrelationPValue(12, -0.5), expected, 1e-6);
    EXPECT_EQ(CorrelationPValue(3, 1.0), 0.0f);
    EXPECT_EQ(CorrelationPValue(50, -1.0), 0.0f);
    EXPECT_FLOAT_EQ(CorrelationPValue(10, 0.0), 1.0f);
    for (double r : {-1.0, 0.0, 0.3, 1.0}) EXPECT_EQ(CorrelationPValue(2, r), orv::kMissingFloat);
    // No t exists for |r| > 1, such as the failed-correlation value -2.
    EXPECT_EQ(CorrelationPValue(20, -2.0), orv::kMissingFloat);
    EXPECT_EQ(CorrelationPValue(20, 1.5), orv::kMissingFloat);
}

struct Pairs {
    std::vector<double> x, y;
    void Sums(float s[5]) const {
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            sx += x[i];
            sy += y[i];
            sxx += x[i] * x[i];
            syy += y[i] * y[i];
            sxy += x[i] * y[i];
        }
        s[0] = float(sx), s[1] = float(sy), s[2] = float(sxx), s[3] = float(syy), s[4] = float(sxy);
    }
};
double Pearson(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = double(x.size());
    double mx = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
    double cxy = 0, cxx = 0, cyy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        cxy += (x[i] - mx) * (y[i] - my);
        cxx += (x[i] - mx) * (x[i] - mx);
        cyy += (y[i] - my) * (y[i] - my);
    }
    return cxy / std::sqrt(cxx * cyy);
}

TEST(Distributions, CorrelationFromSums) {
    const Pairs p{{1, 4, 2, 8, 5, 7}, {3, 5, 1, 9, 4, 4}};
    float s[5];
    p.Sums(s);
    const int n = int(p.x.size());
    // Product-moment form: Pearson's r of the pairs.
    EXPECT_NEAR(CorrelationFromSums(s, n, 0), Pearson(p.x, p.y), 1e-6);
    EXPECT_NEAR(CorrelationFromSums(s, n, 2), Pearson(p.x, p.y), 1e-6);
    // Intraclass form: Pearson's r of the double-entry list (every pair in both orders).
    std::vector<double> dx = p.x, dy = p.y;
    dx.insert(dx.end(), p.y.begin(), p.y.end());
    dy.insert(dy.end(), p.x.begin(), p.x.end());
    EXPECT_NEAR(CorrelationFromSums(s, n, 1), Pearson(dx, dy), 1e-6);

    const Pairs line{{1, 2, 3, 4}, {3, 5, 7, 9}};
    line.Sums(s);
    EXPECT_FLOAT_EQ(CorrelationFromSums(s, 4, 0), 1.0f);
}

TEST(Distributions, CorrelationFromSumsFailures) {
    float s[5];
    Pairs{{1, 2}, {2, 1}}.Sums(s);
    EXPECT_EQ(CorrelationFromSums(s, 2, 0), -2.0f);
    EXPECT_EQ(CorrelationFromSums(s, 2, 1), -2.0f);
    Pairs{{3, 3, 3, 3}, {1, 2, 3, 4}}.Sums(s);  // first values all equal
    EXPECT_EQ(CorrelationFromSums(s, 4, 0), -2.0f);
    Pairs{{3, 3, 3, 3}, {3, 3, 3, 3}}.Sums(s);  // every value equal
    EXPECT_EQ(CorrelationFromSums(s, 4, 1), -2.0f);
    // Inconsistent sums whose two variances are both negative: no correlation.
    const float bad[5] = {10, 10, 1, 1, 5};
    EXPECT_EQ(CorrelationFromSums(bad, 3, 0), -2.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float withNan[5] = {nan, 1, 2, 3, 4};
    EXPECT_EQ(CorrelationFromSums(withNan, 5, 0), -2.0f);
    EXPECT_EQ(CorrelationFromSums(withNan, 5, 1), -2.0f);
}

}  // namespace
