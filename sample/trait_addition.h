// New trait columns made apart from a document: the traits, their columns planned in free
// slots of the document's stores and filled, and the next trait key. The document takes them
// over in one step, so an import that is refused leaves it as it was.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sample/columnstore.h"
#include "sample/mystraction.h"

namespace orv {

class CVesku1Doc;
class TraitChar;

// A field that did not enter its column as the file has it: a text of an integer or real
// column that is no number; a number the column cannot hold as it is (at or beyond the
// missing-value mark, beyond its type, or not whole in an integer column); or a genotype
// text that kept a marker column from being a marker.
struct CImportFieldNote {
    std::string column;      // the trait's name
    int32_t row = 0;         // index among the rows handed to the fill
    int32_t target = -1;     // the individual the row describes
    std::string text;        // the field, trimmed
    bool outOfRange = false; // a number beyond the column's range
    bool notWhole = false;   // a number with a fraction in an integer column
    bool noNumber = false;   // a text of a number column that is no number
};

struct CTraitAddition {
    std::vector<std::unique_ptr<TraitChar>> traits;  // new traits in list order (owned until adopted)
    std::vector<TraitChar*> reportOrder;             // integer, then real, then text-coded and marker traits
    std::vector<std::pair<int32_t, std::unique_ptr<int32_t[]>>> intColumns;   // (slot, column)
    std::vector<std::pair<int32_t, std::unique_ptr<float[]>>> realColumns;
    std::vector<std::pair<int32_t, std::unique_ptr<int32_t[]>>> textColumns;
    int32_t nextTraitKey = 1;
    // Fields of number columns that are no number, and numbers their columns cannot hold
    // as they are (out of range, or not whole), in the order they were read: stored as
    // missing here, but an import asks about them before the document takes anything.
    std::vector<CImportFieldNote> unfitFields;
    std::vector<CImportFieldNote> notGenotypes;  // kept their column from being a marker

    // Whether a text-coded or marker trait is among the new ones.
    bool HasCodedTraits() const;
};

// Plans a column for every trait in a free slot of the store of its type (slots held in the
// given stores or already planned are not free), each column of `length` missing values,
// and fills them from rows: row k for individual relation[k] (-1 none), or individual k when
// relation is null; rows past `individuals` are skipped. Marker columns are completed to
// genotypes afterwards (a marker whose names cannot be completed becomes text-coded).
// Returns "" or, before anything is planned, the refusal of a store without room.
std::string FillNewColumns(const MyStrAction& parser, const std::vector<std::string>& rows, const int32_t* relation,
                           int32_t individuals, int32_t length, const std::vector<TraitChar*>& traits,
                           const IntColumnStore& pmas, const RealColumnStore& pxmas, const IntColumnStore& ptextmas,
                           CTraitAddition& out);

// The messages that name such fields: "" when there are none. A row's line is its index plus
// firstLine + 1 (the 1-based line among the file's non-blank lines); the member is named by
// the pedigree and individual codes of doc's individual at the note's target. Past a number
// of lines the rest is only counted.
inline constexpr int32_t kListedFieldNotes = 20;
std::string NotMarkerMessage(const std::vector<CImportFieldNote>& notes, int32_t firstLine, const CVesku1Doc& doc);
// The same texts with the line and member of each note given by the caller.
struct CNotedField {
    std::string column;
    int32_t line = 0;
    std::string member;
    std::string text;
    bool outOfRange = false;
    bool notWhole = false;
    bool noNumber = false;
};
// Where no panel is there to go back to (Edit/Add Trait/From Text File), the fields of a
// number column that are no number or out of range are named once the trait is added.
std::string NoNumberMessage(const std::vector<CNotedField>& fields);
std::string NotMarkerMessage(const std::vector<CNotedField>& fields);
// Two columns of one allele each whose texts are no allele names (empty beside an allele of
// the other column, or holding "/"): the texts, named with their columns ("" none).
std::string NotAllelesMessage(const std::string& first, const std::string& second,
                              const std::vector<CNotedField>& fields);
// A column of numbers that texts made a text trait: the texts, named ("" none).
std::string TextTraitMessage(const std::string& trait, const std::vector<CNotedField>& texts);
// The question put before an import takes anything when fields do not fit their number
// columns: each field named as not a whole number, out of range or not a number; then, for
// each kind named, why and what takes such a field (for an out-of-range number the limit of
// each number type); then the way back to the panel (OK) or out of the import (Cancel). ""
// when there is none.
std::string UnfitFieldsQuestion(const std::vector<CNotedField>& fields);
std::string UnfitFieldsQuestion(const std::vector<CImportFieldNote>& notes, int32_t firstLine, const CVesku1Doc& doc);
// What an addition names once it is made: the marker columns that became text traits ("" none).
std::string FieldNotices(const CTraitAddition& addition, int32_t firstLine, const CVesku1Doc& doc);

// Puts the planned columns into doc's stores, raises its column counts, appends the owned
// traits to its trait list and takes the next trait key.
void AdoptTraits(CVesku1Doc& doc, CTraitAddition& addition);

}  // namespace orv
