// The comparison of a subgroup graph: the graph's one-interval polynomial or growth curve
// fitted once to all its points and once to each subgroup of a second grouping trait, and
// the two descriptions compared by their log-likelihoods. Everything is fitted once, when
// the window opens; the comparison keeps the type and coefficients it was fitted with, so a
// later refit of the window's own curve changes neither the subgroup curves nor the report.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "graphs/graphfit.h"

namespace orv {

// One subgroup's points (in X order, from 1) and fit.
struct CSubgrDat {
    double lh = 0;          // kNoLikelihood when the fit is worse than the mean or missing
    double tss = 0;
    double R = 0;
    double sigma2 = 0, sigma2Err = 0;
    std::vector<double> coef, coefErr;  // [1..nCoef]; coefficients beyond the fitted ones 0
    std::vector<double> ys, xs;         // [1..count]
    int next = 1;                       // next free index: the subgroup has next - 1 points
    int Count() const { return next - 1; }
    int fitted = 0;                     // coefficients actually fitted (0: none)
};

// The overall fit as the comparison was made (the window may refit its curve later).
struct SubgroupOverall {
    int type = 0;
    int nCoef = 0;
    int power = 0;
    double breaks[2] = {};
    int n = 0;
    double lh = kNoLikelihood, R = 0, sigma2 = 0, sigma2Err = 0;
    std::vector<double> coef, coefErr;  // [1..nCoef]
};

struct SubgroupComparison {
    SubgroupOverall overall;
    std::vector<CSubgrDat> subDat;
    std::vector<int> subgroupCode;
    std::vector<double> subXStart, subXEnd;
    std::vector<double> subCoef;        // nSubgroups x nCoef, row by row
    double lhSub = kNoLikelihood;
    int df = 0;
    int nSubgroups() const { return static_cast<int>(subgroupCode.size()); }

    // Fits fit (its points sorted by X, one interval, type 0 or 9 and its powers set) to all
    // its points and each subgroup to its own: subCodes[k] is point k's subgroup code
    // (k = 1..fit.nPoints), codes[j] and counts[j] the subgroups' codes and point counts.
    // False (nothing fitted) when the type is neither 0 nor 9 or the overall fit fails.
    bool Fit(CGraphFit& fit, const std::vector<int>& subCodes, const std::vector<int>& codes,
             const std::vector<int>& counts);

    // Subgroup j's curve as drawn: from subXStart[j] in steps of 4(xMax - xMin)/200, at most
    // 201 points, the last at subXEnd[j]. Empty for a subgroup without points.
    std::vector<std::pair<double, double>> CurvePoints(int j, double xMin, double xMax) const;
    double CurveValue(int j, double t) const;
};

// "LH=%.4f; LH_gl=%.4f DF=%i" of the statistics line.
std::string SubgroupStatisticsText(double lh, double lhSub, int df);

using NumberFormat = std::string (*)(double);
// The report of the comparison under title; names[j] is subgroup j's name.
std::string BuildSubgroupReport(const std::string& title, const SubgroupComparison& c,
                                const std::vector<std::string>& names, NumberFormat fn);

}  // namespace orv
