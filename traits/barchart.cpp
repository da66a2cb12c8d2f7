/*
 * Draws the column chart and keeps its geometry. Rescale finds the bar range from the data (column
 * sums when stacked) widened by the stored bounds. Layout then turns the client rectangle into
 * plot size, value per pixel and baseline. Paint and Click read that geometry, so one of the two
 * must run before them. Paint draws the bars, then both axes through DrawChartAxis. RecordCopy
 * replays Paint into a metafile with the clipboard colours.
 */
#include "traits/barchart.h"

#include <algorithm>
#include <cmath>

#include "archive/formatnumber.h"

namespace orv {

namespace {

// Ticks one axis may draw: far more than any step gives (at most 80 a range, 10 per
// category); a corrupt range cannot loop for long.
constexpr int64_t kMaxTicks = 100000;

int Trunc(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

void DrawChartAxis(CDC& dc, int a, int b, int c, double low, double high, bool vertical, const CDC& measure,
                   int categories, const std::vector<std::string>* labels) {
    double range = high - low;
    // The negated test also rejects NaN; a vanishing range would send the step search below toward
    // zero.
    if (!std::isfinite(range) || !(range >= 1e-15) || !std::isfinite(low)) return;
    const int length = std::abs(a - b);

    // Step search, e.g. range 900: 10^2 = 100, 9 steps exceed 8 so 200, then /10 gives minor ticks
    // every 20 and majors every 200; range 0.5: 1, then 0.1, then 0.01.
    double step = std::pow(10.0, std::trunc(std::log10(range)));
    while (range / step < 1) step /= 10;
    while (range / step > 8) step *= 2;
    step /= 10;

    bool rotated = false;
    int g = categories;
    if (g < 0) {
        rotated = true;
        g = -g;
    }
    if (g > 0) {
        // A category axis needs two categories (labels 1 .. g - 1 under whole intervals).
        if (g < 2) return;
        // A step of 0.1 puts every tenth tick on a whole number; positions span g - 1 whole
        // intervals whatever high - low is.
        step = 0.1;
        range = g - 1;
    }

    // The first tick index k is the smallest with k * step >= low: low 2.5, step 1 gives trunc 2,
    // raised to 3; low -3.5 gives -3 unchanged.
    double kf = std::trunc(low / step);
    if (kf * step < low) kf += 1;
    if ((kf - 1) * step > low) kf -= 1;
    // Keeps the int64_t conversion in range.
    if (!std::isfinite(kf) || std::fabs(kf) > 1e15) return;
    int64_t k = static_cast<int64_t>(kf);

    if (vertical) {
        dc.MoveTo(c, a);
        dc.LineTo(c, b);
    } else {
        dc.MoveTo(a, c);
        dc.LineTo(b, c);
    }

    for (int64_t ticks = 0; ticks < kMaxTicks; ++ticks, ++k) {
        const double v = static_cast<double>(k) * step;
        // Also ends on NaN.
        if (!(v <= high)) break;
        // k % 10 is 0 for negative multiples too, so majors sit on multiples of 10 * step counted
        // from 0.
        const bool major = k % 10 == 0;
        if (vertical) {
            // Measured down from the upper end b: a 300-pixel axis from 0 to 100 puts 25 at b +
            // 225.
            const int y = b + Trunc(length * (high - v) / range);
            dc.MoveTo(c, y);
            if (!major) {
                dc.LineTo(c - 2, y);
                continue;
            }
            dc.LineTo(c - 5, y);
            const std::string label = FormatNumber(v);
            const CSize size = measure.GetTextExtent(label);
            dc.TextOut(c - 5 - size.cx, y - size.cy / 2, label);
            continue;
        }
        const int x = a + Trunc(length * (v - low) / range);
        if (!major) {
            if (g > 0) continue;  // a category axis has no minor ticks
            dc.MoveTo(x, c);
            dc.LineTo(x, c + 2);
            continue;
        }
        dc.MoveTo(x, c);
        dc.LineTo(x, c + 5);
        if (g == 0) {
            const std::string label = FormatNumber(v);
            const CSize size = measure.GetTextExtent(label);
            dc.TextOut(x - size.cx / 2, c + 5, label);
            continue;
        }
        // Only whole positions before the last carry a label, one per interval.
        if (!(v < g - 1)) continue;
        // Major ticks of a category axis fall on whole positions: tick k names category k/10 + 1.
        const int64_t index = k / 10 + 1;
        if (labels == nullptr || index < 0 || index >= static_cast<int64_t>(labels->size())) continue;
        const std::string& label = (*labels)[static_cast<size_t>(index)];
        const CSize size = measure.GetTextExtent(label);
        // Half an interval: a 400-pixel axis with g = 5 gives 50, centring the label in its
        // interval.
        const int half = length / (2 * g - 2);
        // Turned text runs upward from its start, so it starts size.cx below the tick's end and
        // shifts by half its height.
        if (rotated)
            dc.TextOut(x + half - size.cy / 2, c + 5 + size.cx, label);
        else
            dc.TextOut(x + half - size.cx / 2, c + 5, label);
    }
}

int CBarChart::Offset(double above) const {
    // above / valuePerPixel, taken as above x plotHeight / range: the same number, exact
    // where it matters (the full range is exactly plotHeight pixels).
    return Trunc(above * plotHeight / (maxValue - minValue));
}

bool CBarChart::Drawable() const {
    return HasData() && plotWidth > 0 && plotHeight > 0 && std::isfinite(valuePerPixel) && valuePerPixel > 0 &&
           std::isfinite(maxValue) && std::isfinite(minValue);
}

bool CBarChart::Rescale(const CRect& client) {
    if (!HasData()) return false;
    // Reads no further than the data present, even if count and seriesCount promise more.
    const size_t n = std::min(data.size(), static_cast<size_t>(seriesCount) * static_cast<size_t>(count));
    double hi = -HUGE_VAL, lo = HUGE_VAL;
    if (stacked) {
        for (int c = 0; c < count; ++c) {
            double sum = 0;
            for (int s = 0; s < seriesCount; ++s) {
                const size_t i = static_cast<size_t>(s) * count + c;
                if (i < n) sum += data[i];
            }
            hi = std::max(hi, sum);
            lo = std::min(lo, sum);
        }
    } else {
        for (size_t i = 0; i < n; ++i) {
            hi = std::max(hi, static_cast<double>(data[i]));
            lo = std::min(lo, static_cast<double>(data[i]));
        }
    }
    // The bounds only grow: with lowerBarBound 0 and data 3 .. 12 the range is 0 .. 12, and a
    // later rescale cannot shrink below it.
    minValue = std::min(lo, lowerBarBound);
    lowerBarBound = minValue;
    maxValue = std::max(hi, upperBarBound);
    upperBarBound = maxValue;
    Layout(client);
    // A selection beyond the last column is cleared.
    if (selected > count - 1) selected = -1;
    if (selected > 0 && notifyOwner) notifyOwner();
    return true;
}

void CBarChart::Layout(const CRect& client) {
    clientRect = client;
    plotWidth = client.Width() - leftMargin - rightMargin;
    plotHeight = client.Height() - topMargin - bottomMargin;
    valuePerPixel = plotHeight > 0 ? (maxValue - minValue) / plotHeight : 0.0;
    baseline = topMargin;
    // Leaves baseline at the top when there is no usable scale.
    if (!(valuePerPixel > 0) || !std::isfinite(valuePerPixel)) return;  // nothing will be drawn
    // Same sign: all positive hangs bars from the bottom, all negative from the top. Otherwise the
    // baseline sits at zero: max 100, min -50, plotHeight 300 gives top + 200.
    if (maxValue * minValue > 0) {
        if (minValue > 0) baseline = topMargin + plotHeight;
    } else {
        baseline = topMargin + Offset(maxValue);
    }
}

bool CBarChart::Click(int x) {
    if (!HasData() || plotWidth <= 0) return false;
    // Same proportional split as Paint: plotWidth 400, 8 columns, x 130 past the margin gives
    // column 2; int64_t keeps the product from overflowing.
    int column = static_cast<int>(static_cast<int64_t>(x - leftMargin) * count / plotWidth);
    // A click outside still replaces the selection with -1 and tells the owner.
    if (column < 0 || column > count - 1) column = -1;
    selected = column;
    if (notifyOwner) notifyOwner();
    return true;
}

void CBarChart::Paint(CDC& dc, const CDC* measure, bool copy) const {
    if (!Drawable()) return;
    const CDC& m = measure != nullptr ? *measure : dc;
    const int top = topMargin, left = leftMargin;
    dc.SetBkMode(TRANSPARENT);
    LogFont rotatedFont;
    rotatedFont.faceName = "Arial";
    rotatedFont.height = 14;
    rotatedFont.escapement = 900;
    const LogFont oldFont = dc.GetCurrentFont();
    const LogBrush oldBrush = dc.GetCurrentBrush();

    dc.Rectangle(clientRect);
    // A zero line only when the bar range straddles 0.
    if (minValue * maxValue < 0) {
        dc.MoveTo(left, baseline);
        dc.LineTo(left + plotWidth, baseline);
    }
    if (rangeLow * rangeHigh < 0) {
        // The horizontal zero falls at fraction -low / (high - low): range -2 .. 6 puts it a
        // quarter across.
        const int x = left + Trunc(plotWidth * (1 - rangeHigh / (rangeHigh - rangeLow)));
        dc.MoveTo(x, top);
        dc.LineTo(x, top + plotHeight);
    }

    auto value = [&](int s, int c) -> double {
        const size_t i = static_cast<size_t>(s) * count + c;
        // Positions past the data read as 0.
        return i < data.size() ? data[i] : 0.0;
    };
    const int64_t width = plotWidth;
    int columnLeft = left;
    for (int c = 0; c < count; ++c) {
        // Right edges from (c + 1) * width / count, so the last column ends exactly at the plot's
        // right edge.
        const int R = static_cast<int>((c + 1) * width / count) + left;
        if (stacked) {
            double sum = 0;
            for (int s = 0; s < seriesCount; ++s) sum += value(s, c);
            // The outline of the column's sum comes first; each series bar is then drawn over it
            // from the baseline.
            dc.SelectBrush(LogBrush{});  // the context's default (white) brush
            dc.Rectangle(columnLeft, top + Offset(maxValue - sum), R, baseline);
        }
        int barRight = columnLeft;
        for (int s = 0; s < seriesCount; ++s) {
            const int barLeft = s == 0 ? columnLeft : barRight - 1;
            // Each bar takes width / (count * seriesCount) pixels; the +1 and -1 let neighbours
            // share one edge pixel.
            barRight = columnLeft + static_cast<int>((s + 1) * width / (static_cast<int64_t>(count) * seriesCount)) + 1;
            COLORREF color = c == selected ? kSelectedColor : kSeriesColors[s % 5];
            if (copy && c != selected && s % 5 == 0) color = kCopySeries0;
            dc.SelectBrush(LogBrush{BS_SOLID, color, 0});
            // A negative value's top offset lies below the baseline, so its bar hangs downward.
            dc.Rectangle(barLeft, top + Offset(maxValue - value(s, c)), barRight, baseline);
        }
        columnLeft = R;
    }

    DrawChartAxis(dc, top + plotHeight, top, left, minValue, maxValue, true, m, 0, nullptr);

    int categories = categoryCount;
    // Labels turn when one interval is narrower than labels[1]: 400 pixels over 5 categories gives
    // 100, and a 120-pixel label rotates.
    if (categoryCount > 1 && categoryLabels != nullptr && categoryLabels->size() > 1 &&
        plotWidth / (categoryCount - 1) < m.GetTextExtent((*categoryLabels)[1]).cx) {
        dc.SelectFont(rotatedFont);
        categories = -categoryCount;
    }
    DrawChartAxis(dc, left, left + plotWidth, top + plotHeight, rangeLow, rangeHigh, false, m, categories,
                  categoryLabels);
    // Restores the context's font and brush.
    dc.SelectFont(oldFont);
    dc.SelectBrush(oldBrush);
}

bool CBarChart::RecordCopy(const CDC& reference, CEnhMetaFile& out) const {
    if (!HasData()) return false;
    CMetaFileDC dc(&reference, MetaFileFrame(reference, clientRect.Width(), clientRect.Height()), kCopyDescription);
    Paint(dc, &reference, true);
    out = dc.Close();
    return true;
}

}  // namespace orv
