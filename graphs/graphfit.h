// The fitting state of a graph window: its points, the current approximation curve with
// its statistics, and the interval header's items (pixel widths, lengths in X units and
// polynomial powers). The window sets the points and the layout inputs, calls the fits
// and the header operations, and draws from the members.
//
// Every fit either succeeds or leaves the whole fit state as it was: coefficients always
// belong to the type, intervals and powers beside them.
#pragma once
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "graphs/graphdat.h"

namespace orv {

// Captions and messages of the fits.
inline constexpr const char* kPolynomialCaption = "Approximation: Polynomial on intervals";
inline constexpr const char* kGrowthCaption = "Approximation: Growth Y=A+Bt+C*Ln(1+t)";
inline constexpr const char* kGrowthPolynomialCaption = "Approximation: Growth&Polynom.";
inline constexpr const char* kMsgGrowthNotApplicable = "Growth curve is not applicable, negative covariate !";
inline constexpr const char* kMsgStochasticNotApplicable = "Stochastic model not applicable !";
inline constexpr const char* kMsgLogarithmNotApplicable = "Logarithm model not applicable !";
inline constexpr const char* kMsgExponentNotApplicable = "Exponent model not applicable !";
inline constexpr const char* kMsgNormalNotApplicable = "Normal model not applicable !";
inline constexpr const char* kMsgLogisticNotApplicable = "Logistic model not applicable !";
inline constexpr const char* kFitCaption = kProgramCaption;

// A fit has at most this many coefficients (1 plus the sum of the interval powers).
inline constexpr int kMaxFitCoefficients = 30;
// Log-likelihood of a fit that has none.
inline constexpr double kNoLikelihood = -1.1e10;

// Standard error of a residual variance sigma2 over n points whose residuals' fourth powers
// sum to sum4; the missing value below 2 points.
double SigmaSquareError(double sum4, double sigma2, int n);

// The members a fit changes; copied whole before a fit so that a failure restores them.
struct GraphFitMembers {
    int type = -1;             // -1 until the first fit
    std::string caption;
    std::string pattern;       // " (" powers joined by "-" ")" of the last polynomial fit
    int nIntervals = 0;
    int nCoef = 0;
    int powers[kMaxCurveIntervals] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    double breaks[kCurveBreaks] = {};
    double coef[kCurveCoefficients] = {};
    double coefErr[kCurveCoefficients] = {};
    int itemWidth[kMaxCurveIntervals] = {};      // pixels; 0 = interval not in use
    double intervalLen[kMaxCurveIntervals] = {};  // X units
    int nOptBreaks = 0;
    int optBreak[2] = {};
    double optBreakErr[2] = {};
    double R = 0;
    double R0 = 0;             // R of the auxiliary fit; 99999999 when none
    double lh = -1e10;
    double sigma2 = 0;
    double sigma2Err = 0;
    std::vector<double> zs;    // transformed Y of the exponent, normal and logarithm fits [1..n]
};

class CGraphFit : public GraphFitMembers {
public:
    // Points, numbered from 1 and sorted by X (with their codes and rows).
    int nPoints = 0;
    std::vector<double> xs, ys;
    std::vector<int> codes, rows;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double tss = 0;            // sum of squared deviations of Y from its mean
    int groupValue = 0;        // only points of this code count; 0 = all

    // Layout inputs, set by the window: the width of the data in pixels and X units per pixel.
    int dataWidth = 0;
    double unitsPerPixel = 0;

    // Takes n points from plain columns (x[i], y[i], code[i], row[i], i = 0..n-1; rows may
    // be null), sorts them by X and sets the extents, tss and one interval spanning them.
    void SetPoints(int n, const double* x, const double* y, const int* code, const int* row);

    // Selects and fits a type (0-9). False when refused or when the fit failed (the state
    // is then as before, but for the caption reset of types 0 and 9).
    bool Approximate(int newType);
    // Fits the polynomial on the intervals in use (types 0, 4, 5, 6) or the growth curve
    // (type 9). False, changing nothing, when the fit fails.
    bool ApproximateOnIntervals(int fitType);
    // Searches the inner break point index + 1 (and, with three or more intervals and
    // index >= 1, break point index as well); for type 8 fits the stochastic curve.
    // False when the index has no inner break point after it or the fit failed.
    bool ApproximateStochastic(int index, int fitType);

    // The interval header. End of dragging the divider of item j to width w (pixels), and
    // the power dialog's answer for item j (power, Optimize box). True when the intervals
    // changed and were refitted; false when refused or when the refit failed (nothing
    // changes then).
    bool EndDividerDrag(int j, int w);
    bool SetItemPower(int j, int power, bool optimize);

    // Number of intervals in use: 10 less the trailing header items of width 0 (at least 1).
    int IntervalsInUse() const;
    // Text of header item i: its power, "%2i"; "-" for item 0 of a growth curve.
    std::string ItemText(int i) const;

private:
    bool FitTransformed(int fitType);
    bool FitLogistic();
    bool FitStochastic(int index, int nInUse);
    void SetStatistics(double rss, double sum4);
    void ClampPowers(int nInUse);
    void ResetIntervals();
    void BuildBreaksFromLengths();
    bool Failed(const GraphFitMembers& saved);
};

}  // namespace orv
