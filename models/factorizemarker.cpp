/*
 * Keeps a marker's alleles in two list boxes, group A and group a, and moves them between the
 * groups. Init reads each group's codes from alleleGroups and names them from alleleNames. Insert
 * keeps each list sorted without regard to case and keeps its selection on the same code. Move,
 * OnAllToA and the button handlers shift entries between the lists. OnOK writes the lists' codes
 * back into alleleGroups.
 */
#include "models/factorizemarker.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

namespace orv {

using namespace factorize_ids;

namespace {
std::string Lower(const std::string& s) {
    std::string l = s;
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return l;
}
}  // namespace

// A sorted list box compares its items without regard to case.
bool CFactorizeMarker::SortsBefore(const std::string& a, const std::string& b) {
    const std::string la = Lower(a), lb = Lower(b);
    // Names equal but for case are ordered by their raw bytes, so "AB" sorts before "ab".
    return la != lb ? la < lb : a < b;
}

void CFactorizeMarker::Insert(int list, const std::string& name, intptr_t code) {
    // The list keeps its selected item selected.
    std::vector<std::pair<std::string, intptr_t>> items;
    const int n = m_controls.ItemCount(list);
    for (int i = 0; i < n; ++i) items.emplace_back(m_controls.ItemText(list, i), m_controls.ItemData(list, i));
    const int sel = m_controls.GetCurSel(list);
    const intptr_t selected = sel >= 0 ? items[static_cast<size_t>(sel)].second : 0;
    size_t at = 0;
    while (at < items.size() && !SortsBefore(name, items[at].first)) ++at;
    items.insert(items.begin() + static_cast<long>(at), {name, code});
    m_controls.ResetContent(list);
    int newSel = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        m_controls.AddItem(list, items[i].first, items[i].second);
        // The old selection is found again by its code, skipping the new slot. With "b","d" and
        // "d" selected, inserting "c" moves the selection to index 2.
        if (sel >= 0 && items[i].second == selected && i != at) newSel = static_cast<int>(i);
    }
    m_controls.SetCurSel(list, newSel);
}

void CFactorizeMarker::Init() {
    for (int group : {0, 1}) {
        const int list = group == 0 ? kGroupA : kGroupa;
        m_controls.ResetContent(list);
        for (int k = 0; k < kFactorGroupSize; ++k) {
            const int32_t code = GroupEntry(alleleGroups, k, group);
            // A zero code ends the group. A code outside 1 to kFactorGroupSize-1 gets an empty
            // name.
            if (code == 0) break;
            const std::string name =
                code > 0 && code < kFactorGroupSize ? alleleNames[static_cast<size_t>(code)] : std::string();
            Insert(list, name, code);
        }
        m_controls.SetCurSel(list, -1);
    }
}

void CFactorizeMarker::Move(int from, int to) {
    const int n = m_controls.ItemCount(from);
    if (n <= 0) return;
    int sel = m_controls.GetCurSel(from);
    // With nothing selected, the first entry moves.
    if (sel < 0) sel = 0;
    const std::string name = m_controls.ItemText(from, sel);
    const intptr_t code = m_controls.ItemData(from, sel);
    Insert(to, name, code);
    // The entry leaves its list; nothing there is selected afterwards.
    std::vector<std::pair<std::string, intptr_t>> rest;
    for (int i = 0; i < n; ++i)
        if (i != sel) rest.emplace_back(m_controls.ItemText(from, i), m_controls.ItemData(from, i));
    m_controls.ResetContent(from);
    for (const auto& [t, d] : rest) m_controls.AddItem(from, t, d);
    m_controls.SetCurSel(from, -1);
}

void CFactorizeMarker::OnMoveToa() { Move(kGroupA, kGroupa); }
void CFactorizeMarker::OnMoveToA() { Move(kGroupa, kGroupA); }

void CFactorizeMarker::OnAllToA() {
    // Every entry of "a" goes back with its own name and code, so a marker whose allele codes
    // have gaps loses none.
    while (m_controls.ItemCount(kGroupa) > 0) {
        m_controls.SetCurSel(kGroupa, 0);
        // Each Move removes one entry from "a", so the loop ends.
        Move(kGroupa, kGroupA);
    }
    m_controls.SetCurSel(kGroupA, -1);
}

void CFactorizeMarker::OnOK() {
    // Zeroing first leaves a 0 after each group's last code, which Init reads as the group's end.
    alleleGroups.fill(0);
    for (int group : {0, 1}) {
        const int list = group == 0 ? kGroupA : kGroupa;
        const int n = std::min(m_controls.ItemCount(list), static_cast<int>(kFactorGroupSize));
        for (int i = 0; i < n; ++i) GroupEntry(alleleGroups, i, group) = static_cast<int32_t>(m_controls.ItemData(list, i));
    }
}

}  // namespace orv
