// Second half of an import, without its panel: what the user assigns to each import
// column (role, trait type, skip, missing-value text), the first data row and the line
// whose fields name the columns, all held by the import session; the checks of OK, and the
// import of a new sample, which the session builds and the document adopts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "sample/import_session.h"

namespace orv {

class CVesku1Doc;

class CImportAssignment {
public:
    using Role = CImportSession::Role;
    using enum CImportSession::Role;
    static constexpr int kMaxColumns = CImportSession::kMaxColumns;
    static constexpr const char* kCaption = kProgramCaption;

    // Columns of the session: the first six take the six pedigree roles (the first two on
    // a sample with traits), the rest are traits whose types are the parser's kinds;
    // nothing skipped, no missing-value texts.
    static void Init(const CVesku1Doc& doc, CImportSession& session);

    // First data row (1-based), kept within 1 .. the number of lines; the trait types are
    // proposed again from the rows from there on.
    static void SetFirstRow(CImportSession& session, int32_t firstRow);
    // Line m (1-based) names the columns: each non-empty trimmed field becomes the title
    // of its column. 0, or a number past the last line, changes nothing.
    static void SetNamesLine(CImportSession& session, int32_t namesLine);

    // The first fault of the assignment as the message OK shows ("ORV" caption), or an
    // empty text when the assignment can be imported.
    static std::string Validate(const CVesku1Doc& doc, const CImportSession& session);

    // OK on a sample without individuals: the checks above, then the session builds the
    // sample (rows, parents, pedigrees, work arrays, trait columns) and the document
    // adopts it with its statistics. 0 when the sample was made and the import ended; 1
    // after a message, with the document and the session as they were. -1, with nothing
    // done after the checks, on a sample that already has individuals or for a key-trait,
    // marker or P-value import: those relate rows to existing individuals, which this
    // class does not.
    static int32_t Run(CVesku1Doc& doc, CImportSession& session);

    // Cancel: the import lines go, the individual count is the list's, the import ends.
    static void Cancel(CVesku1Doc& doc);

    // Name of a role in the role list (mode 0, sample without traits).
    static std::string RoleName(int32_t role);
};

}  // namespace orv
