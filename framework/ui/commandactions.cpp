/*
 * Ties QActions to command ids and builds popup menus from MenuItemDef tables. FillPopup walks a
 * table recursively: an item with children becomes a submenu, an id of 0 becomes a separator, and
 * any other item becomes an action tagged with its id. Each action's state comes from running
 * CCmdUI::DoUpdate along the route from owner. TrackPopupMenu shows the menu modally and destroys
 * it before running the chosen command through ExecuteCommand.
 */
#include "framework/ui/commandactions.h"

#include <QAction>
#include <QMenu>
#include <memory>

#include "framework/ui/services.h"

namespace orv {

bool HasCommandId(const QAction* a, uint32_t id) {
    const QVariant v = a->property(kCommandIdProperty);
    // An action without the property never matches, not even id 0.
    return !v.isNull() && v.toUInt() == id;
}

void ApplyCommandState(QAction* a, const CCmdUI& ui) {
    a->setEnabled(ui.m_bEnabled);
    if (ui.m_bCheckChanged) {
        a->setCheckable(true);
        a->setChecked(ui.m_nCheck != 0);
    } else if (a->isCheckable()) {
        a->setChecked(false);
    }
    if (ui.m_bTextChanged) a->setText(ToQt(ui.m_strText));
}

namespace {
void FillPopup(QMenu* menu, const std::vector<MenuItemDef>& items, CCmdTarget* owner) {
    for (const MenuItemDef& item : items) {
        if (!item.items.empty()) {
            FillPopup(menu->addMenu(ToQt(item.text)), item.items, owner);
        } else if (item.id == 0) {
            menu->addSeparator();
        } else {
            // Text from a tab onwards (the shortcut label) is dropped; without a tab the whole
            // text stays.
            std::string text = item.text.substr(0, item.text.find('\t'));
            QAction* a = menu->addAction(ToQt(text));
            a->setProperty(kCommandIdProperty, static_cast<uint>(item.id));
            a->setObjectName(QString::number(item.id));
            CCmdUI ui(item.id);
            ui.DoUpdate(owner, true);
            ApplyCommandState(a, ui);
        }
    }
}
}  // namespace

QMenu* BuildPopupMenu(const std::vector<MenuItemDef>& items, CCmdTarget* owner, QWidget* parent) {
    auto* menu = new QMenu(parent);
    FillPopup(menu, items, owner);
    return menu;
}

uint32_t TrackPopupMenu(const std::vector<MenuItemDef>& items, const QPoint& globalPos, CCmdTarget* owner,
                        QWidget* parent) {
    std::unique_ptr<QMenu> menu(BuildPopupMenu(items, owner, parent));
    QAction* chosen = menu->exec(globalPos);
    // Dismissing the menu, or choosing an action without an id, runs nothing and returns 0.
    if (chosen == nullptr || chosen->property(kCommandIdProperty).isNull()) return 0;
    uint32_t id = chosen->property(kCommandIdProperty).toUInt();
    // The menu goes before the command runs: a command that takes down the window the
    // menu belongs to would otherwise delete it once more with its parent.
    menu.reset();
    ExecuteCommand(owner, id);
    return id;
}

}  // namespace orv
