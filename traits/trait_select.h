// What the trait selection dialog's OK makes, by mode: 0 a real trait of the means of the
// chosen integer and real traits, 1 the document's list of selected traits, 2 a marker from two
// columns that hold one allele each, 3 a complex marker by haplotype recovery (haplotypes.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;
class TraitChar;

enum TraitSelectMode : int32_t { kSelectMean = 0, kSelectList = 1, kSelectAlleles = 2, kSelectHaplotype = 3 };

// "Trait%i" with the number of traits + k, for k = 1, 2, ... until no trait has that name.
std::string ProposeTraitName(const CVesku1Doc& doc);

// The traits a mode offers, in the document's order: 0 integer and real, 1 all, 2 integer
// and text-coded, 3 markers.
std::vector<TraitChar*> SelectableTraits(const CVesku1Doc& doc, int32_t mode);

// Mode 0: per individual the mean, in double precision, of the chosen traits' values that are
// present (1e8 when none is); a new real trait of origin kind 4. The slot, or -1 (the store's
// message shown, nothing made).
int32_t AddMeanTrait(CVesku1Doc& doc, const std::string& name, const std::vector<TraitChar*>& traits);

// Mode 1: the document's selected traits become these, in this order.
void SetSelectedTraits(CVesku1Doc& doc, const std::vector<TraitChar*>& traits);

inline constexpr int32_t kMaxAlleleNames = 1000;
inline constexpr const char* kMsgTooManyAlleles = "The two columns hold more than 1000 different alleles !";

// Mode 2: a marker whose genotype per individual is the allele of the first column, "/", the
// allele of the second (missing when either is missing); one locus "Marker" with the alleles
// in order of first appearance. An allele is an integer or a code's name, trimmed. Null, with
// nothing made, when a text is no allele name (it holds "/", or it is empty while the other
// column holds an allele: every such text is named with its column, its string number and
// member), when the columns hold more than 1000 distinct alleles (kMsgTooManyAlleles) or when
// the text-code store is full (its message).
TraitChar* AddMarkerFromAlleles(CVesku1Doc& doc, const std::string& name, const TraitChar& first,
                                const TraitChar& second);

}  // namespace orv
