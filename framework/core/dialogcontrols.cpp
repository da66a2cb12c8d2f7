/*
 * Gives dialog logic exact-text lookup, selection and item-data helpers built only on the virtual
 * item calls, so they work over any implementation. CControlMap keeps one Control per id in a map.
 * Every writer reaches its entry through operator[], so writing creates the control with its
 * defaults. Readers go through Find and return a neutral value (empty text, 0, -1, enabled, shown)
 * for an id never written.
 */
#include "framework/core/dialogcontrols.h"

namespace orv {

int IDialogControls::FindExact(int id, const std::string& text) const {
    const int n = ItemCount(id);
    // Linear scan: with duplicate texts the lowest index wins, and a prefix never matches.
    for (int i = 0; i < n; ++i)
        if (ItemText(id, i) == text) return i;
    return -1;
}

bool IDialogControls::SelectExact(int id, const std::string& text) {
    const int i = FindExact(id, text);
    if (i < 0) return false;
    SetCurSel(id, i);
    return true;
}

intptr_t IDialogControls::SelectedData(int id, intptr_t fallback) const {
    const int sel = GetCurSel(id);
    // The range check means any out-of-range selection gives fallback, even from an implementation
    // that does not bound it.
    return sel >= 0 && sel < ItemCount(id) ? ItemData(id, sel) : fallback;
}

const CControlMap::Control* CControlMap::Find(int id) const {
    auto it = controls.find(id);
    return it != controls.end() ? &it->second : nullptr;
}

std::string CControlMap::GetControlText(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? c->text : std::string();
}

void CControlMap::SetControlText(int id, const std::string& utf8) { controls[id].text = utf8; }

int CControlMap::GetCheck(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? c->check : 0;
}

void CControlMap::SetCheck(int id, int state) { controls[id].check = state; }

void CControlMap::ResetContent(int id) {
    controls[id].items.clear();
    controls[id].sel = -1;
}

int CControlMap::AddItem(int id, const std::string& text, intptr_t data) {
    auto& items = controls[id].items;
    items.emplace_back(text, data);
    return static_cast<int>(items.size()) - 1;
}

void CControlMap::DeleteItem(int id, int index) {
    auto it = controls.find(id);
    // An unknown id or out-of-range index changes nothing and, unlike the writers, creates no
    // control.
    if (it == controls.end() || index < 0 || index >= static_cast<int>(it->second.items.size())) return;
    Control& c = it->second;
    c.items.erase(c.items.begin() + index);
    // Keeps sel on the same item: with sel 3, deleting index 1 moves sel to 2.
    if (c.sel == index)
        c.sel = -1;
    else if (c.sel > index)
        --c.sel;
}

int CControlMap::ItemCount(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? static_cast<int>(c->items.size()) : 0;
}

std::string CControlMap::ItemText(int id, int index) const {
    const Control* c = Find(id);
    return c != nullptr && index >= 0 && index < static_cast<int>(c->items.size()) ? c->items[index].first
                                                                                   : std::string();
}

intptr_t CControlMap::ItemData(int id, int index) const {
    const Control* c = Find(id);
    return c != nullptr && index >= 0 && index < static_cast<int>(c->items.size()) ? c->items[index].second : 0;
}

int CControlMap::GetCurSel(int id) const {
    const Control* c = Find(id);
    return c != nullptr ? c->sel : -1;
}

void CControlMap::SetCurSel(int id, int index) {
    Control& c = controls[id];
    // Also creates a missing control, which has no items, so it ends with sel -1.
    c.sel = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}

void CControlMap::Enable(int id, bool enable) { controls[id].enabled = enable; }

bool CControlMap::IsEnabled(int id) const {
    const Control* c = Find(id);
    // An unknown id reads as enabled.
    return c == nullptr || c->enabled;
}

void CControlMap::Show(int id, bool show) { controls[id].shown = show; }

bool CControlMap::IsShown(int id) const {
    const Control* c = Find(id);
    return c == nullptr || c->shown;
}

}  // namespace orv
