// Test kit: a fixed-seed simulator of nuclear families under a one-locus
// major-gene model, for the recovery tests and the benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "kit/sample.h"

namespace kit {

// The one-locus model of the simulator: Hardy-Weinberg with A1 frequency p, a
// normal trait with a mean and a variance per genotype.
struct MajorGeneModel {
    double p = 0.5;
    double mean[3] = {0.0, 0.0, 0.0};
    double var[3] = {1.0, 1.0, 1.0};

    // Means of A1A1, A1A2, A2A2 and one variance for all three.
    static MajorGeneModel Of(double p, double m0, double m1, double m2, double var);
};

// A small, fully specified generator (splitmix64) so a seed gives the same
// sample with every compiler and standard library.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next();
    double Uniform();  // [0, 1)
    int Below(int n);
    double Normal();  // Box-Muller, one value per call

private:
    uint64_t m_state;
};

// `families` nuclear families with minChildren..maxChildren children each
// (uniform), every member measured, no covariate, no probands. Founders'
// alleles are drawn independently (A1 with probability p); each child gets one
// parental allele of each parent.
std::vector<Pedigree> SimulateNuclearFamilies(int families, const MajorGeneModel& model, uint64_t seed,
                                              int minChildren = 2, int maxChildren = 4);

}  // namespace kit
