// Menu items as the main frame brings them up to date before a menu shows, read with the
// keyboard focus in one pane of a window: for the tests that a window's commands read the
// same whichever of its panes has the focus.
#pragma once
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/mainfrm.h"
#include "framework/ui/commandactions.h"
#include "tests/app/app_fixture.h"

namespace orv_apptest {

struct ItemState {
    bool enabled = false;
    bool checked = false;
    bool operator==(const ItemState&) const = default;
};

struct MenuItemStates {
    std::map<uint32_t, ItemState> states;
    std::map<uint32_t, std::string> names;  // "View/Model Parameters"
};

// Every command item of the popup (and its sub-popups), by the path of its texts.
inline void CollectCommands(QMenu* menu, const std::string& path, std::map<uint32_t, std::string>& out) {
    if (menu == nullptr) return;
    for (QAction* a : menu->actions()) {
        const std::string text = a->text().remove('&').split('\t').front().toStdString();
        if (a->menu() != nullptr) {
            CollectCommands(a->menu(), path + "/" + text, out);
            continue;
        }
        const QVariant id = a->property(orv::kCommandIdProperty);
        if (!id.isNull() && id.toUInt() != 0) out[id.toUInt()] = path + "/" + text;
    }
}

// Gives the widget the keyboard focus inside the shown main window, then reads every command
// of the named top-level popups (sub-popups included) as the menu would show it.
inline MenuItemStates ReadWithFocus(orv::CMainFrame* frame, QWidget* focus, const std::vector<QString>& popups) {
    frame->show();
    frame->activateWindow();
    QApplication::setActiveWindow(frame);
    focus->setFocus(Qt::MouseFocusReason);
    Pump();
    EXPECT_EQ(QApplication::focusWidget(), focus);
    MenuItemStates out;
    for (const QString& name : popups) {
        QMenu* menu = frame->FindPopup(name);
        EXPECT_NE(menu, nullptr) << name.toStdString();
        CollectCommands(menu, name.toStdString(), out.names);
    }
    for (const auto& [id, name] : out.names) {
        const orv::CCmdUI ui = frame->QueryCommandUI(id);
        out.states[id] = ItemState{ui.m_bEnabled, ui.m_bCheckChanged && ui.m_nCheck != 0};
    }
    return out;
}

// The items whose state differs between two readings, one line each.
inline std::string StateDifferences(const MenuItemStates& a, const MenuItemStates& b) {
    std::string out;
    for (const auto& [id, state] : a.states) {
        const auto it = b.states.find(id);
        if (it == b.states.end() || it->second == state) continue;
        out += a.names.at(id) + " (" + std::to_string(id) + "): enabled " + std::to_string(state.enabled) + "/" +
               std::to_string(it->second.enabled) + ", checked " + std::to_string(state.checked) + "/" +
               std::to_string(it->second.checked) + "\n";
    }
    return out;
}

}  // namespace orv_apptest
