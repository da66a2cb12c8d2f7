// Test kit: brute-force likelihood of a pedigree with two traits, written
// without peeling: the sum over every joint assignment of genotypes of
//   founder frequencies x transmission of every child x mating weights of every
//   couple x the multivariate normal density of all measured values of both
//   traits.
// One locus: three genotypes per member act on both traits. Two loci: ten
// phased genotypes per member (locus-1 genotype for trait 1, locus-2 genotype
// for trait 2); founders draw two haplotypes from the haplotype frequencies
// of allele frequencies p, q and standardized disequilibrium D', and a child
// gets one gamete of each parent, recombinant with probability theta.
// The residual correlations: the precision pattern of the measured values is
// the identity with -coefficient for each spouse, parent-child and sib pair of
// each trait and for the two values of one member; scaled to unit variances it
// is the correlation matrix of the standardised residuals.
#pragma once

#include <functional>
#include <vector>

#include "kit/sample.h"

namespace kit {

struct TwoTraitModel {
    bool twoLoci = false;
    // One locus: founder frequencies, transmission [father][mother][child] and
    // mating weights [father][mother] of the genotypes 0..2.
    double freq[3] = {0.25, 0.5, 0.25};
    double trans[3][3][3] = {};
    double mating[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    // Mating weights of each trait: `mating` by the genotypes acting on trait 1
    // (the one locus, or locus 1), `mating2` by those acting on trait 2 (the
    // one locus, or locus 2).
    double mating2[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    // Two loci.
    double p = 0.5, q = 0.5, dPrime = 0.0, theta = 0.5;
    // Genotype means of member i (0-based) for locus genotype g, per trait.
    std::function<double(int, int)> mean1, mean2;
    double sd1[3] = {1, 1, 1}, sd2[3] = {1, 1, 1};
    double spouse1 = 0, po1 = 0, sib1 = 0, spouse2 = 0, po2 = 0, sib2 = 0, cross = 0;
    // Values of both traits (kMissing = not measured).
    std::vector<float> value1, value2;
    // When set, a further factor of member i (0-based) for the genotype g acting on
    // trait 1 in every assignment (ascertainment probabilities).
    std::function<double(int, int)> factor;

    void Mendelian();
};

// Log of the brute-force likelihood.
double TwoTraitLogLikelihood(const Pedigree& ped, const TwoTraitModel& model);

// Assortative mating weights [male genotype][female genotype] on genotype means
// by sex: exp(c (m_i - f_j)^2), c = -a / ((1 - a^2) V), V the mean squared
// difference of two random spouses' means.
void AssortativeWeights(const double (&freq)[3], const double (&male)[3], const double (&female)[3], double a,
                        double (&out)[3][3]);

}  // namespace kit
