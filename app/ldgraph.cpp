/*
 * Implements the linkage-disequilibrium graph window: a canvas widget hands its paints and resizes
 * to the owning CLDGraph, which lays out and paints its CLDGraphPlot. The opener fills the plot's
 * fields before Create, which builds the plot, loads the frame and joins the document's
 * childWindows. LeaveDocument takes the window off that list exactly once, whether reached from
 * close, destruction or the document going. OpenLDGraphs makes one window per plan sized to the
 * MDI viewport, and CloseLDGraphs collects the document's graphs before telling each the document
 * is gone. Edit/Copy records the same drawing into a metafile at the plot's copy size.
 */
#include "app/ldgraph.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QPainter>
#include <algorithm>

#include "framework/core/msgbox.h"
#include "framework/ui/clipboard.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/help.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/winapp.h"
#include "res/resource.h"

namespace orv {

namespace {
// Registered during static initialisation; the flag itself is never read.
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CLDGraph::kHelpContext, "linkage-disequilibrium graph");
}  // namespace

// ------------------------------------------------------------------ canvas

CLDGraphCanvas::CLDGraphCanvas(CLDGraph* owner) : m_owner(owner) {
    setObjectName("CLDGraphCanvas");
    // Tells Qt not to erase the background first, so the plot's painting is expected to cover the
    // whole canvas.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CLDGraphCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtDC dc(this, &painter);
    // The screen goes through the same DrawInto as the metafile copy, at the canvas's current
    // size.
    m_owner->DrawInto(dc, width(), height());
}

void CLDGraphCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The base handler runs first; OnSize then lays the plot out again for the new size and
    // requests a repaint.
    m_owner->OnSize(width(), height());
}

// ------------------------------------------------------------------ window

BEGIN_COMMAND_MAP(CLDGraph, CMDIChildWnd)
    ON_COMMAND(res::ID_EDIT_COPY_PICTURE, OnEditCopy)
    // Ctrl+C and Ctrl+Insert send the accelerator's Copy: in a graph it is Edit/Copy.
    ON_COMMAND(res::ID_EDIT_COPY, OnEditCopy)
END_COMMAND_MAP()

CLDGraph::~CLDGraph() { LeaveDocument(); }

bool CLDGraph::Create(CMDIFrameWnd* mainFrame, const CRect* rect) {
    if (document == nullptr) return false;
    // The plot's runs come from the opener; a run must hold two markers of the list.
    const int32_t markers = static_cast<int32_t>(document->markerList.size());
    // With 5 markers, a run of 3..4 passes; 4..4 fails (last minus first is 0), and so does any
    // run ending at 5 or beyond.
    if (plot.firstMarker < 0 || plot.lastMarker >= markers || plot.lastMarker - plot.firstMarker < 1) return false;
    {
        // A DC with neither widget nor painter, used only to measure while the plot is built; the
        // scope ends it before the frame is made.
        CQtDC measure(nullptr, nullptr);
        plot.Create(*document, plot.firstMarker, plot.lastMarker, plot.measure, measure);
    }
    setObjectName("CLDGraph");
    // A placeholder title while the frame loads; the plot's own title replaces it right after.
    setWindowTitle("I");
    if (!LoadFrame(mainFrame, nullptr)) return false;
    setWindowTitle(QString::fromStdString(plot.title));
    // A missing or empty rectangle keeps the frame's own placement.
    if (rect != nullptr && rect->Width() > 0 && rect->Height() > 0)
        setGeometry(rect->left, rect->top, rect->Width(), rect->Height());
    // The window joins the list only once its frame exists, and the flag records that
    // LeaveDocument has something to undo.
    document->childWindows.push_back(this);
    m_bInDocument = true;
    // m_canvas is set by OnCreateClient during LoadFrame; later sizes arrive through the canvas's
    // resize events.
    if (m_canvas != nullptr) plot.Layout(m_canvas->width(), m_canvas->height());
    return true;
}

bool CLDGraph::OnCreateClient(CCreateContext*) {
    m_canvas = new CLDGraphCanvas(this);
    setWidget(m_canvas);
    return true;
}

void CLDGraph::LeaveDocument() {
    // Returning early when already left or without a document lets closeEvent, OnDocumentGone and
    // the destructor all call this.
    if (!m_bInDocument || document == nullptr) return;
    auto& list = document->childWindows;
    // The list holds base pointers, so the search uses this window as a CSampleChildWindow; only
    // the first match is erased.
    auto it = std::find(list.begin(), list.end(), static_cast<CSampleChildWindow*>(this));
    if (it != list.end()) list.erase(it);
    m_bInDocument = false;
}

void CLDGraph::closeEvent(QCloseEvent* event) {
    LeaveDocument();
    CMDIChildWnd::closeEvent(event);
}

void CLDGraph::OnDocumentGone() {
    LeaveDocument();
    // Both pointers are cleared before close so nothing that runs while closing reaches tables
    // that are about to go.
    document = nullptr;
    plot.document = nullptr;
    close();
}

void CLDGraph::Repaint() {
    if (m_canvas != nullptr) m_canvas->update();
}

void CLDGraph::OnSize(int cx, int cy) {
    plot.Layout(cx, cy);
    Repaint();
}

void CLDGraph::DrawInto(CDC& dc, int width, int height) const { plot.Paint(dc, width, height); }

CEnhMetaFile CLDGraph::RecordDiagram() {
    CQtDC reference(m_canvas, nullptr);
    const CSize size = plot.CopySize();
    // The metafile is framed from the canvas's reference DC at the copy size and drawn with the
    // screen's DrawInto.
    CMetaFileDC dc(&reference, MetaFileFrame(reference, size.cx, size.cy), kCopyDescription);
    DrawInto(dc, size.cx, size.cy);
    return dc.Close();
}

void CLDGraph::OnEditCopy() {
    const CSize size = plot.CopySize();
    const CEnhMetaFile diagram = RecordDiagram();
    // The message shows when the copy size or recorded frame is empty, or when the clipboard
    // refuses the metafile.
    if (size.cx <= 0 || size.cy <= 0 || diagram.frame.IsRectEmpty() || !SetClipboardMetaFile(diagram))
        MessageBox(kMsgNoMetafile, std::string(), MB_OK);
}

bool CLDGraph::OnHelpInfo() {
    ShowHelp(kHelpFile, kHelpContext);
    return true;
}

// ------------------------------------------------------------------ opening and closing

int32_t OpenLDGraphs(CMarkerSetDoc& doc, int32_t measure, CMDIFrameWnd* mainFrame) {
    // Without any frame the client stays all zeros and the planner receives that.
    if (mainFrame == nullptr) mainFrame = AfxGetMainWnd();
    int32_t client[4] = {0, 0, 0, 0};
    if (mainFrame != nullptr) {
        const QSize size = mainFrame->MdiArea()->viewport()->size();
        client[2] = size.width();
        client[3] = size.height();
    }
    int32_t opened = 0;
    for (const LDGraphPlan& p : PlanLDGraphs(doc, measure, client)) {
        auto* graph = new CLDGraph;
        graph->document = &doc;
        graph->plot.title = p.title;
        graph->plot.chromosome = p.chromosome;
        graph->plot.firstMarker = p.firstMarker;
        graph->plot.lastMarker = p.lastMarker;
        graph->plot.measure = measure;
        if (!graph->Create(mainFrame, &p.rect)) {
            // A window whose Create fails is released through the event loop and not counted.
            graph->deleteLater();
            continue;
        }
        graph->show();
        // Each new window is activated in turn, so the last one opened ends up active.
        graph->MDIActivate();
        ++opened;
    }
    return opened;
}

int32_t CloseLDGraphs(CMarkerSetDoc& doc) {
    // The graphs are collected first because OnDocumentGone erases each one from childWindows,
    // which would upset a loop over that list.
    std::vector<CLDGraph*> graphs;
    for (CSampleChildWindow* w : doc.childWindows)
        if (auto* g = dynamic_cast<CLDGraph*>(w)) graphs.push_back(g);
    // Each leaves the list and forgets the document before it closes: the tables it shows
    // are about to go.
    for (CLDGraph* g : graphs) g->OnDocumentGone();
    return static_cast<int32_t>(graphs.size());
}

CDocument* CLDGraph::GetFrameDocument() const { return document; }

}  // namespace orv
