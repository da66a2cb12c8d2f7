// Trait-store services of the Sample document: look-up, counting, renumbering and adding
// traits, the selected-pedigree mode and the release of a borrowed pedigree mask.
#include <algorithm>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/vesku1doc.h"

namespace orv {

// The document's own command: reached from the sample window (the view passes what it does
// not handle on to its document) as from a graph window.
BEGIN_COMMAND_MAP(CVesku1Doc, CDocument)
    ON_COMMAND(kCmdViewSelectedPedigree, OnViewSelectedPedigree)
    ON_UPDATE_COMMAND_UI(kCmdViewSelectedPedigree, OnUpdateViewSelectedPedigree)
END_COMMAND_MAP()

TraitChar* CVesku1Doc::GetTrait(int32_t key) const {
    // Linear search by key; the first match is returned, nullptr when no trait has it.
    for (const auto& t : traitList)
        if (t->m_nNumber == key) return t.get();
    return nullptr;
}

std::string CVesku1Doc::GetTraitName(int32_t key) const {
    const TraitChar* t = GetTrait(key);
    return t != nullptr ? t->m_strName : std::string();
}

// Exact, case-sensitive match on the name; with duplicate names the earliest trait in the list
// wins, and -1 means none.
int32_t CVesku1Doc::FindTraitKey(const std::string& name) const {
    for (const auto& t : traitList)
        if (t->m_strName == name) return t->m_nNumber;
    return -1;
}

// A type of 0 matches any type and an origin kind of 0 any origin kind, except that with both 0
// only traits of origin kind 0 count. For example (2, 0) counts every real trait.
int32_t CVesku1Doc::CountTraits(int32_t type, int32_t originKind) const {
    int32_t n = 0;
    for (const auto& t : traitList) {
        bool match;
        if (type == 0)
            match = t->m_nOriginKind == originKind;
        else if (originKind == 0)
            match = t->m_nType == type;
        else
            match = t->m_nType == type && t->m_nOriginKind == originKind;
        if (match) ++n;
    }
    return n;
}

namespace {

// Whether row has a value of trait t; false when the trait has no column.
bool HasValue(const CVesku1Doc& doc, const TraitChar& t, int32_t row) {
    const int32_t slot = t.m_nSlot;
    if (slot < 0 || slot >= kMaxTraitColumns) return false;
    switch (t.m_nType) {
        case TraitChar::kInteger:
            return doc.pmas[slot] != nullptr && !IsMissing(doc.pmas[slot][row]);
        case TraitChar::kReal:
            return doc.pxmas[slot] != nullptr && !IsMissing(doc.pxmas[slot][row]);
        case TraitChar::kText:
        case TraitChar::kMarker:
            return doc.ptextmas[slot] != nullptr && !IsMissingCode(doc.ptextmas[slot][row]);
        default:
            return false;
    }
}

}  // namespace

int32_t CVesku1Doc::CountMeasured(int32_t pedigree, int32_t keyA, int32_t keyB) const {
    // A key of 0 or below answers -1, which a caller can tell apart from a count of 0.
    if (keyA <= 0) return -1;
    if (pedigree < 0 || pedigree >= static_cast<int32_t>(sampleList.size())) return 0;
    const CWorkArrays* wa = Work_Array.get();
    // ins is read at pedigree + 2, so it must hold at least m_nPedigrees + 2 entries and pedigree
    // must be below m_nPedigrees.
    if (wa == nullptr || wa->ins.size() < static_cast<size_t>(wa->m_nPedigrees) + 2 || pedigree >= wa->m_nPedigrees) return 0;
    const TraitChar* a = GetTrait(keyA);
    if (a == nullptr) return 0;  // no such trait: nothing is measured
    // With keyB 0 or below, or a key no trait has, only trait A is tested.
    const TraitChar* b = keyB > 0 ? GetTrait(keyB) : nullptr;
    // Pedigree p owns rows ins[p+1] up to, not including, ins[p+2], clamped to 0 and
    // m_nIndividuals; with ins[1] = 0 and ins[2] = 12, pedigree 0 covers rows 0 .. 11.
    const int32_t first = std::max(0, wa->ins[pedigree + 1]);
    const int32_t last = std::min(wa->ins[pedigree + 2], m_nIndividuals);
    int32_t n = 0;
    for (int32_t row = first; row < last; ++row)
        if (HasValue(*this, *a, row) && (b == nullptr || HasValue(*this, *b, row))) ++n;
    return n;
}

std::string CVesku1Doc::GetPedigreeName(int32_t position) const {
    // position is 1-based: position 1 names sampleList[0].
    if (position < 1 || position > static_cast<int32_t>(sampleList.size())) return std::string();
    return sampleList[position - 1]->GetCode();
}

void CVesku1Doc::RenumberTraits() {
    if (traitList.empty()) {
        m_nNextTraitKey = 1;
        return;
    }
    int32_t largest = 0;
    // Keys continue past the largest one; traits with a key of 0 or below get new keys in list
    // order. Keys 3, 0, 5, -1 give the 0 trait key 6 and the -1 trait key 7, leaving 8 as the next
    // key.
    for (const auto& t : traitList) largest = std::max(largest, t->m_nNumber);
    m_nNextTraitKey = largest + 1;
    for (auto& t : traitList)
        if (t->m_nNumber <= 0) t->m_nNumber = m_nNextTraitKey++;
}

template <class Store, class T>
int32_t CVesku1Doc::AddTrait(Store& store, int32_t& columnCount, int32_t type, T missing, const char* refusal,
                             const std::string& name, int32_t originKind, const std::string& description,
                             const std::string& originText) {
    // Find the slot first: a full store is refused before anything changes.
    int32_t slot = -1;
    // The lowest empty slot is taken; a store whose kMaxTraitColumns slots are all in use is
    // refused with the message and -1.
    for (int32_t s = 0; s < kMaxTraitColumns; ++s)
        if (store[s] == nullptr) {
            slot = s;
            break;
        }
    if (slot < 0) {
        MessageBox(refusal, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }

    // A key is used up only once a slot is certain, so a refusal costs no key.
    auto trait = std::make_unique<TraitChar>(m_nNextTraitKey++);
    trait->SetType(type);
    // The constructor's missing-value token " " is cleared for traits made here.
    trait->m_strMissing.clear();
    // The grid column is the displayed count before the append, the position at the end of the
    // list.
    trait->m_nGridColumn = m_nDisplayedColumns;
    trait->m_nOriginKind = originKind;
    trait->SetName(name);
    trait->m_strDescription = description;
    trait->m_strOrigin = originText;
    trait->m_nSlot = slot;

    // Room for N + 10 values, every one of them missing (nothing unset reaches a file).
    const size_t length = static_cast<size_t>(std::max(0, m_nIndividuals)) + 10;
    auto column = std::make_unique<T[]>(length);
    std::fill(column.get(), column.get() + length, missing);
    store[slot] = std::move(column);

    traitList.push_back(std::move(trait));
    m_nDisplayedColumns = static_cast<int32_t>(traitList.size());
    SetModifiedFlag(true);
    // The column count grows by one and the caller gets the slot, not the key.
    ++columnCount;
    return slot;
}

int32_t CVesku1Doc::AddRealTrait(const std::string& name, int32_t originKind, const std::string& description,
                                 const std::string& originText) {
    return AddTrait(pxmas, m_nRealColumns, TraitChar::kReal, kMissingFloat, kMsgNoRealColumn, name, originKind,
                    description, originText);
}

int32_t CVesku1Doc::AddIntTrait(const std::string& name, int32_t originKind, const std::string& description,
                                const std::string& originText) {
    return AddTrait(pmas, m_nIntColumns, TraitChar::kInteger, kMissingInt, kMsgNoIntColumn, name, originKind,
                    description, originText);
}

int32_t CVesku1Doc::AddTextTrait(const std::string& name, int32_t originKind, const std::string& description,
                                 const std::string& originText) {
    // A text column starts with every value 0, the value AddTrait fills it with.
    return AddTrait(ptextmas, m_nTextColumns, TraitChar::kText, int32_t{0}, kMsgNoTextColumn, name, originKind,
                    description, originText);
}

void CVesku1Doc::OnViewSelectedPedigree() {
    // Any non-zero mode becomes 0 and 0 becomes 1.
    m_nSelectedPedigreeMode = m_nSelectedPedigreeMode != 0 ? 0 : 1;
    // Only graph windows repaint; the other child windows are left as they are.
    for (CSampleChildWindow* w : childWindows)
        if (w != nullptr && w->IsGraphWindow()) w->Repaint();
}

}  // namespace orv
