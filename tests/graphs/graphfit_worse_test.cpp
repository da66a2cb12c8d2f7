// The exponent, normal and logistic fits: points drawn from each model give back its
// coefficients; and a search that ends further from the points than their mean (each of
// these curves holds the constant, so that is a failed maximisation, not a fit) says so and
// leaves the fit the window had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "graph_fit_kit.h"
#include "graphs/graphdat.h"

namespace {

using namespace orv;

constexpr int kExponent = 1;
constexpr int kLogistic = 3;
constexpr int kNormal = 7;

// Deterministic noise: uniform on [-1, 1] from the C runtime's generator formula.
class Noise {
public:
    explicit Noise(uint32_t seed) : m_state(seed) {}
    double Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<double>((m_state >> 16) & 0x7FFF) / 32767.0 * 2.0 - 1.0;
    }

private:
    uint32_t m_state;
};

void SetPoints(CGraphFit& fit, const std::vector<double>& x, const std::vector<double>& y) {
    const std::vector<int> codes(x.size(), 1);
    fit.dataWidth = graphtest::kDataWidth;
    fit.SetPoints(static_cast<int>(x.size()), x.data(), y.data(), codes.data(), nullptr);
    fit.unitsPerPixel = (fit.xMax - fit.xMin) / fit.dataWidth;
}

double CurveAt(const CGraphFit& fit, double x) {
    double v = kMissingDouble;
    EXPECT_TRUE(CurveValue(fit.type, fit.nIntervals, fit.breaks, fit.powers, fit.coef, fit.yMin, x, &v)) << x;
    return v;
}

// Everything a fit sets.
std::vector<double> FitState(const CGraphFit& f) {
    std::vector<double> s = {double(f.type), double(f.nIntervals), double(f.nCoef), double(f.nOptBreaks), f.R, f.R0,
                             f.lh, f.sigma2, f.sigma2Err};
    for (int i = 0; i < 10; ++i) s.insert(s.end(), {double(f.powers[i]), double(f.itemWidth[i]), f.intervalLen[i]});
    s.insert(s.end(), std::begin(f.breaks), std::end(f.breaks));
    s.insert(s.end(), std::begin(f.coef), std::end(f.coef));
    s.insert(s.end(), std::begin(f.coefErr), std::end(f.coefErr));
    return s;
}

// The exponent and the normal are exp(p) + yMin - 1, p a polynomial in X - xMin: drawn with
// p = 0 at the lowest point (so that the lowest Y is yMin), their coefficients come back, to
// the noise's accuracy on the log scale.
TEST(GraphFitWorseThanMean, ExponentAndNormalRecoverTheirCoefficients) {
    struct Case {
        int type;
        double p[3];  // p = p0 + p1 (x - 0) + p2 x^2 on [0, 10], 0 at the lowest point
        double level;
        double noise;
    };
    const Case cases[] = {
        {kExponent, {0.0, 0.4, 0.0}, 3.0, 0.0},
        {kExponent, {0.0, 0.25, 0.0}, -2.0, 0.01},
        {kNormal, {0.0, 10 * 0.08, -0.08}, 1.0, 0.0},  // 0.08 (25 - (x - 5)^2): 0 at both ends
        {kNormal, {0.0, 10 * 0.05, -0.05}, 10.0, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type * 100 + c.noise * 1000);
        Noise noise(5);
        std::vector<double> x, y;
        for (int i = 0; i <= 200; ++i) {
            const double xi = 0.05 * i;
            double p = c.p[0] + c.p[1] * xi + c.p[2] * xi * xi;
            // The lowest point stays at p = 0, the others keep p above it.
            if (p > 0.02) p += c.noise * noise.Next();
            x.push_back(xi);
            y.push_back(c.level - 1.0 + std::exp(p));
        }
        MessageBoxRecorder boxes;
        CGraphFit fit;
        SetPoints(fit, x, y);
        ASSERT_TRUE(fit.Approximate(c.type));
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(fit.type, c.type);
        EXPECT_EQ(fit.yMin, c.level);
        const int m = c.type == kNormal ? 3 : 2;
        ASSERT_EQ(fit.nCoef, m);
        const double tolerance = c.noise == 0.0 ? 1e-9 : 0.01;
        for (int k = 0; k < m; ++k) EXPECT_NEAR(fit.coef[k + 1], c.p[k], tolerance) << k;
        EXPECT_GT(fit.R, 0.99);
        for (double xi : {0.0, 3.3, 10.0}) {
            const double truth = c.level - 1.0 + std::exp(c.p[0] + c.p[1] * xi + c.p[2] * xi * xi);
            EXPECT_NEAR(CurveAt(fit, xi), truth, 0.02 * std::fabs(truth) + 1e-9) << xi;
        }
    }
}

// Y = d + f / (1 + exp(-a (X - m))): the logistic comes from the constant-linear-constant
// fit. Its level, rise and midpoint come back to a few per cent and the curve follows the
// points; the steepness comes back low (about 0.8 a), since the least-squares middle piece
// is less steep than the curve's tangent at m, and the logistic takes its slope.
TEST(GraphFitWorseThanMean, LogisticRecoversItsCoefficients) {
    struct Case {
        double d, f, a, m;
    };
    const Case cases[] = {{1.0, 3.0, 2.0, 5.0}, {-2.0, 0.5, 1.2, 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        Noise noise(9);
        std::vector<double> x, y;
        auto truth = [&](double xi) { return c.d + c.f / (1.0 + std::exp(-c.a * (xi - c.m))); };
        for (int i = 0; i <= 200; ++i) {
            const double xi = 0.05 * i;
            x.push_back(xi);
            y.push_back(truth(xi) + 0.002 * c.f * noise.Next());
        }
        MessageBoxRecorder boxes;
        CGraphFit fit;
        SetPoints(fit, x, y);
        ASSERT_TRUE(fit.Approximate(kLogistic));
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(fit.type, kLogistic);
        // coef[2] is the steepness a, -coef[1]/coef[2] the midpoint, coef[3] = d, coef[4] = f.
        EXPECT_NEAR(fit.coef[2], 0.8 * c.a, 0.1 * c.a);
        EXPECT_NEAR(fit.xMin - fit.coef[1] / fit.coef[2], c.m, 0.1);
        EXPECT_NEAR(fit.coef[3], c.d, 0.05 * c.f);
        EXPECT_NEAR(fit.coef[4], c.f, 0.1 * c.f);
        EXPECT_GT(fit.R, 0.99);
        for (double xi : {0.0, c.m, 10.0}) EXPECT_NEAR(CurveAt(fit, xi), truth(xi), 0.05 * c.f) << xi;
    }
}

// One point far above the others: ln(Y - yMin + 1) is nearly flat, so the exponent's line
// (solved here on the log scale) gives a curve near the low points, further from the spike
// than the mean is from all of them.
TEST(GraphFitWorseThanMean, ExponentLineOfASpikeIsWorseThanTheMean) {
    std::vector<double> x, y;
    for (int i = 0; i <= 9; ++i) {
        x.push_back(i);
        y.push_back(i == 4 ? 100.0 : 0.0);
    }
    // The least-squares line of z = ln(Y + 1) against X, and its curve's residual sum.
    double mx = 0, mz = 0, my = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        mx += x[i] / x.size();
        mz += std::log(y[i] + 1.0) / x.size();
        my += y[i] / x.size();
    }
    double sxz = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        sxz += (x[i] - mx) * (std::log(y[i] + 1.0) - mz);
        sxx += (x[i] - mx) * (x[i] - mx);
    }
    const double b1 = sxz / sxx, b0 = mz - b1 * mx;
    double rss = 0, tss = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double yhat = std::exp(b0 + b1 * x[i]) - 1.0;
        rss += (y[i] - yhat) * (y[i] - yhat);
        tss += (y[i] - my) * (y[i] - my);
    }
    EXPECT_GT(rss, tss);
}

// Searches that end further from the points than their mean: a spike for the exponent and
// the normal, and points whose constant-linear-constant fit is hardly better than the mean,
// so that the logistic made from it is a little worse. Each says so and the polynomial the
// window had stays, caption and all.
TEST(GraphFitWorseThanMean, FitWorseThanTheMeanSaysSoAndKeepsTheCurve) {
    std::vector<double> spikeX, spikeY;
    for (int i = 0; i <= 9; ++i) {
        spikeX.push_back(i);
        spikeY.push_back(i == 4 ? 100.0 : 0.0);
    }
    // Taken as the window takes them: single-precision trait values.
    const std::vector<float> lx = {2.176f, 9.262f, 9.132f, 8.045f, 5.705f, 2.467f, 1.108f, 5.346f, 9.734f, 7.518f, 0.806f};
    const std::vector<float> ly = {0.384f, 0.224f, 0.533f, 0.513f, 0.088f, 0.794f, 0.704f, 0.987f, 0.958f, 0.896f, 0.579f};
    const std::vector<double> logisticX(lx.begin(), lx.end()), logisticY(ly.begin(), ly.end());
    struct Case {
        int type;
        const std::vector<double>& x;
        const std::vector<double>& y;
        const char* message;
    };
    const Case cases[] = {
        {kExponent, spikeX, spikeY, "Exponent model not applicable !"},
        {kNormal, spikeX, spikeY, "Normal model not applicable !"},
        {kLogistic, logisticX, logisticY, "Logistic model not applicable !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CGraphFit fit;
        SetPoints(fit, c.x, c.y);
        ASSERT_TRUE(fit.Approximate(0));
        const std::vector<double> before = FitState(fit);
        const std::string caption = fit.caption;
        MessageBoxRecorder boxes;
        EXPECT_FALSE(fit.Approximate(c.type));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
        EXPECT_EQ(FitState(fit), before);
        EXPECT_EQ(fit.caption, caption);
        EXPECT_EQ(fit.type, 0);
    }
}

}  // namespace
