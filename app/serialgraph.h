// The serial graph: a graph window that shows a statistic of a MarkerSet document along its
// markers (value formula 1 red, value formula 2 green), with the statistic's formulas as a
// typeset caption above the plot and the marker names under it. The points, caption terms
// and marker axis are plain code (simul/serialgraph.h); the window keeps the graph window's
// plot, picking, view commands and Copy, and draws no fitted curve.
#pragma once
#include <string>
#include <vector>

#include "app/childgraph.h"
#include "simul/markersetdoc.h"
#include "simul/serialgraph.h"

namespace orv {

class CSerialGraph : public CChildGraph {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kHelpContext = 28;
    static constexpr const char* kMarkersAxis = "Markers";
    static constexpr const char* kDistanceAxis = "Distance";
    // Share of the data range the axes reach beyond it on each side (every graph's).
    static constexpr double kInnerMargin = CGraphPlot::kInnerMargin;
    // Y data ranges up to this are flat (the plot draws no point on them); a flat range is
    // drawn as the value plus and minus a tenth of its size, or 1 about a value near 0.
    static constexpr double kFlatRange = 1e-10;
    static double FlatHalfRange(double value) {
        const double tenth = (value < 0 ? -value : value) / 10.0;
        return tenth > 1e-6 ? tenth : 1.0;
    }

    // Set before CreateSerial.
    CMarkerSetDoc* markerSet = nullptr;
    CStatValue* stat = nullptr;  // not owned: one of the document's statistics
    std::string traitName;
    int32_t byDistance = 0;
    std::string chromosome;  // by distance: the window's chromosome

    // What the creation found.
    int32_t redReplicates = -1, greenReplicates = -1;
    int32_t labelBand = 0;
    int32_t markerCount = 0;
    int32_t markersShown = 0;
    std::vector<ParamLabel> captionTerms;
    std::string captionCopy;

    // Sets the names as the marker set gives them, gathers the points and makes the window
    // in the rectangle (null: the graph window's own size). False, with nothing opened and
    // nothing reported, when fewer than 2 points were found; the caller deletes the window.
    bool CreateSerial(CMDIFrameWnd* mainFrame, const CRect* rect = nullptr);

    // The plot, the caption band and the marker axis (the screen and Copy draw the same).
    void DrawInto(CDC& dc, bool onWindow) override;
    // The pixel of each marker on the X axis (a value below -1000000 for a marker of
    // another chromosome) and the layout of the marker axis as the plot stands now.
    std::vector<int> MarkerPixels() const;
    MarkerAxisLayout AxisLayout(CDC& dc) const;

    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(false); }
    bool OnHelpInfo() override;

protected:
    void GatherPoints() override;
    bool ReportsTooFewPoints() const override { return false; }
};

// The program's serial-graph windows for CMarkerSetDoc::OpenSerialGraphs, installed once
// the main frame exists.
void InstallSerialGraphWindows();

}  // namespace orv
