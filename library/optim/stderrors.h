// Standard errors of the estimates at a maximum, from finite second
// differences of the log-likelihood.
#pragma once

#include <cstdint>

#include "library/interface/vesku_dll.h"
#include "library/optim/maximizer.h"

namespace vesku {

// Standard errors over slots 0..n-1 (n <= 60). mode is the maximiser mode of
// the run (1 or 2, selecting the report form; 0 reports -1 and makes no final
// report). seOut gets the standard error of every slot (-1.0 when not
// estimated); rs.errorCorrelationOut the packed correlations of the estimated
// pairs; matrix (rows of 60 doubles) the inverse second-derivative matrix and
// then the correlations. Returns 0 done; 1 no work storage, start at or below
// -1e17, or stopped; 2 nothing to estimate, matrix not invertible, or a
// restart of the maximiser ended with 2; 3 not settled within 100 cycles.
int EstimateErrors(int mode, int n, double* seOut, double* matrix, int32_t* status,
                   OptimProgressFn progress, void* userData, double* lnLOut,
                   const Likelihood& likelihood);
int EstimateErrors(int mode, int n, double* seOut, double* matrix, int32_t* status,
                   OptimProgressFn progress, void* userData, double* lnLOut,
                   LikelihoodFn likelihood);

// The same procedure with the segregation constants over the first 30 slots
// (n is not used), in mode 1. The likelihood is the segregation likelihood;
// it is passed in so that this routine does not depend on the segregation code.
// Any restart of the maximiser that does not end with 0 gives 2.
int EstimateSegrErrors(int n, double* seOut, double* matrix, int32_t* status,
                       OptimProgressFn progress, void* userData, double* lnLOut,
                       const Likelihood& likelihood);
int EstimateSegrErrors(int n, double* seOut, double* matrix, int32_t* status,
                       OptimProgressFn progress, void* userData, double* lnLOut,
                       LikelihoodFn likelihood);

}  // namespace vesku
