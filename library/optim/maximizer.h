// Pattern-search maximiser of a log-likelihood over the run state's parameter
// vector (values, steps, limits and estimate flags of vesku::rs).
#pragma once

#include <cstdint>

#include "library/interface/vesku_dll.h"

namespace vesku {

// Maximises the likelihood over slots 0..n-1 (n <= 60) in place.
// mode 0: every report carries the iteration code -1; 1: the iteration count;
// 2: the iteration count, with rs.reportValues / rs.reportSteps shown to the
// progress callback. Returns 0 finished, 1 stopped through the status word,
// 2 log-likelihood not computable (start |L| >= 1e16, or end below -1e15).
int MaximizeLikelihood(int n, float contractionFactor, float tolerance, int iterationLimit,
                       int mode, LikelihoodFn likelihood, OptimProgressFn progress,
                       void* userData, int32_t* status);

// One evaluation: calls likelihood(first, 0, 0) and returns rs.currentLnL; a
// result that is not finite is stored and returned as -1e18.
double EvaluateLikelihood(LikelihoodFn likelihood, int32_t first);

}  // namespace vesku
