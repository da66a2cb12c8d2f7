// Second half of an import, without its panel: what the user assigned to each import
// column (role, trait type, skip, missing-value text), the first data row and the line
// whose fields name the columns; the checks of OK and the import of a new sample.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sample/import_reader.h"

namespace orv {

class CVesku1Doc;

class CImportAssignment {
public:
    enum Role : int32_t {
        kPedigree = 0,
        kIndividual = 1,
        kFather = 2,
        kMother = 3,
        kSex = 4,
        kProband = 5,
        kTrait = 6,
        kKey = 7,
        kMarkerId = 8,
        kGenotype = 9,
    };
    static constexpr int kMaxColumns = 300;
    static constexpr const char* kCaption = "ORV";

    // Columns of the document's import state: the first six take the six pedigree roles
    // (the first two on a sample with traits), the rest are traits whose types are the
    // parser's kinds; nothing skipped, no missing-value texts.
    void Init(const CVesku1Doc& doc, const CImportViewState& view);

    // First data row (1-based), kept within 1 .. the number of lines; the trait types are
    // proposed again from the rows from there on.
    void SetFirstRow(const CVesku1Doc& doc, int32_t firstRow);
    // Line m (1-based) names the columns: each non-empty trimmed field becomes the title
    // of its column. 0, or a number past the last line, changes nothing.
    void SetNamesLine(const CVesku1Doc& doc, CImportViewState& view, int32_t namesLine);

    // The first fault of the assignment as the message OK shows ("ORV" caption), or an
    // empty text when the assignment can be imported.
    std::string Validate(const CVesku1Doc& doc, const CImportViewState& view) const;

    // OK on a sample without individuals: the checks above, then the rows, parents and
    // pedigrees, the work arrays and statistics, and the trait columns. 0 when the sample
    // was made and the import state ended; 1 after a message, the import state kept and
    // the document emptied of what the failed import had made. -1, with nothing done after
    // the checks, on a sample that already has individuals or for a key-trait, marker or
    // P-value import: those relate rows to existing individuals, which this class does not.
    int32_t Run(CVesku1Doc& doc, CImportViewState& view);

    // Cancel: the import lines go, the individual count is the list's, the state ends.
    static void Cancel(CVesku1Doc& doc);

    // Name of a role in the role list (mode 0, sample without traits).
    static std::string RoleName(int32_t role);

    int32_t columnCount = 0;
    std::vector<int32_t> roles;
    std::vector<int32_t> types;   // 0 none, 1 integer, 2 real, 3 text code, 4 marker
    std::vector<int32_t> skip;
    std::vector<std::string> missing;
    int32_t firstRow = 1;         // 1-based
    int32_t namesLine = 0;        // 1-based, 0 none

private:
    // Column of each role 0..9 that is not skipped: -1 none, -2 more than one.
    std::vector<int32_t> RoleColumns() const;
};

}  // namespace orv
