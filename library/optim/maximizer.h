// Pattern-search maximiser of a log-likelihood over the run state's parameter
// vector (values, steps, limits and estimate flags of vesku::rs).
#pragma once

#include <cstdint>
#include <functional>

#include "library/interface/vesku_dll.h"

namespace vesku {

// A likelihood with whatever it reads bound in: called with the evaluation
// flag, it leaves the log-likelihood in rs.currentLnL (-1e18 when it cannot be
// computed). The exports bind their run's context into it; a plain
// LikelihoodFn is called with (flag, 0, 0).
using Likelihood = std::function<void(int32_t first)>;

// Maximises the likelihood over slots 0..n-1 (n <= 60) in place.
// mode 0: every report carries the iteration code -1; 1: the iteration count;
// 2: the iteration count, with rs.reportValues / rs.reportSteps shown to the
// progress callback. Returns 0 finished, 1 stopped through the status word,
// 2 log-likelihood not computable (start |L| >= 1e16, or end below -1e15).
// The maximiser knows nothing of the model: what a likelihood needs for its
// whole run (work vectors, member lists) belongs to the caller's run.
int MaximizeLikelihood(int n, float contractionFactor, float tolerance, int iterationLimit,
                       int mode, const Likelihood& likelihood, OptimProgressFn progress,
                       void* userData, int32_t* status);
int MaximizeLikelihood(int n, float contractionFactor, float tolerance, int iterationLimit,
                       int mode, LikelihoodFn likelihood, OptimProgressFn progress,
                       void* userData, int32_t* status);

// One evaluation: calls likelihood(first) and returns rs.currentLnL; a result
// that is not finite is stored and returned as -1e18.
double EvaluateLikelihood(const Likelihood& likelihood, int32_t first);
double EvaluateLikelihood(LikelihoodFn likelihood, int32_t first);

// A LikelihoodFn as a Likelihood.
Likelihood Bind(LikelihoodFn likelihood);

}  // namespace vesku
