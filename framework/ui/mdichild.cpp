#include "framework/ui/mdichild.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QMdiArea>
#include <algorithm>

#include "framework/ui/dialog.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/multidoctemplate.h"
#include "framework/ui/services.h"
#include "framework/ui/winapp.h"

namespace orv {

BEGIN_COMMAND_MAP(CMDIChildWnd, CFrameCmdRoute)
    ON_COMMAND(57680, OnNextPane)
    ON_COMMAND(57681, OnPrevPane)
END_COMMAND_MAP()

CMDIChildWnd::CMDIChildWnd() { setAttribute(Qt::WA_DeleteOnClose, false); }

CMDIChildWnd::~CMDIChildWnd() {
    // The views go while the frame is whole, so that they can still find it.
    m_pActiveView = nullptr;
    m_pMainView = nullptr;
    for (CView* v : GetViews()) delete v;
}

void CMDIChildWnd::ForgetView(CView* view) {
    if (m_pActiveView == view) m_pActiveView = nullptr;
    if (m_pMainView == view) m_pMainView = nullptr;
}

bool CMDIChildWnd::LoadFrame(CMDIFrameWnd* mainFrame, CCreateContext* context) {
    m_pMainFrame = mainFrame;
    if (context != nullptr && context->m_pNewDocTemplate != nullptr)
        m_nHelpId = context->m_pNewDocTemplate->GetResourceId();
    if (mainFrame != nullptr) {
        // A window opened while the active one is maximised opens maximised too.
        CMDIChildWnd* active = mainFrame->MDIGetActive();
        m_bOpenMaximized = active != nullptr && active->isMaximized();
        // Inside the client, cascaded from the last window; the size is known in OnCreate
        // and OnCreateClient (what a splitter divides).
        const QRect place = mainFrame->NextChildGeometry();
        mainFrame->MdiArea()->addSubWindow(this);
        setGeometry(place);
        AddCloseKeys();
        m_bProvisionalPlace = !mainFrame->isVisible();
        if (m_bProvisionalPlace)
            connect(this, &QMdiSubWindow::windowStateChanged, this,
                    [this] { QTimer::singleShot(0, this, [this] { PlaceIfProvisional(); }); });
    }
    if (OnCreate() == -1) return false;
    return OnCreateClient(context);
}

bool CMDIChildWnd::OnCreateClient(CCreateContext* context) {
    CView* view = CreateView(context);
    if (view == nullptr) return false;
    setWidget(view);
    SetActiveView(view);
    SetMainView(view);
    return true;
}

CView* CMDIChildWnd::CreateView(CCreateContext* context, const ViewFactory& viewClass) {
    const ViewFactory& make = viewClass ? viewClass : (context ? context->m_pNewViewClass : viewClass);
    if (!make) return nullptr;
    CView* view = make();
    if (view == nullptr) return nullptr;
    if (context != nullptr && context->m_pCurrentDoc != nullptr) context->m_pCurrentDoc->AddView(view);
    return view;
}

CView* CMDIChildWnd::GetActiveView() const { return m_pActiveView; }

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
    for (CView* v : findChildren<CView*>()) views.push_back(v);
    return views;
}

void CMDIChildWnd::InitialUpdateFrame(CDocument* doc, bool makeVisible) {
    if (m_pActiveView == nullptr) {
        auto views = GetViews();
        if (!views.empty()) SetActiveView(views.front());
    }
    for (CView* v : GetViews())
        if (doc == nullptr || v->GetDocument() == doc) v->OnInitialUpdate();
    // A second window of a document numbers the first one too ("Sample:1", "Sample:2").
    for (CMDIChildWnd* f : FramesOfDocument(doc != nullptr ? doc : GetActiveDocument()))
        if (f != this) f->OnUpdateFrameTitle();
    OnUpdateFrameTitle();
    if (makeVisible) {
        if (m_bOpenMaximized)
            showMaximized();
        else
            show();
        MDIActivate();
        if (m_pActiveView != nullptr) m_pActiveView->setFocus();
    }
}

void CMDIChildWnd::OnUpdateFrameTitle() {
    CDocument* doc = GetActiveDocument();
    if (doc == nullptr) return;
    std::string title = doc->GetTitle();
    auto frames = FramesOfDocument(doc);
    if (frames.size() > 1) {
        auto it = std::find(frames.begin(), frames.end(), this);
        title += ":" + std::to_string(static_cast<int>(it - frames.begin()) + 1);
    }
    setWindowTitle(ToQt(title));
    if (m_pMainFrame != nullptr) m_pMainFrame->OnUpdateFrameTitle();
}

void CMDIChildWnd::MDIActivate() {
    if (m_pMainFrame != nullptr) m_pMainFrame->MdiArea()->setActiveSubWindow(this);
}

void CMDIChildWnd::MDIMaximize() { showMaximized(); }

void CMDIChildWnd::OnClose() {
    CDocument* doc = GetActiveDocument();
    if (doc != nullptr && !CanCloseFrame(doc, this)) return;
    DestroyWindow();
}

bool CMDIChildWnd::OnHelpInfo() {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(0x20000 + m_nHelpId, HELP_CONTEXT);
    return true;
}

void CMDIChildWnd::DestroyWindow() {
    if (m_bDestroying) return;
    m_bDestroying = true;
    // What is still being typed goes with the window: a text that is not a number is not
    // stored, and nothing asks about it now that the window is going.
    DropOpenEdits(this);
    CMDIFrameWnd* main = m_pMainFrame;
    const bool wasActive = main != nullptr && main->MdiArea()->activeSubWindow() == this;
    const bool wasMaximized = isMaximized();
    CMDIChildWnd* next = wasActive ? main->NextActiveChild(this) : nullptr;
    hide();
    if (main != nullptr) {
        main->MdiArea()->removeSubWindow(this);
        if (wasActive) main->OnChildDestroyed(next, wasMaximized);
    }
    // Views go now, so that the document learns at once that it lost them.
    for (CView* v : GetViews()) delete v;
    m_pActiveView = nullptr;
    m_pMainView = nullptr;
    deleteLater();
}

void CMDIChildWnd::closeEvent(QCloseEvent* event) {
    event->ignore();
    // A text being typed does not keep the window open: when the window goes (DestroyWindow)
    // its open edits go with it; when the close is refused they stay as they were.
    if (!m_bDestroying) OnClose();
}

void CMDIChildWnd::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1 && OnHelpInfo()) return;
    QMdiSubWindow::keyPressEvent(event);
}

CCmdTarget* CMDIChildWnd::GetActiveViewCmdTarget() const { return m_pActiveView; }

bool CMDIChildWnd::IsOwnCommand(uint32_t id) {
    CmdHandlerInfo probe;
    if (!CFrameCmdRoute::OnCmdMsg(id, CN_COMMAND, nullptr, &probe)) return false;
    // The application ends this window's route; a temporary target (the document's own
    // commands) names none.
    return probe.pTarget == nullptr || probe.pTarget != GetAppCmdTarget();
}

bool CMDIChildWnd::OnCmdMsg(uint32_t id, int code, CCmdUI* ui, CmdHandlerInfo* info) {
    // Only the window's own commands wait for its open edits. The application's (Exit,
    // About, opening a file) and the main frame's (help, the window commands) do not depend
    // on them, and a text that is not a number must not lock the whole program.
    if (code == CN_COMMAND && ui == nullptr && info == nullptr && !m_bDestroying && IsOwnCommand(id) &&
        !EndOpenEdits(this))
        return true;
    return CFrameCmdRoute::OnCmdMsg(id, code, ui, info);
}

void CMDIChildWnd::PlaceIfProvisional() {
    if (!m_bProvisionalPlace || m_pMainFrame == nullptr || !m_pMainFrame->isVisible()) return;
    if (isMaximized() || isMinimized() || isHidden()) return;
    m_bProvisionalPlace = false;
    setGeometry(QRect(QPoint(0, 0), m_pMainFrame->DefaultChildSize()));
}

void CMDIChildWnd::AddCloseKeys() {
    // The close item of the window's own menu carries the platform's close keys; Ctrl+F4
    // and Ctrl+W both close the active document window, as the MDI keys always did.
    QMenu* menu = systemMenu();
    if (menu == nullptr) return;
    const QList<QKeySequence> platform = QKeySequence::keyBindings(QKeySequence::Close);
    for (QAction* a : menu->actions()) {
        QList<QKeySequence> keys = a->shortcuts();
        if (keys.isEmpty() || keys != platform) continue;
        for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_W)})
            if (!keys.contains(k)) keys << k;
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return;
    }
}

void CMDIChildWnd::OnNextPane() {
    auto views = GetViews();
    if (views.size() < 2) return;
    auto it = std::find(views.begin(), views.end(), m_pActiveView);
    size_t i = it == views.end() ? 0 : (static_cast<size_t>(it - views.begin()) + 1) % views.size();
    SetActiveView(views[i]);
    views[i]->setFocus();
}

void CMDIChildWnd::OnPrevPane() {
    auto views = GetViews();
    if (views.size() < 2) return;
    auto it = std::find(views.begin(), views.end(), m_pActiveView);
    size_t i = it == views.end() ? 0 : (static_cast<size_t>(it - views.begin()) + views.size() - 1) % views.size();
    SetActiveView(views[i]);
    views[i]->setFocus();
}

}  // namespace orv
