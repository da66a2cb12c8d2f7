// What the quasi-variance-component callbacks (the pairwise fit, the
// latent-factor likelihood of its standard errors and the bivariate form)
// share: the seven-point quadrature, the preparation of an evaluation and the
// guard that gives the caller's value array back on every exit.
#pragma once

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
// The relation codes of pedigree p (n members) in run.quasi.relationCodes;
// false when a record or a relative pair names a member outside the pedigree.
bool BuildRelationCodes(VarCompRun& run, int p, int n, bool twinTerms);

}  // namespace vesku
