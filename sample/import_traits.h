// Marker columns of an import: the genotype texts read from a table are completed to
// allele pairs and given a locus with its genotype tables.
#pragma once
#include <string>

namespace orv {

class CCharCodeList;
class CLociList;
class TraitChar;

// A genotype name: its first "/" stands between two characters.
bool IsWellFormedGenotype(const std::string& name);

// True when every genotype name of the trait holds a "/" that is neither its first nor
// its last character, after completing the short forms of a two-allele marker (A, B and
// AB become A/A, B/B and A/B); false otherwise, the names then unchanged or partly renamed.
bool CompleteGenotypeNames(TraitChar* trait);

// Gives the trait a fresh locus list: one locus "Marker" whose alleles follow the order of
// first appearance in the genotype names, its genotype tables, and every genotype row linked
// to the first code that names it (a later code of the same pair is mapped to that one).
void BuildMarkerLocus(TraitChar* trait);

// Builds the genotype tables of a one-locus list whose alleles are set, then links every
// genotype row to the first phenotype whose name ("a/b", parts trimmed) names its two alleles
// in either order; a later phenotype of the same pair is mapped to that one's code.
void MatchGenotypeRecords(CLociList& loci, const CCharCodeList& phenotypes);

}  // namespace orv
