// One import of a table into a sample: the lines read from the file and the parser's
// layout (sample/import_reader.h), the options and the column titles
// (sample/import_options.h), and what the user assigned to each column
// (sample/import_assignment.h, which drives the session). From these the session checks
// the rows and builds a new sample — individuals, pedigrees, work arrays, trait columns —
// apart from any document; the document adopts the finished sample in one step
// (CVesku1Doc::AdoptSample) or nothing happens to it.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/text.h"
#include "sample/mystraction.h"

namespace orv {

class CImportSession;
class CVesku1Doc;
class TraitChar;
struct CTraitAddition;

// What a P-value import needs of the joint distribution it is evaluated against (the
// simulation side supplies it, with the report text its "Compute P-Value" dialog left).
class CPValueImportContext {
public:
    virtual ~CPValueImportContext() = default;
    // Text of formula index (0-based) of the distribution.
    virtual std::string FormulaText(int32_t index) const = 0;
    // Number of stored iterations.
    virtual int32_t Iterations() const = 0;
    // The observed P-values of n tests in test order; returns the symmetric count value and
    // writes the asymmetric one into result[2] (both to be divided by Iterations()).
    virtual int32_t ComputeJointP(int32_t n, const double* values, int32_t result[3]) = 0;
    // Runs the "Compute P-Value" dialog with the text (after the import has ended).
    virtual void ShowPValueDialog(const std::string& text) = 0;
    std::string reportText;  // the report text kept between imports
};

// What a marker-position import hands to the marker set it was started from.
class CMarkerMapImporter {
public:
    virtual ~CMarkerMapImporter() = default;
    // Reads the session's rows from its first row on: chromosome, marker id and distance of
    // each (0-based columns), checked before the call.
    virtual void ImportMarkerMap(const CImportSession& session, int32_t chromosomeColumn, int32_t markerColumn,
                                 int32_t distanceColumn) = 0;
};

// Asks for the file that takes the rows of markers beyond the trait limit: a path, or an
// empty text when the user cancels.
using OverflowFileDialog = std::function<std::string()>;

class CImportSession {
public:
    static constexpr int kMaxTitles = 300;
    static constexpr int kMaxColumns = 300;

    // What a column holds.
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
    static constexpr int kRoleCount = 10;

    // Column of each role 0..9 that is not skipped: -1 none, -2 more than one.
    std::vector<int32_t> RoleColumns() const;
    // Lines of the file, without the closing copy of the last one.
    int32_t LineCount() const;
    // Title of import column c (0-based); empty past the titles.
    std::string Title(int32_t column) const;

    // A new sample from the rows, or the message of the first fault and its caption.
    struct Result {
        std::unique_ptr<CVesku1Doc> sample;
        std::string error;
        std::string caption;
        std::string notice;  // marker columns that became text traits ("" none)
        // Fields of number columns that are no number, and numbers their columns cannot
        // hold as they are: the question the import puts before the document takes the
        // sample ("" none).
        std::string unfitFields;
    };
    // The rows from the first row on become the individuals and pedigrees (pedigree-code
    // import: roles Pedigree to Proband), the work arrays are built with the pedigree mask
    // and the sex and proband codes, and every unskipped trait column becomes a trait,
    // keyed from nextTraitKey on, with a column filled from its rows.
    Result BuildSample(int32_t nextTraitKey) const;

    // ---- The steps of BuildSample; each returns "" or the message of the first fault.
    // Every row becomes an individual of sample; rows is extended by the empty rows of
    // the family that stands in for a table of single individuals. rows[0] is line
    // firstLine (0-based) of the file, as the messages count. Columns are -1 when not
    // assigned.
    static std::string ReadIndividuals(const MyStrAction& parser, std::vector<std::string>& rows, int32_t firstLine,
                                       int32_t pedigreeColumn, int32_t individualColumn, int32_t fatherColumn,
                                       int32_t motherColumn, int32_t sexColumn, int32_t probandColumn,
                                       CVesku1Doc& sample);
    // Finds each named parent inside its pedigree and checks the parent's sex.
    static std::string LinkParents(CVesku1Doc& sample);
    // Makes the pedigree list and checks each pedigree's family links.
    static std::string BuildPedigrees(CVesku1Doc& sample);
    // Gives every trait from the first one without a column a column of its store and fills
    // it from rows: row k for individual relation[k] (-1 none), or for individual k when
    // relation is null. Marker columns are completed to genotypes. Returns the message that
    // names the texts that kept a marker column from being a marker ("" none); rows[0] is
    // line firstLine (0-based) of the file. unfitFields, when given, gets the question about
    // the fields of number columns that are no number or that the columns cannot hold as
    // they are (UnfitFieldsQuestion, "" none).
    static std::string FillTraitColumns(const MyStrAction& parser, const std::vector<std::string>& rows,
                                        const int32_t* relation, CVesku1Doc& sample, int32_t firstLine = 0,
                                        std::string* unfitFields = nullptr);

    // ---- Import into a sample that has individuals (import_existing.cpp)
    // Index of the first data row among the lines (0-based), and the data rows.
    int32_t FirstDataLine() const;
    std::vector<std::string> DataRows() const;
    // One entry per data row: the position in doc's individual list of the individual the
    // row describes, or -1. secondColumn above -1: keyColumn and secondColumn are the
    // pedigree and individual columns (exact codes); -1: keyColumn is the key column of the
    // key table. Unmatched codes are put to the user (Yes goes on, skipping them); null when
    // the user declines.
    std::optional<std::vector<int32_t>> MatchImportKeys(const CVesku1Doc& doc, int32_t keyColumn,
                                                        int32_t secondColumn) const;
    // A new trait for every unskipped trait column (keys from doc's next key), its column
    // planned in a free slot of doc's store and filled through relation. "" or the refusal of
    // a full store, with nothing planned.
    std::string ImportTraitValues(const CVesku1Doc& doc, const std::vector<int32_t>& relation,
                                  CTraitAddition& out) const;
    // Genotypes given one per row (key, marker name, genotype) become new marker traits of
    // doc. Past the trait limit the user chooses a file for the rows of further markers
    // (dialog) or drops them.
    void ImportMarkerGenotypes(const CVesku1Doc& doc, int32_t keyColumn, int32_t markerColumn,
                               int32_t genotypeColumn, const OverflowFileDialog& dialog, CTraitAddition& out) const;

    // Hand-over of P-value and marker-position imports; not owned, null when none.
    CPValueImportContext* pValueContext = nullptr;
    CMarkerMapImporter* markerMap = nullptr;
    // The file dialog of the marker import's overflow rows; null: the rows are dropped.
    OverflowFileDialog overflowDialog;

    // ---- What was read (import_reader.h)
    MyStrAction parser;                 // layout and kinds of the file's fields
    std::vector<std::string> lines;     // non-blank lines, then a closing copy of the last
    int32_t sampleLine = 0;             // the line the layout was taken from
    int32_t columnCount = 0;            // import columns
    // What the file's bytes say of its text; after the lines were converted into the
    // sample's encoding (import_reader.h), that encoding.
    TextEncoding fileEncoding = TextEncoding::kAscii;

    // ---- Options and titles (import_options.h)
    // 0: rows keyed by pedigree and individual codes; above 0: by a text-coded key trait
    // with that many codes; -1: marker positions; below -1: a P-value list of -mode tests.
    int32_t keyMode = 0;
    std::vector<std::string> keyNames;  // sorted ascending by bytes
    std::vector<int32_t> keyRows;       // position in the individual list of each key name
    const TraitChar* keyTrait = nullptr;  // shown as the view's label trait; not owned
    int32_t errorLog = 0;               // "Save Error Log"
    int32_t markerErrors = 0;           // 0 none, 1 delete the whole family, 2 the conflicting individuals
    int32_t firstVisibleColumn = 1;
    // Title 0 belongs to the row-number column, title c + 1 to import column c.
    std::array<std::string, kMaxTitles> titles;

    // ---- The assignment (import_assignment.h), one entry per import column
    std::vector<int32_t> roles;
    std::vector<int32_t> types;   // 0 none, 1 integer, 2 real, 3 text code, 4 marker
    std::vector<int32_t> skip;
    std::vector<std::string> missing;
    int32_t firstRow = 1;         // first data line, 1-based
    int32_t namesLine = 0;        // line that names the columns, 1-based, 0 none
};

}  // namespace orv
