#include "framework/ui/progressbar.h"

#include <QCoreApplication>
#include <QEvent>
#include <functional>
#include <QProgressBar>
#include <QThread>
#include <QWidget>
#include <condition_variable>
#include <memory>
#include <mutex>


#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define ORV_TSAN_ACQUIRE(p) __tsan_acquire(p)
#define ORV_TSAN_RELEASE(p) __tsan_release(p)
#else
#define ORV_TSAN_ACQUIRE(p) ((void)(p))
#define ORV_TSAN_RELEASE(p) ((void)(p))
#endif

namespace orv {

namespace {

// The queued calls cross threads through Qt's event queue, whose locks a thread sanitizer
// does not see in a Qt built without it: the hand-over is told to it here, so what the
// sender wrote before a call (the call itself included) counts as written before it runs.
char g_handOver;

bool OnUiThread() {
    return QCoreApplication::instance() == nullptr || QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A call carried to the UI thread as an event of its own, so that the hand-over can be told
// to a thread sanitizer after the call is made and before it is queued.
class CallEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 99);
    explicit CallEvent(std::function<void()> c) : QEvent(kType), call(std::move(c)) {}
    std::function<void()> call;
};

class CallReceiver : public QObject {
public:
    bool event(QEvent* e) override {
        ORV_TSAN_ACQUIRE(&g_handOver);  // before the event is read
        if (e->type() != CallEvent::kType) return QObject::event(e);
        static_cast<CallEvent*>(e)->call();
        return true;
    }
};

// Lives on the UI thread for the rest of the run (the application object outlives every window).
QObject* Receiver() {
    static QObject* receiver = [] {
        auto* r = new CallReceiver;
        r->moveToThread(QCoreApplication::instance()->thread());
        return r;
    }();
    return receiver;
}

// Runs call on the UI thread: at once there, else queued (the bar itself may be gone when the
// call arrives).
void OnUi(std::function<void()> call) {
    if (OnUiThread()) {
        call();
        return;
    }
    auto* e = new CallEvent(std::move(call));
    ORV_TSAN_RELEASE(&g_handOver);
    QCoreApplication::postEvent(Receiver(), e);
}

}  // namespace

CProgressBar::CProgressBar(QWidget* host, int height) {
    if (host == nullptr) return;
    QPointer<QWidget> guardedHost(host);
    QPointer<QProgressBar> made;
    auto create = [&] {
        if (guardedHost.isNull()) return;
        auto* bar = new QProgressBar(guardedHost.data());
        bar->setObjectName(QString::number(kId));
        bar->setTextVisible(false);
        bar->setRange(0, 100);
        bar->setValue(0);
        const QRect r = guardedHost->rect();
        bar->setGeometry(r.left() + kInset, r.bottom() + 1 - kInset - height, r.width() - 2 * kInset, height);
        bar->show();
        bar->raise();
        made = bar;
    };
    if (OnUiThread()) {
        create();
    } else {
        // Posted, and waited for on a lock of our own: the UI thread must not be waiting for
        // this worker meanwhile.
        struct Done {
            std::mutex lock;
            std::condition_variable signal;
            bool done = false;
        };
        auto done = std::make_shared<Done>();
        OnUi([done, &create] {
            create();
            std::lock_guard<std::mutex> hold(done->lock);
            done->done = true;
            done->signal.notify_all();
        });
        std::unique_lock<std::mutex> wait(done->lock);
        done->signal.wait(wait, [&] { return done->done; });
    }
    m_bar = made;
}

CProgressBar::~CProgressBar() {
    QPointer<QProgressBar> bar = m_bar;
    OnUi([bar] {
        if (bar) delete bar.data();
    });
}

void CProgressBar::SetRange(int32_t lower, int32_t upper) {
    QPointer<QProgressBar> bar = m_bar;
    OnUi([bar, lower, upper] {
        if (bar) bar->setRange(lower, upper);
    });
}

void CProgressBar::SetPos(int32_t position) {
    QPointer<QProgressBar> bar = m_bar;
    OnUi([bar, position] {
        if (bar) bar->setValue(position);
    });
}

}  // namespace orv
