// The segregation run: the likelihood that the segregation exports maximise,
// the ranking of pedigrees, the prediction of trait values and the most likely
// genotype assignment, each working on the run context (SegrRun) of its export.
#pragma once

#include <cstdint>
#include <vector>

#include "library/interface/runstate.h"
#include "library/segregation/segr_model.h"

namespace vesku {

// Likelihood of tamsel and tamsel_err: the sum over the pedigrees not masked in
// luk of the pedigree log-likelihoods under the run's ascertainment correction,
// into rs.currentLnL (-1e18 when any pedigree cannot be computed). On every exit
// rs.dat and rs.tdat point at the caller's first halves again and every
// integration member's value is missing.
void SegrLikelihood(SegrRun& run);

// Likelihood of Bivariate, both forms (one locus, and two loci under genotypic
// distribution 2, which the convolution chooses): SegrLikelihood's passes with
// the two-trait convolutions; the corrections act on trait 1 (the proband-masked
// pass masks trait 1, AMF_PP and AMF_PP1 fill in trait 1, the Pi model reads
// trait 1). One locus: every correction; the Pi model has no likelihood for a
// parameter vector with a correlation between a member's two values when a member
// with proband code 1 has no first value. Two loci: None, AMF, AMF_PP and AMF_PP1,
// each pass peeled with the plain convolution; the export refuses the others.
void BivariateLikelihood(SegrRun& run);

// Likelihood of MarkerSegr and MarkerSegrErr (ascertainment None only): the sum
// of the marker convolutions of the pedigrees not masked, each divided by its
// assortative normalisation.
void MarkerSegrLikelihood(SegrRun& run);

// Maps the current parameter vector; false, with the failure log-likelihood
// set, when it is rejected.
bool BeginSegrPass(SegrRun& run);

// Ranking: one evaluation at the registered values; each member's cell of
// rs.traitMatrix gets its pedigree's log-likelihood per measured member.
// Returns 0, or 2 when the parameters are rejected or the ranking had to stop.
int RankPedigrees(SegrRun& run);

// Expectation prediction: each measured member's cell gets its expected trait
// value given the rest of its pedigree; fills the variance decomposition.
// Returns 0, or 2 when the parameters are rejected.
int PredictTraitValues(SegrRun& run);

// Sizes of the pedigrees not excluded, for the work tables of the genotype
// assignment.
struct PedigreeSizes {
    int32_t maxPedigreeSize = 0;  // members
    int32_t maxFamilySize = 0;    // count word of a record (children + 2)
    int32_t maxFamilyCount = 0;   // records of one pedigree
};
// The sizes of the registered sample; `widest` (when given) gets the largest
// number of members of one pedigree that are founders or pivots.
PedigreeSizes ScanPedigreeSizes(int* widest = nullptr);

// Work tables of MostLikelyGenotypes, allocated (zero-filled) by its caller
// with the sizes of ScanPedigreeSizes.
struct MostLikelyTables {
    std::vector<int32_t> bestConfiguration;  // familyCount rows of 3 * familySize
    std::vector<int32_t> familyOrder;        // familyCount
    std::vector<double> genotypeScore;       // 3 rows of pedigreeSize
    std::vector<int32_t> assignedGenotype;   // N: 1..3, -1 until assigned
    int32_t familyCount = 0;
    int32_t familySize = 0;
    int32_t pedigreeSize = 0;

    bool Allocate(const PedigreeSizes& sizes, int N);
    void Free();
};

// Most likely joint genotype assignment of every pedigree not excluded, by
// max-product peeling. mode 1: each measured member's cell gets the mean of its
// genotype; mode 2: every member's int cell the genotype code 1, 2 or 4;
// mode 0: the assignment only (tables.assignedGenotype). Returns 0, or 2
// when the parameters are rejected (then no cell is written).
int MostLikelyGenotypes(SegrRun& run, MostLikelyTables& tables, int mode);

}  // namespace vesku
