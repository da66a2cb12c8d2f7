// One QApplication for the widget tests of a test executable (offscreen under CTest),
// with the numbers of the C runtime kept in the "C" locale.
#pragma once
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <clocale>
#include <functional>

namespace orv_test {

inline QApplication* EnsureQtApp() {
    static int argc = 1;
    static char name[] = "orv_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return a;
    }();
    return app;
}

// Processes events until done() holds or the time runs out; returns what done() said when
// the wait stopped. done() is not asked again: a check that held may not hold a moment later
// (a socket that answered, a process that was running), and one that connects or reads has
// done so once more.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (done()) return true;
        if (t.elapsed() >= timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

}  // namespace orv_test
