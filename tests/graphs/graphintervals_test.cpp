#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graph_fit_kit.h"

namespace {

using namespace orv;
using orv::graphtest::kDataWidth;
using orv::graphtest::SetFunctionPoints;

// A polynomial fit over [0, 10] (one pixel = 1/64) on a smooth curve.
CGraphFit PolynomialFit() {
    CGraphFit fit;
    SetFunctionPoints(fit, 0, 10, 0.125, [](double x) { return std::sin(x) + 0.1 * x * x; });
    EXPECT_TRUE(fit.Approximate(0));
    return fit;
}

std::vector<int> Widths(const CGraphFit& f) { return std::vector<int>(f.itemWidth, f.itemWidth + 10); }
std::vector<int> Powers(const CGraphFit& f) { return std::vector<int>(f.powers, f.powers + 10); }
std::vector<double> Breaks(const CGraphFit& f) { return std::vector<double>(f.breaks, f.breaks + 11); }

// Four items of 160 pixels, powers 1, 2, 3, 0 (breaks 2.5, 5, 7.5).
CGraphFit FourIntervals() {
    CGraphFit fit = PolynomialFit();
    EXPECT_TRUE(fit.EndDividerDrag(0, 160));
    EXPECT_TRUE(fit.EndDividerDrag(1, 160));
    EXPECT_TRUE(fit.EndDividerDrag(2, 160));
    EXPECT_TRUE(fit.SetItemPower(1, 2, false));
    EXPECT_TRUE(fit.SetItemPower(2, 3, false));
    EXPECT_TRUE(fit.SetItemPower(3, 0, false));
    EXPECT_EQ(Widths(fit), (std::vector<int>{160, 160, 160, 160, 0, 0, 0, 0, 0, 0}));
    return fit;
}

TEST(GraphIntervals, FirstDividerToTheMiddleMakesTwoIntervals) {
    CGraphFit fit = PolynomialFit();
    ASSERT_EQ(fit.nCoef, 2);
    ASSERT_TRUE(fit.EndDividerDrag(0, kDataWidth / 2));
    EXPECT_EQ(Widths(fit), (std::vector<int>{320, 320, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fit.nIntervals, 2);
    EXPECT_EQ(fit.nCoef, 3);
    EXPECT_EQ(fit.caption, "Approximation: Polynomial on intervals (1-1)");
    EXPECT_EQ(Breaks(fit), (std::vector<double>{0, 5, 10, 10, 10, 10, 10, 10, 10, 10, 10}));
}

TEST(GraphIntervals, ItemsThatKeepTheirWidths) {
    // The last item, in any curve.
    CGraphFit fit = FourIntervals();
    const std::vector<double> coef(fit.coef, fit.coef + 10);
    EXPECT_FALSE(fit.EndDividerDrag(9, 40));
    EXPECT_EQ(fit.itemWidth[9], 0);
    EXPECT_EQ(std::vector<double>(fit.coef, fit.coef + 10), coef);

    // Item 1 of a growth curve; dragging item 0 of a one-interval growth curve gives the
    // second interval power 2.
    CGraphFit growth;
    SetFunctionPoints(growth, 0, 10, 0.125, [](double x) { return 1 + x + std::log(1 + x); });
    ASSERT_TRUE(growth.Approximate(9));
    ASSERT_TRUE(growth.EndDividerDrag(0, 320));
    EXPECT_EQ(growth.powers[1], 2);
    const std::vector<int> widths = Widths(growth);
    EXPECT_FALSE(growth.EndDividerDrag(1, 100));
    EXPECT_EQ(Widths(growth), widths);
}

TEST(GraphIntervals, WidenedItemAbsorbsTheItemsAfterIt) {
    CGraphFit fit = FourIntervals();
    // 240 more pixels: item 1 (160) disappears, item 2 gives the other 80 and moves down
    // with its power; the freed last place is empty with power 1.
    ASSERT_TRUE(fit.EndDividerDrag(0, 400));
    EXPECT_EQ(Widths(fit), (std::vector<int>{400, 80, 160, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Powers(fit), (std::vector<int>{1, 3, 0, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Breaks(fit), (std::vector<double>{0, 6.25, 7.5, 10, 10, 10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(fit.nIntervals, 3);
    EXPECT_EQ(fit.nCoef, 5);

    // Wider than the data: the item is capped at the end of the data, the items after it
    // are swallowed, and its interval ends at xMax.
    ASSERT_TRUE(fit.EndDividerDrag(0, 5000));
    EXPECT_EQ(Widths(fit), (std::vector<int>{kDataWidth, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fit.nIntervals, 1);
    EXPECT_EQ(fit.breaks[1], 10.0);
}

TEST(GraphIntervals, ItemOfWidthZeroGetsPowerZero) {
    CGraphFit fit = FourIntervals();
    ASSERT_TRUE(fit.EndDividerDrag(1, 0));
    EXPECT_EQ(Widths(fit), (std::vector<int>{160, 0, 320, 160, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Powers(fit), (std::vector<int>{1, 0, 3, 0, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(Breaks(fit), (std::vector<double>{0, 2.5, 2.5, 7.5, 10, 10, 10, 10, 10, 10, 10}));
    EXPECT_EQ(fit.nIntervals, 4);
    EXPECT_EQ(fit.nCoef, 5);
    EXPECT_EQ(fit.caption, "Approximation: Polynomial on intervals (1-0-3-0)");
}

// The last item's interval is stretched to xMax even when the pixels fall short of it.
TEST(GraphIntervals, BreakPointsAreRebuiltUpToTheLastX) {
    CGraphFit fit = PolynomialFit();
    fit.unitsPerPixel = 0.015;  // 640 pixels cover only 9.6
    ASSERT_TRUE(fit.EndDividerDrag(0, 200));
    EXPECT_DOUBLE_EQ(fit.breaks[1], 3.0);
    EXPECT_EQ(fit.breaks[2], 10.0);
    EXPECT_DOUBLE_EQ(fit.intervalLen[1], 7.0);
    EXPECT_EQ(fit.intervalLen[2], 0.0);
}

TEST(GraphIntervals, OptimizeOnTheLastItemChangesNothing) {
    CGraphFit fit = FourIntervals();
    const std::vector<int> widths = Widths(fit);
    const std::vector<double> breaks = Breaks(fit);
    const std::vector<double> coef(fit.coef, fit.coef + 100);
    ASSERT_TRUE(fit.SetItemPower(3, 0, true));
    EXPECT_EQ(fit.nOptBreaks, 0);
    EXPECT_EQ(Widths(fit), widths);
    EXPECT_EQ(Breaks(fit), breaks);
    EXPECT_EQ(std::vector<double>(fit.coef, fit.coef + 100), coef);
}

TEST(GraphIntervals, OptimizeMovesTheBreakPointAfterTheItem) {
    // A broken line at 3.7 with the divider at 2.5: the search finds it.
    CGraphFit fit;
    SetFunctionPoints(fit, 0, 10, 0.05, [](double x) { return x <= 3.7 ? 1 + x : 4.7 - 2 * (x - 3.7); });
    ASSERT_TRUE(fit.Approximate(0));
    ASSERT_TRUE(fit.EndDividerDrag(0, 160));
    ASSERT_TRUE(fit.SetItemPower(0, 1, true));
    EXPECT_NEAR(fit.breaks[1], 3.7, 0.01);
    EXPECT_EQ(fit.nOptBreaks, 1);
    EXPECT_EQ(fit.optBreak[0], 1);
    EXPECT_EQ(fit.itemWidth[0], static_cast<int>(std::trunc(fit.breaks[1] / fit.unitsPerPixel)));
    EXPECT_GT(fit.R, 0.99999);
}

TEST(GraphIntervals, PowersAreClamped) {
    CGraphFit fit = PolynomialFit();
    ASSERT_TRUE(fit.EndDividerDrag(0, 320));
    ASSERT_TRUE(fit.SetItemPower(1, 3, false));
    // At most 30 coefficients: 1 + 26 + 3.
    ASSERT_TRUE(fit.SetItemPower(0, 1000, false));
    EXPECT_EQ(fit.powers[0], 26);
    EXPECT_EQ(fit.nCoef, 30);
    EXPECT_EQ(fit.caption, "Approximation: Polynomial on intervals (26-3)");
    ASSERT_TRUE(fit.SetItemPower(0, -5, false));
    EXPECT_EQ(fit.powers[0], 0);
    EXPECT_EQ(fit.nCoef, 4);
}

}  // namespace
