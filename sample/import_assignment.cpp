/*
 * Drives the column-assignment panel of a text import. Init proposes a role and a type for each
 * column, SetFirstRow and SetNamesLine read types and titles from the loaded lines, Validate
 * checks the assignment and Run carries it out. Run takes one of four paths, chosen by the
 * session's keyMode: below -1 a table of joint P-values for -keyMode tests; -1 a marker map; above
 * 0 traits or marker genotypes matched to existing individuals through a key column; 0 traits
 * matched by pedigree and individual codes, or a whole new sample. A path that finishes ends the
 * import through EndImport; paths that return 1 stop before it, so the session stays attached and
 * the panel can be used again.
 */
#include "sample/import_assignment.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/error_reports.h"
#include "sample/import_fields.h"
#include "sample/import_reader.h"
#include "sample/trait_addition.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// Ten rows per block: a column typed within the first block costs no further reading.
constexpr int kTypeBlock = 10;  // rows scanned at a time when types are proposed

}  // namespace

std::string CImportAssignment::RoleName(int32_t role) {
    static const char* const kNames[CImportSession::kRoleCount] = {
        "Pedigree", "Individual", "Father", "Mother", "Sex", "Proband", "Trait", "Key", "Marker_ID", "Genotype"};
    // The names follow the role codes, so a role's code indexes its name; a code outside
    // 0..kRoleCount-1 gives an empty name.
    return role >= 0 && role < CImportSession::kRoleCount ? kNames[role] : std::string();
}

void CImportAssignment::Init(const CVesku1Doc& doc, CImportSession& s) {
    const int32_t columnCount = std::clamp<int32_t>(s.columnCount, 0, kMaxColumns);
    s.columnCount = columnCount;
    // P-value lists: the first k columns are the tests, the others start as NotUsed (k).
    const int32_t tests = s.keyMode < -1 ? -s.keyMode : 0;
    // Example: a document without traits and keyMode 0 gives columns 0 to 5 the roles Pedigree to
    // Proband. With traits, keyMode 0 presets only Pedigree and Individual, and keyMode above 0
    // presets one column.
    const int32_t presets = tests > 0 ? tests : doc.traitList.empty() ? 6 : (s.keyMode == 0 ? 2 : 1);
    // In a P-value import every column not preset gets the code k. With k = 3, columns 0 to 2 are
    // tests 1 to 3 and the rest hold code 3.
    s.roles.assign(static_cast<size_t>(columnCount), tests > 0 ? tests : kTrait);
    s.types.assign(static_cast<size_t>(columnCount), 0);
    s.skip.assign(static_cast<size_t>(columnCount), 0);
    s.missing.assign(static_cast<size_t>(columnCount), std::string());
    for (int32_t c = 0; c < columnCount; ++c) {
        if (c < presets) s.roles[c] = c;
        // Columns from MyStrAction::kMaxFields on keep type 0, and Validate refuses any used Trait
        // column of type 0.
        if (c < MyStrAction::kMaxFields) s.types[c] = s.parser.kinds[c];
    }
    // Overrides the preset role 0 (Pedigree), so a keyed import starts with its key in the first
    // column.
    if (s.keyMode > 0 && columnCount > 0) s.roles[0] = kKey;
    s.firstRow = 1;
    s.namesLine = 0;
}

void CImportAssignment::SetFirstRow(CImportSession& s, int32_t f) {
    const int32_t lines = s.LineCount();
    // Clamped to 1..LineCount. With no lines, min(f, 0) is 0 and the result is still 1.
    s.firstRow = std::max(1, std::min(f, lines));
    std::fill(s.types.begin(), s.types.end(), 0);
    const int32_t columns = std::min<int32_t>(static_cast<int32_t>(s.types.size()), MyStrAction::kMaxFields);
    // Columns still without a type look further down, a block at a time.
    std::vector<int32_t> open(static_cast<size_t>(columns), 1);
    // A column's type is the largest kind met in the blocks read so far. A column whose kind comes
    // out nonzero after a block is closed, and the rows below it are not consulted.
    for (int32_t start = s.firstRow - 1; start < lines; start += kTypeBlock) {
        if (std::none_of(open.begin(), open.end(), [](int32_t o) { return o != 0; })) break;
        const int32_t end = std::min(start + kTypeBlock, lines);
        for (int32_t r = start; r < end; ++r)
            for (int32_t c = 0; c < columns; ++c)
                if (open[c]) s.types[c] = std::max(s.types[c], s.parser.GetFieldKind(s.lines[r], c));
        // A column stays open only while every row read so far gave kind 0.
        for (int32_t c = 0; c < columns; ++c) open[c] = s.types[c] == 0 ? 1 : 0;
    }
}

void CImportAssignment::SetNamesLine(CImportSession& s, int32_t m) {
    s.namesLine = m;
    if (m < 1 || m > s.LineCount()) return;  // a number past the last line names nothing
    const std::string& line = s.lines[static_cast<size_t>(m - 1)];
    // Titles are stored at c + 1, so columns stop at kMaxTitles - 1 to keep the index in range.
    const int32_t columns = std::min<int32_t>(s.columnCount, CImportSession::kMaxTitles - 1);
    for (int32_t c = 0; c < columns; ++c) {
        // A title becomes the name of a trait.
        const std::string title = TrimImportField(CleanTraitName(s.parser.GetField(line, c)));
        // An empty field keeps the column's earlier title.
        if (title.empty()) continue;
        s.titles[static_cast<size_t>(c) + 1] = CutText(title, kMaxTitleLength);
    }
}

std::string CImportAssignment::NoKeyMatchedText(const std::string& column, const std::string& keyTrait) {
    return "No line of the file names an individual of the sample: column <" + column +
           "> holds no value of the key trait <" + keyTrait + ">. Nothing was imported.";
}

std::string CImportAssignment::TestName(int32_t test) { return "Test_" + std::to_string(test); }

std::string CImportAssignment::Validate(const CVesku1Doc& doc, const CImportSession& s) {
    // P-value imports check only that each test has exactly one column; RoleColumns gives -1 for a
    // role held by no column and -2 for one held by several.
    if (s.keyMode < -1) {
        const int32_t k = -s.keyMode;
        // The role counters hold the codes 0 to 9: the tests and NotUsed.
        if (k > kMaxTests) return kMsgTooManyTests;
        const std::vector<int32_t> column = s.RoleColumns();
        for (int32_t t = 1; t <= k; ++t) {
            if (column[t - 1] == -1) return "For <" + TestName(t) + "> column is not determined !";
            if (column[t - 1] == -2) return "For <" + TestName(t) + "> more than one column is determined !";
        }
        return std::string();
    }
    int32_t traitColumns = 0;
    const int32_t columns = std::min<int32_t>(s.columnCount, static_cast<int32_t>(s.roles.size()));
    for (int32_t c = 0; c < columns; ++c) {
        // Skipped columns and non-Trait roles are not counted, so their type may stay
        // undetermined.
        if (s.skip[c] || s.roles[c] != kTrait) continue;
        if (s.types[c] == 0) return "Type of Trait <" + s.Title(c) + "> is not determined !";
        ++traitColumns;
    }
    const std::vector<int32_t> column = s.RoleColumns();
    std::vector<int32_t> required;
    // An empty document needs the four pedigree roles as well, because Run must then build the
    // whole sample from this file.
    if (s.keyMode == 0) {
        required = {kPedigree, kIndividual};
        if (doc.traitList.empty()) required.insert(required.end(), {kFather, kMother, kSex, kProband});
    } else if (s.keyMode > 0 && traitColumns > 0) {
        for (int32_t role : {kMarkerId, kGenotype})
            if (column[role] != -1)
                return "Trait array is not empty, but column is assigned for <" + RoleName(role) + "> !";
        required = {kKey};
    } else {
        required = {kKey, kMarkerId, kGenotype};
    }
    auto name = [&](int32_t role) {
        // The marker map reuses the Key and Genotype roles for chromosome and distance, so its
        // messages use those names.
        if (s.keyMode == -1 && role == kKey) return std::string("Chromosome");
        if (s.keyMode == -1 && role == kGenotype) return std::string("Distance");
        return RoleName(role);
    };
    // Only the first role that fails is reported, in the order of required.
    for (int32_t role : required) {
        if (column[role] == -1) return "Column for <" + name(role) + "> is not assigned !";
        if (column[role] == -2) return "More then one column are assigned for <" + name(role) + "> !";
    }
    return std::string();
}

namespace {

// The import is over: the lines go, the view returns to its first column, the import state ends.
void EndImport(CVesku1Doc& doc, CImportSession& s) {
    s.lines.clear();
    // Frees the lines' storage as well as emptying them.
    s.lines.shrink_to_fit();
    s.sampleLine = 0;
    s.firstVisibleColumn = 1;
    doc.m_pImport = nullptr;
}

// Marker columns that became text traits are named once the import is done, with the
// texts that kept them so, so that the file can be mended.
void ShowNotice(const std::string& notice) {
    if (!notice.empty()) MessageBox(notice, CImportAssignment::kCaption, MB_OK | MB_ICONEXCLAMATION);
}

// Fields of number columns that are no number ("1,5", a date) or numbers that their columns
// cannot hold as they are (2.5 in an Integer column, a number at or beyond the missing-value
// mark) would change without a word: before the document takes anything the user is asked
// to go back to the panel (OK, also the default) or to end the import (Cancel). 0 when there
// was nothing to ask, else what Run returns.
int32_t AskAboutUnfitFields(CVesku1Doc& doc, const std::string& question) {
    // Run returns 1 to go back to the panel and kCancelled once Cancel has ended the import.
    if (question.empty()) return 0;
    if (MessageBox(question, CImportAssignment::kCaption, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
        CImportAssignment::Cancel(doc);
        return CImportAssignment::kCancelled;
    }
    return 1;
}

// The key table of a key-trait import goes with it.
void EndKeyTable(CImportSession& s) {
    s.keyNames.clear();
    s.keyRows.clear();
    s.keyMode = 0;
}

// The P-value of a test read from a field, as single precision; NaN for no number.
float ReadPValue(const std::string& field) {
    const std::string f = TrimImportField(field);
    return static_cast<float>(ReadImportReal(f));
}

int32_t RunPValueImport(CVesku1Doc& doc, CImportSession& s) {
    const int32_t k = -s.keyMode;
    const std::vector<int32_t> column = s.RoleColumns();
    const int32_t first = s.FirstDataLine();
    for (int32_t t = 1; t <= k; ++t) {
        for (int32_t r = first; r < s.LineCount(); ++r) {
            const float p = ReadPValue(s.parser.GetField(s.lines[static_cast<size_t>(r)], column[t - 1]));
            const std::string where = "> in string " + std::to_string(r + 1);
            // Every test column is checked before any output, and the first field out of range
            // stops the import. The test !(p >= 1e-10f) also catches a NaN field, which fails
            // every comparison.
            if (p > 1.0f) {
                MessageBox("P greater than 1 for <" + CImportAssignment::TestName(t) + where, CImportAssignment::kCaption, MB_OK);
                return 1;
            }
            if (!(p >= 1e-10f)) {
                MessageBox("P less than E-10 for <" + CImportAssignment::TestName(t) + where, CImportAssignment::kCaption, MB_OK);
                return 1;
            }
        }
    }

    CPValueImportContext* context = s.pValueContext;
    std::string text = "Joint distribution of " + std::to_string(k) + " tests\r\n";
    for (int32_t t = 0; t < k; ++t) text += (context ? context->FormulaText(t) : std::string()) + "\t";
    text += "\r\n";
    for (int32_t t = 1; t <= k; ++t) text += CImportAssignment::TestName(t) + "\t";
    text += "P_Sym.\tP_Asym.\r\n";
    const int32_t iterations = context ? context->Iterations() : 0;
    std::vector<double> values(static_cast<size_t>(k));
    for (int32_t r = first; r < s.LineCount(); ++r) {
        const std::string& line = s.lines[static_cast<size_t>(r)];
        for (int32_t t = 0; t < k; ++t) {
            const std::string field = s.parser.GetField(line, column[t]);
            text += field + "\t";
            values[static_cast<size_t>(t)] = ReadImportReal(field);
        }
        int32_t result[3] = {0, 0, 0};
        // ComputeJointP returns the symmetric count and leaves the asymmetric count in result[2].
        // Each count is divided by the stored iterations: 25 of 1000 gives 0.025.
        const int32_t symmetric = context ? context->ComputeJointP(k, values.data(), result) : 0;
        // Without stored iterations there is no joint P to show.
        const double n = iterations > 0 ? iterations : kMissingDouble;
        const double pSym = iterations > 0 ? symmetric / n : kMissingDouble;
        const double pAsym = iterations > 0 ? result[2] / n : kMissingDouble;
        text += FormatNumber(pSym) + "\t" + FormatNumber(pAsym) + "\r\n";
    }

    EndImport(doc, s);
    doc.UpdateAllViews(nullptr);
    // The dialog shows the context's earlier report, a separator and then this table. The stored
    // report gains the separator, so the next table is shown after it.
    if (context != nullptr) {
        std::string shown = context->reportText;
        if (!shown.empty()) {
            shown += CImportAssignment::kPValueSeparator;
            context->reportText += CImportAssignment::kPValueSeparator;
        }
        context->ShowPValueDialog(shown + text);
    }
    return 0;
}

}  // namespace

int32_t CImportAssignment::Run(CVesku1Doc& doc, CImportSession& s) {
    const std::string fault = Validate(doc, s);
    if (!fault.empty()) {
        MessageBox(fault, kCaption, MB_OK);
        return 1;
    }
    if (s.keyMode < -1) return RunPValueImport(doc, s);
    const std::vector<int32_t> column = s.RoleColumns();

    if (s.keyMode == -1) {
        // Marker positions: every distance must be a positive number.
        for (int32_t r = s.FirstDataLine(); r < s.LineCount(); ++r) {
            const float d = ReadPValue(s.parser.GetField(s.lines[static_cast<size_t>(r)], column[kGenotype]));
            if (!(d >= 1e-10f)) {
                MessageBox("Not valid distance value in string " + std::to_string(r + 1), kCaption, MB_OK);
                return 1;
            }
        }
        if (s.markerMap != nullptr) s.markerMap->ImportMarkerMap(s, column[kKey], column[kMarkerId], column[kGenotype]);
        // keyMode goes back to 0 before EndImport, so the next import starts unkeyed.
        s.keyMode = 0;
        EndImport(doc, s);
        doc.SetModifiedFlag(true);
        doc.UpdateAllViews(nullptr);
        return 0;
    }

    // A document with individuals only gains traits or genotypes here. Building a new sample is
    // left to the keyMode 0 path below.
    if (!doc.indList.empty()) {
        if (s.keyMode > 0) {
            // Rows whose key names nobody are passed over; when that is every row, the import
            // would end with nothing (no marker, or traits without a value) and no word, so it
            // stops here and the user can choose another key column.
            const std::optional<std::vector<int32_t>> keyed = s.MatchImportKeys(doc, column[kKey], -1);
            // MatchImportKeys gives one row per line, negative where the key names nobody. An
            // empty result or nullopt passes on to the later paths.
            if (keyed && !keyed->empty() && std::none_of(keyed->begin(), keyed->end(), [](int32_t r) { return r >= 0; })) {
                std::string text =
                    NoKeyMatchedText(s.Title(column[kKey]), s.keyTrait != nullptr ? s.keyTrait->m_strName : "");
                std::vector<std::string> keys;
                for (int32_t r = s.FirstDataLine(); r < s.LineCount(); ++r)
                    keys.push_back(s.parser.GetField(s.lines[static_cast<size_t>(r)], column[kKey]));
                auto same = [](const std::string& n) { return n; };
                // The note compares the encodings of the sample's key names and of the file's key
                // fields, since differing encodings can make equal names fail to match.
                const std::string note = EncodingMismatchNote(s.fileEncoding, EncodingOfTexts(s.keyNames, same),
                                                              EncodingOfTexts(keys, same));
                if (!note.empty()) text += "\r\n" + note;
                MessageBox(text, kCaption, MB_OK | MB_ICONEXCLAMATION);
                return 1;
            }
        }
        CTraitAddition addition;
        const CImportReportOptions reportOptions = CImportReportOptions::From(s);
        const std::vector<std::string> keyNames = s.keyNames;  // the reports read them after the import ends
        const std::vector<int32_t> keyRows = s.keyRows;
        // Points the report options at the local copies only when a key table was taken.
        CImportReportOptions options = reportOptions;
        if (options.keyNames != nullptr) {
            options.keyNames = &keyNames;
            options.keyRows = &keyRows;
        }
        const TraitChar* keyTrait = s.keyTrait;
        // Validate lets a Marker_ID column through only for a keyed import without trait columns,
        // so this branch reads genotypes alone.
        if (s.keyMode > 0 && column[kMarkerId] >= 0) {
            s.ImportMarkerGenotypes(doc, column[kKey], column[kMarkerId], column[kGenotype], s.overflowDialog, addition);
        } else {
            const std::optional<std::vector<int32_t>> relation =
                s.keyMode > 0 ? s.MatchImportKeys(doc, column[kKey], -1)
                              : s.MatchImportKeys(doc, column[kPedigree], column[kIndividual]);
            // nullopt means the lines could not be related to the sample; the modified flag is
            // cleared before the message.
            if (!relation) {
                doc.SetModifiedFlag(false);
                MessageBox(kMsgNoRelation, std::string(), MB_OK);
                return 1;
            }
            const std::string refusal = s.ImportTraitValues(doc, *relation, addition);
            if (!refusal.empty()) {
                MessageBox(refusal, kCaption, MB_OK | MB_ICONEXCLAMATION);
                return 1;
            }
            // Asked after the values are read into addition but before AdoptTraits, so Cancel
            // leaves the document's traits as they were.
            const std::string unfit = UnfitFieldsQuestion(addition.unfitFields, s.FirstDataLine(), doc);
            if (const int32_t asked = AskAboutUnfitFields(doc, unfit); asked != 0) return asked;
        }
        const bool markerImport = s.keyMode > 0 && column[kMarkerId] >= 0;
        // Reports are written only for marker genotypes or coded traits, the kinds
        // WriteErrorReports examines.
        const bool reports = markerImport || addition.HasCodedTraits();
        // The report order and the notice are taken from addition before AdoptTraits is given it.
        const std::vector<TraitChar*> imported = addition.reportOrder;
        const std::string notice = FieldNotices(addition, s.FirstDataLine(), doc);
        AdoptTraits(doc, addition);
        // Clears the session's key table, which is why options points at the copies made above.
        if (s.keyMode > 0) EndKeyTable(s);
        EndImport(doc, s);
        // Reports run after EndImport, with the import state already detached from the document.
        if (reports) doc.WriteErrorReports(imported, keyTrait, options);
        doc.SetModifiedFlag(true);
        doc.UpdateAllViews(nullptr);
        ShowNotice(notice);
        return 0;
    }

    // With no individuals, only an unkeyed import can go on, since it builds the sample itself.
    if (s.keyMode != 0) return -1;
    CImportSession::Result built = s.BuildSample(doc.m_nNextTraitKey);
    if (!built.sample) {
        MessageBox(built.error, built.caption, MB_OK);
        return 1;
    }
    if (const int32_t asked = AskAboutUnfitFields(doc, built.unfitFields); asked != 0) return asked;
    std::vector<TraitChar*> imported;
    // Example: traits Text A, Int B and Real C are reported as B, C, A. Traits without a slot
    // (m_nSlot below 0) are left out.
    for (int32_t order : {1, 2, 3}) {  // integer, real, then text-coded and marker traits
        for (const auto& t : built.sample->traitList) {
            const int32_t group = t->m_nType == TraitChar::kInteger ? 1 : t->m_nType == TraitChar::kReal ? 2 : 3;
            if (group == order && t->m_nSlot >= 0) imported.push_back(t.get());
        }
    }
    // Worked out, like the options, before AdoptSample takes the built sample.
    const bool coded = std::any_of(imported.begin(), imported.end(), [](const TraitChar* t) { return t->IsCoded(); });
    CImportReportOptions options = CImportReportOptions::From(s);
    doc.AdoptSample(*built.sample);
    doc.RebuildStatistics();
    EndImport(doc, s);
    // No key trait here: keyMode is 0, so From set no key table and the Deleted Genotypes table
    // lists pedigree and individual codes.
    if (coded) doc.WriteErrorReports(imported, nullptr, options);
    doc.SetModifiedFlag(true);
    doc.UpdateAllViews(nullptr);
    ShowNotice(built.notice);
    return 0;
}

void CImportAssignment::Cancel(CVesku1Doc& doc) {
    // Only a P-value import keeps its context, so that the earlier report can be shown again once
    // the import has ended.
    CPValueImportContext* context = nullptr;
    if (doc.m_pImport != nullptr) {
        doc.m_pImport->lines.clear();
        if (doc.m_pImport->keyMode < -1) context = doc.m_pImport->pValueContext;
    }
    doc.m_pImport = nullptr;
    // The individual count is set back to the number of individuals in indList.
    doc.m_nIndividuals = static_cast<int32_t>(doc.indList.size());
    doc.UpdateAllViews(nullptr);
    // Shown last, after the views have been updated without the import.
    if (context != nullptr) context->ShowPValueDialog(context->reportText);
}

}  // namespace orv
