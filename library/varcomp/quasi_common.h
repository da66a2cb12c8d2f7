// What the quasi-variance-component callbacks (the pairwise fit, the
// latent-factor likelihood of its standard errors and the bivariate form)
// share: the seven-point quadrature, the preparation of an evaluation and the
// guard that gives the caller's value array back on every exit.
#pragma once

#include <cmath>
#include <optional>

#include "library/varcomp/varcomp.h"

namespace vesku {

// Probabilities that a standard normal falls into the seven intervals bounded
// at +-0.38, +-1.14 and +-1.90; point i lies at (i - 3) * 0.76.
inline constexpr int kQuadraturePoints = 7;
inline constexpr double kQuadratureWeights[kQuadraturePoints] = {0.02871656,  0.098426591, 0.224829557,
                                                                 0.296054585, 0.224829557, 0.098426591,
                                                                 0.02871656};
inline constexpr double kQuadratureSpacing = 0.76;
// A sharing proportion at or below this counts as absent.
inline constexpr double kQuasiSharingFloor = 1e-6;

// Puts the caller's value array back into the run state when it goes out of
// scope (an evaluation points rs.values at the second vector).
class ValuesGuard {
public:
    ValuesGuard() : m_values(rs.values) {}
    ~ValuesGuard() { rs.values = m_values; }
    ValuesGuard(const ValuesGuard&) = delete;
    ValuesGuard& operator=(const ValuesGuard&) = delete;

private:
    double* m_values;
};

enum class QuasiPrepare { kReady, kFailed };

// Parameter pass, covariate state, second vector (rs.values points at it on
// return), moments, the conversion to shares at the first evaluation and the
// derived variances c3..c8 in run.quasi.second. remainderChecks: the
// quantitative fit's tests of the remainders.
QuasiPrepare PrepareQuasiEvaluation(VarCompRun& run, bool remainderChecks);
// Lowers the mean and intercept slots of the second vector by the liability
// centre (affection-status mode, for the reports).
void LowerMeansByCentre(QuasiRun& q);
// The relation codes of pedigree p in run.quasi.relationCodes; returns its
// number of members, or -1 when it has more than the table holds or a record
// or a relative pair names a member outside it.
int BuildRelationCodes(VarCompRun& run, int p, bool twinTerms);

// The walk of the quasi callbacks over the sample: the sum over the included
// pedigrees (luk 0) of term(p, N), N the number of individuals; nothing when
// the sample unit is not pedigrees (the models define no other) or at the
// first term of -1e18 or less. before(p) runs ahead of every pedigree,
// excluded ones too; its false ends the walk with nothing.
template <class Term, class Before>
std::optional<double> SumPedigreeTerms(Term&& term, Before&& before) {
    if (rs.transmissionCode != kVcPedigrees) return std::nullopt;
    const int P = rs.ins[0];
    const int N = rs.ins[P + 1];
    double total = 0.0;
    for (int p = 0; p < P; ++p) {
        if (!before(p)) return std::nullopt;
        if (rs.luk[p] != 0) continue;
        const double t = term(p, N);
        if (t <= kFailedLnL) return std::nullopt;
        total += t;
    }
    return total;
}
template <class Term>
std::optional<double> SumPedigreeTerms(Term&& term) {
    return SumPedigreeTerms(term, [](int) { return true; });
}

// A log-likelihood that is not finite is not computable.
inline double FiniteOrFailed(double lnL) { return std::isfinite(lnL) ? lnL : kFailedLnL; }

// The logarithm of a pair's integrated probability; -1e18 below the floor or
// when it is not finite.
inline double LogPairProbability(double L, double floor) {
    return L >= floor && std::isfinite(L) ? std::log(L) : kFailedLnL;
}

// A quasi callback's body: currentLnL := evaluate(run), -1e18 without a run;
// the caller's value array is given back whatever the evaluation pointed
// rs.values at.
template <class Evaluate>
void StoreQuasiLnL(Evaluate&& evaluate) {
    if (rs.varComp == nullptr) {
        rs.currentLnL = kFailedLnL;
        return;
    }
    ValuesGuard guard;
    rs.currentLnL = evaluate(*rs.varComp);
}

}  // namespace vesku
