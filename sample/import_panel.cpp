/*
 * Holds the column-assignment panel's decisions as static functions over a CImportSession, with no
 * window state. The key mode selects the role list, and RoleOfEntry, EntryOfRole and
 * RoleChoiceTitle all read positions in that same list. A range of spreadsheet columns, when one
 * is selected, takes precedence over the current column for type and skip choices. Indexes are
 * clipped to the session's columns before the session's arrays are written.
 */
#include "sample/import_panel.h"

#include <algorithm>

#include "sample/import_assignment.h"
#include "sample/import_fields.h"

namespace orv {

std::vector<std::string> CImportPanelLogic::RoleEntries(int32_t keyMode, bool hasTraits) {
    // Without traits the key mode is ignored.
    if (!hasTraits) return {"Pedigree", "Individual", "Father", "Mother", "Sex", "Proband", "Trait"};
    if (keyMode > 0) return {"Trait", "Key", "Marker_ID", "Genotype"};
    if (keyMode == -1) return {"Trait", "Chromosome", "Marker_ID", "Distance"};
    // For example, keyMode -3 lists Test_1, Test_2, Test_3 and NotUsed.
    if (keyMode < -1) {
        std::vector<std::string> out;
        for (int32_t t = 1; t <= -keyMode; ++t) out.push_back(CImportAssignment::TestName(t));
        out.push_back("NotUsed");
        return out;
    }
    return {"Pedigree", "Individual", "Trait"};
}

std::vector<std::string> CImportPanelLogic::TypeEntries(bool markerSet, bool hasTraits) {
    if (markerSet && !hasTraits) return {"Integer", "Real", "Text"};
    return {"Integer", "Real", "Text", "Marker"};
}

int32_t CImportPanelLogic::RoleOfEntry(int32_t keyMode, int32_t entry, int32_t entryCount) {
    if (entry < 0 || entry >= entryCount) return -1;
    // In the 3-entry list, entries 0 and 1 keep codes 0 and 1, and entry 2 ("Trait") becomes
    // kTrait.
    if (keyMode == 0) return entry == entryCount - 1 ? CImportSession::kTrait : entry;
    // Entry 0 ("Trait") becomes code 6, entry 1 becomes 7, and so on.
    if (keyMode > 0 || keyMode == -1) return entry + 6;
    return entry;
}

int32_t CImportPanelLogic::EntryOfRole(int32_t keyMode, int32_t role, int32_t entryCount) {
    // Searches through RoleOfEntry so that the two mappings can never disagree.
    for (int32_t j = 0; j < entryCount; ++j)
        if (RoleOfEntry(keyMode, j, entryCount) == role) return j;
    return -1;
}

std::optional<std::string> CImportPanelLogic::RoleChoiceTitle(int32_t keyMode, int32_t entry,
                                                               const std::vector<std::string>& entries) {
    const int32_t count = static_cast<int32_t>(entries.size());
    if (entry < 0 || entry >= count) return std::nullopt;
    if (keyMode == 0) {
        static const char* const kTitles[] = {"Pedigree", "Individ", "Father", "Mother", "Sex", "Proband"};
        if (entry == count - 1) return std::nullopt;  // "Trait" keeps the title
        // In the 3-entry list, entry 1 ("Individual") writes "Individ".
        if (entry < 6) return std::string(kTitles[entry]);
        return std::nullopt;
    }
    if (keyMode > 0) {
        static const char* const kTitles[] = {"Trait", "Key", "Marker ID", "Genotype"};
        return entry < 4 ? std::optional<std::string>(kTitles[entry]) : std::nullopt;
    }
    if (keyMode == -1) {
        // The marker-position titles, spelled as the role list spells them.
        static const char* const kTitles[] = {"Trait", "Chromosome", "Marker ID", "Distance"};
        return entry < 4 ? std::optional<std::string>(kTitles[entry]) : std::nullopt;
    }
    // Each P-value entry titles the column with its own text, "NotUsed" included.
    return entries[static_cast<size_t>(entry)];
}

// For example, (3, 3) is a single column and (0, 5) is no range, so both fall back to the current
// column.
bool CImportPanelLogic::IsRange(int32_t first, int32_t last) { return std::min(first, last) >= 1 && first != last; }

namespace {

// Import columns (0-based) of a range of spreadsheet columns, within the session's columns.
template <class F>
void ForRange(const CImportSession& s, int32_t first, int32_t last, F f) {
    // The ends may arrive in either order.
    const int32_t lo = std::min(first, last), hi = std::max(first, last);
    // The bound is the smaller of columnCount and types.size(), so every index handed to f lies
    // within the types array.
    const int32_t columns = std::min<int32_t>(s.columnCount, static_cast<int32_t>(s.types.size()));
    for (int32_t b = lo; b <= hi; ++b)
        if (b >= 1 && b <= columns) f(b - 1);
}

bool ValidColumn(const CImportSession& s, int32_t current) {
    return current >= 1 && current <= s.columnCount && current <= static_cast<int32_t>(s.types.size());
}

}  // namespace

void CImportPanelLogic::ChooseType(CImportSession& s, int32_t current, int32_t first, int32_t last, int32_t entry) {
    // For example, entry 3 ("Marker") stores type 4.
    const int32_t type = entry + 1;
    if (IsRange(first, last)) {
        ForRange(s, first, last, [&](int32_t c) { s.types[static_cast<size_t>(c)] = type; });
    } else if (ValidColumn(s, current)) {
        s.types[static_cast<size_t>(current - 1)] = type;
    }
}

void CImportPanelLogic::ChooseSkip(CImportSession& s, int32_t current, int32_t first, int32_t last, bool skipped) {
    if (IsRange(first, last)) {
        ForRange(s, first, last, [&](int32_t c) { s.skip[static_cast<size_t>(c)] = skipped ? 1 : 0; });
    } else if (ValidColumn(s, current)) {
        s.skip[static_cast<size_t>(current - 1)] = skipped ? 1 : 0;
    }
}

bool CImportPanelLogic::RangeSkipped(const CImportSession& s, int32_t first, int32_t last) {
    bool all = true, any = false;
    ForRange(s, first, last, [&](int32_t c) {
        any = true;
        all = all && s.skip[static_cast<size_t>(c)] != 0;
    });
    // A range that lies wholly outside the columns counts as not skipped.
    return any && all;
}

CImportPanelLogic::ControlState CImportPanelLogic::ControlsFor(const CImportSession& s, int32_t current) {
    ControlState st;
    if (!ValidColumn(s, current)) return st;
    const size_t c = static_cast<size_t>(current - 1);
    // A skipped column returns the defaults, with every control off.
    if (s.skip[c]) return st;
    st.roleEnabled = true;
    const bool trait = s.roles[c] == CImportSession::kTrait;
    st.editsWritable = trait;
    st.typeEnabled = trait;
    return st;
}

void CImportPanelLogic::SetName(CImportSession& s, int32_t current, const std::string& name) {
    // Titles are indexed by the 1-based column itself, so a current column at or above kMaxTitles
    // is ignored.
    if (current < 1 || current >= CImportSession::kMaxTitles) return;
    // The name is cleaned before it is cut, so the kMaxNameLength limit applies to the cleaned
    // text, and no UTF-8 character is split.
    s.titles[static_cast<size_t>(current)] = CutText(CleanTraitName(name), kMaxNameLength);
}

}  // namespace orv
