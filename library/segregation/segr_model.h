// The major-gene segregation model: the quantities that the parameter mapping
// derives from a parameter vector (read by every peeling routine), and the
// routines that derive them, peel a pedigree and give genotype means.
//
// Genotypes are indexed 0 (A1A1), 1 (A1A2), 2 (A2A2) in every table; sex index
// 0 means males (or both sexes without a sex effect), 1 females. Members of the
// current pedigree are numbered from 1 in the nuclear-family records and are
// column member-1 of a cursor's `genotypeWeight`.
//
// Everything a segregation run computes lives in its run context (`SegrRun`),
// owned by the export's scope: the model quantities, the per-member and
// per-pedigree tables and the list of members integrated over. The routines
// take what they read as arguments; the registered arrays and settings stay in
// the library's run state `rs`, which the setters fill.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/interface/runstate.h"

namespace vesku {

// Parameter slots of the segregation model (30 slots; the two-trait models
// have 60, the second block 30 higher with the exceptions named below).
enum SegrSlot : int {
    kSlotP = 0,            // A1 frequency (arbitrary distribution: A1A1 frequency)
    kSlotP2 = 1,           // arbitrary distribution: A1A2 frequency
    kSlotMean1 = 2,        // genotype means, males or both sexes: A1A1, A1A2, A2A2
    kSlotMean2 = 3,
    kSlotMean3 = 4,
    kSlotFemaleMean1 = 5,  // genotype means of females
    kSlotFemaleMean2 = 6,
    kSlotFemaleMean3 = 7,
    kSlotVar1 = 8,         // residual variance by genotype
    kSlotVar2 = 9,
    kSlotVar3 = 10,
    kSlotAssort = 11,      // assortative mating coefficient
    kSlotSpouse = 12,      // residual coefficients; Pi model: probability, thresholds
    kSlotParentOffspring = 13,
    kSlotSib = 14,
    kSlotPiProbability = 12,
    kSlotPiLow = 13,
    kSlotPiHigh = 14,
    kSlotSlopeMale1 = 15,  // linear covariate coefficients by genotype, males or both
    kSlotSlopeFemale1 = 18,
    kSlotBreakMale1 = 21,  // break points or square coefficients, males or both
    kSlotBreakFemale1 = 24,
    kSlotTransmission1 = 27,  // probability that A1A1, A1A2, A2A2 transmits A1
    kSlotTransmission2 = 28,
    kSlotTransmission3 = 29,
    kSlotMzTwin = 27,  // marker model: twin coefficients
    kSlotDzTwin = 28,
    kSegrSlots = 30,
    kSlotTrait2 = 30,          // offset of the second block
    kSlotSelfCorrelation = 30,  // two-trait models: correlation of a member's two values
    kSlotRecombination = 31,    // two-locus model
    kSlotDisequilibrium = 57,   // two-locus model: standardized disequilibrium
    kTwoTraitSlots = 60,
};

// The link of a held slot: a slot number (0 or more) = the slot whose value it
// copies; or one of these.
enum SegrLink : int32_t {
    kLinkAdditive = -1,  // a middle slot takes the mean of its neighbours; elsewhere no link
    kLinkHeld = -2,      // the value stays as given
    kLinkComputed = -3,  // a transmission probability the mapping derives
};

// A pedigree convolution's failure value, and the test for it. Callers must test
// for this value (at or above 1e17), not for "above 0": a pedigree's genuine
// log-likelihood is positive whenever its densities exceed 1 (small variances).
inline constexpr double kConvolutionFailure = 1e18;
inline bool IsConvolutionFailure(double result) { return result >= 1e17; }

// Capacities of the peeling work tables.
inline constexpr int kMaxPedigreeMembers = 60;  // genotypeWeight columns, residual matrices
inline constexpr int kMaxBivariateMembers = 30;  // two matrix rows per member
inline constexpr int kMaxChildren = 15;          // children of one nuclear-family record
// Number of intervals of the AMF_Int correction.
inline constexpr int kIntervalCount = 3;

// One two-locus haplotype pair: locus-1 and locus-2 alleles (1 or 2) of the
// first haplotype, then of the second.
struct HaplotypePair {
    int32_t a1 = 1;
    int32_t b1 = 1;
    int32_t a2 = 1;
    int32_t b2 = 1;
};

struct SegrModelState {
    double genotypeFreq[3] = {0.25, 0.5, 0.25};
    double genotypeVar[3] = {1.0, 1.0, 1.0};
    double invSd[3] = {1.0, 1.0, 1.0};
    double densityFactor[3] = {0.3989423, 0.3989423, 0.3989423};
    double halfInvVar[3] = {0.5, 0.5, 0.5};
    double covSlope[3][2] = {};
    double covBreak[3][2] = {};  // break point (types 3, 4) or square coefficient (type 2)

    double assortCoef = 0.0;
    double spouseCorr = 0.0;
    double parentOffspringCorr = 0.0;
    double sibCorr = 0.0;
    double mzTwinCorr = 0.0;  // marker model
    double dzTwinCorr = 0.0;
    double crossTraitCorr = 0.0;  // bivariate
    double recombination = 0.0;

    // Two-locus genotype frequencies: A1B1/A1B1, A1B1/A1B2, A1B2/A1B2, A1B1/A2B1,
    // A1B1/A2B2 (coupling), A1B2/A2B2, A2B1/A2B1, A2B1/A2B2, A2B2/A2B2, A1B2/A2B1.
    double twoLocusFreq[10] = {};

    // Second trait of the bivariate model.
    double trait2GenotypeVar[3] = {1.0, 1.0, 1.0};
    double trait2InvSd[3] = {1.0, 1.0, 1.0};
    double trait2DensityFactor[3] = {0.3989423, 0.3989423, 0.3989423};
    double trait2HalfInvVar[3] = {0.5, 0.5, 0.5};
    double trait2CovSlope[3][2] = {};
    double trait2CovBreak[3][2] = {};
    double trait2AssortCoef = 0.0;
    double trait2SpouseCorr = 0.0;
    double trait2ParentOffspringCorr = 0.0;
    double trait2SibCorr = 0.0;
    double trait2MatingWeight[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};

    // Ascertainment constants: Pi model probability and thresholds; for AMF_PP,
    // AMF_Int and AMF_Net the mean (low) and standard deviation (pi) of the
    // counted trait values.
    double ascertainPi = 0.0;
    double ascertainLow = 0.0;
    double ascertainHigh = 0.0;
    double ascertainProb[3][2] = {};        // Pi model, by genotype and sex
    double ascertainComplement[3][2] = {};  // 1 - ascertainProb
    double intervalMean[kIntervalCount] = {};
    double intervalShare[kIntervalCount] = {};

    // Mating weights [first parent genotype][second parent genotype]; in the
    // two-trait models the product of both traits' weights. The two-locus form
    // reads the first trait's own weights by locus-1 genotypes and the second
    // trait's by locus-2 genotypes.
    double matingWeight[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    double trait1MatingWeight[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    // Probability of a child's genotype given its parents': transmission[a][b][c],
    // a first parent, b second parent, c child. Mendelian unless the
    // transmission code rebuilds it.
    double transmission[3][3][3] = {};

    SegrModelState() { SetMendelianTransmission(); }
    // Fills transmission with the Mendelian table.
    void SetMendelianTransmission();
};

// Pi model: the probability that a member with the measured (first-trait) value y got
// ascertained: 0 at or below the lower bound, ascertainPi above the upper, linear between
// (0 when the range is degenerate; a parent's tolerance is tighter).
inline double PiAscertainment(const SegrModelState& segr, double y, bool parent) {
    const double lower = segr.ascertainLow;
    const double upper = segr.ascertainHigh;
    const double range = upper - lower;
    if (y > upper) return segr.ascertainPi;
    if (y <= lower) return 0.0;
    if (parent ? range <= 1e-10 : range < 1e-7) return 0.0;
    return (y - lower) * segr.ascertainPi / range;
}

// The pedigree a peeling routine works on: its index, first member, size and
// the range of its records in ncv, and its members' genotype weights (the
// founder frequency, 1.0 for a non-founder, 0 to exclude a genotype; pivots'
// rows are peeled).
struct PedigreeCursor {
    int32_t IS = 0;             // 0-based pedigree index
    int32_t pedigreeStart = 0;  // ins[IS+1]
    int32_t pedigreeSize = 0;   // ins[IS+2] - ins[IS+1]
    int32_t KST = 0;            // icvl[IS+1], the next record
    int32_t KSTM = 0;           // icvl[IS+2]
    double genotypeWeight[3][kMaxPedigreeMembers] = {};

    // Selects pedigree k of the registered arrays; false when it does not fit
    // the work tables.
    bool Select(int k);
    // Genotype weights of the selected pedigree's members under the model's
    // founder frequencies; false when the pedigree does not fit.
    bool FillGenotypeWeights(const SegrModelState& model);
};

// The nuclear-family record at a cursor, read and checked once for every peeling
// routine: count, the final flag of a negative pivot, pivot p, parents f and s,
// the m children, the pivot's role (0 first parent, 1 second, 2 a child) and,
// for a child pivot, its place among the children.
struct PeelRecord {
    int count = 0, m = 0;
    bool final = false;
    int p = 0, f = 0, s = 0;
    const int32_t* kids = nullptr;
    int pivotRole = 0, pivotChild = -1;
};

// False for a malformed record: too many children, one reaching past the
// pedigree's records, a member outside 1..size, or a child pivot missing from
// the children. Nothing is indexed with a record before this check.
inline bool ReadPeelRecord(const int32_t* ncv, const PedigreeCursor& cursor, int size, PeelRecord& r) {
    const int32_t* rec = ncv + cursor.KST;
    r.count = rec[0];
    r.m = r.count - 2;
    if (r.m < 0 || r.m > kMaxChildren || cursor.KST + r.count + 2 > cursor.KSTM) return false;
    r.final = rec[1] < 0;
    r.p = rec[1] < 0 ? -rec[1] : rec[1];
    r.f = rec[2];
    r.s = rec[3];
    r.kids = rec + 4;
    if (r.f < 1 || r.f > size || r.s < 1 || r.s > size) return false;
    r.pivotRole = r.p == r.f ? 0 : (r.p == r.s ? 1 : 2);
    r.pivotChild = -1;
    for (int j = 0; j < r.m; ++j) {
        if (r.kids[j] < 1 || r.kids[j] > size) return false;
        if (r.pivotRole == 2 && r.kids[j] == r.p && r.pivotChild < 0) r.pivotChild = j;
    }
    return r.pivotRole != 2 || r.pivotChild >= 0;
}

// How a walk over a pedigree's records ended: every record peeled with the final one
// last, a record malformed or its work failed, or the records ran out before the final.
enum class PeelEnd { Done, Failed, NotFinal };

// The loop every peeling routine shares: reads and checks each record of the cursor's
// pedigree, hands it to work (false: the pedigree fails) and moves the cursor past it.
template <class Work>
PeelEnd ForEachPeelRecord(const int32_t* ncv, PedigreeCursor& cursor, int size, Work&& work) {
    bool lastFinal = false;
    while (cursor.KST < cursor.KSTM) {
        PeelRecord rec;
        if (!ReadPeelRecord(ncv, cursor, size, rec)) return PeelEnd::Failed;
        if (!work(rec)) return PeelEnd::Failed;
        cursor.KST += rec.count + 2;
        lastFinal = rec.final;
    }
    return lastFinal ? PeelEnd::Done : PeelEnd::NotFinal;
}

// Rows of the residual stage's work matrices (two per member in the bivariate model).
inline constexpr int kResidualRows = 60;

// The work matrices of the residual correlation stage: the precision pattern
// of a pedigree's measured members, its inverse scaled to a correlation
// matrix, that matrix's inverse (rows of kResidualRows doubles), and per row
// the member and the trait it stands for.
struct ResidualWork {
    std::vector<double> built, inverse, corrInverse;
    int rowMember[kResidualRows] = {};
    int rowTrait[kResidualRows] = {};
    bool Ready() const { return built.size() == static_cast<size_t>(kResidualRows) * kResidualRows; }
};

// The context of one segregation run, owned by the export's scope: the model
// that the mapping derives, the per-member residual factors and per-pedigree
// normalisations, the list of members integrated over under AMF_Int and
// AMF_Net (its one owner), the likelihood's pedigree cursor and the residual
// stage's work matrices. When the run
// ends, members still marked in the list get the missing code in both halves
// of the trait vector.
// The table-driven exponential of the two-locus convolution: e^-k for k =
// 0..20 and e^(k/100) for k = 0..100, interpolated (relative error about 1e-5).
struct ExpTables {
    double intPart[21];
    double fracPart[101];
    ExpTables();
    double Exp(double x) const;
};

// Work storage of the two-locus convolution (genotypic distribution 2), one per
// Bivariate run: a pool of ten-double weight vectors handed to a pedigree's
// founders and pivots, each member's vector (none = -1), and the table-driven
// exponential.
struct TwoLocusStore {
    double pool[kMaxPedigreeMembers][10] = {};
    int32_t vectorOf[kMaxPedigreeMembers] = {};
    ExpTables exp;
};

class SegrRun {
public:
    SegrModelState model;
    std::vector<double> residualScale;        // per member (two-trait runs: both traits)
    double* trait2ResidualScale = nullptr;    // two-trait runs: the second half of residualScale
    std::vector<double> pedigreeNormalisation;  // per pedigree
    double normalisationSum = 0.0;
    double secondNormalisationSum = 0.0;
    std::vector<int32_t> integrationMember;   // per member; empty unless AMF_Int or AMF_Net
    PedigreeCursor cursor;
    ResidualWork residualWork;
    // Two-locus runs only (allocated by Bivariate); null otherwise.
    std::unique_ptr<TwoLocusStore> twoLocus;

    SegrRun() = default;
    ~SegrRun();
    SegrRun(const SegrRun&) = delete;
    SegrRun& operator=(const SegrRun&) = delete;

    // The run set-up: the evaluation count to 0, the tables for P pedigrees and
    // `memberRows` member rows (N; 2N for the two-trait models), the Mendelian
    // transmission table, and under AMF_Int and AMF_Net the integration list.
    // False when storage cannot be had (nothing is then computed).
    bool Open(int P, int N, int memberRows);
    bool Open(int P, int N) { return Open(P, N, N); }

    int32_t* Integration() { return integrationMember.empty() ? nullptr : integrationMember.data(); }
    const int32_t* Integration() const { return integrationMember.empty() ? nullptr : integrationMember.data(); }

private:
    int m_n = 0;
};

// ---------------------------------------------------------------------------
// Parameter mapping. Work that belongs to the first evaluation of a run (links
// of the female means, ascertainment statistics, the marker model's data edits)
// happens while rs.evaluationCount is 0; `evaluation` is the caller's flag, and
// a negative flag keeps the residual stage from excluding pedigrees. Returns 0
// when the vector is accepted, 1 when it is rejected (the evaluation is then
// -1e18).
int SetSegrParameters(SegrRun& run, int evaluation);
int SetMarkerSegrParameters(SegrRun& run, int evaluation);
void TwoLocusGenotypeFrequencies(SegrModelState& model, double p, double q, double dPrime);

// The residual correlation stage of the mapping (run last by both mappings);
// exposed for the tests. `marker` selects the marker form.
int SetResidualStructure(SegrRun& run, int evaluation, bool marker);
// Whether the model has a residual coefficient (of trait 1; of either trait or
// across them for `twoTraits`) that is not 0.
bool ResidualCorrelated(const SegrModelState& model, bool twoTraits);
// The residual structure of pedigree k alone for a measured set other than the
// data's (the members' values filled in or masked by a correction): keep has
// one entry per member (trait 1), or two blocks of them (trait 1, then trait 2)
// for `twoTraits`. Writes the factors of the pedigree's members and the
// pedigree's log normalisation -0.5 log det C into logNorm (0 without a
// correlated pair); false when the coefficients give no valid matrix.
bool PedigreeResidualStructure(SegrRun& run, int k, const bool* keep, bool twoTraits, double& logNorm);

// ---------------------------------------------------------------------------
// Genotype means (g = 1..3, sex code 1 male, 2 female) of the first and second
// trait at the registered parameter values.
double GenotypeMean(const SegrModelState& model, int g, float x, int sex);
double Trait2GenotypeMean(const SegrModelState& model, int g, float x, int sex);


// Two-locus transmission: fill a record from locus genotypes a, b (1..3) and a
// phase, and the probability that the two parents' records give the child's.
void FillTwoLocusHaplotypes(int a, int b, int phase, HaplotypePair& out);
double TwoLocusTransmission(const HaplotypePair& firstParent, const HaplotypePair& secondParent,
                            const HaplotypePair& child, double theta);

// ---------------------------------------------------------------------------
// Pedigree peeling of the cursor's pedigree (selected and its genotype weights
// filled). Each returns the pedigree's log-likelihood, or kConvolutionFailure,
// and leaves the cursor's weights peeled.
using Convolution = double (*)(const SegrRun& run, PedigreeCursor& cursor);
double PedigreeConvolution(const SegrRun& run, PedigreeCursor& cursor);
double SubstitutedConvolution(const SegrRun& run, PedigreeCursor& cursor);
double IntegrationConvolution(const SegrRun& run, PedigreeCursor& cursor);
double PiModelConvolution(const SegrRun& run, PedigreeCursor& cursor);
double NonAscertainmentConvolution(const SegrRun& run, PedigreeCursor& cursor);
// Records of the cursor's pedigree that end without the final one: shows
// "WRONG CONVOLUTION: IS=... KST=... KSTM=..." and gives the failure value.
double WrongConvolution(const PedigreeCursor& cursor);
// A routine's log-likelihood from how its walk over the records ended.
inline double PeelResult(PeelEnd end, const PedigreeCursor& cursor, double result) {
    if (end == PeelEnd::Failed) return kConvolutionFailure;
    if (end == PeelEnd::NotFinal) return WrongConvolution(cursor);
    return result;
}
// The two-trait forms of PedigreeConvolution (model codes 5 and 8).
double TwoTraitConvolution(const SegrRun& run, PedigreeCursor& cursor);
// The one-locus two-trait forms of SubstitutedConvolution and PiModelConvolution:
// the corrections act on trait 1, the second trait is carried as in
// TwoTraitConvolution. The two-locus form has none (kConvolutionFailure).
double TwoTraitSubstitutedConvolution(const SegrRun& run, PedigreeCursor& cursor);
double TwoTraitPiModelConvolution(const SegrRun& run, PedigreeCursor& cursor);
// Its two-locus form (genotypic distribution 2; needs run.twoLocus).
double TwoLocusConvolution(const SegrRun& run, PedigreeCursor& cursor);
// The two-locus pedigree's total weight without trait values (its
// assortative-mating normalisation); -1.0 when it cannot be computed or is at
// most 1e-17.
double TwoLocusNormalisation(const SegrRun& run, PedigreeCursor& cursor);
// The marker segregation model's convolution: parental pairs and children's
// genotypes from the registered marker tables, from the cursor's first marker
// family on (advanced by one per record), with MZ and DZ twins.
double MarkerConvolution(const SegrRun& run, PedigreeCursor& cursor, int32_t& markerFamily);

// Total weight of the cursor's pedigree's genotype configurations without
// trait terms (sets the cursor's weights and records itself); -1.0 when at
// most 1e-17.
double PeelPedigree(const SegrModelState& model, PedigreeCursor& cursor);

}  // namespace vesku
