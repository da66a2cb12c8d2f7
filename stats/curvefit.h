// Least-squares numerics of the approximation curves: normal equations of the polynomial
// on intervals and of the growth curve, residual sums of every curve kind, and the
// one-dimensional searches that place break points and fit the stochastic curve.
//
// Arrays are 1-based as in stats/linalg.h, except s (interval boundaries s[0..m]),
// deg (terms per interval deg[0..m-1]) and the stochastic parameters p[0..2].
// Points x[1..n], y[1..n], code[1..n] are sorted ascending by x. key 0 takes every
// point, any other key only the points whose code equals it; a point not taken is
// still passed over by the walk through the intervals. Interval j receives the points
// up to and including s[j + 1]; points above s[m] belong to no interval.
//
// Stateless; the searches write their trial values into the caller's arrays.
#pragma once

namespace orv {

// Normal equations (a: N x N, b[1..N]) of the polynomial on intervals; returns m.
// N is 1 + deg[0] + ... + deg[m-1].
int BuildIntervalNormalEquations(int N, double* a, double* b, int m, int n, const double* x,
                                 const double* y, const int* code, const double* s,
                                 const int* deg, int key);

// Normal equations of the growth curve: N = 3 with one interval, 4 or 5 with two.
void BuildGrowthNormalEquations(int N, double* a, double* b, int m, int n, const double* x,
                                const double* y, const int* code, const double* s, int key);

// Residual sums of squares over the taken points; *sum4 (when not null) receives the
// sum of fourth powers of the residuals.
double IntervalResidualSum(const double* c, int m, int n, const double* x, const double* y,
                           const int* code, const double* s, const int* deg, int key,
                           double* sum4);
double GrowthResidualSum(const double* c, int m, int n, const double* x, const double* y,
                         const int* code, const double* s, const int* deg, int key,
                         double* sum4);
// The polynomial on intervals carried back through the transform of curve type `type`
// (1 and 7: e^v + shift - 1; 2: ln v, v floored at 1e-20; 3: c[3] + c[4] / (1 + e^-v);
// other types: v).
double TransformedResidualSum(const double* c, int m, int n, const double* x, const double* y,
                              const int* code, const double* s, const int* deg, int key,
                              int type, double shift, double* sum4);
// Stochastic curve with parameters p[0..2]; of s only s[0] is read.
double StochasticResidualSum(const double* p, int n, const double* x, const double* y,
                             const int* code, const double* s, int key, double* sum4);

// Sum of squared deviations of v[1..n] from their mean; the missing value when n < 1.
double SumOfSquaredDeviations(int n, const double* v);

// Coefficient of x^2 of the parabola through the three points; the missing value when
// two abscissae coincide.
double ParabolaCurvature(double y1, double x1, double y2, double x2, double y3, double x3);

// Searches. a and b are work space for normal equations of order N (order 5 for the
// growth search), c receives the coefficients of every trial fit (the parameter array p
// for the stochastic searches), *se the standard error from the curvature of the
// residual sum (the missing value when it cannot be computed).
// Break points: returns the best boundary s[j + 1], 0 <= j <= m - 2.
double OptimizeBreakPoint(int j, int N, double* a, double* b, int m, int n, const double* x,
                          const double* y, const int* code, double* s, int* deg, int key,
                          double* c, double* se);
double OptimizeGrowthBreakPoint(int j, int N, double* a, double* b, int m, int n,
                                const double* x, const double* y, const int* code, double* s,
                                int* deg, int key, double* c, double* se);
// s[j] is placed afresh by OptimizeBreakPoint for every trial of s[j + 1]; j >= 1.
double OptimizeBreakPointPair(int j, int N, double* a, double* b, int m, int n,
                              const double* x, const double* y, const int* code, double* s,
                              int* deg, int key, double* c, double* se);
// Stochastic curve: return the best residual sum and leave the best p[1], p[0] or p[2]
// in p. Each p[1] trial runs a full p[0] search, each p[0] trial a full p[2] search.
double OptimizeStochasticParam2(int j, int N, double* a, double* b, int m, int n,
                                const double* x, const double* y, const int* code, double* s,
                                int* deg, int key, double* p, double* se);
double OptimizeStochasticParam1(int j, int N, double* a, double* b, int m, int n,
                                const double* x, const double* y, const int* code, double* s,
                                int* deg, int key, double* p, double* se);
double OptimizeStochasticParam3(int j, int N, double* a, double* b, int m, int n,
                                const double* x, const double* y, const int* code, double* s,
                                int* deg, int key, double* p, double* se);

}  // namespace orv
