// Exports of the univariate variance-component model (code 9, standard errors
// code 10) and of the quasi-variance-component model (code 15): the fit
// (VarianceComponent) and its standard errors (VarianceCompErr).
#include <algorithm>
#include <vector>

#include "library/optim/maximizer.h"
#include "library/optim/stderrors.h"
#include "library/varcomp/latent.h"
#include "library/varcomp/varcomp.h"

using vesku::rs;

extern "C" {

// Fits the univariate or quasi variance-component model by maximum likelihood (VarianceComponent)
// and estimates its standard errors (VarianceCompErr). Each export opens a scoped run, applies the
// common first steps, and for the quasi model code builds the affection status and swaps in the
// quasi likelihood before calling the maximizer or the error estimator. After a successful fit,
// the first export writes per-member residuals and the sharing values back into the slot array.
int32_t VarianceComponent(int32_t n, int32_t iterationLimit, int32_t /*mode*/, OptimProgressFn progress,
                          void* userData, int32_t* status, double* lnL, int32_t* relativePairCounts,
                          RelativePair** relativePairLists, int32_t* twinCodes, float* residualOut) {
    vesku::VarCompScope scope;
    // When the scope cannot be set up, the export returns 1 before touching any state.
    if (!scope.ok()) return 1;
    vesku::VarCompRun& run = scope.run();
    vesku::VarCompFirstSteps(run, lnL, relativePairCounts, relativePairLists, twinCodes, false);
    LikelihoodFn likelihood = vesku::VarCompLikelihood;
    int mode = 1;
    const bool quasi = rs.modelCode == vesku::kVcQuasi;
    vesku::QuasiRun& q = run.quasi;
    if (quasi) {
        rs.errorRestartFlag = 0;
        likelihood = vesku::QuasiVCLikelihood;
        if (!vesku::BuildAffectionStatus(q, rs.modelOption1 == 1)) return 1;
        // The quasi run works on its own copy of all slots, and the reported values point at that
        // copy, so the maximizer runs in mode 2.
        std::copy(rs.values, rs.values + vesku::kMaxSlots, q.second);
        rs.reportValues = q.second;
        rs.reportSteps = rs.steps;
        mode = 2;
    }
    const int code = vesku::MaximizeLikelihood(n, rs.contractionFactor, rs.tolerance, iterationLimit, mode,
                                               likelihood, progress, userData, status);
    // Residuals are written only when the caller passed a buffer and the maximizer returned 0.
    if (residualOut != nullptr && code == 0) {
        // ins[ins[0] + 1] is the offset just past the last pedigree, which is the total member
        // count.
        const int N = rs.ins[rs.ins[0] + 1];
        for (int i = 0; i < N; ++i) {
            // A missing trait value stays at the missing code; any other value becomes the
            // observed value minus its expected value.
            residualOut[i] = rs.dat[i] >= rs.missingCode
                                 ? rs.missingCode
                                 : static_cast<float>(rs.dat[i] - vesku::ExpectedTraitValue(i));
        }
        for (int k = 0; k < vesku::kComponentCount; ++k) rs.values[vesku::kVcSharingOut + k] = run.sharing[k];
        // With affection, the component slots kVcAdditive through kVcTwin are copied back from the
        // quasi copy into the shared values.
        if (quasi && q.affection)
            std::copy(q.second + vesku::kVcAdditive, q.second + vesku::kVcTwin + 1, rs.values + vesku::kVcAdditive);
    }
    return code;
}

int32_t VarianceCompErr(int32_t n, int32_t /*iterationLimit*/, int32_t /*mode*/, OptimProgressFn progress,
                        void* userData, int32_t* status, double* lnL, int32_t* relativePairCounts,
                        RelativePair** relativePairLists, int32_t* twinCodes) {
    vesku::VarCompScope scope;
    if (!scope.ok()) return 1;
    vesku::VarCompRun& run = scope.run();
    vesku::VarCompFirstSteps(run, lnL, relativePairCounts, relativePairLists, twinCodes, false);
    LikelihoodFn likelihood = vesku::VarCompLikelihood;
    int mode = 1;
    if (rs.modelCode == vesku::kVcQuasi) {
        likelihood = vesku::QuasiVCErrorLikelihood;
        vesku::QuasiRun& q = run.quasi;
        if (!vesku::BuildAffectionStatus(q, rs.modelOption1 == 1)) return 1;
        // Unlike the fit, the copy and mode 2 are used here only when an affection status exists.
        if (q.affection) {
            std::copy(rs.values, rs.values + vesku::kMaxSlots, q.second);
            rs.reportValues = q.second;
            rs.reportSteps = rs.steps;
            mode = 2;
        }
    }
    std::vector<double> matrix(static_cast<size_t>(vesku::kMaxSlots) * vesku::kMaxSlots, 0.0);
    std::vector<double> ownErrors;
    double* seOut = rs.stdErrorOut;
    // Without a caller buffer, a local vector receives the errors and is dropped on return.
    if (seOut == nullptr) {
        ownErrors.assign(vesku::kMaxSlots, 0.0);
        seOut = ownErrors.data();
    }
    int32_t savedFlags[vesku::kMaxSlots];
    // The estimate flags are saved and restored around the estimation, but the tightened tolerance
    // stays in place afterwards.
    std::copy(rs.estimateFlags, rs.estimateFlags + vesku::kMaxSlots, savedFlags);
    rs.tolerance = 1e-7f;
    const int code =
        vesku::EstimateErrors(mode, n, seOut, matrix.data(), status, progress, userData, lnL, likelihood);
    std::copy(savedFlags, savedFlags + vesku::kMaxSlots, rs.estimateFlags);
    return code;
}

}  // extern "C"
