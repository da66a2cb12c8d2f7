// Deleting a trait: its column leaves a store that stays compact, and nothing that pointed
// at the trait keeps the pointer.
#include <algorithm>

#include "sample/marker_tables.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

bool SharesStore(int32_t a, int32_t b) {
    const bool codedA = a == TraitChar::kText || a == TraitChar::kMarker;
    const bool codedB = b == TraitChar::kText || b == TraitChar::kMarker;
    return a == b || (codedA && codedB);
}

// Frees gone's column and keeps slots 0 .. count-1 in use: the trait holding the top slot
// moves into gone's slot; top slots that no trait holds are emptied on the way.
template <class Store>
void CompactStore(CVesku1Doc& doc, Store& store, int32_t& count, TraitChar& gone) {
    const int32_t slot = gone.m_nSlot;
    if (slot < 0 || slot >= kMaxTraitColumns) return;  // a trait without a column
    store[static_cast<size_t>(slot)].reset();
    count = std::clamp(count, 0, kMaxTraitColumns);
    for (int32_t e = count - 1; e >= 0; --e) {
        TraitChar* top = nullptr;
        for (const auto& t : doc.traitList)
            if (SharesStore(t->m_nType, gone.m_nType) && t->m_nSlot == e) {
                top = t.get();
                break;
            }
        --count;
        if (top == nullptr) {
            store[static_cast<size_t>(e)].reset();
            continue;
        }
        if (top != &gone) {
            store[static_cast<size_t>(slot)] = std::move(store[static_cast<size_t>(e)]);
            top->m_nSlot = slot;
        }
        return;
    }
}

}  // namespace

bool CVesku1Doc::DeleteTrait(int32_t key) {
    auto it = std::find_if(traitList.begin(), traitList.end(), [key](const auto& t) { return t->m_nNumber == key; });
    if (it == traitList.end()) return false;
    TraitChar& gone = **it;

    // The sample's own windows (every spreadsheet on it), then the windows opened on it;
    // a window may close, and leave the list, while it is told.
    std::vector<CSampleChildWindow*> told;
    for (CViewBase* v : GetViews())
        if (auto* w = dynamic_cast<CSampleChildWindow*>(v)) told.push_back(w);
    if (m_pView != nullptr && std::find(told.begin(), told.end(), m_pView) == told.end()) told.push_back(m_pView);
    for (CSampleChildWindow* w : told) w->OnTraitDeleted(gone);
    const std::vector<CSampleChildWindow*> windows = childWindows;
    for (CSampleChildWindow* w : windows)
        if (w != nullptr && std::find(told.begin(), told.end(), w) == told.end() &&
            std::find(childWindows.begin(), childWindows.end(), w) != childWindows.end())
            w->OnTraitDeleted(gone);

    if (m_pCurrentMarker == &gone) m_pCurrentMarker = nullptr;
    // The kernel's marker inputs name the trait's locus list: the document's inputs go.
    if (gone.Loci != nullptr && g_pCurrentLoci == gone.Loci.get()) ReleaseMarkerTables(*this);
    selectedTraits.erase(std::remove(selectedTraits.begin(), selectedTraits.end(), key), selectedTraits.end());

    switch (gone.m_nType) {
        case TraitChar::kInteger: CompactStore(*this, pmas, m_nIntColumns, gone); break;
        case TraitChar::kReal: CompactStore(*this, pxmas, m_nRealColumns, gone); break;
        case TraitChar::kText:
        case TraitChar::kMarker: CompactStore(*this, ptextmas, m_nTextColumns, gone); break;
        default: break;
    }
    // The list may have changed while the windows were told: find the trait again.
    it = std::find_if(traitList.begin(), traitList.end(), [key](const auto& t) { return t->m_nNumber == key; });
    if (it != traitList.end()) traitList.erase(it);
    m_nDisplayedColumns = static_cast<int32_t>(traitList.size());
    SetModifiedFlag(true);
    UpdateAllViews(nullptr);
    return true;
}

}  // namespace orv
