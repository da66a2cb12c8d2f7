#include "framework/ui/progressbar.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QThread>
#include <QWidget>

#include "framework/ui/services.h"

namespace orv {

namespace {

bool OnUiThread() {
    return QCoreApplication::instance() == nullptr || QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs call on the UI thread: at once there, else queued on the application object, which
// outlives every window (the bar itself may be gone when the call arrives).
void OnUi(std::function<void()> call) {
    if (OnUiThread())
        call();
    else
        PostToObject(QCoreApplication::instance(), std::move(call));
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
    if (OnUiThread())
        create();
    else
        SendToObject(QCoreApplication::instance(), create);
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
