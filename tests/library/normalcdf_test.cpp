// The normal distribution function by table lookup, against std::erfc.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "library/optim/normalcdf.h"

using vesku::NormalCdf;

namespace {
double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }
}  // namespace

TEST(LibNormalCdf, TableNodesAreFiveDecimalValues) {
    // At x = k/100 below 3 the result is 0.5 plus Phi(x) - 0.5 rounded to five
    // decimals (interpolation factor 0 or 1 at a node).
    for (int k = 0; k < 300; ++k) {
        const double x = k / 100.0;
        const double rounded = std::round((Phi(x) - 0.5) * 1e5) / 1e5;
        ASSERT_NEAR(NormalCdf(x), 0.5 + rounded, 1e-12) << x;
    }
    EXPECT_NEAR(NormalCdf(0.01), 0.50399, 1e-15);
    EXPECT_NEAR(NormalCdf(2.99), 0.99861, 1e-12);
    EXPECT_NEAR(NormalCdf(3.0), 0.5 + 0.49865010196837, 1e-15);
    EXPECT_NEAR(NormalCdf(4.0), 0.5 + 0.499968328758167, 1e-15);
}

TEST(LibNormalCdf, WithinTableResolutionOverMinusEightToEight) {
    // Fine part: 5e-6 rounding + 3.1e-6 interpolation; coarse part: the
    // interpolation error over half steps, largest at 3 (about 4.2e-4).
    for (int k = -8000; k <= 8000; ++k) {
        const double x = k / 1000.0 + 0.0003;
        const double tol = std::fabs(x) < 3.0 ? 1e-5 : 4.5e-4;
        ASSERT_NEAR(NormalCdf(x), Phi(x), tol) << x;
        if (x != 0.0) {
            ASSERT_NEAR(NormalCdf(-x), 1.0 - NormalCdf(x), 1e-15) << x;
        }
    }
}

TEST(LibNormalCdf, InterpolatesAcrossTheJoinAndEndsAtZeroAndOne) {
    EXPECT_EQ(NormalCdf(0.0), 0.5);
    // Halfway between the node at 2.99 (0.49861) and the first coarse node.
    EXPECT_NEAR(NormalCdf(2.995), 0.5 + (0.49861 + 0.49865010196837) / 2, 1e-9);
    EXPECT_NEAR(NormalCdf(3.25), 0.5 + (0.49865010196837 + 0.499767370920964) / 2, 1e-12);
    EXPECT_GT(NormalCdf(3.05), 0.5 + 0.49865010196837);
    EXPECT_LT(NormalCdf(3.05), 0.5 + 0.499767370920964);
    EXPECT_EQ(NormalCdf(10.0), 1.0);
    EXPECT_EQ(NormalCdf(-10.0), 0.0);
    EXPECT_EQ(NormalCdf(8.0), 1.0);
    // Arguments an int cannot hold are beyond the table, not undefined.
    EXPECT_EQ(NormalCdf(1e300), 1.0);
    EXPECT_EQ(NormalCdf(-1e300), 0.0);
    EXPECT_EQ(NormalCdf(std::numeric_limits<double>::infinity()), 1.0);
    EXPECT_EQ(NormalCdf(-std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_EQ(NormalCdf(std::numeric_limits<double>::quiet_NaN()), 0.0);
}
