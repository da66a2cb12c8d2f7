/*
 * Shows a tabulated diagram in an MDI child window. The window owns a white canvas whose events
 * call back into it: painting wraps a QPainter in CQtDC for DrawDiagram, and resizing lays the
 * diagram out again. OpenTabDiagram sets the document and fields and sizes the window to two
 * thirds of the MDI viewport. Create then measures the layout and adds the window to the
 * document's child-window list; LeaveDocument takes it out again on close or destruction. Copy
 * records the diagram into a metafile for the clipboard.
 */
#include "models/ui/tabdiagram.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "framework/ui/clipboard.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/help.h"
#include "framework/ui/mdiframe.h"
#include "res/resource.h"
#include "results/tablecommands.h"

namespace orv {

// The owner is the canvas's parent, so the canvas is deleted with the window.
CTabDiagramCanvas::CTabDiagramCanvas(CTabDiagram* owner) : QWidget(owner), m_owner(owner) {
    setObjectName("CTabDiagramCanvas");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void CTabDiagramCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    CQtDC dc(this, &painter);
    // A white brush and a black pen are selected before every drawing.
    dc.SelectStockObject(WHITE_BRUSH);
    dc.SelectStockObject(BLACK_PEN);
    m_owner->DrawDiagram(dc);
}

void CTabDiagramCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The layout receives the canvas's size, not the frame's.
    m_owner->OnSize(width(), height());
}

BEGIN_COMMAND_MAP(CTabDiagram, CMDIChildWnd)
    ON_COMMAND(res::ID_EDIT_COPY_PICTURE, OnEditCopy)
END_COMMAND_MAP()

CTabDiagram::CTabDiagram() { setObjectName("CTabDiagram"); }

CTabDiagram::~CTabDiagram() { LeaveDocument(); }

// The document must be set before Create, as OpenTabDiagram does.
bool CTabDiagram::Create(CMDIFrameWnd* mainFrame, const CRect& rect) {
    if (m_pDoc == nullptr) return false;
    setWindowTitle("I");
    if (!LoadFrame(mainFrame, nullptr)) return false;
    // With an empty rectangle the frame keeps the geometry LoadFrame gave it.
    if (!rect.IsRectEmpty()) setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    setWindowTitle(QString::fromStdString(m_layout.m_strTitle));
    // W and H from the first coefficient label in the turned font, as the window's context
    // measures it.
    CQtDC measure(m_canvas, nullptr);
    m_layout.Measure(measure);
    m_layout.Layout(m_canvas->width(), m_canvas->height());
    m_pDoc->childWindows.push_back(this);
    // The flag lets LeaveDocument remove the window exactly once.
    m_bInDocument = true;
    return true;
}

bool CTabDiagram::OnCreateClient(CCreateContext*) {
    m_canvas = new CTabDiagramCanvas(this);
    setWidget(m_canvas);
    return true;
}

void CTabDiagram::OnSize(int cx, int cy) {
    m_layout.Layout(cx, cy);
    Repaint();
}

void CTabDiagram::Repaint() {
    if (m_canvas != nullptr) m_canvas->update();
}

// The canvas is only the reference context; the layout draws into the recorded metafile.
CEnhMetaFile CTabDiagram::RecordDiagram() const {
    CQtDC reference(m_canvas, nullptr);
    return m_layout.Record(reference);
}

void CTabDiagram::OnEditCopy() { SetClipboardMetaFile(RecordDiagram()); }

bool CTabDiagram::OnHelpInfo() {
    ShowHelp(kHelpFile, kHelpContext);
    return true;
}

void CTabDiagram::LeaveDocument() {
    // Both closeEvent and the destructor call this; once the flag is cleared, a second call
    // returns at once.
    if (!m_bInDocument || m_pDoc == nullptr) return;
    auto& list = m_pDoc->childWindows;
    auto it = std::find(list.begin(), list.end(), static_cast<CSampleChildWindow*>(this));
    if (it != list.end()) list.erase(it);
    m_bInDocument = false;
}

// Never refused, also while a model maximises elsewhere.
void CTabDiagram::closeEvent(QCloseEvent* event) {
    LeaveDocument();
    CMDIChildWnd::closeEvent(event);
}

// For example, a 1200 by 900 viewport gives an 800 by 600 window at the origin; without a main
// frame or MDI area the rectangle stays empty.
CTabDiagram* OpenTabDiagram(CVesku1Doc& doc, const DiagramFields& fields, CMDIFrameWnd* mainFrame) {
    auto* w = new CTabDiagram();
    w->m_pDoc = &doc;
    w->m_layout.SetFields(fields);
    CRect rect;
    if (mainFrame != nullptr && mainFrame->MdiArea() != nullptr) {
        const QSize client = mainFrame->MdiArea()->viewport()->size();
        rect = CRect{0, 0, client.width() * 2 / 3, client.height() * 2 / 3};
    }
    // If Create fails, the window is deleted later and no window is returned.
    if (!w->Create(mainFrame, rect)) {
        w->deleteLater();
        return nullptr;
    }
    w->show();
    return w;
}

CDocument* CTabDiagram::GetFrameDocument() const { return m_pDoc; }

}  // namespace orv
