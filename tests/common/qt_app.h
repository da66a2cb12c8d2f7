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

// Processes events until done() holds or the time runs out; returns done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace orv_test
