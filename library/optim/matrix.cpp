// Determinant and inverse of the leading block of a fixed-stride matrix.
#include "library/optim/matrix.h"

#include <cmath>
#include <new>

#include "library/interface/message.h"

namespace vesku {

namespace {

// Work storage of the routines below, kept between calls: the likelihoods
// invert and take determinants at every evaluation. It grows to the largest
// size asked for (null when that cannot be allocated); the library runs one
// computation at a time, and neither routine calls the other.
double* WorkArray(size_t count) {
    static double* work = nullptr;
    static size_t capacity = 0;
    if (count > capacity) {
        double* grown = new (std::nothrow) double[count];
        if (grown == nullptr) return nullptr;
        delete[] work;
        work = grown;
        capacity = count;
    }
    return work;
}

// Gaussian elimination on a row-major work matrix w of rows `width` wide.

// The row at or below i with the largest magnitude in column i (ties keep the
// upper row); that magnitude goes to best.
int PivotRow(const double* w, int width, int n, int i, double& best) {
    int p = i;
    best = std::fabs(w[i * width + i]);
    for (int r = i + 1; r < n; ++r) {
        const double m = std::fabs(w[r * width + i]);
        if (m > best) {
            best = m;
            p = r;
        }
    }
    return p;
}

// Exchanges rows i and p from column i on.
void SwapRows(double* w, int width, int i, int p) {
    for (int c = i; c < width; ++c) {
        const double t = w[i * width + c];
        w[i * width + c] = w[p * width + c];
        w[p * width + c] = t;
    }
}

// Subtracts from every row below i its column-i entry times row i (from column
// i + 1 on; row i is already scaled to a unit pivot).
void EliminateBelow(double* w, int width, int n, int i) {
    for (int r = i + 1; r < n; ++r) {
        const double f = w[r * width + i];
        for (int c = i + 1; c < width; ++c) w[r * width + c] -= f * w[i * width + c];
    }
}

template <int Stride>
double Determinant(const double* a, int n) {
    if (n <= 0) return 1.0;
    if (n > Stride) return 0.0;
    double* w = WorkArray(static_cast<size_t>(n) * n);
    if (w == nullptr) return 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) w[i * n + j] = a[i * Stride + j];

    double det = 1.0;
    for (int i = 0; i < n - 1; ++i) {
        double best = 0.0;
        const int p = PivotRow(w, n, n, i, best);
        if (!(best > 1e-18)) return 0.0;
        if (p != i) {
            SwapRows(w, n, i, p);
            det = -det;
        }
        const double pivot = w[i * n + i];
        for (int c = i + 1; c < n; ++c) w[i * n + c] /= pivot;
        EliminateBelow(w, n, n, i);
        det *= pivot;
    }
    det *= w[(n - 1) * n + (n - 1)];
    return det;
}

template <int Stride>
int Invert(const double* a, double* b, int n) {
    if (n <= 0 || n > Stride) return -n;
    const int width = 2 * n;
    // The augmented matrix and one row of partial sums.
    double* w = WorkArray(static_cast<size_t>(n) * width + n);
    if (w == nullptr) {
        ShowLibraryMessage("Insufficient memory available for array in OBR\nFunction Workfun");
        return -n;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            w[i * width + j] = a[i * Stride + j];
            w[i * width + n + j] = (i == j) ? 1.0 : 0.0;
        }
    }

    for (int i = 0; i < n; ++i) {
        double best = 0.0;
        const int p = PivotRow(w, width, n, i, best);
        if (!(best > 1e-10)) return -n;
        if (p != i) SwapRows(w, width, i, p);
        const double inv = 1.0 / w[i * width + i];
        for (int c = i + 1; c < width; ++c) w[i * width + c] *= inv;
        EliminateBelow(w, width, n, i);
    }

    // Back substitution on the unit upper triangle: entry (j, c) of the right
    // half loses the sum over k > j of entry (k, c) times entry (j, k). The
    // sums of one row are formed side by side (same terms, same order per
    // entry) so that the inner loop runs along rows.
    double* sum = w + static_cast<size_t>(n) * width;
    for (int j = n - 2; j >= 0; --j) {
        for (int c = 0; c < n; ++c) sum[c] = 0.0;
        for (int k = j + 1; k < n; ++k) {
            const double f = w[j * width + k];
            const double* row = w + k * width + n;
            for (int c = 0; c < n; ++c) sum[c] += row[c] * f;
        }
        double* out = w + j * width + n;
        for (int c = 0; c < n; ++c) out[c] -= sum[c];
    }

    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) b[i * Stride + j] = w[i * width + n + j];
    return n;
}

}  // namespace

double MatrixDeterminant(const double* a, int n) { return Determinant<60>(a, n); }
double MatrixDeterminant90(const double* a, int n) { return Determinant<90>(a, n); }
int InvertMatrix(const double* a, double* b, int n) { return Invert<60>(a, b, n); }
int InvertMatrix90(const double* a, double* b, int n) { return Invert<90>(a, b, n); }

}  // namespace vesku
