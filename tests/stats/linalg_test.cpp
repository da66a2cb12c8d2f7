// Linear systems, matrix inversion, sorting with companions and bisection search.
// Solutions are checked by substituting them back, inverses by multiplying out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "stats/linalg.h"

namespace {

using orv::FindSortedName;
using orv::InvertNormalMatrix;
using orv::SolveLinearSystem;
using orv::SortWithCompanions;

// 1-based flat square matrix from rows.
std::vector<double> Matrix(const std::vector<std::vector<double>>& rows) {
    // Element (i, j) lands at n * i + j + 1 with a[0] unused, so 1-based row r, column c is read
    // back at n * (r - 1) + c.
    const size_t n = rows.size();
    std::vector<double> a(n * n + 1, 0.0);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) a[n * i + j + 1] = rows[i][j];
    return a;
}
std::vector<double> Vector(const std::vector<double>& v) {
    // A leading 0 moves the values to 1-based positions.
    std::vector<double> out(1, 0.0);
    out.insert(out.end(), v.begin(), v.end());
    return out;
}

TEST(LinearAlgebra, SolveSubstitutesBack) {
    const std::vector<std::vector<double>> rows = {
        {2, -1, 0, 3}, {1, 4, -2, 0}, {0, 5, 1, -1}, {7, 0, 2, 2}};
    const std::vector<double> truth = {1.5, -2, 0.25, 3};
    std::vector<double> rhs(4, 0.0);
    // The right side comes from a known solution, so the result is checked against exact truth.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) rhs[i] += rows[i][j] * truth[j];
    auto a = Matrix(rows);
    auto b = Vector(rhs);
    // One extra slot: the solution is read from x[1] to x[4].
    std::vector<double> x(5, 0.0);
    ASSERT_TRUE(SolveLinearSystem(4, a.data(), b.data(), x.data()));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i + 1], truth[i], 1e-12);
}

TEST(LinearAlgebra, SolvePivoting) {
    // Largest first-column element in the last row: one exchange, then solved.
    {
        // Row 3 has the largest first-column entry, 4, so it is exchanged with row 1; a is reduced
        // in place, so the exchange can be seen in it afterwards.
        auto a = Matrix({{0, 1, 1}, {1, 0, 2}, {4, 1, 0}});
        auto b = Vector({5, 7, 6});  // x = (1, 2, 3)
        std::vector<double> x(4);
        ASSERT_TRUE(SolveLinearSystem(3, a.data(), b.data(), x.data()));
        EXPECT_NEAR(x[1], 1, 1e-14);
        EXPECT_NEAR(x[2], 2, 1e-14);
        EXPECT_NEAR(x[3], 3, 1e-14);
        EXPECT_EQ(a[1], 4.0);  // the pivot row moved to the top
    }
    // Equal absolute pivots: the upper row stays the pivot row.
    {
        // |1| and |-1| tie; a[1] and a[2] still being 1 afterwards shows that no exchange happens
        // on a tie.
        auto a = Matrix({{1, 1}, {-1, 1}});
        auto b = Vector({3, 1});  // x = (1, 2)
        std::vector<double> x(3);
        ASSERT_TRUE(SolveLinearSystem(2, a.data(), b.data(), x.data()));
        EXPECT_EQ(a[1], 1.0);
        EXPECT_EQ(a[2], 1.0);
        EXPECT_NEAR(x[1], 1, 1e-15);
        EXPECT_NEAR(x[2], 2, 1e-15);
    }
}

TEST(LinearAlgebra, SolveZeroAndTinyPivots) {
    // The second row is twice the first, so elimination meets a zero pivot and the call fails.
    auto singular = Matrix({{1, 2, 3}, {2, 4, 6}, {1, 0, 1}});
    auto b = Vector({1, 2, 3});
    std::vector<double> x(4);
    EXPECT_FALSE(SolveLinearSystem(3, singular.data(), b.data(), x.data()));
    // A pivot of 1e-12 is not zero for the solver.
    auto tiny = Matrix({{1, 0}, {0, 1e-12}});
    auto b2 = Vector({2, 3e-12});
    // x2 = 3e-12 / 1e-12 = 3; the looser tolerance allows for rounding magnified by dividing by
    // the tiny pivot.
    ASSERT_TRUE(SolveLinearSystem(2, tiny.data(), b2.data(), x.data()));
    EXPECT_NEAR(x[1], 2, 1e-15);
    EXPECT_NEAR(x[2], 3, 1e-12);
}

TEST(LinearAlgebra, InverseMultipliesOutToIdentity) {
    const std::vector<std::vector<double>> rows = {
        {4, 1, 0.5, 2}, {1, 3, -1, 0}, {0.5, -1, 5, 1}, {2, 0, 1, 6}};
    const auto a = Matrix(rows);
    // A copy kept to confirm the input is not written.
    const auto before = a;
    std::vector<double> inv(17, 0.0);
    // Success returns the order, 4.
    ASSERT_EQ(InvertNormalMatrix(4, a.data(), inv.data()), 4);
    EXPECT_EQ(a, before);
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
            double sum = 0;
            // Both matrices use the 1-based row-major layout, so entry (i, k) sits at 4 * (i - 1)
            // + k.
            for (int k = 1; k <= 4; ++k) sum += a[4 * (i - 1) + k] * inv[4 * (k - 1) + j];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-13) << i << "," << j;
        }
}

TEST(LinearAlgebra, InverseOfIdentityAndExchange) {
    const auto id = Matrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // The output is prefilled with -7, so every entry has to be written for the exact comparison
    // to hold.
    std::vector<double> inv(10, -7.0);
    EXPECT_EQ(InvertNormalMatrix(3, id.data(), inv.data()), 3);
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(inv[k], id[k]);
    // The exchange matrix is its own inverse, so an inverse that needs a row exchange must still
    // come out exact.
    const auto swap = Matrix({{0, 1}, {1, 0}});
    std::vector<double> inv2(5, -7.0);
    EXPECT_EQ(InvertNormalMatrix(2, swap.data(), inv2.data()), 2);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(inv2[k], swap[k]);
}

TEST(LinearAlgebra, InverseRefusesNearSingularAndLeavesOutputUntouched) {
    struct Case { std::vector<std::vector<double>> rows; };
    // Failure returns minus the order and writes nothing, as the surviving 42s show; pivots of
    // 1e-9, 1e-12 and 1e-8 are all refused, although the solver took 1e-12 above.
    const Case cases[] = {
        {{{1, 1}, {1, 1 + 1e-9}}},          // second pivot 1e-9
        {{{1, 0}, {0, 1e-12}}},              // solvable, but not for the inverse
        {{{2, 4, 1}, {1, 2, 3}, {3, 6, 0}}}, // exactly singular
        {{{1e-8, 0}, {0, 1}}},               // at the limit itself
        {{{NAN, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        const int n = int(c.rows.size());
        const auto a = Matrix(c.rows);
        std::vector<double> out(n * n + 1, 42.0);
        EXPECT_EQ(InvertNormalMatrix(n, a.data(), out.data()), -n);
        for (double v : out) EXPECT_EQ(v, 42.0);
    }
    // Orders beyond the fixed work matrix are refused too.
    std::vector<double> big(60 * 60 + 1, 0.0), out(60 * 60 + 1, 42.0);
    for (int i = 1; i <= 60; ++i) big[60 * (i - 1) + i] = 1.0;
    EXPECT_EQ(InvertNormalMatrix(60, big.data(), out.data()), -60);
    EXPECT_EQ(out[1], 42.0);
    // The largest order accepted.
    std::vector<double> a59(59 * 59 + 1, 0.0), inv59(59 * 59 + 1, 0.0);
    for (int i = 1; i <= 59; ++i) a59[59 * (i - 1) + i] = 2.0;
    EXPECT_EQ(InvertNormalMatrix(59, a59.data(), inv59.data()), 59);
    EXPECT_EQ(inv59[59 * 58 + 59], 0.5);
}

TEST(LinearAlgebra, SortWithCompanions) {
    struct Case {
        std::vector<double> key;
        std::vector<double> sortedKey;
        std::vector<int> order;  // original positions (1-based) in sorted order
    };
    // Each companion starts as a function of its position, so after sorting every slot must carry
    // values of the same original position.
    const Case cases[] = {
        {{3, 1, 2}, {1, 2, 3}, {2, 3, 1}},
        {{5}, {5}, {1}},
        {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {{2, 1, 2, 1, 0}, {0, 1, 1, 2, 2}, {5, 2, 4, 1, 3}},  // equal keys keep their order
    };
    for (const Case& c : cases) {
        const int n = int(c.key.size());
        auto key = Vector(c.key);
        std::vector<double> comp(n + 1);
        std::vector<int> t1(n + 1), t2(n + 1), t3(n + 1);
        // For keys 2, 1, 2, 1, 0 the 0 from position 5 comes first, then the 1s from 2 and 4 and
        // the 2s from 1 and 3, in input order.
        for (int i = 1; i <= n; ++i) comp[i] = 10.0 * i, t1[i] = i, t2[i] = -i, t3[i] = 100 + i;
        SortWithCompanions(n, key.data(), comp.data(), t1.data(), t2.data(), t3.data());
        for (int i = 1; i <= n; ++i) {
            const int from = c.order[i - 1];
            EXPECT_EQ(key[i], c.sortedKey[i - 1]);
            EXPECT_EQ(comp[i], 10.0 * from);
            EXPECT_EQ(t1[i], from);
            EXPECT_EQ(t2[i], -from);
            EXPECT_EQ(t3[i], 100 + from);
        }
    }
    // Null second and third tags are skipped.
    auto key = Vector({3, 1, 2});
    std::vector<double> comp = {0, 30, 10, 20};
    std::vector<int> t1 = {0, 3, 1, 2};
    // With null second and third tags only key, comp and t1 are reordered.
    SortWithCompanions(3, key.data(), comp.data(), t1.data(), nullptr, nullptr);
    EXPECT_EQ(comp, (std::vector<double>{0, 10, 20, 30}));
    EXPECT_EQ(t1, (std::vector<int>{0, 1, 2, 3}));
}

TEST(LinearAlgebra, FindSortedName) {
    // The names are in byte order, upper case before lower case and the high bytes after all
    // letters; every one is found, so the search compares in that same order.
    const std::vector<std::string> names = {"ABC", "Zed", "abc", "b", "bb", "c", "x\xe9", "\xff"};
    const int n = int(names.size());
    for (int i = 0; i < n; ++i) EXPECT_EQ(FindSortedName(names[i], n, names.data()), i) << names[i];
    // The misses include prefixes, extensions, a case change, the empty string and a repeated high
    // byte.
    for (const char* absent : {"AB", "ABD", "Abc", "ba", "d", "", "\xff\xff", "abcd"})
        EXPECT_EQ(FindSortedName(absent, n, names.data()), -1) << absent;
    // An empty list finds nothing.
    EXPECT_EQ(FindSortedName("a", 0, names.data()), -1);
    const std::vector<std::string> one = {"m"};
    EXPECT_EQ(FindSortedName("m", 1, one.data()), 0);
    EXPECT_EQ(FindSortedName("n", 1, one.data()), -1);
    // Every size, every position, and a miss between each pair of neighbours.
    std::vector<std::string> grid;
    // Letters a, c, e and on leave a gap after each, so the next letter is always absent; each
    // size from 1 to 9 checks every hit and the miss just above it.
    for (int count = 1; count <= 9; ++count) {
        grid.push_back(std::string(1, char('a' + 2 * (count - 1))));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(FindSortedName(grid[i], count, grid.data()), i);
            EXPECT_EQ(FindSortedName(std::string(1, char(grid[i][0] + 1)), count, grid.data()), -1);
        }
    }
}

}  // namespace

namespace {

// The determinant by the permutation expansion (the Leibniz formula), for small orders.
double LeibnizDeterminant(const std::vector<double>& a, int n) {
    // Starting from the sorted permutation lets next_permutation visit all n! orderings before it
    // returns false.
    std::vector<int> perm(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) perm[static_cast<size_t>(i)] = i;
    double total = 0.0;
    do {
        // The parity of the inversion count gives each term's sign.
        int inversions = 0;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (perm[static_cast<size_t>(i)] > perm[static_cast<size_t>(j)]) ++inversions;
        double product = inversions % 2 == 0 ? 1.0 : -1.0;
        // Entries are 0-based row-major, unlike the 1-based helpers above, which is the layout
        // ComputeDeterminant is given.
        for (int i = 0; i < n; ++i) product *= a[static_cast<size_t>(i * n + perm[static_cast<size_t>(i)])];
        total += product;
    } while (std::next_permutation(perm.begin(), perm.end()));
    return total;
}

}  // namespace

TEST(LinearAlgebra, DeterminantAgainstHandAndPermutationExpansion) {
    struct Case {
        const char* what;
        int n;
        std::vector<double> a;
        double expected;
    };
    // The correlation case is singular: expanding gives 1 - 0.5 - 0.5 = 0, though sqrt(0.5) is not
    // exact, hence the tolerance.
    const std::vector<Case> cases = {
        {"identity", 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.0},
        {"exchange of two rows: the sign turns", 2, {0, 1, 1, 0}, -1.0},
        {"worked by hand: 2(0+4) + 3(10+1) + 1(8-0)", 3, {2, -3, 1, 2, 0, -1, 1, 4, 5}, 49.0},
        {"order 1", 1, {-2.5}, -2.5},
        {"two equal rows", 3, {1, 2, 3, 1, 2, 3, 4, 5, 6}, 0.0},
        {"correlations of three covariates, the third the sum of the others", 3,
         {1.0, 0.0, std::sqrt(0.5), 0.0, 1.0, std::sqrt(0.5), std::sqrt(0.5), std::sqrt(0.5), 1.0}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> before = c.a;
        EXPECT_NEAR(orv::ComputeDeterminant(c.a.data(), c.n), c.expected, 1e-12);
        EXPECT_EQ(c.a, before);  // the matrix is not changed
    }
    // A 5 x 5 matrix of pseudo-random entries against the permutation expansion.
    std::vector<double> a(25);
    // A fixed-seed linear congruential step gives the same matrix on every run; bits 16 to 30 give
    // 0 to 32767, and dividing by 3276.7 maps them onto -5 to 5.
    uint32_t state = 12345;
    for (double& x : a) {
        state = state * 214013u + 2531011u;
        x = static_cast<double>((state >> 16) & 0x7FFF) / 3276.7 - 5.0;
    }
    const double expected = LeibnizDeterminant(a, 5);
    // The tolerance grows with the determinant's size, so large values are compared relatively.
    EXPECT_NEAR(orv::ComputeDeterminant(a.data(), 5), expected, 1e-9 * std::max(1.0, std::fabs(expected)));
}

TEST(LinearAlgebra, DeterminantTinyPivotsAndBadOrders) {
    // Below 1e-17 a pivot counts as zero; from 1e-17 on it is taken.
    const double tiny[4] = {1e-18, 0.0, 0.0, 1.0};
    // 1e-18 falls below the zero limit, so the result is exactly 0.
    EXPECT_EQ(orv::ComputeDeterminant(tiny, 2), 0.0);
    const double small[4] = {1e-17, 0.0, 0.0, 2.0};
    // 1e-17 is kept: 1e-17 * 2 = 2e-17.
    EXPECT_DOUBLE_EQ(orv::ComputeDeterminant(small, 2), 2e-17);
    const double nan[1] = {std::nan("")};
    // NaN, an order of 0 or 61 and a null matrix all give 0.
    EXPECT_EQ(orv::ComputeDeterminant(nan, 1), 0.0);
    const double one[1] = {3.0};
    EXPECT_EQ(orv::ComputeDeterminant(one, 0), 0.0);
    EXPECT_EQ(orv::ComputeDeterminant(one, 61), 0.0);
    EXPECT_EQ(orv::ComputeDeterminant(nullptr, 2), 0.0);
    // The largest order: a diagonal of 60 twos.
    std::vector<double> d(3600, 0.0);
    for (int i = 0; i < 60; ++i) d[static_cast<size_t>(i * 61)] = 2.0;
    // Order 60 is accepted here, one more than the inverse takes; 60 twos multiply to 2^60
    // exactly.
    EXPECT_DOUBLE_EQ(orv::ComputeDeterminant(d.data(), 60), std::ldexp(1.0, 60));
}
