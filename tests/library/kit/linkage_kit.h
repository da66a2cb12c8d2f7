// Test kit for the linkage runs: markers of up to five alleles, the kernel's
// marker arrays built by brute force from the members' types, and a fixed-seed
// simulator of a trait gene and a marker at a recombination fraction, and of
// two linked markers, on nuclear families and three-generation pedigrees.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/marker.h"
#include "kit/sample.h"
#include "kit/simulate.h"

namespace kit {

// A marker of A alleles: its genotype table lists every genotype once, in the
// order (0,0), (0,1), (1,1), (0,2), (1,2), (2,2), ...
struct MarkerLocus {
    int alleles = 2;
    std::vector<int32_t> table;  // two allele indices per genotype
    explicit MarkerLocus(int A = 2);
    int Genotypes() const { return static_cast<int>(table.size() / 2); }
    int Index(int a, int b) const;  // genotype of alleles a, b (any order)
};

// Marker types of a sample: per pedigree, per member (from 0) the genotype
// index, -1 untyped.
using MarkerTypes = std::vector<std::vector<int>>;

// Kernel arrays (see kit/marker.h) of a typed marker. Pruned lists keep only the pairs that
// leave every child a genotype; unpruned ones list every pair the parents' own types allow.
KernelArrays BuildKernelArrays(const std::vector<Pedigree>& peds, const MarkerTypes& types, const MarkerLocus& locus,
                               bool pruned = true);

// Simulation of a trait gene (Hardy-Weinberg, A1 frequency p, normal values by
// genotype) and a marker with allele frequencies q at recombination fraction
// theta from it, founders' alleles drawn independently.
struct LinkedSample {
    std::vector<Pedigree> peds;
    MarkerTypes types;   // the marker (untyped members -1)
    MarkerTypes types2;  // a second marker, when simulated
};
struct LinkageSimulation {
    MajorGeneModel trait;
    std::vector<double> q{0.5, 0.5};   // marker allele frequencies
    std::vector<double> q2;            // second marker's (empty: none)
    double theta = 0.1;                // trait gene - marker
    double theta2 = 0.1;               // marker - second marker
    double untyped = 0.0;              // chance that a member is untyped
    bool foundersUntyped = false;      // every founder untyped
    int nuclearFamilies = 10;
    int threeGenerations = 0;
    int minChildren = 2, maxChildren = 4;
};
LinkedSample SimulateLinked(const LinkageSimulation& sim, uint64_t seed);

}  // namespace kit
