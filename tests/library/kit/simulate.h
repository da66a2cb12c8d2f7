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

// Two traits. One locus: the genotype of `first` acts on both traits (trait 2
// has its own means and variance). Two loci: `first` gives locus 1 (A1
// frequency first.p) acting on trait 1, `second` locus 2 (B1 frequency
// second.p) acting on trait 2; founders draw two haplotypes from the
// haplotype frequencies with standardized disequilibrium dPrime, and a parent's
// gamete is recombinant with probability theta. A member's two residuals
// correlate with coefficient `cross` (members otherwise independent).
struct TwoTraitSimulation {
    MajorGeneModel first, second;
    double cross = 0.0;
    bool twoLoci = false;
    double dPrime = 0.0, theta = 0.5;
};

// `families` nuclear families as SimulateNuclearFamilies, both traits measured
// in every member; Member::genotype is the locus-1 genotype. With `locus2`
// given, it gets every member's locus-2 genotype in sample order.
std::vector<Pedigree> SimulateTwoTraitFamilies(int families, const TwoTraitSimulation& model, uint64_t seed,
                                               int minChildren = 2, int maxChildren = 4,
                                               std::vector<int>* locus2 = nullptr);

// Nuclear families typed at the major gene (Member::genotype, every member),
// the first two children of every third family MZ twins (one genotype) and of
// the next DZ twins. The residuals of a family are normal with the correlation
// matrix of the precision pattern: identity with -sib for sib pairs, -mz and -dz
// for co-twins (no spouse or parent-offspring terms). twinCodes gets every
// member's code in sample order: 0, a positive code shared by MZ co-twins, a
// negative one by DZ co-twins.
std::vector<Pedigree> SimulateTwinFamilies(int families, const MajorGeneModel& model, double sib, double mz,
                                           double dz, uint64_t seed, std::vector<int>& twinCodes,
                                           int minChildren = 2, int maxChildren = 4);

}  // namespace kit
