// Test kit: the likelihood of a small pedigree by summing over every joint
// assignment of the three major-gene genotypes (0 A1A1, 1 A1A2, 2 A2A2) to
// its members. Written from the pedigree's parent links alone, independently
// of any peeling through nuclear-family records.
#pragma once

#include <functional>

#include "pedigree_kit.h"

namespace kit {

struct GenotypeModel {
    double freq[3] = {0.25, 0.5, 0.25};  // founder genotype frequencies
    // transmission[a][b][c]: child genotype c given father a and mother b.
    double transmission[3][3][3] = {};
    double mean[3] = {0.0, 0.0, 0.0};
    double sd[3] = {1.0, 1.0, 1.0};
};

// Mendelian transmission table, filled from the alleles each parent passes.
void SetMendelian(GenotypeModel& m);
// Hardy-Weinberg founder frequencies for the A1 frequency p.
void SetHardyWeinberg(GenotypeModel& m, double p);

// Natural log of the pedigree likelihood: sum over assignments of
// prod(founder freq) x prod(transmission) x prod(penetrance(member, g)).
// penetrance gets the 0-based member index and a genotype.
double BruteForceLogLikelihood(const Pedigree& ped, const GenotypeModel& m,
                               const std::function<double(int member, int g)>& penetrance);

// The same with normal densities of each member's trait given the genotype's
// mean and sd; a missing trait contributes 1.
double BruteForceLogLikelihood(const Pedigree& ped, const GenotypeModel& m);

}  // namespace kit
