// Keys sent where the window system sends them: to the window that has the keys
// (QApplication::activeWindow()), for the tests of where the keys go when windows come and go.
#pragma once
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>

#include "simwindow_fixture.h"

namespace orv_simtest {

// Name of a widget for the failure messages.
inline std::string NameOf(const QWidget* w) {
    if (w == nullptr) return "no window";
    return std::string(w->metaObject()->className()) + " \"" + w->objectName().toStdString() + "\"";
}

// The key pressed where the keys are; false when no window of the program has them.
inline bool PressWhereTheKeysAre(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* active = QApplication::activeWindow();
    if (active == nullptr || active->windowHandle() == nullptr) return false;
    QTest::keyClick(active->windowHandle(), key, modifiers);
    QCoreApplication::processEvents();
    return true;
}

// The window that has the keys, once the window system has said so (it may say it late).
inline QWidget* ActiveOnceSettled(QWidget* expected) {
    orv_test::PumpUntil([&] { return QApplication::activeWindow() == expected; }, 3000);
    orv_apptest::Pump();
    return QApplication::activeWindow();
}

// The window shown and made active, as the user brings it to the front: the field that has the
// keys in it (a failure when the window does not get them).
inline QWidget* WithTheKeys(QWidget* window) {
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) ADD_FAILURE() << NameOf(window) << " is not active";
    orv_apptest::Pump();
    QWidget* field = QApplication::focusWidget();
    EXPECT_TRUE(field != nullptr && field->window() == window) << NameOf(field);
    return field;
}

}  // namespace orv_simtest
