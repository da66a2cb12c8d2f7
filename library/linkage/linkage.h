// Model-based linkage: a trait's major gene with a typed marker (InitLinkage)
// and two typed markers (MarkerLinkage). Both search the linkage parameters
// with a grid of up to 20 points evaluated in one pass over the pedigrees;
// every pedigree is peeled once per batch with a weight per phased two-locus
// state and per point.
//
// Two-locus states of the trait run: index c x G + g, g the marker genotype
// (alleles m1, m2 of the genotype table), c the trait phase code: 0 A1A1,
// 1 A2A2, 2 A1A2 with A1 on the haplotype of m1, 3 A1A2 with A2 on it (code 3
// unused when m1 = m2). Trait alleles are 0 (A1) and 1 (A2).
//
// Everything a linkage export computes lives in its run context (LinkageRun
// or MarkerPairRun), owned by the export's scope and sized once from the
// sample; the registered arrays and settings stay in the run state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "library/interface/runstate.h"
#include "library/optim/maximizer.h"
#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

namespace vesku {

// Slots of the 60-slot linkage parameter vector.
enum LinkSlot : int {
    kLinkTheta = 0,             // recombination fraction, both sexes
    kLinkThetaFather = 1,       // sex-specific fractions
    kLinkThetaMother = 2,
    kLinkAlleleFreq = 3,        // marker alleles 1..A-1 (the last takes the rest)
    kLinkSecondAlleleFreq = 7,  // marker pair: the second marker's alleles
    kLinkDisequilibrium = 7,    // trait run: D' of marker allele i with A1
    kLinkPairDeviation = 11,    // one-gene kinds: deviations of haplotype pairs
    kLinkPairPosition = 11,     // marker pair: slot 11 + 4s + t
    kLinkCorrection = 11,       // two-gene kinds: corrections, three pairs
    kLinkLinkedFreq = 17,       // two-gene kinds: A1 frequency of the linked gene
    kLinkGridSlotsTwoGene = 11,  // the grid of the two-gene kinds stops here
    kLinkSlots = 60,
};

inline constexpr int kGridPoints = 20;      // points of one batch
inline constexpr int kMaxMarkerAlleles = 5;
inline constexpr int kMaxMarkerGenotypes = 15;
inline constexpr int kMaxLinkParameters = 60;
inline constexpr int kMarkerPairParameters = 27;  // with disequilibrium
inline constexpr int kMaxTraitStates = 4 * kMaxMarkerGenotypes;

// One phased two-locus genotype: first-locus and second-locus alleles of the
// first haplotype, then of the second.
struct PhasedGenotype {
    int32_t t1 = 0, m1 = 0, t2 = 0, m2 = 0;
};

// The phased genotype of trait genotype g (1 A1A1, 2 A1A2, 3 A2A2; the
// heterozygote's phase 0 puts A1 with the marker genotype's first allele,
// phase 1 with its second) and marker genotype mk of the registered table.
void SetPhasedGenotype(int g, int mk, int phase, PhasedGenotype& record);

// Probability that the parents' phased genotypes transmit the child's: for
// orientation 0 the child's first haplotype comes from the second parent and
// its second from the first parent, orientation 1 swaps them; summed over the
// first `orientations` orientations (1 when the child's haplotypes are equal).
double GameteTransmission(const PhasedGenotype& firstParent, const PhasedGenotype& secondParent,
                          const PhasedGenotype& child, int orientations, double firstTheta, double secondTheta);

// The points of one batch.
struct LinkageGrid {
    int pointCount = 0;
    int thetaPoints = 1;  // transmissions are recomputed for the leading points only
    double pointOffset[kLinkSlots][kGridPoints] = {};
    double fatherRecombination[kGridPoints] = {};
    double motherRecombination[kGridPoints] = {};
    double founderStateProb[kGridPoints][kMaxTraitStates] = {};
    double pointLnL[kGridPoints] = {};
    int32_t pointFailed[kGridPoints] = {};
};

// Haplotype pairs of the deviation slots: entry e (slot 11 + e) holds trait
// and marker allele of its two haplotypes; 45 pairs of distinct haplotypes,
// then zero entries.
struct HaplotypePairTable {
    int32_t entry[60][4] = {};
    HaplotypePairTable();
};

// A member's weights: one table of states x points, or none (weight 1).
// Tables come from a pool sized once per export; a pedigree that would need
// more fails at every point.
struct TablePool {
    std::vector<double> storage;
    int tableSize = 0;  // doubles per table
    int tables = 0;
    int next = 0;
    bool Allocate(int tableCount, int size);
    double* Take() {
        if (next >= tables) return nullptr;
        return storage.data() + static_cast<size_t>(next++) * static_cast<size_t>(tableSize);
    }
};

// Per-record caches of the trait run's convolution. Each child's phased
// states over the record's pairs: its maternal and paternal haplotypes (trait
// allele x 5 + marker allele; the maternal one first), its state index, trait
// genotype and whether its haplotypes are equal (one orientation).
// With residual coefficients, for one parental marker pair: each child's
// transmission sum by the parents' trait phase codes and its own trait
// genotype, and the pivot child's transmissions per state. Without: each
// child's weight per state and point, and its sum against one father state
// by the haplotype the mother passes.
struct TransmissionCache {
    struct ChildState {
        int h1, h2, state, gc;
        bool one;
        uint32_t marker1, marker2;  // a bit for the marker allele of h1 (h2)
    };
    ChildState childState[kMaxChildren][kMaxTraitStates];
    double T[4][4][kMaxChildren][3][kGridPoints];
    struct PivotState {
        int state;
        double tau[kGridPoints];
    };
    PivotState pivotList[4][4][3][8];
    int pivotCount[4][4][3];
    // Gamete distributions of the two parents by trait phase code and point:
    // the probability of each haplotype (trait allele x 5 + marker allele).
    double gamete[2][4][kGridPoints][10];
    // (Flat, stride the number of points: child c's states from
    // c x kMaxTraitStates; the sums by informative child, father phase code
    // and haplotype.)
    double weight[kMaxChildren * kMaxTraitStates * kGridPoints];
    double fatherSum[kMaxChildren * 4 * 10 * kGridPoints];
    // The haplotypes a phased genotype passes, by trait phase code and marker
    // genotype of the genotype table `gameteTable` (of gameteGenotypes
    // genotypes): h[0] and h[2] whole (weight 1/2 (1 - theta) each), h[1] and
    // h[3] recombinant (1/2 theta); mask has a bit per haplotype passed.
    struct Gamete {
        int h[4];
        uint32_t mask;
    };
    Gamete gametes[4][kMaxMarkerGenotypes];
    const int32_t* gameteTable = nullptr;
    int gameteGenotypes = 0;
};

// The context of one InitLinkage call.
struct LinkageRun {
    SegrRun segr;
    LinkageGrid grid;
    HaplotypePairTable pairTable;
    int kind = 0;          // linkage kind 0..4
    int alleles = 2;       // A
    int genotypes = 3;     // G
    int parameters = 7;    // L
    int gridParameters = 7;  // slots the grid search handles
    int firstExtraSlot = 0;
    int lastExtraSlot = 0;
    int32_t extraFlags[kLinkSlots] = {};
    double linkedAlleleFreq = 0.5;
    double valueCorrection[3][3] = {};  // [unlinked genotype][linked genotype]
    // The registered linkage arrays.
    double* linkValues = nullptr;
    double* linkSteps = nullptr;
    double* linkLower = nullptr;
    double* linkUpper = nullptr;
    int32_t* linkFlags = nullptr;
    // Member tables of the current pedigree: memberTable[a][member - 1] (a the
    // unlinked genotype in kind 3, else 0).
    std::vector<double*> memberTable[3];
    TablePool pool;
    std::vector<double> pedigreeNormaliser;  // per pedigree, log; empty until needed
    MostLikelyTables mostLikely;             // kind 4
    // Scratch of the convolution, allocated once.
    std::unique_ptr<TransmissionCache> cache;
    PedigreeCursor& cursor() { return segr.cursor; }
};

// Sets a run up over the registered sample and marker tables: its settings,
// every table sized once from the sample, the segregation run and, for kind 4,
// the unlinked genotypes. False when storage cannot be had.
bool OpenLinkageRun(LinkageRun& run, int kind, int genotypeCount, int L, double* values, double* steps,
                    double* lowerLimits, double* upperLimits, int32_t* flags, int P, int N);

// Turns point s of the grid into recombination fractions and founder state
// probabilities; false when the point is rejected (a negative frequency).
bool BuildLinkagePoint(LinkageRun& run, int s);
// The log of every pedigree's assortative normaliser; false when one is too
// small.
bool ComputePedigreeNormalisers(LinkageRun& run);
// Fills pointLnL and pointFailed for the prepared points.
void LinkagePointLikelihoods(LinkageRun& run);
// The two-gene kinds' corrections from slots 11 to 17; false when a slot
// leaves its limits.
bool SetLinkageParameters(LinkageRun& run);
// The convolution of the run's kind for the cursor's pedigree from marker
// family `family`: r[s] per point, the failure value where it failed.
void LinkageConvolution(LinkageRun& run, int32_t family, double* r);
void TwoGeneConvolution(LinkageRun& run, int32_t family, double* r);
void TwoGeneFixedConvolution(LinkageRun& run, int32_t family, double* r);

// One sweep of the pattern search over the segregation slots 0..n-1 and the
// run's extra linkage slots, from the given log-likelihood; the number of
// slots still estimated, or -1 when stopped.
int SweepSegrParameters(LinkageRun& run, int n, float contractionFactor, float tolerance, int mode,
                        const Likelihood& likelihood, OptimProgressFn progress, void* userData, double start,
                        int32_t* status);
// The likelihood of the sweep: the current segregation and linkage point.
void LinkageSegrLikelihood(LinkageRun& run);

// The grid search shared by both linkage exports: exploration of every
// estimated slot in batches of up to 20 points, a line search of 20 points
// along the improving direction, and the move to the better of the two.
struct GridSearch {
    LinkageGrid* grid = nullptr;
    double* values = nullptr;
    double* steps = nullptr;
    double* lower = nullptr;
    double* upper = nullptr;
    int32_t* flags = nullptr;
    int L = 0;
    bool markerPair = false;          // the marker-pair search's differences
    bool keepStepsWhenStuck = false;  // kind 2: steps keep their size
    double lineLength = 4.0;
    int iterationLimit = 0;
    int32_t* status = nullptr;
    std::function<bool(int)> build;       // prepares grid point s; false: rejected
    std::function<void()> evaluate;       // fills pointLnL of the prepared points
    std::function<int(double&)> sweep;    // after each iteration (may be empty): -1 stop, else slots left
    std::function<void(double, int)> report;  // log-likelihood and iteration code to the caller
};
// 0 finished, 1 stopped, 2 likelihood not computable.
int RunGridSearch(GridSearch& search);

// Entry checks of both exports. A genotype table of A alleles (1..5) with
// G = A(A+1)/2 genotypes, exactly A of them homozygous, every allele below A.
bool GenotypeTableValid(const int32_t* table, int A, int G);
// The unmasked pedigrees fit the tables (at most 60 members, records of at
// most 15 children that end in a final record) and every genotype index that
// their marker rows list lies below G; also the second marker's rows when
// given.
bool MarkerSampleValid(const int32_t* first, int32_t* const* pairs, char* const* offspring, int G,
                       int32_t* const* pairs2 = nullptr, char* const* offspring2 = nullptr, int G2 = 0);

// Marker pair: the standardised disequilibria D' of slots 11 + 4s + t of `in`
// as positions of the haplotype frequencies between their bounds in `out`, and
// back (slots 0 to 10 copied); 0 when the frequencies cannot be valid. A
// position whose bounds coincide is 0, and so is a D' whose Dmax is 0.
int DisequilibriumToPositions(int A1, int A2, int L, double* out, const double* in);
int PositionsToDisequilibrium(int A1, int A2, int L, const double* in, double* out);
// The haplotype frequencies H[s][t] of the allele frequencies and positions
// of a marker-pair parameter vector.
void MarkerPairHaplotypeFrequencies(int A1, int A2, const double* x, double (&H)[5][5]);

// A test hook: the n-th allocation of the linkage exports from now on fails
// (0 none); returns the count that was left (0 once the failure happened).
int FailLinkageAllocationAfter(int n);
// True when the next allocation is to fail (counts the hook down).
bool LinkageAllocationFails();

// A new run context of an export, or null when it cannot be allocated.
template <typename Run>
std::unique_ptr<Run> NewLinkageRun() {
    if (LinkageAllocationFails()) return nullptr;
    try {
        return std::make_unique<Run>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Registers the first marker's kernel arrays and points the run state's log-likelihood
// output at the caller's value, or at one of its own while the export runs: the run
// state never keeps a pointer to a value that is gone.
class MarkerRunScope {
public:
    MarkerRunScope(int32_t* firstFamily, int32_t** parentPairs, char** offspringGenotypes, int32_t* genotypeAlleles,
                   double* lnL) {
        rs.markerFirstFamily = firstFamily;
        rs.markerParentPairs = parentPairs;
        rs.markerOffspringGenotypes = offspringGenotypes;
        rs.markerGenotypeAlleles = genotypeAlleles;
        rs.lnLOut = lnL != nullptr ? lnL : &m_ownLnL;
    }
    ~MarkerRunScope() {
        if (rs.lnLOut == &m_ownLnL) rs.lnLOut = nullptr;
    }
    MarkerRunScope(const MarkerRunScope&) = delete;
    MarkerRunScope& operator=(const MarkerRunScope&) = delete;

private:
    double m_ownLnL = 0.0;
};

}  // namespace vesku
