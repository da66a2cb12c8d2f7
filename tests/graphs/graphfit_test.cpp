/*
 * Tests of CGraphFit: each test loads points, most of them sampled from a known function by
 * SetFunctionPoints, chooses a curve type with Approximate, and may then reshape the intervals
 * with EndDividerDrag and SetItemPower. The checks cover the resulting type, caption, breaks,
 * powers, coefficients and statistics (R, R0, sigma2, lh). Coefficients are 1-based in coef, and
 * nCoef counts them. A call that fails must leave the whole state as it was, which FitState
 * snapshots for comparison. MessageBoxRecorder captures any message box a fit raises.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "graph_fit_kit.h"

namespace {

using namespace orv;
using orv::graphtest::SetFunctionPoints;

// Compares expected[k] with coef[k + 1], because coef starts at index 1; the count is asserted
// first so the loop never reads past nCoef.
void ExpectCoefficients(const CGraphFit& fit, const std::vector<double>& expected, double tol) {
    ASSERT_EQ(fit.nCoef, static_cast<int>(expected.size()));
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(fit.coef[k + 1], expected[k], tol) << "coef " << k + 1;
}

// Exact data of one interval, built in each fit's own parameterisation (t = x - xMin),
// give back their coefficients.
TEST(GraphFit, ExactDataOfOneIntervalGiveBackTheirCoefficients) {
    // One curve type: its code, the caption it must produce, the X range to sample, the generating
    // function, and the coefficients it must give back.
    struct Case {
        int type;
        const char* caption;
        double from, to;
        double (*y)(double x);
        std::vector<double> coef;
    };
    // The logarithm's argument 0.5 + 0.75 t runs from 0.5 to 4.25 over t = 0..5, so it stays
    // positive. The growth range starts at -0.5, where ln(1 + x) is still defined.
    const Case cases[] = {
        // ln(Y - yMin + 1) = 1.5 - 0.5 t, lowest (0) at t = 3: yMin = e^0 + 1.5 = 2.5.
        {1, "Approximation: Exponent Y=exp(aX+b)", 2, 5, [](double x) { return std::exp(1.5 - 0.5 * (x - 2)) + 1.5; },
         {1.5, -0.5}},
        {2, "Approximation: Logarithm Y=ln(aX+b)+c", 1, 6, [](double x) { return std::log(0.5 + 0.75 * (x - 1)); },
         {0.5, 0.75}},
        // ln(Y - yMin + 1) = 1.5 t - 0.5 t^2, 0 at both ends t = 0 and t = 3.
        {7, "Approximation: Normal Y=exp(c+X(b+aX))", -1, 2,
         [](double x) { const double t = x + 1; return std::exp(1.5 * t - 0.5 * t * t) - 3.0; }, {0.0, 1.5, -0.5}},
        {9, "Approximation: Growth Y=A+Bt+C*Ln(1+t)", -0.5, 5,
         [](double x) { return 0.5 + 2 * x - 3 * std::log(1 + x); }, {0.5, 2.0, -3.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CGraphFit fit;
        // Samples the function every 0.125 on [from, to] and sets up the fit's pixel scale.
        SetFunctionPoints(fit, c.from, c.to, 0.125, c.y);
        ASSERT_TRUE(fit.Approximate(c.type));
        EXPECT_EQ(fit.type, c.type);
        EXPECT_EQ(fit.caption, c.caption);
        EXPECT_EQ(fit.nIntervals, 1);
        ExpectCoefficients(fit, c.coef, 1e-8);
        // Noise-free data must be matched exactly: R is 1 and the residual variance sigma2 is 0.
        EXPECT_NEAR(fit.R, 1.0, 1e-9);
        EXPECT_NEAR(fit.sigma2, 0.0, 1e-15);
        // The auxiliary R belongs to the transformed fits only.
        if (c.type == 9) EXPECT_EQ(fit.R0, kMissingDouble);
        else EXPECT_NEAR(fit.R0, 1.0, 1e-9);
    }
}

// A polynomial of powers 2 and 1 on [0, 4] and [4, 10]: the divider dragged to pixel 256
// (X = 4), the first interval's power set to 2.
TEST(GraphFit, PolynomialOfPowersTwoAndOne) {
    // The second piece starts from the first piece's value at X = 4, 1.5 - 2 + 4 = 3.5, so the
    // curve is continuous there. Each later interval then adds one coefficient per power: 1 + 2 +
    // 1 = 4 coefficients.
    const double c1 = 1.5, c2 = -0.5, c3 = 0.25, c4 = 2.0;
    auto y = [&](double x) {
        if (x <= 4) return c1 + c2 * x + c3 * x * x;
        return c1 + c2 * 4 + c3 * 16 + c4 * (x - 4);
    };
    CGraphFit fit;
    SetFunctionPoints(fit, 0, 10, 0.25, y);
    ASSERT_TRUE(fit.Approximate(0));
    EXPECT_EQ(fit.caption, "Approximation: Polynomial on intervals (1)");
    // With 640 data pixels over the range 10, one pixel is 1/64, so pixel 256 lies at X = 256 / 64
    // = 4.
    ASSERT_TRUE(fit.EndDividerDrag(0, 256));
    // The false keeps the break where the drag left it; passing true makes SetItemPower search for
    // the break (see the interval tests).
    ASSERT_TRUE(fit.SetItemPower(0, 2, false));
    EXPECT_EQ(fit.breaks[1], 4.0);
    EXPECT_EQ(fit.caption, "Approximation: Polynomial on intervals (2-1)");
    EXPECT_EQ(fit.pattern, " (2-1)");
    EXPECT_EQ(fit.nIntervals, 2);
    ExpectCoefficients(fit, {c1, c2, c3, c4}, 1e-9);
    EXPECT_NEAR(fit.R, 1.0, 1e-9);
}

// Growth with a second interval from X = 4: a quadratic that opens downwards is kept
// (5 coefficients); one that opens upwards is refitted as a line (4).
TEST(GraphFit, GrowthWithTwoIntervals) {
    auto growth = [](double x) { return 0.5 + 2 * x - 3 * std::log(1 + x); };
    // Both variants start the second piece from the growth curve's own value at X = 4, so the only
    // difference between them is the sign of the quadratic term.
    const double atBreak = growth(4.0);
    {
        CGraphFit fit;
        SetFunctionPoints(fit, 0, 10, 0.125, [&](double x) {
            const double d = x - 4;
            return x <= 4 ? growth(x) : atBreak + 0.75 * d - 0.125 * d * d;
        });
        ASSERT_TRUE(fit.Approximate(9));
        ASSERT_TRUE(fit.EndDividerDrag(0, 256));
        // Dragging the first divider of a one-interval growth curve gives the new interval power
        // 2.
        EXPECT_EQ(fit.powers[1], 2);
        EXPECT_EQ(fit.caption, "Approximation: Growth&Polynom.2");
        EXPECT_EQ(fit.nIntervals, 2);
        ExpectCoefficients(fit, {0.5, 2.0, -3.0, 0.75, -0.125}, 1e-8);
        EXPECT_NEAR(fit.R, 1.0, 1e-9);
        EXPECT_EQ(fit.ItemText(0), "-");
        EXPECT_EQ(fit.ItemText(1), " 2");
    }
    {
        CGraphFit fit;
        SetFunctionPoints(fit, 0, 10, 0.125, [&](double x) {
            const double d = x - 4;
            // The +0.125 d^2 term opens upwards, so the second piece is refitted with power 1. Its
            // fifth coefficient and that coefficient's error are zeroed, and R drops below 1
            // because a line cannot follow the quadratic.
            return x <= 4 ? growth(x) : atBreak + 0.75 * d + 0.125 * d * d;
        });
        ASSERT_TRUE(fit.Approximate(9));
        ASSERT_TRUE(fit.EndDividerDrag(0, 256));
        EXPECT_EQ(fit.nCoef, 4);
        EXPECT_EQ(fit.powers[1], 1);
        EXPECT_EQ(fit.coef[5], 0.0);
        EXPECT_EQ(fit.coefErr[5], 0.0);
        EXPECT_LT(fit.R, 1.0 - 1e-6);
    }
}

// The statistics of a straight-line fit against the closed-form least-squares solution of
// y = c1 + c2 t, t = x - xMin.
TEST(GraphFit, StatisticsAgainstAnIndependentLeastSquaresSolve) {
    const std::vector<double> x = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<double> y = {2.1, 3.9, 6.2, 7.8, 10.3, 11.7, 14.4, 15.6, 18.2, 19.9};
    const std::vector<int> codes(x.size(), 1);
    CGraphFit fit;
    // dataWidth is set before SetPoints, and unitsPerPixel afterwards as the X range 9 over the
    // 500 pixels.
    fit.dataWidth = 500;
    fit.SetPoints(10, x.data(), y.data(), codes.data(), nullptr);
    fit.unitsPerPixel = 9.0 / 500;
    ASSERT_TRUE(fit.Approximate(0));

    // The independent solve of the normal equations in t = x - 1: det = n Σt² - (Σt)², then the
    // slope c2, then the intercept c1 from the means.
    const double n = 10;
    double st = 0, stt = 0, sy = 0, sty = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = x[i] - 1;
        st += t;
        stt += t * t;
        sy += y[i];
        sty += t * y[i];
    }
    const double det = n * stt - st * st;
    const double c2 = (n * sty - st * sy) / det;
    const double c1 = (sy - c2 * st) / n;
    // rss is the residual sum, s4 the sum of fourth powers of the residuals that feeds sigma2Err,
    // and tss the spread of Y about its mean.
    double rss = 0, s4 = 0, tss = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double r = y[i] - c1 - c2 * (x[i] - 1);
        rss += r * r;
        s4 += r * r * r * r;
        tss += (y[i] - sy / n) * (y[i] - sy / n);
    }
    const double sigma2 = rss / n;
    ExpectCoefficients(fit, {c1, c2}, 1e-12);
    EXPECT_NEAR(fit.sigma2, sigma2, 1e-12);
    EXPECT_NEAR(fit.sigma2Err, std::sqrt((s4 / n - (n - 3) / (n - 1) * sigma2 * sigma2) / n), 1e-12);
    // Each coefficient's error is sqrt(rss · [inverse normal matrix]ₖₖ / n): the intercept's
    // diagonal entry is Σt² / det and the slope's is n / det.
    EXPECT_NEAR(fit.coefErr[1], std::sqrt(rss * (stt / det) / n), 1e-12);
    EXPECT_NEAR(fit.coefErr[2], std::sqrt(rss * (n / det) / n), 1e-12);
    EXPECT_NEAR(fit.R, std::sqrt(1 - rss / tss), 1e-12);
    EXPECT_NEAR(fit.lh, -n / 2 * (std::log(6.2834 * rss / n) + 1), 1e-10);
    // A plain polynomial has no transformed scale, so R0 stays missing.
    EXPECT_EQ(fit.R0, kMissingDouble);
}

// Broken lines: the searched break points lie within a thousandth of the X range (0.01).
TEST(GraphFit, SearchedBreakPointsOfBrokenLines) {
    // Type 4 is linear then constant, type 5 constant then linear, and type 6 linear, constant,
    // then linear. Each is given the break points it must find.
    struct Case {
        int type;
        double (*y)(double x);
        std::vector<double> breaks;  // breaks[1], breaks[2]
    };
    const Case cases[] = {
        {4, [](double x) { return x <= 3.7 ? 2 + 1.5 * x : 2 + 1.5 * 3.7; }, {3.7}},
        {5, [](double x) { return x <= 6.3 ? 4.0 : 4 + 2 * (x - 6.3); }, {6.3}},
        {6, [](double x) { return x <= 2.6 ? 1 + 2 * x : x <= 7.1 ? 6.2 : 6.2 - 1.5 * (x - 7.1); }, {2.6, 7.1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        CGraphFit fit;
        SetFunctionPoints(fit, 0, 10, 0.05, c.y);
        ASSERT_TRUE(fit.Approximate(c.type));
        EXPECT_EQ(fit.type, c.type);
        EXPECT_EQ(fit.nIntervals, static_cast<int>(c.breaks.size()) + 1);
        EXPECT_EQ(fit.nOptBreaks, static_cast<int>(c.breaks.size()));
        // The tolerance 0.01 is a thousandth of the X range 0..10.
        for (size_t i = 0; i < c.breaks.size(); ++i) EXPECT_NEAR(fit.breaks[i + 1], c.breaks[i], 0.01);
        EXPECT_GT(fit.R, 0.9999);
        // The entry after the last searched break is the end of the data, xMax = 10.
        EXPECT_EQ(fit.breaks[c.breaks.size() + 1], 10.0);
    }
}

// Constant 1 up to 2.75, slope 0.8 up to 5.5, constant after: the pair search finds both
// break points, and the logistic follows from the level and slope by its formulas.
TEST(GraphFit, LogisticFromTheConstantLinearConstantFit) {
    // With b1 = 2.75 and b2 = 5.5: mid = 4.125 and d = 2.75. The expected coefficients are then
    // coef[1] = 4(0 - 4.125)/2.75 = -6, coef[2] = 4/2.75 ≈ 1.4545, coef[3] = 1 and coef[4] = 2.75
    // · 0.8 = 2.2.
    const double b0 = 0, b1 = 2.75, b2 = 5.5, L = 1, S = 0.8;
    CGraphFit fit;
    SetFunctionPoints(fit, 0, 8, 0.0625, [&](double x) { return x <= b1 ? L : x <= b2 ? L + S * (x - b1) : L + S * (b2 - b1); });
    ASSERT_TRUE(fit.Approximate(3));
    EXPECT_EQ(fit.caption, "Approximation: Logistic Y=d+f/(1+exp(aX+b))");
    EXPECT_EQ(fit.type, 3);
    EXPECT_EQ(fit.nCoef, 2);
    EXPECT_EQ(fit.nIntervals, 1);
    // The coefficient errors are driven by the sum of the two searched breaks' errors.
    const double e = fit.optBreakErr[0] + fit.optBreakErr[1];
    const double mid = (b1 + b2) / 2, d = b2 - b1;
    EXPECT_NEAR(fit.coef[1], 4 * (b0 - mid) / d, 1e-9);
    EXPECT_NEAR(fit.coef[2], 4 / d, 1e-9);
    EXPECT_NEAR(fit.coef[3], L, 1e-9);
    EXPECT_NEAR(fit.coef[4], d * S, 1e-9);
    EXPECT_NEAR(fit.coefErr[1], (4 * std::fabs(b0 - mid) / d + 2) * e / d, 1e-9);
    EXPECT_NEAR(fit.coefErr[2], 4 * e / (d * d), 1e-9);
    EXPECT_NEAR(fit.coefErr[3], 0.0, 1e-6);
    EXPECT_NEAR(fit.coefErr[4], std::fabs(S) * e, 1e-6);
    EXPECT_NEAR(fit.R0, 1.0, 1e-9);
    // The intervals are back to one.
    EXPECT_EQ(fit.breaks[0], 0.0);
    EXPECT_EQ(fit.breaks[1], 8.0);
    EXPECT_EQ(fit.powers[0], 1);
    // R of the logistic itself, on Y.
    double rss = 0, tss = 0, mean = 0;
    for (int i = 1; i <= fit.nPoints; ++i) mean += fit.ys[i] / fit.nPoints;
    for (int i = 1; i <= fit.nPoints; ++i) {
        // This is the logistic in its X form, L + dS / (1 + exp(-4(x - mid)/d)), which rises by dS
        // across the middle piece.
        const double yhat = L + d * S / (1 + std::exp(-4 * (fit.xs[i] - mid) / d));
        rss += (fit.ys[i] - yhat) * (fit.ys[i] - yhat);
        tss += (fit.ys[i] - mean) * (fit.ys[i] - mean);
    }
    EXPECT_NEAR(fit.R, std::sqrt(1 - rss / tss), 1e-9);
}

TEST(GraphFit, StochasticCurve) {
    // Onset 2, asymptote point 5, slope 0.5.
    const double t0 = 2, tm = 5, B = 0.5, r = 1 / (tm - t0);
    // At x = t0 the second branch gives B(t0 - tm) + B/r = 0, because 1/r = tm - t0 = 3. The curve
    // is therefore continuous at the onset.
    auto y = [&](double x) { return x <= t0 ? 0.0 : B * (x - tm) + std::pow(1 - r, x - t0) * B / r; };
    MessageBoxRecorder boxes;
    CGraphFit fit;
    SetFunctionPoints(fit, 0, 10, 0.05, y);
    ASSERT_TRUE(fit.Approximate(8));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(fit.type, 8);
    EXPECT_EQ(fit.caption, "Approximation: Stochastic");
    EXPECT_NEAR(fit.coef[1], t0, 0.05);
    EXPECT_NEAR(fit.coef[2], tm, 0.05);
    EXPECT_NEAR(fit.coef[3], B, 0.01);
    // coef[4] is derived exactly from the two fitted break points rather than fitted on its own,
    // hence the exact comparison.
    EXPECT_DOUBLE_EQ(fit.coef[4], 1 / (fit.coef[2] - fit.coef[1]));
    EXPECT_GT(fit.R, 0.999);
    EXPECT_EQ(fit.R0, kMissingDouble);
    EXPECT_EQ(fit.nOptBreaks, 2);
    EXPECT_EQ(fit.nIntervals, 3);
    EXPECT_EQ(fit.breaks[0], 0.0);
    // The onset and asymptote point are also the break points of the three intervals, and both are
    // marked as searched.
    EXPECT_EQ(fit.breaks[1], fit.coef[1]);
    EXPECT_EQ(fit.breaks[2], fit.coef[2]);
    EXPECT_EQ(fit.optBreak[0], 1);
    EXPECT_EQ(fit.optBreak[1], 2);
}

// A falling constant-linear pre-fit is not a stochastic process: the fit continues as
// Constant-Linear under the stochastic caption.
TEST(GraphFit, NegativePreFitSlopeTurnsStochasticIntoConstantLinear) {
    MessageBoxRecorder boxes;
    CGraphFit fit;
    // A level 10 that falls with slope -2 from X = 4.
    SetFunctionPoints(fit, 0, 10, 0.25, [](double x) { return x <= 4 ? 10.0 : 10 - 2 * (x - 4); });
    ASSERT_TRUE(fit.Approximate(8));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Stochastic model not applicable !");
    EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
    // The type becomes the constant-linear code 5, but the caption keeps the stochastic name.
    EXPECT_EQ(fit.type, 5);
    EXPECT_EQ(fit.caption, "Approximation: Stochastic");
    EXPECT_EQ(fit.nIntervals, 2);
    EXPECT_NEAR(fit.breaks[1], 4.0, 0.01);
    EXPECT_NEAR(fit.coef[2], -2.0, 0.01);
}

TEST(GraphFit, GrowthNeedsCovariateAboveMinusOne) {
    // -0.5 is accepted; -1 and -1.5 are refused, since ln(1 + x) needs x > -1.
    for (double xMin : {-0.5, -1.0, -1.5}) {
        SCOPED_TRACE(xMin);
        MessageBoxRecorder boxes;
        CGraphFit fit;
        SetFunctionPoints(fit, xMin, 4, 0.25, [](double x) { return x * x; });
        const bool accepted = fit.Approximate(9);
        EXPECT_EQ(accepted, xMin > -1);
        if (accepted) {
            EXPECT_TRUE(boxes.Texts().empty());
            EXPECT_EQ(fit.type, 9);
        } else {
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, "Growth curve is not applicable, negative covariate !");
            EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
            // A refused first fit leaves the fresh object's defaults: type -1, an empty caption,
            // no coefficients.
            EXPECT_EQ(fit.type, -1);
            EXPECT_EQ(fit.caption, "");
            EXPECT_EQ(fit.nCoef, 0);
        }
    }
}

// Everything a fit sets, for comparisons of the whole state.
std::vector<double> FitState(const CGraphFit& f) {
    // Flattens every field a fit sets into one vector, so that two states compare in a single
    // EXPECT_EQ. std::begin/std::end take the full length of breaks, coef and coefErr.
    std::vector<double> s = {double(f.type), double(f.nIntervals), double(f.nCoef), double(f.nOptBreaks), f.R, f.R0,
                             f.lh, f.sigma2, f.sigma2Err};
    for (int i = 0; i < 10; ++i) s.insert(s.end(), {double(f.powers[i]), double(f.itemWidth[i]), f.intervalLen[i]});
    s.insert(s.end(), std::begin(f.breaks), std::end(f.breaks));
    s.insert(s.end(), std::begin(f.coef), std::end(f.coef));
    s.insert(s.end(), std::begin(f.coefErr), std::end(f.coefErr));
    return s;
}

TEST(GraphFit, ChoosingPolynomialTwiceAndFailedFits) {
    CGraphFit fit;
    // Eleven points on 0..1 with a 0.25 step up after X = 0.5.
    SetFunctionPoints(fit, 0, 1, 0.1, [](double x) { return 1 + 2 * x + (x > 0.5 ? 0.25 : 0.0); });
    ASSERT_TRUE(fit.Approximate(0));
    const std::vector<double> fitted = FitState(fit);
    // Choosing the polynomial again must reproduce the identical state.
    ASSERT_TRUE(fit.Approximate(0));
    EXPECT_EQ(fit.caption, "Approximation: Polynomial on intervals");
    EXPECT_EQ(FitState(fit), fitted);

    // 21 coefficients on 11 points: the normal matrix is singular.
    const std::string caption = fit.caption;
    // Power 20 on one interval gives 1 + 20 = 21 coefficients for 11 points, which the fit
    // rejects. The state, caption and item text must be untouched.
    EXPECT_FALSE(fit.SetItemPower(0, 20, false));
    EXPECT_EQ(FitState(fit), fitted);
    EXPECT_EQ(fit.caption, caption);
    EXPECT_EQ(fit.ItemText(0), " 1");
}

TEST(GraphFit, FailedTransformedFitChangesNothing) {
    // e^Y overflows at Y = 800: the logarithm fit fails, says so, and the polynomial stays.
    MessageBoxRecorder boxes;
    CGraphFit fit;
    // Points at X = 0..10; the last Y is 800, where exp overflows a double.
    SetFunctionPoints(fit, 0, 10, 1, [](double x) { return x < 9.5 ? x : 800.0; });
    ASSERT_TRUE(fit.Approximate(0));
    const std::vector<double> fitted = FitState(fit);
    const std::string caption = fit.caption;
    EXPECT_FALSE(fit.Approximate(2));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kMsgLogarithmNotApplicable});
    EXPECT_EQ(FitState(fit), fitted);
    EXPECT_EQ(fit.caption, caption);
}

// Points that all have the same Y have no spread: R is 0, not a division by zero, and the
// log-likelihood is reported as none.
TEST(GraphFit, NoStatisticIsNotANumber) {
    CGraphFit fit;
    // All Y values equal 3, so tss is 0.
    SetFunctionPoints(fit, 0, 10, 1, [](double) { return 3.0; });
    ASSERT_TRUE(fit.Approximate(0));
    EXPECT_EQ(fit.tss, 0.0);
    EXPECT_EQ(fit.R, 0.0);
    EXPECT_EQ(fit.lh, kNoLikelihood);
    for (double v : FitState(fit)) EXPECT_FALSE(std::isnan(v));
    // The exponent fit on the same flat data must not produce NaN either.
    ASSERT_TRUE(fit.Approximate(1));
    for (double v : FitState(fit)) EXPECT_FALSE(std::isnan(v));
}

}  // namespace
