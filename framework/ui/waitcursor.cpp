// The pointer the program shows over its windows while it works: one list of what asks for
// which pointer, the last entry deciding, and one entry on Qt's override stack that shows it.
// Entries come and go in any order (a dialog may close before the work that opened it
// ends), so the list, not Qt's stack, keeps the order.
#include "framework/ui/waitcursor.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace orv {

namespace {

struct Entry {
    int id = 0;
    bool wait = false;          // the wait cursor; else the normal pointer
    QPointer<QWidget> window;   // a modal window opened during the work, while it shows
    bool forWindow = false;
};

// What the helpers hold, on the user-interface thread only.
struct PointerState {
    std::vector<Entry> entries;
    int nextId = 1;
    bool shown = false;  // our entry is on Qt's override stack
    QPointer<QObject> watcher;
};

PointerState& State() {
    static PointerState state;
    return state;
}

bool OnUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QApplication*>(app) != nullptr && QThread::currentThread() == app->thread();
}

bool Waiting() {
    const auto& e = State().entries;
    return std::any_of(e.begin(), e.end(), [](const Entry& x) { return x.wait; });
}

// Shows what the last entry asks for while any work holds the wait cursor; nothing when no
// work does (the normal pointer of a box asked outside any work overrides nothing).
void Apply() {
    PointerState& s = State();
    if (!Waiting()) {
        if (s.shown) QApplication::restoreOverrideCursor();
        s.shown = false;
        return;
    }
    const Qt::CursorShape shape = s.entries.back().wait ? Qt::WaitCursor : Qt::ArrowCursor;
    if (!s.shown) {
        QApplication::setOverrideCursor(shape);
        s.shown = true;
    } else if (const QCursor* now = QApplication::overrideCursor(); now == nullptr || now->shape() != shape) {
        QApplication::changeOverrideCursor(shape);
    }
}

int Push(bool wait, QWidget* window = nullptr) {
    PointerState& s = State();
    Entry e;
    e.id = s.nextId++;
    e.wait = wait;
    e.window = window;
    e.forWindow = window != nullptr;
    s.entries.push_back(e);
    Apply();
    return e.id;
}

void Drop(int id) {
    auto& e = State().entries;
    e.erase(std::remove_if(e.begin(), e.end(), [id](const Entry& x) { return x.id == id; }), e.end());
}

// Entries of modal windows that have gone (closed, or destroyed without a hide).
void DropGoneWindows() {
    auto& e = State().entries;
    e.erase(std::remove_if(e.begin(), e.end(), [](const Entry& x) { return x.forWindow && x.window.isNull(); }),
            e.end());
}

bool Tracked(const QWidget* w) {
    const auto& e = State().entries;
    return std::any_of(e.begin(), e.end(), [w](const Entry& x) { return x.forWindow && x.window == w; });
}

// Watches the program's windows while work holds the wait cursor: a modal window (a box, a
// dialog run with exec, the file dialog) that shows gets the normal pointer until it hides.
// Every box and dialog is covered this way, whoever opens it.
class ModalWindowWatcher : public QObject {
public:
    bool eventFilter(QObject* obj, QEvent* ev) override {
        const QEvent::Type type = ev->type();
        if (type != QEvent::Show && type != QEvent::Hide) return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (w == nullptr || !w->isWindow()) return false;
        if (type == QEvent::Show) {
            if (w->isModal() && Waiting() && !Tracked(w)) {
                Push(false, w);
                connect(w, &QObject::destroyed, this, [w] { Closed(w); });
            }
        } else if (Tracked(w)) {
            Closed(w);
        }
        return false;
    }

    static void Closed(const QObject* w) {
        auto& e = State().entries;
        e.erase(std::remove_if(e.begin(), e.end(),
                               [w](const Entry& x) { return x.forWindow && (x.window.isNull() || static_cast<const QObject*>(x.window.data()) == w); }),
                e.end());
        Apply();
        Unwatch();
    }

    static void Watch() {
        PointerState& s = State();
        if (!s.watcher.isNull()) return;
        auto* watcher = new ModalWindowWatcher();
        watcher->moveToThread(QCoreApplication::instance()->thread());
        QCoreApplication::instance()->installEventFilter(watcher);
        s.watcher = watcher;
    }
    // The watcher goes when no work waits and no window it marked is open.
    static void Unwatch() {
        PointerState& s = State();
        DropGoneWindows();
        if (s.watcher.isNull() || Waiting()) return;
        const auto& e = s.entries;
        if (std::any_of(e.begin(), e.end(), [](const Entry& x) { return x.forWindow; })) return;
        QObject* watcher = s.watcher.data();
        s.watcher = nullptr;
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(watcher);
        watcher->deleteLater();
    }
};

}  // namespace

CWaitCursor::CWaitCursor() {
    if (!OnUiThread()) return;
    ModalWindowWatcher::Watch();
    m_nEntry = Push(true);
}

CWaitCursor::~CWaitCursor() {
    if (m_nEntry == 0 || !OnUiThread()) return;
    Drop(m_nEntry);
    DropGoneWindows();
    Apply();
    ModalWindowWatcher::Unwatch();
}

CNormalCursorWhileAsking::CNormalCursorWhileAsking() {
    if (OnUiThread()) m_nEntry = Push(false);
}

CNormalCursorWhileAsking::~CNormalCursorWhileAsking() {
    if (m_nEntry == 0 || !OnUiThread()) return;
    Drop(m_nEntry);
    Apply();
}

}  // namespace orv
