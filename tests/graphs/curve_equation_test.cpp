// The curve equation window's text: each curve type's rows worked by hand, and the fit's
// statistics block. Numbers go through a plain "%.12g" formatter here, so that the expected
// texts show only what the rows add.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "framework/core/missing.h"
#include "graphs/curveformula.h"

namespace {

using orv::CurveFormulaData;

std::string G(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.12g", v);
    return b;
}

// Coefficients 1..n are 1, 2, 3, ... with errors 0.1, 0.2, 0.3, ...
CurveFormulaData Curve(int type, int nIntervals, std::initializer_list<double> breaks) {
    CurveFormulaData c;
    c.type = type;
    c.nIntervals = nIntervals;
    int i = 0;
    for (double b : breaks) c.breaks[i++] = b;
    for (int k = 1; k <= 10; ++k) c.coef[k] = k, c.coefErr[k] = k / 10.0;
    return c;
}

const std::string PM = "\u00B1";

TEST(CurveEquation, TextOfEveryTypeByHand) {
    struct Case { const char* what; CurveFormulaData c; std::string text; };
    CurveFormulaData poly = Curve(0, 2, {0, 5, 10});
    poly.powers[0] = 2, poly.powers[1] = 1;
    CurveFormulaData polyOpt = poly;
    polyOpt.nOptBreaks = 1, polyOpt.optBreak[0] = 1, polyOpt.optBreakErr[0] = 0.05;
    CurveFormulaData expo = Curve(1, 1, {1, 9});
    expo.nCoef = 2, expo.yMin = 3;
    CurveFormulaData normal = expo;
    normal.type = 7, normal.nCoef = 3;
    CurveFormulaData loga = Curve(2, 1, {1, 9});
    loga.nCoef = 2;
    CurveFormulaData growth1 = Curve(9, 1, {0, 10});
    CurveFormulaData growth2 = Curve(9, 2, {0, 5, 10});
    growth2.nOptBreaks = 1, growth2.optBreak[0] = 1, growth2.optBreakErr[0] = 0.5;
    const Case cases[] = {
        {"polynomial, two intervals", poly,
         "L[k]:\t0\t5\t10\t\r\na[00]:\t1\t" + PM + "\t0.1\t\r\na[1k]:\t2\t" + PM + "\t0.2\t,\t3\t" + PM +
             "\t0.3\t,\t\r\na[2k]:\t4\t" + PM + "\t0.4\t,\t"},
        {"polynomial, one optimised break", polyOpt,
         "L[k]:\t0\t,\t5\t" + PM + "\t0.05\t,\t10\t,\t\r\na[00]:\t1\t" + PM + "\t0.1\t\r\na[1k]:\t2\t" + PM +
             "\t0.2\t,\t3\t" + PM + "\t0.3\t,\t\r\na[2k]:\t4\t" + PM + "\t0.4\t,\t"},
        {"empirical reads as the polynomial", [&] { CurveFormulaData e = poly; e.type = 5; return e; }(),
         "L[k]:\t0\t5\t10\t\r\na[00]:\t1\t" + PM + "\t0.1\t\r\na[1k]:\t2\t" + PM + "\t0.2\t,\t3\t" + PM +
             "\t0.3\t,\t\r\na[2k]:\t4\t" + PM + "\t0.4\t,\t"},
        {"exponent: C0 = yMin - 1", expo,
         "C[0]=\t2\r\nL[0]=\t1\r\na[0]=\t1\t" + PM + "\t0.1\r\na[1]=\t2\t" + PM + "\t0.2"},
        {"normal", normal,
         "C[0]=\t2\r\nL[0]=\t1\r\na[0]=\t1\t" + PM + "\t0.1\r\na[1]=\t2\t" + PM + "\t0.2\r\na[2]=\t3\t" + PM + "\t0.3"},
        {"logarithm: an empty first line, no C0", loga,
         "\r\nL[0]=\t1\r\na[0]=\t1\t" + PM + "\t0.1\r\na[1]=\t2\t" + PM + "\t0.2"},
        {"logistic: a0..a3", Curve(3, 1, {1, 9}),
         "L[0]=\t1\r\na[0]=\t1\t" + PM + "\t0.1\r\na[1]=\t2\t" + PM + "\t0.2\r\na[2]=\t3\t" + PM +
             "\t0.3\r\na[3]=\t4\t" + PM + "\t0.4"},
        {"stochastic", Curve(8, 2, {0, 5, 10}),
         "t0 = \t1\t" + PM + "\t0.1\r\ntm = \t2\t" + PM + "\t0.2\r\nB = \t3\t" + PM + "\t0.3\r\nq = \t4\t" + PM +
             "\t0.4\r\n"},
        {"growth, one interval: both break points on one line", growth1,
         "A = \t1\t" + PM + "\t0.1\r\nB = \t2\t" + PM + "\t0.2\r\nC = \t3\t" + PM + "\t0.3\r\nt_min = 0\tT = 10\t"},
        {"growth, two intervals, T optimised", growth2,
         "A = \t1\t" + PM + "\t0.1\r\nB = \t2\t" + PM + "\t0.2\r\nC = \t3\t" + PM + "\t0.3\r\nD = \t4\t" + PM +
             "\t0.4\r\nE = \t5\t" + PM + "\t0.5\r\nt_min = 0\t\r\nT = 5\t" + PM + "\t0.5\t\r\nt_max = 10\t\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(orv::CurveEquationText(c.c, G), c.text) << c.what;
}

// An error that is not known (the missing value a break point's search gives where the
// residual sum has no curvature, or one that is not finite) shows neither "±" nor a number:
// its two cells stay empty, so the columns keep their places.
TEST(CurveEquation, AnUnknownErrorShowsNoSign) {
    CurveFormulaData logistic = Curve(3, 1, {1, 9});
    logistic.coefErr[1] = orv::kMissingDouble;
    logistic.coefErr[2] = std::numeric_limits<double>::infinity();
    logistic.coefErr[4] = 2.5e8;
    CurveFormulaData poly = Curve(0, 2, {0, 5, 10});
    poly.powers[0] = 1, poly.powers[1] = 1;
    poly.nOptBreaks = 1, poly.optBreak[0] = 1, poly.optBreakErr[0] = orv::kMissingDouble;
    poly.coefErr[2] = std::nan("");
    EXPECT_EQ(orv::CurveEquationText(logistic, G),
              "L[0]=\t1\r\na[0]=\t1\t\t\r\na[1]=\t2\t\t\r\na[2]=\t3\t" + PM + "\t0.3\r\na[3]=\t4\t\t");
    EXPECT_EQ(orv::CurveEquationText(poly, G),
              "L[k]:\t0\t,\t5\t\t\t,\t10\t,\t\r\na[00]:\t1\t" + PM + "\t0.1\t\r\na[1k]:\t2\t\t\t,\t\r\na[2k]:\t3\t" +
                  PM + "\t0.3\t,\t");
}

TEST(CurveEquation, StatisticsBlock) {
    CurveFormulaData c;
    c.nPoints = 4, c.lh = -10, c.lh0 = -12.5f, c.R = 0.5, c.sigma2 = 2, c.sigma2Err = 0.25;
    // (1 - R²)/√N = 0.75/2; 2R(1 - R²)/√N = 0.75/2.
    EXPECT_EQ(orv::CurveStatisticsText(c, G), "\r\nN=\t4\tLH=\t-10\tLH0=\t-12.5\r\nR=\t0.5\t" + PM + "\t0.375" +
                                                   "\r\nR_square=\t0.25\t" + PM + "\t0.375" + "\r\nSigm_square=\t2\t" +
                                                   PM + "\t0.25");
    // LH0 is shown from its single-precision copy.
    c.lh0 = static_cast<float>(-1.1);
    EXPECT_NE(orv::CurveStatisticsText(c, G).find("LH0=\t-1.10000002384\r\n"), std::string::npos);
    // No points: no error to divide out, the sign and error cells stay empty; so do those
    // of an error that is not a number.
    c.nPoints = 0;
    c.sigma2Err = std::nan("");
    EXPECT_EQ(orv::CurveStatisticsText(c, G), "\r\nN=\t0\tLH=\t-10\tLH0=\t-1.10000002384\r\nR=\t0.5\t\t" +
                                                   std::string("\r\nR_square=\t0.25\t\t\r\nSigm_square=\t2\t\t"));
}

}  // namespace
