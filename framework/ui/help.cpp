#include "framework/ui/help.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QUrl>
#include <QWindow>

namespace orv {

namespace {
std::vector<HelpRequest> g_requests;
QString g_folder;
bool g_windowEnabled = true;
QPointer<CHelpWindow> g_window;
}  // namespace

CHelpWindow::CHelpWindow(QWidget* parent) : QTextBrowser(parent) {
    setObjectName("HelpWindow");
    setWindowTitle("vesku1 Help");
    setOpenExternalLinks(false);
    resize(640, 480);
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
    OwnByModalDialog(g_window);
    g_window->setSource(QUrl::fromLocalFile(HelpPagePath(context, contents)));
    g_window->show();
    g_window->raise();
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
