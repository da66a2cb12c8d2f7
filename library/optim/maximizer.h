// Pattern-search maximiser of a log-likelihood over the run state's parameter
// vector (values, steps, limits and estimate flags of vesku::rs).
#pragma once

#include <cstdint>
#include <functional>

#include "library/interface/runstate.h"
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

// ---------------------------------------------------------------------------
// The pieces of the coordinate pattern search, shared by MaximizeLikelihood and
// by searches that run single sweeps of it (the linkage run's re-estimation of
// the segregation parameters between its own iterations).

// Values, steps, limits and estimate flags of one parameter set.
struct SlotArrays {
    double* values = nullptr;
    double* steps = nullptr;
    double* lower = nullptr;
    double* upper = nullptr;
    int32_t* flags = nullptr;
};

// Slots begin..end-1 of one parameter set: the run state's set (fetched anew
// at every access, since a likelihood may point the run state at other vectors
// for a nested fit and back), or fixed arrays.
struct SlotBlock {
    int begin = 0;
    int end = 0;
    const SlotArrays* fixed = nullptr;  // null: the run state's parameter set
    SlotArrays Arrays() const;
};

// Base points of the pattern move, one row per block (indexed by slot).
using PatternBase = double[kMaxSlots];

// Exploratory moves over every estimated slot of the blocks, in order: x - step,
// then x + step with the step reversed and halved, else x restored; a success
// (strictly above best) multiplies the step by 1.5 and raises best. halveFirst
// halves each step before it is tried. True when some move succeeded.
bool ExploreSlots(const SlotBlock* blocks, int blockCount, const Likelihood& likelihood, double& best,
                  bool halveFirst);
// Pattern move from base to 2x - base (kept 1e-10 inside a limit it would
// reach; base := x), then up to nine contractions toward base while not better
// than best; after the tenth every slot returns to base and is evaluated once.
// Returns the last log-likelihood evaluated; `contracted` is true when the move
// found nothing better.
double PatternMove(const SlotBlock* blocks, int blockCount, PatternBase* base, float contractionFactor,
                   const Likelihood& likelihood, double& best, bool& contracted);
// Retires every estimated slot whose step is at most |tolerance x value| or
// 1e-9 (its flag := 0); returns the number of slots still estimated.
int RetireConvergedSlots(const SlotBlock* blocks, int blockCount, float tolerance);

}  // namespace vesku
