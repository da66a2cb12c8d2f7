/*
 * Gathers a graph's points from plain columns into the fit state, builds one series per group
 * code, sets the axis ranges and a pixel layout, and draws the whole plot on a device context.
 * Gather comes first: it calls SetPoints and sets the axes that the layout and drawing read, and
 * TakeStoredFit, for a loaded curve, follows it and switches to mode 1. LayoutCreate sets up the
 * interval header once, then LayoutSize turns interval lengths into header item widths through
 * unitsPerPixel on every resize. DrawPlot maps values with ScreenPos onto the data rectangle,
 * which sits inside the plot rectangle by the axis margins, and records the picked and selected
 * points for the window.
 */
#include "graphs/graphplot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "framework/core/missing.h"

namespace orv {

// Series colours index this table after clamping to 0-29: Gather gives code 1 index 2 (pure red),
// code 2 index 20 (pure green) and any other code index 28 (light grey).
const COLORREF kGraphPalette[kGraphPaletteSize] = {
    RGB(0, 0, 0),       RGB(192, 0, 0),     RGB(255, 0, 0),     RGB(255, 128, 0),   RGB(255, 192, 86),
    RGB(255, 192, 192), RGB(255, 128, 192), RGB(255, 0, 255),   RGB(128, 0, 128),   RGB(0, 0, 192),
    RGB(0, 0, 255),     RGB(128, 0, 255),   RGB(86, 192, 255),  RGB(192, 192, 255), RGB(128, 255, 255),
    RGB(0, 255, 255),   RGB(0, 128, 128),   RGB(0, 86, 0),      RGB(0, 192, 0),     RGB(0, 192, 86),
    RGB(0, 255, 0),     RGB(192, 255, 192), RGB(255, 255, 128), RGB(255, 255, 0),   RGB(128, 192, 0),
    RGB(128, 128, 0),   RGB(86, 86, 86),    RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255),
};

LogPen GraphLinePen(int index) {
    // Out-of-range indexes are clamped, so 7 gives a solid pen of width 4 and -1 the dotted pen.
    index = std::clamp(index, 0, kGraphLinePens - 1);
    if (index == 0) return LogPen{PS_DOT, 1, RGB(0, 0, 0)};
    return LogPen{PS_SOLID, index, RGB(0, 0, 0)};
}

CGraphPlot::CGraphPlot() {
    // Puts the fit state back to "no fit": type -1, and lh below the -9e9 threshold under which
    // DrawPlot prints no LH.
    type = -1;
    lh = -1e10;
    R = 0;
}

namespace {

std::string CodeText(int code) {
    char text[16];
    // 16 characters hold any int in decimal with its sign.
    std::snprintf(text, sizeof text, "%i", code);
    return text;
}

// Axis range of an extent: the extent and a margin on each side; a value without spread is
// widened so that the axis has one.
void AxisRange(double lo, double hi, double& axLo, double& axHi) {
    // Example: lo 10, hi 20 gives pad 0.3 and the axis 9.7 to 20.3. A single value 4 gives 3.8 to
    // 4.2, and a single 0 gives -0.5 to 0.5.
    if (hi - lo > 0.0) {
        const double pad = CGraphPlot::kInnerMargin * (hi - lo);
        axLo = lo - pad;
        axHi = hi + pad;
    } else {
        const double half = lo != 0.0 ? std::fabs(lo) * 0.05 : 0.5;
        axLo = lo - half;
        axHi = hi + half;
    }
}

}  // namespace

void CGraphPlot::AxesAroundData() {
    AxisRange(xMin, xMax, axXMin, axXMax);
    AxisRange(yMin, yMax, axYMin, axYMax);
}

int CGraphPlot::Gather(const GraphColumns& c, int groupValueIn) {
    groupValue = groupValueIn;
    std::vector<double> x, y;
    std::vector<int> code, row;
    double sumSq = 0.0;
    for (int r = 0; r < c.n; ++r) {
        // An absent column reads as missing, so every row is then skipped and no points result.
        const double xv = c.x != nullptr ? c.x[r] : kMissingDouble;
        const double yv = c.y != nullptr ? c.y[r] : kMissingDouble;
        int g = 0;
        bool dropped = false;
        if (c.group != nullptr) {
            g = c.group[r];
            // Kind 1 drops rows whose integer code is missing; kinds 3 and up drop missing text
            // codes; kind 0 uses the code as it stands.
            if (c.groupKind == 1 && IsMissing(static_cast<int32_t>(g))) dropped = true;
            if (c.groupKind >= 3 && IsMissingCode(g)) dropped = true;
        }
        // The numeric flags belong to the whole column, so a non-numeric X or Y trait leaves zero
        // points.
        if (IsMissing(xv) || IsMissing(yv) || !c.xNumeric || !c.yNumeric || dropped) continue;
        // Infinite and NaN values are dropped as well as the missing marker.
        if (!std::isfinite(xv) || !std::isfinite(yv)) continue;
        if (groupValue != 0 && g != groupValue) continue;
        x.push_back(xv);
        y.push_back(yv);
        code.push_back(g);
        // r is the index into the columns; DrawPlot compares it with the selected pedigree's row
        // range.
        row.push_back(r);
        // Sum of raw squared Y, not of deviations from the mean.
        sumSq += yv * yv;
    }
    const int n = static_cast<int>(x.size());
    // SetPoints sorts by X and sets the extents read below; after it points are numbered from 1.
    SetPoints(n, x.data(), y.data(), code.data(), row.data());
    meanSq = n > 0 ? sumSq / n : 0.0;
    // With no points both meanSq and lh0 stay 0 instead of dividing by zero.
    lh0 = n > 0 ? -n / 2.0 * (std::log(6.2834 * meanSq) + 1.0) : 0.0;
    // Needs the extents SetPoints just set.
    AxesAroundData();
    xTitle = covarName;
    yTitle = traitName;

    // Series: the one chosen group, or the distinct codes in order of first appearance.
    series.clear();
    if (groupValue != 0) {
        // One series for the chosen group: its name, its code, colour 2 for code 1 and 20
        // otherwise, symbol 1, line pen 2.
        series.push_back({groupValueName, groupValue, groupValue == 1 ? 2 : 20, 1, 2});
    } else {
        // Points are already sorted, so "first appearance" means in X order, not row order.
        for (int k = 1; k <= nPoints; ++k) {
            const int g = codes[static_cast<size_t>(k)];
            if (std::any_of(series.begin(), series.end(), [g](const GraphSeries& s) { return s.code == g; }))
                continue;
            GraphSeries s;
            s.code = g;
            // Text-code names are used only for kind 3 and up and only for codes inside the name
            // table; any other code shows as its decimal number.
            if (c.groupKind >= 3 && c.codeNames != nullptr && g >= 0 &&
                g < static_cast<int>(c.codeNames->size()))
                s.name = (*c.codeNames)[static_cast<size_t>(g)];
            else
                s.name = CodeText(g);
            s.color = g == 1 ? 2 : g == 2 ? 20 : 28;
            s.symbol = 1;
            // Subgroup graphs draw series with the 1-pixel solid pen, the others with the 2-pixel
            // one.
            s.line = mode == 2 ? 1 : 2;
            series.push_back(s);
        }
    }
    // Both start at 0, so the code range always includes 0.
    maxCode = 0;
    minCode = 0;
    for (const GraphSeries& s : series) {
        maxCode = std::max(maxCode, s.code);
        minCode = std::min(minCode, s.code);
    }
    // Each table has at least 5 entries; codes {1, 2, 7} give codeIndex size 8 and negCodeIndex
    // size 5. Entries without a series stay 0 and fall to the first series.
    codeIndex.assign(static_cast<size_t>(std::max(maxCode + 1, 5)), 0);
    negCodeIndex.assign(static_cast<size_t>(std::max(-minCode + 1, 5)), 0);
    for (size_t i = 0; i < series.size(); ++i) {
        const int g = series[i].code;
        if (g >= 0)
            codeIndex[static_cast<size_t>(g)] = static_cast<int>(i);
        else
            negCodeIndex[static_cast<size_t>(-g)] = static_cast<int>(i);
    }
    // New and subgroup graphs start without a curve: DrawPlot draws break points and the curve
    // only when nIntervals > 0.
    if (mode == 0 || mode == 2) nIntervals = 0;
    return n;
}

// stats slots 0-1 hold the searched break points' errors, 2 R, 3 R0, 4 lh; TakeStoredFit reads the
// same slots, so the two must change together.
void CGraphPlot::StoreFit(CGraphDat& c) const {
    c.traitName = traitName;
    c.covarName = covarName;
    c.groupName = groupName;
    c.groupValue = groupValue;
    c.groupValueName = groupValueName;
    c.nIntervals = nIntervals;
    c.xMin = xMin;
    c.xMax = xMax;
    c.yMin = yMin;
    c.yMax = yMax;
    c.nCoef = nCoef;
    c.stats[2] = R;
    c.stats[3] = R0;
    c.stats[4] = lh;
    std::copy(std::begin(breaks), std::end(breaks), c.breaks);
    std::copy(std::begin(powers), std::end(powers), c.powers);
    std::copy(std::begin(coef), std::end(coef), c.coef);
    std::copy(std::begin(coefErr), std::end(coefErr), c.coefErr);
    c.type = type;
    c.caption = caption;
    c.nOptBreaks = nOptBreaks;
    for (int i = 0; i < 2; ++i) {
        c.optBreak[i] = optBreak[i];
        c.stats[i] = optBreakErr[i];
    }
}

// Takes the fit but not the names or extents, which stay those of the gathered data.
void CGraphPlot::TakeStoredFit(const CGraphDat& c) {
    nIntervals = c.nIntervals;
    nCoef = c.nCoef;
    std::copy(std::begin(c.breaks), std::end(c.breaks), breaks);
    std::copy(std::begin(c.powers), std::end(c.powers), powers);
    std::copy(std::begin(c.coef), std::end(c.coef), coef);
    std::copy(std::begin(c.coefErr), std::end(c.coefErr), coefErr);
    type = c.type;
    caption = c.caption;
    nOptBreaks = c.nOptBreaks;
    for (int i = 0; i < 2; ++i) {
        optBreak[i] = c.optBreak[i];
        optBreakErr[i] = c.stats[i];
    }
    R = c.stats[2];
    R0 = c.stats[3];
    lh = c.stats[4];
    // Mode 1 keeps the stored intervals through Gather and LayoutCreate.
    mode = 1;
}

int CGraphPlot::SeriesOf(int code) const {
    // Any code outside the tables yields 0, the first series.
    if (code >= 0 && code < static_cast<int>(codeIndex.size())) return codeIndex[static_cast<size_t>(code)];
    if (code < 0 && -code < static_cast<int>(negCodeIndex.size())) return negCodeIndex[static_cast<size_t>(-code)];
    return 0;
}

void CGraphPlot::ClientToPlot(int clientWidth, int clientHeight) {
    plotLeft = marginLeft;
    plotTop = marginTop;
    // Never below 1 pixel, so later divisions by the plot size stay nonzero; client width 100 with
    // margins 60 and 40 gives 1.
    plotWidth = std::max(clientWidth - marginLeft - marginRight, 1);
    plotHeight = std::max(clientHeight - marginTop - marginBottom, 1);
}

void CGraphPlot::LayoutCreate(int clientWidth, int clientHeight) {
    ClientToPlot(clientWidth, clientHeight);
    // New and subgroup graphs reset the header to one item over the whole width; only a new graph
    // also resets the powers to 1, a subgroup graph keeps them.
    if (mode == 0 || mode == 2) {
        for (int i = 0; i < kMaxCurveIntervals; ++i) {
            itemWidth[i] = 0;
            if (mode == 0) powers[i] = 1;
        }
        // Unused breaks sit at xMax, so the unused intervals have length 0 and their header items
        // width 0.
        for (double& b : breaks) b = xMax;
        itemWidth[0] = plotWidth;
        breaks[0] = xMin;
        breaks[kMaxCurveIntervals] = xMax;
    }
    // Interval lengths in X units come from the breaks; LayoutSize turns them into pixel widths.
    for (int i = 0; i < kMaxCurveIntervals; ++i) intervalLen[i] = breaks[i + 1] - breaks[i];
    if (mode == 1) {
        const double range = xMax - xMin;
        for (int i = 0; i < kMaxCurveIntervals; ++i)
            itemWidth[i] = range > 0.0 ? static_cast<int>(intervalLen[i] * plotWidth / range) : (i == 0 ? plotWidth : 0);
    }
    LayoutSize(clientWidth, clientHeight);
}

void CGraphPlot::LayoutSize(int clientWidth, int clientHeight) {
    ClientToPlot(clientWidth, clientHeight);
    const double axX = axXMax - axXMin, axY = axYMax - axYMin;
    const bool axesOk = axX > 0.0 && axY > 0.0 && std::isfinite(axX) && std::isfinite(axY);
    if (axesOk) {
        // The data rectangle is the part of the plot the extents cover. Example: X 10 to 20 on
        // axes 9.7 to 20.3 over 530 pixels gives dataWidth 500 and dataLeft plotLeft + 15.
        dataHeight = static_cast<int>((yMax - yMin) / axY * plotHeight);
        dataTop = plotTop + static_cast<int>((axYMax - yMax) / axY * plotHeight);
        dataWidth = static_cast<int>((xMax - xMin) / axX * plotWidth);
        dataLeft = plotLeft + static_cast<int>((xMin - axXMin) / axX * plotWidth);
    } else {
        // Axes without a positive finite span make the data fill the whole plot.
        dataHeight = plotHeight;
        dataTop = plotTop;
        dataWidth = plotWidth;
        dataLeft = plotLeft;
    }
    const double range = xMax - xMin;
    // In the example 10 / 500 = 0.02 units per pixel; no spread or no width gives 0.
    unitsPerPixel = dataWidth > 0 && range > 0.0 ? range / dataWidth : 0.0;
    for (int i = 0; i < kMaxCurveIntervals; ++i) {
        // An interval of length 4 then gets 200 pixels; truncation can leave the widths a few
        // pixels short of dataWidth. With no scale the first item takes the whole data width.
        if (unitsPerPixel > 0.0)
            itemWidth[i] = static_cast<int>(intervalLen[i] / unitsPerPixel);
        else
            itemWidth[i] = i == 0 ? dataWidth : 0;
    }
}

// A 20-pixel row just above the plot, spanning exactly the data width, so item edges fall at the
// break points' X positions.
CRect CGraphPlot::HeaderRect() const { return CRect{dataLeft, plotTop - 20, dataLeft + dataWidth, plotTop}; }

CPoint CGraphPlot::ScreenPos(double u, double v) const {
    const double dx = xMax - xMin, dy = yMax - yMin;
    // Far-off values (a steep curve) are held to a distance a device can take.
    auto pixels = [](double f) { return std::isfinite(f) ? static_cast<int>(std::clamp(f, -1e6, 1e6)) : 0; };
    // Maps the extents, not the axes, onto the data rectangle: u 15 in the example lands 250
    // pixels right of dataLeft. Without spread the point goes to the left or bottom edge.
    const int x = dataLeft + (dx > 0.0 ? pixels((u - xMin) / dx * dataWidth) : 0);
    // Screen Y grows downward, so the value is subtracted from the data rectangle's bottom.
    const int y = dataTop + dataHeight - (dy > 0.0 ? pixels((v - yMin) / dy * dataHeight) : 0);
    return CPoint{x, y};
}

double CGraphPlot::TickStep(double d) {
    if (!(d > 0.0) || !std::isfinite(d)) return 1.0;
    // Truncation goes toward zero for negative logarithms as well. Example: range 10.6 gives
    // log10(5.3) = 0.72, so step 1; 10.6 / 1 > 8 doubles it to 2. Range 0.6 gives step 1, then 0.6
    // < 2 makes it 0.1.
    double step = std::pow(10.0, std::trunc(std::log10(d / 2.0)));
    if (d / step < 2.0) step /= 10.0;
    if (d / step > 8.0) step *= 2.0;
    return step;
}

void CGraphPlot::DrawSymbol(CDC& dc, int symbol, int x, int y) {
    // Symbols 0-7 are small and larger circle, square, up and down triangle, diamond, plus and a
    // three-stroke star; shapes use the current pen and brush, and any other number draws nothing.
    switch (symbol) {
        case 0: dc.Ellipse(x - 2, y - 2, x + 2, y + 2); break;
        case 1: dc.Ellipse(x - 3, y - 3, x + 3, y + 3); break;
        case 2: dc.Rectangle(x - 3, y - 3, x + 3, y + 3); break;
        case 3: dc.Polygon({{x - 4, y + 2}, {x + 4, y + 2}, {x, y - 4}}); break;
        case 4: dc.Polygon({{x, y + 4}, {x - 4, y - 2}, {x + 4, y - 2}}); break;
        case 5: dc.Polygon({{x, y + 4}, {x - 4, y}, {x, y - 4}, {x + 4, y}}); break;
        case 6:
            dc.MoveTo(x, y - 3); dc.LineTo(x, y + 4);
            dc.MoveTo(x - 3, y); dc.LineTo(x + 4, y);
            break;
        case 7:
            dc.MoveTo(x, y - 4); dc.LineTo(x, y + 4);
            dc.MoveTo(x - 4, y - 2); dc.LineTo(x + 4, y + 2);
            dc.MoveTo(x + 4, y - 2); dc.LineTo(x - 4, y + 2);
            break;
        default: break;
    }
}

namespace {

// First tick number of an axis: the multiple of step at or just above lo.
long long FirstTick(double lo, double step) {
    // Truncation rounds toward zero, so a positive fraction needs the step up. Example: lo 9.7,
    // step 2 gives 4, then 8 < 9.7 makes it 5, tick 10. For lo -3.1 truncation already gives -1,
    // tick -2.
    long long k = static_cast<long long>(std::trunc(lo / step));
    if (k * step < lo) ++k;
    if ((k - 1) * step > lo) --k;
    return k;
}

// Ticks are bounded: the step gives at most about twenty main and two hundred minor ones.
constexpr int kMaxTicks = 1000;

}  // namespace

void CGraphPlot::DrawPlot(CDC& dc, const GraphDrawContext& cx) {
    auto format = [&cx](double v) {
        if (cx.format != nullptr) return cx.format(v);
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::string(text);
    };
    // A per-axis formatter overrides the shared one, which falls back to "%g".
    auto formatX = [&](double v) { return cx.formatX != nullptr ? cx.formatX(v) : format(v); };
    auto formatY = [&](double v) { return cx.formatY != nullptr ? cx.formatY(v) : format(v); };
    dc.SetBkMode(TRANSPARENT);
    LogFont upright;
    upright.height = fontHeight;
    upright.weight = fontWeight;
    upright.italic = fontItalic != 0;
    upright.underline = fontUnderline != 0;
    upright.faceName = fontFace;
    LogFont rotated = upright;
    // Escapement is in tenths of a degree: the Y title runs upward.
    rotated.escapement = 900;
    // Font, pen, brush and alignment are saved here and restored at the end, so the caller's
    // context is left as it was.
    const LogFont oldFont = dc.SelectFont(upright);
    const LogPen defaultPen = dc.GetCurrentPen();
    const LogBrush defaultBrush = dc.GetCurrentBrush();
    const unsigned oldAlign = dc.SetTextAlign(TA_LEFT | TA_TOP);
    // Selection marks are rebuilt on every drawing.
    nMarked = 0;
    markX.clear();
    markY.clear();
    markCode.clear();

    const LogPen redPen{PS_SOLID, 2, curveColor};
    const LogPen redDashPen{PS_DASH, 1, curveColor};
    const LogPen blackPen{PS_SOLID, 2, RGB(0, 0, 0)};
    const LogPen lightPen{PS_SOLID, 1, RGB(200, 200, 200)};
    const LogPen greyPen{PS_SOLID, 1, RGB(129, 129, 129)};
    // An empty caption hides the statistics line.
    showStats = caption.empty() ? 0 : 1;

    const int bottom = plotTop + plotHeight, right = plotLeft + plotWidth;
    // Only on a window is the area including the margins filled with the current brush.
    if (cx.onWindow)
        dc.Rectangle(plotLeft - marginLeft, plotTop - marginTop, right + marginRight, bottom + marginBottom);
    dc.Rectangle(plotLeft, plotTop, right, bottom);

    // X axis: ticks, grid, labels.
    const double dX = axXMax - axXMin;
    const double stepX = TickStep(dX);
    const bool xAxisOk = dX > 0.0 && std::isfinite(dX);
    if (xAxisOk) {
        // The first tick is drawn even beyond the axis end; the later ones stop before axXMax or
        // at the tick cap. With axes 9.7 to 20.3 and step 2 the labels are 10 to 20.
        long long k = FirstTick(axXMin, stepX);
        for (int count = 0; count < kMaxTicks; ++count, ++k) {
            if (count > 0 && !(k * stepX < axXMax)) break;
            const int x = plotLeft + static_cast<int>((k * stepX - axXMin) / dX * plotWidth);
            // gridX 1 draws grey lines at main ticks; gridX 2 also draws light lines at minor
            // ticks below.
            if (gridX > 0) {
                dc.SelectPen(greyPen);
                dc.MoveTo(x, bottom);
                dc.LineTo(x, plotTop);
                dc.SelectPen(defaultPen);
            }
            dc.MoveTo(x, bottom);
            dc.LineTo(x, bottom + 5);
            dc.SetTextAlign(TA_CENTER | TA_TOP);
            dc.TextOut(x, bottom + 6, formatX(k * stepX));
        }
    }
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    dc.TextOut(plotLeft + plotWidth / 2, bottom + 20, xTitle);

    // Statistics line.
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    if (nIntervals > 0 && showStats == 1 && cx.fitShown) {
        char text[128];
        int x = plotLeft;
        std::snprintf(text, sizeof text, "R = %.4f", R);
        dc.TextOut(x, bottom + 35, text);
        x += dc.GetTextExtent(text).cx + 10;
        // R0 shows only below the missing marker, which means there is no auxiliary fit.
        if (R0 < kMissingDouble) {
            std::snprintf(text, sizeof text, "R0 = %.4f", R0);
            dc.TextOut(x, bottom + 35, text);
            x += dc.GetTextExtent(text).cx + 10;
        }
        // Hides both the default -1e10 and kNoLikelihood -1.1e10.
        if (lh > -9e9) {
            // A subgroup graph replaces LH with its comparison text.
            if (cx.subgroups != nullptr)
                dc.TextOut(x, bottom + 35, SubgroupStatisticsText(lh, cx.subgroups->lhSub, cx.subgroups->df));
            else {
                std::snprintf(text, sizeof text, "LH = %.4f", lh);
                dc.TextOut(x, bottom + 35, text);
            }
        }
    }
    dc.TextOut(plotLeft, plotTop - 40, title);
    if (cx.fitShown) {
        // The interval header covers the row above the plot where it is shown: the caption
        // then goes up to the title's line, right-aligned, or after the title when both would
        // not fit side by side.
        int y = plotTop - 20;
        dc.SetTextAlign(TA_RIGHT | TA_TOP);
        int x = right;
        if (HeaderShown()) {
            y = plotTop - 40;
            const int titleEnd = plotLeft + (title.empty() ? 0 : dc.GetTextExtent(title).cx + 10);
            // The caption would start left of the title's end, so it goes after the title,
            // left-aligned.
            if (right - dc.GetTextExtent(caption).cx < titleEnd) {
                dc.SetTextAlign(TA_LEFT | TA_TOP);
                x = titleEnd;
            }
        }
        dc.TextOut(x, y, caption);
    }

    // Minor X ticks.
    if (xAxisOk) {
        // Minor ticks are a tenth of the main step: 2-pixel marks without labels.
        const double minor = stepX / 10.0;
        long long k = FirstTick(axXMin, minor);
        for (int count = 0; count < kMaxTicks && k * minor < axXMax; ++count, ++k) {
            const int x = plotLeft + static_cast<int>((k * minor - axXMin) / dX * plotWidth);
            if (gridX == 2) {
                dc.SelectPen(lightPen);
                dc.MoveTo(x - 1, bottom);
                dc.LineTo(x - 1, plotTop);
                dc.SelectPen(defaultPen);
            }
            dc.MoveTo(x, bottom);
            dc.LineTo(x, bottom + 2);
        }
    }

    // Y axis.
    const double dY = axYMax - axYMin;
    const double stepY = TickStep(dY);
    if (dY > 0.0 && std::isfinite(dY)) {
        const int textHeight = dc.GetTextExtent("0").cy;
        long long k = FirstTick(axYMin, stepY);
        for (int count = 0; count < kMaxTicks; ++count, ++k) {
            if (count > 0 && !(k * stepY < axYMax)) break;
            const int y = bottom - static_cast<int>((k * stepY - axYMin) / dY * plotHeight);
            if (gridY > 0) {
                dc.SelectPen(greyPen);
                dc.MoveTo(plotLeft, y);
                dc.LineTo(right, y);
                dc.SelectPen(defaultPen);
            }
            dc.MoveTo(plotLeft, y);
            dc.LineTo(plotLeft - 5, y);
            std::string label = formatY(k * stepY);
            // Leading spaces are cut so that right-aligned labels end at the tick; an all-blank
            // label becomes empty.
            label.erase(0, label.find_first_not_of(' ') == std::string::npos ? label.size()
                                                                              : label.find_first_not_of(' '));
            dc.SetTextAlign(TA_RIGHT | TA_TOP);
            // Centred on the tick by the height of "0".
            dc.TextOut(plotLeft - 6, y - textHeight / 2, label);
        }
        dc.SelectFont(rotated);
        dc.SetTextAlign(TA_LEFT | TA_TOP);
        const int titleWidth = dc.GetTextExtent(yTitle).cx;
        // Rotated text runs upward from its start, so starting half its width below the plot's
        // middle centres it; it sits 60 pixels into the left margin.
        dc.TextOut(plotLeft - 60, plotTop + (plotHeight + titleWidth) / 2, yTitle);
        dc.SelectFont(upright);
        const double minor = stepY / 10.0;
        k = static_cast<long long>(std::trunc(axYMin / minor));
        for (int count = 0; count < kMaxTicks && k * minor < axYMax; ++count, ++k) {
            const int y = bottom - static_cast<int>((k * minor - axYMin) / dY * plotHeight);
            if (gridY == 2) {
                dc.SelectPen(lightPen);
                dc.MoveTo(plotLeft, y - 1);
                dc.LineTo(right, y - 1);
                dc.SelectPen(defaultPen);
            }
            dc.MoveTo(plotLeft, y);
            dc.LineTo(plotLeft - 2, y);
        }
    }

    // Points.
    picked = -1;
    // Points are drawn only when both extents have spread.
    if (xMax - xMin > 1e-10 && yMax - yMin > 1e-10) {
        for (int k = 1; k <= nPoints; ++k) {
            const CPoint p = ScreenPos(xs[static_cast<size_t>(k)], ys[static_cast<size_t>(k)]);
            // The last point, in X order, within 3 pixels of the click both ways is picked; the
            // default click at -1000 picks none.
            if (std::abs(p.x - pickX) < 4 && std::abs(p.y - pickY) < 4) picked = k;
            const int code = codes[static_cast<size_t>(k)];
            const int row = rows[static_cast<size_t>(k)];
            // Selected rows are inclusive; -1 means no selection.
            if (cx.selFirstRow >= 0 && row >= cx.selFirstRow && row <= cx.selLastRow) {
                markX.push_back(p.x);
                markY.push_back(p.y);
                markCode.push_back(code);
                ++nMarked;
            }
            // A custom point drawer replaces the series symbol.
            if (cx.drawPoint != nullptr) {
                cx.drawPoint(dc, code, p.x, p.y, false);
                continue;
            }
            // Without series a point is black with symbol 1.
            const GraphSeries* s = series.empty() ? nullptr : &series[static_cast<size_t>(SeriesOf(code))];
            dc.SelectPen(LogPen{PS_SOLID, 1, kGraphPalette[s != nullptr ? std::clamp(s->color, 0, 29) : 0]});
            DrawSymbol(dc, s != nullptr ? s->symbol : 1, p.x, p.y);
        }
        // Each selected point gets a thick black ring of radius 5, then its symbol or custom mark,
        // marked, drawn again on top.
        if (cx.selectedPedigreeMode) {
            for (int m = 0; m < nMarked; ++m) {
                const size_t i = static_cast<size_t>(m);
                dc.SelectPen(blackPen);
                dc.Ellipse(markX[i] - 5, markY[i] - 5, markX[i] + 5, markY[i] + 5);
                if (cx.drawPoint != nullptr) {
                    cx.drawPoint(dc, markCode[i], markX[i], markY[i], true);
                    continue;
                }
                const GraphSeries* s = series.empty() ? nullptr : &series[static_cast<size_t>(SeriesOf(markCode[i]))];
                dc.SelectPen(LogPen{PS_SOLID, 1, kGraphPalette[s != nullptr ? std::clamp(s->color, 0, 29) : 0]});
                DrawSymbol(dc, s != nullptr ? s->symbol : 1, markX[i], markY[i]);
            }
        }
        if (picked > 0) {
            const CPoint p = ScreenPos(xs[static_cast<size_t>(picked)], ys[static_cast<size_t>(picked)]);
            dc.SelectPen(defaultPen);
            // A null brush leaves the picked point visible inside its frame.
            dc.SelectBrush(LogBrush{BS_NULL, RGB(255, 255, 255), 0});
            dc.Rectangle(p.x - 7, p.y - 7, p.x + 5, p.y + 5);
            dc.SelectBrush(defaultBrush);
        }
    }

    const double range = xMax - xMin;
    // Break points away from both ends.
    if (nIntervals > 0 && cx.fitShown) {
        dc.SelectPen(redDashPen);
        for (int i = 0; i < kMaxCurveIntervals; ++i) {
            // Breaks within 0.5 % of the range of either end are skipped, which hides the unused
            // ones sitting at xMax; range 10 skips those within 0.05.
            if (std::fabs(breaks[i] - xMin) > 0.005 * range && std::fabs(breaks[i] - xMax) > 0.005 * range) {
                const int x = ScreenPos(breaks[i], yMin).x;
                dc.MoveTo(x, plotTop);
                dc.LineTo(x, bottom);
            }
        }
    }
    // Searched break points with their standard errors.
    // Only a break point that still bounds an interval of the curve has its bar: a logistic
    // keeps the searched points' marks after its intervals were reset to one, and they would
    // stand at the end of the data. An error that is not known (missing, not finite) has no
    // bar, and a bar wider than the axis stops at the plot's frame.
    if (nOptBreaks > 0 && cx.fitShown) {
        dc.SelectPen(redPen);
        for (int k = 0; k < std::min(nOptBreaks, 2); ++k) {
            const double e = optBreakErr[k];
            if (!IsKnown(e) || e < 0.0) continue;
            if (optBreak[k] < 0 || optBreak[k] >= nIntervals) continue;
            const int b = std::clamp(optBreak[k], 0, kMaxCurveIntervals);
            // Break 14 with error 0.5 gives a bar from 13.5 to 14.5 along the plot's bottom edge,
            // cut at the axes.
            const double from = std::max(breaks[b] - e, axXMin), to = std::min(breaks[b] + e, axXMax);
            if (!(from <= to)) continue;
            dc.MoveTo(std::clamp(ScreenPos(from, yMin).x, plotLeft, right), bottom);
            dc.LineTo(std::clamp(ScreenPos(to, yMin).x, plotLeft, right), bottom);
        }
    }
    // Zero lines.
    dc.SelectPen(defaultPen);
    // Drawn only when the extents (not the axes) straddle zero.
    if (yMax * yMin < 0.0) {
        const int y = ScreenPos(xMin, 0.0).y;
        dc.MoveTo(plotLeft, y);
        dc.LineTo(right, y);
    }
    if (xMax * xMin < 0.0) {
        const int x = ScreenPos(0.0, yMin).x;
        dc.MoveTo(x, plotTop);
        dc.LineTo(x, bottom);
    }

    // The current curve on 200 steps.
    if (nIntervals > 0 && range > 0.0 && cx.fitShown) {
        // 200 equal steps over the extents: range 10 gives 0.05.
        const double s = range / 200.0;
        // Series 0's line pen, or the 2-pixel one without series; a subgroup graph switches to red
        // for the overall curve after its subgroups.
        dc.SelectPen(GraphLinePen(series.empty() ? 2 : series[0].line));
        if (const SubgroupComparison* sub = cx.subgroups) {
            // Each subgroup's curve with its series' line, then the overall one in red.
            for (int j = 0; j < sub->nSubgroups(); ++j) {
                const auto pts = sub->CurvePoints(j, xMin, xMax);
                if (pts.empty()) continue;
                const int si = SeriesOf(sub->subgroupCode[static_cast<size_t>(j)]);
                const GraphSeries* ser = si >= 0 && si < static_cast<int>(series.size()) ? &series[static_cast<size_t>(si)] : nullptr;
                dc.SelectPen(GraphLinePen(ser != nullptr ? ser->line : 1));
                std::vector<CPoint> line;
                for (const auto& [t, v] : pts) line.push_back(ScreenPos(t, v));
                dc.Polyline(line);
            }
            dc.SelectPen(redPen);
        }
        // The curve's value at xMin, worked out from the coefficients per type; the first step is
        // joined from it.
        double s0 = coef[1];
        switch (type) {
            case 1:
            case 7: s0 = std::exp(coef[1]) + yMin - 1.0; break;
            // Coefficients at or below zero are held at 1e-20 so the logarithm is defined.
            case 2: s0 = std::log(std::max(coef[1], 1e-20)); break;
            case 3: s0 = coef[4] / (std::exp(-coef[1]) + 1.0) + coef[3]; break;
            case 8: s0 = 0.0; break;
            case 9: s0 = coef[1] + coef[2] * xMin + coef[3] * std::log(xMin + 1.0); break;
            default: break;
        }
        // A non-finite start falls back to yMin, so MoveTo gets a usable point.
        if (!std::isfinite(s0)) s0 = yMin;
        dc.MoveTo(ScreenPos(xMin, s0));
        for (int i = 1; i <= std::min(nIntervals, kMaxCurveIntervals); ++i) {
            for (int j = 1; j <= 200; ++j) {
                const double t = xMin + j * s;
                // Only the steps inside interval i are drawn for it; a step on a shared break is
                // drawn for both intervals.
                if (t < breaks[i - 1] || t > breaks[i]) continue;
                double v = 0;
                // A point CurveValue cannot compute is skipped, and the line joins across it to
                // the next one.
                if (!CurveValue(type, nIntervals, breaks, powers, coef, yMin, t, &v)) continue;
                dc.LineTo(ScreenPos(t, v));
            }
        }
    }

    // Restores the alignment and font saved at the start and the pen taken from the context.
    dc.SetTextAlign(oldAlign);
    dc.SelectFont(oldFont);
    dc.SelectPen(defaultPen);
}

}  // namespace orv
