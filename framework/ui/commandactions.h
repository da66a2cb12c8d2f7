// Menu items and toolbar buttons that carry a command id, and context menus built from
// menu tables whose items take their state from the command route.
#pragma once
#include <QPoint>
#include <cstdint>
#include <vector>

#include "framework/core/cmdtarget.h"
#include "framework/ui/menutables.h"

class QAction;
class QMenu;
class QWidget;

namespace orv {

// The property of an action that holds its command id.
inline constexpr const char* kCommandIdProperty = "orvCommandId";
// Whether action a carries command id.
bool HasCommandId(const QAction* a, uint32_t id);
// Gives an action the enable, check and text state the update handlers set.
void ApplyCommandState(QAction* a, const CCmdUI& ui);

// A context menu from a table (a column menu, a tree's menu): its items take their state
// from the route that starts at owner before it shows, and the chosen command runs along
// that route. Returns the command chosen (0 when none). Nested popups are allowed.
uint32_t TrackPopupMenu(const std::vector<MenuItemDef>& items, const QPoint& globalPos, CCmdTarget* owner,
                        QWidget* parent = nullptr);
// The menu TrackPopupMenu would show, with its items' states set (for tests and callers
// that show it themselves). The caller owns it.
QMenu* BuildPopupMenu(const std::vector<MenuItemDef>& items, CCmdTarget* owner, QWidget* parent = nullptr);

}  // namespace orv
