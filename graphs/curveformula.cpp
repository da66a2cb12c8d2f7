/*
 * Turns one fitted curve into tab-separated text rows for the curve equation window.
 * CurveEquationText picks the rows by curve type, and CurveStatisticsText gives the fit
 * statistics. Every number is written by the caller's formatter fn, and rows are joined with
 * "\r\n", so the two results can be put together as one block. The helpers keep each value with
 * its error the same number of cells, whether or not the error is known.
 */
#include "graphs/curveformula.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/missing.h"

namespace orv {

namespace {

// The break point's index among the optimised ones (0 or 1), -1 when it was not optimised.
int OptimisedSlot(const CurveFormulaData& c, int i) {
    // Only the first two entries of optBreak are searched, and only as many as nOptBreaks allows;
    // with nOptBreaks 1 and optBreak {3, 3}, break 3 gives slot 0.
    for (int j = 0; j < c.nOptBreaks && j < 2; ++j)
        if (c.optBreak[j] == i) return j;
    return -1;
}

std::string Label(const char* letter, const std::string& sub, bool colon) {
    // Label("a", "2", false) gives "a[2]=\t", and with colon true it gives "a[2]:\t".
    return std::string(letter) + "[" + sub + (colon ? "]:\t" : "]=\t");
}

// "±" and the error; an error that is not known (missing or not finite) leaves both cells
// empty, so the columns stay where they are and no sign stands before nothing.
std::string ErrorCells(double e, NumberText fn) {
    // Both branches add exactly one tab, so the cells after the error stay in their columns.
    if (!IsKnown(e)) return "\t";
    return std::string(kPlusMinus) + "\t" + fn(e);
}

std::string ValueWithError(double v, double e, NumberText fn) { return fn(v) + "\t" + ErrorCells(e, fn); }

// The rows a_i of the exponent, normal, logarithm and logistic curves: coefficient 1 + i.
std::string CoefficientRows(const CurveFormulaData& c, int count, NumberText fn) {
    std::string s;
    // Row i shows coef[1 + i], so a[0] is coef[1]; the bound stops at the array end even when
    // count is larger.
    for (int i = 0; i < count && 1 + i < kCurveCoefficients; ++i)
        s += "\r\n" + Label("a", std::to_string(i), false) + ValueWithError(c.coef[1 + i], c.coefErr[1 + i], fn);
    return s;
}

}  // namespace

std::string CurveEquationText(const CurveFormulaData& c, NumberText fn) {
    std::string s;
    // nIntervals is clamped to 0..kCurveBreaks-1, so breaks[nBreaks] stays inside the array even
    // for a negative or oversized count.
    const int nBreaks = std::min(std::max(c.nIntervals, 0), kCurveBreaks - 1);
    switch (c.type) {
        case 0: case 4: case 5: case 6: {
            s += Label("L", "k", true);
            for (int i = 0; i <= nBreaks; ++i) {
                s += fn(c.breaks[i]) + "\t";
                const int slot = OptimisedSlot(c, i);
                if (slot >= 0) s += ErrorCells(c.optBreakErr[slot], fn) + "\t";
                // The comma cell follows every break, optimised or not, whenever the curve has any
                // optimised break.
                if (c.nOptBreaks > 0) s += ",\t";
            }
            s += "\r\n" + Label("a", "00", true) + ValueWithError(c.coef[1], c.coefErr[1], fn) + "\t";
            // Coefficients after coef[1] are used interval by interval: with powers {2, 3}, row
            // a[1k] shows coef[2] and coef[3], and row a[2k] shows coef[4] to coef[6].
            int at = 2;
            for (int k = 1; k <= nBreaks; ++k) {
                s += "\r\n" + Label("a", std::to_string(k) + "k", true);
                for (int j = 0; j < c.powers[k - 1] && at < kCurveCoefficients; ++j, ++at)
                    s += ValueWithError(c.coef[at], c.coefErr[at], fn) + "\t,\t";
            }
            break;
        }
        case 1: case 7:
            // C[0] is yMin - 1, the offset that CurveValue adds after exp for the exponent and
            // normal curves.
            s += Label("C", "0", false) + fn(c.yMin - 1);
            s += "\r\n" + Label("L", "0", false) + fn(c.breaks[0]);
            s += CoefficientRows(c, c.nCoef, fn);
            break;
        case 2:
            s += "\r\n" + Label("L", "0", false) + fn(c.breaks[0]);
            s += CoefficientRows(c, c.nCoef, fn);
            break;
        case 3:
            s += Label("L", "0", false) + fn(c.breaks[0]);
            // The logistic always shows four rows, a[0] to a[3], whatever nCoef holds.
            s += CoefficientRows(c, 4, fn);
            break;
        case 8: {
            const char* names[] = {"t0 = ", "tm = ", "B = ", "q = "};
            for (int i = 0; i < 4; ++i)
                s += std::string(names[i]) + "\t" + ValueWithError(c.coef[1 + i], c.coefErr[1 + i], fn) + "\r\n";
            break;
        }
        case 9: {
            const char* names[] = {"A = ", "B = ", "C = ", "D = ", "E = "};
            // Five parameters with two intervals, otherwise only A, B and C.
            const int n = c.nIntervals == 2 ? 5 : 3;
            for (int i = 0; i < n; ++i)
                s += std::string(names[i]) + "\t" + ValueWithError(c.coef[1 + i], c.coefErr[1 + i], fn) + "\r\n";
            const char* breakNames[] = {"t_min", "T", "t_max"};
            for (int i = 0; i <= std::min(nBreaks, 2); ++i) {
                s += std::string(breakNames[i]) + " = " + fn(c.breaks[i]) + "\t";
                // Only the first optimised break can carry an error here.
                if (c.nOptBreaks > 0 && c.optBreak[0] == i)
                    s += ErrorCells(c.optBreakErr[0], fn) + "\t";
                if (c.nOptBreaks > 0) s += "\r\n";
            }
            break;
        }
        default: break;
    }
    return s;
}

std::string CurveStatisticsText(const CurveFormulaData& c, NumberText fn) {
    // Errors are divided by the square root of the point count: with N 100 and R 0.9, R gets (1 -
    // 0.81) / 10 = 0.019 and R² gets 2 * 0.9 * 0.19 / 10 = 0.0342.
    const double n = c.nPoints > 0 ? std::sqrt(static_cast<double>(c.nPoints)) : 0.0;
    const double r2 = c.R * c.R;
    // With no points there is no error to show: the cells stay empty rather than infinite.
    const auto err = [&](double v) { return n > 0 ? ErrorCells(v / n, fn) : ErrorCells(kMissingDouble, fn); };
    std::string s = "\r\nN=\t" + std::to_string(c.nPoints) + "\tLH=\t" + fn(c.lh) + "\tLH0=\t" +
                    fn(static_cast<double>(c.lh0)) + "\r\nR=\t" + fn(c.R) + "\t" + err(1 - r2);
    s += "\r\nR_square=\t" + fn(r2) + "\t" + err(2 * c.R * (1 - r2));
    s += "\r\nSigm_square=\t" + fn(c.sigma2) + "\t" + ErrorCells(c.sigma2Err, fn);
    return s;
}

}  // namespace orv
