// Determinant and inverse of the leading n x n block of a fixed-stride matrix
// (rows of 60 doubles, or 90 for the trivariate models).
#pragma once

namespace vesku {

// Gaussian elimination with partial pivoting on a copy; 0 when a pivot is at
// most 1e-18 in magnitude (or the copy cannot be allocated). a is unchanged.
double MatrixDeterminant(const double* a, int n);
double MatrixDeterminant90(const double* a, int n);

// Gauss-Jordan inverse of a into b: returns n on success, -n when a pivot is
// at most 1e-10 in magnitude (b unchanged) or the work array cannot be
// allocated (after the library's out-of-memory message).
int InvertMatrix(const double* a, double* b, int n);
int InvertMatrix90(const double* a, double* b, int n);

}  // namespace vesku
