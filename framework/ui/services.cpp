#include "framework/ui/services.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <clocale>

#include "framework/core/text.h"
#include "framework/ui/mdichild.h"
#include "framework/ui/messagebox.h"
#include "framework/ui/view.h"
#include "framework/ui/waitcursor.h"

namespace orv {

QtUiDispatcher::QtUiDispatcher() {
    if (QCoreApplication::instance() != nullptr) moveToThread(QCoreApplication::instance()->thread());
}

void QtUiDispatcher::Post(std::function<void()> call) { PostToObject(this, std::move(call)); }

void QtUiDispatcher::Send(std::function<void()> call) { SendToObject(this, std::move(call)); }

void PostToObject(QObject* target, std::function<void()> call) {
    if (target == nullptr) return;
    QMetaObject::invokeMethod(target, [call = std::move(call)] { call(); }, Qt::QueuedConnection);
}

void SendToObject(QObject* target, std::function<void()> call) {
    if (target == nullptr) return;
    if (QThread::currentThread() == target->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(target, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

QString ToQt(const std::string& bytes) { return QString::fromStdString(DisplayText(bytes)); }
std::string FromQt(const QString& s) { return s.toStdString(); }

namespace {

QPointer<QWidget> g_boxParent;
// The window a keeper last gave the keys back to.
QPointer<QWidget> g_keysGivenBackTo;

int ShowOnUiThread(const std::string& text, const std::string& caption, unsigned flags) {
    CNormalCursorWhileAsking pointer;
    // The box is its window's child: should that window go while the box is open, the box
    // goes with it and answers as Escape would.
    QPointer<CMessageBoxDialog> box =
        new CMessageBoxDialog(text, caption.empty() ? std::string(kAppTitle) : caption, flags, MessageBoxOwner());
    const int unanswered = box->Answer();
    ExecModal(*box);
    if (box.isNull()) return unanswered;
    const int answer = box->Answer();
    delete box.data();
    return answer;
}

}  // namespace

void SetMessageBoxParent(QWidget* parent) { g_boxParent = parent; }

QWidget* MessageBoxOwner() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal->isVisible()) return modal;
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active->isVisible() && qobject_cast<QDialog*>(active) != nullptr) return active;
    return g_boxParent.data();
}

int ExecModal(QDialog& dialog) {
    CKeepActiveWindow keep;
    return dialog.exec();
}

namespace {

QMdiArea* MdiAreaOf(QWidget* frame) {
    if (frame == nullptr) return nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(frame))
        if (auto* area = qobject_cast<QMdiArea*>(main->centralWidget())) return area;
    return frame->findChild<QMdiArea*>();
}

// A field that can take the keys now (through the field it hands them to, if any).
bool TakesFocus(const QWidget* w) {
    while (w != nullptr && w->focusProxy() != nullptr) w = w->focusProxy();
    return w != nullptr && w->isVisible() && w->isEnabled();
}

// The first field inside root that takes the keys, in the order Tab goes through them.
QWidget* FirstFieldIn(QWidget* root) {
    QWidget* w = root->nextInFocusChain();
    for (int guard = 0; w != nullptr && w != root && guard < 10000; ++guard, w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) != 0 && TakesFocus(w)) return w;
    return nullptr;
}

}  // namespace

QWidget* WindowWithTheKeys() {
    QWidget* active = QApplication::activeWindow();
    if (active != nullptr && active->isVisible()) return active;
    if (g_keysGivenBackTo != nullptr && g_keysGivenBackTo->isVisible()) return g_keysGivenBackTo;
    if (g_boxParent != nullptr && g_boxParent->isVisible()) return g_boxParent;
    return nullptr;
}

CKeepActiveWindow::CKeepActiveWindow() : m_window(WindowWithTheKeys()), m_focus(QApplication::focusWidget()) {
    // The field that has the keys in that window (a field of a dialog just closed has none).
    if (m_window != nullptr && (m_focus == nullptr || m_focus->window() != m_window))
        m_focus = m_window->focusWidget();
    QWidget* frame = g_boxParent != nullptr ? g_boxParent.data() : m_window.data();
    m_area = MdiAreaOf(frame);
    if (m_area == nullptr) return;
    m_child = m_area->currentSubWindow();
    for (QMdiSubWindow* w : m_area->subWindowList()) m_open.append(QPointer<QMdiSubWindow>(w));
}

bool CKeepActiveWindow::WasOpen(const QMdiSubWindow* child) const {
    for (const QPointer<QMdiSubWindow>& w : m_open)
        if (w == child) return true;
    return false;
}

CKeepActiveWindow::~CKeepActiveWindow() {
    QWidget* focus = TakesFocus(m_focus) ? m_focus.data() : nullptr;
    if (m_area != nullptr) {
        QMdiSubWindow* now = m_area->currentSubWindow();
        // A window that the box or dialog opened stays in front with the focus it took.
        if (now != nullptr && !WasOpen(now)) return;
        const bool childStays = m_child != nullptr && m_child->isVisible() && m_area->subWindowList().contains(m_child);
        if (childStays) {
            if (now != m_child) m_area->setActiveSubWindow(m_child);
            // A field of the main frame outside that window would take the activation with it.
            if (focus != nullptr && focus->window() == m_area->window() && m_area->isAncestorOf(focus) &&
                !m_child->isAncestorOf(focus))
                focus = nullptr;
            if (focus == nullptr) {
                // The field went (disabled or hidden meanwhile): the window's own choice, its
                // active view, its first field that takes keys, else the window itself.
                QWidget* inside = m_child->focusWidget();
                if (!TakesFocus(inside) || inside == m_child) inside = nullptr;
                if (inside == nullptr)
                    if (auto* frame = dynamic_cast<CMDIChildWnd*>(m_child.data()))
                        if (CView* view = frame->GetActiveView(); TakesFocus(view)) inside = view;
                if (inside == nullptr) inside = FirstFieldIn(m_child);
                focus = inside != nullptr ? inside : m_child.data();
            }
        }
    }
    // The field first, so that the window activated next gives it the keys.
    if (focus != nullptr && focus != QApplication::focusWidget()) focus->setFocus(Qt::OtherFocusReason);
    // The window is asked for the keys even when it is named active still: the window system
    // reports the moves of the keys late, and a dialog closed before its report of taking
    // them has come in leaves the keys on no window at all (without a window manager the
    // X server hands them to the root window), while the window that had them is named
    // active until that report comes. Only another shown window that has the keys keeps them.
    QWidget* active = QApplication::activeWindow();
    if (m_window != nullptr && m_window->isVisible() && (active == nullptr || active == m_window || !active->isVisible())) {
        m_window->activateWindow();
        g_keysGivenBackTo = m_window;
    }
}

int ShowQtMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return DefaultAnswer(flags);
    // From a worker thread the box is shown by the UI thread and the worker waits for the answer.
    int answer = DefaultAnswer(flags);
    SendToObject(app, [&] { answer = ShowOnUiThread(text, caption, flags); });
    return answer;
}

QSettingsProfile::QSettingsProfile()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kProfileOrganisation,
                                             kProfileApplication)) {}

QSettingsProfile::QSettingsProfile(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

QString QSettingsProfile::Key(const std::string& section, const std::string& key) {
    return QString::fromStdString(section) + '/' + QString::fromStdString(key);
}

std::string QSettingsProfile::GetProfileString(const std::string& section, const std::string& key,
                                               const std::string& def) const {
    QVariant v = m_settings->value(Key(section, key));
    if (!v.isValid()) return def;
    return v.toString().toStdString();
}

int QSettingsProfile::GetProfileInt(const std::string& section, const std::string& key, int def) const {
    QVariant v = m_settings->value(Key(section, key));
    if (!v.isValid()) return def;
    bool ok = false;
    int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

bool QSettingsProfile::WriteProfileString(const std::string& section, const std::string& key,
                                          const std::string& value) {
    m_settings->setValue(Key(section, key), QString::fromStdString(value));
    return m_settings->status() == QSettings::NoError;
}

bool QSettingsProfile::WriteProfileInt(const std::string& section, const std::string& key, int value) {
    m_settings->setValue(Key(section, key), QString::number(value));
    return m_settings->status() == QSettings::NoError;
}

void InstallQtServices() {
    // Qt set the user's locale; numbers are read and written in the "C" form.
    std::setlocale(LC_NUMERIC, "C");
    static QtUiDispatcher* dispatcher = new QtUiDispatcher();
    SetUiDispatcher(dispatcher);
    SetMessageBoxHandler(ShowQtMessageBox);
}

}  // namespace orv
