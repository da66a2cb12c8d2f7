#include "graphs/graphfit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "stats/curvefit.h"
#include "stats/linalg.h"

namespace orv {

namespace {

// Order of the largest normal matrix of a fit, and of the growth searches' work matrix.
constexpr int kMatrixOrder = kMaxFitCoefficients;
constexpr int kMaxPowerSum = kMaxFitCoefficients - 1;

// Working arrays of one fit: normal matrix, its inverse, right-hand side and solution,
// 1-based as the kernels expect.
struct NormalSystem {
    std::vector<double> a = std::vector<double>(kMatrixOrder * kMatrixOrder + 1, 0.0);
    std::vector<double> inverse = std::vector<double>(kMatrixOrder * kMatrixOrder + 1, 0.0);
    std::vector<double> b = std::vector<double>(kMatrixOrder + 1, 0.0);
    std::vector<double> sol = std::vector<double>(kMatrixOrder + 1, 0.0);

    // Inverts, then solves (which overwrites a and b). False when either fails.
    bool InvertAndSolve(int m) {
        if (InvertNormalMatrix(m, a.data(), inverse.data()) <= 0) return false;
        return SolveLinearSystem(m, a.data(), b.data(), sol.data());
    }
    double Diagonal(int m, int k) const { return inverse[static_cast<size_t>(m * (k - 1) + k)]; }
};

// Square root of a variance-like quantity that rounding may have made slightly negative.
double RootOrZero(double v) { return v > 0.0 && std::isfinite(v) ? std::sqrt(v) : 0.0; }

// sqrt(1 - rss/ss), or 0 when that is not positive or ss is not.
double CorrelationRatio(double rss, double ss) {
    if (!(ss > 0.0)) return 0.0;
    const double v = 1.0 - rss / ss;
    return v >= 0.0 ? std::sqrt(v) : 0.0;
}

// Pixel count of a length in X units, truncated; 0 without a layout.
int Pixels(double length, double unitsPerPixel) {
    if (!(unitsPerPixel > 0.0)) return 0;
    const double v = std::trunc(length / unitsPerPixel);
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

const char* TypeCaption(int type) {
    switch (type) {
        case 1: return "Approximation: Exponent Y=exp(aX+b)";
        case 2: return "Approximation: Logarithm Y=ln(aX+b)+c";
        case 3: return "Approximation: Logistic Y=d+f/(1+exp(aX+b))";
        case 4: return "Approximation: Empirical (Linear-Constant)";
        case 5: return "Approximation: Empirical (Constant-Linear)";
        case 6: return "Approximation: Empirical (Linear-Constant-Linear)";
        case 7: return "Approximation: Normal Y=exp(c+X(b+aX))";
        case 8: return "Approximation: Stochastic";
        case 9: return kGrowthCaption;
        default: return kPolynomialCaption;
    }
}

bool IsIntervalType(int type) { return type == 0 || type == 4 || type == 5 || type == 6 || type == 9; }

}  // namespace

// ---- Points and header

void CGraphFit::SetPoints(int n, const double* x, const double* y, const int* code, const int* row) {
    nPoints = std::max(n, 0);
    const size_t size = static_cast<size_t>(nPoints) + 1;
    xs.assign(size, 0.0);
    ys.assign(size, 0.0);
    codes.assign(size, 0);
    rows.assign(size, 0);
    zs.assign(size, 0.0);
    for (int i = 0; i < nPoints; ++i) {
        xs[static_cast<size_t>(i) + 1] = x[i];
        ys[static_cast<size_t>(i) + 1] = y[i];
        codes[static_cast<size_t>(i) + 1] = code[i];
        rows[static_cast<size_t>(i) + 1] = row != nullptr ? row[i] : i;
    }
    SortWithCompanions(nPoints, xs.data(), ys.data(), codes.data(), rows.data(), nullptr);
    xMin = xMax = yMin = yMax = 0.0;
    for (int i = 1; i <= nPoints; ++i) {
        if (i == 1 || xs[i] < xMin) xMin = xs[i];
        if (i == 1 || xs[i] > xMax) xMax = xs[i];
        if (i == 1 || ys[i] < yMin) yMin = ys[i];
        if (i == 1 || ys[i] > yMax) yMax = ys[i];
    }
    tss = nPoints > 0 ? SumOfSquaredDeviations(nPoints, ys.data()) : 0.0;
    // One interval of power 1 spanning the points, no curve yet.
    ResetIntervals();
    itemWidth[0] = dataWidth;
    nIntervals = 0;
}

int CGraphFit::IntervalsInUse() const {
    int k = kMaxCurveIntervals;
    while (k > 1 && itemWidth[k - 1] <= 0) --k;
    return k;
}

std::string CGraphFit::ItemText(int i) const {
    if (type == 9 && i == 0) return "-";
    char text[16];
    std::snprintf(text, sizeof text, "%2i", i >= 0 && i < kMaxCurveIntervals ? powers[i] : 0);
    return text;
}

// Every item width 0, every break point xMax, every power 1; the first break point xMin.
void CGraphFit::ResetIntervals() {
    for (int i = 0; i < kMaxCurveIntervals; ++i) {
        itemWidth[i] = 0;
        powers[i] = 1;
    }
    for (double& b : breaks) b = xMax;
    breaks[0] = xMin;
    for (int i = 0; i < kMaxCurveIntervals; ++i) intervalLen[i] = breaks[i + 1] - breaks[i];
}

// breaks[0] = xMin, then each interval's length; the last item of one pixel or more ends
// at xMax, and the empty items after it have no length.
void CGraphFit::BuildBreaksFromLengths() {
    breaks[0] = xMin;
    for (int i = 0; i < kMaxCurveIntervals; ++i) breaks[i + 1] = breaks[i] + intervalLen[i];
    int last = kMaxCurveIntervals - 1;
    while (last >= 0 && itemWidth[last] < 1) --last;
    if (last < 0) return;
    intervalLen[last] = xMax - breaks[last];
    for (int i = last + 1; i < kMaxCurveIntervals; ++i) intervalLen[i] = 0.0;
    for (int i = last + 1; i <= kMaxCurveIntervals; ++i) breaks[i] = xMax;
}

// No power below 0, and at most 30 coefficients over the intervals in use.
void CGraphFit::ClampPowers(int nInUse) {
    int total = 0;
    for (int i = 0; i < nInUse; ++i) {
        powers[i] = std::clamp(powers[i], 0, kMaxPowerSum - total);
        total += powers[i];
    }
}

double SigmaSquareError(double sum4, double sigma2, int count) {
    const double n = count;
    return count < 2 ? kMissingDouble : RootOrZero((sum4 / n - (n - 3.0) / (n - 1.0) * sigma2 * sigma2) / n);
}

void CGraphFit::SetStatistics(double rss, double sum4) {
    const double n = nPoints;
    sigma2 = rss / n;
    sigma2Err = SigmaSquareError(sum4, sigma2, nPoints);
    R = CorrelationRatio(rss, tss);
}

bool CGraphFit::Failed(const GraphFitMembers& saved) {
    static_cast<GraphFitMembers&>(*this) = saved;
    return false;
}

// ---- Approximate

bool CGraphFit::Approximate(int newType) {
    if (newType < 0 || newType > kMaxCurveType || nPoints < 1) return false;
    const GraphFitMembers saved = *this;
    if (newType == 0) caption = kPolynomialCaption;
    if (newType == 9) {
        // ln(1 + t) needs t > -1 at every point.
        if (!(xMin > -1.0)) {
            MessageBox(kMsgGrowthNotApplicable, kFitCaption, MB_OK);
            return false;
        }
        caption = kGrowthCaption;
    }
    if (newType == type) return true;

    // A new type starts from fresh intervals.
    nOptBreaks = 0;
    lh = kNoLikelihood;
    ResetIntervals();
    const int w = dataWidth;
    int searchIndex = -1;
    switch (newType) {
        case 3:
        case 6:
            itemWidth[0] = w / 3;
            itemWidth[1] = w / 3;
            itemWidth[2] = w - 2 * (w / 3);
            breaks[1] = xMin + (xMax - xMin) / 3;
            breaks[2] = xMin + 2 * (xMax - xMin) / 3;
            if (newType == 3) powers[0] = powers[2] = 0;
            else powers[1] = 0;
            searchIndex = 1;
            break;
        case 4:
        case 5:
        case 8:
            itemWidth[0] = w / 2;
            itemWidth[1] = w - w / 2;
            breaks[1] = (xMin + xMax) / 2;
            if (newType == 4) powers[1] = 0;
            else powers[0] = 0;
            searchIndex = 0;
            break;
        default:
            itemWidth[0] = w;
            break;
    }
    breaks[0] = xMin;
    breaks[kMaxCurveIntervals] = xMax;
    for (int i = 0; i < kMaxCurveIntervals; ++i) intervalLen[i] = breaks[i + 1] - breaks[i];
    if (searchIndex >= 0) caption = TypeCaption(newType);

    int fitType = newType;
    if (searchIndex >= 0) {
        if (!ApproximateStochastic(searchIndex, newType)) return Failed(saved);
        for (int i = 0; i < kMaxCurveIntervals; ++i) intervalLen[i] = breaks[i + 1] - breaks[i];
        for (int k = 0; k < 2; ++k)
            itemWidth[k] = Pixels(breaks[k + 1], unitsPerPixel) - Pixels(breaks[k], unitsPerPixel);
        // The stochastic model refused by its pre-fit continues as Constant-Linear.
        if (newType == 8 && optBreakErr[1] == -100.0) fitType = 5;
    }

    bool ok = true;
    switch (fitType) {
        case 1:
        case 2:
        case 7:
            ok = FitTransformed(fitType);
            break;
        case 3:
            ok = FitLogistic();
            break;
        case 8:
            break;  // the search fitted it
        default: {
            const std::string before = caption;
            ok = ApproximateOnIntervals(fitType);
            if (ok && fitType != 0) caption = before;
            break;
        }
    }
    if (!ok) return Failed(saved);
    type = fitType;
    return true;
}

// Exponent and normal: ln(Y - yMin + 1) is a polynomial of power 1 or 2; logarithm: e^Y is
// a line. RSS and R are on the untransformed Y.
bool CGraphFit::FitTransformed(int fitType) {
    const int n = nPoints;
    const bool logarithm = fitType == 2;
    // e^Y leaves the doubles long before Y does: the logarithm is fitted to e^(Y - c), c the
    // largest Y (the "+ c" of its caption), and the line is carried back to e^Y by e^c, which
    // gives the same least-squares line.
    const double shift = logarithm ? yMax : 0.0;
    const double scale = logarithm ? std::exp(shift) : 1.0;
    auto notApplicable = [&] {
        MessageBox(logarithm       ? kMsgLogarithmNotApplicable
                   : fitType == 7 ? kMsgNormalNotApplicable
                                  : kMsgExponentNotApplicable,
                   kFitCaption, MB_OK);
        return false;
    };
    if (!std::isfinite(scale)) return notApplicable();
    for (int k = 1; k <= n; ++k) {
        zs[k] = logarithm ? std::exp(ys[k] - shift) : std::log(ys[k] - yMin + 1.0);
        if (!std::isfinite(zs[k])) return notApplicable();
    }
    caption = TypeCaption(fitType);
    powers[0] = fitType == 7 ? 2 : 1;
    const int m = 1 + powers[0];
    NormalSystem sys;
    BuildIntervalNormalEquations(m, sys.a.data(), sys.b.data(), 1, n, xs.data(), zs.data(), codes.data(), breaks,
                                 powers, groupValue);
    if (!sys.InvertAndSolve(m)) return false;
    const double rssZ = IntervalResidualSum(sys.sol.data(), 1, n, xs.data(), zs.data(), codes.data(), breaks, powers,
                                            groupValue, nullptr);
    double line[kCurveCoefficients] = {};
    for (int k = 1; k <= m; ++k) {
        line[k] = sys.sol[k] * scale;
        if (!std::isfinite(line[k])) return notApplicable();
    }
    // ln of the line is a curve only where the line is above 0: over the whole range of X.
    if (logarithm && !(line[1] > 0.0 && line[1] + line[2] * (xMax - xMin) > 0.0)) return notApplicable();
    double sum4 = 0.0;
    const double rss = TransformedResidualSum(line, 1, n, xs.data(), ys.data(), codes.data(), breaks, powers,
                                              groupValue, fitType, yMin, &sum4);
    // Each of these curves holds the constant (a line of slope 0 inside the transform), so
    // one further from the points than their mean is a search that failed, not a fit: it
    // describes nothing of them.
    if (!std::isfinite(rss) || (tss > 0.0 && rss >= tss)) return notApplicable();
    nIntervals = 1;
    nCoef = m;
    std::fill(std::begin(coef), std::end(coef), 0.0);
    std::fill(std::begin(coefErr), std::end(coefErr), 0.0);
    for (int k = 1; k <= m; ++k) {
        coef[k] = line[k];
        coefErr[k] = RootOrZero(rssZ * sys.Diagonal(m, k) / n) * scale;
    }
    R0 = CorrelationRatio(rssZ, SumOfSquaredDeviations(n, zs.data()));
    SetStatistics(rss, sum4);
    return true;
}

// The logistic from the constant-linear-constant fit between the two searched break points:
// level L before b1, slope S from b1 to b2.
bool CGraphFit::FitLogistic() {
    const int n = nPoints;
    const double b0 = breaks[0], b1 = breaks[1], b2 = breaks[2];
    const double e1 = optBreakErr[1], e2 = optBreakErr[0];
    const double span = b2 - b1;
    if (!(span != 0.0) || !std::isfinite(span)) return false;
    const int m = 1 + powers[0] + powers[1] + powers[2];
    NormalSystem sys;
    BuildIntervalNormalEquations(m, sys.a.data(), sys.b.data(), 3, n, xs.data(), ys.data(), codes.data(), breaks,
                                 powers, groupValue);
    if (!sys.InvertAndSolve(m)) return false;
    const double rss = IntervalResidualSum(sys.sol.data(), 3, n, xs.data(), ys.data(), codes.data(), breaks, powers,
                                           groupValue, nullptr);
    const double errL = RootOrZero(rss * sys.Diagonal(m, 1) / n);
    const double errS = RootOrZero(rss * sys.Diagonal(m, 2) / n);
    R0 = CorrelationRatio(rss, tss);
    const double L = sys.sol[1], S = sys.sol[2];
    const double offset = b0 - (b1 + b2) / 2;
    std::fill(std::begin(coef), std::end(coef), 0.0);
    std::fill(std::begin(coefErr), std::end(coefErr), 0.0);
    // The errors of a, b and f come from those of the break points. Where the residual sum
    // has no curvature at a break point (points without a trend) its error is not known, and
    // neither are theirs: they stay missing rather than growing from the missing value.
    const bool breakErrorsKnown = IsKnown(e1) && IsKnown(e2);
    const auto known = [&](double e) { return breakErrorsKnown && std::isfinite(e) ? e : kMissingDouble; };
    coef[1] = 4 * offset / span;
    coefErr[1] = known((4 * std::fabs(offset) / std::fabs(span) + 2) * (e1 + e2) / span);
    coef[2] = 4 / span;
    coefErr[2] = known(4 * (e1 + e2) / (span * span));
    coef[3] = L;
    coefErr[3] = errL;
    coef[4] = span * S;
    coefErr[4] = known(std::fabs(span) * errS + std::fabs(S) * (e1 + e2));
    nIntervals = 1;
    nCoef = 2;
    ResetIntervals();
    double sum4 = 0.0;
    const double rssY = TransformedResidualSum(coef, 1, n, xs.data(), ys.data(), codes.data(), breaks, powers,
                                               groupValue, 3, yMin, &sum4);
    // The logistic holds the constant (f = 0): one further from the points than their mean
    // is a failed search, and the caller restores the state.
    if (!std::isfinite(rssY) || (tss > 0.0 && rssY >= tss)) {
        MessageBox(kMsgLogisticNotApplicable, kFitCaption, MB_OK);
        return false;
    }
    SetStatistics(rssY, sum4);
    return true;
}

// ---- Fit on the intervals of the header

bool CGraphFit::ApproximateOnIntervals(int fitType) {
    if (!IsIntervalType(fitType) || nPoints < 1) return false;
    const GraphFitMembers saved = *this;
    const int n = nPoints;
    SortWithCompanions(n, xs.data(), ys.data(), codes.data(), rows.data(), nullptr);
    const int K = IntervalsInUse();
    ClampPowers(K);
    pattern = " (";
    for (int i = 0; i < K; ++i) {
        if (i > 0) pattern += "-";
        pattern += std::to_string(powers[i]);
    }
    pattern += ")";
    caption = kPolynomialCaption + pattern;

    NormalSystem sys;
    int m = 0;
    bool ok = false;
    if (fitType == 9) {
        // A growth curve has its first interval and at most one polynomial interval after it.
        if (K > 2) return Failed(saved);
        pattern = std::to_string(powers[1]);
        caption = kGrowthPolynomialCaption + pattern;
        m = (K - 1) * powers[1] + 3;
        if (m > 5) return Failed(saved);
        BuildGrowthNormalEquations(m, sys.a.data(), sys.b.data(), K, n, xs.data(), ys.data(), codes.data(), breaks,
                                   groupValue);
        ok = sys.InvertAndSolve(m);
        // A second interval that opens upwards is refitted as a line.
        if (m == 5 && (!ok || sys.sol[5] > 0)) {
            powers[1] = 1;
            m = 4;
            BuildGrowthNormalEquations(m, sys.a.data(), sys.b.data(), K, n, xs.data(), ys.data(), codes.data(),
                                       breaks, groupValue);
            ok = sys.InvertAndSolve(m);
            sys.sol[5] = 0.0;
        }
    } else {
        m = 1;
        for (int i = 0; i < K; ++i) m += powers[i];
        BuildIntervalNormalEquations(m, sys.a.data(), sys.b.data(), K, n, xs.data(), ys.data(), codes.data(), breaks,
                                     powers, groupValue);
        ok = sys.InvertAndSolve(m);
    }
    if (!ok) return Failed(saved);

    nIntervals = K;
    double sum4 = 0.0;
    const double rss = fitType == 9 ? GrowthResidualSum(sys.sol.data(), K, n, xs.data(), ys.data(), codes.data(),
                                                        breaks, powers, groupValue, &sum4)
                                    : IntervalResidualSum(sys.sol.data(), K, n, xs.data(), ys.data(), codes.data(),
                                                          breaks, powers, groupValue, &sum4);
    SetStatistics(rss, sum4);
    nCoef = m;
    std::fill(std::begin(coef), std::end(coef), 0.0);
    std::fill(std::begin(coefErr), std::end(coefErr), 0.0);
    for (int k = 1; k <= m; ++k) {
        coef[k] = sys.sol[k];
        coefErr[k] = RootOrZero(rss * sys.Diagonal(m, k) / n);
    }
    if (tss > 0.0 && 1.0 - rss / tss >= 0.0)
        lh = -n / 2.0 * (std::log(6.2834 * rss / n) + 1.0);
    else
        lh = kNoLikelihood;
    R0 = kMissingDouble;
    return true;
}

// ---- Searches of break points and the stochastic curve

bool CGraphFit::ApproximateStochastic(int index, int fitType) {
    const int K = IntervalsInUse();
    if (index < 0 || index > K - 2 || nPoints < 1) {
        nOptBreaks = 0;
        return false;
    }
    const GraphFitMembers saved = *this;
    const int n = nPoints;
    ClampPowers(K);
    int m = 1;
    for (int i = 0; i < K; ++i) m += powers[i];
    if (fitType == 9) m = 5;

    NormalSystem sys;
    // The searches write their trials into copies of the break points and powers.
    double work[kCurveBreaks];
    int workPowers[kMaxCurveIntervals];
    std::copy(std::begin(breaks), std::end(breaks), work);
    std::copy(std::begin(powers), std::end(powers), workPowers);
    double err = 0.0;
    auto found = [](double v) { return std::isfinite(v); };

    if (K < 3 || index < 1) {
        const double at = fitType == 9
                              ? OptimizeGrowthBreakPoint(index, m, sys.a.data(), sys.b.data(), K, n, xs.data(),
                                                         ys.data(), codes.data(), work, workPowers, groupValue,
                                                         sys.sol.data(), &err)
                              : OptimizeBreakPoint(index, m, sys.a.data(), sys.b.data(), K, n, xs.data(), ys.data(),
                                                   codes.data(), work, workPowers, groupValue, sys.sol.data(), &err);
        if (!found(at)) return Failed(saved);
        breaks[index + 1] = at;
        nOptBreaks = 1;
        optBreak[0] = index + 1;
        optBreakErr[0] = err;
        if (fitType == 8 && !FitStochastic(index, K)) return Failed(saved);
        return true;
    }

    const double upper = OptimizeBreakPointPair(index, m, sys.a.data(), sys.b.data(), K, n, xs.data(), ys.data(),
                                                codes.data(), work, workPowers, groupValue, sys.sol.data(), &err);
    if (!found(upper)) return Failed(saved);
    breaks[index + 1] = upper;
    nOptBreaks = 2;
    optBreak[0] = index + 1;
    optBreakErr[0] = err;
    // The lower break point is placed once more, below the upper one just found.
    std::copy(std::begin(breaks), std::end(breaks), work);
    std::copy(std::begin(powers), std::end(powers), workPowers);
    const double lower = OptimizeBreakPoint(index - 1, m, sys.a.data(), sys.b.data(), K, n, xs.data(), ys.data(),
                                            codes.data(), work, workPowers, groupValue, sys.sol.data(), &err);
    if (!found(lower)) return Failed(saved);
    breaks[index] = lower;
    optBreak[1] = index;
    optBreakErr[1] = err;
    return true;
}

// The stochastic curve, after the constant-linear search placed break point index + 1.
bool CGraphFit::FitStochastic(int index, int nInUse) {
    const int n = nPoints;
    int m = 1;
    for (int i = 0; i < nInUse; ++i) m += powers[i];
    NormalSystem sys;
    // The constant-linear fit at the break point found: a negative level or slope is not a
    // stochastic process.
    BuildIntervalNormalEquations(m, sys.a.data(), sys.b.data(), nInUse, n, xs.data(), ys.data(), codes.data(), breaks,
                                 powers, groupValue);
    if (!SolveLinearSystem(m, sys.a.data(), sys.b.data(), sys.sol.data())) return false;
    if (sys.sol[1] < 0 || sys.sol[2] < 0) {
        MessageBox(kMsgStochasticNotApplicable, kFitCaption, MB_OK);
        optBreakErr[1] = -100.0;
        return true;
    }

    double work[kCurveBreaks];
    int workPowers[kMaxCurveIntervals];
    std::copy(std::begin(breaks), std::end(breaks), work);
    std::copy(std::begin(powers), std::end(powers), workPowers);
    double p[3] = {0.0, 0.0, 0.0};
    double errOnset = 0.0, errAsymptote = 0.0, errSlope = 0.0;
    const double smallest = OptimizeStochasticParam2(index, m, sys.a.data(), sys.b.data(), nInUse, n, xs.data(),
                                                     ys.data(), codes.data(), work, workPowers, groupValue, p,
                                                     &errAsymptote);
    // The onset and the slope searched again at the best asymptote point give their errors
    // and leave the parameters of the best fit.
    OptimizeStochasticParam1(index, m, sys.a.data(), sys.b.data(), nInUse, n, xs.data(), ys.data(), codes.data(),
                             work, workPowers, groupValue, p, &errOnset);
    OptimizeStochasticParam3(index, m, sys.a.data(), sys.b.data(), nInUse, n, xs.data(), ys.data(), codes.data(),
                             work, workPowers, groupValue, p, &errSlope);
    const double t0 = p[0], tm = p[1], slope = p[2];
    // The curve is 0 up to its onset and its slope lies between 0 and 1 (the searches' range):
    // points it cannot come nearer to than their mean are not a stochastic process of this
    // kind, and its coefficients would draw nothing of them.
    if (!std::isfinite(smallest) || !std::isfinite(t0) || !std::isfinite(tm) || !(tm != t0) ||
        (tss > 0.0 && smallest >= tss)) {
        MessageBox(kMsgStochasticNotApplicable, kFitCaption, MB_OK);
        return false;
    }

    double sum4 = 0.0;
    const double rss = StochasticResidualSum(p, n, xs.data(), ys.data(), codes.data(), breaks, groupValue, &sum4);
    SetStatistics(rss, sum4);
    R = CorrelationRatio(smallest, tss);
    R0 = kMissingDouble;
    std::fill(std::begin(coef), std::end(coef), 0.0);
    std::fill(std::begin(coefErr), std::end(coefErr), 0.0);
    coef[1] = t0;
    coef[2] = tm;
    coef[3] = slope;
    coef[4] = 1.0 / (tm - t0);
    coefErr[1] = errOnset;
    coefErr[2] = errAsymptote > 0 ? errAsymptote : 0.0;
    coefErr[3] = errSlope;
    coefErr[4] = coefErr[2] == 0.0
                     ? 0.0
                     : std::sqrt((coefErr[2] * coefErr[2] + coefErr[1] * coefErr[1]) / 2) * coef[4] * coef[4];
    nCoef = 4;
    nOptBreaks = 2;
    if (breaks[0] <= t0) {
        breaks[1] = t0;
        breaks[2] = tm;
        optBreak[0] = 1;
        optBreak[1] = 2;
        nIntervals = 3;
    } else {
        breaks[0] = t0;
        breaks[1] = tm;
        optBreak[0] = 0;
        optBreak[1] = 1;
        nIntervals = 2;
    }
    optBreakErr[0] = coefErr[1];
    optBreakErr[1] = coefErr[2];
    return true;
}

// ---- Interval header

bool CGraphFit::EndDividerDrag(int j, int w) {
    if (j < 0 || j >= kMaxCurveIntervals || (type != 0 && type != 9)) return false;
    // The growth curve's first divider and the last item keep their places.
    if ((type == 9 && j == 1) || j == kMaxCurveIntervals - 1) return false;
    const GraphFitMembers saved = *this;
    if (type == 9 && IntervalsInUse() == 1) powers[1] = 2;

    int before = 0;
    for (int i = 0; i < j; ++i) before += itemWidth[i];
    w = std::clamp(w, 0, std::max(0, dataWidth - before));
    const int old = itemWidth[j];
    itemWidth[j] = w;
    intervalLen[j] = w * unitsPerPixel;
    if (w < old) {
        itemWidth[j + 1] += old - w;
        intervalLen[j + 1] = itemWidth[j + 1] * unitsPerPixel;
    } else if (w > old) {
        // The growth comes out of the following items; one it swallows whole disappears.
        int growth = w - old;
        const int k = j + 1;
        while (growth > 0 && k < kMaxCurveIntervals) {
            if (itemWidth[k] > growth) {
                itemWidth[k] -= growth;
                intervalLen[k] = itemWidth[k] * unitsPerPixel;
                growth = 0;
                break;
            }
            growth -= itemWidth[k];
            for (int q = k; q < kMaxCurveIntervals - 1; ++q) {
                itemWidth[q] = itemWidth[q + 1];
                intervalLen[q] = intervalLen[q + 1];
                powers[q] = powers[q + 1];
            }
            itemWidth[kMaxCurveIntervals - 1] = 0;
            intervalLen[kMaxCurveIntervals - 1] = 0.0;
            powers[kMaxCurveIntervals - 1] = 1;
            bool anyLeft = false;
            for (int q = k; q < kMaxCurveIntervals; ++q) anyLeft = anyLeft || itemWidth[q] > 0 || intervalLen[q] > 0;
            if (!anyLeft) break;
        }
    }
    if (w == 0) powers[j] = 0;
    BuildBreaksFromLengths();
    nOptBreaks = 0;
    if (!ApproximateOnIntervals(type)) return Failed(saved);
    return true;
}

bool CGraphFit::SetItemPower(int j, int power, bool optimize) {
    if (j < 0 || j >= kMaxCurveIntervals || (type != 0 && type != 9)) return false;
    const GraphFitMembers saved = *this;
    const int K = IntervalsInUse();
    int others = 0;
    for (int i = 0; i < K; ++i)
        if (i != j) others += std::max(powers[i], 0);
    powers[j] = std::clamp(power, 0, std::max(0, kMaxPowerSum - others));
    nOptBreaks = 0;
    // Only a break point with an interval on both sides can be searched.
    if (optimize && j <= K - 2) {
        if (!ApproximateStochastic(j, type)) return Failed(saved);
        for (int q = std::max(j - 1, 0); q <= j + 1 && q < kMaxCurveIntervals; ++q)
            intervalLen[q] = breaks[q + 1] - breaks[q];
        for (int i = 0; i < kMaxCurveIntervals; ++i) itemWidth[i] = Pixels(intervalLen[i], unitsPerPixel);
    }
    if (!ApproximateOnIntervals(type)) return Failed(saved);
    return true;
}

}  // namespace orv
