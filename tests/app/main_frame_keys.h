// The main frame as the user meets it in the window tests: whether it has the keys, and a
// menu item brought up to date as its menu does before it shows.
#pragma once
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QWindow>
#include <cstdint>

#include "framework/ui/mdiframe.h"
#include "tests/common/qt_app.h"

namespace orv_apptest {

// The main frame has the keys (its activation has been delivered): a key goes to its
// focused field and to the shortcuts of its window.
inline bool FrameHasTheKeys(const orv::CMDIFrameWnd* frame) {
    return orv_test::PumpUntil(
        [frame] {
            return QApplication::activeWindow() == frame && QGuiApplication::focusWindow() == frame->windowHandle() &&
                   QApplication::focusWidget() != nullptr;
        },
        10000);
}

// The menu item of a command, brought up to date as its menu does before it shows.
inline QAction* MenuItem(orv::CMDIFrameWnd* frame, uint32_t id) {
    QAction* a = frame->FindCommandAction(id);
    if (a != nullptr) frame->UpdateMenuCommandUI(qobject_cast<QMenu*>(a->parent()));
    return a;
}

}  // namespace orv_apptest
