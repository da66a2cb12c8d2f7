// Haplotype recovery: a complex marker built from two marker columns. The statistics kernel
// gets, per individual, the two-locus genotypes compatible with both of its genotypes, prunes
// them through the nuclear families, and every individual left with exactly one two-locus
// genotype gets the genotype made of its two haplotypes. The haplotype mode of the trait
// selection dialog and the simulation and marker-set runs all call the one routine.
//
// Haplotypes: allele a (1..A1) of marker 1 and allele b (1..A2) of marker 2 form haplotype
// h = (b-1) A1 + (a-1); its name is the name of a, "|", the name of b ("12|3"). Two-locus
// genotypes are the pairs (h1, h2), h1 <= h2, h1 in the outer loop, G2 = H(H+1)/2. In the
// kernel's terms marker 2 is its first marker and marker 1 its second, which gives exactly
// these numbers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CProgressCtrl;
class CVesku1Doc;
class TraitChar;

// The 1-based allele codes of every phenotype code p of a marker at [2p], [2p+1]: those of
// the first genotype record that carries the code the index map gives for p; 0, 0 for code 0
// and for a code that names no record. Size 2 (largest code + 1); empty for a trait without
// code lists.
std::vector<int32_t> PhenotypeAllelePairs(const TraitChar& marker);

// The two-locus genotypes, increasing, that fit code p1 of marker 1 and code p2 of marker 2
// (code 0 fits every genotype; a code without alleles fits none), for every pair of codes, in
// one block: cell (p1, p2) is entries[start[c] .. start[c + 1]), c = p1 P2 + p2.
struct TwoLocusLists {
    int32_t P1 = 0, P2 = 0;
    std::vector<int32_t> start;    // P1 x P2 + 1 offsets
    std::vector<int32_t> entries;
    const int32_t* begin(int32_t p1, int32_t p2) const { return entries.data() + start[Cell(p1, p2)]; }
    const int32_t* end(int32_t p1, int32_t p2) const { return entries.data() + start[Cell(p1, p2) + 1]; }
    std::vector<int32_t> List(int32_t p1, int32_t p2) const { return {begin(p1, p2), end(p1, p2)}; }
    size_t Cell(int32_t p1, int32_t p2) const {
        return static_cast<size_t>(p1) * static_cast<size_t>(P2) + static_cast<size_t>(p2);
    }
};
// The lists of markers of A1 and A2 alleles; pairs1 and pairs2 are their PhenotypeAllelePairs
// (P1 = pairs1.size() / 2 codes, likewise P2). Built in one walk over the genotypes, each
// written into the cells of its codes (the cells' sizes are counted first). With a progress
// bar its range is 0 .. P1 x P2, and it ends there.
TwoLocusLists BuildTwoLocusLists(int32_t A1, const std::vector<int32_t>& pairs1, int32_t A2,
                                 const std::vector<int32_t>& pairs2, CProgressCtrl* progress = nullptr);

// The name of the genotype-count report "Genres.txt" in the private temporary folder; empty
// when that folder cannot be made.
std::string GenresPath();

inline constexpr const char* kOriginHaplotypes = "Haplotypes from markerss ";
inline constexpr const char* kOriginAmbiguous = "\r\nAmbiguous haplotypes recovered";

// The recovery. name: the new trait's name (used when target is null); mode 1: ambiguous
// members are resolved by their pedigree's haplotype tally; target: a marker to rewrite, or
// null for a new one (origin kind 5; the views are updated and the document marked modified
// here; with a target the caller does both). With a target and no marker1 only the target's
// column is cleared. progress: the bar the kernel advances, or null.
// False, with nothing made or changed and the kernel left in one-marker mode, when the report
// file cannot be opened ("Cannot write the file <path> !"), when a new trait finds the
// text-code store full (the document's message), or when a marker has no locus with alleles.
bool RecoverHaplotypes(CVesku1Doc& doc, const std::string& name, int32_t mode, TraitChar* marker1,
                       TraitChar* marker2, TraitChar* target, CProgressCtrl* progress);

}  // namespace orv
