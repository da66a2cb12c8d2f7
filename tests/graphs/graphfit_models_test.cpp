// The logarithm and stochastic fits on points drawn from their own models (with noise) give
// back the models' coefficients; the logarithm's line is the least-squares line of e^Y
// solved here independently; and on the bundled example (Height against Cholesterol), where
// neither model describes the points, each fit fails with its message and leaves the curve
// the window had.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "graph_fit_kit.h"
#include "graphs/graphdat.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv;

constexpr int kLogarithm = 2;
constexpr int kStochastic = 8;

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

// The straight line z = b0 + b1 (x - x0) by least squares, solved on centred sums in long
// double: (b0, b1).
std::pair<double, double> LeastSquaresLine(const std::vector<double>& x, const std::vector<double>& z, double x0) {
    long double mx = 0, mz = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        mx += x[i] - x0;
        mz += z[i];
    }
    mx /= x.size();
    mz /= x.size();
    long double sxz = 0, sxx = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const long double dx = (x[i] - x0) - mx;
        sxz += dx * (z[i] - mz);
        sxx += dx * dx;
    }
    const long double b1 = sxz / sxx;
    return {static_cast<double>(mz - b1 * mx), static_cast<double>(b1)};
}

// The value of the fitted curve at x, by the stored curves' own evaluation.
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

TEST(GraphFitModels, LogarithmRecoversItsCoefficients) {
    // Y = ln(aX + b) + c + noise. The stored line is p = coef[1] + coef[2] (X - xMin) with
    // Y = ln(p): coef[2] = e^c a and coef[1] = e^c (a xMin + b). The levels c range from a
    // small one to one whose e^Y is far beyond the doubles' range.
    struct Case {
        double a, b, c, noise;
    };
    const Case cases[] = {{2.0, 1.0, 0.5, 0.01}, {0.5, 3.0, -4.0, 0.02}, {1.5, 0.25, 172.0, 0.01},
                          {3.0, 2.0, 700.0, 0.005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        Noise noise(7);
        std::vector<double> x, y, ez;
        for (int i = 0; i <= 200; ++i) {
            const double xi = 0.05 * i;
            x.push_back(xi);
            y.push_back(std::log(c.a * xi + c.b) + c.c + c.noise * noise.Next());
        }
        MessageBoxRecorder boxes;
        CGraphFit fit;
        SetPoints(fit, x, y);
        ASSERT_TRUE(fit.Approximate(kLogarithm));
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(fit.type, kLogarithm);
        ASSERT_EQ(fit.nCoef, 2);
        // The model's coefficients, to the noise's accuracy.
        const double level = std::exp(c.c);
        EXPECT_NEAR(fit.coef[2] / level, c.a, 0.03 * c.a);
        EXPECT_NEAR(fit.coef[1] / level, c.a * fit.xMin + c.b, 0.03 * c.b);
        // Exactly the least-squares line of e^(Y - c) against X, carried back by e^c.
        for (double yi : y) ez.push_back(std::exp(yi - c.c));
        const auto [b0, b1] = LeastSquaresLine(x, ez, fit.xMin);
        EXPECT_NEAR(fit.coef[1] / level, b0, 1e-9 * std::fabs(b0));
        EXPECT_NEAR(fit.coef[2] / level, b1, 1e-9 * std::fabs(b1));
        // The curve follows the points.
        EXPECT_GT(fit.R, 0.99);
        for (double xi : {0.0, 2.5, 10.0}) EXPECT_NEAR(CurveAt(fit, xi), std::log(c.a * xi + c.b) + c.c, 0.05);
    }
}

TEST(GraphFitModels, StochasticRecoversOnsetAsymptoteAndSlope) {
    // y = 0 up to the onset t0, then B (x - tm) + B (tm - t0) (1 - 1/(tm - t0))^(x - t0),
    // with a little noise after the onset.
    struct Case {
        double t0, tm, B;
    };
    const Case cases[] = {{2.0, 5.0, 0.5}, {10.0, 16.0, 0.8}, {3.0, 12.0, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t0);
        const double r = 1.0 / (c.tm - c.t0);
        Noise noise(11);
        std::vector<double> x, y;
        for (int i = 0; i <= 300; ++i) {
            const double xi = 0.1 * i;
            const double curve = xi <= c.t0 ? 0.0 : c.B * (xi - c.tm) + std::pow(1 - r, xi - c.t0) * c.B / r;
            x.push_back(xi);
            y.push_back(xi <= c.t0 ? curve : curve + 0.01 * noise.Next());
        }
        MessageBoxRecorder boxes;
        CGraphFit fit;
        SetPoints(fit, x, y);
        ASSERT_TRUE(fit.Approximate(kStochastic));
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(fit.type, kStochastic);
        EXPECT_NEAR(fit.coef[1], c.t0, 0.1);
        EXPECT_NEAR(fit.coef[2], c.tm, 0.1);
        EXPECT_NEAR(fit.coef[3], c.B, 0.01);
        EXPECT_GT(fit.R, 0.999);
        for (double xi : {c.t0 + 1, c.tm, 30.0}) {
            const double truth = c.B * (xi - c.tm) + std::pow(1 - r, xi - c.t0) * c.B / r;
            EXPECT_NEAR(CurveAt(fit, xi), truth, 0.05) << xi;
        }
    }
}

// Height (Y) against Cholesterol (X) of the bundled example's table.
bool ReadExample(std::vector<double>& cholesterol, std::vector<double>& height) {
    std::ifstream in(orv_test::ExampleCopy("example.txt"));
    if (!in) return false;
    std::string line;
    std::getline(in, line);  // the names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream cut(line);
        for (std::string f; std::getline(cut, f, '\t');) fields.push_back(f);
        if (fields.size() < 8 || fields[6].empty() || fields[7].empty()) continue;
        height.push_back(std::stod(fields[6]));
        cholesterol.push_back(std::stod(fields[7]));
    }
    return !height.empty();
}

TEST(GraphFitModels, ExampleHeightAgainstCholesterolIsNoLogarithmAndNoStochasticCurve) {
    std::vector<double> x, y;
    ASSERT_TRUE(ReadExample(x, y));
    ASSERT_GT(x.size(), 100u);

    // The logarithm's own line, solved here: e^(Y - max Y) against X. It is the least-squares
    // line, but it falls below 0 inside the range of X, where ln has no value: the data are
    // no logarithm.
    double yMax = y[0], xMin = x[0], xMax = x[0];
    for (size_t i = 0; i < x.size(); ++i) {
        yMax = std::max(yMax, y[i]);
        xMin = std::min(xMin, x[i]);
        xMax = std::max(xMax, x[i]);
    }
    std::vector<double> ez;
    for (double yi : y) ez.push_back(std::exp(yi - yMax));
    const auto [b0, b1] = LeastSquaresLine(x, ez, xMin);
    EXPECT_LT(std::min(b0, b0 + b1 * (xMax - xMin)), 0.0);

    struct Case {
        int type;
        const char* message;
    };
    const Case cases[] = {{kLogarithm, "Logarithm model not applicable !"},
                          {kStochastic, "Stochastic model not applicable !"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CGraphFit fit;
        SetPoints(fit, x, y);
        ASSERT_TRUE(fit.Approximate(0));  // the straight line the window had
        const std::vector<double> before = FitState(fit);
        const std::string caption = fit.caption;
        MessageBoxRecorder boxes;
        EXPECT_FALSE(fit.Approximate(c.type));
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
        EXPECT_EQ(FitState(fit), before);
        EXPECT_EQ(fit.caption, caption);
    }
}

// Points the logarithm cannot take: e^Y beyond the doubles (the carried-back line has no
// value), and a falling line that crosses 0 inside the range.
TEST(GraphFitModels, LogarithmThatCannotBeFittedSaysSo) {
    const std::vector<std::vector<double>> ys = {
        {0, 1, 2, 3, 800},                        // e^800
        {std::log(5.0), std::log(4.0), std::log(3.0), std::log(0.5), std::log(0.01)},  // line falls through 0
    };
    for (const std::vector<double>& y : ys) {
        const std::vector<double> x = {0, 1, 2, 3, 4};
        CGraphFit fit;
        SetPoints(fit, x, y);
        ASSERT_TRUE(fit.Approximate(0));
        const std::vector<double> before = FitState(fit);
        MessageBoxRecorder boxes;
        EXPECT_FALSE(fit.Approximate(kLogarithm));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Logarithm model not applicable !"});
        EXPECT_EQ(FitState(fit), before);
    }
}

}  // namespace
