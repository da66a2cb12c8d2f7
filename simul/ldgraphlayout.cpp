/*
 * Lays out and paints one chromosome run of the LD graph from the document's tables. Create fixes
 * the run, measures the names and derives the colour scale and brushes from the shown table.
 * Layout then sizes the diamond band to the client area, and Paint draws axis, leaders, names and
 * diamonds through the geometry helpers, which depend on the cellWidth and matrixWidth that Layout
 * sets; the calls must come in that order. Cells are read afresh on each paint through Cell, which
 * gives the missing value for any index the tables no longer hold.
 */
#include "simul/ldgraphlayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "simul/markersetdoc.h"

namespace orv {

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
// The P-value the computation stores for anything smaller; a cell below it (which the
// computation never writes) is read as it, so that -ln stays finite.
constexpr double kSmallestP = 1e-7;

LogFont Arial(int height, int width, int escapement) {
    LogFont f;
    f.height = height;
    f.width = width;
    f.escapement = escapement;
    f.faceName = "Arial";
    return f;
}

// "4.0e-04" -> "4.0e-4": the exponent's leading zeros go, one digit stays.
std::string DropExponentZeros(const std::string& s) {
    const size_t e = s.find_first_of("eE");
    if (e == std::string::npos) return s;
    size_t digits = e + 1;
    if (digits < s.size() && (s[digits] == '+' || s[digits] == '-')) ++digits;
    // first stops one short of the end, so an all-zero exponent keeps a digit: "1.0e+00" gives
    // "1.0e+0".
    size_t first = digits;
    while (first + 1 < s.size() && s[first] == '0') ++first;
    return s.substr(0, digits) + s.substr(first);
}

}  // namespace

const char* LDMeasureName(int32_t measure) {
    switch (measure) {
        case kLDDPrime: return "D-Prime";
        case kLDPValue: return "P-Value";
        case kLDRSquare: return "R-Square";
        default: return "";
    }
}

std::string LDGraphTitle(const std::string& chromosome, int32_t measure) {
    return "Set " + chromosome + " (" + LDMeasureName(measure) + ")";
}

std::string LDCellLabel(float value, int32_t measure) {
    if (IsMissing(value)) return std::string();
    const double v = static_cast<double>(value);
    char text[64];
    // A P of 0.0004 takes this branch; 0.001 and above use the fixed form.
    if (measure == kLDPValue && v < 0.001) {
        std::snprintf(text, sizeof text, "%4.1e", v);
        const std::string s = DropExponentZeros(text);
        // The stored floor 1e-7 prints as "1.0e-07", which becomes "1.0e-7" and is then shown as
        // the floor.
        return s == "1.0e-7" ? std::string("<1.e-7") : s;
    }
    std::snprintf(text, sizeof text, "%4.3f", v);
    // 0.1234 gives "0.123" and then ".123"; 0.9996 rounds to "1.000" and shows as "1".
    if (text[0] != '0') return "1";
    return std::string(text + 1);
}

std::vector<LDGraphPlan> PlanLDGraphs(const CMarkerSetDoc& doc, int32_t measure, const int32_t client[4]) {
    std::vector<LDGraphPlan> plans;
    // The runs and rectangles are those of the serial graphs by distance.
    for (const CMarkerSetDoc::GraphGroup& g : doc.SerialGraphGroups(1, client)) {
        LDGraphPlan p;
        p.chromosome = g.chromosome;
        p.title = LDGraphTitle(g.chromosome, measure);
        p.firstMarker = static_cast<int32_t>(g.first);
        p.lastMarker = static_cast<int32_t>(g.first + g.count - 1);
        p.rect = CRect{g.left, g.top, g.right, g.bottom};
        plans.push_back(p);
    }
    return plans;
}

// ------------------------------------------------------------------ creation and layout

LogFont CLDGraphPlot::NameMeasureFont() { return Arial(16, 7, 900); }
LogFont CLDGraphPlot::AxisFont() { return Arial(16, 7, 0); }

void CLDGraphPlot::Create(const CMarkerSetDoc& doc, int32_t first, int32_t last, int32_t measureShown, CDC& dc) {
    document = &doc;
    const int32_t markers = static_cast<int32_t>(doc.markerList.size());
    // With an empty list both ends become 0 and markerCount 0, so the name measuring below is
    // skipped.
    firstMarker = std::clamp(first, 0, std::max(markers - 1, 0));
    lastMarker = std::clamp(last, firstMarker, std::max(markers - 1, 0));
    measure = measureShown;
    title = title.empty() ? LDGraphTitle(chromosome, measure) : title;
    markerCount = markers > 0 ? lastMarker - firstMarker + 1 : 0;

    const LogFont previous = dc.SelectFont(NameMeasureFont());
    minCell = 3;
    nameBand = 10;
    firstPosition = lastPosition = -1.0;
    if (markerCount > 0) {
        const CMarker* m0 = doc.markerList[static_cast<size_t>(firstMarker)].get();
        // minCell starts as the first name's height plus 3; Paint draws the names at minCell - 3.
        minCell = dc.GetTextExtent(m0 != nullptr ? m0->m_strName : std::string()).cy + 3;
        int widest = 0;
        for (int32_t i = firstMarker; i <= lastMarker; ++i)
            if (const CMarker* m = doc.markerList[static_cast<size_t>(i)].get())
                widest = std::max(widest, dc.GetTextExtent(m->m_strName).cx);
        // The names stand vertically, so the widest name's length plus 10 sets the band's height.
        nameBand = widest + 10;
        const CMarker* mLast = doc.markerList[static_cast<size_t>(lastMarker)].get();
        firstPosition = m0 != nullptr ? m0->m_dPosition : -1.0;
        lastPosition = mLast != nullptr ? mLast->m_dPosition : -1.0;
    }
    dc.SelectFont(previous);

    // The depth is at most one less than the markers: ldDepth 5 over 3 markers gives 2, and no
    // markers give 0.
    bandDepth = std::max(0, std::min(doc.ldDepth, markerCount - 1));

    // The scale: P-values on -ln v from -ln 0.05 to the largest shown; D' and r-square from
    // 1 / (classes + 1) to 1.
    double top = 1.0;
    if (measure == kLDPValue) {
        // -ln 0.05 ≈ 3.0, so only a P below 0.05 is coloured. top becomes the largest -ln P among
        // the drawn cells (16.1 for the floor 1e-7), giving classes about 1.31 wide.
        scaleLow = -std::log(0.05);
        top = 0.0;
        for (int32_t i = firstMarker; i <= lastMarker; ++i)
            for (int32_t j = i; j < std::min(i + bandDepth, lastMarker); ++j) {
                const float v = Cell(i, j - i);
                if (!IsMissing(v)) top = std::max(top, ScaleValue(v));
            }
    } else {
        // 1 / 11 ≈ 0.091, with ten classes of that width up to 1: a D' of 0.5 lands in class 4,
        // and anything below 0.091 stays white.
        scaleLow = 1.0 / (classCount + 1);
    }
    classWidth = (top - scaleLow) / classCount;
    brushes.clear();
    for (int32_t k = 0; k < classCount; ++k) {
        // Class 0 is RGB(255, 230, 230) and class 9 RGB(255, 5, 5), so higher classes are deeper
        // red.
        const int g = 255 - colourStep * (k + 1);
        brushes.push_back(RGB(255, g, g));
    }
}

void CLDGraphPlot::Layout(int32_t w, int32_t h) {
    clientWidth = w;
    clientHeight = h;
    const int32_t n = std::max(markerCount, 1);
    const int32_t d = bandDepth;
    // The diamond band gets the height left after the margins, three axis bands and the name band.
    const int32_t available = h - 2 * margin - 3 * axisBand - nameBand;
    const int32_t inner = w - 2 * margin;
    // A cramped width overrides minCell with inner / n, but never below 15: 500 pixels for 40
    // markers gives 12, so minCell becomes 15.
    if (inner / n < 21) minCell = inner / n > 15 ? inner / n : 15;
    // At the minimum the matrix may be wider than inner, leaving horizontalSlack negative: 15 × 40
    // = 600 against 500.
    const bool atMinimum = !(minCell * n < inner);
    matrixWidth = atMinimum ? minCell * n : inner;
    // A band that is too tall shrinks the width to fit. Available 200, 10 markers, depth 9 and
    // width 500 make a height of 250, so the width becomes 200 × 2 × 10 / 10 = 400 and the height
    // 200, unless minCell × n is larger.
    if ((d + 1) * matrixWidth / n / 2 > available && !atMinimum) {
        const int32_t fit = available * 2 * n / (d + 1);
        matrixWidth = fit > minCell * n ? fit : minCell * n;
    }
    matrixHeight = (d + 1) * matrixWidth / n / 2;
    horizontalSlack = inner - matrixWidth;
    verticalSlack = available - matrixHeight;
    cellWidth = matrixWidth / n;
}

// ------------------------------------------------------------------ cells and geometry

float CLDGraphPlot::Cell(int32_t i, int32_t k) const {
    if (document == nullptr || i < 0 || k < 0) return kMissingFloat;
    const std::vector<std::vector<float>>* table = nullptr;
    switch (measure) {
        case kLDDPrime: table = &document->ldDPrime; break;
        case kLDPValue: table = &document->ldPValue; break;
        case kLDRSquare: table = &document->ldRSquare; break;
        default: return kMissingFloat;
    }
    const auto row = static_cast<size_t>(i), column = static_cast<size_t>(k);
    // Both row and column are checked, so tables discarded or rebuilt at a smaller depth after
    // Create read as missing.
    if (row >= table->size() || column >= (*table)[row].size()) return kMissingFloat;
    return (*table)[row][column];
}

const CMarker* CLDGraphPlot::MarkerAt(int32_t i) const {
    if (document == nullptr || i < 0 || static_cast<size_t>(i) >= document->markerList.size()) return nullptr;
    return document->markerList[static_cast<size_t>(i)].get();
}

double CLDGraphPlot::ScaleValue(float v) const {
    const double x = static_cast<double>(v);
    // A P of 0.01 gives 4.61; anything below 1e-7 is read as 1e-7.
    return measure == kLDPValue ? -std::log(std::max(x, kSmallestP)) : x;
}

int32_t CLDGraphPlot::ClassOf(float v) const {
    if (IsMissing(v)) return -1;
    const double s = ScaleValue(v);
    if (!(s >= scaleLow)) return -1;
    // A scale without width (every P at 0.05 exactly) gives the one value its top class.
    if (!(classWidth > 0.0)) return classCount - 1;
    const double k = std::floor((s - scaleLow) / classWidth);
    // The largest value lands exactly on classCount, as in (16.12 - 3.00) / 1.312 = 10, and is
    // capped to the top class.
    return static_cast<int32_t>(std::min(k, static_cast<double>(classCount - 1)));
}

CPoint CLDGraphPlot::DiamondTop(int32_t i, int32_t j) const {
    const int c = cellWidth / 2;
    // The top corner sits midway between the slots of markers i and j + 1 and drops half a cell
    // for each step of j - i. With margin 25, cellWidth 40 and first 0, markers 0 and 1 (i 0, j 0)
    // have their top at x 65, between slots 45 and 85.
    return {margin + cellWidth + (i + j - 2 * firstMarker) * c, MatrixTop() + (j - i) * c};
}

int CLDGraphPlot::SlotX(int32_t i) const { return margin + cellWidth / 2 + (i - firstMarker) * cellWidth; }

int CLDGraphPlot::AxisX(double position) const {
    const double range = lastPosition - firstPosition;
    // The first position maps to the first slot's centre, and the last to matrixWidth - cellWidth
    // further right. A zero range puts every position at the first slot, and the clamp keeps the
    // cast within int range.
    const double f = range > 0.0 ? (position - firstPosition) / range * (matrixWidth - cellWidth) : 0.0;
    return margin + cellWidth / 2 + static_cast<int>(std::clamp(f, -1e6, 1e6));
}

CSize CLDGraphPlot::CopySize() const {
    return {matrixWidth + 2 * margin, 3 * axisBand + 2 * margin + nameBand + matrixHeight};
}

std::string CLDGraphPlot::AxisLabel(double value, bool millions) const {
    return FormatNumber(millions ? value / 1000000.0 : value);
}

LDAxis CLDGraphPlot::Axis(CDC& dc) const {
    LDAxis a;
    const double range = lastPosition - firstPosition;
    if (!(range > 1e-7)) return a;
    a.shown = true;
    a.millions = lastPosition >= 1e7;
    const LogFont previous = dc.SelectFont(AxisFont());
    // The step is a power of ten from log10 of half the range, truncated toward zero: a range of
    // 5000 gives 1000. A range of 1.5 gives 1, which the next step cuts to 0.1 so that at least
    // two steps fit.
    double step = std::pow(10.0, static_cast<double>(static_cast<int>(std::log10(range / 2.0))));
    if (range / step < 2.0) step /= 10.0;
    std::string widest = lastPosition >= kMissingDouble ? FormatScientific(lastPosition) : FormatNumber(lastPosition);
    const int usable = matrixWidth - cellWidth;
    // The step grows by half until its width holds the last position's label (an axis
    // without width, which no run of two markers has, would never hold it).
    while (usable > 0 && step / range * usable < dc.GetTextExtent(widest).cx && a.enlargements < 200) {
        step *= 1.5;
        ++a.enlargements;
        widest = AxisLabel(lastPosition, a.millions);
    }
    a.step = step;
    a.labelTop = margin + 1;
    a.labelBottom = a.labelTop + dc.GetTextExtent("0").cy;
    a.lineY = a.labelBottom + 6;
    // Ticks start at the first multiple of step above firstPosition and stop before lastPosition:
    // both 1200 and 1000 with step 1000 start at 2000.
    for (double k = std::floor(firstPosition / step) + 1.0; k * step < lastPosition; k += 1.0) {
        LDAxisTick t;
        t.value = k * step;
        t.x = AxisX(t.value);
        t.label = AxisLabel(t.value, a.millions);
        a.ticks.push_back(t);
        if (a.ticks.size() > 10000) break;
    }
    dc.SelectFont(previous);
    return a;
}

// ------------------------------------------------------------------ painting

void CLDGraphPlot::Paint(CDC& dc, int width, int height) const {
    dc.SaveDC();
    dc.FillSolidRect(CRect{0, 0, width, height}, kWhite);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kBlack);
    const LogPen thick{PS_SOLID, 2, kBlack};
    const LogPen grey{PS_SOLID, 1, kLightGrey};

    // 1. The distance axis and the leaders from each position to its marker's slot.
    const LDAxis axis = Axis(dc);
    if (axis.shown) {
        dc.SelectFont(AxisFont());
        dc.SelectPen(thick);
        dc.SetTextAlign(TA_CENTER | TA_TOP);
        for (const LDAxisTick& t : axis.ticks) {
            dc.TextOut(t.x, axis.labelTop, t.label);
            dc.MoveTo(t.x, axis.labelBottom + 1);
            dc.LineTo(t.x, axis.labelBottom + 6);
        }
        dc.MoveTo(margin + cellWidth / 2, axis.lineY);
        dc.LineTo(margin + matrixWidth - cellWidth / 2, axis.lineY);
        dc.SelectPen(grey);
        for (int32_t i = firstMarker; i <= lastMarker; ++i) {
            const CMarker* m = MarkerAt(i);
            // A marker of the run without a position has no place on the axis.
            if (m == nullptr || m->m_dPosition < 0.0) continue;
            // Each leader runs down to the end of the first band, slants to the marker's slot
            // across the second, and stops 5 pixels above the name band.
            const int x = AxisX(m->m_dPosition);
            dc.MoveTo(x, axis.lineY);
            dc.LineTo(x, margin + axisBand);
            dc.LineTo(SlotX(i), margin + 2 * axisBand);
            dc.LineTo(SlotX(i), margin + 3 * axisBand - 5);
        }
    }

    // 2. The names, upwards, centred on their slots in the name band; the line under them.
    if (document != nullptr && markerCount > 0) {
        const LogFont upright = Arial(minCell - 3, 0, 0);
        const LogFont vertical = Arial(minCell - 3, 0, 900);
        dc.SetTextAlign(TA_LEFT | TA_TOP);
        for (int32_t i = firstMarker; i <= lastMarker; ++i) {
            const CMarker* m = MarkerAt(i);
            if (m == nullptr) continue;
            dc.SelectFont(upright);
            const CSize extent = dc.GetTextExtent(m->m_strName);
            dc.SelectFont(vertical);
            // The extent is measured upright, so cx is the name's length and cy its height. The
            // vertical text moves left by half its height to centre on the slot. It starts half
            // the band plus half its length below the band's top, so text running upward from
            // there is centred in the band.
            dc.TextOut(SlotX(i) - extent.cy / 2, NameBandTop() + (nameBand + extent.cx) / 2, m->m_strName);
        }
    }
    dc.SelectPen(thick);
    dc.MoveTo(margin, MatrixTop());
    dc.LineTo(margin + matrixWidth, MatrixTop());

    // 3. The diamonds of the pairs, each filled by its class and labelled in its centre.
    dc.SelectPen(grey);
    dc.SelectFont(Arial(std::min(18, cellWidth / 3), 0, 0));
    dc.SetTextAlign(TA_CENTER | TA_TOP);
    const int c = cellWidth / 2;
    const int labelHeight = dc.GetTextExtent("0").cy;
    for (int32_t i = firstMarker; i <= lastMarker; ++i)
        for (int32_t j = i; j < std::min(i + bandDepth, lastMarker); ++j) {
            const float v = Cell(i, j - i);
            const int32_t k = ClassOf(v);
            dc.SelectBrush(LogBrush{BS_SOLID, k >= 0 ? brushes[static_cast<size_t>(k)] : kWhite, 0});
            const CPoint top = DiamondTop(i, j);
            dc.Polygon({top, {top.x - c, top.y + c}, {top.x, top.y + 2 * c}, {top.x + c, top.y + c}});
            const std::string label = LDCellLabel(v, measure);
            // Labels are centred on the diamond's middle, top.y + c; a missing cell gets no label.
            if (!label.empty()) dc.TextOut(top.x, top.y + c - labelHeight / 2, label);
        }
    dc.RestoreDC(-1);
}

}  // namespace orv
