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

struct CTraitAddition {
    std::vector<std::unique_ptr<TraitChar>> traits;  // new traits in list order (owned until adopted)
    std::vector<TraitChar*> reportOrder;             // integer, then real, then text-coded and marker traits
    std::vector<std::pair<int32_t, std::unique_ptr<int32_t[]>>> intColumns;   // (slot, column)
    std::vector<std::pair<int32_t, std::unique_ptr<float[]>>> realColumns;
    std::vector<std::pair<int32_t, std::unique_ptr<int32_t[]>>> textColumns;
    int32_t nextTraitKey = 1;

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

// Puts the planned columns into doc's stores, raises its column counts, appends the owned
// traits to its trait list and takes the next trait key.
void AdoptTraits(CVesku1Doc& doc, CTraitAddition& addition);

}  // namespace orv
