// What the column-assignment panel of an import decides, without the window: the entries of
// its role and type lists for the import's key mode and the sample, the mapping between a
// role-list entry and a role code, the title a role choice gives its column, and how a type
// or the "Miss Column" box applies to one column or to a range of columns selected in the
// spreadsheet. Columns of the spreadsheet count from 1 (column c + 1 shows import column c).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sample/import_session.h"

namespace orv {

class CImportPanelLogic {
public:
    // A name the panel hands to the header holds at most this many characters.
    static constexpr size_t kMaxNameLength = 99;

    // The role list: "Pedigree" .. "Proband", "Trait"; on a sample with traits "Pedigree",
    // "Individual", "Trait"; then for a key-trait import "Trait", "Key", "Marker_ID",
    // "Genotype", for marker positions "Trait", "Chromosome", "Marker_ID", "Distance", and
    // for a P-value list of k tests "Test_1" .. "Test_k", "NotUsed".
    static std::vector<std::string> RoleEntries(int32_t keyMode, bool hasTraits);
    // The type list: "Integer", "Real", "Text", "Marker" (entry t - 1 is type t); a
    // marker-set sample without traits has no "Marker".
    static std::vector<std::string> TypeEntries(bool markerSet, bool hasTraits);

    // Role code of entry j of a list of entryCount entries: with mode 0 entry j is code j
    // but the last entry ("Trait") is 6; a key-trait or marker-position import adds 6; a
    // P-value list uses j.
    static int32_t RoleOfEntry(int32_t keyMode, int32_t entry, int32_t entryCount);
    // The entry that shows a role code; -1 when the list shows none.
    static int32_t EntryOfRole(int32_t keyMode, int32_t role, int32_t entryCount);
    // The column title that choosing entry j writes, or none when the title stays.
    static std::optional<std::string> RoleChoiceTitle(int32_t keyMode, int32_t entry,
                                                      const std::vector<std::string>& entries);

    // A range of spreadsheet columns is selected: the lower end at least 1 and the ends apart.
    static bool IsRange(int32_t first, int32_t last);
    // Type entry j: type j + 1 for the current column (1-based), or for every column of a range.
    static void ChooseType(CImportSession& s, int32_t current, int32_t first, int32_t last, int32_t entry);
    // "Miss Column": the box's state for every column of a range, else for the current column.
    static void ChooseSkip(CImportSession& s, int32_t current, int32_t first, int32_t last, bool skipped);
    // Every column of the range is skipped.
    static bool RangeSkipped(const CImportSession& s, int32_t first, int32_t last);

    // The controls of one column: a skipped column's edits are read-only and both lists
    // off; otherwise the role list is on, and a trait column's edits and type list too.
    struct ControlState {
        bool editsWritable = false;
        bool roleEnabled = false;
        bool typeEnabled = false;
    };
    static ControlState ControlsFor(const CImportSession& s, int32_t current);

    // A name typed for column current (1-based) becomes its title, cut to the header's limit.
    static void SetName(CImportSession& s, int32_t current, const std::string& name);
};

}  // namespace orv
