// P-values of chi-square, F(2, n) and Student t statistics from short quantile tables
// with linear interpolation, and a correlation coefficient from accumulated sums.
//
// Every function is stateless, allocates nothing and may be called from any thread.
// A p-value that cannot be computed is the float missing value (orv::kMissingFloat);
// a correlation that cannot be computed is -2 (callers use a correlation only when it
// is at least -1).
#pragma once

namespace orv {

// Probability that a chi-square variable with df (1..100) degrees of freedom exceeds x.
float ChiSquarePValue(int df, float x);

// Probability that an F variable with 2 and n (>= 1) degrees of freedom exceeds x.
float FTest2PValue(int n, float x);

// Probability that |T| exceeds x for Student's t with df (>= 1) degrees of freedom;
// x is the absolute value of the statistic.
float StudentTPValue(int df, float x);

// Two-tailed p-value of a correlation r estimated from n pairs.
float CorrelationPValue(int n, double r);

// Correlation of n pairs from sums[5] = {Sx, Sy, Sxx, Syy, Sxy}. mode 1: intraclass
// (double-entry) correlation; any other mode: product-moment correlation.
float CorrelationFromSums(const float sums[5], int n, int mode);

}  // namespace orv
