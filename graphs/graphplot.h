// The plot of a graph window without its window: the points gathered from plain trait
// columns with their series, the axis ranges and the pixel layout, and the drawing of the
// whole plot (frame, ticks, grids, titles, statistics, points, break points, zero lines and
// the current curve) on any device context. The window (graphs/ui) reads the document into
// the columns, keeps one of these and forwards its paint, size and click events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "graphs/graphfit.h"
#include "graphs/subgroupfit.h"

namespace orv {

// The 30 colours of the series and of the colour pens.
inline constexpr int kGraphPaletteSize = 30;
extern const COLORREF kGraphPalette[kGraphPaletteSize];
inline constexpr int kGraphSymbols = 8;
inline constexpr int kGraphLinePens = 5;

// Pen of line index 0-4: 0 black dotted 1 pixel, 1-4 black solid of that width.
LogPen GraphLinePen(int index);

// What the window read from the document for the gathering: one entry per individual.
struct GraphColumns {
    int n = 0;
    const double* x = nullptr;   // X trait's values as doubles (missing at or above 99999999)
    const double* y = nullptr;
    bool xNumeric = true;        // the X trait is of type 1 or 2
    bool yNumeric = true;
    // 0: the group is the sex (no grouping trait, or a real one); 1: an integer grouping
    // trait (missing at or above 99999999); 3: a text-coded one (codes below 1 missing).
    int groupKind = 0;
    const int32_t* group = nullptr;
    // Names of the text codes, entry c naming code c (kind 3 only).
    const std::vector<std::string>* codeNames = nullptr;
};

struct GraphSeries {
    std::string name;
    int code = 0;
    int color = 0;   // palette index
    int symbol = 1;  // 0-7
    int line = 2;    // line pen index 0-4
};

// Where and how the plot is drawn beyond its own members.
struct GraphDrawContext {
    bool onWindow = true;        // false for a recorded copy: no client-area fill
    int selFirstRow = -1;        // rows of the selected pedigree, inclusive; -1 none
    int selLastRow = -1;
    bool selectedPedigreeMode = false;
    // Tick label text; the window passes the program's one number formatter.
    std::string (*format)(double) = nullptr;
    // A subgroup graph's comparison: its curves before the overall one, its statistics line.
    const SubgroupComparison* subgroups = nullptr;
    // A window that shows no fit (the serial graph): no statistics line, caption, break
    // points or curve; its own tick label texts (null: format) and its own point marks,
    // drawn for each point and again, marked, for each point of the selected pedigree.
    bool fitShown = true;
    std::string (*formatX)(double) = nullptr;
    std::string (*formatY)(double) = nullptr;
    void (*drawPoint)(CDC& dc, int code, int x, int y, bool marked) = nullptr;
};

class CGraphPlot : public CGraphFit {
public:
    CGraphPlot();

    std::string traitName, covarName, groupName, groupValueName, title;
    int mode = 0;                 // 0 new, 1 loaded curve, 2 subgroup graph
    COLORREF curveColor = RGB(200, 0, 0);

    double meanSq = 0, lh0 = 0;
    double axXMin = 0, axXMax = 0, axYMin = 0, axYMax = 0;
    std::string yTitle, xTitle;
    int showStats = 1;
    int plotWidth = 0, plotLeft = 0, dataLeft = 0, plotTop = 0, plotHeight = 0,
        dataHeight = 0, dataTop = 0;  // dataWidth and unitsPerPixel belong to the fit
    // A serial graph leaves room below the plot for its marker names.
    int marginLeft = 60, marginTop = 50, marginRight = 40, marginBottom = 50;

    // Points of the selected pedigree found by the last drawing (positions and codes).
    std::vector<int> markX, markY, markCode;
    int nMarked = 0;

    int picked = -1;
    int pickX = -1000, pickY = -1000;
    int gridX = 0, gridY = 0;

    std::vector<GraphSeries> series;
    std::vector<int> codeIndex, negCodeIndex;
    int maxCode = 0, minCode = 0;

    int fontHeight = 16, fontWeight = 0, fontItalic = 0, fontUnderline = 0;
    std::string fontFace = "Courier New";

    // Reads the points (every individual whose X and Y are present, whose traits are
    // numeric, whose group is present and matches groupValue unless that is 0), sorts them
    // by X and builds the series and code indexes. Sets the axes around the extents
    // (AxesAroundData). Returns the number of points.
    int Gather(const GraphColumns& columns, int groupValue);

    // Share of the data range the axes reach beyond it on each side.
    static constexpr double kInnerMargin = 0.03;
    // The axes reach a little beyond the extents, so that the points at the extremes (and
    // the marks drawn around them) lie inside the plot frame instead of on it; a value
    // without spread is widened so that its axis has one.
    void AxesAroundData();

    // Edit/Add Curve: the plot's names, group value, extents, fit and statistics into a
    // stored curve; the caller sets its name, id and trait keys.
    void StoreFit(CGraphDat& curve) const;
    // A loaded curve (mode 1), after the points were gathered: the fit, its intervals and
    // statistics are the stored ones, while the extents stay those of the current data.
    void TakeStoredFit(const CGraphDat& curve);

    // Layout at creation (the intervals of a new or loaded curve) and on every resize.
    void LayoutCreate(int clientWidth, int clientHeight);
    void LayoutSize(int clientWidth, int clientHeight);
    // Where the interval header lies, and whether it is shown: for the polynomial and the
    // growth curve, not in a subgroup graph.
    CRect HeaderRect() const;
    bool HeaderShown() const { return (type == 0 || type == 9) && mode != 2; }

    // Series index of a group code (0 when unknown).
    int SeriesOf(int code) const;

    // Screen position of a value pair.
    CPoint ScreenPos(double u, double v) const;

    // Tick step of an axis range: a power of ten, a tenth of it, or twice either, giving
    // two to eight ticks. A range that is not positive and finite gets step 1.
    static double TickStep(double range);

    void DrawPlot(CDC& dc, const GraphDrawContext& context);
    static void DrawSymbol(CDC& dc, int symbol, int x, int y);

private:
    void ClientToPlot(int clientWidth, int clientHeight);
};

}  // namespace orv
