/*
 * Shows one sample's trait against a covariate as a fitted scatter plot, and records the same
 * drawing to the clipboard. ReadGraphColumns copies the document's columns into doubles for x and
 * y and integer group values, and CGraphPlot::Gather turns them into points once, at Create.
 * CGraphCanvas forwards painting, sizing and left clicks to its CChildGraph. The window builds a
 * draw context from the document and the sample view's marked rows, and lays out the plot and the
 * interval header at each size. Commands refit the plot, store the fit as a document curve, open
 * the property, power and equation dialogs, or hand the picked point's row to the sample view. The
 * window joins the document's childWindows list in Create. It leaves that list on close, on
 * destruction, or when one of its traits is deleted.
 */
#include "app/childgraph.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/vesku1view.h"
#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "framework/ui/clipboard.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/help.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/modalrunner.h"
#include "graphs/ui/curveformuladlg.h"
#include "graphs/ui/graphpropertiesdlg.h"
#include "graphs/ui/polypowerdlg.h"
#include "res/appres.h"
#include "res/resource.h"
#include "serial/pedigreesets.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CChildGraph::kHelpContext, "graph window");
}  // namespace

// ------------------------------------------------------------------ the document's columns

GraphColumns GraphDocumentColumns::Columns() const {
    // The result points into this object's vectors, so it stays usable only while this object
    // lives and its vectors keep their size. n is taken from x.
    GraphColumns c;
    c.n = static_cast<int>(x.size());
    c.x = x.data();
    c.y = y.data();
    c.xNumeric = xNumeric;
    c.yNumeric = yNumeric;
    c.groupKind = groupKind;
    c.group = group.data();
    c.codeNames = &codeNames;
    return c;
}

namespace {

// Values of an integer or real trait as doubles; missing for every other trait.
std::vector<double> NumericColumn(const CVesku1Doc& doc, const TraitChar* t, int n, bool& numeric) {
    // Every value starts missing. A non-numeric trait, a slot out of range or an unallocated
    // column leaves all n values missing.
    std::vector<double> v(static_cast<size_t>(n), kMissingDouble);
    // numeric reports the trait's type even when its slot or column is unusable.
    numeric = t != nullptr && (t->m_nType == TraitChar::kInteger || t->m_nType == TraitChar::kReal);
    if (!numeric || t->m_nSlot < 0 || t->m_nSlot >= kMaxTraitColumns) return v;
    const size_t slot = static_cast<size_t>(t->m_nSlot);
    if (t->m_nType == TraitChar::kReal) {
        const float* col = doc.pxmas[slot].get();
        if (col != nullptr)
            for (int r = 0; r < n; ++r) v[static_cast<size_t>(r)] = static_cast<double>(col[r]);
    } else {
        const int32_t* col = doc.pmas[slot].get();
        if (col != nullptr)
            for (int r = 0; r < n; ++r) v[static_cast<size_t>(r)] = static_cast<double>(col[r]);
    }
    return v;
}

}  // namespace

GraphDocumentColumns ReadGraphColumns(const CVesku1Doc& doc, const TraitChar* x, const TraitChar* y,
                                      const TraitChar* group) {
    GraphDocumentColumns c;
    // A negative individual count reads as zero rows.
    const int n = std::max(doc.m_nIndividuals, 0);
    c.x = NumericColumn(doc, x, n, c.xNumeric);
    c.y = NumericColumn(doc, y, n, c.yNumeric);
    c.group.assign(static_cast<size_t>(n), 0);
    // A coded trait reads the code store and gives group kind 3. An integer trait reads the
    // integer store and gives kind 1. A real trait or no trait falls through to the else branch.
    const bool coded = group != nullptr && group->IsCoded();
    const bool integer = group != nullptr && group->m_nType == TraitChar::kInteger;
    if ((coded || integer) && group->m_nSlot >= 0 && group->m_nSlot < kMaxTraitColumns) {
        const int32_t* col = (coded ? doc.ptextmas : doc.pmas)[static_cast<size_t>(group->m_nSlot)].get();
        c.groupKind = coded ? 3 : 1;
        for (int r = 0; r < n; ++r)
            c.group[static_cast<size_t>(r)] = col != nullptr ? col[r] : (coded ? 0 : kMissingInt);
        if (coded && group->Phenotypes) {
            const int32_t maxCode = group->Phenotypes->ComputeMaxCode();
            // Names are indexed by code, so index 0 stays empty. For example, a maximum code of 3
            // gives 4 entries: "", then names 1 to 3.
            c.codeNames.assign(static_cast<size_t>(std::max(maxCode, 0)) + 1, std::string());
            for (int32_t k = 1; k <= maxCode; ++k) c.codeNames[static_cast<size_t>(k)] = group->Phenotypes->GetName(k);
        }
    } else if (doc.Work_Array && doc.Work_Array->iProbStat.size() >= static_cast<size_t>(n)) {
        // No grouping trait (or a real one): the sexes of the work arrays.
        for (int r = 0; r < n; ++r) c.group[static_cast<size_t>(r)] = doc.Work_Array->iProbStat[static_cast<size_t>(r)];
    }
    return c;
}

// ------------------------------------------------------------------ canvas

CGraphCanvas::CGraphCanvas(CChildGraph* owner) : m_owner(owner) {
    setObjectName("CGraphCanvas");
    // Qt does not clear the background before painting. DrawInto fills the area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CGraphCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtDC dc(this, &painter);
    m_owner->DrawInto(dc, true);
}

void CGraphCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_owner->OnSize(width(), height());
}

void CGraphCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_owner->OnLButtonDown(static_cast<int>(event->position().x()), static_cast<int>(event->position().y()));
    QWidget::mousePressEvent(event);
}

// ------------------------------------------------------------------ window

BEGIN_COMMAND_MAP(CChildGraph, CMDIChildWnd)
    ON_COMMAND(res::ID_CURVES_NEW, OnCurvesNew)
    ON_COMMAND_RANGE(res::ID_APPROX_POLYNOMIAL, res::ID_APPROX_NORMAL, OnApproximation)
    ON_COMMAND_RANGE(res::ID_APPROX_STOCHASTIC, res::ID_APPROX_STOCHASTIC, OnApproximation)
    ON_COMMAND_RANGE(res::ID_APPROX_GROWTH, res::ID_APPROX_GROWTH, OnApproximation)
    ON_COMMAND_RANGE(res::ID_EMPIRICAL_FIRST, res::ID_EMPIRICAL_LAST, OnApproximation)
    ON_UPDATE_COMMAND_UI_RANGE(res::ID_EMPIRICAL_FIRST, res::ID_EMPIRICAL_LAST, OnUpdateEmpirical)
    ON_COMMAND(res::ID_EDIT_COPY_PICTURE, OnEditCopy)
    // Ctrl+C and Ctrl+Insert send the accelerator's Copy: in a graph it is Edit/Copy.
    ON_COMMAND(res::ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(res::ID_ADD_CURVE, OnAddCurve)
    ON_COMMAND(res::ID_EDIT_GRAPH, OnEditCurve)
    ON_COMMAND(res::ID_EDIT_FIND, OnEditFind)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_FIND, OnUpdateNeedsPickedPoint)
    ON_COMMAND(res::ID_SHOW_PEDIGREE, OnMarkPedigree)
    ON_UPDATE_COMMAND_UI(res::ID_SHOW_PEDIGREE, OnUpdateNeedsPickedPoint)
    ON_COMMAND(res::ID_CURVES_LOAD, OnCurvesLoad)
    ON_UPDATE_COMMAND_UI(res::ID_CURVES_LOAD, OnUpdateCurvesLoad)
    ON_COMMAND(res::ID_CURVES_INFO, OnCurvesInfo)
    ON_UPDATE_COMMAND_UI(res::ID_CURVES_INFO, OnUpdateCurvesInfo)
    ON_COMMAND(res::ID_CURVES_SUBGROUP, OnCurvesSubgroup)
    ON_UPDATE_COMMAND_UI(res::ID_CURVES_SUBGROUP, OnUpdateCurvesSubgroup)
    ON_COMMAND(res::ID_VIEW_SELECTED_PEDIGREE, OnViewSelectedPedigree)
    ON_UPDATE_COMMAND_UI(res::ID_VIEW_SELECTED_PEDIGREE, OnUpdateViewSelectedPedigree)
END_COMMAND_MAP()


CChildGraph::~CChildGraph() { LeaveDocument(); }

bool CChildGraph::Create(CMDIFrameWnd* mainFrame, const CGraphDat* storedFit) {
    if (doc == nullptr) return false;
    // Mode 1 is set before gathering, so Gather already works in stored-curve mode.
    if (storedFit != nullptr) plot.mode = 1;
    GatherPoints();
    // A refused graph never reaches LoadFrame. A serial graph refuses silently, through
    // ReportsTooFewPoints.
    if (plot.nPoints < 2) {
        if (ReportsTooFewPoints()) MessageBox(kMsgTooFewPoints, std::string(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // The stored fit is laid over the points gathered just now from the current data.
    if (storedFit != nullptr) plot.TakeStoredFit(*storedFit);
    setObjectName("CChildGraph");
    if (!LoadFrame(mainFrame, nullptr)) return false;
    if (mainFrame != nullptr) {
        const QSize client = mainFrame->MdiArea()->viewport()->size();
        // For example, a 1000 by 600 MDI viewport gives a 660 by 396 window.
        resize(static_cast<int>(client.width() * 0.66), static_cast<int>(client.height() * 0.66));
    }
    setWindowTitle(QString::fromStdString(plot.title));
    setWindowIcon(res::LoadIcon(kIconId));
    doc->childWindows.push_back(this);
    // This flag lets LeaveDocument remove the window from the list exactly once.
    m_bInDocument = true;
    const QSize area = m_canvas->size();
    // The canvas exists only after LoadFrame has run OnCreateClient, so the layout uses its real
    // size.
    plot.LayoutCreate(area.width(), area.height());
    UpdateHeader();
    return true;
}

void CChildGraph::GatherPoints() {
    const GraphDocumentColumns columns = ReadGraphColumns(*doc, covar, trait, group);
    plot.Gather(columns.Columns(), plot.groupValue);
}

bool CChildGraph::OnCreateClient(CCreateContext*) {
    m_canvas = new CGraphCanvas(this);
    // As a child of the canvas, the header lies over the plot. Its notifications come back through
    // OnHeaderNotify.
    m_header = new CHeaderCtrl(m_canvas);
    m_header->setObjectName(QString::number(kHeaderId));
    m_header->SetItemCount(kMaxCurveIntervals);
    m_header->m_onNotify = [this](const HeaderNotify& n) { OnHeaderNotify(n); };
    setWidget(m_canvas);
    return true;
}

void CChildGraph::LeaveDocument() {
    // The destructor, closeEvent and OnTraitDeleted may each call this. The flag makes every call
    // after the first do nothing.
    if (!m_bInDocument || doc == nullptr) return;
    auto& list = doc->childWindows;
    auto it = std::find(list.begin(), list.end(), static_cast<CSampleChildWindow*>(this));
    if (it != list.end()) list.erase(it);
    m_bInDocument = false;
}

void CChildGraph::closeEvent(QCloseEvent* event) {
    LeaveDocument();
    CMDIChildWnd::closeEvent(event);
}

void CChildGraph::OnTraitDeleted(const TraitChar& gone) {
    // Only a deletion of one of this graph's three traits closes it.
    if (trait != &gone && covar != &gone && group != &gone) return;
    LeaveDocument();
    // The pointers are cleared before close so nothing touches the deleted trait while the window
    // shuts.
    trait = covar = group = nullptr;
    close();
}

void CChildGraph::Repaint() {
    if (m_canvas != nullptr) m_canvas->update();
}

void CChildGraph::DrawInto(CDC& dc, bool onWindow) {
    GraphDrawContext cx;
    cx.onWindow = onWindow;
    cx.format = &FormatNumber;
    if (doc != nullptr) {
        cx.selectedPedigreeMode = doc->m_nSelectedPedigreeMode != 0;
        // The marked row range comes only from a CVesku1View; other views leave the context's
        // defaults.
        if (auto* view = dynamic_cast<CVesku1View*>(doc->m_pView)) {
            cx.selFirstRow = view->m_nMarkedFirstRow;
            cx.selLastRow = view->m_nMarkedLastRow;
        }
    }
    // A metafile recording passes false and keeps the device context's own brush and pen.
    if (onWindow) {
        dc.SelectBrush(LogBrush{BS_SOLID, RGB(255, 255, 255), 0});
        dc.SelectPen(LogPen{PS_SOLID, 1, RGB(0, 0, 0)});
    }
    cx.subgroups = Subgroups();
    plot.DrawPlot(dc, cx);
}

void CChildGraph::OnSize(int cx, int cy) {
    // Size events that come before OnCreateClient made the header are ignored.
    if (m_header == nullptr) return;
    plot.LayoutSize(cx, cy);
    UpdateHeader();
    Repaint();
}

void CChildGraph::UpdateHeader() {
    if (m_header == nullptr) return;
    const CRect r = plot.HeaderRect();
    // A header rectangle narrower than nothing gets width 0.
    m_header->setGeometry(r.left, r.top, std::max(r.Width(), 0), r.Height());
    for (int i = 0; i < kMaxCurveIntervals; ++i) m_header->SetItem(i, plot.ItemText(i), plot.itemWidth[i]);
    const bool shown = plot.HeaderShown();
    m_header->setVisible(shown);
    m_header->setEnabled(shown);
}

void CChildGraph::OnHeaderNotify(const HeaderNotify& n) {
    // The end of a divider drag hands the new width to the plot, then the header and the picture
    // follow. A click opens the interval's power dialog.
    if (n.code == HDN_ENDTRACK) {
        plot.EndDividerDrag(n.item, n.width);
        UpdateHeader();
        Repaint();
    } else if (n.code == HDN_ITEMCLICK) {
        OnHeaderItemClick(n.item);
    }
}

void CChildGraph::OnHeaderItemClick(int j) {
    // Only the polynomial (0) and growth (9) fits have per-interval powers, as mapped by
    // ApproximationType.
    if (j < 0 || j >= kMaxCurveIntervals || (plot.type != 0 && plot.type != 9)) return;
    CPolyPowerDlg dlg(this);
    char caption[32];
    // Items count from 1 in the caption: item 0 shows "Interval 1".
    std::snprintf(caption, sizeof caption, "Interval %i", j + 1);
    dlg.caption = caption;
    dlg.curveType = plot.type;
    dlg.interval = j;
    dlg.power = plot.powers[j];
    if (RunModal(dlg) == IDOK)
        plot.SetItemPower(j, dlg.power, dlg.optimize != 0);
    else
        plot.ApproximateOnIntervals(plot.type);  // the window refits after Cancel as well
    UpdateHeader();
    Repaint();
}

void CChildGraph::OnLButtonDown(int x, int y) {
    // Only the click position is stored. The commands below read plot.picked.
    plot.pickX = x;
    plot.pickY = y;
    Repaint();
}

void CChildGraph::OnCurvesNew() {
    if (doc == nullptr) return;
    if (auto* view = dynamic_cast<CVesku1View*>(doc->m_pView)) view->OnCurvesNew();
}

// Each id maps to one curve type. Ids inside the empirical range other than its first, second and
// last return -1, and OnApproximation ignores them.
int CChildGraph::ApproximationType(uint32_t id) {
    switch (id) {
        case res::ID_APPROX_POLYNOMIAL: return 0;
        case res::ID_APPROX_EXPONENT: return 1;
        case res::ID_APPROX_LOGARITHM: return 2;
        case res::ID_APPROX_LOGISTIC: return 3;
        case res::ID_EMPIRICAL_FIRST: return 4;
        case res::ID_EMPIRICAL_FIRST + 1: return 5;
        case res::ID_EMPIRICAL_LAST: return 6;
        case res::ID_APPROX_NORMAL: return 7;
        case res::ID_APPROX_STOCHASTIC: return 8;
        case res::ID_APPROX_GROWTH: return 9;
        default: return -1;
    }
}

void CChildGraph::OnApproximation(uint32_t id) {
    const int newType = ApproximationType(id);
    if (newType < 0) return;
    plot.Approximate(newType);
    UpdateHeader();
    Repaint();
}

// The empirical items are disabled while the plot is in mode 2.
void CChildGraph::OnUpdateEmpirical(CCmdUI* pCmdUI) { pCmdUI->Enable(plot.mode != 2); }

void CChildGraph::OnAddCurve() {
    if (doc == nullptr) return;
    CGraphDatList& curves = doc->m_curves;
    char name[32];
    // The name numbers the next id with a leading space: lastId 4 gives " Curve5". The curve's id
    // is then lastId as it stands after Add.
    std::snprintf(name, sizeof name, " Curve%i", curves.lastId + 1);
    CGraphDat* curve = curves.Add(name);
    curve->name = plot.title;
    curve->id = curves.lastId;
    curve->traitKey = trait != nullptr ? trait->m_nNumber : 0;
    curve->covarKey = covar != nullptr ? covar->m_nNumber : 0;
    // An absent grouping trait is stored as key -1, while an absent trait or covariate is stored
    // as 0.
    curve->groupKey = group != nullptr ? group->m_nNumber : -1;
    plot.StoreFit(*curve);
    doc->SetModifiedFlag(true);
    doc->UpdateAllViews(nullptr);
}

void CChildGraph::OnEditCurve() {
    CGraphPropertiesDlg dlg(this);
    dlg.FillFrom(plot);
    if (RunModal(dlg) != IDOK) return;
    dlg.WriteTo(plot);
    // The graph title is the window's title: the frame's caption and the Window menu follow.
    setWindowTitle(QString::fromStdString(plot.title));
    const QSize area = m_canvas != nullptr ? m_canvas->size() : QSize();
    // Resizing to the current size lays the plot and header out again for the new properties.
    OnSize(area.width(), area.height());
}

int CChildGraph::PedigreeOfRow(int r) const {
    const CWorkArrays* wa = doc != nullptr ? doc->Work_Array.get() : nullptr;
    // Without work arrays, no row belongs to a pedigree.
    return wa != nullptr ? orv::PedigreeOfRow(*wa, r) : -1;
}

int CChildGraph::ShowPickedIndividual(bool markMode) {
    // picked counts from 1 into rows, so valid values run from 1 to nPoints. -2 marks that no
    // point is picked.
    if (doc == nullptr || plot.picked < 1 || plot.picked > plot.nPoints) return -2;
    const int r = plot.rows[static_cast<size_t>(plot.picked)];
    int pedigree = PedigreeOfRow(r);
    // Marking falls back to the first pedigree when the row belongs to none.
    if (markMode && pedigree < 0) pedigree = 0;
    if (auto* view = dynamic_cast<CVesku1View*>(doc->m_pView)) {
        view->m_nSelectedRow = r;
        view->ScrollToPedigree(pedigree);
        if (CMDIChildWnd* frame = view->GetParentFrame()) {
            frame->show();
            frame->MDIActivate();
        }
    }
    return pedigree;
}

void CChildGraph::OnEditFind() { ShowPickedIndividual(false); }

void CChildGraph::OnMarkPedigree() {
    if (ShowPickedIndividual(true) == -2) return;
    // The selection mode is reset to 0 before the document's Selected Pedigree command runs on the
    // new selection.
    doc->m_nSelectedPedigreeMode = 0;
    doc->OnViewSelectedPedigree();
}

void CChildGraph::OnUpdateNeedsPickedPoint(CCmdUI* pCmdUI) { pCmdUI->Enable(plot.picked >= 1); }

void CChildGraph::OnCurvesLoad() {
    if (doc != nullptr) LoadStoredCurve(*doc, this);
}

// Load is offered only while the document holds stored curves.
void CChildGraph::OnUpdateCurvesLoad(CCmdUI* pCmdUI) { pCmdUI->Enable(doc != nullptr && !doc->m_curves.list.empty()); }

void CChildGraph::OnViewSelectedPedigree() {
    if (doc != nullptr) doc->OnViewSelectedPedigree();
}

void CChildGraph::OnUpdateViewSelectedPedigree(CCmdUI* pCmdUI) {
    if (doc != nullptr) doc->OnUpdateViewSelectedPedigree(pCmdUI);
}

CRect CChildGraph::CopyFrame(const CDC& reference, int width, int height) {
    // Hundredths of a millimetre per pixel at the screen's vertical resolution, kept
    // exact: truncated to a whole number the frame came out a few percent smaller than the
    // drawing, and the pasted picture lost its right and bottom edge with the statistics.
    return MetaFileFrame(reference, width, height);
}

CEnhMetaFile CChildGraph::RecordPlot() {
    // The reference context has no painter and is used only for the canvas's resolution when
    // framing the metafile.
    CQtDC reference(m_canvas, nullptr);
    const QSize client = m_canvas != nullptr ? m_canvas->size() : QSize();
    CMetaFileDC dc(&reference, CopyFrame(reference, client.width(), client.height()), kCopyDescription);
    // onWindow false keeps the on-screen brush and pen out of the recording.
    DrawInto(dc, false);
    return dc.Close();
}

void CChildGraph::CopyToClipboard() { SetClipboardMetaFile(RecordPlot()); }

bool CChildGraph::OnHelpInfo() {
    ShowHelp(kHelpFile, kHelpContext);
    return true;
}

CurveFormulaData CChildGraph::FormulaData() const {
    CurveFormulaData c;
    const CGraphPlot& p = plot;
    c.type = p.type;
    c.name = p.title;
    c.nPoints = p.nPoints;
    c.xMax = p.xMax, c.xMin = p.xMin, c.yMax = p.yMax, c.yMin = p.yMin;
    c.nIntervals = p.nIntervals;
    c.nCoef = p.nCoef;
    std::copy(std::begin(p.powers), std::end(p.powers), c.powers);
    std::copy(std::begin(p.breaks), std::end(p.breaks), c.breaks);
    std::copy(std::begin(p.coef), std::end(p.coef), c.coef);
    std::copy(std::begin(p.coefErr), std::end(p.coefErr), c.coefErr);
    c.nOptBreaks = p.nOptBreaks;
    std::copy(std::begin(p.optBreak), std::end(p.optBreak), c.optBreak);
    std::copy(std::begin(p.optBreakErr), std::end(p.optBreakErr), c.optBreakErr);
    c.R = p.R;
    c.lh = p.lh;
    c.sigma2 = p.sigma2;
    c.sigma2Err = p.sigma2Err;
    // lh0 is narrowed to float for the equation window.
    c.lh0 = static_cast<float>(p.lh0);
    return c;
}

void CChildGraph::OnCurvesInfo() {
    // A negative type means there is no fit to describe, matching OnUpdateCurvesInfo.
    if (plot.type < 0) return;
    CCurveFormulaDlg dlg(this);
    dlg.curve = FormulaData();
    RunModal(dlg);
}

void CChildGraph::OnUpdateCurvesInfo(CCmdUI* pCmdUI) { pCmdUI->Enable(plot.type >= 0); }

CDocument* CChildGraph::GetFrameDocument() const { return doc; }

}  // namespace orv
