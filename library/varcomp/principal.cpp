// The principal phenotype: the linear combination of up to ten traits whose
// univariate variance-component fit gives one chosen component the largest
// share of the total variance. A first pass fits each trait alone; a second
// pass maximises, over the trait coefficients, that share in a fresh fit of
// the standardised combination (each evaluation of the second pass is itself
// a maximisation); standard errors of the final fit close the run.
#include <algorithm>
#include <cmath>
#include <vector>

#include "library/optim/maximizer.h"
#include "library/optim/stderrors.h"
#include "library/varcomp/varcomp.h"

namespace vesku {

namespace {

constexpr int kFitSlots = 10;    // slots 0..9: means and components
// Ten slots give a packed lower triangle of 10 · 11 / 2 = 55 values; only these are copied out of
// the 100-entry correlation buffer.
constexpr int kPackedErrors = 55;  // packed lower triangle of 10 slots
// Each output row holds the ten fitted slots and then the trait's log-likelihood at index 10, so
// row t starts at 11 · t; for example, trait 2's log-likelihood lands at output[32].
constexpr int kRowWidth = 11;

// Points the maximiser at the caller's 60-slot vectors.
void UseCallerVectors(const VarCompRun& run) {
    // Undoes UseCoefficientVectors, so the nested fit, the error estimation and the reports work
    // on the caller's vectors; it must run after each use of the coefficient vectors.
    rs.values = run.callerValues;
    rs.steps = run.callerSteps;
    rs.estimateFlags = run.callerFlags;
    rs.lowerLimits = run.callerLower;
    rs.upperLimits = run.callerUpper;
}

// Points the maximiser at the coefficients, held inside [-1, 1].
void UseCoefficientVectors(VarCompRun& run) {
    rs.values = run.coefficient;
    rs.steps = run.coefficientStep;
    rs.estimateFlags = run.coefficientFlag;
    rs.lowerLimits = run.coefficientLower;
    rs.upperLimits = run.coefficientUpper;
}

// Scores the current coefficients as the standardised combination's refitted share of component g.
// Returns kFailedLnL for a coefficient outside [-1, 1], fewer than two measured individuals, a
// constant or non-finite combination, or a failed nested fit.
double Objective(VarCompRun& run) {
    for (int j = 0; j < kVcMaxTraits; ++j)
        if (run.coefficient[j] < -1.0 || run.coefficient[j] > 1.0) return kFailedLnL;
    // N is the end of the last pedigree's individuals and the row length of the trait-major
    // traitMatrix, where trait t of individual i sits at t * N + i.
    const int N = rs.ins[rs.ins[0] + 1];
    const int K = rs.modelRows;
    long long n = 0;
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < N; ++i) {
        rs.dat[i] = 0.0f;
        for (int t = 0; t < K; ++t) {
            const float x = rs.traitMatrix[static_cast<size_t>(t) * N + i];
            // A value missing for any trait makes the individual's combination missing; the break
            // stops the sum there.
            if (x >= rs.missingCode) {
                rs.dat[i] = rs.missingCode;
                break;
            }
            rs.dat[i] += run.coefficient[t] * x;
        }
        if (rs.dat[i] < rs.missingCode) {
            ++n;
            sum += rs.dat[i];
            squares += static_cast<double>(rs.dat[i]) * rs.dat[i];
        }
    }
    if (n < 2) return kFailedLnL;
    const double mean = sum / n;
    // Variance from sums with divisor n - 1; for example, values 1, 2, 3 give squares 14 and sum
    // 6, so (14 - 36 / 3) / 2 = 1.
    const double variance = (squares - sum * sum / n) / (n - 1);
    // A constant combination (every coefficient 0, or traits that cancel)
    // has nothing to standardise.
    if (!(variance > 0.0) || !std::isfinite(variance)) return kFailedLnL;
    const double sd = std::sqrt(variance);
    // Standardising to mean 0 and sd 1 makes the fitted components comparable between coefficient
    // vectors.
    for (int i = 0; i < N; ++i)
        if (rs.dat[i] < rs.missingCode) rs.dat[i] = static_cast<float>((rs.dat[i] - mean) / sd);

    UseCallerVectors(run);
    // Every evaluation restarts the ten fit slots from the first-pass starting point, so its
    // result does not depend on the previous evaluation; the coefficient slots get c / sd, the
    // combination's weights on the raw traits.
    for (int j = 0; j < kFitSlots; ++j) {
        rs.values[j] = run.startValue[j];
        rs.steps[j] = run.startStep[j];
        rs.estimateFlags[j] = run.startFlag[j];
        rs.values[kVcPpCoefficient + j] = run.coefficient[j] / sd;
        rs.steps[kVcPpCoefficient + j] = run.coefficientStep[j];
    }
    const int code = MaximizeLikelihood(kFitSlots, rs.contractionFactor, rs.tolerance, rs.nestedIterationLimit, 0,
                                        VarCompLikelihood, rs.nestedProgressFn, rs.nestedUserData,
                                        rs.nestedStatusWord);
    const double* v = rs.values;
    // Share example: additive 0.6, residual 0.4 and the other three 0 give T = 1, so choosing the
    // additive component gives a share of 0.6.
    const double T = v[kVcAdditive] + v[kVcSpouse] + v[kVcHousehold] + v[kVcSibling] + v[kVcResidual];
    const double share = v[rs.modelOption4] / T;
    // The swap back happens before any return, so the outer maximiser always gets its coefficient
    // vectors back, whether the fit failed or not.
    UseCoefficientVectors(run);
    if (code != 0 || T == 0.0 || !std::isfinite(share)) return kFailedLnL;
    return share;
}

}  // namespace

void PrincipalPhenotypeLikelihood(int32_t, int32_t, int32_t) {
    // The outer maximiser's callback: the share stands in as the value to maximise, and a run that
    // is not set gives kFailedLnL.
    rs.currentLnL = rs.varComp != nullptr ? Objective(*rs.varComp) : kFailedLnL;
}

}  // namespace vesku

using vesku::rs;

extern "C" {

// Returns 2 on unusable arguments, 1 when the run scope fails, a non-zero maximiser code from
// either pass, and 0 otherwise; output must hold K rows of 11 floats.
int32_t PrincipalPhenotype(int32_t n, int32_t iterationLimit, int32_t /*mode*/, OptimProgressFn progress,
                           void* userData, int32_t* status, double* lnL, int32_t* relativePairCounts,
                           RelativePair** relativePairLists, int32_t* twinCodes, float* output) {
    using namespace vesku;
    const int K = rs.modelRows;
    const int g = rs.modelOption4;
    if (output == nullptr || rs.traitMatrix == nullptr || K < 1 || K > kVcMaxTraits || g < kVcAdditive ||
        g > kVcResidual)
        return 2;
    VarCompScope scope;
    if (!scope.ok()) return 1;
    VarCompRun& run = scope.run();
    rs.nestedProgressFn = progress;
    rs.nestedUserData = userData;
    rs.nestedStatusWord = status;
    rs.nestedIterationLimit = iterationLimit;
    VarCompFirstSteps(run, lnL, relativePairCounts, relativePairLists, twinCodes, true);

    // These pointers are kept because UseCoefficientVectors replaces rs's vectors during the
    // second pass.
    run.callerValues = rs.values;
    run.callerSteps = rs.steps;
    run.callerFlags = rs.estimateFlags;
    run.callerLower = rs.lowerLimits;
    run.callerUpper = rs.upperLimits;
    // All coefficient flags start at 0; the first pass sets them to 1 only for the K traits, so
    // the second pass estimates just those coefficients within [-1, 1].
    for (int j = 0; j < kFitSlots; ++j) {
        run.startValue[j] = rs.values[j];
        run.startStep[j] = rs.steps[j];
        run.startFlag[j] = rs.estimateFlags[j];
        run.coefficient[j] = rs.values[kVcPpCoefficient + j];
        run.coefficientStep[j] = rs.steps[kVcPpCoefficient + j];
        run.coefficientFlag[j] = 0;
        run.coefficientLower[j] = -1.0;
        run.coefficientUpper[j] = 1.0;
    }
    auto restoreStart = [&]() {
        for (int j = 0; j < kFitSlots; ++j) {
            rs.values[j] = run.startValue[j];
            rs.steps[j] = run.startStep[j];
            rs.estimateFlags[j] = run.startFlag[j];
        }
    };

    // First pass: each trait by itself.
    const int N = rs.ins[rs.ins[0] + 1];
    // Because best starts at 0, only a positive component can pick a trait; if none is positive,
    // the coefficients keep the caller's values.
    float best = 0.0f;
    int bestTrait = -1;
    for (int t = 0; t < K; ++t) {
        run.coefficientFlag[t] = 1;
        // The fit reads rs.dat, so trait t's row is copied there first.
        std::copy(rs.traitMatrix + static_cast<size_t>(t) * N, rs.traitMatrix + static_cast<size_t>(t + 1) * N,
                  rs.dat);
        const int code = MaximizeLikelihood(n, rs.contractionFactor, rs.tolerance, iterationLimit, 1,
                                            VarCompLikelihood, progress, userData, status);
        // A failure in the first pass returns at once, leaving the rows of later traits unwritten.
        if (code != 0) return code;
        if (best < rs.values[g]) {
            best = static_cast<float>(rs.values[g]);
            bestTrait = t;
        }
        for (int j = 0; j < kFitSlots; ++j) output[kRowWidth * t + j] = static_cast<float>(rs.values[j]);
        restoreStart();
        output[kRowWidth * t + kFitSlots] = lnL != nullptr ? static_cast<float>(*lnL) : 0.0f;
    }
    // The second pass starts from the best single trait; for example, with K = 3 and best trait 1
    // the coefficients are (0, 1, 0).
    if (bestTrait >= 0) {
        for (int t = 0; t < K; ++t) run.coefficient[t] = 0.0;
        run.coefficient[bestTrait] = 1.0;
    }

    // Second pass: the coefficients; the reports show the current fit.
    rs.reportValues = run.callerValues;
    rs.reportSteps = run.callerSteps;
    UseCoefficientVectors(run);
    const int code = MaximizeLikelihood(K, rs.contractionFactor, rs.tolerance, iterationLimit, 2,
                                        PrincipalPhenotypeLikelihood, progress, userData, status);
    UseCallerVectors(run);
    if (code != 0) return code;
    // The first twenty slots are saved so that a failed error estimation can put them back.
    double savedValues[2 * kFitSlots], savedSteps[2 * kFitSlots];
    std::copy(rs.values, rs.values + 2 * kFitSlots, savedValues);
    std::copy(rs.steps, rs.steps + 2 * kFitSlots, savedSteps);
    for (int j = 0; j < kFitSlots; ++j) rs.estimateFlags[j] = run.startFlag[j];

    // Standard errors of the final fit, into buffers of the run's own.
    double se[kFitSlots];
    double correlations[kFitSlots * kFitSlots];
    std::fill(se, se + kFitSlots, -9999.0);
    std::fill(correlations, correlations + kFitSlots * kFitSlots, -9999.0);
    // The registered error outputs are swapped for local buffers during the estimation; they are
    // filled only when it succeeds.
    double* registeredErrors = rs.stdErrorOut;
    double* registeredCorrelations = rs.errorCorrelationOut;
    rs.stdErrorOut = se;
    rs.errorCorrelationOut = correlations;
    std::vector<double> matrix(static_cast<size_t>(kMaxSlots) * kMaxSlots, 0.0);
    const int errors = EstimateErrors(1, kFitSlots, se, matrix.data(), status, progress, userData, lnL,
                                      VarCompLikelihood);
    rs.stdErrorOut = registeredErrors;
    rs.errorCorrelationOut = registeredCorrelations;
    if (errors == 0) {
        if (rs.stdErrorOut != nullptr) std::copy(se, se + kFitSlots, rs.stdErrorOut);
        if (rs.errorCorrelationOut != nullptr)
            std::copy(correlations, correlations + kPackedErrors, rs.errorCorrelationOut);
    } else {
        // A stop leaves the status word set: the caller asked for it.
        std::copy(savedValues, savedValues + 2 * kFitSlots, rs.values);
        std::copy(savedSteps, savedSteps + 2 * kFitSlots, rs.steps);
    }
    // The closing report is sent only when both the callback and its user data are given.
    if (progress != nullptr && userData != nullptr)
        progress(userData, rs.values, rs.steps, lnL != nullptr ? *lnL : 0.0, -100, status);
    // Returns 0 even when the error estimation fails; in that case the saved slots have been
    // restored.
    return 0;
}

}  // extern "C"
