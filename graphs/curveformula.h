// What the curve equation window shows of one fitted curve as text: the coefficients, break
// points and errors of its type, then the fit's statistics, tab-aligned so that the user can
// copy them into a spreadsheet. Numbers are written by the caller's number formatter (the
// tables' one), so this file needs nothing beyond the standard library.
#pragma once
#include <string>

#include "graphs/graphdat.h"

namespace orv {

// One curve as the window receives it from a graph window.
struct CurveFormulaData {
    int type = -1;               // -1: report mode
    std::string name;            // caption
    int nPoints = 0;
    double xMax = 0, xMin = 0, yMax = 0, yMin = 0;
    int nIntervals = 0;
    int nCoef = 0;
    int powers[kMaxCurveIntervals] = {};
    double breaks[kCurveBreaks] = {};
    double coef[kCurveCoefficients] = {};     // from 1
    double coefErr[kCurveCoefficients] = {};
    int nOptBreaks = 0;
    int optBreak[2] = {};
    double optBreakErr[2] = {};
    double R = 0;
    double lh = 0;
    double sigma2 = 0, sigma2Err = 0;
    float lh0 = 0;               // held in single precision, as the window receives it
};

using NumberText = std::string (*)(double);

// The plus-minus sign of the texts (U+00B1 in UTF-8).
inline constexpr const char* kPlusMinus = "\u00B1";

// The type's text before the statistics block.
std::string CurveEquationText(const CurveFormulaData& c, NumberText fn);
// "\r\nN=..." to "Sigm_square=...": N, LH, LH0, R and R², the residual variance, with errors.
std::string CurveStatisticsText(const CurveFormulaData& c, NumberText fn);

}  // namespace orv
