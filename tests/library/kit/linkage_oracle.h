// Test kit: brute-force likelihoods of the linkage models, written without the
// kernel's marker lists and without peeling. They sum, over every member's
// ordered pair of two-locus haplotypes (paternal, maternal), of
//   founders' haplotype-pair probabilities x every child's two gametes (each
//   parent passes one haplotype's first allele, and the second locus from the
//   same haplotype with probability 1 - theta) x mating weights of every
//   couple x the normal density of the measured members' trait values (with
//   the residual correlations of the kit's oracle),
// with weight 0 wherever the typed markers disagree. A second, unlinked gene
// is summed over every member (or fixed per member) when the model has one.
#pragma once

#include <functional>
#include <vector>

#include "kit/linkage_kit.h"
#include "kit/sample.h"

namespace kit {

// Haplotype index of trait allele t (0 A1, 1 A2) and marker allele m.
inline int TraitHaplotype(int t, int m) { return t * 5 + m; }

// Haplotype frequencies f[t][m] of a trait gene with A1 frequency p0 and a
// marker with allele frequencies q, with the standardised disequilibrium
// dPrime[i] of marker allele i (i < A - 1) with A1; the last allele takes the
// balance.
void TraitMarkerHaplotypes(double p0, const std::vector<double>& q, const std::vector<double>& dPrime,
                           double (&f)[2][5]);
// Ordered founder haplotype-pair probabilities pair[h1][h2] = f(h1) f(h2) plus
// a deviation for each listed pair of distinct haplotypes (a fraction w of its
// room: w (min(f1, f2) - f1 f2) above 0, w min(f1 f2, (1 - f1)(1 - f2)) below),
// the diagonal taking minus the sum of its row's deviations.
struct PairDeviation {
    int t1, m1, t2, m2;
    double w;
};
void FounderPairs(const double (&f)[2][5], const std::vector<PairDeviation>& deviations, double (&pair)[10][10]);

struct TwoLocusModel {
    const MarkerLocus* locus = nullptr;
    double thetaFather = 0.5, thetaMother = 0.5;
    double pair[10][10] = {};  // founders' ordered haplotype pairs
    // Trait of member i (from 0) with unlinked genotype a and linked genotype g
    // (0 A1A1, 1 A1A2, 2 A2A2); without an unlinked gene a is 0.
    std::function<double(int, int, int)> mean;
    double sd[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};  // [a][g]
    double spouse = 0, parentOffspring = 0, sib = 0;
    // 0 no unlinked gene, 1 summed over every member, 2 fixed per member.
    int unlinked = 0;
    double unlinkedFreq[3] = {0.25, 0.5, 0.25};
    double unlinkedTrans[3][3][3] = {};  // [father][mother][child]
    std::vector<int> fixedUnlinked;      // per member, 0..2
    // Mating weights of each couple by the linked genotypes, or by the
    // unlinked ones when the model has an unlinked gene.
    double mating[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    // Founders' unlinked genotypes weigh their frequency (summed gene) or 1
    // (fixed gene).
};

double TwoLocusLogLikelihood(const Pedigree& ped, const std::vector<int>& types, const TwoLocusModel& model);

// Log-probability of one marker's types alone (allele frequencies q).
double MarkerLogProbability(const Pedigree& ped, const std::vector<int>& types, const MarkerLocus& locus,
                            const std::vector<double>& q);

// Two markers: haplotype frequencies H[s][t] of first-marker allele s with
// second-marker allele t, and the recombination fractions of fathers and
// mothers.
struct MarkerPairModel {
    const MarkerLocus* first = nullptr;
    const MarkerLocus* second = nullptr;
    double H[5][5] = {};
    double thetaFather = 0.5, thetaMother = 0.5;
};
// H from the allele frequencies and the standardised disequilibria dPrime[s][t]
// (s < A1 - 1, t < A2 - 1), the last row and column taking the balance.
void MarkerPairHaplotypes(const std::vector<double>& p, const std::vector<double>& q,
                          const std::vector<std::vector<double>>& dPrime, double (&H)[5][5]);
double MarkerPairLogLikelihood(const Pedigree& ped, const std::vector<int>& types1, const std::vector<int>& types2,
                               const MarkerPairModel& model);

}  // namespace kit
