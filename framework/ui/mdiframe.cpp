#include "framework/ui/mdiframe.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QStyle>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/core/msgbox.h"
#include "framework/ui/commandactions.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/keyindicators.h"
#include "framework/ui/mdichild.h"
#include "framework/ui/multidoctemplate.h"
#include "framework/ui/services.h"
#include "framework/ui/view.h"
#include "framework/ui/winapp.h"

namespace orv {

namespace {

// The text of an indicator pane while its lock is on, and the state bit of its lock.
struct IndicatorPane {
    uint32_t id;
    const char* text;
    uint32_t bit;
};
constexpr IndicatorPane kIndicatorPanes[] = {
    {59137, "CAP", kIndicatorCaps}, {59138, "NUM", kIndicatorNum}, {59139, "SCRL", kIndicatorScroll}};

const IndicatorPane* FindIndicatorPane(uint32_t id) {
    for (const IndicatorPane& p : kIndicatorPanes)
        if (p.id == id) return &p;
    return nullptr;
}

constexpr uint32_t kFirstMdiChild = 0xFF00, kLastMdiChild = 0xFFFF;
constexpr uint32_t kMaxWindowEntries = 9;
constexpr uint32_t kWindowCommandFirst = 57648, kWindowCommandLast = 57653;  // New Window .. Split
constexpr uint32_t kIdleMessageId = 57345;
constexpr uint32_t kMdiChildPromptId = 0xEF1F;  // "Activate this window"

}  // namespace

BEGIN_COMMAND_MAP(CMDIFrameWnd, CFrameCmdRoute)
    ON_COMMAND(57648, OnWindowNew)
    ON_COMMAND(57649, OnWindowArrange)
    ON_COMMAND(57650, OnWindowCascade)
    ON_COMMAND(57651, OnWindowTile)
    ON_COMMAND(57652, OnWindowTile)
    ON_UPDATE_COMMAND_UI_RANGE(57648, 57652, OnUpdateMDIWindowCmd)
    ON_COMMAND(59392, OnViewToolBar)
    ON_UPDATE_COMMAND_UI(59392, OnUpdateViewToolBar)
    ON_COMMAND(59393, OnViewStatusBar)
    ON_UPDATE_COMMAND_UI(59393, OnUpdateViewStatusBar)
END_COMMAND_MAP()

CMDIFrameWnd::CMDIFrameWnd() : m_mdiArea(new QMdiArea(this)), m_idleTimer(new QTimer(this)) {
    setCentralWidget(m_mdiArea);
    m_mdiArea->setObjectName("MdiArea");
    // The workspace reports every change of the active window, whatever made it (a close,
    // a click, the Window menu, a new window): the menus, the title and the toolbar follow.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        FollowActiveChild();
        OnUpdateFrameTitle();
        UpdateCommandUI();
    });
    // The toolbar follows the update handlers while the program idles.
    m_idleTimer->setInterval(250);
    connect(m_idleTimer, &QTimer::timeout, this, [this] {
        if (m_toolBar != nullptr && m_toolBar->isVisible()) UpdateCommandUI();
        UpdateKeyIndicators();
    });
    m_idleTimer->start();
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [this] {
        CMDIChildWnd* child = MDIGetActive();
        if (child != nullptr && child->OnHelpInfo()) return;
        OnHelpInfo();
    });
}

CMDIFrameWnd::~CMDIFrameWnd() {
    // The child frames go while this frame is whole; nothing calls back into it after.
    m_idleTimer->stop();
    m_mdiArea->disconnect(this);
    const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList();
    // No child reaches back into this half-destroyed frame (titles, removal) while the
    // documents close with their windows.
    for (QMdiSubWindow* w : children)
        if (auto* f = dynamic_cast<CMDIChildWnd*>(w)) f->m_pMainFrame = nullptr;
    for (QMdiSubWindow* w : children) {
        if (auto* f = dynamic_cast<CMDIChildWnd*>(w)) {
            f->m_bDestroying = true;
            m_mdiArea->removeSubWindow(f);
            delete f;
        }
    }
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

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
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return a;
}

QAction* CMDIFrameWnd::AddCommandAction(QMenu* menu, uint32_t id, const QString& text) {
    QAction* a = MakeCommandAction(id, text, menu);
    menu->addAction(a);
    return a;
}

void CMDIFrameWnd::BuildMenu(QMenu* menu, const std::vector<MenuItemDef>& items) {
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
        QTimer::singleShot(0, menu, [menu] {
            for (QAction* a : menu->actions())
                if (!a->property(kCommandIdProperty).isNull()) a->setEnabled(true);
        });
    });
    for (const MenuItemDef& item : items) {
        if (!item.items.empty()) {
            QMenu* sub = menu->addMenu(ToQt(item.text));
            BuildMenu(sub, item.items);
        } else if (item.id == 0) {
            menu->addSeparator();
        } else {
            std::string text = item.text;
            size_t tab = text.find('\t');
            std::string label = tab == std::string::npos ? text : text.substr(0, tab);
            QAction* a = MakeCommandAction(item.id, ToQt(label), menu);
            if (!item.prompt.empty()) a->setStatusTip(ToQt(item.prompt));
            menu->addAction(a);
        }
    }
}

bool CMDIFrameWnd::LoadFrame(const std::string& title, const std::vector<MenuItemDef>& menu,
                             const std::vector<AccelDef>& accelerators) {
    m_title = title;
    menuBar()->clear();
    for (const MenuItemDef& item : menu) {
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
        if (std::find(done.begin(), done.end(), acc.id) != done.end()) continue;
        done.push_back(acc.id);
        QList<QKeySequence> keys;
        for (const AccelDef& other : accelerators)
            if (other.id == acc.id) keys << other.key;
        QAction* a = FindCommandAction(acc.id);
        if (a == nullptr) {
            a = MakeCommandAction(acc.id, QString(), this);
            addAction(a);
        }
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    OnUpdateFrameTitle();
    SetMessageBoxParent(this);
    if (OnCreate() == -1) return false;
    return true;
}

QToolBar* CMDIFrameWnd::CreateToolBar(const std::vector<ToolButtonDef>& buttons) {
    m_toolBar = addToolBar("Toolbar");
    m_toolBar->setObjectName(QString::number(59392));
    m_toolBar->setIconSize(QSize(16, 15));
    for (const ToolButtonDef& b : buttons) {
        if (b.id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* a = MakeCommandAction(b.id, ToQt(b.tip), m_toolBar);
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
        const IndicatorPane* pane = FindIndicatorPane(id);
        const char* text = pane != nullptr ? pane->text : "";
        auto* label = new QLabel(QString(), m_statusBar);
        label->setObjectName(QString::number(id));
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 8);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        m_statusBar->addPermanentWidget(label);
        m_indicators.emplace_back(id, label);
    }
    UpdateKeyIndicators();
    // The message pane says "Ready" whenever nothing else is shown (after a menu prompt).
    connect(m_statusBar, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (text.isEmpty()) m_statusBar->showMessage(IdleMessage());
    });
    m_statusBar->showMessage(IdleMessage());
    return m_statusBar;
}

void CMDIFrameWnd::UpdateKeyIndicators() {
    if (m_indicators.empty()) return;
    const std::optional<uint32_t> state = ReadKeyIndicators();
    for (auto& [id, label] : m_indicators) {
        const IndicatorPane* pane = FindIndicatorPane(id);
        const bool on = pane != nullptr && state.has_value() && (*state & pane->bit) != 0;
        const QString text = on ? QString::fromLatin1(pane->text) : QString();
        if (label->text() != text) label->setText(text);
    }
}

void CMDIFrameWnd::SetMessageText(const std::string& text) {
    if (m_statusBar != nullptr) m_statusBar->showMessage(ToQt(text));
}

std::string CMDIFrameWnd::GetMessageString(uint32_t id) const {
    if (id >= kFirstMdiChild && id <= kLastMdiChild) id = kMdiChildPromptId;
    std::string text = LoadResourceString(id);
    return text.substr(0, text.find('\n'));
}

QString CMDIFrameWnd::IdleMessage() const {
    std::string text = LoadResourceString(kIdleMessageId);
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

void CMDIFrameWnd::FollowActiveChild() {
    // The workspace's current window, not the signal's: while a box or a dialog has the
    // keys the workspace reports no active window, yet the document window stays the one
    // the commands reach.
    CMDIChildWnd* now = MDIGetActive();
    if (now == m_activeChild) return;
    QPointer<CMDIChildWnd> leaving = m_activeChild;
    m_activeChild = now;
    if (leaving != nullptr) leaving->OnMDIActivate(false);
    // The window that left may have activated another meanwhile.
    if (now != nullptr && m_activeChild == now) now->OnMDIActivate(true);
}

bool CMDIFrameWnd::event(QEvent* event) {
    // The activation reaches the frame before the keys do. The frame then gives them to its
    // last field; when that field was hidden or disabled while the frame was inactive (a run
    // set changes its window's display right after its dialog closed, before the window
    // system activates the frame again), it would give them to the first field of its first
    // document window, which brings that window, perhaps another document's, to the front.
    if (event->type() == QEvent::WindowActivate) KeepKeysInActiveChild();
    return QMainWindow::event(event);
}

void CMDIFrameWnd::KeepKeysInActiveChild() {
    CMDIChildWnd* child = MDIGetActive();
    if (child == nullptr || !child->isVisible()) return;
    QWidget* last = focusWidget();
    if (last != nullptr && last->isVisible() && last->isEnabled()) return;
    // The window's active view, else the window, which hands them on to its content.
    CView* view = child->GetActiveView();
    QWidget* field = view != nullptr && view->isVisible() && view->isEnabled() ? static_cast<QWidget*>(view) : child;
    field->setFocus(Qt::ActiveWindowFocusReason);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const {
    auto* child = dynamic_cast<CMDIChildWnd*>(m_mdiArea->currentSubWindow());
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
    CCmdUI ui(id);
    ui.DoUpdate(this, true);
    return ui;
}

void CMDIFrameWnd::UpdateMenuCommandUI(QMenu* menu) {
    if (menu == nullptr) return;
    RebuildRecentFiles(menu);
    RebuildWindowList(menu);
    for (QAction* a : menu->actions()) {
        QVariant v = a->property(kCommandIdProperty);
        if (v.isNull() || !a->isVisible()) continue;
        uint32_t id = v.toUInt();
        if (id >= kFirstMdiChild) continue;
        ApplyCommandState(a, QueryCommandUI(id));
    }
}

void CMDIFrameWnd::UpdateCommandUI() {
    if (m_toolBar == nullptr) return;
    for (QAction* a : m_toolBar->actions()) {
        QVariant v = a->property(kCommandIdProperty);
        if (!v.isNull()) ApplyCommandState(a, QueryCommandUI(v.toUInt()));
    }
}

QAction* CMDIFrameWnd::FindCommandAction(uint32_t id) const {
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
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        QMenu* popup = (*it)->menu();
        if (popup == nullptr || popup->actions().isEmpty()) continue;
        if (HasCommandId(popup->actions().front(), id)) return popup;
    }
    return nullptr;
}

QMenu* CMDIFrameWnd::FindPopup(const QString& text) const {
    QString wanted = QString(text).remove('&');
    for (QAction* a : menuBar()->actions())
        if (a->menu() != nullptr && a->text().remove('&') == wanted) return a->menu();
    return nullptr;
}

void CMDIFrameWnd::RebuildRecentFiles(QMenu* menu) {
    // The item of the first recent file stands for the whole list.
    QAction* placeholder = nullptr;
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
    placeholder->setVisible(count == 0);
    std::string cwd = FromQt(QDir::currentPath());
    for (int i = 0; i < count; ++i) {
        QAction* a = MakeCommandAction(ID_FILE_MRU_FILE1 + static_cast<uint32_t>(i),
                                       ToQt(list->GetMenuText(i, cwd)), menu);
        menu->insertAction(placeholder, a);
        m_recentActions.push_back(a);
    }
}

void CMDIFrameWnd::RebuildWindowList(QMenu* menu) {
    if (menu != WindowMenu()) return;
    for (QAction* a : m_windowActions) {
        menu->removeAction(a);
        a->deleteLater();
    }
    m_windowActions.clear();
    auto frames = ChildFrames();
    if (frames.empty()) return;
    m_windowActions.push_back(menu->addSeparator());
    CMDIChildWnd* active = MDIGetActive();
    // The first nine windows; the active one is always listed, in the ninth place when it
    // comes later.
    std::vector<CMDIChildWnd*> listed(frames.begin(), frames.begin() + std::min<size_t>(frames.size(), kMaxWindowEntries));
    if (active != nullptr && std::find(listed.begin(), listed.end(), active) == listed.end())
        listed.back() = active;
    for (size_t i = 0; i < listed.size(); ++i) {
        CMDIChildWnd* f = listed[i];
        const uint32_t id = kFirstMdiChild + static_cast<uint32_t>(i);
        QAction* a = MakeIdAction(
            id, QString("&%1 %2").arg(i + 1).arg(QString(f->windowTitle()).replace(QLatin1Char('&'), QLatin1String("&&"))),
            menu);
        // Only the active window carries a mark; the others show no box.
        a->setCheckable(f == active);
        a->setChecked(f == active);
        QPointer<CMDIChildWnd> target(f);
        connect(a, &QAction::triggered, this, [target] {
            if (target) target->MDIActivate();
        });
        menu->addAction(a);
        m_windowActions.push_back(a);
    }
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
    std::vector<QPointer<CMDIChildWnd>> frames;
    CMDIChildWnd* active = MDIGetActive();
    for (CMDIChildWnd* f : ChildFrames()) {
        list->addItem(f->windowTitle());
        if (f == active) list->setCurrentRow(static_cast<int>(frames.size()));
        frames.emplace_back(f);
    }
    if (ExecModal(dialog) != QDialog::Accepted) return;
    const int row = list->currentRow();
    if (row >= 0 && row < static_cast<int>(frames.size()) && frames[static_cast<size_t>(row)])
        frames[static_cast<size_t>(row)]->MDIActivate();
}

void CMDIFrameWnd::OnClose() {
    CWinApp* app = AfxGetApp();
    if (app != nullptr) {
        // A document that cannot close now, or one Cancel, keeps everything open.
        if (!QueryCloseAllDocuments()) return;
        for (CDocument* doc : app->GetDocManager().GetOpenDocuments()) {
            // Already asked: close without asking again.
            doc->SetModifiedFlag(false);
            CloseDocument(doc);
        }
        app->SaveStdProfileSettings();
    }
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
    if (!m_bDestroying) {
        m_bInCloseEvent = true;
        OnClose();
        m_bInCloseEvent = false;
    }
    if (!m_bDestroying) {
        event->ignore();
        return;
    }
    event->accept();
    // The program's main window takes the help window with it and ends the message loop.
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == this) app->OnMainWndDestroyed();
}

void CMDIFrameWnd::OnUpdateFrameTitle() {
    std::string title = m_title;
    if (CDocument* doc = GetActiveDocument()) title += " - " + doc->GetTitle();
    setWindowTitle(ToQt(title));
}

namespace {
// The child windows from the bottom of the stack to the top (the active one last).
std::vector<CMDIChildWnd*> StackedChildren(QMdiArea* area) {
    std::vector<CMDIChildWnd*> children;
    for (QMdiSubWindow* w : area->subWindowList(QMdiArea::StackingOrder))
        if (auto* f = dynamic_cast<CMDIChildWnd*>(w); f != nullptr && !f->IsDestroying() && !f->isHidden())
            children.push_back(f);
    return children;
}
constexpr int kMinChildWidth = 200, kMinChildHeight = 150;
}  // namespace

int CMDIFrameWnd::CascadeStep() const {
    QStyle* s = m_mdiArea->style();
    return std::max(8, s->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_mdiArea) +
                           s->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, m_mdiArea));
}

QSize CMDIFrameWnd::DefaultChildSize() const {
    const QRect client = m_mdiArea->viewport()->rect();
    const int step = CascadeStep();
    // As many steps as a third of the client's height holds, as the system's default
    // placement of document windows has it.
    const int steps = std::max(1, client.height() / (3 * step));
    return QSize(std::max(kMinChildWidth, client.width() - steps * step),
                 std::max(kMinChildHeight, client.height() - steps * step));
}

QRect CMDIFrameWnd::NextChildGeometry() {
    const QRect client = m_mdiArea->viewport()->rect();
    const int step = CascadeStep();
    const QSize size = DefaultChildSize();
    QPoint from = m_lastChildPos;
    CMDIChildWnd* active = MDIGetActive();
    if (active != nullptr && !active->isMaximized() && !active->isMinimized()) from = active->pos();
    QPoint pos = m_lastChildPos.x() < 0 && from == m_lastChildPos ? QPoint(0, 0) : from + QPoint(step, step);
    if (!client.contains(QRect(pos, size))) pos = QPoint(0, 0);
    m_lastChildPos = pos;
    return QRect(pos, size);
}

CMDIChildWnd* CMDIFrameWnd::NextActiveChild(const CMDIChildWnd* going) const {
    // The window activated last before the one that goes (the workspace itself would
    // pick the oldest one), of the same document while it has another: a window of
    // another document in front would take the user's next command (a Save) away from
    // the document the user works on.
    const QList<QMdiSubWindow*> history = m_mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    const CDocument* doc = going != nullptr ? going->GetFrameDocument() : nullptr;
    CMDIChildWnd* last = nullptr;
    for (auto it = history.rbegin(); it != history.rend(); ++it) {
        auto* f = dynamic_cast<CMDIChildWnd*>(*it);
        if (f == nullptr || f == going || f->IsDestroying() || f->isHidden()) continue;
        if (doc == nullptr || f->GetFrameDocument() == doc) return f;
        if (last == nullptr) last = f;
    }
    return last;
}

void CMDIFrameWnd::OnChildDestroyed(CMDIChildWnd* next, bool wasMaximized) {
    if (next == nullptr || next->IsDestroying()) return;
    if (m_mdiArea->activeSubWindow() != next) m_mdiArea->setActiveSubWindow(next);
    if (wasMaximized && !next->isMaximized()) next->showMaximized();
}

void CMDIFrameWnd::OnWindowCascade() {
    std::vector<CMDIChildWnd*> children;
    for (CMDIChildWnd* f : StackedChildren(m_mdiArea))
        if (!f->isMinimized()) children.push_back(f);
    if (children.empty()) return;
    CMDIChildWnd* active = MDIGetActive();
    for (CMDIChildWnd* f : children)
        if (f->isMaximized()) f->showNormal();
    const QRect client = m_mdiArea->viewport()->rect();
    const int step = CascadeStep();
    // A cascade that would leave less than the smallest window starts again at the top.
    const int fit = std::max(0, std::min((client.width() - kMinChildWidth) / step, (client.height() - kMinChildHeight) / step));
    const int used = std::min(static_cast<int>(children.size()) - 1, fit);
    const QSize size(std::max(kMinChildWidth, client.width() - used * step),
                     std::max(kMinChildHeight, client.height() - used * step));
    // The cascade ends with the window in front, so that it keeps the last place.
    const int count = static_cast<int>(children.size());
    for (int i = 0; i < count; ++i) {
        const int place = (used + 1 - count % (used + 1) + i) % (used + 1);
        CMDIChildWnd* f = children[static_cast<size_t>(i)];
        f->setGeometry(QRect(QPoint(place * step, place * step), size));
        f->raise();
    }
    if (active != nullptr) m_mdiArea->setActiveSubWindow(active);
}

void CMDIFrameWnd::OnWindowTile() {
    CMDIChildWnd* active = MDIGetActive();
    m_mdiArea->tileSubWindows();
    if (active != nullptr) m_mdiArea->setActiveSubWindow(active);
}

void CMDIFrameWnd::OnWindowArrange() {
    const QRect client = m_mdiArea->viewport()->rect();
    int x = 0, bottom = client.bottom(), rowHeight = 0;
    for (CMDIChildWnd* f : ChildFrames()) {
        if (!f->isMinimized()) continue;
        const QSize size = f->size();
        if (x > 0 && x + size.width() > client.width()) {
            // The row is full: the next row stands above it.
            x = 0;
            bottom -= rowHeight;
            rowHeight = 0;
        }
        f->move(x, bottom - size.height() + 1);
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}

void CMDIFrameWnd::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Once the frame's layout has given the client its size.
    QTimer::singleShot(0, this, [this] {
        for (CMDIChildWnd* f : ChildFrames()) f->PlaceIfProvisional();
    });
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); }

void CMDIFrameWnd::OnWindowNew() {
    CDocument* doc = GetActiveDocument();
    CMultiDocTemplate* t = FindDocTemplate(doc);
    if (doc == nullptr || t == nullptr) return;
    CMDIChildWnd* frame = t->CreateNewFrame(doc, MDIGetActive());
    if (frame == nullptr) {
        MessageBox(CDocument::kMsgFailedToCreateEmpty, std::string(), MB_OK | MB_ICONEXCLAMATION);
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

void CMDIFrameWnd::OnUpdateViewToolBar(CCmdUI* ui) { ui->SetCheck(m_toolBar != nullptr && !m_toolBar->isHidden()); }
void CMDIFrameWnd::OnUpdateViewStatusBar(CCmdUI* ui) {
    ui->SetCheck(m_statusBar != nullptr && !m_statusBar->isHidden());
}

}  // namespace orv
