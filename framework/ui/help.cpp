#include "framework/ui/help.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QWindow>
#include <algorithm>

#include "framework/ui/mdiframe.h"
#include "framework/ui/services.h"
#include "framework/ui/winapp.h"

namespace orv {

namespace {
std::vector<HelpRequest> g_requests;
QString g_folder;
bool g_windowEnabled = true;
QPointer<CHelpWindow> g_window;
// The page's size when the screen has room for it.
constexpr int kHelpWidth = 640;
constexpr int kHelpHeight = 480;
}  // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QTextBrowser(parent) {
    setObjectName("HelpWindow");
    setWindowTitle("vesku1 Help");
    setOpenExternalLinks(false);
    resize(kHelpWidth, kHelpHeight);
}

void CHelpWindow::SetOpenedFrom(QWidget* window, QWidget* field) {
    m_from = window;
    m_fromField = field;
}

void CHelpWindow::closeEvent(QCloseEvent* event) {
    QTextBrowser::closeEvent(event);
    if (!event->isAccepted() || !isActiveWindow()) return;
    // The keys go back before the help goes: a window closed with the keys leaves them to no
    // window at all where no window manager hands them on. The window the help came from, else
    // the dialog still open, else the main window.
    QWidget* back = m_from;
    if (back == nullptr || !back->isVisible() || back == this) back = QApplication::activeModalWidget();
    if (back == nullptr || !back->isVisible()) back = AfxGetMainWnd();
    if (back == nullptr || !back->isVisible()) return;
    QWidget* field = m_fromField;
    if (field != nullptr && field->window() == back && field->isVisible() && field->isEnabled())
        field->setFocus(Qt::ActiveWindowFocusReason);
    back->activateWindow();
}

void CHelpWindow::keyPressEvent(QKeyEvent* event) {
    // Esc puts the help away, also where no window manager gives the window a close button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QTextBrowser::keyPressEvent(event);
}

namespace {
// While a modal dialog is open Qt passes input only to that dialog and to the windows it
// owns. Help asked for then (F1 in the dialog) is made a window the dialog owns, so that it
// can be read, scrolled and closed while the dialog stays open, and the dialog stays usable
// beside it; asked for with no modal dialog open it is a window of its own. Ownership only
// (a transient parent): the help keeps its own look and lives on after the dialog.
void OwnByModalDialog(CHelpWindow* help) {
    QWidget* modal = QApplication::activeModalWidget();
    QWindow* owner = modal != nullptr ? modal->windowHandle() : nullptr;
    help->winId();  // the help's own window, to name its owner
    QWindow* window = help->windowHandle();
    if (window == nullptr || window->transientParent() == owner) return;
    // The window system learns the owner when the window is shown.
    const bool shown = help->isVisible();
    if (shown) help->hide();
    window->setTransientParent(owner);
    if (shown) help->show();
}

// The frame that the window manager draws around w (none before it is shown, and none
// without a window manager).
QMargins FrameMarginsOf(const QWidget* w) {
    const QRect frame = w->frameGeometry();
    const QRect inner = w->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// Sizes the help to fit the available area of the screen of the window it comes from and
// places it beside that window, on the side with more room and narrowed to that room if need
// be, so that the window stays in view; where neither side has room for a readable page, over
// the window. Always inside that area.
void PlaceNear(CHelpWindow* help, QWidget* from) {
    QScreen* screen = from != nullptr ? from->screen() : help->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // The window manager decorates the help as it does the window it comes from.
    QMargins margins = FrameMarginsOf(help);
    if (margins.isNull() && from != nullptr) margins = FrameMarginsOf(from);
    const int marginsWide = margins.left() + margins.right();
    const int marginsHigh = margins.top() + margins.bottom();
    QSize frame(std::min(kHelpWidth + marginsWide, area.width()), std::min(kHelpHeight + marginsHigh, area.height()));

    const QRect owner = from != nullptr ? from->frameGeometry() : area;
    const int roomRight = area.x() + area.width() - (owner.x() + owner.width());
    const int roomLeft = owner.x() - area.x();
    const int room = std::max(roomRight, roomLeft);
    QPoint at;
    if (room >= kHelpWidth / 2 + marginsWide) {
        frame.setWidth(std::min(frame.width(), room));
        at = QPoint(roomRight >= roomLeft ? owner.x() + owner.width() : owner.x() - frame.width(), owner.y());
    } else {
        at = owner.center() - QPoint(frame.width() / 2, frame.height() / 2);
    }
    at.setX(std::clamp(at.x(), area.left(), area.left() + area.width() - frame.width()));
    at.setY(std::clamp(at.y(), area.top(), area.top() + area.height() - frame.height()));
    // The window itself inside the frame: a position given before the window manager has
    // framed the window would be taken as the window's own, and its title bar would stick out.
    const QSize inner(std::max(1, frame.width() - marginsWide), std::max(1, frame.height() - marginsHigh));
    help->setGeometry(QRect(at + QPoint(margins.left(), margins.top()), inner));
}

}  // namespace

void SetHelpFolder(const QString& folder) { g_folder = folder; }

QString HelpFolder() {
    if (!g_folder.isEmpty()) return g_folder;
    QString besideProgram = QCoreApplication::applicationDirPath() + "/res/help";
    if (QFileInfo(besideProgram).isDir()) return besideProgram;
    QByteArray src = qgetenv("ORV_SOURCE_DIR");
    if (!src.isEmpty()) return QString::fromLocal8Bit(src) + "/res/help";
#ifdef ORV_SOURCE_DIR_DEFAULT
    return QStringLiteral(ORV_SOURCE_DIR_DEFAULT) + "/res/help";
#else
    return besideProgram;
#endif
}

QString HelpPagePath(uint32_t context, bool contents) {
    QDir dir(HelpFolder());
    if (!contents) {
        QString page = dir.filePath(QString::number(context) + ".html");
        if (QFileInfo::exists(page)) return page;
    }
    return dir.filePath("index.html");
}

void ShowHelp(const std::string& file, uint32_t context, bool contents) {
    g_requests.push_back(HelpRequest{file, context, contents});
    if (!g_windowEnabled) return;
    if (g_window.isNull()) {
        g_window = new CHelpWindow();
        g_window->setAttribute(Qt::WA_DeleteOnClose);
    }
    CHelpWindow* help = g_window.data();
    // Asked for from a window (F1 there, or its menu): the keys go back there afterwards.
    QWidget* from = WindowWithTheKeys();
    if (from != nullptr && from != help) {
        QWidget* field = QApplication::focusWidget();
        if (field == nullptr || field->window() != from) field = from->focusWidget();
        help->SetOpenedFrom(from, field);
    }
    OwnByModalDialog(help);
    help->setSource(QUrl::fromLocalFile(HelpPagePath(context, contents)));
    if (!help->isVisible()) PlaceNear(help, help->OpenedFrom());
    help->show();
    help->raise();
    // The help takes the keys: Esc puts it away, and the arrows and page keys scroll it.
    help->setFocus(Qt::ActiveWindowFocusReason);
    help->activateWindow();
}

const std::vector<HelpRequest>& HelpRequests() { return g_requests; }
void ClearHelpRequests() { g_requests.clear(); }
void SetHelpWindowEnabled(bool enabled) { g_windowEnabled = enabled; }
CHelpWindow* GetHelpWindow() { return g_window.data(); }

namespace {
std::vector<HelpTopic>& Topics() {
    static std::vector<HelpTopic> topics;
    return topics;
}
}  // namespace

bool RegisterHelpTopic(uint32_t context, const char* owner) {
    Topics().push_back(HelpTopic{context, owner != nullptr ? owner : ""});
    return true;
}

const std::vector<HelpTopic>& RegisteredHelpTopics() { return Topics(); }

void CloseHelpWindow() {
    if (g_window.isNull()) return;
    CHelpWindow* window = g_window.data();
    g_window.clear();
    window->hide();
    delete window;
}

}  // namespace orv
