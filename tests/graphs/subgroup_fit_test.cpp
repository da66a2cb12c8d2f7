// The subgroup comparison: the overall and per-subgroup fits against least squares solved
// here by elimination, the log-likelihoods with the constant 6.2834, the lowering of a
// subgroup's power, the drawn polylines and the report texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "graphs/subgroupfit.h"

namespace {

// Least squares of y on (x - x0)^0..(x - x0)^p by the normal equations and Gaussian
// elimination with pivoting; returns the coefficients and the RSS.
std::vector<double> LeastSquares(const std::vector<double>& x, const std::vector<double>& y, double x0, int p,
                                 double& rss, std::vector<double>* diagInverse = nullptr) {
    // Gauss-Jordan on an augmented m by (2m+1) matrix: columns 0..m-1 hold the normal matrix,
    // m..2m-1 an identity that becomes the scaled inverse, and column 2m holds the right-hand
    // side.
    const int m = p + 1;
    std::vector<std::vector<double>> a(m, std::vector<double>(2 * m + 1, 0.0));
    for (size_t i = 0; i < x.size(); ++i)
        for (int r = 0; r < m; ++r) {
            // Each normal-matrix entry is the sum of u^(r+c), and each right-hand side is the sum
            // of y·u^r, with u = x - x0.
            for (int c = 0; c < m; ++c) a[r][c] += std::pow(x[i] - x0, r + c);
            a[r][2 * m] += y[i] * std::pow(x[i] - x0, r);
        }
    // The identity block goes through every row operation, so it ends as E with E·A = D, the
    // diagonal that the elimination leaves.
    for (int r = 0; r < m; ++r) a[r][m + r] = 1.0;
    // Each column is cleared from every other row, above as well as below. No back substitution is
    // then needed, and each unknown is its right-hand side over its diagonal.
    for (int c = 0; c < m; ++c) {
        int piv = c;
        for (int r = c + 1; r < m; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
        // Whole rows are swapped, identity and right-hand side included, so the row operations
        // stay consistent across all three blocks.
        std::swap(a[c], a[piv]);
        for (int r = 0; r < m; ++r) {
            if (r == c) continue;
            const double f = a[r][c] / a[c][c];
            for (int k = 0; k <= 2 * m; ++k) a[r][k] -= f * a[c][k];
        }
    }
    std::vector<double> sol(m);
    for (int r = 0; r < m; ++r) sol[r] = a[r][2 * m] / a[r][r];
    if (diagInverse != nullptr) {
        diagInverse->assign(m, 0.0);
        // Since E·A = D, the inverse of A is D^-1·E. Its diagonal entry r is the identity-block
        // entry over the pivot a[r][r].
        for (int r = 0; r < m; ++r) (*diagInverse)[r] = a[r][m + r] / a[r][r];
    }
    // The RSS is recomputed from the solved polynomial at every point.
    rss = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        double v = 0.0;
        for (int k = 0; k < m; ++k) v += sol[k] * std::pow(x[i] - x0, k);
        rss += (y[i] - v) * (y[i] - v);
    }
    return sol;
}

// This is the Gaussian log-likelihood at the ML variance rss/n. For example, n = 6 and rss = 6
// give -3·(ln 6.2834 + 1) ≈ -8.514.
double Lh(double rss, int n) { return -n / 2.0 * (std::log(6.2834 * rss / n) + 1.0); }

// Numbers are formatted to six significant digits with trailing zeros dropped: -12.3456789 gives
// "-12.3457" and 1.0 gives "1".
std::string G(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.6g", v);
    return b;
}

// Ten points in X order, alternately of subgroups 1 and 2, on two different parabolas with noise.
struct Sample {
    std::vector<double> x, y;
    std::vector<int> sub;
    Sample() {
        // There are twelve noise values, one for each point X = 1..12.
        const double noise[] = {0.3, -0.2, 0.1, 0.4, -0.5, 0.2, -0.1, 0.3, -0.3, 0.1, 0.2, -0.4};
        for (int i = 0; i < 12; ++i) {
            const double xi = 1.0 + i;
            // Even i, which is odd X, goes to subgroup 1, and odd i, which is even X, goes to
            // subgroup 2.
            const int s = i % 2 + 1;
            x.push_back(xi);
            // At X = 1 the point is subgroup 1: 2 + 0.5 + 0.1 + 0.3 = 2.9.
            y.push_back((s == 1 ? 2.0 + 0.5 * xi + 0.1 * xi * xi : 5.0 - 0.3 * xi + 0.05 * xi * xi) + noise[i]);
            sub.push_back(s);
        }
    }
    orv::CGraphFit Fit(int type, int power) const {
        orv::CGraphFit fit;
        // Every point gets code 0.
        std::vector<int> code(x.size(), 0);
        fit.SetPoints(static_cast<int>(x.size()), x.data(), y.data(), code.data(), nullptr);
        fit.type = type;
        fit.powers[0] = power;
        return fit;
    }
    std::vector<int> SubCodes() const {  // [1..n], the points already in X order
        // The leading 0 makes the vector 1-based, so point i's subgroup sits at index i + 1.
        std::vector<int> s{0};
        s.insert(s.end(), sub.begin(), sub.end());
        return s;
    }
};

TEST(SubgroupGraph, QuadraticTwoSubgroupsAgainstLeastSquares) {
    const Sample smp;
    orv::CGraphFit fit = smp.Fit(0, 2);
    orv::SubgroupComparison c;
    ASSERT_TRUE(c.Fit(fit, smp.SubCodes(), {1, 2}, {6, 6}));
    EXPECT_EQ(c.overall.nCoef, 3);
    // Each subgroup beyond the first adds the 3 coefficients: (2 - 1)·3 = 3. The second test
    // checks the same rule: (4 - 1)·3 = 9.
    EXPECT_EQ(c.df, 3);
    const double x0 = 1.0;  // the interval starts at the smallest X
    EXPECT_DOUBLE_EQ(c.overall.breaks[0], x0);
    double rssAll = 0;
    const std::vector<double> all = LeastSquares(smp.x, smp.y, x0, 2, rssAll);
    // The comparison's coefficients are 1-based, while the reference solution is 0-based.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.overall.coef[k + 1], all[k], 1e-8) << k;
    EXPECT_NEAR(c.overall.lh, Lh(rssAll, 12), 1e-9);
    double rssSum = 0;
    for (int s = 1; s <= 2; ++s) {
        std::vector<double> xs, ys;
        for (size_t i = 0; i < smp.x.size(); ++i)
            if (smp.sub[i] == s) xs.push_back(smp.x[i]), ys.push_back(smp.y[i]);
        double rss = 0;
        std::vector<double> diag;
        // Each subgroup is fitted about the overall start x0 = 1, not about its own smallest X.
        const std::vector<double> sol = LeastSquares(xs, ys, x0, 2, rss, &diag);
        rssSum += rss;
        const orv::CSubgrDat& d = c.subDat[static_cast<size_t>(s - 1)];
        ASSERT_EQ(d.Count(), 6);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(d.coef[static_cast<size_t>(k) + 1], sol[k], 1e-8) << s << " " << k;
            // The standard error is sqrt(sigma²·[(X'X)^-1]_kk), with sigma² = rss/6. That divides
            // by the point count, not by the degrees of freedom.
            EXPECT_NEAR(d.coefErr[static_cast<size_t>(k) + 1], std::sqrt(rss * diag[k] / 6), 1e-8) << s << " " << k;
            // subCoef is flat, with 3 entries per subgroup and a 0-based index.
            EXPECT_DOUBLE_EQ(c.subCoef[static_cast<size_t>((s - 1) * 3 + k)], d.coef[static_cast<size_t>(k) + 1]);
        }
        EXPECT_NEAR(d.lh, Lh(rss, 6), 1e-9);
        EXPECT_NEAR(d.sigma2, rss / 6, 1e-12);
        // Subgroup 1 holds X = 1, 3, ..., 11, and subgroup 2 holds X = 2, 4, ..., 12.
        EXPECT_DOUBLE_EQ(c.subXStart[static_cast<size_t>(s - 1)], s == 1 ? 1.0 : 2.0);
        EXPECT_DOUBLE_EQ(c.subXEnd[static_cast<size_t>(s - 1)], s == 1 ? 11.0 : 12.0);
    }
    // The combined likelihood uses the summed RSS over all 12 points, not the sum of the two
    // subgroup likelihoods.
    EXPECT_NEAR(c.lhSub, Lh(rssSum, 12), 1e-9);
    // Both likelihoods are printed with four decimals, so -8.5 becomes "-8.5000".
    EXPECT_EQ(orv::SubgroupStatisticsText(-12.3456789, -8.5, 3), "LH=-12.3457; LH_gl=-8.5000 DF=3");

    // The polylines: at most 201 points, the last one at the subgroup's largest X, the
    // values those of the subgroup's parabola.
    for (int j = 0; j < 2; ++j) {
        const auto pts = c.CurvePoints(j, fit.xMin, fit.xMax);
        ASSERT_FALSE(pts.empty());
        EXPECT_LE(pts.size(), 201u);
        EXPECT_DOUBLE_EQ(pts.front().first, c.subXStart[static_cast<size_t>(j)]);
        EXPECT_DOUBLE_EQ(pts.back().first, c.subXEnd[static_cast<size_t>(j)]);
        // The fourth point is checked against the subgroup's parabola in u = t - x0.
        const double t = pts[3].first, u = t - x0;
        const double* k = &c.subCoef[static_cast<size_t>(j) * 3];
        EXPECT_NEAR(pts[3].second, k[0] + k[1] * u + k[2] * u * u, 1e-12);
    }
}

TEST(SubgroupGraph, TooFewPointsLowerThePowerAndAnEmptySubgroupStaysEmpty) {
    // Subgroup 3 has two points: a parabola cannot be solved, a line can. Subgroup 4 has none.
    Sample smp;
    // Points X = 5 and X = 10 move to subgroup 3, which leaves subgroups 1 and 2 with 5 points
    // each. Count 1 is passed for subgroup 4, yet no point has code 4.
    smp.sub[4] = 3, smp.sub[9] = 3;
    orv::CGraphFit fit = smp.Fit(0, 2);
    orv::SubgroupComparison c;
    ASSERT_TRUE(c.Fit(fit, smp.SubCodes(), {1, 2, 3, 4}, {5, 5, 2, 1}));
    EXPECT_EQ(c.df, 9);
    const orv::CSubgrDat& three = c.subDat[2];
    ASSERT_EQ(three.Count(), 2);
    // Two points fix only a line, so two coefficients are fitted and the quadratic term stays 0.
    EXPECT_EQ(three.fitted, 2);
    double rss = 0;
    const std::vector<double> line = LeastSquares({smp.x[4], smp.x[9]}, {smp.y[4], smp.y[9]}, 1.0, 1, rss);
    EXPECT_NEAR(three.coef[1], line[0], 1e-8);
    EXPECT_NEAR(three.coef[2], line[1], 1e-8);
    EXPECT_EQ(three.coef[3], 0.0);
    EXPECT_EQ(c.subCoef[2 * 3 + 2], 0.0);
    const orv::CSubgrDat& four = c.subDat[3];
    EXPECT_EQ(four.Count(), 0);
    EXPECT_EQ(four.fitted, 0);
    EXPECT_TRUE(c.CurvePoints(3, fit.xMin, fit.xMax).empty());
    const std::string report = orv::BuildSubgroupReport("T", c, {"1", "2", "3", "4"}, G);
    // The empty subgroup's row has count 0, blank X limits and statistics, empty ± error fields,
    // and zero coefficients with ±0 errors.
    EXPECT_NE(report.find("\r\n4\t0\t\t\t\t\t\u00B1\t\t\u00B1\t\t\u00B1\t0\t\u00B10\t0\t\u00B10\t0\t\u00B10\t\r\n"),
              std::string::npos)
        << report;
}

TEST(SubgroupGraph, ReportHeadersAndNames) {
    const Sample smp;
    struct Case { int type; int power; const char* header; const char* columns; };
    // Type 9 with power 1 still yields 3 coefficients, named A, B and C, and the header then gives
    // the coefficient count instead of the power.
    const Case cases[] = {
        {0, 2, "T\r\nPolynomial power 2, Limits 1 12\r\nNumber of Subgroups 2\r\n", "a0\t\ta1\t\ta2\t\t\r\n"},
        {9, 1, "T\r\nCoefficients 3, Limits 1 12\r\nNumber of Subgroups 2\r\n", "A \t\tB \t\tC \t\t\r\n"},
    };
    for (const Case& k : cases) {
        orv::CGraphFit fit = smp.Fit(k.type, k.power);
        orv::SubgroupComparison c;
        ASSERT_TRUE(c.Fit(fit, smp.SubCodes(), {1, 2}, {6, 6})) << k.type;
        EXPECT_EQ(c.overall.nCoef, 3) << k.type;
        const std::string r = orv::BuildSubgroupReport("T", c, {"Male", "Female"}, G);
        // rfind at position 0 succeeds only when the report begins with the header.
        EXPECT_EQ(r.rfind(k.header, 0), 0u) << r;
        const std::string dfLine = "DF=3, LH=" + G(c.overall.lh) + ", LHsubgr=" + G(c.lhSub) + "\r\n\r\n";
        EXPECT_NE(r.find(dfLine), std::string::npos) << r;
        EXPECT_NE(r.find(std::string("Subgroup\tN\tXmin\tXmax\tLH\tR\t\tR_squ\t\tSigm_squ\t\t") + k.columns),
                  std::string::npos);
        EXPECT_NE(r.find("\r\nMale\t6\t1\t11\t"), std::string::npos);
        EXPECT_NE(r.find("\r\nFemale\t6\t2\t12\t"), std::string::npos);
        // The "-----" row is the overall fit: all 12 points over X = 1..12.
        EXPECT_NE(r.find("\r\n-----\t12\t1\t12\t"), std::string::npos);
        if (k.type == 9) {
            EXPECT_EQ(fit.caption, "Approximation: Growth");
            // A later refit of the window (growth to polynomial) leaves the comparison.
            const double before = c.CurveValue(0, 5.0);
            ASSERT_TRUE(fit.ApproximateOnIntervals(0));
            EXPECT_EQ(c.overall.type, 9);
            // Exact equality holds because the comparison's curve no longer depends on the
            // refitted window.
            EXPECT_EQ(c.CurveValue(0, 5.0), before);
            EXPECT_EQ(orv::BuildSubgroupReport("T", c, {"Male", "Female"}, G), r);
        }
    }
}

}  // namespace
