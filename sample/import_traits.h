// Marker columns of an import: the genotype texts read from a table are completed to
// allele pairs and given a locus with its genotype tables.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace orv {

class CCharCodeList;
class CLociList;
class TraitChar;
struct CImportFieldNote;

// A genotype name: its first "/" stands between two characters.
bool IsWellFormedGenotype(const std::string& name);

// True when every genotype name of the trait holds a "/" that is neither its first nor
// its last character, after completing the short forms of a two-allele marker (A, B and
// AB become A/A, B/B and A/B); false otherwise, the names then unchanged or partly renamed.
bool CompleteGenotypeNames(TraitChar* trait);
// The same on a list of genotype names.
bool CompleteGenotypeNames(CCharCodeList& names);

// For a marker column whose genotype names did not complete, given the texts of its rows
// (missing values left out): true for a text that kept the column from being a marker.
// Beside allele pairs these are all texts that are no pair. A column without pairs is read
// as written in short forms: the short forms that complete on their own and stand in the
// most rows (A, B and AB in a column of them) are the column's genotypes, and every other
// text, short or long, kept it from being a marker; when no short forms complete, every
// text did.
std::function<bool(const std::string&)> KeptFromBeingMarker(const std::vector<std::string>& texts);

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
