/*
 * Fits a graph's one-interval curve to all its points and then, with the same model, to each
 * subgroup's own points, and turns the result into drawable curves and a tab-separated report. Fit
 * sorts the points into CSubgrDat entries, runs the overall fit and copies it into overall, then
 * calls FitOne for each subgroup, pooling the residual sums into lhSub. CurveValue, CurvePoints
 * and BuildSubgroupReport only read subCoef, subXStart, subXEnd, subDat and overall, so Fit must
 * have returned true before any of them is used.
 */
#include "graphs/subgroupfit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/core/missing.h"
#include "stats/curvefit.h"
#include "stats/linalg.h"

namespace orv {

namespace {

// Replaces the window caption after a growth-type (9) overall fit.
constexpr const char* kSubgroupGrowthCaption = "Approximation: Growth";

// sqrt(1 - rss/ss) when that is a number, else 0 (the fit is worse than the mean).
bool RatioOf(double rss, double ss, double& r) {
    // The negated test also catches a NaN ss. A residual sum above the total sum gives a negative
    // ratio and is reported as no fit. Example: rss 2, ss 8 gives r = sqrt(0.75), about 0.866.
    if (!(ss > 0.0) || 1.0 - rss / ss < 0.0) {
        r = 0.0;
        return false;
    }
    r = std::sqrt(1.0 - rss / ss);
    return true;
}

// Turns a variance into a standard error; non-positive, infinite or NaN variances give 0 rather
// than NaN.
double Root(double v) { return v > 0.0 && std::isfinite(v) ? std::sqrt(v) : 0.0; }

// One subgroup fitted with the comparison's model; RSS added to *rssSum when it fitted.
void FitOne(CSubgrDat& d, const SubgroupOverall& o, const double* breaks, double* rssSum) {
    const int m = d.Count();
    // Sized nCoef + 6 and zeroed, so coefficients above the fitted count stay 0 when a polynomial
    // is lowered, and the report can still read indices 1..nCoef.
    d.coef.assign(static_cast<size_t>(o.nCoef) + 6, 0.0);
    d.coefErr.assign(static_cast<size_t>(o.nCoef) + 6, 0.0);
    // tss is kept even when no fit follows, so RatioOf has it once a fit succeeds.
    d.tss = m > 0 ? SumOfSquaredDeviations(m, d.ys.data()) : 0.0;
    // No points, or no system that solves: the subgroup shows its count and nothing else.
    d.lh = 0.0;
    d.R = 0.0;
    d.sigma2 = d.sigma2Err = kMissingDouble;
    d.fitted = 0;
    if (m < 1) return;
    // Every point gets the same interval code 0, matching the single interval passed as 1 below.
    const std::vector<int> codes(static_cast<size_t>(m) + 1, 0);
    // At least 3 rows, so the growth curve's three coefficients fit the arrays even when nCoef is
    // smaller. The matrices are 1-based, hence the +1.
    const int order = std::max(o.nCoef, 3);
    std::vector<double> a(static_cast<size_t>(order * order) + 1), inv(a.size()), b(static_cast<size_t>(order) + 1),
        sol(static_cast<size_t>(order) + 1);
    // Only powers[0] is set; the remaining intervals' powers start at 0.
    int powers[kMaxCurveIntervals] = {o.power};
    // The growth curve always solves for 3 coefficients; a polynomial starts at the comparison's
    // nCoef.
    int c = o.type == 9 ? 3 : o.nCoef;
    bool ok = false;
    while (c >= 1) {
        std::fill(a.begin(), a.end(), 0.0);
        std::fill(b.begin(), b.end(), 0.0);
        if (o.type == 9)
            BuildGrowthNormalEquations(c, a.data(), b.data(), 1, m, d.xs.data(), d.ys.data(), codes.data(), breaks, 0);
        else
            BuildIntervalNormalEquations(c, a.data(), b.data(), 1, m, d.xs.data(), d.ys.data(), codes.data(), breaks,
                                         powers, 0);
        ok = InvertNormalMatrix(c, a.data(), inv.data()) > 0 && SolveLinearSystem(c, a.data(), b.data(), sol.data());
        // The growth curve is solved once; a polynomial too high for its points is lowered,
        // down to the constant and no further.
        if (ok || o.type == 9) break;
        --c;
        // The power drops with the coefficient count, so the polynomial stays c - 1 degrees.
        // Example: nCoef 4, power 3 that fails becomes 3 coefficients, power 2.
        --powers[0];
    }
    if (!ok) return;
    double sum4 = 0.0;
    const double rss = o.type == 9 ? GrowthResidualSum(sol.data(), 1, m, d.xs.data(), d.ys.data(), codes.data(),
                                                       breaks, powers, 0, &sum4)
                                   : IntervalResidualSum(sol.data(), 1, m, d.xs.data(), d.ys.data(), codes.data(),
                                                         breaks, powers, 0, &sum4);
    // fitted records how many coefficients were actually solved, which may be below overall.nCoef.
    d.fitted = c;
    d.sigma2 = rss / m;
    d.sigma2Err = SigmaSquareError(sum4, d.sigma2, m);
    for (int k = 1; k <= c; ++k) {
        d.coef[static_cast<size_t>(k)] = sol[static_cast<size_t>(k)];
        // Reads inv at c*(k-1)+k, the diagonal of a 1-based c by c row-major matrix (c = 3 reads
        // 1, 5, 9). It is scaled by rss/m.
        d.coefErr[static_cast<size_t>(k)] = Root(rss * inv[static_cast<size_t>(c * (k - 1) + k)] / m);
    }
    // lh stays 0 when RatioOf fails; otherwise it is -m/2·(ln(6.2834·rss/m)+1) with the fitted
    // variance rss/m. The pooled sum grows only for subgroups that solved.
    if (RatioOf(rss, d.tss, d.R)) d.lh = -m / 2.0 * (std::log(6.2834 * rss / m) + 1.0);
    *rssSum += rss;
}

}  // namespace

bool SubgroupComparison::Fit(CGraphFit& fit, const std::vector<int>& subCodes, const std::vector<int>& codes,
                             const std::vector<int>& counts) {
    // Other curve types return before any member is changed.
    if (fit.type != 0 && fit.type != 9) return false;
    const int n = fit.nPoints;
    const int type = fit.type;
    subgroupCode = codes;
    const size_t ns = codes.size();
    // Index 0 of xs and ys is a placeholder, so points live at 1..Count(), the same layout the fit
    // routines are called with.
    subDat.assign(ns, CSubgrDat{});
    for (size_t j = 0; j < ns; ++j) {
        // counts only reserves space; missing or negative counts fall back to a capacity of 6.
        const size_t cap = static_cast<size_t>(j < counts.size() ? std::max(counts[j], 0) : 0) + 6;
        subDat[j].xs.reserve(cap);
        subDat[j].ys.reserve(cap);
        subDat[j].xs.assign(1, 0.0);
        subDat[j].ys.assign(1, 0.0);
    }
    // The points in X order, each to the first subgroup of its code (or to none).
    for (int k = 1; k <= n && static_cast<size_t>(k) < subCodes.size(); ++k) {
        // With duplicate codes, only the first matching subgroup receives points. Points whose
        // code is not listed go to no subgroup but still count in n.
        const auto it = std::find(codes.begin(), codes.end(), subCodes[static_cast<size_t>(k)]);
        if (it == codes.end()) continue;
        CSubgrDat& d = subDat[static_cast<size_t>(it - codes.begin())];
        d.xs.push_back(fit.xs[static_cast<size_t>(k)]);
        d.ys.push_back(fit.ys[static_cast<size_t>(k)]);
        ++d.next;
    }
    // The overall curve on one interval.
    if (!fit.ApproximateOnIntervals(type)) return false;
    if (type == 9) fit.caption = kSubgroupGrowthCaption;
    overall.type = type;
    overall.nCoef = fit.nCoef;
    // The growth curve has no power; CurveValue ignores overall.power for type 9.
    overall.power = type == 9 ? 0 : fit.powers[0];
    overall.breaks[0] = fit.breaks[0];
    overall.breaks[1] = fit.breaks[1];
    overall.n = n;
    overall.lh = fit.lh;
    overall.R = fit.R;
    overall.sigma2 = fit.sigma2;
    overall.sigma2Err = fit.sigma2Err;
    // Copies indices 0..nCoef, keeping the 1-based layout of fit.coef.
    overall.coef.assign(fit.coef, fit.coef + overall.nCoef + 1);
    overall.coefErr.assign(fit.coefErr, fit.coefErr + overall.nCoef + 1);

    subXStart.assign(ns, 0.0);
    subXEnd.assign(ns, 0.0);
    // Row j holds subgroup j's coefficients 1..nCoef, shifted to 0-based columns.
    subCoef.assign(ns * static_cast<size_t>(overall.nCoef), 0.0);
    double rssSum = 0.0;
    for (size_t j = 0; j < ns; ++j) {
        CSubgrDat& d = subDat[j];
        if (d.Count() > 0) {
            // Points arrive in X order, so the first and last entries are the subgroup's X range.
            subXStart[j] = d.xs[1];
            subXEnd[j] = d.xs[static_cast<size_t>(d.Count())];
        }
        FitOne(d, overall, fit.breaks, &rssSum);
        for (int k = 0; k < overall.nCoef; ++k)
            subCoef[j * static_cast<size_t>(overall.nCoef) + static_cast<size_t>(k)] = d.coef[static_cast<size_t>(k) + 1];
    }
    // The pooled residual sum is spread over all n points, including points in no subgroup or in
    // an unfitted subgroup. A zero sum gives kNoLikelihood.
    lhSub = n > 0 && rssSum > 0.0 ? -n / 2.0 * (std::log(6.2834 * rssSum / n) + 1.0) : kNoLikelihood;
    // Extra parameters of the subgroup description. Example: 3 coefficients and 4 subgroups give
    // 3·3 = 9.
    df = overall.nCoef * (static_cast<int>(ns) - 1);
    return true;
}

double SubgroupComparison::CurveValue(int j, double t) const {
    const double* c = subCoef.data() + static_cast<size_t>(j) * static_cast<size_t>(overall.nCoef);
    // The growth form a + b·t + c·ln(t+1), with c[0..2] the first three coefficients.
    if (overall.type == 9) return c[0] + c[1] * t + c[2] * std::log(t + 1.0);
    double v = 0.0;
    const double u = t - overall.breaks[0];
    // Horner's rule in t - breaks[0], from the highest power down. Powers at or above nCoef
    // contribute 0.
    for (int k = overall.power; k >= 0; --k) v = v * u + (k < overall.nCoef ? c[k] : 0.0);
    return v;
}

std::vector<std::pair<double, double>> SubgroupComparison::CurvePoints(int j, double xMin, double xMax) const {
    std::vector<std::pair<double, double>> pts;
    if (j < 0 || j >= nSubgroups() || subDat[static_cast<size_t>(j)].Count() < 1) return pts;
    // Example: xMin 0, xMax 50 gives a step of 1, starting at subXStart[j].
    const double step = 4.0 * (xMax - xMin) / 200.0;
    const double end = subXEnd[static_cast<size_t>(j)];
    for (int i = 0; i <= 200; ++i) {
        double t = subXStart[static_cast<size_t>(j)] + i * step;
        // The last point is clamped to subXEnd[j]. A non-positive or NaN step yields a single
        // point there.
        const bool last = i == 200 || t >= end || !(step > 0.0);
        if (last) t = end;
        pts.emplace_back(t, CurveValue(j, t));
        if (last) break;
    }
    return pts;
}

std::string SubgroupStatisticsText(double lh, double lhSub, int df) {
    char b[160];
    // The 160-byte buffer truncates rather than overflows.
    std::snprintf(b, sizeof b, "LH=%.4f; LH_gl=%.4f DF=%i", lh, lhSub, df);
    return b;
}

std::string BuildSubgroupReport(const std::string& title, const SubgroupComparison& c,
                                const std::vector<std::string>& names, NumberFormat fn) {
    const std::string pm = "\u00B1";
    const SubgroupOverall& o = c.overall;
    std::string s = title;
    if (o.type == 9)
        s += "\r\nCoefficients " + std::to_string(o.nCoef);
    else
        s += "\r\nPolynomial power " + std::to_string(o.nCoef - 1);
    s += ", Limits " + fn(o.breaks[0]) + " " + fn(o.breaks[1]) + "\r\nNumber of Subgroups " +
         std::to_string(c.nSubgroups()) + "\r\n";
    s += "DF=" + std::to_string(c.df) + ", LH=" + fn(o.lh) + ", LHsubgr=" + fn(c.lhSub) + "\r\n\r\n";
    s += "Subgroup\tN\tXmin\tXmax\tLH\tR\t\tR_squ\t\tSigm_squ\t\t";
    if (o.type == 9) {
        s += "A \t\tB \t\tC \t\t\r\n";
    } else {
        for (int i = 0; i < o.nCoef; ++i) s += "a" + std::to_string(i) + "\t\t";
        s += "\r\n";
    }
    // Fit columns: LH, R with its error, R² with its error, the residual variance with its
    // error; empty where there is no fit (a subgroup without points).
    const auto fitColumns = [&](int m, double lh, double r, double s2, double s2Err, bool fitted) {
        // A subgroup without a fit keeps the column count, with empty cells and bare ± signs.
        if (!fitted) return std::string("\t\t") + pm + "\t" + "\t" + pm + "\t" + "\t" + pm + "\t";
        const double root = std::sqrt(static_cast<double>(m));
        const double r2 = r * r;
        // Errors of R and R² are (1 - r²)/√m and 2r(1 - r²)/√m. Example: r 0.8, m 25 gives 0.072
        // and 0.1152.
        return fn(lh) + "\t" + fn(r) + "\t" + pm + fn((1 - r2) / root) + "\t" + fn(r2) + "\t" + pm +
               fn(2 * r * (1 - r2) / root) + "\t" + fn(s2) + "\t" + pm + fn(s2Err) + "\t";
    };
    for (int j = 0; j < c.nSubgroups(); ++j) {
        const CSubgrDat& d = c.subDat[static_cast<size_t>(j)];
        const int m = d.Count();
        // Subgroups beyond names are labelled by their numeric code.
        const std::string name = j < static_cast<int>(names.size()) ? names[static_cast<size_t>(j)]
                                                                   : std::to_string(c.subgroupCode[static_cast<size_t>(j)]);
        s += name + "\t" + std::to_string(m) + "\t" + (m > 0 ? fn(c.subXStart[static_cast<size_t>(j)]) : "") + "\t" +
             (m > 0 ? fn(c.subXEnd[static_cast<size_t>(j)]) : "") + "\t";
        s += fitColumns(m, d.lh, d.R, d.sigma2, d.sigma2Err, d.fitted > 0);
        for (int i = 1; i <= o.nCoef; ++i)
            s += fn(d.coef[static_cast<size_t>(i)]) + "\t" + pm + fn(d.coefErr[static_cast<size_t>(i)]) + "\t";
        s += "\r\n";
    }
    // The closing row is the overall fit, spanning the interval limits rather than a data range.
    s += "-----\t" + std::to_string(o.n) + "\t" + fn(o.breaks[0]) + "\t" + fn(o.breaks[1]) + "\t";
    s += fitColumns(o.n, o.lh, o.R, o.sigma2, o.sigma2Err, o.n > 0);
    for (int i = 1; i <= o.nCoef; ++i)
        s += fn(o.coef[static_cast<size_t>(i)]) + "\t" + pm + fn(o.coefErr[static_cast<size_t>(i)]) + "\t";
    s += "\r\n";
    return s;
}

}  // namespace orv
