// Menu, accelerator and toolbar tables: what a main frame builds its menu bar, keys and
// toolbar from, and what a context menu is made of.
#pragma once
#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

struct MenuItemDef {
    uint32_t id = 0;                  // 0 and no items: a separator
    std::string text;                 // "&Open...\tCtrl+O" (the part after the tab is shown as the key)
    std::vector<MenuItemDef> items;   // a popup's items
    std::string prompt;               // status-bar prompt
};
MenuItemDef MenuCommand(uint32_t id, std::string text, std::string prompt = std::string());
MenuItemDef MenuSeparator();
MenuItemDef MenuPopup(std::string text, std::vector<MenuItemDef> items);

struct AccelDef {
    uint32_t id;
    QKeySequence key;
};

struct ToolButtonDef {
    uint32_t id = 0;   // 0: a separator
    QString icon;      // icon file or resource path (may be empty)
    std::string tip;
};

}  // namespace orv
