// The segregation run: the likelihood that the segregation exports maximise,
// the ranking of pedigrees, the prediction of trait values and the most likely
// genotype assignment, with the scoped ownership of what a run allocates.
#pragma once

#include <cstdint>
#include <vector>

#include "library/interface/runstate.h"

namespace vesku {

// Likelihood of tamsel and tamsel_err: the sum over the pedigrees not masked in
// luk of the pedigree log-likelihoods under the run's ascertainment correction,
// into rs.currentLnL (-1e18 when any pedigree cannot be computed). On every exit
// rs.dat and rs.tdat point at the caller's first halves again and every
// integration member's value is missing.
void SegrLikelihood(int32_t, int32_t, int32_t);

// What an export of the segregation run owns for its whole call: the run
// vectors of PrepareRun and, under AMF_Int and AMF_Net, the list of members
// integrated over (every evaluation, error step, ranking and prediction of the
// export uses the same list). Members still marked in the list get the missing
// code in both halves of dat when the scope ends.
class SegrRunScope {
public:
    SegrRunScope() = default;
    ~SegrRunScope();
    SegrRunScope(const SegrRunScope&) = delete;
    SegrRunScope& operator=(const SegrRunScope&) = delete;

    // PrepareRun(P, N) and the integration list; false when storage cannot be had
    // (then nothing is left allocated).
    bool Open(int P, int N);

private:
    bool m_open = false;
    int m_n = 0;
    int32_t* m_outerIntegration = nullptr;
    std::vector<int32_t> m_integration;
};

// Points the proband codes at the second half of iProbStat and maps the current
// parameter vector; false, with the failure log-likelihood set, when it is rejected.
bool BeginSegrPass(int N);

// Ranking: one evaluation at the registered values; each member's cell of
// rs.traitMatrix gets its pedigree's log-likelihood per measured member.
// Returns 0, or 2 when the parameters are rejected or the ranking had to stop.
int RankPedigrees();

// Expectation prediction: each measured member's cell gets its expected trait
// value given the rest of its pedigree; fills the variance decomposition.
// Returns 0, or 2 when the parameters are rejected.
int PredictTraitValues();

// Sizes of the pedigrees not excluded, for the work tables of the genotype
// assignment.
struct PedigreeSizes {
    int32_t maxPedigreeSize = 0;  // members
    int32_t maxFamilySize = 0;    // count word of a record (children + 2)
    int32_t maxFamilyCount = 0;   // records of one pedigree
};
extern PedigreeSizes pedigreeSizes;

// Sets pedigreeSizes and returns the largest number of members of one pedigree
// that are founders or pivots.
int ScanPedigreeSizes();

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
extern MostLikelyTables mostLikely;

// Most likely joint genotype assignment of every pedigree not excluded, by
// max-product peeling. mode 1: each measured member's cell gets the mean of its
// genotype; mode 2: every member's int cell the genotype code 1, 2 or 4;
// mode 0: the assignment only (mostLikely.assignedGenotype). Returns 0, or 2
// when the parameters are rejected (then no cell is written).
int MostLikelyGenotypes(int mode);

}  // namespace vesku
