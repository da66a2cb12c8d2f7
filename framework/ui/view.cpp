/*
 * Adapts a Qt scroll area to the class library's view model. Qt's mouse, key, paint, size and
 * focus events become the virtual handlers (OnLButtonDown, OnKeyDown, OnDraw, OnSize and so on).
 * The scroll bars never move by themselves: each bar action is turned into an SB_ code, and only
 * OnHScroll/OnVScroll set the position. Focus on the pane, or anywhere inside it, makes the pane
 * its frame's active view. Commands go to the view's own route first, then to a temporary target
 * for the document's Save, Save As and Close. When the view is destroyed it is taken off its frame
 * and its document, and a document left without views is closed.
 */
#include "framework/ui/view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/ui/dcqt.h"
#include "framework/ui/mdichild.h"
#include "framework/ui/multidoctemplate.h"
#include "framework/ui/print.h"
#include "framework/ui/winapp.h"
#include "framework/ui/services.h"

namespace orv {

namespace {

constexpr uint32_t kFileClose = 57602, kFileSave = 57603, kFileSaveAs = 57604;
// Reports the buttons held during the event, not only the one that changed, plus Shift and Ctrl.
// For example, a left press with Shift gives 1|4 = 5; Alt adds nothing.
unsigned MouseFlags(const QMouseEvent* e) {
    unsigned f = 0;
    if (e->buttons() & Qt::LeftButton) f |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) f |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) f |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) f |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// Truncates toward zero, so 12.7 becomes 12 and -0.5 becomes 0.
CPoint ToPoint(const QPointF& p) { return {static_cast<int>(p.x()), static_cast<int>(p.y())}; }

// The document's own commands (Save, Save As, Close), which the class library's document
// base handles after the document's map.
class CDocumentCommands : public CCmdTarget {
    DECLARE_COMMAND_MAP()
public:
    // Does not own the document; OnCmdMsg makes one on the stack for a single dispatch.
    explicit CDocumentCommands(CDocument* doc) : m_doc(doc) {}
    void OnFileSave() { DoFileSave(m_doc); }
    void OnFileSaveAs() { DoSave(m_doc, std::string(), true); }
    void OnFileClose() {
        if (QueryCloseDocument(m_doc)) CloseDocument(m_doc);
    }

private:
    CDocument* m_doc;
};

}  // namespace

BEGIN_COMMAND_MAP(CDocumentCommands, CCmdTarget)
    ON_COMMAND(kFileClose, OnFileClose)
    ON_COMMAND(kFileSave, OnFileSave)
    ON_COMMAND(kFileSaveAs, OnFileSaveAs)
END_COMMAND_MAP()


CView::CView(QWidget* parent) : QAbstractScrollArea(parent) {
    // StrongFocus lets the view take the keyboard by tab or click. The empty ranges keep both
    // as-needed bars hidden until SetScrollRange gives them room.
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    {
        QPalette pal = viewport()->palette();
        pal.setColor(QPalette::Base, Qt::white);
        viewport()->setPalette(pal);
    }
    for (int bar : {SB_VERT, SB_HORZ}) {
        QScrollBar* b = bar == SB_VERT ? verticalScrollBar() : horizontalScrollBar();
        connect(b, &QScrollBar::actionTriggered, this, [this, bar](int a) { OnScrollAction(bar, a); });
        // Dragging the thumb: the thumb follows the mouse while the position stays until the
        // view sets it; the view hears thumb tracking during the drag, then the thumb
        // position where it was let go and the end of the scroll, as the platform sent them.
        b->setTracking(false);
        connect(b, &QScrollBar::sliderMoved, this, [this, bar](int pos) { OnScrollCode(bar, SB_THUMBTRACK, pos); });
        // Reads where the thumb was let go, silently puts it back at the bar's value, then reports
        // the release. The ENDSCROLL position is read after the THUMBPOSITION handler has run, so
        // it reflects any move that handler made.
        connect(b, &QScrollBar::sliderReleased, this, [this, bar, b] {
            int thumb = b->sliderPosition();
            b->blockSignals(true);
            b->setSliderPosition(b->value());
            b->blockSignals(false);
            OnScrollCode(bar, SB_THUMBPOSITION, thumb);
            OnScrollCode(bar, SB_ENDSCROLL, GetScrollPos(bar));
        });
    }
    // The focus inside the pane (its content, or a control laid into it) makes the pane its
    // frame's active view, as the focus on the pane itself does: the frame's commands go to
    // the focused pane first.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        m_focusWatch =
            connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusWithin(now); });
}

// Only the nearest enclosing CView of the focused widget activates itself. A control in a view
// nested inside another view therefore activates the inner view, not the outer.
void CView::OnFocusWithin(QWidget* now) {
    if (now == nullptr || now == this) return;  // the pane's own focus: focusInEvent
    // The innermost pane that is or holds the widget that has the focus.
    QWidget* w = now;
    while (w != nullptr && dynamic_cast<CView*>(w) == nullptr) w = w->parentWidget();
    if (w != this) return;
    if (CMDIChildWnd* f = GetParentFrame()) f->SetActiveView(this);
}

void CView::OnScrollCode(int bar, unsigned code, int pos) {
    if (bar == SB_VERT)
        OnVScroll(code, pos);
    else
        OnHScroll(code, pos);
}

CView::~CView() {
    // The focus moves while the widgets go; the pane no longer answers for it.
    disconnect(m_focusWatch);
    CMDIChildWnd* frame = GetParentFrame();
    if (frame != nullptr) frame->ForgetView(this);
    CDocument* doc = GetDocument();
    if (doc != nullptr) {
        doc->RemoveView(this);  // tells the document (OnChangedViewList)
        // A document that lost its last view is closed (the class library's auto-delete);
        // otherwise its remaining windows are numbered anew ("Sample:2" becomes "Sample").
        if (doc->GetViews().empty()) {
            // Without a template the document is left open.
            if (CMultiDocTemplate* t = FindDocTemplate(doc)) t->CloseDocument(doc);
        } else {
            // This view's own frame is skipped because it is going away.
            for (CMDIChildWnd* f : FramesOfDocument(doc))
                if (f != frame) f->OnUpdateFrameTitle();
        }
    }
}

CMDIChildWnd* CView::GetParentFrame() const {
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* f = dynamic_cast<CMDIChildWnd*>(w)) return f;
    return nullptr;
}

CMultiDocTemplate* CView::GetDocTemplate() const { return FindDocTemplate(GetDocument()); }

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CViewBase*, intptr_t, CObject*) { Invalidate(); }

void CView::OnDraw(CDC*) {}

// ---------------------------------------------------------------------------------------
// Printing

bool CView::OnPreparePrinting(CPrintInfo* pInfo) { return DoPreparePrinting(pInfo); }
void CView::OnBeginPrinting(CDC*, CPrintInfo*) {}
void CView::OnEndPrinting(CDC*, CPrintInfo*) {}

// When no last page is known, printing stops on any page after the first, so such a job prints
// exactly one page.
void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo) {
    if (pInfo != nullptr && pInfo->GetMaxPage() == CPrintInfo::kUnknownPage && pInfo->m_nCurPage != 1)
        pInfo->m_bContinuePrinting = false;
}

void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

bool CView::DoPreparePrinting(CPrintInfo* pInfo) {
    return pInfo != nullptr && GetPrintService().PreparePrinting(*pInfo, this);
}

// When preparation refuses, nothing is printed.
void CView::RunPrintJob(CPrintInfo& info) {
    if (!OnPreparePrinting(&info)) return;
    GetPrintService().Print(*this, info, this);
}

void CView::OnFilePrint() {
    CPrintInfo info;
    // The shell's print commands print without asking, /pt on the printer it names.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pCmdInfo != nullptr) {
        info.m_bDirect = true;
        if (app->m_pCmdInfo->m_nShellCommand == CCommandLineInfo::FilePrintTo)
            info.m_strPrinterName = app->m_pCmdInfo->m_strPrinterName;
    }
    RunPrintJob(info);
}

// Always prints without asking; the printer name comes from the command line only for /pt.
void CView::OnFilePrintDirect() {
    CPrintInfo info;
    info.m_bDirect = true;
    if (CWinApp* app = AfxGetApp();
        app != nullptr && app->m_pCmdInfo != nullptr && app->m_pCmdInfo->m_nShellCommand == CCommandLineInfo::FilePrintTo)
        info.m_strPrinterName = app->m_pCmdInfo->m_strPrinterName;
    RunPrintJob(info);
}

void CView::OnFilePrintPreview() {
    CPrintInfo info;
    info.m_bPreview = true;
    RunPrintJob(info);
}

void CView::OnActivateView(bool, CView*, CView*) {}

CRect CView::GetClientRect() const {
    QSize s = viewport()->size();
    return {0, 0, s.width(), s.height()};
}

void CView::Invalidate() {
    // Worker threads repaint views too: the repaint is queued for the UI thread.
    if (QThread::currentThread() != thread()) {
        PostToObject(this, [this] { Invalidate(); });
        return;
    }
    viewport()->update();
    // A hosted content widget paints itself, so it is repainted along with the viewport.
    if (m_content != nullptr) m_content->update();
}

namespace {
QScrollBar* Bar(const CView* v, int bar) {
    return bar == SB_VERT ? v->verticalScrollBar() : v->horizontalScrollBar();
}
}  // namespace

// Signals are blocked so a value clamped by the new range is not reported as a scroll. A maximum
// below the minimum collapses the bar, so (5, 2) gives 5..5.
void CView::SetScrollRange(int bar, int minPos, int maxPos, bool) {
    QScrollBar* b = Bar(this, bar);
    b->blockSignals(true);
    b->setRange(minPos, std::max(minPos, maxPos));
    b->setPageStep(1);
    b->blockSignals(false);
}

void CView::GetScrollRange(int bar, int* minPos, int* maxPos) const {
    QScrollBar* b = Bar(this, bar);
    if (minPos) *minPos = b->minimum();
    if (maxPos) *maxPos = b->maximum();
}

int CView::SetScrollPos(int bar, int pos, bool) {
    QScrollBar* b = Bar(this, bar);
    int old = b->value();
    b->blockSignals(true);
    b->setValue(pos);
    b->setSliderPosition(b->value());
    b->blockSignals(false);
    return old;
}

int CView::GetScrollPos(int bar) const { return Bar(this, bar)->value(); }

// Qt emits actionTriggered before applying the action, so sliderPosition still holds the proposed
// position. For example, with the value at 3, the down arrow proposes 4 and reports SB_LINEDOWN
// with 4, while the bar stays at 3 until the handler sets it.
void CView::OnScrollAction(int bar, int action) {
    QScrollBar* b = Bar(this, bar);
    int proposed = b->sliderPosition();
    unsigned code = SB_ENDSCROLL;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        // A move while the thumb is held is tracking; otherwise it is a final position.
        case QAbstractSlider::SliderMove: code = b->isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION; break;
        // Actions with no code, such as no action, reach no handler.
        default: return;
    }
    // The bar stays where it is until the handler sets a position.
    b->blockSignals(true);
    b->setSliderPosition(b->value());
    b->blockSignals(false);
    OnScrollCode(bar, code, proposed);
}

// For example, on a 0..100 bar at 95 with a page of 10, SB_PAGEDOWN gives 105, which is clamped to
// 100. SB_ENDSCROLL yields nothing.
std::optional<int> CView::ScrollTarget(int bar, unsigned code, int pos, int line, int page) const {
    int minPos = 0, maxPos = 0;
    GetScrollRange(bar, &minPos, &maxPos);
    int cur = GetScrollPos(bar);
    switch (code) {
        case SB_LINEUP: cur -= line; break;
        case SB_LINEDOWN: cur += line; break;
        case SB_PAGEUP: cur -= page; break;
        case SB_PAGEDOWN: cur += page; break;
        case SB_TOP: cur = minPos; break;
        case SB_BOTTOM: cur = maxPos; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: cur = pos; break;
        default: return std::nullopt;
    }
    return std::clamp(cur, minPos, maxPos);
}

void CView::DefaultScroll(int bar, unsigned code, int pos) {
    int minPos = 0, maxPos = 0;
    GetScrollRange(bar, &minPos, &maxPos);
    // A line is 1 and a page is a tenth of the range, at least 1: 0..25 pages by 2, 0..5 by 1. The
    // view repaints only when the position actually changes.
    const std::optional<int> cur = ScrollTarget(bar, code, pos, 1, std::max(1, (maxPos - minPos) / 10));
    if (cur && *cur != GetScrollPos(bar)) {
        SetScrollPos(bar, *cur);
        Invalidate();
    }
}

void CView::OnHScroll(unsigned code, int pos) { DefaultScroll(SB_HORZ, code, pos); }
void CView::OnVScroll(unsigned code, int pos) { DefaultScroll(SB_VERT, code, pos); }
void CView::OnSize(unsigned, int, int) {}
void CView::OnLButtonDown(unsigned, CPoint) {}
void CView::OnLButtonUp(unsigned, CPoint) {}
void CView::OnLButtonDblClk(unsigned, CPoint) {}
void CView::OnRButtonDown(unsigned, CPoint) {}
void CView::OnMouseMove(unsigned, CPoint) {}
bool CView::OnKeyDown(int, unsigned) { return false; }

// The content fills the viewport with no margin. As focus proxy, it takes the focus whenever the
// view is given it.
void CView::SetContentWidget(QWidget* content) {
    m_content = content;
    auto* layout = new QVBoxLayout(viewport());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setFocusProxy(content);
}

void CView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    // Paints the viewport, not the scroll area, because the viewport is the widget that draws the
    // content.
    CQtDC dc(viewport(), &painter);
    OnDraw(&dc);
}

void CView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    QSize s = viewport()->size();
    // The size passed is the viewport's, the same as GetClientRect, and the type is always
    // SIZE_RESTORED.
    OnSize(SIZE_RESTORED, s.width(), s.height());
}

void CView::mousePressEvent(QMouseEvent* e) {
    // Activates and focuses the view before the handler runs, so the handler sees it as the active
    // view. Middle presses only activate.
    if (CMDIChildWnd* f = GetParentFrame()) f->SetActiveView(this);
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton)
        OnLButtonDown(MouseFlags(e), ToPoint(e->position()));
    else if (e->button() == Qt::RightButton)
        OnRButtonDown(MouseFlags(e), ToPoint(e->position()));
}

void CView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) OnLButtonUp(MouseFlags(e), ToPoint(e->position()));
}

void CView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) OnLButtonDblClk(MouseFlags(e), ToPoint(e->position()));
}

void CView::mouseMoveEvent(QMouseEvent* e) { OnMouseMove(MouseFlags(e), ToPoint(e->position())); }

void CView::keyPressEvent(QKeyEvent* e) {
    unsigned flags = 0;
    if (e->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
    // Keys the view does not use go to the scroll area's default handling, which can trigger bar
    // actions that then arrive through OnScrollAction.
    if (!OnKeyDown(e->key(), flags)) QAbstractScrollArea::keyPressEvent(e);
}

void CView::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    if (CMDIChildWnd* f = GetParentFrame()) f->SetActiveView(this);
}

// Qt calls this when a bar's value changes; repainting lets OnDraw read the new position.
void CView::scrollContentsBy(int, int) {
    // The view draws from its scroll positions itself; nothing moves by pixels.
    viewport()->update();
}

// Null when the document is not also a CCmdTarget.
CCmdTarget* CView::GetDocumentCmdTarget() const { return dynamic_cast<CCmdTarget*>(GetDocument()); }

bool CView::OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) {
    // The view's own route wins; the document's Save, Save As and Close are tried only when that
    // route does not handle the command.
    if (CViewCmdRoute::OnCmdMsg(id, code, ui, info)) return true;
    if (GetDocument() == nullptr) return false;
    CDocumentCommands docCommands(GetDocument());
    if (!docCommands.OnCmdMsg(id, code, ui, info)) return false;
    // The handler object dies when this returns, so no pointer to it is reported.
    if (info != nullptr) info->pTarget = nullptr;  // a temporary target: name none
    return true;
}

}  // namespace orv
