/*
 * Turns a marker-set document's serial results into what its graph draws, and draws that graph's
 * caption and marker axis. CollectSerialPoints reads the statistic's filter and its red and green
 * formulas, walks one trait's iterations marker by marker, and gathers points with their x, y,
 * series and a row code. BuildSerialCaptionTerms splits the caption into terms that
 * DrawSerialCaption renders with greek names, subscripts and superscripts. LayoutMarkerAxis
 * decides which marker labels fit and where, and DrawMarkerAxis draws the grid, ticks and rotated
 * names from that layout. Formula values are read under the global current replicate, which the
 * collection sets back to 1 when it ends.
 */
#include "simul/serialgraph.h"

#include <algorithm>
#include <array>
#include <climits>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/symbolfont.h"
#include "serial/analysismodels.h"
#include "serial/statvalue.h"
#include "simul/markersetdoc.h"
#include "simul/resultterms.h"
#include "simul/serialrun.h"
#include "traits/mathnode.h"
#include "traits/serialresults.h"

namespace orv {

namespace {

// A formula of the statistic that has a parsed tree; null otherwise.
const CMathForm* Parsed(const CStatValue& stat, size_t k) {
    // An index past the formulas, an empty slot or a formula whose tree has no root all give null.
    if (k >= stat.formulas.size() || !stat.formulas[k]) return nullptr;
    const CMathForm* f = stat.formulas[k].get();
    return f->GetRoot() != nullptr ? f : nullptr;
}

// The formula's value for the row under the current replicate; missing when it has none.
double ValueOf(const CMathForm& f, int32_t row) {
    // The replicate is not a parameter: the value is read for whatever g_nCurrentRepetition holds,
    // so callers set it first.
    CMathNode* root = f.GetRoot();
    if (root->IsMissing(row) != 0) return kMissingDouble;
    return root->GetDouble(row);
}

// The missing sentinel and anything above it count as absent.
bool Present(double v) { return v < kMissingDouble; }

// Resets the replicate read by result references when the collection ends, however it ends.
struct ReplicateGuard {
    // Runs on every exit after the guard is made, an exception from a formula included, so later
    // readers see replicate 1.
    ~ReplicateGuard() { g_nCurrentRepetition = 1; }
};

}  // namespace

SerialPointSet CollectSerialPoints(const CMarkerSetDoc& doc, const CStatValue& stat, const std::string& traitName,
                                   int32_t byDistance, const std::string& chromosome) {
    SerialPointSet s;
    // Formula 0 filters, formulas 1 and 2 give the red and green values; each may be absent, and
    // then its caption part and its points are skipped.
    const CMathForm* filter = Parsed(stat, 0);
    const CMathForm* value[2] = {Parsed(stat, 1), Parsed(stat, 2)};
    int32_t* replicates[2] = {&s.redReplicates, &s.greenReplicates};
    if (filter != nullptr) {
        // A filter with fewer than two replicates counts as a plain one (0) and is evaluated once,
        // under replicate 1.
        s.filterReplicates = filter->GetRepetitionCount() < 2 ? 0 : filter->GetRepetitionCount();
        s.caption += "Filter: " + filter->GetText();
    }
    const char* label[2] = {" Red: ", " Green: "};
    for (int v = 0; v < 2; ++v) {
        if (value[v] == nullptr) continue;
        *replicates[v] = std::max(value[v]->GetRepetitionCount(), 0);
        s.caption += label[v] + value[v]->GetText();
    }

    // Iteration i holds trait i mod T on marker i div T, so the trait's index h selects iterations
    // h, h+T, h+2T...: with T = 3 and h = 1, iterations 1, 4, 7 are markers 0, 1, 2. An unknown
    // trait name returns only the caption.
    const size_t T = doc.traitEntries.size();
    size_t h = T;
    for (size_t t = 0; t < T; ++t)
        if (doc.traitEntries[t] && doc.traitEntries[t]->m_strName == traitName) {
            h = t;
            break;
        }
    if (h >= T) return s;
    const auto& markers = doc.markerList;
    const bool distance = byDistance != 0;
    ReplicateGuard guard;
    // One pass flag per filter replicate, as many as the filter has.
    std::vector<char> passed(static_cast<size_t>(std::max(s.filterReplicates, 1)) + 1, 0);
    const size_t iterations = doc.seance.iterations.size();
    for (size_t i = h; i < iterations; i += T) {
        const size_t u = i / T;
        // A missing marker ends the walk rather than skipping one marker.
        if (u >= markers.size() || !markers[u]) break;
        const auto row = static_cast<int32_t>(i);
        if (distance && markers[u]->m_strSecondName != chromosome) continue;
        // The filter: the iteration takes part when it (or one of its replicates) passes.
        bool takesPart = true;
        if (filter != nullptr) {
            auto passes = [&](int32_t w) {
                g_nCurrentRepetition = w;
                const int32_t f = stat.EvalFilter(row);
                // A filter result passes when it is at least 1 and below the missing integer.
                return f >= 1 && f < kMissingInt;
            };
            // With filter replicates the iteration takes part when any replicate passes, and each
            // replicate's flag is kept to filter the value replicates below.
            if (s.filterReplicates == 0) {
                takesPart = passes(1);
            } else {
                takesPart = false;
                for (int32_t w = 1; w <= s.filterReplicates; ++w) {
                    passed[static_cast<size_t>(w)] = passes(w) ? 1 : 0;
                    takesPart = takesPart || passed[static_cast<size_t>(w)] != 0;
                }
            }
            g_nCurrentRepetition = 1;
        }
        if (!takesPart) continue;
        // The window's last marker: the list's last, or by distance the last of the chromosome
        // (a midpoint towards another chromosome's position would be no place on this map).
        const bool last = u + 1 >= markers.size() || !markers[u + 1] ||
                          (distance && markers[u + 1]->m_strSecondName != chromosome);
        // A replicate passed the filter: its own flag, or the iteration's without filter replicates.
        auto replicatePassed = [&](int32_t w) {
            // When the filter has replicates, a value replicate numbered beyond them is never
            // plotted.
            if (filter == nullptr || s.filterReplicates == 0) return true;
            return w <= s.filterReplicates && passed[static_cast<size_t>(w)] != 0;
        };
        for (int v = 0; v < 2; ++v) {
            if (value[v] == nullptr) continue;
            const int32_t series = v == 0 ? kSerialRed : kSerialGreen;
            const int32_t n = *replicates[v];
            if (n == 0) {
                // By distance x is the marker's position, otherwise its 1-based index: marker u =
                // 4 plots at 5.
                const double x = distance ? markers[u]->m_dPosition : static_cast<double>(u + 1);
                g_nCurrentRepetition = 1;
                const double y = ValueOf(*value[v], row);
                if (!Present(y)) continue;
                s.x.push_back(x);
                s.y.push_back(y);
                s.series.push_back(series);
                // The row code is 10 times the iteration plus the replicate, 0 for the single
                // point: iteration 7, replicate 3 gives 73.
                s.rowCode.push_back(10 * row);
                continue;
            }
            // Replicate values belong between the marker and the next one: none after the last.
            if (last) continue;
            // The midpoint of two positions, 10.0 and 14.0 giving 12.0; by index marker u = 4
            // gives 5.5, halfway between its x of 5 and the next marker's 6.
            const double x = distance ? (markers[u]->m_dPosition + markers[u + 1]->m_dPosition) / 2.0
                                      : static_cast<double>(u) + 1.5;
            for (int32_t w = 1; w <= n; ++w) {
                g_nCurrentRepetition = w;
                const double y = ValueOf(*value[v], row);
                if (!Present(y) || !replicatePassed(w)) continue;
                s.x.push_back(x);
                s.y.push_back(y);
                s.series.push_back(series);
                s.rowCode.push_back(10 * row + w);
            }
            g_nCurrentRepetition = 1;
        }
    }
    return s;
}

int32_t SerialMarkersShown(const CMarkerSetDoc& doc, int32_t byDistance, const std::string& chromosome, double lo,
                           double hi) {
    // Without distance every marker of the list counts; by distance only those of the chromosome
    // whose position lies in [lo, hi], both bounds included.
    if (byDistance == 0) return static_cast<int32_t>(doc.markerList.size());
    int32_t n = 0;
    for (const auto& m : doc.markerList)
        if (m && m->m_strSecondName == chromosome && m->m_dPosition >= lo && m->m_dPosition <= hi) ++n;
    return n;
}

std::vector<ParamLabel> BuildSerialCaptionTerms(const std::string& caption, const CMarkerSetDoc& doc) {
    std::vector<const CComputeModel*> models;
    for (const auto& m : doc.computeModels) models.push_back(m.get());
    // Each callback call refills this same array, so the pointer it returns shows the labels of
    // the model last asked for.
    std::array<ParamLabel, kSerialLabels> labels{};
    std::array<int32_t, kSerialLabels> channels{};
    FormulaTermRules rules;
    rules.exactNames = true;
    rules.blankAfterPoint = false;
    rules.analogues = false;
    rules.unknownModelClearsAll = true;
    return BuildFormulaTerms(
        caption, models,
        [&](const CComputeModel& m) -> const ParamLabel* {
            labels.fill(ParamLabel{});
            BuildParameterLabels(m, labels, channels);
            return labels.data();
        },
        rules);
}

namespace {

// Greek letters are drawn in a serif face that has them (a face named "Symbol" may lack them).
constexpr const char* kGreekFace = "Times New Roman";

LogFont FontOf(const char* face, int height, int width) {
    LogFont f;
    f.faceName = face;
    f.height = height;
    f.width = width;
    f.weight = 0;
    return f;
}

}  // namespace

void DrawSerialCaption(CDC& dc, const CRect& band, const LogFont& graphFont, const std::vector<ParamLabel>& terms) {
    LogFont text = graphFont;
    text.escapement = 0;
    // Greek terms take a 16-high serif face; subscripts and superscripts take the graph's face at
    // height 14, width 5.
    const LogFont symbol = FontOf(kGreekFace, 16, 0);
    LogFont small = FontOf("", 14, 5);
    small.faceName = graphFont.faceName;
    const LogFont previous = dc.SelectFont(text);
    const unsigned align = dc.SetTextAlign(TA_LEFT | TA_TOP);
    const int H = dc.GetTextExtent("00").cy;
    // The text is centred on the height of "00"; when the band is shorter than that, it starts 1
    // pixel below the band's top.
    int offset = (band.Height() - H) / 2;
    if (offset < 0) offset = 1;
    const int top = band.top + offset;
    // The 14-high index line ends 4 pixels below the main text's bottom; the tag line starts 3
    // pixels above its top.
    const int indexLine = top + H + 4 - 14;
    const int tagLine = top - 3;
    int x = band.left + 3;
    for (const ParamLabel& t : terms) {
        const std::string shown = t.kind != 0 ? SymbolFontText(t.text) : t.text;
        dc.SelectFont(t.kind != 0 ? symbol : text);
        dc.TextOut(x, top, shown);
        x += dc.GetTextExtent(shown).cx;
        dc.SelectFont(small);
        int extra = 0;
        if (!t.subscript.empty()) {
            dc.TextOut(x, indexLine, t.subscript);
            extra = dc.GetTextExtent(t.subscript).cx;
        }
        if (!t.superscript.empty()) {
            dc.TextOut(x, tagLine, t.superscript);
            extra = std::max(extra, dc.GetTextExtent(t.superscript).cx);
        }
        // Both small texts stand at the same x, so the next term starts after the wider of them.
        x += extra;
    }
    dc.SetTextAlign(align);
    dc.SelectFont(previous);
}

int32_t SerialLabelBand(CDC& dc, const std::vector<std::string>& names) {
    const LogFont previous = dc.SelectFont(FontOf("Courier New", 16, 7));
    int widest = 0;
    for (const std::string& n : names) widest = std::max(widest, dc.GetTextExtent(n).cx);
    const int height = dc.GetTextExtent("0").cy;
    dc.SelectFont(previous);
    // The widest name in a 16-high, 7-wide Courier New plus one line height of that font.
    return widest + height;
}

MarkerAxisLayout LayoutMarkerAxis(const std::vector<int>& markerX, int labelWidth, int plotLeft, int plotWidth,
                                  int markersShown) {
    MarkerAxisLayout l;
    if (markersShown <= 0 || plotWidth <= 0) return l;
    const int shown = markersShown;
    const int w = std::max(labelWidth, 1);
    // A slot is never narrower than a label and the gap after it, so thinning leaves room.
    const int minimum = std::max(10, w);
    int s = std::max(16, minimum);
    l.period = 0;
    l.dropping = true;
    l.slotCount = shown;
    // R is the room per marker plus one pixel.
    const int R = plotWidth / shown + 1;
    if (R < s + 4) {
        if (R > minimum + 2) {
            // The pitch is the room per marker (R - 1): one pixel more, and the slots, which
            // end at the plot's right, began left of the plot by a pixel per marker.
            s = R - 3;
        } else {
            s = minimum;
            const int L = std::max(plotWidth / (minimum + 2), 1);
            if (L >= shown) {
                l.slotCount = shown;
            } else {
                // When the period comes out as 1 (200 markers, L = 57: 200 / 143), dropping every
                // first marker would hide all, so instead every 4th (200 / 57 + 1) is labelled
                // from the first, 50 slots.
                l.period = shown / (shown - L);
                if (l.period > 1) {
                    l.slotCount = static_cast<int>(shown * (1.0 - 1.0 / l.period));
                } else {
                    l.dropping = false;
                    l.period = shown / L + 1;
                    l.slotCount = shown / l.period;
                }
            }
        }
    }
    l.pitch = s + 2;
    // Slots are laid from the right, so the last one ends at the plot's right edge.
    int slot = plotLeft + plotWidth - l.slotCount * l.pitch;
    int nextStart = INT_MIN;  // before the first label nothing bounds it
    int counter = 0;
    int previousX = INT_MIN;
    for (size_t k = 0; k < markerX.size(); ++k) {
        const int x = markerX[k];
        // Marks off the plot are skipped before the counter, so neither the period nor the grid
        // midpoints see them.
        if (x < -1000000) continue;
        if (x < plotLeft - 2 || x > plotLeft + plotWidth + 2) continue;
        MarkerAxisMark m;
        m.marker = k;
        m.x = x;
        if (previousX != INT_MIN) m.gridMidX = (previousX + x) / 2;
        previousX = x;
        ++counter;
        if (l.period <= 0)
            m.labelled = true;
        else if (l.dropping)
            m.labelled = counter % l.period != 0;
        else
            m.labelled = (counter - 1) % l.period == 0;
        if (m.labelled) {
            // A label is centred on its marker, pulled left to its slot, then pushed right to 2
            // pixels past the previous label, so labels never overlap.
            int left = x - w / 2;
            if (left > slot) left = slot;
            if (left < nextStart) left = nextStart;
            m.labelLeft = left;
            m.labelRight = left + w;
            nextStart = m.labelRight + 2;
            slot += l.pitch;
        }
        l.marks.push_back(m);
    }
    return l;
}

void DrawMarkerAxis(CDC& dc, const MarkerAxisLayout& layout, const std::vector<std::string>& names, int plotTop,
                    int plotBottom, const LogFont& graphFont) {
    LogFont upright = graphFont;
    upright.escapement = 0;
    LogFont rotated = graphFont;
    // Escapement is in tenths of a degree: 900 turns the names 90 degrees to read upward.
    rotated.escapement = 900;
    const LogPen previousPen = dc.GetCurrentPen();
    const LogFont previousFont = dc.SelectFont(upright);
    const unsigned align = dc.SetTextAlign(TA_LEFT | TA_TOP);
    const LogPen grid{PS_SOLID, 1, RGB(200, 200, 200)};
    const LogPen dotted{PS_DOT, 1, RGB(200, 200, 200)};
    const LogPen black{PS_SOLID, 1, RGB(0, 0, 0)};
    for (const MarkerAxisMark& m : layout.marks) {
        dc.SelectPen(grid);
        dc.MoveTo(m.x, plotTop);
        dc.LineTo(m.x, plotBottom);
        if (m.gridMidX >= 0) {
            dc.SelectPen(dotted);
            dc.MoveTo(m.gridMidX, plotTop);
            dc.LineTo(m.gridMidX, plotBottom);
        }
        dc.SelectPen(black);
        // The tick runs from 36 to 41 pixels under the plot; a labelled mark bends from there to
        // its label's centre at 46 and down to 49.
        dc.MoveTo(m.x, plotBottom + 36);
        dc.LineTo(m.x, plotBottom + 41);
        if (!m.labelled || m.marker >= names.size()) continue;
        const int centre = m.LabelCentre();
        dc.LineTo(centre, plotBottom + 46);
        dc.LineTo(centre, plotBottom + 49);
        dc.SelectFont(upright);
        const std::string& name = names[m.marker];
        // The length is measured upright; drawn rotated from 50 + length below the plot, the name
        // rises to end at 50, just under its leader.
        const int length = dc.GetTextExtent(name).cx;
        dc.SelectFont(rotated);
        dc.TextOut(m.labelLeft, plotBottom + 50 + length, name);
    }
    dc.SetTextAlign(align);
    dc.SelectFont(previousFont);
    dc.SelectPen(previousPen);
}

std::string FormatSerialY(double value) {
    // Values at or above the missing sentinel show in scientific form instead of as a huge plain
    // number.
    return value < kMissingDouble ? FormatNumber(value) : FormatScientific(value);
}

// In millions: 2500000 is formatted as 2.5.
std::string FormatMillions(double value) { return FormatNumber(value / 1000000.0); }

}  // namespace orv
