// The scatter-plot window of a sample: one trait against a covariate, the points by group,
// the current approximation curve and the interval header above the plot. The plot and the
// fit are plain (graphs/graphplot.h); this window reads the document's columns into them
// once, at creation, and forwards painting, sizing, clicks and commands.
#pragma once
#include <QWidget>
#include <string>

#include "framework/ui/headerctrl.h"
#include "framework/ui/mdi.h"
#include "graphs/graphplot.h"
#include "sample/vesku1doc.h"

namespace orv {

class CMDIFrameWnd;
class CChildGraph;

// The client area: paints the plot and takes the clicks.
class CGraphCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CGraphCanvas(CChildGraph* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    CChildGraph* m_owner;
};

class CChildGraph : public CMDIChildWnd, public CSampleChildWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr int kHeaderId = 1000;
    static constexpr uint32_t kIconId = 492;
    static constexpr int kHelpContext = 8;
    static constexpr const char* kMsgTooFewPoints =
        "Fewer than 2 individuals have both values: there is nothing to plot.";

    CChildGraph() = default;
    ~CChildGraph() override;

    // Set before Create.
    CVesku1Doc* doc = nullptr;
    TraitChar* covar = nullptr;
    TraitChar* trait = nullptr;
    TraitChar* group = nullptr;
    CGraphPlot plot;

    // Gathers the points, makes the window (0.66 of the main frame's client area, title,
    // icon) and joins the document's window list. Refused, with a message and nothing
    // opened, when fewer than 2 points can be plotted; the caller then deletes the window.
    bool Create(CMDIFrameWnd* mainFrame);

    // CSampleChildWindow
    bool IsGraphWindow() const override { return true; }
    void Repaint() override;

    // The plot as the canvas draws it.
    void DrawInto(CDC& dc, bool onWindow);
    void OnSize(int cx, int cy);
    void OnLButtonDown(int x, int y);
    // Header placement, item widths and texts from the fit; shown only for types 0 and 9.
    void UpdateHeader();
    void OnHeaderNotify(const HeaderNotify& n);
    CHeaderCtrl* Header() const { return m_header; }
    CGraphCanvas* Canvas() const { return m_canvas; }

    // Commands.
    void OnCurvesNew();
    // Approximation menu and the Empirical items: fit the command's curve type.
    void OnApproximation(uint32_t id);
    void OnUpdateEmpirical(CCmdUI* pCmdUI);
    static int ApproximationType(uint32_t id);  // -1 for an id of no type
    void OnViewSelectedPedigree();
    void OnUpdateViewSelectedPedigree(CCmdUI* pCmdUI);
    bool OnHelpInfo() override;

protected:
    bool OnCreateClient(CCreateContext* context) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LeaveDocument();
    CGraphCanvas* m_canvas = nullptr;
    CHeaderCtrl* m_header = nullptr;
    bool m_bInDocument = false;
};

// The columns of the graph's traits read from the document, ready for CGraphPlot::Gather.
struct GraphDocumentColumns {
    std::vector<double> x, y;
    std::vector<int32_t> group;
    std::vector<std::string> codeNames;
    GraphColumns Columns() const;
    int groupKind = 0;
    bool xNumeric = false, yNumeric = false;
};
GraphDocumentColumns ReadGraphColumns(const CVesku1Doc& doc, const TraitChar* x, const TraitChar* y,
                                      const TraitChar* group);

}  // namespace orv
