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
    static constexpr const char* kPValueSeparator = "\r\n-------------------------------------\r\n";
    static constexpr const char* kCaption = kProgramCaption;
    static constexpr const char* kMsgNoRelation = "Relation array was not created !";
    // The role counters of the check hold the codes 0 to 9: at most 9 tests and NotUsed.
    static constexpr int32_t kMaxTests = 9;
    static constexpr const char* kMsgTooManyTests = "No more than 9 tests can be imported !";

    // Columns of the session: the first six take the six pedigree roles (the first two on
    // a sample with traits; the first the Key in a key-trait import, role 0 in a
    // marker-position import; the first k the tests of a P-value list of k tests, the
    // others NotUsed), the rest are traits whose types are the parser's kinds; nothing
    // skipped, no missing-value texts.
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

    // OK: the checks above, then
    // - a sample without individuals: the session builds the sample (rows, parents,
    //   pedigrees, work arrays, trait columns) and the document adopts it with its statistics;
    // - a sample with individuals: the rows are related to individuals by their codes or
    //   the key table, and the trait columns become new traits; or, with a Marker_ID column,
    //   the rows' genotypes become new marker traits; the document takes them over in one
    //   step; the error reports follow for text-coded and marker traits;
    // - marker positions: the distances are checked and handed to the marker set;
    // - a P-value list: the P-values are checked and evaluated against the joint
    //   distribution, whose dialog then shows the report.
    // Fields of number columns that are no number are stored as missing, and they and the
    // genotype texts that kept a marker column from being a marker are named in one message
    // once the import has ended. Numbers that their columns cannot hold as they are (not whole
    // in an Integer column, at or beyond the missing-value mark, beyond the column's type) are
    // named before the document takes anything: OK goes back to the panel, Cancel ends the
    // import (Cancel below).
    // 0 when the import ended; 1 after a message, with the document and the session as they
    // were; kCancelled when the user ended the import at that question; -1, with nothing done
    // after the checks, for a key-trait import into a sample without individuals.
    static constexpr int32_t kCancelled = 2;
    static int32_t Run(CVesku1Doc& doc, CImportSession& session);

    // Cancel: the import lines go, the individual count is the list's, the import ends.
    static void Cancel(CVesku1Doc& doc);

    // The refusal of a key-trait import none of whose rows names an individual: the key
    // column's title and the key trait's name.
    static std::string NoKeyMatchedText(const std::string& column, const std::string& keyTrait);
    // "Test_%i" of test t (1-based) of a P-value list.
    static std::string TestName(int32_t test);
    // Name of a role in the role list (mode 0, sample without traits).
    static std::string RoleName(int32_t role);
};

}  // namespace orv
