// The scatter-plot window of a sample: one trait against a covariate, the points by group,
// the current approximation curve and the interval header above the plot. The plot and the
// fit are plain (graphs/graphplot.h); this window reads the document's columns into them
// once, at creation, and forwards painting, sizing, clicks and commands.
#pragma once
#include <QWidget>
#include <functional>
#include <string>

#include "framework/core/metafile.h"
#include "framework/ui/headerctrl.h"
#include "framework/ui/mdi.h"
#include "graphs/curveformula.h"
#include "graphs/graphplot.h"
#include "sample/vesku1doc.h"

namespace orv {

class CMDIFrameWnd;
class CChildGraph;
class CCurveSelectDlg;
class CGraphPropertiesDlg;
class CPolyPowerDlg;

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
    static constexpr const char* kCopyDescription = "Structure";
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
    // With a stored curve the window shows its fit over the points gathered now (mode 1).
    bool Create(CMDIFrameWnd* mainFrame, const CGraphDat* storedFit = nullptr);

    // CSampleChildWindow
    bool IsGraphWindow() const override { return true; }
    void Repaint() override;
    // A graph of a trait that goes (as trait, covariate or grouping) closes.
    void OnTraitDeleted(const TraitChar& gone) override;

    // The plot as the canvas draws it (and Copy records it).
    virtual void DrawInto(CDC& dc, bool onWindow);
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
    // Edit/Add Curve: the current fit becomes a new curve of the document.
    void OnAddCurve();
    // Edit/Edit Curve: the properties dialog; OK takes its values and lays the plot out.
    void OnEditCurve();
    // Edit/Find and Edit/Mark Pedigree: the picked point's individual in the sample window.
    void OnEditFind();
    void OnMarkPedigree();
    void OnUpdateNeedsPickedPoint(CCmdUI* pCmdUI);
    // The pedigree (from 0) whose rows hold document row r; -1 when none does.
    int PedigreeOfRow(int r) const;
    // View/Curves/Load.
    void OnCurvesLoad();
    void OnUpdateCurvesLoad(CCmdUI* pCmdUI);
    // View/Curves/Info: the curve equation window over the current fit (while there is one);
    // a subgroup graph shows its report instead.
    virtual void OnCurvesInfo();
    // View/Curves/Subgroup: a subgroup graph of this window's one-interval polynomial or
    // growth curve.
    void OnCurvesSubgroup();
    void OnUpdateCurvesSubgroup(CCmdUI* pCmdUI);
    void OnUpdateCurvesInfo(CCmdUI* pCmdUI);
    // What the equation window receives of the current fit.
    CurveFormulaData FormulaData() const;
    // A click on interval item j: its power (and a search of its break point).
    void OnHeaderItemClick(int j);
    void OnViewSelectedPedigree();
    void OnUpdateViewSelectedPedigree(CCmdUI* pCmdUI);
    bool OnHelpInfo() override;
    CDocument* GetFrameDocument() const override;

    // Edit/Copy: the plot recorded as a metafile described "Structure", framed in
    // hundredths of a millimetre at the screen's vertical resolution, on the clipboard.
    virtual void CopyToClipboard();
    CEnhMetaFile RecordPlot();
    // The frame of a copy of a client area of that size, in hundredths of a millimetre.
    static CRect CopyFrame(const CDC& reference, int width, int height);
    void OnEditCopy() { CopyToClipboard(); }

protected:
    // Reads the document's columns into the plot; a subgroup graph reads its subgroups too.
    virtual void GatherPoints();
    // The comparison a subgroup graph draws beside its curve; none here.
    virtual const SubgroupComparison* Subgroups() const { return nullptr; }
    // Create tells the user when fewer than 2 points can be plotted; a serial graph does not.
    virtual bool ReportsTooFewPoints() const { return true; }
    bool OnCreateClient(CCreateContext* context) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Find's steps: the sample view's current row, scrolled to and selected, its frame
    // activated. Returns the pedigree index used (-1 none) or -2 when no point is picked.
    int ShowPickedIndividual(bool markMode);
    void LeaveDocument();
    CGraphCanvas* m_canvas = nullptr;
    CHeaderCtrl* m_header = nullptr;
    bool m_bInDocument = false;
};

// Opens a stored curve of the document in a new graph window (View/Curves/Load of the
// sample and graph windows, and the navigator tree): the curve's traits found by their keys,
// its names, group and fit, the points gathered from the current data. Refused with a
// message, opening nothing, when the curve's trait, covariate or grouping trait is no
// longer in the sample, or when fewer than 2 points can be plotted. Null when nothing opened.
CChildGraph* OpenStoredCurve(CVesku1Doc& doc, const CGraphDat& curve, CMDIFrameWnd* mainFrame);
// View/Curves/Load: the curve picker, then the chosen curve in a new window.
void LoadStoredCurve(CVesku1Doc& doc, QWidget* parent);
// How the picker runs (tests answer it without a screen).
// The refusal of Load naming the trait that is gone.
std::string CurveTraitGoneMessage(const std::string& traitName);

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
