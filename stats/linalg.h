// Small dense linear algebra, sorting and search for the curve fitting and the imports.
//
// Numeric arrays are 1-based: a vector of n values occupies elements 1..n of n + 1
// doubles; a square matrix of order n is one flat array of n * n + 1 doubles with
// element (i, j) at index n * (i - 1) + j, row after row. Element 0 is never used.
// Stateless; nothing is allocated on the heap.
#pragma once
#include <string>

namespace orv {

// Largest order InvertNormalMatrix accepts (its work matrix is fixed).
inline constexpr int kMaxInvertOrder = 59;

// Solves a * x = b by Gaussian elimination with partial pivoting. a and b are
// overwritten; x receives elements 1..n. False when a pivot is exactly zero (or not a
// number); a, b and x are then partly worked and not to be used.
bool SolveLinearSystem(int n, double* a, double* b, double* x);

// Writes the inverse of a into inverse (same layout) by Gauss-Jordan elimination with
// partial pivoting and returns n. Returns -n, leaving inverse untouched, when a pivot's
// absolute value is 1e-8 or less (or not a number) or when n is outside 1..59.
// a is not changed.
int InvertNormalMatrix(int n, const double* a, double* inverse);

// Determinant of the n x n matrix a, stored row by row from element 0 (not the 1-based
// layout above), by Gaussian elimination with partial pivoting. A pivot whose magnitude is
// below 1e-17 (or not a number) makes the result 0; so does n outside 1..60. a is not
// changed.
inline constexpr int kMaxDeterminantOrder = 60;
double ComputeDeterminant(const double* a, int n);

// Sorts key[1..n] ascending (stable insertion sort) and applies every exchange to
// companion[1..n], tags1[1..n] and, when not null, tags2 and tags3.
void SortWithCompanions(int n, double* key, double* companion, int* tags1, int* tags2, int* tags3);

// Index of name in names[0..count-1], sorted ascending by byte-wise comparison (strcmp
// order, case-sensitive), found by bisection; -1 when absent.
int FindSortedName(const std::string& name, int count, const std::string* names);

}  // namespace orv
