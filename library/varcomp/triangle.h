// The triangle series (model code 18): nested single-trait, pair and
// trivariate fits of two or three standardised traits, decided by
// likelihood-ratio tests; and its likelihoods, one routine generic in the
// number of trait blocks.
#pragma once

#include <cstdint>

#include "library/varcomp/varcomp.h"

namespace vesku {

// Result rows of the series: 16 floats a row; at most 17 rows for two traits
// and 35 for three (the caller's array has exactly that many).
inline constexpr int kTriangleColumns = VESKU_TRIANGLE_COLUMNS;
inline constexpr int kTriangleRows2 = VESKU_TRIANGLE_ROWS_TWO_TRAITS;
inline constexpr int kTriangleRows3 = VESKU_TRIANGLE_ROWS_THREE_TRAITS;

// The log-likelihood of the current values with k trait blocks (1, 2 or 3):
// the sum over the pedigrees of the multivariate normal log-density of the
// measured values; -1e18 when it cannot be computed.
double TriangleLikelihood(VarCompRun& run, int blocks);
void TriangleUnivariateLikelihood(int32_t, int32_t, int32_t);
void TrianglePairLikelihood(int32_t, int32_t, int32_t);
void TriangleTrivariateLikelihood(int32_t, int32_t, int32_t);

// Within-trait values of block b from proportions a and c.
void SetTriangleWithin(TriangleState& t, int block, double a, double c);

// The fit the series makes (a maximisation over n slots); replaceable so a
// test can script each fit's result. Returns the maximiser's code.
using TriangleFitFn = int (*)(int n, int iterationLimit, LikelihoodFn likelihood, OptimProgressFn progress,
                              void* userData, int32_t* status);
// Installs a fit (null restores the maximiser); returns the previous one.
TriangleFitFn SetTriangleFit(TriangleFitFn fit);

// The pause before the first fit (30 ms); replaceable so scripted series run
// without it. Null restores the pause; returns the previous one.
using TriangleWaitFn = void (*)();
TriangleWaitFn SetTriangleWait(TriangleWaitFn wait);

// Writes one result row: 16 floats cleared, values[0..count-1] at columns
// offset.., the log-likelihood in column 15; returns row + 1.
int WriteTriangleRow(int count, int row, int offset, float* rows, const double* lnL);

}  // namespace vesku
