/*
 * Dense elimination routines and two helpers over the 1-based flat layout, sharing no state.
 * SolveLinearSystem eliminates forward with row swaps, then back-substitutes. InvertNormalMatrix
 * runs Gauss-Jordan on [A | I] in a fixed stack matrix. ComputeDeterminant copies a 0-based matrix
 * and multiplies its pivots. SortWithCompanions and FindSortedName stand apart from the solvers.
 */
#include "stats/linalg.h"

#include <cmath>
#include <utility>

namespace orv {

bool SolveLinearSystem(int n, double* a, double* b, double* x) {
    // Maps 1-based row i, column j to the flat array; with n = 3, A(2, 1) is a[4].
    auto A = [a, n](int i, int j) -> double& { return a[n * (i - 1) + j]; };
    for (int s = 1; s <= n; ++s) {
        // Partial pivoting: the first row with the strictly largest square wins.
        int p = s;
        // Squares stand in for absolute values; on a tie the upper row stays pivot.
        double best = A(s, s) * A(s, s);
        for (int q = s + 1; q <= n; ++q) {
            const double sq = A(q, s) * A(q, s);
            if (sq > best) {
                best = sq;
                p = q;
            }
        }
        if (p != s) {
            for (int c = s; c <= n; ++c) std::swap(A(s, c), A(p, c));
            // b swaps with the rows of a so the system keeps its solution; columns before s are
            // already zero in both rows.
            std::swap(b[s], b[p]);
        }
        const double pivot = A(s, s);
        if (pivot == 0.0 || std::isnan(pivot)) return false;
        for (int q = s + 1; q <= n; ++q) {
            const double f = A(q, s) / pivot;
            A(q, s) = 0.0;
            b[q] -= f * b[s];
            for (int c = s + 1; c <= n; ++c) A(q, c) -= f * A(s, c);
        }
    }
    // Once x[s] is known its term leaves every right-hand side above, so each row needs only one
    // division by its diagonal.
    for (int s = n; s >= 1; --s) {
        x[s] = b[s] / A(s, s);
        for (int q = s - 1; q >= 1; --q) b[q] -= x[s] * A(q, s);
    }
    return true;
}

int InvertNormalMatrix(int n, const double* a, double* inverse) {
    // With n = 0 the returned -n is 0.
    if (n < 1 || n > kMaxInvertOrder) return -n;
    // [A | I] in rows 1..n, columns 1..2n; row 0 and column 0 unused.
    double W[kMaxInvertOrder + 1][2 * kMaxInvertOrder + 2];
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            W[i][j] = a[n * (i - 1) + j];
            W[i][n + j] = 0.0;
        }
        W[i][n + i] = 1.0;
    }
    for (int s = 1; s <= n; ++s) {
        int r = s;
        double best = std::fabs(W[s][s]);
        for (int q = s + 1; q <= n; ++q) {
            if (std::fabs(W[q][s]) > best) {
                best = std::fabs(W[q][s]);
                r = q;
            }
        }
        // A near-singular normal matrix: its fit cannot be trusted; refuse it.
        if (!(best > 1e-8)) return -n;
        if (r != s)
            for (int j = s; j <= 2 * n; ++j) std::swap(W[s][j], W[r][j]);
        const double inv = 1.0 / W[s][s];
        // Row s is scaled but its diagonal is left unscaled; later steps read only columns right
        // of it.
        for (int j = s + 1; j <= 2 * n; ++j) W[s][j] *= inv;
        for (int q = s + 1; q <= n; ++q) {
            const double f = W[q][s];
            for (int j = s + 1; j <= 2 * n; ++j) W[q][j] -= f * W[s][j];
        }
    }
    // For each right-hand column, rows are finished bottom-up, each subtracting the already final
    // rows below weighted by its scaled upper entries.
    for (int j = n + 1; j <= 2 * n; ++j) {
        for (int q = n - 1; q >= 1; --q) {
            double sum = 0.0;
            for (int k = q + 1; k <= n; ++k) sum += W[k][j] * W[q][k];
            W[q][j] -= sum;
        }
    }
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) inverse[n * (i - 1) + j] = W[i][n + j];
    return n;
}

void SortWithCompanions(int n, double* key, double* companion, int* tags1, int* tags2, int* tags3) {
    for (int i = 2; i <= n; ++i) {
        // Strict comparison stops at equal keys, keeping them in order.
        for (int j = i; j > 1 && key[j] < key[j - 1]; --j) {
            std::swap(key[j], key[j - 1]);
            std::swap(companion[j], companion[j - 1]);
            std::swap(tags1[j], tags1[j - 1]);
            if (tags2) std::swap(tags2[j], tags2[j - 1]);
            if (tags3) std::swap(tags3[j], tags3[j - 1]);
        }
    }
}

int FindSortedName(const std::string& name, int count, const std::string* names) {
    // std::string compares bytes as unsigned char, the order of strcmp.
    if (count < 1 || names == nullptr) return -1;
    // Names outside the first and last entries return without bisection.
    if (name < names[0] || name > names[count - 1]) return -1;
    int lo = 0;
    int hi = count;
    int found = -1;
    // Narrows the candidate range [lo, hi); with count = 1 the loop is skipped and lo = 0 is
    // checked below.
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        const int cmp = name.compare(names[mid]);
        if (cmp > 0) {
            lo = mid + 1;
        } else if (cmp < 0) {
            hi = mid;
        } else {
            found = mid;
            break;
        }
    }
    if (lo < count && names[lo] == name) return lo;
    return found;
}

double ComputeDeterminant(const double* a, int n) {
    if (a == nullptr || n < 1 || n > kMaxDeterminantOrder) return 0.0;
    double m[kMaxDeterminantOrder][kMaxDeterminantOrder];
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m[i][j] = a[i * n + j];
    double det = 1.0;
    for (int k = 0; k < n; ++k) {
        int pivot = k;
        for (int i = k + 1; i < n; ++i)
            if (std::fabs(m[i][k]) > std::fabs(m[pivot][k])) pivot = i;
        // A pivot that is not a number fails the test too.
        if (!(std::fabs(m[pivot][k]) >= 1e-17)) return 0.0;
        if (pivot != k) {
            for (int j = 0; j < n; ++j) std::swap(m[k][j], m[pivot][j]);
            det = -det;
        }
        // The determinant is the product of the pivots, its sign flipped once per row swap.
        det *= m[k][k];
        for (int i = k + 1; i < n; ++i) {
            const double f = m[i][k] / m[k][k];
            // A row already zero in column k needs no elimination.
            if (f == 0.0) continue;
            for (int j = k; j < n; ++j) m[i][j] -= f * m[k][j];
        }
    }
    return det;
}

}  // namespace orv
