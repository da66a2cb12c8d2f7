// Marker columns of an import: the genotype texts read from a table are completed to
// allele pairs and given a locus with its genotype tables.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "sample/import_fields.h"

namespace orv {

class CCharCodeList;
class CLociList;
class TraitChar;
struct CImportFieldNote;

// True when every genotype name of the trait is well formed (IsWellFormedGenotype: two
// allele names, neither empty nor holding a "/"), after completing the short forms of a
// two-allele marker (A, B and AB become A/A, B/B and A/B; A and A- become A/A and A/-);
// false otherwise, the names then unchanged. A text that holds a "/" is never a short form,
// and the completion makes no name that is not well formed.
bool CompleteGenotypeNames(TraitChar* trait);
// The same on a list of genotype names.
bool CompleteGenotypeNames(CCharCodeList& names);

// For a marker column whose genotype names did not complete, given the texts of its rows
// (missing values left out): true for a text the user has to mend, one that kept the column
// from being a marker. The column is read in the kind of text that most of its rows hold:
// allele pairs, or short forms (texts without "/"); a text that holds a "/" but is no pair
// is of neither kind and always named. Where the pairs hold at least as many rows, every
// text that is no pair is named. Where the short forms hold more rows, the short forms that
// complete on their own and stand in the most rows (A, B and AB in a column of them) are the
// column's genotypes and every other text, pairs included, is named; when no short forms
// complete, every text that is no pair is. Where short forms are not completed (shortForms
// false), the short forms of such a column are taken as they are and the texts that hold a
// "/" are named.
std::function<bool(const std::string&)> KeptFromBeingMarker(const std::vector<std::string>& texts,
                                                            bool shortForms = true);

// Of the fields (the non-missing rows of such a column), those whose texts kept it from
// being a marker are appended to notes, in their order.
void NoteMarkerCulprits(const std::vector<CImportFieldNote>& fields, std::vector<CImportFieldNote>& notes);

// Gives the trait a fresh locus list: one locus "Marker" whose alleles follow the order of
// first appearance in the genotype names, its genotype tables, and every genotype row linked
// to the first code that names it (a later code of the same pair is mapped to that one).
void BuildMarkerLocus(TraitChar* trait);

// Builds the genotype tables of a one-locus list whose alleles are set, then links every
// genotype row to the first phenotype whose name ("a/b", parts trimmed) names its two alleles
// in either order; a later phenotype of the same pair is mapped to that one's code.
void MatchGenotypeRecords(CLociList& loci, const CCharCodeList& phenotypes);

}  // namespace orv
