// Exports of the univariate variance-component model: the fit
// (VarianceComponent) and its standard errors (VarianceCompErr). The
// quasi-variance-component model (code 15) is not available yet: both exports
// answer it with 2 (likelihood not computable) and change nothing.
#include <algorithm>
#include <vector>

#include "library/optim/maximizer.h"
#include "library/optim/stderrors.h"
#include "library/varcomp/varcomp.h"

using vesku::rs;

extern "C" {

int32_t VarianceComponent(int32_t n, int32_t iterationLimit, int32_t /*mode*/, OptimProgressFn progress,
                          void* userData, int32_t* status, double* lnL, int32_t* relativePairCounts,
                          RelativePair** relativePairLists, int32_t* twinCodes, float* residualOut) {
    if (rs.modelCode == vesku::kVcQuasi) return 2;
    vesku::VarCompScope scope;
    if (!scope.ok()) return 1;
    vesku::VarCompRun& run = scope.run();
    vesku::VarCompFirstSteps(run, lnL, relativePairCounts, relativePairLists, twinCodes, false);
    const int code = vesku::MaximizeLikelihood(n, rs.contractionFactor, rs.tolerance, iterationLimit, 1,
                                               vesku::VarCompLikelihood, progress, userData, status);
    if (residualOut != nullptr && code == 0) {
        const int N = rs.ins[rs.ins[0] + 1];
        for (int i = 0; i < N; ++i) {
            residualOut[i] = rs.dat[i] >= rs.missingCode
                                 ? rs.missingCode
                                 : static_cast<float>(rs.dat[i] - vesku::ExpectedTraitValue(i));
        }
        for (int k = 0; k < vesku::kComponentCount; ++k) rs.values[vesku::kVcSharingOut + k] = run.sharing[k];
    }
    return code;
}

int32_t VarianceCompErr(int32_t n, int32_t /*iterationLimit*/, int32_t /*mode*/, OptimProgressFn progress,
                        void* userData, int32_t* status, double* lnL, int32_t* relativePairCounts,
                        RelativePair** relativePairLists, int32_t* twinCodes) {
    if (rs.modelCode == vesku::kVcQuasi) return 2;
    vesku::VarCompScope scope;
    if (!scope.ok()) return 1;
    vesku::VarCompFirstSteps(scope.run(), lnL, relativePairCounts, relativePairLists, twinCodes, false);
    std::vector<double> matrix(static_cast<size_t>(vesku::kMaxSlots) * vesku::kMaxSlots, 0.0);
    std::vector<double> ownErrors;
    double* seOut = rs.stdErrorOut;
    if (seOut == nullptr) {
        ownErrors.assign(vesku::kMaxSlots, 0.0);
        seOut = ownErrors.data();
    }
    int32_t savedFlags[vesku::kMaxSlots];
    std::copy(rs.estimateFlags, rs.estimateFlags + vesku::kMaxSlots, savedFlags);
    rs.tolerance = 1e-7f;
    const int code = vesku::EstimateErrors(1, n, seOut, matrix.data(), status, progress, userData, lnL,
                                           vesku::VarCompLikelihood);
    std::copy(savedFlags, savedFlags + vesku::kMaxSlots, rs.estimateFlags);
    return code;
}

}  // extern "C"
