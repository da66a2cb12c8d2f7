// Marker columns of an import: the genotype texts read from a table are completed to
// allele pairs and given a locus with its genotype tables.
#pragma once
#include <functional>
#include <string>

namespace orv {

class CCharCodeList;
class CLociList;
class TraitChar;

// A genotype name: its first "/" stands between two characters.
bool IsWellFormedGenotype(const std::string& name);

// A short genotype form: one or two characters without "/" ("A", "AA", "AB"), which the
// completion below may turn into an allele pair.
bool IsShortGenotype(const std::string& text);

// True when every genotype name of the trait holds a "/" that is neither its first nor
// its last character, after completing the short forms of a two-allele marker (A, B and
// AB become A/A, B/B and A/B); false otherwise, the names then unchanged or partly renamed.
bool CompleteGenotypeNames(TraitChar* trait);
// The same on a list of genotype names.
bool CompleteGenotypeNames(CCharCodeList& names);

// For a marker column whose genotype names did not complete: true for a text that kept the
// column from being a marker. In a column written in short forms that complete on their own
// (A, B, AB) these are the texts that are neither a short form nor an allele pair; otherwise
// every text that is no allele pair.
std::function<bool(const std::string&)> KeptFromBeingMarker(const CCharCodeList& names);

// Gives the trait a fresh locus list: one locus "Marker" whose alleles follow the order of
// first appearance in the genotype names, its genotype tables, and every genotype row linked
// to the first code that names it (a later code of the same pair is mapped to that one).
void BuildMarkerLocus(TraitChar* trait);

// Builds the genotype tables of a one-locus list whose alleles are set, then links every
// genotype row to the first phenotype whose name ("a/b", parts trimmed) names its two alleles
// in either order; a later phenotype of the same pair is mapped to that one's code.
void MatchGenotypeRecords(CLociList& loci, const CCharCodeList& phenotypes);

}  // namespace orv
