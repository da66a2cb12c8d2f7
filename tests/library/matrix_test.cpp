// Determinant and inverse of fixed-stride matrices, against values computed
// here independently: closed forms and a long-double Gauss-Jordan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "library/optim/matrix.h"

namespace {

// A deterministic pseudo-random generator for test matrices.
struct Lcg {
    uint32_t state;
    double Next() {  // in [-1, 1)
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 8388608.0 - 1.0;
    }
};

using Dense = std::vector<std::vector<long double>>;

// Reference inverse and determinant by Gauss-Jordan with full row pivoting in
// long double.
bool ReferenceInverse(Dense a, Dense& inv, long double& det) {
    const size_t n = a.size();
    inv.assign(n, std::vector<long double>(n, 0.0L));
    for (size_t i = 0; i < n; ++i) inv[i][i] = 1.0L;
    det = 1.0L;
    for (size_t c = 0; c < n; ++c) {
        size_t p = c;
        for (size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        if (a[p][c] == 0.0L) return false;
        if (p != c) {
            std::swap(a[p], a[c]);
            std::swap(inv[p], inv[c]);
            det = -det;
        }
        const long double piv = a[c][c];
        det *= piv;
        for (size_t j = 0; j < n; ++j) {
            a[c][j] /= piv;
            inv[c][j] /= piv;
        }
        for (size_t r = 0; r < n; ++r) {
            if (r == c) continue;
            const long double f = a[r][c];
            for (size_t j = 0; j < n; ++j) {
                a[r][j] -= f * a[c][j];
                inv[r][j] -= f * inv[c][j];
            }
        }
    }
    return true;
}

struct StrideCase {
    int stride;
    int n;
};

double Det(int stride, const double* a, int n) {
    return stride == 60 ? vesku::MatrixDeterminant(a, n) : vesku::MatrixDeterminant90(a, n);
}
int Inv(int stride, const double* a, double* b, int n) {
    return stride == 60 ? vesku::InvertMatrix(a, b, n) : vesku::InvertMatrix90(a, b, n);
}

}  // namespace

class LibMatrix : public testing::TestWithParam<StrideCase> {};

TEST_P(LibMatrix, RandomMatrixMatchesLongDoubleReference) {
    const auto [stride, n] = GetParam();
    Lcg rng{12345u + static_cast<uint32_t>(n)};
    std::vector<double> a(stride * stride, 777.0);  // entries outside the block must not matter
    Dense ref(n, std::vector<long double>(n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Non-symmetric, diagonally weighted so that it is well conditioned
            // but still needs row exchanges in places.
            double v = rng.Next();
            if (i == j) v += (i % 3 == 0) ? 0.05 : 4.0;
            a[i * stride + j] = v;
            ref[i][j] = v;
        }
    const std::vector<double> input = a;
    Dense refInv;
    long double refDet = 0;
    ASSERT_TRUE(ReferenceInverse(ref, refInv, refDet));

    std::vector<double> b(stride * stride, -5.0);
    ASSERT_EQ(Inv(stride, a.data(), b.data(), n), n);
    long double maxAbs = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) maxAbs = std::max(maxAbs, std::fabs(refInv[i][j]));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            ASSERT_NEAR(b[i * stride + j], static_cast<double>(refInv[i][j]),
                        1e-10 * static_cast<double>(maxAbs))
                << i << "," << j;
    // Outside the leading block b is untouched.
    if (n < stride) {
        EXPECT_EQ(b[n], -5.0);
        EXPECT_EQ(b.back(), -5.0);
    }

    const double det = Det(stride, a.data(), n);
    EXPECT_NEAR(det / static_cast<double>(refDet), 1.0, 1e-10);
    EXPECT_EQ(a, input);  // the input is not changed
}

TEST_P(LibMatrix, RankOneUpdateHasClosedFormInverseAndDeterminant) {
    // A = I + u v^T: det = 1 + v.u; inverse = I - u v^T / (1 + v.u).
    const auto [stride, n] = GetParam();
    std::vector<double> u(n), v(n);
    double vu = 0;
    for (int i = 0; i < n; ++i) {
        u[i] = 0.5 + 0.01 * i;
        v[i] = ((i % 2) ? -0.02 : 0.03) * (1 + i % 5);
        vu += v[i] * u[i];
    }
    std::vector<double> a(stride * stride, 0.0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i * stride + j] = (i == j ? 1.0 : 0.0) + u[i] * v[j];
    std::vector<double> b(stride * stride, 0.0);
    ASSERT_EQ(Inv(stride, a.data(), b.data(), n), n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            ASSERT_NEAR(b[i * stride + j], (i == j ? 1.0 : 0.0) - u[i] * v[j] / (1 + vu), 1e-12);
    EXPECT_NEAR(Det(stride, a.data(), n), 1 + vu, 1e-12);
}

TEST_P(LibMatrix, ScaledPermutationGivesTheSignOfItsExchanges) {
    // Row i holds d_i in column n-1-i: det = (-1)^(n(n-1)/2) * prod d_i.
    const auto [stride, n] = GetParam();
    std::vector<double> a(stride * stride, 0.0);
    double prod = 1.0;
    for (int i = 0; i < n; ++i) {
        const double d = 1.0 + (i % 4) * 0.25;
        a[i * stride + (n - 1 - i)] = d;
        prod *= d;
    }
    const double sign = ((n * (n - 1) / 2) % 2) ? -1.0 : 1.0;
    EXPECT_NEAR(Det(stride, a.data(), n) / (sign * prod), 1.0, 1e-13);
    std::vector<double> b(stride * stride, 0.0);
    ASSERT_EQ(Inv(stride, a.data(), b.data(), n), n);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(b[(n - 1 - i) * stride + i], 1.0 / a[i * stride + (n - 1 - i)], 1e-15);
}

TEST_P(LibMatrix, SingularMatricesGiveZeroAndMinusN) {
    const auto [stride, n] = GetParam();
    // kind 0: last column zero (found only at the last column);
    // kind 1: first column zero from the diagonal down;
    // kind 2: two equal rows (the inverse's pivot limit catches the rounding residue).
    for (int kind = 0; kind < 3; ++kind) {
        std::vector<double> a(stride * stride, 0.0);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                a[i * stride + j] = ((i * 7 + j * 3) % 11) - 5 + (i == j ? 20 : 0);
        if (kind == 0) {
            for (int i = 0; i < n; ++i) a[i * stride + n - 1] = 0.0;
        } else if (kind == 1) {
            for (int i = 0; i < n; ++i) a[i * stride] = 0.0;
        } else {
            for (int j = 0; j < n; ++j) a[(n - 1) * stride + j] = a[2 * stride + j];
        }
        std::vector<double> b(stride * stride, 3.5);
        if (kind < 2) {
            EXPECT_EQ(Det(stride, a.data(), n), 0.0) << kind;
        }
        EXPECT_EQ(Inv(stride, a.data(), b.data(), n), -n) << kind;
        for (double x : b) ASSERT_EQ(x, 3.5);  // b unchanged
    }
}

INSTANTIATE_TEST_SUITE_P(Strides, LibMatrix,
                         testing::Values(StrideCase{60, 60}, StrideCase{60, 7}, StrideCase{90, 90},
                                         StrideCase{90, 45}),
                         [](const testing::TestParamInfo<StrideCase>& info) {
                             return "Stride" + std::to_string(info.param.stride) + "N" +
                                    std::to_string(info.param.n);
                         });

TEST(LibMatrixSmall, OneByOneAndPivotLimits) {
    double a[60 * 60] = {};
    double b[60 * 60] = {};
    a[0] = -4.0;
    EXPECT_EQ(vesku::MatrixDeterminant(a, 1), -4.0);
    EXPECT_EQ(vesku::InvertMatrix(a, b, 1), 1);
    EXPECT_EQ(b[0], -0.25);

    // The inverse refuses a pivot of magnitude 1e-10 or less; the
    // determinant only one of 1e-18 or less, and never tests the last.
    a[0] = 1e-10;
    b[0] = 9.0;
    EXPECT_EQ(vesku::InvertMatrix(a, b, 1), -1);
    EXPECT_EQ(b[0], 9.0);
    EXPECT_EQ(vesku::MatrixDeterminant(a, 1), 1e-10);
    a[0] = 2e-10;
    EXPECT_EQ(vesku::InvertMatrix(a, b, 1), 1);

    // 2 x 2 with a tiny first pivot: [[1e-12, 1], [1, 1]] has det 1e-12 - 1.
    a[0] = 1e-12;
    a[1] = 1.0;
    a[60] = 1.0;
    a[61] = 1.0;
    EXPECT_NEAR(vesku::MatrixDeterminant(a, 2), 1e-12 - 1.0, 1e-15);
    // [[1e-19, 0], [1e-19, 1]]: largest pivot 1e-19 is at most 1e-18 -> 0.
    a[0] = 1e-19;
    a[1] = 0.0;
    a[60] = 1e-19;
    EXPECT_EQ(vesku::MatrixDeterminant(a, 2), 0.0);
}
