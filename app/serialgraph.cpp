/*
 * Implements the serial graph window and the host that opens it for CMarkerSetDoc. OpenSerialGraph
 * sets the window's inputs, then CreateSerial checks them, fills the plot's titles, creates the
 * window and lays the plot out to the canvas. GatherPoints turns the collected points into the
 * plot's data, widens a flat Y range and sets the two colour series. DrawInto draws the base plot,
 * then the caption band above it and the marker axis, which is placed through MarkerPixels and
 * AxisLayout. InstallSerialGraphWindows makes one static host the document's s_serialGraphHost.
 */
#include "app/serialgraph.h"

#include <QMdiArea>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "archive/formatnumber.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/help.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/winapp.h"
#include "res/resource.h"
#include "serial/statvalue.h"

namespace orv {

namespace {

// The bool exists only so that the registration runs during static initialisation.
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CSerialGraph::kHelpContext, "serial graph");

// A point: a flat rectangle in its series' colour; a point of the selected rows gets a small
// circle inside the black ring the plot draws.
void DrawSerialPoint(CDC& dc, int code, int x, int y, bool marked) {
    // Any code other than kSerialRed is drawn green.
    const COLORREF c = code == kSerialRed ? kSerialRedColour : kSerialGreenColour;
    dc.SelectPen(LogPen{PS_SOLID, 2, c});
    // A marked point is a 4-pixel ellipse centred on x, y; an unmarked one is a rectangle from x-2
    // to x+4 and from y-1 to y+1.
    if (marked)
        dc.Ellipse(x - 2, y - 2, x + 2, y + 2);
    else
        dc.Rectangle(x - 2, y - 1, x + 4, y + 1);
}

}  // namespace

// Add Curve, Find and Show Pedigree are greyed out in this window, whatever the base graph window
// allows.
BEGIN_COMMAND_MAP(CSerialGraph, CChildGraph)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_CURVE, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_FIND, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(res::ID_SHOW_PEDIGREE, OnUpdateDisabled)
END_COMMAND_MAP()

bool CSerialGraph::CreateSerial(CMDIFrameWnd* mainFrame, const CRect* rect) {
    // Without a document or a statistic, false returns before any field is changed.
    if (markerSet == nullptr || stat == nullptr) return false;
    doc = markerSet;
    char title[512];
    // snprintf cuts a title longer than 511 characters.
    std::snprintf(title, sizeof title, "%s for trait %s", stat->name.c_str(), traitName.c_str());
    plot.title = title;
    plot.traitName = stat->name;
    // A non-zero byDistance labels the X axis "Distance", zero labels it "Markers".
    plot.covarName = byDistance != 0 ? kDistanceAxis : kMarkersAxis;
    plot.groupName = stat->GetFilterTitle();
    plot.groupValue = 0;
    if (!Create(mainFrame)) return false;
    setObjectName("CSerialGraph");
    // The window's caption keeps the plain title; the plot's title line names the set.
    if (!chromosome.empty()) plot.title += " (Set " + chromosome + ")";
    // A null or empty rectangle keeps the geometry Create gave the window.
    if (rect != nullptr && rect->Width() > 0 && rect->Height() > 0)
        setGeometry(rect->left, rect->top, rect->Width(), rect->Height());
    // The plot is laid out to the canvas size only when a canvas exists.
    if (Canvas() != nullptr) plot.LayoutCreate(Canvas()->width(), Canvas()->height());
    UpdateHeader();
    return true;
}

void CSerialGraph::GatherPoints() {
    const SerialPointSet points = CollectSerialPoints(*markerSet, *stat, traitName, byDistance, chromosome);
    redReplicates = points.redReplicates;
    greenReplicates = points.greenReplicates;
    plot.caption = captionCopy = points.caption;
    captionTerms = BuildSerialCaptionTerms(captionCopy, *markerSet);

    std::vector<std::string> names;
    // A null marker gives an empty name, so the names keep one entry per marker index.
    for (const auto& m : markerSet->markerList) names.push_back(m ? m->m_strName : std::string());
    CQtDC measure(nullptr, nullptr);
    // SerialLabelBand measures the names with this DC; the band it returns is added into
    // marginBottom at the end of this method.
    labelBand = SerialLabelBand(measure, names);
    markerCount = static_cast<int32_t>(names.size());

    const int n = static_cast<int>(points.Count());
    // SetPoints takes int arrays, so the series and row codes are copied into int vectors first.
    std::vector<int> series(points.series.begin(), points.series.end());
    std::vector<int> rows(points.rowCode.begin(), points.rowCode.end());
    plot.SetPoints(n, points.x.data(), points.y.data(), series.data(), rows.data());
    double sumSq = 0.0;
    for (double y : points.y) sumSq += y * y;
    plot.meanSq = n > 0 ? sumSq / n : 0.0;
    // The sum of squares is taken about zero, not about the mean; for four values all equal to 1,
    // meanSq is 1 and lh0 = -2 * (ln 6.2834 + 1), about -5.68.
    plot.lh0 = n > 0 ? -n / 2.0 * (std::log(6.2834 * plot.meanSq) + 1.0) : 0.0;
    markersShown = SerialMarkersShown(*markerSet, byDistance, chromosome, plot.xMin, plot.xMax);
    // A value that is the same on every marker has no Y range to map its points onto, nor to
    // scale the axis by: the data area spans a range around the value instead.
    if (n > 0 && !(plot.yMax - plot.yMin > kFlatRange)) {
        const double centre = (plot.yMin + plot.yMax) / 2.0;
        const double half = FlatHalfRange(centre);
        plot.yMin = centre - half;
        plot.yMax = centre + half;
    }
    // The points at the extremes (and their rings) lie inside the plot frame, as in every
    // graph; the data area maps inside the axes.
    plot.AxesAroundData();
    plot.xTitle = plot.covarName;
    plot.yTitle = plot.traitName;
    // codeIndex has 5 slots: code kSerialGreen maps to entry 1 (Green) and every other code to
    // entry 0 (Red).
    plot.series = {GraphSeries{"Red", kSerialRed, 1, 1, 2}, GraphSeries{"Green", kSerialGreen, 18, 1, 2}};
    plot.maxCode = kSerialGreen;
    plot.minCode = 0;
    plot.codeIndex.assign(5, 0);
    plot.codeIndex[kSerialGreen] = 1;
    plot.negCodeIndex.assign(5, 0);
    plot.mode = 0;
    plot.nIntervals = 0;
    // Type -1 with mode 0 and no intervals leaves the plot with no fitted curve.
    plot.type = -1;
    // The bottom margin is 50 pixels, then the label band, then 20 more.
    plot.marginBottom = 50 + labelBand + 20;
}

std::vector<int> CSerialGraph::MarkerPixels() const {
    std::vector<int> px;
    if (markerSet == nullptr) return px;
    const double range = plot.axXMax - plot.axXMin;
    for (size_t k = 0; k < markerSet->markerList.size(); ++k) {
        const CMarker* m = markerSet->markerList[k].get();
        double value = static_cast<double>(k + 1);
        // By index, marker k sits at k+1; by distance it sits at its position, and a null marker
        // or one on another chromosome gets -2000000 so that it falls below -1000000.
        if (byDistance != 0) {
            if (m == nullptr || m->m_strSecondName != chromosome) {
                px.push_back(-2000000);
                continue;
            }
            value = m->m_dPosition;
        }
        // With axXMin 0, axXMax 10, plotWidth 500 and value 3, f is 150 and the pixel is
        // plotLeft+150; a zero range puts every marker at plotLeft, and the clamp keeps the int
        // cast in range.
        const double f = range > 0.0 ? (value - plot.axXMin) / range * plot.plotWidth : 0.0;
        px.push_back(plot.plotLeft + static_cast<int>(std::clamp(f, -1e6, 1e6)));
    }
    return px;
}

MarkerAxisLayout CSerialGraph::AxisLayout(CDC& dc) const {
    LogFont font;
    font.height = plot.fontHeight;
    font.weight = plot.fontWeight;
    font.italic = plot.fontItalic != 0;
    font.underline = plot.fontUnderline != 0;
    font.faceName = plot.fontFace;
    const LogFont previous = dc.SelectFont(font);
    const int labelWidth = dc.GetTextExtent("0").cy;
    // The previous font is selected back before the layout, so the caller's DC keeps its own font.
    dc.SelectFont(previous);
    return LayoutMarkerAxis(MarkerPixels(), labelWidth, plot.plotLeft, plot.plotWidth, markersShown);
}

void CSerialGraph::DrawInto(CDC& dc, bool onWindow) {
    GraphDrawContext cx;
    cx.onWindow = onWindow;
    cx.format = &FormatNumber;
    // X axis values of 1e7 and above are formatted with FormatMillions.
    cx.formatX = plot.axXMax >= 1e7 ? &FormatMillions : &FormatNumber;
    cx.formatY = &FormatSerialY;
    cx.fitShown = false;
    cx.drawPoint = &DrawSerialPoint;
    if (markerSet != nullptr) cx.selectedPedigreeMode = markerSet->m_nSelectedPedigreeMode > 0;
    // Only on the window are a white brush and a black pen selected; otherwise the DC's current
    // brush and pen are used.
    if (onWindow) {
        dc.SelectBrush(LogBrush{BS_SOLID, RGB(255, 255, 255), 0});
        dc.SelectPen(LogPen{PS_SOLID, 1, RGB(0, 0, 0)});
    }
    plot.DrawPlot(dc, cx);
    LogFont font;
    font.height = plot.fontHeight;
    font.weight = plot.fontWeight;
    font.italic = plot.fontItalic != 0;
    font.underline = plot.fontUnderline != 0;
    font.faceName = plot.fontFace;
    // The caption band is the 20 pixels above the plot's top edge, as wide as the plot.
    if (!plot.caption.empty())
        DrawSerialCaption(dc, CRect{plot.plotLeft, plot.plotTop - 20, plot.plotLeft + plot.plotWidth, plot.plotTop},
                          font, captionTerms);
    if (markerSet == nullptr) return;
    std::vector<std::string> names;
    // The names are built in marker order, matching the indices MarkerPixels uses.
    for (const auto& m : markerSet->markerList) names.push_back(m ? m->m_strName : std::string());
    DrawMarkerAxis(dc, AxisLayout(dc), names, plot.plotTop, plot.plotTop + plot.plotHeight, font);
}

bool CSerialGraph::OnHelpInfo() {
    ShowHelp(kHelpFile, kHelpContext);
    return true;
}

namespace {

class CSerialGraphWindows : public CSerialGraphHost {
public:
    void ClientRect(int32_t client[4]) const override {
        // The rectangle stays all zero when there is no main frame; otherwise slots 2 and 3 take
        // the MDI viewport's width and height, with the origin at 0, 0.
        client[0] = client[1] = client[2] = client[3] = 0;
        if (CMDIFrameWnd* frame = AfxGetMainWnd()) {
            const QSize size = frame->MdiArea()->viewport()->size();
            client[2] = size.width();
            client[3] = size.height();
        }
    }
    bool OpenSerialGraph(CMarkerSetDoc& doc, CStatValue& value, const std::string& traitName, int32_t byDistance,
                         const CMarkerSetDoc::GraphGroup& group) override {
        auto* graph = new CSerialGraph;
        graph->markerSet = &doc;
        graph->stat = &value;
        graph->traitName = traitName;
        graph->byDistance = byDistance;
        graph->chromosome = group.chromosome;
        const CRect rect{group.left, group.top, group.right, group.bottom};
        if (!graph->CreateSerial(AfxGetMainWnd(), &rect)) {
            // The window is freed through deleteLater when CreateSerial fails.
            graph->deleteLater();
            return false;
        }
        graph->show();
        graph->MDIActivate();
        return true;
    }
};

}  // namespace

void InstallSerialGraphWindows() {
    // One static host serves the program; calling this again only stores the same pointer again.
    static CSerialGraphWindows windows;
    CMarkerSetDoc::s_serialGraphHost = &windows;
}

}  // namespace orv
