// The column chart of the trait properties dialog's Distribution view: one column per
// interval, one bar per series inside each column (or stacked sums), a value axis on the
// left and a value or category axis below. The chart's state, its layout, its click and
// its drawing on any device context live here; the panel window (traits/ui) only hands
// over its client size, mouse clicks and paint contexts.
//
// A panel smaller than its margins, an empty bar range or a range that is not finite draws
// nothing and ignores clicks.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "framework/core/metafile.h"

namespace orv {

// Draws one axis from a to b along its direction at the cross coordinate c (vertical: a the
// lower end, b the upper one), for the values low .. high, with minor ticks on multiples of
// a step and a labelled major tick every tenth (counted from value 0). categories g > 0: a
// category axis whose labels (labels[1] .. labels[g - 1]) stand under the middle of each
// whole interval; g < 0: the same with the labels turned by 90 degrees. Text is measured on
// measure. A range below 1e-15 (or not finite) draws nothing.
void DrawChartAxis(CDC& dc, int a, int b, int c, double low, double high, bool vertical, const CDC& measure,
                   int categories, const std::vector<std::string>* labels);

class CBarChart {
public:
    static constexpr int kTopMargin = 40, kLeftMargin = 50, kBottomMargin = 40, kRightMargin = 50;
    // The series colours, by series number modulo 5, and the selected column's.
    static constexpr COLORREF kSeriesColors[5] = {RGB(0, 0, 129), RGB(0, 0, 255), RGB(0, 129, 255),
                                                  RGB(0, 255, 255), RGB(129, 255, 255)};
    static constexpr COLORREF kCopySeries0 = RGB(129, 129, 129);
    static constexpr COLORREF kSelectedColor = RGB(129, 0, 0);
    static constexpr const char* kCopyDescription = "Structure";

    int seriesCount = 1;
    int stacked = 0;                // the range over column sums; each column outlines its sum
    std::vector<float> data;        // series by series: series s, column c at s * count + c
    int count = 0;                  // columns
    int selected = -1;              // the selected column, -1 none
    CRect clientRect;
    int topMargin = kTopMargin, leftMargin = kLeftMargin, bottomMargin = kBottomMargin, rightMargin = kRightMargin;
    int plotWidth = 0, plotHeight = 0;
    double valuePerPixel = 0.0;
    double maxValue = 0.0, minValue = 0.0;   // the bar axis
    double rangeHigh = 0.0, rangeLow = 0.0;  // the horizontal axis, set by the owner
    // The bar range always covers these; every rescale widens them to what it found.
    double lowerBarBound = 0.0, upperBarBound = -999999999.0;
    int baseline = 0;
    // Category labels (index = category; not owned) and their count; 0: a value axis.
    const std::vector<std::string>* categoryLabels = nullptr;
    int categoryCount = 0;
    // Tells the owner of a click or of a rescale that keeps a column above 0 selected.
    std::function<void()> notifyOwner;

    bool HasData() const { return !data.empty() && count > 0; }
    // Whether the geometry and the range allow a drawing.
    bool Drawable() const;

    // After the owner changed the data, count, series, stacking or bounds: the bar range
    // from the data and the bounds, then the layout for client. Returns whether something
    // changed (nothing does without data).
    bool Rescale(const CRect& client);
    // The geometry for client with the current range (the bounds are not touched).
    void Layout(const CRect& client);
    // A click at x: the column under it (columns left of the plot by less than a column
    // width count as column 0, as the division truncates), -1 outside; the owner is told.
    // False when ignored (no data, or no room to draw).
    bool Click(int x);
    // The chart on dc, text measured on measure (dc itself when null). copy: the
    // clipboard's colours (series 0 grey).
    void Paint(CDC& dc, const CDC* measure = nullptr, bool copy = false) const;
    // The chart recorded as the clipboard's metafile ("Structure"); false without data.
    bool RecordCopy(const CDC& reference, CEnhMetaFile& out) const;

private:
    // Pixels below the top of the plot of a value that lies `above` under the top of the range.
    int Offset(double above) const;
};

}  // namespace orv
