#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "graphs/graphdat.h"

namespace {

using namespace orv;

// A curve of a type over the given break points, powers and coefficients (coef[1] first).
CGraphDat Curve(int type, std::initializer_list<double> breaks, std::initializer_list<int> powers,
                std::initializer_list<double> coef, double yMin = 0.0) {
    CGraphDat c;
    c.type = type;
    int i = 0;
    for (double b : breaks) c.breaks[i++] = b;
    i = 0;
    for (int p : powers) c.powers[i++] = p;
    c.nIntervals = static_cast<int32_t>(powers.size());
    i = 1;
    for (double v : coef) c.coef[i++] = v;
    c.yMin = yMin;
    return c;
}

// The value of the curve at x, through the residual of y = 0.
double At(const CGraphDat& c, double x) { return -c.Residual(0.0, x); }

TEST(CurveValue, BoundariesOutsidePointsAndFloors) {
    // Polynomial 1 + 2t on [0, 2], then slope -1 on [2, 5].
    const CGraphDat two = Curve(0, {0, 2, 5}, {1, 1}, {1, 2, -1});
    EXPECT_DOUBLE_EQ(two.Residual(10.0, 0.0), 10.0 - 1.0);  // breaks[0]: y - coef[1]
    EXPECT_DOUBLE_EQ(At(two, 5.0), 5.0 - 3.0);               // the last break point is inside
    EXPECT_EQ(two.Residual(1.0, 5.0001), kMissingDouble);
    EXPECT_EQ(two.Residual(1.0, -0.0001), kMissingDouble);
    EXPECT_EQ(two.Residual(1.0, std::nan("")), kMissingDouble);

    // A growth curve with a third interval: on the inner break point 3 the second
    // interval's continuation holds (the third would give its bare polynomial).
    const CGraphDat growth = Curve(9, {0, 1, 3, 4}, {1, 2, 1}, {0.5, 2, -1, 0.25, -0.125});
    const double atOne = 0.5 + 2 * 1 - std::log(2.0);
    EXPECT_NEAR(At(growth, 3.0), atOne + 2 * (2 * -0.125 + 0.25), 1e-12);

    // A power-0 interval is the constant the curve has at its start.
    const CGraphDat flat = Curve(0, {0, 1, 3, 4}, {1, 0, 1}, {1, 2, -1});
    EXPECT_DOUBLE_EQ(At(flat, 2.0), 3.0);
    EXPECT_DOUBLE_EQ(At(flat, 3.5), 3.0 - 0.5);

    // A logarithm whose polynomial is not positive is floored at ln(1e-20).
    const CGraphDat log = Curve(2, {0, 4}, {1}, {1, -0.5});
    EXPECT_DOUBLE_EQ(log.Residual(2.0, 3.0), 2.0 - std::log(1e-20));
    EXPECT_DOUBLE_EQ(log.Residual(2.0, 2.0), 2.0 - std::log(1e-20));

    // A stochastic curve is 0 from breaks[0] up to its onset coef[1].
    const CGraphDat stoch = Curve(8, {0, 2, 5, 10}, {0, 1, 1}, {2, 5, 0.5, 1.0 / 3});
    EXPECT_EQ(stoch.Residual(7.0, 0.0), 7.0);
    EXPECT_EQ(stoch.Residual(7.0, 1.999), 7.0);
    EXPECT_NEAR(At(stoch, 2.0), 0.0, 1e-12);
}

// Every type against its closed form, at points inside each interval.
TEST(CurveValue, EveryTypeMatchesItsClosedForm) {
    struct Case {
        const char* name;
        CGraphDat curve;
        double (*value)(double x);
        std::vector<double> xs;
    };
    const Case cases[] = {
        {"0 cubic", Curve(0, {1, 4}, {3}, {2, -1, 0.5, 0.25}),
         [](double x) { const double t = x - 1; return 2 - t + 0.5 * t * t + 0.25 * t * t * t; }, {1, 1.5, 3, 4}},
        {"1 exponent", Curve(1, {1, 4}, {1}, {0.5, 0.3}, 2.5),
         [](double x) { return std::exp(0.5 + 0.3 * (x - 1)) + 2.5 - 1; }, {1, 2.2, 4}},
        {"2 logarithm", Curve(2, {1, 4}, {1}, {0.5, 0.3}),
         [](double x) { return std::log(0.5 + 0.3 * (x - 1)); }, {1, 2.2, 4}},
        {"3 logistic", Curve(3, {1, 4}, {1}, {-2, 1.5, 0.75, 3}),
         [](double x) { return 0.75 + 3 / (1 + std::exp(2 - 1.5 * (x - 1))); }, {1, 2, 3.5}},
        {"4 linear-constant", Curve(4, {0, 2, 5}, {1, 0}, {1, 0.5}),
         [](double x) { return x <= 2 ? 1 + 0.5 * x : 2.0; }, {0, 1, 2, 3, 5}},
        {"5 constant-linear", Curve(5, {0, 2, 5}, {0, 1}, {1, 0.5}),
         [](double x) { return x <= 2 ? 1.0 : 1 + 0.5 * (x - 2); }, {0, 1, 2, 3, 5}},
        {"6 linear-constant-linear", Curve(6, {0, 1, 3, 4}, {1, 0, 1}, {1, 2, -1}),
         [](double x) { return x <= 1 ? 1 + 2 * x : x <= 3 ? 3.0 : 3 - (x - 3); }, {0, 0.5, 2, 3.5, 4}},
        {"7 normal", Curve(7, {-1, 3}, {2}, {0.1, 1.5, -0.5}, 4),
         [](double x) { const double t = x + 1; return std::exp(0.1 + 1.5 * t - 0.5 * t * t) + 3; }, {-1, 0, 2.5}},
        {"8 stochastic", Curve(8, {0, 2, 5, 10}, {0, 1, 1}, {2, 5, 0.5, 1.0 / 3}),
         [](double x) { return x < 2 ? 0.0 : 0.5 * (std::pow(2.0 / 3, x - 2) * 3 + x - 5); }, {1, 2.5, 6, 10}},
        {"9 growth", Curve(9, {0, 2, 6}, {1, 2}, {0.5, 2, -1, 0.25, -0.125}),
         [](double x) {
             if (x <= 2) return 0.5 + 2 * x - std::log(1 + x);
             const double d = x - 2;
             return 0.5 + 4 - std::log(3.0) + 0.25 * d - 0.125 * d * d;
         },
         {0, 1, 2, 3, 6}},
    };
    for (const Case& c : cases) {
        for (double x : c.xs) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(x));
            EXPECT_NEAR(c.curve.Residual(10.0, x), 10.0 - c.value(x), 1e-12);
        }
    }
}

// Values that are not numbers never reach an adjusted trait: they are missing.
TEST(CurveValue, ValuesThatAreNotFiniteAreMissing) {
    // Growth at x = -1 and below: ln(1 + x) has no finite value.
    const CGraphDat growth = Curve(9, {-2, 4}, {1}, {0.5, 2, -1});
    EXPECT_EQ(growth.Residual(1.0, -1.0), kMissingDouble);
    EXPECT_EQ(growth.Residual(1.0, -1.5), kMissingDouble);
    // Stochastic without a span (coef[4] = 0): the exponential term has no finite value.
    const CGraphDat noSpan = Curve(8, {0, 10}, {1}, {2, 2, 0.5, 0});
    EXPECT_EQ(noSpan.Residual(1.0, 5.0), kMissingDouble);
    // Stochastic with 1 - coef[4] at or below 1e-15: the exponential term is left out, as
    // the fit leaves it out, instead of the logarithm of a negative number.
    const CGraphDat steep = Curve(8, {0, 10}, {1}, {2, 2.5, 0.5, 2});
    EXPECT_DOUBLE_EQ(steep.Residual(1.0, 5.0), 1.0 - 0.5 * (5.0 - 2.5));
    // An exponent that overflows.
    const CGraphDat huge = Curve(1, {0, 1000}, {1}, {0, 1});
    EXPECT_EQ(huge.Residual(1.0, 900.0), kMissingDouble);
    // A record without intervals holds no x.
    EXPECT_EQ(CGraphDat().Residual(1.0, 0.0), kMissingDouble);
}

}  // namespace
