// What the options dialog of an import asks, as data: the relation key (pedigree and
// individual codes, or a text-coded trait naming each individual once) and how marker
// errors are processed; and how the answers become the import session's options.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sample/import_reader.h"

namespace orv {

class CVesku1Doc;
class TraitChar;

struct CTraitImportOptions {
    static constexpr const char* kSampleKey = "Sample Key (Ped,Ind)";
    static constexpr int32_t kHelpSampleImport = 21;
    static constexpr int32_t kHelpTraitImport = 131647;

    explicit CTraitImportOptions(const CVesku1Doc& doc);

    // "Sample Import" on a sample without individuals, else "Trait Import".
    std::string Caption() const;
    int32_t HelpContext() const;
    // The key list: "Sample Key (Ped,Ind)" (no trait), then every text-coded trait with as
    // many individuals holding a value as its code list has codes. Empty without individuals.
    std::vector<std::string> KeyChoices() const;
    void ChooseKey(size_t index);  // 0 = pedigree and individual codes

    // "Process Marker Errors" clicked: without individuals an unchecked box also clears
    // and disables "Save Error Log".
    void SetProcessMarkerErrors(bool on);
    bool SaveErrorLogEnabled() const { return m_hasIndividuals || processMarkerErrors != 0; }
    bool DeletionChoiceEnabled() const { return processMarkerErrors != 0; }

    TraitChar* keyTrait = nullptr;
    int32_t saveErrorLog = 0;
    int32_t processMarkerErrors = 0;
    int32_t deletionChoice = 0;  // 0 delete the whole family, 1 the conflicting individuals

private:
    bool m_hasIndividuals;
    std::vector<TraitChar*> m_keyTraits;
};

// The answers of Import: the first visible column, the error-log and marker-error options,
// and with a key trait the key mode and the key table sorted by name. False (nothing
// changed) for a key trait whose values do not name each individual once.
bool ApplyImportOptions(const CVesku1Doc& doc, CImportSession& session, const CTraitImportOptions& options);

}  // namespace orv
