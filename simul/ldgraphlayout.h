// The linkage-disequilibrium graph of a marker set without its window: one chromosome's
// markers along a distance axis, their names, and under them a band of diamonds (a half
// matrix turned by 45 degrees), one per pair of markers, coloured by the pair's value in ten
// classes of red and labelled with it. The window (app/ldgraph.*) forwards its size
// changes and paints through this; Edit/Copy paints the same into a metafile.
//
// Layout arithmetic is integer arithmetic throughout (halving rounds toward zero), so the
// cells of a window of a given size are the same on every run. A pair that could not be
// estimated (stored as the missing value) is drawn white and left unlabelled.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/dc.h"

namespace orv {

class CMarker;
class CMarkerSetDoc;

// The measures a graph shows; they index the document's three tables.
inline constexpr int32_t kLDDPrime = 0, kLDPValue = 1, kLDRSquare = 2;

// "D-Prime", "P-Value", "R-Square"; "" for any other measure.
const char* LDMeasureName(int32_t measure);
// "Set <chromosome> (<measure name>)".
std::string LDGraphTitle(const std::string& chromosome, int32_t measure);

// The text a pair's cell shows: "%4.3f" without its leading "0" (".123"), "1" when that
// text does not begin with "0"; a P-value below 0.001 in "%4.1e" with the exponent's leading
// zeros dropped ("4.0e-4"), its floor 1.0e-7 as "<1.e-7". "" for a missing value.
std::string LDCellLabel(float value, int32_t measure);

// One window to open: a run of at least two consecutive markers of one chromosome, the
// rectangle it opens in and its title.
struct LDGraphPlan {
    std::string chromosome, title;
    int32_t firstMarker = 0, lastMarker = 0;
    CRect rect;
};
// client: the main frame's client rectangle (left, top, right, bottom). The rectangles start
// from 0.66 of it and move 30 pixels right and down for each window, the first included.
std::vector<LDGraphPlan> PlanLDGraphs(const CMarkerSetDoc& doc, int32_t measure, const int32_t client[4]);

// A tick of the distance axis: its value, pixel and label.
struct LDAxisTick {
    double value = 0.0;
    int x = 0;
    std::string label;
};
struct LDAxis {
    bool shown = false;       // only when the run's positions span more than 1e-7
    double step = 0.0;        // distance between ticks after the enlargements
    int enlargements = 0;     // times the step was multiplied by 1.5
    bool millions = false;    // labels in millions (last position at least 1e7)
    int labelTop = 0, labelBottom = 0, lineY = 0;
    std::vector<LDAxisTick> ticks;
};

// The graph's state: the window's members in their order, the brushes as colours.
class CLDGraphPlot {
public:
    static constexpr int32_t kMaxClasses = 10;

    const CMarkerSetDoc* document = nullptr;
    std::string title;
    int32_t markerCount = 0;
    std::string chromosome;
    int32_t firstMarker = 0, lastMarker = 0;
    int32_t measure = -1;
    int32_t cellWidth = 0;
    int32_t margin = 25;
    int32_t minCell = 0;
    int32_t nameBand = 0;
    // The scale in double: a stored P of 0.05 (a float a little above 0.05) must stay
    // below the colouring threshold -ln 0.05, which a float threshold would round onto it.
    double scaleLow = 0.0;
    double classWidth = 0.0;
    int32_t classCount = kMaxClasses;
    int32_t colourStep = 25;
    std::vector<COLORREF> brushes;
    int32_t clientWidth = 0, clientHeight = 0;
    int32_t matrixWidth = 0, matrixHeight = 0;
    int32_t horizontalSlack = 0, verticalSlack = 0;
    int32_t axisBand = 25;
    int32_t bandDepth = 0;
    double firstPosition = -1.0, lastPosition = -1.0;

    // Fonts: the measuring font of the names (Arial 16 x 7, vertical), the axis labels.
    static LogFont NameMeasureFont();
    static LogFont AxisFont();

    // Creation: the counts, the name sizes (measured on dc), the positions, the depth, the
    // scale and the brushes. The document must outlive the graph (or the graph drops it).
    void Create(const CMarkerSetDoc& doc, int32_t first, int32_t last, int32_t measureShown, CDC& dc);
    // The layout for a client area of w x h pixels.
    void Layout(int32_t w, int32_t h);

    // The table's cell of pair (marker i, marker i + 1 + k); missing when the table has no
    // such cell (no tables, or tables discarded since).
    float Cell(int32_t i, int32_t k) const;
    // Marker i of the document's list; null outside it (the list may change under a window).
    const CMarker* MarkerAt(int32_t i) const;
    // The scale value of a cell: the value, or -ln of it for the P-value.
    double ScaleValue(float v) const;
    // The brush index of a cell, -1 for the white background (below the scale, or missing).
    int32_t ClassOf(float v) const;
    // The top corner of the diamond of pair (i, j + 1), j from i.
    CPoint DiamondTop(int32_t i, int32_t j) const;
    // Pixel of the slot of marker i (its centre) and of a map position on the axis.
    int SlotX(int32_t i) const;
    int AxisX(double position) const;
    // Top of the name band and of the diamond band.
    int NameBandTop() const { return margin + 3 * axisBand; }
    int MatrixTop() const { return NameBandTop() + nameBand; }
    // The distance axis as dc measures its labels.
    LDAxis Axis(CDC& dc) const;
    // The size, in pixels, of the picture Copy records.
    CSize CopySize() const;

    // Paints on a white background of width x height pixels.
    void Paint(CDC& dc, int width, int height) const;

private:
    std::string AxisLabel(double value, bool millions) const;
};

}  // namespace orv
