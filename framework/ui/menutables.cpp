/*
 * Builds menu table entries: a command keeps its id and prompt, a separator is all defaults, and a
 * popup holds items under id 0.
 */
#include "framework/ui/menutables.h"

namespace orv {

MenuItemDef MenuCommand(uint32_t id, std::string text, std::string prompt) {
    return MenuItemDef{id, std::move(text), {}, std::move(prompt)};
}
MenuItemDef MenuSeparator() { return MenuItemDef{}; }
MenuItemDef MenuPopup(std::string text, std::vector<MenuItemDef> items) {
    return MenuItemDef{0, std::move(text), std::move(items), {}};
}

}  // namespace orv
