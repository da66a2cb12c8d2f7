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

// The kernel's arrays of one marker: per pedigree its first nuclear family; per family the
// count of listed (father, mother) genotype pairs and the pairs; per individual (row i + 1
// for individual i, N + 1 rows) four signed bytes per listed pair of the family where it is
// a child: the genotypes the pair can transmit that agree with its type, ended by -1.
struct KernelArrays {
    std::vector<int32_t> firstFamily;
    std::vector<std::vector<int32_t>> pairRows;
    std::vector<std::vector<char>> offspringRows;
    std::vector<int32_t*> pairs;
    std::vector<char*> offspring;
};

// Lists a parental pair (f, m) in its family's row, with each child's transmissible genotypes.
void AppendParentPair(std::vector<int32_t>& row, std::vector<std::vector<char>>& lists,
                      const std::vector<std::vector<char>>& pairLists, int f, int m);
// Points the kernel's row pointers at the built rows; an individual who is no one's child
// gets an empty list.
void FinishKernelArrays(KernelArrays& k);

struct MarkerArrays : KernelArrays {
    int32_t alleles[6] = {0, 0, 0, 1, 1, 1};
};

MarkerArrays BuildMarkerArrays(const std::vector<Pedigree>& peds);

}  // namespace kit
