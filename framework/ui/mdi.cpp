/*
 * Builds the multiple-document frame classes on Qt widgets. CView is a scroll area that turns its
 * scroll bars, mouse and keys into the class library's handler calls. CMDIChildWnd is an MDI
 * sub-window holding one or more views, and CMDIFrameWnd is the main window, which builds menus,
 * accelerators, toolbar and status bar from tables. Commands run through OnCommand and
 * ExecuteCommand, and their enable, check and text states come back through CCmdUI when a menu
 * opens, on a timer for the toolbar, and after each command. CMultiDocTemplate owns the documents
 * it creates, gives each a frame and view, and closes a document together with all its frames,
 * while the free functions at the end save, prompt and close.
 */
#include "framework/ui/mdi.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QShortcut>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/core/msgbox.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/services.h"
#include "framework/ui/winapp.h"

namespace orv {

namespace {

constexpr uint32_t kFileClose = 57602, kFileSave = 57603, kFileSaveAs = 57604;
// Ids from kFirstMdiChild up belong to the Window menu's per-window entries: UpdateMenuCommandUI
// skips them and GetMessageString gives them one shared prompt.
constexpr uint32_t kFirstMdiChild = 0xFF00, kLastMdiChild = 0xFFFF;
// At most this many windows are listed; further windows add a More Windows entry with the next id.
constexpr uint32_t kMaxWindowEntries = 9;
// WindowMenu finds the Window popup by any item whose id falls in this range.
constexpr uint32_t kWindowCommandFirst = 57648, kWindowCommandLast = 57653;  // New Window .. Split
constexpr uint32_t kIdleMessageId = 57345;
constexpr uint32_t kMdiChildPromptId = 0xEF1F;  // "Activate this window"
// Dynamic property holding each action's command id; actions without it, such as submenu and
// separator actions, are never routed or updated.
const char* const kCommandIdProperty = "orvCommandId";

// Whether action a carries command id.
bool HasCommandId(const QAction* a, uint32_t id) {
    // A missing property gives a null variant, so an action without an id never matches.
    const QVariant v = a->property(kCommandIdProperty);
    return !v.isNull() && v.toUInt() == id;
}

// Converts Qt's held buttons and modifiers into the MK_ flags the view handlers take.
unsigned MouseFlags(const QMouseEvent* e) {
    unsigned f = 0;
    if (e->buttons() & Qt::LeftButton) f |= MK_LBUTTON;
    if (e->buttons() & Qt::RightButton) f |= MK_RBUTTON;
    if (e->buttons() & Qt::MiddleButton) f |= MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) f |= MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

// Fractional positions are truncated toward zero.
CPoint ToPoint(const QPointF& p) { return {static_cast<int>(p.x()), static_cast<int>(p.y())}; }

// The document's own commands (Save, Save As, Close), which the class library's document
// base handles after the document's map.
class CDocumentCommands : public CCmdTarget {
    DECLARE_COMMAND_MAP()
public:
    // Built on the stack for a single routing call in CView::OnCmdMsg, holding the document
    // pointer without owning it.
    explicit CDocumentCommands(CDocument* doc) : m_doc(doc) {}
    void OnFileSave() { DoFileSave(m_doc); }
    void OnFileSaveAs() { DoSave(m_doc, std::string(), true); }
    void OnFileClose() {
        // Closes only when the save prompt was not cancelled.
        if (SaveModifiedDocument(m_doc)) CloseDocument(m_doc);
    }

private:
    CDocument* m_doc;
};

}  // namespace

// Only these three ids are handled here; any other id is left unhandled.
BEGIN_COMMAND_MAP(CDocumentCommands, CCmdTarget)
    ON_COMMAND(kFileClose, OnFileClose)
    ON_COMMAND(kFileSave, OnFileSave)
    ON_COMMAND(kFileSaveAs, OnFileSaveAs)
END_COMMAND_MAP()

// =======================================================================================
// CView

CView::CView(QWidget* parent) : QAbstractScrollArea(parent) {
    // The view takes keyboard focus on click and on Tab.
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Empty ranges keep the as-needed bars hidden until SetScrollRange gives them a range.
    verticalScrollBar()->setRange(0, 0);
    horizontalScrollBar()->setRange(0, 0);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    {
        QPalette pal = viewport()->palette();
        // The base colour is set to white, so views draw on white whatever the style's palette.
        pal.setColor(QPalette::Base, Qt::white);
        viewport()->setPalette(pal);
    }
    for (int bar : {SB_VERT, SB_HORZ}) {
        QScrollBar* b = bar == SB_VERT ? verticalScrollBar() : horizontalScrollBar();
        // Arrow, page and drag actions go through OnScrollAction, which turns them into SB_ codes.
        connect(b, &QScrollBar::actionTriggered, this, [this, bar](int a) { OnScrollAction(bar, a); });
        // Dragging the thumb: the thumb follows the mouse while the position stays until the
        // view sets it; the view hears thumb tracking during the drag, then the thumb
        // position where it was let go and the end of the scroll, as the platform sent them.
        b->setTracking(false);
        // With tracking off, sliderMoved still fires during the drag and is sent as SB_THUMBTRACK
        // with the live thumb position.
        connect(b, &QScrollBar::sliderMoved, this, [this, bar](int pos) { OnScrollCode(bar, SB_THUMBTRACK, pos); });
        connect(b, &QScrollBar::sliderReleased, this, [this, bar, b] {
            // The release position is read before the thumb snaps back to the value, which changes
            // only when the handler calls SetScrollPos; signals are blocked so the snap sends no
            // further action.
            int thumb = b->sliderPosition();
            b->blockSignals(true);
            b->setSliderPosition(b->value());
            b->blockSignals(false);
            OnScrollCode(bar, SB_THUMBPOSITION, thumb);
            // SB_ENDSCROLL carries the position the handler left after SB_THUMBPOSITION.
            OnScrollCode(bar, SB_ENDSCROLL, GetScrollPos(bar));
        });
    }
}

// Dispatches by bar to the virtual handlers, whose defaults call DefaultScroll.
void CView::OnScrollCode(int bar, unsigned code, int pos) {
    if (bar == SB_VERT)
        OnVScroll(code, pos);
    else
        OnHScroll(code, pos);
}

CView::~CView() {
    // The frame clears its active view pointer if it points at this view.
    CMDIChildWnd* frame = GetParentFrame();
    if (frame != nullptr) frame->ForgetView(this);
    CDocument* doc = GetDocument();
    if (doc != nullptr) {
        doc->RemoveView(this);  // tells the document (OnChangedViewList)
        // A document that lost its last view is closed (the class library's auto-delete);
        // otherwise its remaining windows are numbered anew ("Sample:2" becomes "Sample").
        if (doc->GetViews().empty()) {
            // Closing through the template removes the document and destroys its remaining frames.
            if (CMultiDocTemplate* t = FindDocTemplate(doc)) t->CloseDocument(doc);
        } else {
            // Only the other frames are retitled, because this view's own frame is going.
            for (CMDIChildWnd* f : FramesOfDocument(doc))
                if (f != frame) f->OnUpdateFrameTitle();
        }
    }
}

CMDIChildWnd* CView::GetParentFrame() const {
    // Walks up every parent because a view inside a splitter is not a direct child of its frame.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget())
        if (auto* f = dynamic_cast<CMDIChildWnd*>(w)) return f;
    return nullptr;
}

CMultiDocTemplate* CView::GetDocTemplate() const { return FindDocTemplate(GetDocument()); }

// The default initial update is a full update with no hint, which repaints.
void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CViewBase*, intptr_t, CObject*) { Invalidate(); }

void CView::OnDraw(CDC*) {}

void CView::OnActivateView(bool, CView*, CView*) {}

CRect CView::GetClientRect() const {
    QSize s = viewport()->size();
    return {0, 0, s.width(), s.height()};
}

void CView::Invalidate() {
    // Worker threads repaint views too: the repaint is queued for the UI thread.
    if (QThread::currentThread() != thread()) {
        // The call comes back on the view's own thread, where the code below repaints.
        PostToObject(this, [this] { Invalidate(); });
        return;
    }
    viewport()->update();
    // A content widget from SetContentWidget covers the viewport, so it is repainted too.
    if (m_content != nullptr) m_content->update();
}

namespace {
QScrollBar* Bar(const CView* v, int bar) {
    return bar == SB_VERT ? v->verticalScrollBar() : v->horizontalScrollBar();
}
}  // namespace

// Signals are blocked so a range change that moves the value sends no scroll action back to the
// view. maxPos below minPos gives an empty range; e.g. (0, -5) becomes 0..0.
void CView::SetScrollRange(int bar, int minPos, int maxPos, bool) {
    QScrollBar* b = Bar(this, bar);
    b->blockSignals(true);
    b->setRange(minPos, std::max(minPos, maxPos));
    // A page step of 1 means page clicks move Qt's slider by one; DefaultScroll sizes the actual
    // page.
    b->setPageStep(1);
    b->blockSignals(false);
}

void CView::GetScrollRange(int bar, int* minPos, int* maxPos) const {
    QScrollBar* b = Bar(this, bar);
    if (minPos) *minPos = b->minimum();
    if (maxPos) *maxPos = b->maximum();
}

// Qt clamps pos into the range, and the thumb is synced to the value; the previous value is
// returned.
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

void CView::OnScrollAction(int bar, int action) {
    QScrollBar* b = Bar(this, bar);
    // Qt has already moved the slider for this action, and the view is given that position as the
    // proposal.
    int proposed = b->sliderPosition();
    unsigned code = SB_ENDSCROLL;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        // SliderMove counts as tracking only while the thumb is held down.
        case QAbstractSlider::SliderMove: code = b->isSliderDown() ? SB_THUMBTRACK : SB_THUMBPOSITION; break;
        // SliderNoAction and any other action send nothing.
        default: return;
    }
    // The bar stays where it is until the handler sets a position.
    b->blockSignals(true);
    b->setSliderPosition(b->value());
    b->blockSignals(false);
    OnScrollCode(bar, code, proposed);
}

// The page is a tenth of the range, at least 1; e.g. range 0..250 gives a page of 25, so
// SB_PAGEDOWN from 240 is clamped to 250.
void CView::DefaultScroll(int bar, unsigned code, int pos) {
    int minPos = 0, maxPos = 0;
    GetScrollRange(bar, &minPos, &maxPos);
    int cur = GetScrollPos(bar);
    int page = std::max(1, (maxPos - minPos) / 10);
    switch (code) {
        case SB_LINEUP: cur -= 1; break;
        case SB_LINEDOWN: cur += 1; break;
        case SB_PAGEUP: cur -= page; break;
        case SB_PAGEDOWN: cur += page; break;
        case SB_TOP: cur = minPos; break;
        case SB_BOTTOM: cur = maxPos; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: cur = pos; break;
        // SB_ENDSCROLL and unknown codes change nothing.
        default: return;
    }
    cur = std::clamp(cur, minPos, maxPos);
    // The view repaints only on a real change, so a click at either end of the range does nothing.
    if (cur != GetScrollPos(bar)) {
        SetScrollPos(bar, cur);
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
// Returning false passes the key on to the scroll area.
bool CView::OnKeyDown(int, unsigned) { return false; }

// The content fills the viewport with no margin and takes the focus given to the view; Invalidate
// repaints it as well.
void CView::SetContentWidget(QWidget* content) {
    m_content = content;
    auto* layout = new QVBoxLayout(viewport());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setFocusProxy(content);
}

void CView::paintEvent(QPaintEvent*) {
    // Each paint wraps the viewport in a device context for OnDraw, and the view draws from its
    // own scroll positions.
    QPainter painter(viewport());
    CQtDC dc(viewport(), &painter);
    OnDraw(&dc);
}

void CView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    QSize s = viewport()->size();
    // OnSize always reports SIZE_RESTORED with the viewport size, not the size of the whole
    // widget.
    OnSize(SIZE_RESTORED, s.width(), s.height());
}

void CView::mousePressEvent(QMouseEvent* e) {
    // A click first makes this its frame's active view and gives it focus, and only then runs the
    // handler.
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
    // Only Shift and Control are passed; key codes are Qt key values.
    if (!OnKeyDown(e->key(), flags)) QAbstractScrollArea::keyPressEvent(e);
}

void CView::focusInEvent(QFocusEvent* e) {
    QAbstractScrollArea::focusInEvent(e);
    // Focus that arrives by keyboard also makes this the active view.
    if (CMDIChildWnd* f = GetParentFrame()) f->SetActiveView(this);
}

void CView::scrollContentsBy(int, int) {
    // The view draws from its scroll positions itself; nothing moves by pixels.
    viewport()->update();
}

// Null when the document is not a command target.
CCmdTarget* CView::GetDocumentCmdTarget() const { return dynamic_cast<CCmdTarget*>(GetDocument()); }

bool CView::OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) {
    // The view's own route comes first, then the document's built-in Save, Save As and Close.
    if (CViewCmdRoute::OnCmdMsg(id, code, ui, info)) return true;
    if (GetDocument() == nullptr) return false;
    CDocumentCommands docCommands(GetDocument());
    if (!docCommands.OnCmdMsg(id, code, ui, info)) return false;
    if (info != nullptr) info->pTarget = nullptr;  // a temporary target: name none
    return true;
}

// =======================================================================================
// CSplitterWnd

CSplitterWnd::CSplitterWnd(QWidget* parent) : QSplitter(parent) { setChildrenCollapsible(false); }

bool CSplitterWnd::CreateStatic(QWidget* parent, int rows, int cols) {
    // Accepts only a single row or a single column; e.g. 1x2 gives side-by-side panes, 2x1 stacked
    // panes, and 2x2 is refused.
    if (rows < 1 || cols < 1 || (rows > 1 && cols > 1)) return false;
    if (parent != nullptr && parent != parentWidget()) setParent(parent);
    m_rows = rows;
    m_cols = cols;
    setOrientation(rows == 1 ? Qt::Horizontal : Qt::Vertical);
    m_panes.assign(static_cast<size_t>(rows * cols), nullptr);
    m_sizes.assign(static_cast<size_t>(rows * cols), 0);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        // Each pane starts as an empty placeholder that CreateView replaces.
        auto* placeholder = new QWidget;
        m_panes[i] = placeholder;
        addWidget(placeholder);
    }
    return true;
}

bool CSplitterWnd::CreateView(int row, int col, const ViewFactory& viewClass, CSize initialSize,
                              CCreateContext* context) {
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols || !viewClass) return false;
    CView* view = viewClass();
    // A factory that returns null fails and leaves the pane as it was.
    if (view == nullptr) return false;
    int i = Index(row, col);
    // The view is named by the pane's id from IdFromRowCol.
    view->setObjectName(QString::number(IdFromRowCol(row, col)));
    QWidget* old = replaceWidget(i, view);
    m_panes[static_cast<size_t>(i)] = view;
    // The widget that was replaced is deleted later, not at once.
    if (old != nullptr) old->deleteLater();
    if (context != nullptr && context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(view);
    // Only the extent along the split is used: the width for a single row, the height for a single
    // column.
    m_sizes[static_cast<size_t>(i)] = m_rows == 1 ? initialSize.cx : initialSize.cy;
    QList<int> sizes;
    // Panes not yet sized (0) are given 1, so setSizes keeps every pane.
    for (int s : m_sizes) sizes << std::max(1, s);
    setSizes(sizes);
    return true;
}

QWidget* CSplitterWnd::GetPane(int row, int col) const {
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols) return nullptr;
    return m_panes[static_cast<size_t>(Index(row, col))];
}

// =======================================================================================
// CMDIChildWnd

BEGIN_COMMAND_MAP(CMDIChildWnd, CFrameCmdRoute)
    ON_COMMAND(57680, OnNextPane)
    ON_COMMAND(57681, OnPrevPane)
END_COMMAND_MAP()

CMDIChildWnd::CMDIChildWnd() { setAttribute(Qt::WA_DeleteOnClose, false); }

CMDIChildWnd::~CMDIChildWnd() {
    // The views go while the frame is whole, so that they can still find it.
    m_pActiveView = nullptr;
    // Each view's destructor calls ForgetView and may close its document.
    for (CView* v : GetViews()) delete v;
}

void CMDIChildWnd::ForgetView(CView* view) {
    // Called from the view's destructor, so the frame never keeps a pointer to a deleted view.
    if (m_pActiveView == view) m_pActiveView = nullptr;
}

bool CMDIChildWnd::LoadFrame(CMDIFrameWnd* mainFrame, CCreateContext* context) {
    m_pMainFrame = mainFrame;
    if (context != nullptr && context->m_pNewDocTemplate != nullptr)
        m_nHelpId = context->m_pNewDocTemplate->GetResourceId();
    if (mainFrame != nullptr) {
        mainFrame->MdiArea()->addSubWindow(this);
        // The size the frame is created with (what OnCreateClient splits).
        QSize area = mainFrame->MdiArea()->size();
        // Three quarters of the MDI area, at least 200x150; e.g. a 1000x600 area gives 750x450.
        resize(std::max(200, area.width() * 3 / 4), std::max(150, area.height() * 3 / 4));
    }
    // OnCreate returning -1 aborts; OnCreateClient then builds the views inside the size set
    // above.
    if (OnCreate() == -1) return false;
    return OnCreateClient(context);
}

// The default client is one view from the context, set as the frame's widget and its active view.
bool CMDIChildWnd::OnCreateClient(CCreateContext* context) {
    CView* view = CreateView(context);
    if (view == nullptr) return false;
    setWidget(view);
    SetActiveView(view);
    return true;
}

CView* CMDIChildWnd::CreateView(CCreateContext* context, const ViewFactory& viewClass) {
    // An explicit factory wins over the context's view class; with neither, no view is made.
    const ViewFactory& make = viewClass ? viewClass : (context ? context->m_pNewViewClass : viewClass);
    if (!make) return nullptr;
    CView* view = make();
    if (view == nullptr) return nullptr;
    // The document learns of the view here; the initial update comes later, in InitialUpdateFrame.
    if (context != nullptr && context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(view);
    return view;
}

CView* CMDIChildWnd::GetActiveView() const { return m_pActiveView; }

// Setting the same view again does nothing; otherwise the old view is told first, then the new
// one, each with both views.
void CMDIChildWnd::SetActiveView(CView* view) {
    if (view == m_pActiveView) return;
    CView* old = m_pActiveView;
    m_pActiveView = view;
    if (old != nullptr) old->OnActivateView(false, view, old);
    if (view != nullptr) view->OnActivateView(true, view, old);
}

CDocument* CMDIChildWnd::GetActiveDocument() const {
    return m_pActiveView != nullptr ? m_pActiveView->GetDocument() : nullptr;
}

std::vector<CView*> CMDIChildWnd::GetViews() const {
    std::vector<CView*> views;
    // findChildren searches recursively, so views inside a splitter are included.
    for (CView* v : findChildren<CView*>()) views.push_back(v);
    return views;
}

void CMDIChildWnd::InitialUpdateFrame(CDocument* doc, bool makeVisible) {
    // If no view is active yet, the first one is made active.
    if (m_pActiveView == nullptr) {
        auto views = GetViews();
        if (!views.empty()) SetActiveView(views.front());
    }
    // Only the views of doc get OnInitialUpdate, or every view when doc is null.
    for (CView* v : GetViews())
        if (doc == nullptr || v->GetDocument() == doc) v->OnInitialUpdate();
    // A second window of a document numbers the first one too ("Sample:1", "Sample:2").
    for (CMDIChildWnd* f : FramesOfDocument(doc != nullptr ? doc : GetActiveDocument()))
        if (f != this) f->OnUpdateFrameTitle();
    OnUpdateFrameTitle();
    if (makeVisible) {
        show();
        MDIActivate();
        // Focus goes to the active view so keys reach it at once.
        if (m_pActiveView != nullptr) m_pActiveView->setFocus();
    }
}

void CMDIChildWnd::OnUpdateFrameTitle() {
    CDocument* doc = GetActiveDocument();
    if (doc == nullptr) return;
    std::string title = doc->GetTitle();
    auto frames = FramesOfDocument(doc);
    // With several frames, this frame's 1-based position is appended; e.g. the second of three
    // frames of "Sample" gets "Sample:2".
    if (frames.size() > 1) {
        auto it = std::find(frames.begin(), frames.end(), this);
        title += ":" + std::to_string(static_cast<int>(it - frames.begin()) + 1);
    }
    setWindowTitle(ToQt(title));
    // The main frame's title follows the active document.
    if (m_pMainFrame != nullptr) m_pMainFrame->OnUpdateFrameTitle();
}

void CMDIChildWnd::MDIActivate() {
    if (m_pMainFrame != nullptr) m_pMainFrame->MdiArea()->setActiveSubWindow(this);
}

void CMDIChildWnd::MDIMaximize() { showMaximized(); }

void CMDIChildWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    // Destroys the frame only when another frame still shows the document or the user did not
    // cancel the save prompt.
    if (doc != nullptr && !CanCloseFrame(doc, this)) return;
    DestroyWindow();
}

bool CMDIChildWnd::OnHelpInfo() {
    // Returns true so that F1 handling stops here.
    if (CWinApp* app = AfxGetApp()) app->WinHelp(0x20000 + m_nHelpId, HELP_CONTEXT);
    return true;
}

void CMDIChildWnd::DestroyWindow() {
    // The flag makes a second call do nothing and hides the frame from MDIGetActive, ChildFrames
    // and FramesOfDocument from now on.
    if (m_bDestroying) return;
    m_bDestroying = true;
    hide();
    if (m_pMainFrame != nullptr) m_pMainFrame->MdiArea()->removeSubWindow(this);
    // Views go now, so that the document learns at once that it lost them.
    for (CView* v : GetViews()) delete v;
    m_pActiveView = nullptr;
    // The widget itself is deleted by the event loop, after the caller has returned.
    deleteLater();
}

void CMDIChildWnd::closeEvent(QCloseEvent* event) {
    // Qt's own close is always refused; OnClose decides whether the frame goes.
    event->ignore();
    if (!m_bDestroying) OnClose();
}

void CMDIChildWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && OnHelpInfo()) return;
    QMdiSubWindow::keyPressEvent(event);
}

CCmdTarget* CMDIChildWnd::GetActiveViewCmdTarget() const { return m_pActiveView; }

void CMDIChildWnd::OnNextPane() {
    auto views = GetViews();
    if (views.size() < 2) return;
    auto it = std::find(views.begin(), views.end(), m_pActiveView);
    // Moves forward with wrap-around, or to the first view when none of them is active; e.g. with
    // 3 views and view 2 active, view 0 comes next.
    size_t i = it == views.end() ? 0 : (static_cast<size_t>(it - views.begin()) + 1) % views.size();
    SetActiveView(views[i]);
    views[i]->setFocus();
}

void CMDIChildWnd::OnPrevPane() {
    auto views = GetViews();
    if (views.size() < 2) return;
    auto it = std::find(views.begin(), views.end(), m_pActiveView);
    // Adding size - 1 before the modulo steps back without unsigned underflow; e.g. with view 0 of
    // 3 active, view 2 comes next.
    size_t i = it == views.end() ? 0 : (static_cast<size_t>(it - views.begin()) + views.size() - 1) % views.size();
    SetActiveView(views[i]);
    views[i]->setFocus();
}

// =======================================================================================
// Tables

MenuItemDef MenuCommand(uint32_t id, std::string text, std::string prompt) {
    // A command item has an id and no sub-items; its text may carry a tab followed by key text,
    // which is cut off when the menu is built.
    return MenuItemDef{id, std::move(text), {}, std::move(prompt)};
}
// A separator is the default item: id 0 and no sub-items.
MenuItemDef MenuSeparator() { return MenuItemDef{}; }
// A popup is recognised by having sub-items.
MenuItemDef MenuPopup(std::string text, std::vector<MenuItemDef> items) {
    return MenuItemDef{0, std::move(text), std::move(items), {}};
}

// =======================================================================================
// CMDIFrameWnd

BEGIN_COMMAND_MAP(CMDIFrameWnd, CFrameCmdRoute)
    ON_COMMAND(57648, OnWindowNew)
    ON_COMMAND(57649, OnWindowArrange)
    ON_COMMAND(57650, OnWindowCascade)
    ON_COMMAND(57651, OnWindowTile)
    ON_COMMAND(57652, OnWindowTile)
    ON_COMMAND(59392, OnViewToolBar)
    ON_UPDATE_COMMAND_UI(59392, OnUpdateViewToolBar)
    ON_COMMAND(59393, OnViewStatusBar)
    ON_UPDATE_COMMAND_UI(59393, OnUpdateViewStatusBar)
END_COMMAND_MAP()

CMDIFrameWnd::CMDIFrameWnd() : m_mdiArea(new QMdiArea(this)), m_idleTimer(new QTimer(this)) {
    setCentralWidget(m_mdiArea);
    m_mdiArea->setObjectName("MdiArea");
    // Switching child windows retitles the main frame and refreshes the toolbar states.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        OnUpdateFrameTitle();
        UpdateCommandUI();
    });
    // The toolbar follows the update handlers while the program idles.
    m_idleTimer->setInterval(250);
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        // The timer does the update only while the toolbar is shown.
        if (m_toolBar != nullptr && m_toolBar->isVisible()) UpdateCommandUI();
    });
    m_idleTimer->start();
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // F1 goes to the active child first, then to this frame.
    connect(help, &QShortcut::activated, this, [this] {
        CMDIChildWnd* child = MDIGetActive();
        if (child != nullptr && child->OnHelpInfo()) return;
        OnHelpInfo();
    });
}

CMDIFrameWnd::~CMDIFrameWnd() {
    // The child frames go while this frame is whole; nothing calls back into it after.
    m_idleTimer->stop();
    // Disconnecting stops subWindowActivated from calling into this frame while the children
    // leave.
    m_mdiArea->disconnect(this);
    const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList();
    // No child reaches back into this half-destroyed frame (titles, removal) while the
    // documents close with their windows.
    for (QMdiSubWindow* w : children)
        if (auto* f = dynamic_cast<CMDIChildWnd*>(w)) f->m_pMainFrame = nullptr;
    for (QMdiSubWindow* w : children) {
        if (auto* f = dynamic_cast<CMDIChildWnd*>(w)) {
            // Marked as destroying, a child's own DestroyWindow does nothing, and deleting it
            // deletes its views, which may close their documents.
            f->m_bDestroying = true;
            m_mdiArea->removeSubWindow(f);
            delete f;
        }
    }
    // The application no longer points at this frame.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

// Tags the action with its command id, names it by the id, and takes its status-bar prompt from
// the resource string.
QAction* CMDIFrameWnd::MakeIdAction(uint32_t id, const QString& text, QObject* parent) const {
    auto* a = new QAction(text, parent);
    a->setProperty(kCommandIdProperty, static_cast<uint>(id));
    a->setObjectName(QString::number(id));
    const std::string prompt = GetMessageString(id);
    if (!prompt.empty()) a->setStatusTip(ToQt(prompt));
    return a;
}

QAction* CMDIFrameWnd::MakeCommandAction(uint32_t id, const QString& text, QObject* parent) {
    QAction* a = MakeIdAction(id, text, parent);
    // Triggering the action runs the command through OnCommand.
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return a;
}

QAction* CMDIFrameWnd::AddCommandAction(QMenu* menu, uint32_t id, const QString& text) {
    QAction* a = MakeCommandAction(id, text, menu);
    menu->addAction(a);
    return a;
}

void CMDIFrameWnd::BuildMenu(QMenu* menu, const std::vector<MenuItemDef>& items) {
    // Each time the menu opens, it refreshes recent files, the window list and the item states.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenuCommandUI(menu); });
    // After a menu closes its items are enabled again so that their keys reach the
    // route, which checks the update handlers itself.
    // The item under the mouse puts its prompt in the status bar; a closing menu leaves
    // the idle message there.
    connect(menu, &QMenu::hovered, this, [this](QAction* a) {
        if (m_statusBar != nullptr) m_statusBar->showMessage(a->statusTip());
    });
    connect(menu, &QMenu::aboutToHide, this, [this, menu] {
        if (m_statusBar != nullptr) m_statusBar->showMessage(IdleMessage());
        // Re-enabling waits for the next pass of the event loop, after the menu has finished
        // closing; actions without an id are left as they are.
        QTimer::singleShot(0, menu, [menu] {
            for (QAction* a : menu->actions())
                if (!a->property(kCommandIdProperty).isNull()) a->setEnabled(true);
        });
    });
    for (const MenuItemDef& item : items) {
        // Sub-items make a popup, id 0 makes a separator, and anything else is a command.
        if (!item.items.empty()) {
            QMenu* sub = menu->addMenu(ToQt(item.text));
            BuildMenu(sub, item.items);
        } else if (item.id == 0) {
            menu->addSeparator();
        } else {
            std::string text = item.text;
            size_t tab = text.find('\t');
            // Text after a tab is key text; the menu shows the action's own shortcut, which
            // LoadFrame sets.
            std::string label = tab == std::string::npos ? text : text.substr(0, tab);
            QAction* a = MakeCommandAction(item.id, ToQt(label), menu);
            // A prompt in the table replaces the resource prompt that MakeIdAction set.
            if (!item.prompt.empty()) a->setStatusTip(ToQt(item.prompt));
            menu->addAction(a);
        }
    }
}

bool CMDIFrameWnd::LoadFrame(const std::string& title, const std::vector<MenuItemDef>& menu,
                             const std::vector<AccelDef>& accelerators) {
    m_title = title;
    // Clearing first lets LoadFrame build the menu bar afresh.
    menuBar()->clear();
    for (const MenuItemDef& item : menu) {
        // A top-level item with sub-items or with id 0 becomes a popup, which may be empty.
        if (!item.items.empty() || item.id == 0) {
            QMenu* popup = menuBar()->addMenu(ToQt(item.text));
            BuildMenu(popup, item.items);
        } else {
            QAction* a = MakeCommandAction(item.id, ToQt(item.text), menuBar());
            menuBar()->addAction(a);
        }
    }
    // Accelerators: the keys go on the command's menu item, or on a hidden action when
    // the command has no item.
    std::vector<uint32_t> done;
    for (const AccelDef& acc : accelerators) {
        // Each id is handled once and gets every key bound to it; e.g. two entries for one id give
        // one action with two shortcuts.
        if (std::find(done.begin(), done.end(), acc.id) != done.end()) continue;
        done.push_back(acc.id);
        QList<QKeySequence> keys;
        for (const AccelDef& other : accelerators)
            if (other.id == acc.id) keys << other.key;
        // The search covers the menu bar first, then the hidden actions on this window.
        QAction* a = FindCommandAction(acc.id);
        if (a == nullptr) {
            a = MakeCommandAction(acc.id, QString(), this);
            addAction(a);
        }
        a->setShortcuts(keys);
        // WindowShortcut makes the keys work anywhere in the main window, child frames included.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    OnUpdateFrameTitle();
    // Message boxes use this frame as their parent from now on.
    SetMessageBoxParent(this);
    if (OnCreate() == -1) return false;
    return true;
}

QToolBar* CMDIFrameWnd::CreateToolBar(const std::vector<ToolButtonDef>& buttons) {
    m_toolBar = addToolBar("Toolbar");
    // Named by the same id as the command that shows and hides the toolbar.
    m_toolBar->setObjectName(QString::number(59392));
    m_toolBar->setIconSize(QSize(16, 15));
    for (const ToolButtonDef& b : buttons) {
        // id 0 adds a separator.
        if (b.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = MakeCommandAction(b.id, ToQt(b.tip), m_toolBar);
        // A button with an empty icon path has no icon and shows its tip text.
        if (!b.icon.isEmpty()) a->setIcon(QIcon(b.icon));
        a->setToolTip(ToQt(b.tip));
        m_toolBar->addAction(a);
    }
    return m_toolBar;
}

QStatusBar* CMDIFrameWnd::CreateStatusBar(const std::vector<uint32_t>& indicators) {
    m_statusBar = statusBar();
    m_statusBar->setObjectName(QString::number(59393));
    for (uint32_t id : indicators) {
        // The indicator id picks a text used only to size the pane; the label itself starts empty.
        const char* text = id == 59137 ? "CAP" : id == 59138 ? "NUM" : id == 59139 ? "SCRL" : "";
        auto* label = new QLabel(QString(), m_statusBar);
        label->setObjectName(QString::number(id));
        // Wide enough for the indicator's text plus 8 pixels; an unknown id gets only the 8.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_statusBar->addPermanentWidget(label);
    }
    // The message pane says "Ready" whenever nothing else is shown (after a menu prompt).
    connect(m_statusBar, &QStatusBar::messageChanged, this, [this](const QString& text) {
        // A cleared message is replaced by the idle message, so the message pane is not left
        // empty.
        if (text.isEmpty()) m_statusBar->showMessage(IdleMessage());
    });
    m_statusBar->showMessage(IdleMessage());
    return m_statusBar;
}

void CMDIFrameWnd::SetMessageText(const std::string& text) {
    if (m_statusBar != nullptr) m_statusBar->showMessage(ToQt(text));
}

std::string CMDIFrameWnd::GetMessageString(uint32_t id) const {
    // All per-window entries share one prompt.
    if (id >= kFirstMdiChild && id <= kLastMdiChild) id = kMdiChildPromptId;
    std::string text = LoadResourceString(id);
    // Only the text before the first newline is the status prompt; e.g. "A\nB" gives "A".
    return text.substr(0, text.find('\n'));
}

QString CMDIFrameWnd::IdleMessage() const {
    std::string text = LoadResourceString(kIdleMessageId);
    // Without a resource string the idle text is "Ready".
    return text.empty() ? QStringLiteral("Ready") : ToQt(text);
}

QMenu* CMDIFrameWnd::WindowMenu() const {
    // The top-level popup that holds the window commands (Cascade, Tile, ...).
    for (QAction* top : menuBar()->actions()) {
        QMenu* popup = top->menu();
        if (popup == nullptr) continue;
        for (QAction* a : popup->actions()) {
            QVariant v = a->property(kCommandIdProperty);
            if (!v.isNull() && v.toUInt() >= kWindowCommandFirst && v.toUInt() <= kWindowCommandLast) return popup;
        }
    }
    return nullptr;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
    auto* child = dynamic_cast<CMDIChildWnd*>(m_mdiArea->currentSubWindow());
    // A frame that is being destroyed counts as no active child.
    if (child != nullptr && child->IsDestroying()) return nullptr;
    return child;
}

std::vector<CMDIChildWnd*> CMDIFrameWnd::ChildFrames() const {
    std::vector<CMDIChildWnd*> frames;
    for (QMdiSubWindow* w : m_mdiArea->subWindowList())
        if (auto* f = dynamic_cast<CMDIChildWnd*>(w); f != nullptr && !f->IsDestroying()) frames.push_back(f);
    return frames;
}

CView* CMDIFrameWnd::GetActiveView() const {
    CMDIChildWnd* child = MDIGetActive();
    return child != nullptr ? child->GetActiveView() : nullptr;
}

CDocument* CMDIFrameWnd::GetActiveDocument() const {
    CMDIChildWnd* child = MDIGetActive();
    return child != nullptr ? child->GetActiveDocument() : nullptr;
}

CCmdTarget* CMDIFrameWnd::GetActiveChildCmdTarget() const { return MDIGetActive(); }

bool CMDIFrameWnd::OnCommand(uint32_t id) {
    bool ran = ExecuteCommand(this, id);
    // Enable states may have changed with the command.
    QTimer::singleShot(0, this, [this] { UpdateCommandUI(); });
    return ran;
}

CCmdUI CMDIFrameWnd::QueryCommandUI(uint32_t id) {
    // Collects the enable, check and text states that the handlers routed from this frame set for
    // id.
    CCmdUI ui(id);
    ui.DoUpdate(this, true);
    return ui;
}

namespace {
// Check state applies only when a handler set it, otherwise a checkable action is unchecked; text
// is replaced only when a handler changed it.
void ApplyState(QAction* a, const CCmdUI& ui) {
    a->setEnabled(ui.m_bEnabled);
    if (ui.m_bCheckChanged) {
        a->setCheckable(true);
        a->setChecked(ui.m_nCheck != 0);
    } else if (a->isCheckable()) {
        a->setChecked(false);
    }
    if (ui.m_bTextChanged) a->setText(ToQt(ui.m_strText));
}
}  // namespace

void CMDIFrameWnd::UpdateMenuCommandUI(QMenu* menu) {
    if (menu == nullptr) return;
    RebuildRecentFiles(menu);
    RebuildWindowList(menu);
    for (QAction* a : menu->actions()) {
        QVariant v = a->property(kCommandIdProperty);
        // Hidden actions are skipped, such as the recent-file placeholder while files are listed.
        if (v.isNull() || !a->isVisible()) continue;
        uint32_t id = v.toUInt();
        // Window-list entries belong to RebuildWindowList, not to update handlers.
        if (id >= kFirstMdiChild) continue;
        ApplyState(a, QueryCommandUI(id));
    }
}

void CMDIFrameWnd::UpdateCommandUI() {
    // Only toolbar actions are refreshed here; menu items are refreshed when their menu opens.
    if (m_toolBar == nullptr) return;
    for (QAction* a : m_toolBar->actions()) {
        QVariant v = a->property(kCommandIdProperty);
        if (!v.isNull()) ApplyState(a, QueryCommandUI(v.toUInt()));
    }
}

QAction* CMDIFrameWnd::FindCommandAction(uint32_t id) const {
    // Searches submenus depth-first, and the first match in menu order wins.
    std::function<QAction*(const QList<QAction*>&)> search = [&](const QList<QAction*>& actions) -> QAction* {
        for (QAction* a : actions) {
            if (a->menu() != nullptr) {
                if (QAction* found = search(a->menu()->actions())) return found;
            } else if (HasCommandId(a, id)) {
                return a;
            }
        }
        return nullptr;
    };
    if (QAction* a = search(menuBar()->actions())) return a;
    return search(actions());
}

QAction* CMDIFrameWnd::FindToolBarAction(uint32_t id) const {
    if (m_toolBar == nullptr) return nullptr;
    for (QAction* a : m_toolBar->actions())
        if (HasCommandId(a, id)) return a;
    return nullptr;
}

QMenu* CMDIFrameWnd::FindPopupByFirstCommand(uint32_t id) const {
    QList<QAction*> top = menuBar()->actions();
    // Searches the top-level popups from the last one back, matching on the first item's command
    // id.
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        QMenu* popup = (*it)->menu();
        if (popup == nullptr || popup->actions().isEmpty()) continue;
        if (HasCommandId(popup->actions().front(), id)) return popup;
    }
    return nullptr;
}

QMenu* CMDIFrameWnd::FindPopup(const QString& text) const {
    // Ampersands are ignored on both sides, so "&File" matches "File".
    QString wanted = QString(text).remove('&');
    for (QAction* a : menuBar()->actions())
        if (a->menu() != nullptr && a->text().remove('&') == wanted) return a->menu();
    return nullptr;
}

void CMDIFrameWnd::RebuildRecentFiles(QMenu* menu) {
    // The item of the first recent file stands for the whole list.
    QAction* placeholder = nullptr;
    // The placeholder is the first-recent-file item that is not one of the generated entries,
    // which share its id.
    for (QAction* a : menu->actions())
        if (HasCommandId(a, ID_FILE_MRU_FILE1) &&
            std::find(m_recentActions.begin(), m_recentActions.end(), a) == m_recentActions.end())
            placeholder = a;
    if (placeholder == nullptr) return;
    for (QAction* a : m_recentActions) {
        menu->removeAction(a);
        a->deleteLater();
    }
    m_recentActions.clear();
    CWinApp* app = AfxGetApp();
    CRecentFileList* list = app != nullptr ? app->GetRecentFileList() : nullptr;
    int count = list != nullptr ? list->GetCount() : 0;
    // The placeholder shows only when the list is empty.
    placeholder->setVisible(count == 0);
    std::string cwd = FromQt(QDir::currentPath());
    for (int i = 0; i < count; ++i) {
        // Entries take consecutive ids from ID_FILE_MRU_FILE1 and go before the placeholder in
        // list order; the current directory goes to GetMenuText for each entry's text.
        QAction* a = MakeCommandAction(ID_FILE_MRU_FILE1 + static_cast<uint32_t>(i),
                                       ToQt(list->GetMenuText(i, cwd)), menu);
        menu->insertAction(placeholder, a);
        m_recentActions.push_back(a);
    }
}

void CMDIFrameWnd::RebuildWindowList(QMenu* menu) {
    // Only the Window popup holds the window list.
    if (menu != WindowMenu()) return;
    for (QAction* a : m_windowActions) {
        menu->removeAction(a);
        a->deleteLater();
    }
    m_windowActions.clear();
    auto frames = ChildFrames();
    if (frames.empty()) return;
    // The separator is tracked too, so it is removed with the entries on the next rebuild.
    m_windowActions.push_back(menu->addSeparator());
    CMDIChildWnd* active = MDIGetActive();
    for (size_t i = 0; i < frames.size() && i < kMaxWindowEntries; ++i) {
        CMDIChildWnd* f = frames[i];
        const uint32_t id = kFirstMdiChild + static_cast<uint32_t>(i);
        QAction* a = MakeIdAction(
            id, QString("&%1 %2").arg(i + 1).arg(QString(f->windowTitle()).replace(QLatin1Char('&'), QLatin1String("&&"))),
            menu);
        a->setCheckable(true);
        a->setChecked(f == active);
        // Through the QPointer, an entry chosen after its frame has gone does nothing.
        QPointer<CMDIChildWnd> target(f);
        connect(a, &QAction::triggered, this, [target] {
            if (target) target->MDIActivate();
        });
        menu->addAction(a);
        m_windowActions.push_back(a);
    }
    // Past nine windows, the tenth entry opens SelectWindow.
    if (frames.size() > kMaxWindowEntries) {
        QAction* more = MakeIdAction(kFirstMdiChild + kMaxWindowEntries, "&More Windows...", menu);
        connect(more, &QAction::triggered, this, [this] { SelectWindow(); });
        menu->addAction(more);
        m_windowActions.push_back(more);
    }
}

void CMDIFrameWnd::SelectWindow() {
    // Every window by its title, the active one selected; OK or a double click activates.
    QDialog dialog(this);
    dialog.setObjectName("SelectWindow");
    dialog.setWindowTitle("Select Window");
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName("WindowList");
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // List rows and frames match by index, and each QPointer becomes null if its frame closes
    // while the dialog runs.
    std::vector<QPointer<CMDIChildWnd>> frames;
    CMDIChildWnd* active = MDIGetActive();
    for (CMDIChildWnd* f : ChildFrames()) {
        list->addItem(f->windowTitle());
        if (f == active) list->setCurrentRow(static_cast<int>(frames.size()));
        frames.emplace_back(f);
    }
    if (dialog.exec() != QDialog::Accepted) return;
    const int row = list->currentRow();
    // Nothing happens when no row is selected or when the chosen frame has gone.
    if (row >= 0 && row < static_cast<int>(frames.size()) && frames[static_cast<size_t>(row)])
        frames[static_cast<size_t>(row)]->MDIActivate();
}

void CMDIFrameWnd::OnClose() {
    CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        // Every modified document is asked about first; one Cancel keeps everything open.
        for (CDocument* doc : app->GetDocManager().GetOpenDocuments())
            if (!SaveModifiedDocument(doc)) return;
        for (CDocument* doc : app->GetDocManager().GetOpenDocuments()) {
            // Already asked: close without asking again.
            doc->SetModifiedFlag(false);
            CloseDocument(doc);
        }
        // Profile settings are saved only after every document has closed.
        app->SaveStdProfileSettings();
    }
    // Reached only when no save prompt was cancelled, or when there is no application.
    DestroyWindow();
}

bool CMDIFrameWnd::OnHelpInfo() {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(0x20000 + 128, HELP_CONTEXT);
    return true;
}

void CMDIFrameWnd::DestroyWindow() {
    if (m_bDestroying) return;
    m_bDestroying = true;
    // Inside the close event the event itself is accepted (a nested close is ignored).
    if (!m_bInCloseEvent) close();
}

void CMDIFrameWnd::closeEvent(QCloseEvent* event) {
    // Once DestroyWindow has called close(), the close goes through at once.
    if (m_bDestroying) {
        event->accept();
        return;
    }
    // The flag tells DestroyWindow not to call close() again from inside this event; the frame
    // closes only if OnClose went as far as DestroyWindow.
    m_bInCloseEvent = true;
    OnClose();
    m_bInCloseEvent = false;
    if (m_bDestroying)
        event->accept();
    else
        event->ignore();
}

void CMDIFrameWnd::OnUpdateFrameTitle() {
    std::string title = m_title;
    // The main title, then " - " and the active document's title, e.g. "Main - Sample".
    if (CDocument* doc = GetActiveDocument()) title += " - " + doc->GetTitle();
    setWindowTitle(ToQt(title));
}

void CMDIFrameWnd::OnWindowCascade() { m_mdiArea->cascadeSubWindows(); }
void CMDIFrameWnd::OnWindowTile() { m_mdiArea->tileSubWindows(); }
// Arrange also tiles the windows.
void CMDIFrameWnd::OnWindowArrange() { m_mdiArea->tileSubWindows(); }

// Opens another frame on the active document with the template's view; its InitialUpdateFrame
// renumbers the titles of all the document's frames.
void CMDIFrameWnd::OnWindowNew() {
    CDocument* doc = GetActiveDocument();
    CMultiDocTemplate* t = FindDocTemplate(doc);
    if (doc == nullptr || t == nullptr) return;
    CMDIChildWnd* frame = t->CreateNewFrame(doc, MDIGetActive());
    if (frame == nullptr) {
        MessageBox("Failed to create empty document.", std::string(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    t->InitialUpdateFrame(frame, doc, true);
}

void CMDIFrameWnd::OnHelpFinder() {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(0, HELP_FINDER);
}

void CMDIFrameWnd::OnHelp() {
    CMDIChildWnd* child = MDIGetActive();
    if (child != nullptr && child->OnHelpInfo()) return;
    OnHelpInfo();
}

void CMDIFrameWnd::OnContextHelp() { OnHelp(); }

void CMDIFrameWnd::OnViewToolBar() {
    if (m_toolBar != nullptr) m_toolBar->setVisible(!m_toolBar->isVisible());
}

void CMDIFrameWnd::OnViewStatusBar() {
    if (m_statusBar != nullptr) m_statusBar->setVisible(!m_statusBar->isVisible());
}

// isHidden, unlike isVisible, does not depend on whether the window is shown yet.
void CMDIFrameWnd::OnUpdateViewToolBar(CCmdUI* ui) { ui->SetCheck(m_toolBar != nullptr && !m_toolBar->isHidden()); }
void CMDIFrameWnd::OnUpdateViewStatusBar(CCmdUI* ui) {
    ui->SetCheck(m_statusBar != nullptr && !m_statusBar->isHidden());
}

// =======================================================================================
// Context menus

namespace {
// Each item's state is read once, when the menu is built, with CCmdUI routed through owner; no
// handler is connected, and TrackPopupMenu runs the chosen id.
void FillPopup(QMenu* menu, const std::vector<MenuItemDef>& items, CCmdTarget* owner) {
    for (const MenuItemDef& item : items) {
        if (!item.items.empty()) {
            FillPopup(menu->addMenu(ToQt(item.text)), item.items, owner);
        } else if (item.id == 0) {
            menu->addSeparator();
        } else {
            std::string text = item.text.substr(0, item.text.find('\t'));
            QAction* a = menu->addAction(ToQt(text));
            a->setProperty(kCommandIdProperty, static_cast<uint>(item.id));
            a->setObjectName(QString::number(item.id));
            CCmdUI ui(item.id);
            ui.DoUpdate(owner, true);
            ApplyState(a, ui);
        }
    }
}
}  // namespace

QMenu* BuildPopupMenu(const std::vector<MenuItemDef>& items, CCmdTarget* owner, QWidget* parent) {
    auto* menu = new QMenu(parent);
    FillPopup(menu, items, owner);
    return menu;
}

uint32_t TrackPopupMenu(const std::vector<MenuItemDef>& items, const QPoint& globalPos, CCmdTarget* owner,
                        QWidget* parent) {
    std::unique_ptr<QMenu> menu(BuildPopupMenu(items, owner, parent));
    QAction* chosen = menu->exec(globalPos);
    // Dismissing the menu, or choosing an action without an id, returns 0 and runs nothing.
    if (chosen == nullptr || chosen->property(kCommandIdProperty).isNull()) return 0;
    uint32_t id = chosen->property(kCommandIdProperty).toUInt();
    // The menu goes before the command runs: a command that takes down the window the
    // menu belongs to would otherwise delete it once more with its parent.
    menu.reset();
    ExecuteCommand(owner, id);
    return id;
}

// =======================================================================================
// CMultiDocTemplate and document handling

CMultiDocTemplate::CMultiDocTemplate(uint32_t resourceId, std::string docString, DocumentFactory makeDocument,
                                     FrameFactory makeFrame, ViewFactory makeView)
    : CDocTemplate(resourceId, std::move(docString), std::move(makeDocument)), m_makeFrame(std::move(makeFrame)),
      m_makeView(std::move(makeView)) {}

CDocument* CMultiDocTemplate::NewDocument() {
    // The template keeps ownership of the document; OwnsDocument and FindDocTemplate rely on this
    // list.
    std::unique_ptr<CDocument> doc = CreateNewDocument();
    if (!doc) return nullptr;
    CDocument* raw = doc.get();
    m_owned.push_back(std::move(doc));
    AddDocument(raw);
    return raw;
}

CMDIChildWnd* CMultiDocTemplate::CreateNewFrame(CDocument* doc, CMDIChildWnd*) {
    if (!m_makeFrame) return nullptr;
    CMDIChildWnd* frame = m_makeFrame();
    if (frame == nullptr) return nullptr;
    CCreateContext context;
    context.m_pNewViewClass = m_makeView;
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    // A frame that fails to load is destroyed, and no frame is returned.
    if (!frame->LoadFrame(AfxGetMainWnd(), &context)) {
        frame->DestroyWindow();
        return nullptr;
    }
    return frame;
}

void CMultiDocTemplate::InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, bool makeVisible) {
    if (frame != nullptr) frame->InitialUpdateFrame(doc, makeVisible);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible) {
    // Order: document, frame with its view, then new or open, then initial update; a failure at
    // any step undoes the steps before it.
    CDocument* doc = NewDocument();
    if (doc == nullptr) {
        MessageBox("Failed to create empty document.", std::string(), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    CMDIChildWnd* frame = CreateNewFrame(doc, nullptr);
    if (frame == nullptr) {
        MessageBox("Failed to create empty document.", std::string(), MB_OK | MB_ICONEXCLAMATION);
        CloseOwnedDocument(doc);
        return nullptr;
    }
    bool ok = true;
    if (path.empty()) {
        // A new document gets the template's default title before OnNewDocument.
        SetDefaultTitle(doc);
        ok = doc->OnNewDocument();
    } else {
        ok = doc->OnOpenDocument(path);
        if (ok) {
            doc->SetPathName(path);
            if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
        }
    }
    if (!ok) {
        // The document reported why; its frame and the document go.
        frame->DestroyWindow();
        // The document is closed here only if the template still owns it.
        if (OwnsDocument(doc)) CloseOwnedDocument(doc);
        return nullptr;
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CMultiDocTemplate::CloseDocument(CDocument* doc) {
    if (!OwnsDocument(doc)) return;
    // m_closing stops a nested call from closing the same document twice while its frames and
    // views go.
    if (std::find(m_closing.begin(), m_closing.end(), doc) != m_closing.end()) return;
    m_closing.push_back(doc);
    RemoveDocument(doc);  // from now on the views' going does not close it again
    for (CMDIChildWnd* f : FramesOfDocument(doc)) f->DestroyWindow();
    // Works on a copy, because RemoveView changes the view list.
    for (CViewBase* v : std::vector<CViewBase*>(doc->GetViews())) doc->RemoveView(v);
    doc->DeleteContents();
    CloseOwnedDocument(doc);
    m_closing.erase(std::remove(m_closing.begin(), m_closing.end(), doc), m_closing.end());
}

bool CMultiDocTemplate::OwnsDocument(const CDocument* doc) const {
    return std::any_of(m_owned.begin(), m_owned.end(), [doc](const auto& p) { return p.get() == doc; });
}

// Finds the template that owns doc; null for a null document or when there is no application.
CMultiDocTemplate* FindDocTemplate(const CDocument* doc) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || doc == nullptr) return nullptr;
    for (int i = 0; i < app->GetDocManager().GetDocTemplateCount(); ++i) {
        auto* t = dynamic_cast<CMultiDocTemplate*>(app->GetDocManager().GetDocTemplate(i));
        if (t != nullptr && t->OwnsDocument(doc)) return t;
    }
    return nullptr;
}

std::vector<CMDIChildWnd*> FramesOfDocument(const CDocument* doc) {
    // Each live frame once, in the order of the document's views.
    std::vector<CMDIChildWnd*> frames;
    if (doc == nullptr) return frames;
    for (CViewBase* vb : doc->GetViews()) {
        auto* v = dynamic_cast<CView*>(vb);
        CMDIChildWnd* f = v != nullptr ? v->GetParentFrame() : nullptr;
        if (f != nullptr && !f->IsDestroying() && std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    }
    return frames;
}

bool DoSave(CDocument* doc, const std::string& pathIn, bool replace) {
    if (doc == nullptr) return false;
    std::string path = pathIn;
    // An empty path is asked for in a save dialog, starting from the document's path, or from its
    // title with the template's extension; Cancel returns false.
    if (path.empty()) {
        CMultiDocTemplate* t = FindDocTemplate(doc);
        FileDialogRequest r;
        r.open = false;
        std::string ext = t != nullptr ? t->GetDocString(CDocTemplate::filterExt) : std::string();
        r.defaultExtension = ext;
        r.initialPath = doc->GetPathName().empty() ? WithDefaultExtension(doc->GetTitle(), ext) : doc->GetPathName();
        if (CWinApp* app = AfxGetApp()) r.filters = app->GetDocManager().GetFilters(t);
        path = GetFileDialogs().GetFileName(r, AfxGetMainWnd());
        if (path.empty()) return false;
    }
    if (!doc->OnSaveDocument(path)) return false;
    // With replace, the new path becomes the document's own, goes into the recent files and
    // retitles its windows; without it, the document keeps its old path.
    if (replace) {
        doc->SetPathName(path);
        if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
        for (CMDIChildWnd* f : FramesOfDocument(doc)) f->OnUpdateFrameTitle();
    }
    return true;
}

bool DoFileSave(CDocument* doc) {
    if (doc == nullptr) return false;
    return DoSave(doc, doc->GetPathName(), true);
}

bool SaveModifiedDocument(CDocument* doc) {
    if (doc == nullptr) return true;
    // A document with a file name asks through its own SaveModified.
    if (!doc->GetPathName().empty()) return doc->SaveModified();
    if (!doc->IsModified()) return true;
    // An empty title is shown as kUntitled.
    std::string name = doc->GetTitle().empty() ? std::string(CDocument::kUntitled) : doc->GetTitle();
    std::string prompt(CDocument::kMsgAskToSave);
    // The %1 in the prompt is replaced by the name.
    prompt.replace(prompt.find("%1"), 2, name);
    switch (MessageBox(prompt, std::string(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL: return false;
        case IDYES: return DoSave(doc, std::string(), true);
        // No saves nothing and allows the close.
        default: return true;
    }
}

// Only the last window of a document prompts to save it.
bool CanCloseFrame(CDocument* doc, CMDIChildWnd* frame) {
    for (CMDIChildWnd* f : FramesOfDocument(doc))
        if (f != frame) return true;  // another window still shows it
    return SaveModifiedDocument(doc);
}

// A document that no template owns is left as it is.
void CloseDocument(CDocument* doc) {
    if (CMultiDocTemplate* t = FindDocTemplate(doc)) t->CloseDocument(doc);
}

}  // namespace orv
