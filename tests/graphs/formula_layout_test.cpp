// The painted formula's placement over fixed metrics: every character of a font is as wide
// and as high as the font's cell (main 9 x 20, number 7 x 18, small 5 x 15, sigma and big
// 12 x 30), so each position below is worked by hand from the placement rules.
#include <gtest/gtest.h>

#include <limits>

#include "framework/core/missing.h"
#include "graphs/formulalayout.h"

namespace orv {
namespace {

class FixedMetrics : public IFormulaMetrics {
public:
    FormulaSize Extent(FormulaFont font, const std::string& text) const override {
        static const FormulaSize cell[] = {{9, 20}, {7, 18}, {5, 15}, {12, 30}, {12, 30}};
        const FormulaSize c = cell[static_cast<int>(font)];
        return {c.cx * static_cast<int>(text.size()), c.cy};
    }
};

std::string Stub(double) { return "L"; }

using F = FormulaFont;

// The pieces of one line, in the order they were laid.
std::vector<FormulaPiece> Pieces(const FormulaLayout& l, size_t from, size_t count) {
    return {l.pieces.begin() + static_cast<std::ptrdiff_t>(from),
            l.pieces.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST(CurveEquation, ExponentPiecesPlacedByHand) {
    CurveFormulaData c;
    c.type = 1;
    c.nPoints = 12;
    c.nCoef = 2;
    c.yMin = 3;
    c.breaks[0] = 1.5;
    c.coef[1] = 2;
    c.coef[2] = 0.5;
    c.coefErr[1] = 0.1;
    c.coefErr[2] = 0.01;
    const FormulaLayout l = LayoutCurveFormula(c, FixedMetrics(), Stub);
    const std::vector<FormulaPiece> expected = {
        // Line 1: the exponent raised by half the "e" (reference 50 -> 35).
        {F::Main, "Y(X) = ", 10, 30}, {F::Big, "e", 74, 22}, {F::Main, "a", 87, 15}, {F::Small, "1", 97, 21},
        {F::Main, "(X-L", 103, 15}, {F::Small, "0", 140, 21}, {F::Main, ")", 146, 15}, {F::Main, "+a", 155, 15},
        {F::Small, "0", 174, 21}, {F::Main, " + C", 180, 30}, {F::Small, "0", 217, 36},
        // C0 = yMin - 1 and L0.
        {F::Main, "C", 10, 60}, {F::Small, "0", 20, 66}, {F::Main, " = ", 26, 60}, {F::Number, "2.000e+000 ", 54, 62},
        {F::Main, "L", 10, 90}, {F::Small, "0", 20, 96}, {F::Main, " = ", 26, 90}, {F::Number, "1.500000 ", 54, 92},
        // a0 and a1, each error with the lowered "-" under its "+".
        {F::Main, "a", 10, 120}, {F::Small, "0", 20, 126}, {F::Main, " = ", 26, 120},
        {F::Number, "2.000e+000 ", 54, 122}, {F::Number, "-", 132, 125}, {F::Number, "+1.000e-001 ", 132, 122},
        {F::Main, "a", 10, 150}, {F::Small, "1", 20, 156}, {F::Main, " = ", 26, 150},
        {F::Number, "5.000e-001 ", 54, 152}, {F::Number, "-", 132, 155}, {F::Number, "+1.000e-002 ", 132, 152},
        // The closing line one step below the last, in the number font.
        {F::Number, "N=12  LH0=L", 10, 200},
    };
    EXPECT_EQ(l.pieces, expected);
    EXPECT_EQ(l.lastY, 170);
    EXPECT_EQ(l.maxX, 222);  // the subscript of " + C"
    EXPECT_TRUE(l.bars.empty());
}

TEST(CurveEquation, PolynomialSumSignAndOptimisedBreakPoint) {
    CurveFormulaData c;
    c.type = 0;
    c.nIntervals = 1;
    c.powers[0] = 1;
    c.breaks[0] = 0;
    c.breaks[1] = 10;
    c.nOptBreaks = 1;
    c.optBreak[0] = 1;
    c.optBreakErr[0] = 0.5;
    c.coef[1] = 1;
    c.coefErr[1] = 0.1;
    c.coef[2] = 2;
    c.coefErr[2] = 0.2;
    const FormulaLayout l = LayoutCurveFormula(c, FixedMetrics(), Stub);
    const std::vector<FormulaPiece> line1 = {
        {F::Main, "Y(X) = ", 10, 30}, {F::Sigma, "S", 74, 22},
        {F::Small, "i = 0", 68, 49},   // centred below the sigma
        {F::Main, "n", 75, 7},         // centred above it
        {F::Small, "k", 85, 13},       // right after the "n"
        {F::Main, "a", 87, 30}, {F::Small, "ik", 97, 36}, {F::Main, "(X-L", 108, 30}, {F::Small, "k", 145, 36},
        {F::Main, ")", 151, 30}, {F::Small, "i", 160, 23},  // the superscript against the ")"
        {F::Main, ", L", 166, 30}, {F::Small, "k", 194, 36}, {F::Main, "< X < L", 200, 30},
        {F::Small, "k+1", 264, 36},
    };
    EXPECT_EQ(Pieces(l, 0, line1.size()), line1);
    // Break points: only the optimised one carries its error; both are followed by ", ".
    const std::vector<FormulaPiece> line2 = {
        {F::Main, "L", 10, 60},          {F::Small, "k", 20, 66},        {F::Main, " : ", 26, 60},
        {F::Number, "0.000000 ", 54, 62}, {F::Number, ", ", 118, 62},     {F::Number, "10.000000 ", 133, 62},
        {F::Number, "-", 204, 65},        {F::Number, "+5.000e-001 ", 204, 62}, {F::Number, ", ", 289, 62},
    };
    EXPECT_EQ(Pieces(l, line1.size(), line2.size()), line2);
    const std::vector<FormulaPiece> rest = {
        {F::Main, "a", 10, 90},            {F::Small, "00", 20, 96},       {F::Main, " : ", 31, 90},
        {F::Number, "1.000e+000 ", 59, 92}, {F::Number, "-", 137, 95},      {F::Number, "+1.000e-001 ", 137, 92},
        {F::Number, ", ", 222, 92},
        {F::Main, "a", 10, 120},           {F::Small, "1k", 20, 126},      {F::Main, " : ", 31, 120},
        {F::Number, "2.000e+000 ", 59, 122}, {F::Number, "-", 137, 125},    {F::Number, "+2.000e-001 ", 137, 122},
        {F::Number, ", ", 222, 122},
        {F::Number, "N=0  LH0=L", 10, 170},
    };
    EXPECT_EQ(Pieces(l, line1.size() + line2.size(), rest.size()), rest);
    EXPECT_EQ(l.pieces.size(), line1.size() + line2.size() + rest.size());
    EXPECT_EQ(l.maxX, 303);
    EXPECT_EQ(l.lastY, 140);
}

TEST(CurveEquation, BreakPointsWithoutOptimisationHaveNoCommas) {
    CurveFormulaData c;
    c.type = 0;
    c.nIntervals = 2;
    c.powers[0] = 1;
    c.powers[1] = 1;
    c.breaks[2] = 4;
    const FormulaLayout l = LayoutCurveFormula(c, FixedMetrics(), Stub);
    int commas = 0;
    int minus = 0;
    for (const FormulaPiece& p : l.pieces) {
        if (p.top == 62 && p.text == ", ") ++commas;  // the break-point line
        if (p.top == 65 && p.text == "-") ++minus;
    }
    EXPECT_EQ(commas, 0);
    EXPECT_EQ(minus, 0);
    EXPECT_EQ(l.lastY, 170);  // L, a00 and two interval lines below the formula
}

TEST(CurveEquation, LineStructureOfTheOtherTypes) {
    struct Case {
        int type;
        int nIntervals;
        int lastY;
        F closingFont;
    };
    // Logarithm: formula, L0, two coefficients. Logistic: raised formula (35), L0 45 lower,
    // four coefficients. Stochastic: one line. Growth: one or two lines and a step more.
    const Case cases[] = {{2, 1, 140, F::Number}, {3, 1, 200, F::Number}, {7, 1, 170, F::Number},
                          {8, 1, 50, F::Main},    {9, 1, 80, F::Main},    {9, 2, 110, F::Main}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type * 10 + k.nIntervals);
        CurveFormulaData c;
        c.type = k.type;
        c.nIntervals = k.nIntervals;
        c.nCoef = 2;
        const FormulaLayout l = LayoutCurveFormula(c, FixedMetrics(), Stub);
        EXPECT_EQ(l.lastY, k.lastY);
        ASSERT_FALSE(l.pieces.empty());
        EXPECT_EQ(l.pieces.back().font, k.closingFont);
        EXPECT_EQ(l.pieces.back().top, k.lastY + 30);
        EXPECT_EQ(l.pieces.back().x, 10);
    }
}

TEST(CurveEquation, LogisticFractionBar) {
    CurveFormulaData c;
    c.type = 3;
    const FormulaLayout l = LayoutCurveFormula(c, FixedMetrics(), Stub);
    // "Y(X) = a" (8 x 9) from 10, sub "2" at 83, "+" at 89: the fraction starts at 99.
    ASSERT_EQ(l.bars.size(), 1u);
    EXPECT_EQ(l.bars[0].x1, 99);
    EXPECT_EQ(l.bars[0].y, 35 - 10 - 1);
    // Denominator: "1+" 2 above its line (35 + 20), the "e" on it, the exponent 10 higher.
    const std::vector<FormulaPiece> denominator = {
        {F::Main, "1+", 99, 33},  {F::Big, "e", 118, 27},  {F::Main, "-(a", 131, 25}, {F::Small, "1", 159, 31},
        {F::Main, "(X-L", 165, 25}, {F::Small, "0", 202, 31}, {F::Main, ")", 208, 25},  {F::Main, "+a", 217, 25},
        {F::Small, "0", 236, 31}, {F::Main, ")", 242, 25},
    };
    EXPECT_EQ(Pieces(l, 3, denominator.size()), denominator);
    EXPECT_EQ(l.bars[0].x2, 252);
    // The numerator "a" with its "3", centred over the bar (99 .. 252) and resting on it.
    const std::vector<FormulaPiece> numerator = {{F::Main, "a", 168, 4}, {F::Small, "3", 178, 10}};
    EXPECT_EQ(Pieces(l, 3 + denominator.size(), 2), numerator);
    // L0 45 below the formula line.
    EXPECT_EQ(l.pieces[3 + denominator.size() + 2], (FormulaPiece{F::Main, "L", 10, 60}));
}

// The painted formula leaves an unknown error out with its sign: after L0, of the logistic's
// four coefficient lines only the one with a known error carries the lowered "-" and a
// signed number after its coefficient.
TEST(CurveEquation, UnknownErrorsArePaintedWithoutTheirSign) {
    CurveFormulaData c;
    c.type = 3;
    for (int k = 1; k <= 4; ++k) c.coef[k] = k;
    c.coefErr[1] = kMissingDouble;
    c.coefErr[2] = std::numeric_limits<double>::infinity();
    c.coefErr[3] = 0.25;
    c.coefErr[4] = 2.5e8;
    const FormulaLayout l = LayoutCurveFormula(c, FixedMetrics(), Stub);
    std::vector<std::string> numbers;
    for (const FormulaPiece& p : l.pieces)
        if (p.font == F::Number) numbers.push_back(p.text);
    EXPECT_EQ(numbers, (std::vector<std::string>{"0.000000 ", "1.000e+000 ", "2.000e+000 ", "3.000e+000 ", "-",
                                                 "+2.500e-001 ", "4.000e+000 ", "N=0  LH0=L"}));
}

}  // namespace
}  // namespace orv
