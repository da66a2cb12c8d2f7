// The library's run state: everything one run registers through the setters
// and everything the exports, likelihoods and routines of the library share.
// One run at a time; nothing in the library is reentrant. The state is one
// global object, `vesku::rs`; a field keeps its value until a later run
// replaces it. What a run computes (model quantities, per-member and
// per-pedigree tables, member lists) belongs to the run's own context, owned
// by the export's scope (for the segregation family: SegrRun).
#pragma once

#include <atomic>
#include <cstdint>

#include "library/interface/vesku_dll.h"

namespace vesku {

struct VarCompRun;

// A log-likelihood that cannot be computed.
inline constexpr double kFailedLnL = -1e18;
// Parameter slots the maximiser and the standard-error routines support.
inline constexpr int kMaxSlots = 60;

// Ascertainment codes of the model settings (word 2).
enum AscertainmentCode : int32_t {
    kAscNone = 0,
    kAscAmf = 1,
    kAscPiModel = 2,
    kAscAmfPP = 3,
    kAscAmfPP1 = 4,
    kAscAmfInt = 5,
    kAscAmfNet = 6,
};

struct RunState {
    // --- getBuf16 (the caller's arrays, held as pointers) ---
    int32_t* ins = nullptr;        // [P+2]: ins[0] = P, ins[k+1] first member of pedigree k, ins[P+1] = N
    float* dat = nullptr;          // [2N]: trait, then the copy with probands' values missing
    int32_t* ips = nullptr;        // registered, never read
    int32_t* icvl = nullptr;       // [P+2]: icvl[k+1]..icvl[k+2] bound pedigree k's records in ncv
    int32_t* ncv = nullptr;        // NuclearFamilyRecord sequences in peeling order
    int32_t* mmm = nullptr;        // [N]: > 0 for a founder
    float* tdat = nullptr;         // [2N]: covariate, two halves as dat
    int32_t* iProbStat = nullptr;  // [2N]: sex codes (1 male, 2 female), then proband codes
    int32_t* luk = nullptr;        // [P]: 1 = pedigree excluded from every likelihood
    float missingCode = 1e8f;      // a value at or above it is missing
    float* traitMatrix = nullptr;  // float rows of N entries (inputs or outputs by export)
    VarianceDecomposition* varianceDecomposition = nullptr;

    // Second trait of Bivariate, laid out as dat and tdat.
    float* dat2 = nullptr;
    float* tdat2 = nullptr;

    // --- getOptpar (the caller's OptimParameterSet, changed in place) ---
    // The maximiser and the standard-error routines always go through these
    // fields, so a likelihood may swap them for a nested fit and put them back.
    double* values = nullptr;
    double* steps = nullptr;
    double* upperLimits = nullptr;
    double* lowerLimits = nullptr;
    int32_t* estimateFlags = nullptr;  // [60]; the maximiser clears a flag when its slot converges
    char* fixedMarks = nullptr;        // [60]; '*' fixed
    int32_t* links = nullptr;          // [60]; -1 none, else the slot whose value this slot takes
    float tolerance = 1e-6f;
    float contractionFactor = 0.5f;
    float thirdSetting = 1e-21f;  // handed on, never used

    // --- getModel (copies of the ModelSettings words) ---
    int32_t covariateMatrixFlag = 0;   // word 1
    int32_t ascertainment = 0;         // word 2
    int32_t genotypeDistribution = 0;  // word 3 (linkage: the linkage kind)
    int32_t assortativeMating = 0;     // word 4
    int32_t sexEffect = 0;             // word 5
    int32_t covariateType[2] = {0, 0};  // words 6, 7: males (or both sexes), females
    int32_t transmissionCode = 0;      // word 8 (variance components: the sample unit)
    int32_t modelCode = 0;             // word 9
    int32_t modelRows = 0;             // word 10, kept for model codes 14 and 18
    int32_t unusedModelRows = 0;       // word 10 for model codes 9 and 15; nothing reads it
    // Segregation copies (modelOption1 and 2 are also the variance-component copies;
    // SegPredict reads its prediction mode from modelOption3; for model code 14
    // modelOption4 is the slot of the maximised component).
    int32_t modelOption1 = 0;
    int32_t modelOption2 = 0;
    int32_t modelOption3 = 0;
    int32_t modelOption4 = 0;
    // Linkage copies of words 11 to 14.
    int32_t markerAlleleCount = 0;
    int32_t sexSpecificRecombination = 0;
    int32_t interactionMode = 0;  // MarkerLinkage: the second marker's allele count
    int32_t alleleDisequilibrium = 0;
    // Variance-component copies.
    int32_t twinTerms = 0;      // 1 when word 13 is non-zero
    int32_t covariateRows = 0;  // word 14; 0 for model codes 14 and 18
    int32_t mpPriority = 0;     // word 12 for model code 18

    // --- getCovpar (copies) ---
    float covariateMin = 0.0f;
    float covariateMax = 0.0f;
    float quadraticCentring = 0.0f;
    float covariateCentring[3][2] = {};   // by genotype and sex; the segregation mapping may overwrite it
    float covariateDistribution[100] = {};  // relative frequencies of covariate values 0..99
    // Second trait of Bivariate.
    float trait2CovariateMin = 0.0f;
    float trait2CovariateMax = 0.0f;
    float trait2QuadraticCentring = 0.0f;
    float trait2CovariateCentring[3][2] = {};
    float trait2CovariateDistribution[100] = {};

    // --- getError ---
    double* stdErrorOut = nullptr;          // per parameter slot
    double* errorCorrelationOut = nullptr;  // packed lower triangle (0,0), (1,0), (1,1), (2,0) ...

    // --- Evaluation state ---
    double* lnLOut = nullptr;  // the caller's log-likelihood, set by every model export
    double currentLnL = 0.0;   // result of the last likelihood evaluation
    int32_t evaluationCount = 0;
    // --- Maximiser and standard errors ---
    // What the progress callback sees in maximiser mode 2 (60 values and steps).
    double* reportValues = nullptr;
    double* reportSteps = nullptr;
    // 1 while the standard-error routine's restart of the maximiser runs.
    int32_t errorRestartFlag = 0;
    // The export's callback, user data, status word and iteration limit, kept
    // for maximisations that a likelihood starts itself.
    OptimProgressFn nestedProgressFn = nullptr;
    void* nestedUserData = nullptr;
    int32_t* nestedStatusWord = nullptr;
    int32_t nestedIterationLimit = 0;

    // --- Tables registered by the model exports ---
    // Marker tables (marker segregation and linkage).
    int32_t* markerFirstFamily = nullptr;          // NuclearGlobNumber, per pedigree
    int32_t** markerParentPairs = nullptr;         // Spouses rows, per global nuclear family
    char** markerOffspringGenotypes = nullptr;     // MembAsOffspring rows, row i+1 for individual i
    int32_t* markerGenotypeAlleles = nullptr;      // per marker genotype two allele indices
    // Twin codes, per individual (0 none, > 0 monozygotic set, < 0 dizygotic set).
    int32_t* twinCodes = nullptr;
    // Relative pairs of the variance-component runs.
    int32_t* relativePairCounts = nullptr;
    RelativePair** relativePairLists = nullptr;
    // The variance-component run of the export in progress (owned by its
    // scope; null outside the variance-component exports).
    VarCompRun* varComp = nullptr;
};

// The run state of the loaded library.
extern RunState rs;

// The status word is written by another thread (Cancel); it is read and
// written through an atomic view. A null status word reads as 0.
inline int32_t ReadStatus(int32_t* status) {
    if (status == nullptr) return 0;
    return std::atomic_ref<int32_t>(*status).load(std::memory_order_relaxed);
}
inline void WriteStatus(int32_t* status, int32_t value) {
    if (status != nullptr) std::atomic_ref<int32_t>(*status).store(value, std::memory_order_relaxed);
}

}  // namespace vesku
