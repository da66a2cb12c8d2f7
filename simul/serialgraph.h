// The serial graph of a marker set without its window: a statistic's values along the
// markers (value formula 1 red, value formula 2 green, the filter choosing the iterations),
// the caption line split into typeset terms, and the marker axis under the plot with its
// thinned, non-overlapping vertical names. The window (app/serialgraph.*) hands the points
// to the graph plot and draws the caption and the axis with these.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "optim/records.h"

namespace orv {

class CMarkerSetDoc;
class CStatValue;

// Series codes and colours of the two value formulas.
inline constexpr int32_t kSerialRed = 1, kSerialGreen = 2;
inline constexpr COLORREF kSerialRedColour = RGB(200, 0, 0), kSerialGreenColour = RGB(0, 200, 0);

struct SerialPointSet {
    // Point j (from 0): X (marker number, or map position by distance), Y (the value), series
    // (1 red, 2 green) and row code (10 x iteration, + replicate number for a replicate value).
    std::vector<double> x, y;
    std::vector<int32_t> series, rowCode;
    // -1 no such value formula; 0 one value per iteration; n > 0 one value per replicate.
    int32_t redReplicates = -1, greenReplicates = -1;
    // The filter's replicates (0: one value per iteration, or no filter).
    int32_t filterReplicates = 0;
    // "Filter: <text> Red: <text> Green: <text>", each part only for a compiled formula.
    std::string caption;
    size_t Count() const { return x.size(); }
};

// The points of the statistic for the trait (iterations i with i mod T = the trait's
// position, marker i / T). byDistance: X is the map position and only markers of the
// chromosome count. The statistic's formulas must be compiled for the document. The
// replicate being read goes through g_nCurrentRepetition, which is 1 again afterwards.
SerialPointSet CollectSerialPoints(const CMarkerSetDoc& doc, const CStatValue& stat, const std::string& traitName,
                                   int32_t byDistance, const std::string& chromosome);

// Markers drawn on the axis: every marker, or by distance those of the chromosome whose
// position lies within [lo, hi].
int32_t SerialMarkersShown(const CMarkerSetDoc& doc, int32_t byDistance, const std::string& chromosome, double lo,
                           double hi);

// The caption split into terms: plain text, and for each "[M.k]" the plain "[M." followed
// by the symbol of M's k-th recorded value and "]" ("LH]" for k = 0 or no number). A
// reference to a model that is not in the document's list leaves no terms at all.
std::vector<ParamLabel> BuildSerialCaptionTerms(const std::string& caption, const CMarkerSetDoc& doc);

// Draws the terms in the band: plain terms in the graph font, symbols in "Symbol" 16, the
// index below and the tag above in the graph face at 14 x 5.
void DrawSerialCaption(CDC& dc, const CRect& band, const LogFont& graphFont, const std::vector<ParamLabel>& terms);

// ---- The marker axis

// The label band of the names: the widest name plus one text height, in "Courier New" 16 x 7.
int32_t SerialLabelBand(CDC& dc, const std::vector<std::string>& names);

struct MarkerAxisMark {
    size_t marker = 0;       // index in the marker list
    int x = 0;               // its pixel on the X axis
    int gridMidX = -1;       // the dotted line halfway from the previous drawn marker; -1 none
    bool labelled = false;
    int labelLeft = 0;       // the label's horizontal extent (the name runs upwards)
    int labelRight = 0;
    int LabelCentre() const { return (labelLeft + labelRight) / 2; }
};

struct MarkerAxisLayout {
    int pitch = 18;          // slot pitch P
    int period = 0;          // skip period p (0: every marker labelled)
    bool dropping = true;    // on: the p-th of each run of p has no label; off: only the first
    int slotCount = 0;       // L
    std::vector<MarkerAxisMark> marks;
};

// markerX: the pixel of each marker of the list, or a value below -1000000 for a marker
// passed over (another chromosome). labelWidth: the horizontal extent of a vertical name
// (the graph font's text height). Markers more than 2 pixels outside the plot are not drawn.
// Thinning keeps at least a label's width plus 2 between slots, so labels never overlap
// and never drift away from their markers.
MarkerAxisLayout LayoutMarkerAxis(const std::vector<int>& markerX, int labelWidth, int plotLeft, int plotWidth,
                                  int markersShown);

// Draws the layout below the plot (plotBottom): grey grid lines through the plot height, the
// ticks, the leaders and the names upwards in the graph font turned by 90 degrees.
void DrawMarkerAxis(CDC& dc, const MarkerAxisLayout& layout, const std::vector<std::string>& names, int plotTop,
                    int plotBottom, const LogFont& graphFont);

// Y tick labels of the serial graph: FormatNumber below 99999999, FormatScientific above.
std::string FormatSerialY(double value);
// X tick labels of an axis reaching 1e7 or more: the value in millions.
std::string FormatMillions(double value);

}  // namespace orv
