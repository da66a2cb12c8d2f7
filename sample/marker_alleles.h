// The two alleles of every genotype code of a marker, read from the genotype's name.
#pragma once
#include <cstdint>
#include <vector>

namespace orv {

class TraitChar;

// first[c], second[c]: the allele codes of code c of the marker's genotype list, from its
// name split at the first "/" (both parts trimmed) and looked up by name in the first
// locus's alleles; 0 and 0 for code 0 and for a code whose name does not give two known
// alleles. Both vectors get (largest genotype code + 1) entries; empty when the trait has no
// code lists or no locus.
void GenotypeAlleleCodes(const TraitChar& marker, std::vector<int32_t>& first, std::vector<int32_t>& second);

}  // namespace orv
