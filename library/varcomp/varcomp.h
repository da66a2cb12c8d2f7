// The variance-component run: the trait values of a pedigree (or of a nuclear
// family) are one draw from a multivariate normal whose covariance is built
// from seven variance components and from how the members are related.
//
// Everything one export needs beyond the setters' run state lives in one
// VarCompRun, owned by the export's scope (VarCompScope) and reachable from the
// likelihood callbacks through rs.varComp while the export runs. Work matrices
// are allocated once per run; an evaluation allocates nothing.
#pragma once

#include <cstdint>

#include <vector>

#include "library/interface/family_record.h"
#include "library/interface/runstate.h"

namespace vesku {

// Parameter slots of the univariate runs (60-slot parameter set).
enum VcSlot : int {
    kVcMean = 0,  // both sexes; +1 males, +2 females
    kVcMeanMale = 1,
    kVcMeanFemale = 2,
    kVcAdditive = 3,  // the seven components: slot kVcAdditive + component
    kVcSpouse = 4,
    kVcHousehold = 5,
    kVcSibling = 6,
    kVcResidual = 7,
    kVcTwin = 8,
    kVcDominance = 9,
    kVcIntercept = 10,        // multiple-covariate mean: both, males, females
    kVcCovariateCoef = 13,    // covariate j (0..4): 13 + 3j, both/males/females
    kVcLinear = 28,           // single covariate: linear coefficient triple
    kVcQuadratic = 31,        // quadratic coefficient triple
    kVcBreakPoint = 34,       // break point triple
    kVcPpCoefficient = 10,    // principal phenotype: coefficients of traits 0..9
    kVcPpTraitId = 20,        // principal phenotype: trait identifiers (not read)
    kVcSharingOut = 50,       // sharing proportions written back, 50..56
};

// The seven components, in slot order.
enum VcComponent : int {
    kCompAdditive = 0,
    kCompSpouse = 1,
    kCompHousehold = 2,
    kCompSibling = 3,
    kCompResidual = 4,
    kCompTwin = 5,
    kCompDominance = 6,
    kComponentCount = 7,
};

// Slots of the bivariate run (30-slot set): one cross-trait correlation per
// component, slot = component.
enum VcBivarSlot : int {
    kBvAdditive = 0,
    kBvSpouse = 1,
    kBvHousehold = 2,
    kBvSibling = 3,
    kBvResidual = 4,
    kBvTwin = 5,
    kBvDominance = 6,
    kBvSlotCount = 7,
};

// Model codes and settings as the variance-component code reads them.
enum VcModelCode : int {
    kVcUnivariate = 9,
    kVcUnivariateErrors = 10,
    kVcBivariate = 11,
    kVcPrincipalPhenotype = 14,
    kVcQuasi = 15,
    kVcQuasiBivariate = 17,
};
enum VcTotalVarianceMode : int { kVcEqual = 0, kVcAdditEffects = 1 };
enum VcSampleUnit : int { kVcPedigrees = 0 };  // any other value: nuclear families

// Capacities: units of at most 60 members (30 in the bivariate model, whose
// matrix has two rows a member); at most 5 covariate rows; 10 traits.
inline constexpr int kVcMaxUnit = 60;
inline constexpr int kVcMaxBivarUnit = 30;
inline constexpr int kVcMaxCovariateRows = 5;
inline constexpr int kVcMaxTraits = 10;
// The program's normal density constant (1 / sqrt(2 pi), seven digits).
inline constexpr double kVcNormalConstant = 0.3989423;

// The two traits' ratios of the bivariate model, filled once per run from the
// univariate estimate vectors.
struct BivariateRatios {
    double V[2];          // total variance
    double L[2];          // ln(normal constant / sd)
    double S[2];          // 1 / sd
    double additive[2];   // a_t
    double dominance[2];  // d_t
    double residual[2];   // e_t
    double spouse[2];     // p_t
    double household[2];  // h_t
    double sibship[2];    // b_t
    double twin[2];       // m_t
    double spouseCorr[2];
    double parentOffspringCorr[2];
    double sibCorr[2];
    double mzExtra[2];
    double baseDiagonal[2];
    // Cross factors.
    double aBar, dBar, eBar, pBar, hBar, bBar, mBar;
    double sigmaP, sigmaH, sigmaB, sigmaM;
};

// Slots of the quasi model beyond the univariate layout.
inline constexpr int kVcAffectionLevel = 9;       // code 15: trait value from which a member is affected
inline constexpr int kVcLiabilityThreshold = 44;  // code 15: threshold of the liability
// Members of one pedigree in the pairwise models (relation-code table).
inline constexpr int kQuasiMaxMembers = 30;
// The affection status of a member whose value is missing (the missing code
// as an integer).
inline constexpr int32_t kMissingStatus = 100000000;
inline constexpr int32_t kQuantitativeStatus = -1;

// State of the quasi-variance-component runs (codes 15 and 17): the second
// parameter vector that the progress reports show, the affection statuses,
// the liability thresholds and centre, and the pair tables of one evaluation.
struct QuasiRun {
    double second[kMaxSlots] = {};  // the derived (shown) parameter vector
    std::vector<int32_t> status;    // affectionStatus, per individual (+1)
    std::vector<int32_t> status2;   // affectionStatus2 (code 17)
    bool affection = false;         // code 15 in affection-status mode
    double liabilityThreshold = 0.0;
    double liabilityThreshold2 = 0.0;
    double liabilityCentre = 0.0;
    double pairTotalVariance = 0.0;  // V
    double relationSd[6] = {};
    double relationResidual[6] = {};
    int32_t relationCodes[kQuasiMaxMembers][kQuasiMaxMembers] = {};
    int32_t measuredList[kQuasiMaxMembers] = {};
    double precisionScale[kQuasiMaxMembers] = {};
};

// The latent-factor model of the quasi model's standard errors: residual
// sds, the pseudo-gene's genotype effect, the scales of the three-level
// shared effects and their level counts.
struct LatentFields {
    double residualSd = 0.0;
    double twinResidualSd = 0.0;
    double genotypeEffect = 0.0;
    double householdScale = 0.0;
    double spouseScale = 0.0;
    double sibScale = 0.0;
    double dzTwinScale = 0.0;
    double mzTwinScale = 0.0;
    // Level counts: spouse, household, sibling, DZ twin, MZ twin; the
    // pseudo-gene switch; mating types; orderings of the current mating type.
    int32_t gridSize[8] = {3, 3, 3, 3, 3, 3, 6, 2};
    int32_t genotypeCount = 3;
    // Probability of a child's genotype given its parents' (first parent,
    // second parent, child): the Mendelian table.
    double transmission[3][3][3] = {};
};

// The pair densities of the bivariate quasi model, by the shared flags.
enum class PairDensityKind { kBasic, kTwin, kHousehold, kHouseholdTwin };

// The bivariate quasi model (code 17): each trait's six components (divided
// by their sharing proportions), the shares of one evaluation, the relation
// tables and the loadings.
struct QuasiBivar {
    double C[2][6] = {};  // bivariateComponents
    double T[2] = {};     // bivariateComponentTotal
    int32_t householdShared = 0;
    int32_t twinShared = 0;
    PairDensityKind density = PairDensityKind::kBasic;
    bool affection[2] = {false, false};  // which traits are affection statuses
    double rho[6] = {};  // trait 1's shared proportion, signed
    double nu[6] = {};   // trait 2's shared proportion
    double Q[2][6] = {}, W[2][6] = {}, R[2][6] = {};
    double q[2][6] = {}, w[2][6] = {};  // loadings (trait 1's w signed)
    double lambdaE[2] = {}, lambdaB[2] = {}, lambdaH[2] = {}, lambdaM[2] = {};
};

// The triangle series: the likelihoods' covariance tables and the third
// trait, and work matrices for up to three trait blocks of 30 members.
inline constexpr int kTriangleStride = 90;
struct TriangleState {
    int32_t pairUsesThirdTrait = 0;
    const float* thirdTraitValues = nullptr;
    // Within-trait values of blocks 1, 2, 3: spouses, parent and offspring,
    // siblings, MZ-twin extra.
    double within[3][4] = {};
    double M[kTriangleStride * kTriangleStride] = {};
    double L[kTriangleStride * kTriangleStride] = {};
    double y[kTriangleStride] = {};
    int32_t keep[kTriangleStride] = {};
};

// Everything a variance-component export owns for its call.
struct VarCompRun {
    double sharing[kComponentCount] = {};  // sharingProportions
    // Work matrices of one unit: R (rows of kVcMaxUnit), its factor, the
    // residuals and the rows kept.
    double R[kVcMaxUnit * kVcMaxUnit] = {};
    double factor[kVcMaxUnit * kVcMaxUnit] = {};
    double residual[kVcMaxUnit] = {};
    int32_t kept[kVcMaxUnit] = {};
    int32_t unitMember[kVcMaxUnit] = {};  // unit row -> member index within the pedigree (0-based)
    double covariateSlope[2] = {};
    double covariateShape[2] = {};
    // Bivariate model.
    BivariateRatios bivar{};
    const double* trait1Estimates = nullptr;
    const double* trait2Estimates = nullptr;
    // Principal phenotype.
    double startValue[10] = {}, startStep[10] = {};
    int32_t startFlag[10] = {};
    double coefficient[kVcMaxTraits] = {}, coefficientStep[kVcMaxTraits] = {};
    int32_t coefficientFlag[kVcMaxTraits] = {};
    double coefficientLower[kVcMaxTraits] = {}, coefficientUpper[kVcMaxTraits] = {};
    // The caller's 60-slot vectors, which the principal phenotype swaps with
    // the coefficient vectors.
    double* callerValues = nullptr;
    double* callerSteps = nullptr;
    int32_t* callerFlags = nullptr;
    double* callerLower = nullptr;
    double* callerUpper = nullptr;
    // Quasi-variance-component models.
    QuasiRun quasi;
    LatentFields latent;
    QuasiBivar qbivar;
    TriangleState triangle;
};

// A component divided by its sharing proportion; 0 when the proportion is not
// positive (no measured pair of that kind exists, so the ratio reaches only
// rows that are removed).
inline double PerShare(double c, double w) { return w > 0.0 ? c / w : 0.0; }

// The twin code of individual i (0 when the run has no twin codes).
inline int32_t TwinCode(int32_t i) { return rs.twinCodes != nullptr ? rs.twinCodes[i] : 0; }

// True when every member of the record is a member of a pedigree of n
// members (1..n) and the record fits a unit.
bool RecordInRange(const NuclearFamilyRecord& rec, int n);

// Makes a VarCompRun for the export's call and points rs.varComp at it; the
// destructor puts the previous pointer back and frees the run.
class VarCompScope {
public:
    VarCompScope();
    ~VarCompScope();
    VarCompScope(const VarCompScope&) = delete;
    VarCompScope& operator=(const VarCompScope&) = delete;
    // False when the run could not be allocated (the export then returns 1).
    bool ok() const { return m_run != nullptr; }
    VarCompRun& run() { return *m_run; }

private:
    VarCompRun* m_run = nullptr;
    VarCompRun* m_outer = nullptr;
};

// Measures how widely the spouse, household, sibling and twin components are
// spread over the measured members (sample unit and twins setting of the run);
// writes run.sharing. A zero denominator stores 0.0.
void ComputeSharingProportions(VarCompRun& run);

// First steps of VarianceComponent, VarianceCompErr and PrincipalPhenotype:
// lnL output, relative pairs, twin variance cleared when twin terms are off,
// sex-specific slots tied when the sex effect is 0 (for the principal
// phenotype only the mean triple), the principal phenotype's own step
// (coefficient slots untied and unestimated), twin codes, sharing proportions.
void VarCompFirstSteps(VarCompRun& run, double* lnLOut, int32_t* relativePairCounts,
                       RelativePair** relativePairLists, int32_t* twinCodes, bool principalPhenotype);

// Likelihood of the univariate runs (a LikelihoodFn): rs.currentLnL = the sum
// over the units of the multivariate normal log-densities of the measured
// members' deviations, -1e18 when it cannot be computed (an estimated slot
// outside its limits, a total variance <= 0, a unit over capacity, a relative
// pair outside its pedigree, a matrix that is not positive definite). A first
// argument >= 0 marks pedigrees without a measured member in luk.
void VarCompLikelihood(int32_t evaluation, int32_t, int32_t);

// Expected trait value of a member from the single covariate, and from the
// covariate rows of the multiple-covariate mean.
double CovariateTraitMean(float covariate, int sex);
double CovariateMatrixTraitMean(int sex, int count, const float* covariates);
// The expected value of individual i as the run defines it.
double ExpectedTraitValue(int i);

// Objective of the principal phenotype's second pass (a LikelihoodFn): the
// share of the maximised component in a fit of the standardised combination.
void PrincipalPhenotypeLikelihood(int32_t, int32_t, int32_t);

// Fills run.bivar from the two estimate vectors (and the run's settings).
void ComputeBivariateRatios(VarCompRun& run, const double* trait1, const double* trait2);

// Likelihood of the bivariate model (a LikelihoodFn): the joint log-density of
// both traits' standardised residuals, -1e18 when it cannot be computed.
void VCBivarLikelihood(int32_t evaluation, int32_t, int32_t);

// Log-density kernel of one unit: factors the leading m x m block of run.R
// (rows of kVcMaxUnit; R itself is left as it was) into run.factor by
// Cholesky and gives r' R^-1 r in *quad and ln det R in *logDet. False when R
// is not positive definite (a pivot at or below the matrix routines' pivot
// limit 1e-10), or its determinant is at or below 1e-35 or above the product
// of its diagonal plus 1e-35.
bool UnitQuadratic(VarCompRun& run, int m, const double* r, double* quad, double* logDet);

// Step 1 of the univariate likelihood, shared by the quasi likelihoods: links
// of fixed slots, break points held in the covariate range, and false when an
// estimated slot lies outside its limits.
bool VcParameterPass();
// Step 3: slopes, shapes and centring values of the single-covariate mean.
void VcCovariateState(VarCompRun& run);

// ---------------------------------------------------------------------------
// Quasi-variance-component model (code 15): pairwise composite likelihood.

// Likelihood of one member's observation given its deviation x: 1 for a
// missing value or status; the normal density of variance v for status -1;
// the probability below (status 0) or above (other statuses) the trait's
// liability threshold, centred by the liability centre. trait 1 selects the
// second trait's threshold.
double PhenotypeLikelihood(const QuasiRun& q, double x, int32_t status, double v, int trait);
// The quasi likelihood (a LikelihoodFn) of the fit.
void QuasiVCLikelihood(int32_t, int32_t, int32_t);
// One pedigree's pair sum divided by its measured members less one (0 with
// fewer than two); -1e18 when it cannot be computed.
double PairwisePedigreeLikelihood(VarCompRun& run, int p, int N);
// Pair log-likelihoods given the relation code, or the normalised precision
// element rho and the members' precision scales a and b.
double RelationPairLikelihood(const QuasiRun& q, double x1, double x2, int32_t s1, int32_t s2, int code);
double PrecisionPairLikelihood(const QuasiRun& q, double x1, double x2, int32_t s1, int32_t s2, double rho,
                               double a, double b);
// Fills the status vector for code 15 (per individual; quantitative -1);
// false when it cannot be allocated.
bool BuildAffectionStatus(QuasiRun& q, bool affection);

}  // namespace vesku
