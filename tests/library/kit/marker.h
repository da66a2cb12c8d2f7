// Test kit: the kernel's marker arrays of a two-allele marker, built by brute
// force from the members' typed genotypes (Member::genotype, -1 untyped), as
// the marker exports read them: per pedigree its first nuclear family; per
// family (in record order) the count of compatible (father, mother) genotype
// pairs and the pairs; per individual (row i + 1 for individual i) four signed
// bytes per pair of the family where it is a child, listing the genotypes the
// pair can transmit that agree with its type, ended by -1; the genotype table
// 0 = (0, 0), 1 = (0, 1), 2 = (1, 1).
#pragma once

#include <cstdint>
#include <vector>

#include "kit/sample.h"

namespace kit {

struct MarkerArrays {
    std::vector<int32_t> firstFamily;
    std::vector<std::vector<int32_t>> pairRows;
    std::vector<std::vector<char>> offspringRows;  // N + 1 rows
    std::vector<int32_t*> pairs;
    std::vector<char*> offspring;
    int32_t alleles[6] = {0, 0, 0, 1, 1, 1};
};

MarkerArrays BuildMarkerArrays(const std::vector<Pedigree>& peds);

}  // namespace kit
