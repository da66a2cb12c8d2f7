// The simulation engine: draws one replicate sample on a fixed pedigree structure.
//
// Six loci are dropped through the pedigrees (founders drawn from allele and haplotype
// frequencies, children by meioses with recombination), one or two quantitative traits are
// formed from up to four diallelic trait genes and residuals correlated between spouses,
// parents and children, sibs and the two traits of a person, and the sample may be drawn
// under ascertainment through probands. Around it: random missing-value patterns and the
// estimates of the residual partial correlations of a fixed structure.
//
// One engine object per caller; nothing is process-wide except the random stream, which
// every draw takes from CrtRand (u = rand / 32767, a normal deviate (sum of 48 u - 24) / 2),
// so a seeded run repeats the original program's draws. The caller fills the settings,
// hands over the sample (SetSample) and calls SimulateSample.
//
// Residuals: the partial correlations give the matrix M (unit diagonal, the negated partial
// correlations off it); R is the inverse of M normalised to unit diagonal, and residuals are
// e = S G z with G the Cholesky factor of R, S the residual standard deviations and z the
// standard normal deviates, so their covariance is S R S: the deviates are correlated by
// the sequential regression of each on the earlier ones, then scaled by their trait's
// standard deviation. M, R and G depend only on the pedigree's structure and the correlation
// settings, so they are computed once per structure and kept.
//
// Nothing here shows a message; failures are return codes.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace orv {

// The random source of the engine: a thin layer over the C runtime generator.
struct SimRandom {
    // rand() / 32767.0, in [0, 1].
    static double Uniform();
    // (sum of 48 uniforms - 24) * 0.5: mean 0, variance 1.
    static double NormalDeviate();
};

// What the engine reads and writes of a sample: the work arrays' pedigree structure and the
// document's columns. N is the length of founderNumbers; every other span holds at least N
// entries (trait2 only with two traits).
struct SimSampleView {
    std::span<const int32_t> pedigreeStart;   // ins: P, then the first row of each pedigree, then N
    std::span<const int32_t> nuclearStart;    // icvl: P, then each pedigree's first record offset in ncv, then the end
    std::span<const int32_t> nuclearRecords;  // ncv: count (children + 2), linking member, father, mother, children
    std::span<const int32_t> founderNumbers;  // mmm: > 0 for a founder
    std::span<const int32_t> sexCodes;        // 1 male, 2 female
    std::span<int32_t> probandCodes;          // 0 = proband drawn by the engine, 1 member, 2+ never a proband;
                                              // needed in ascertainment mode only
    std::array<std::span<int32_t>, 6> genotypes;  // text-coded column of each locus
    std::span<float> trait1;
    std::span<float> trait2;
};

// The document's familial-correlation tables the engine fills (not owned).
struct SimCorrelationTables {
    int32_t* pedigreeMode = nullptr;
    int32_t* nPositions = nullptr;
    std::vector<std::vector<float>>* corrSums = nullptr;
    std::vector<std::vector<int32_t>>* relationCodes = nullptr;
};

class CSimEngine {
public:
    static constexpr int kLoci = 6;
    static constexpr int kAlleles = 5;
    static constexpr int kGenes = 4;
    // Attempts on one pedigree after which an ascertained sample is given up.
    static constexpr int kMaxAscertAttempts = 10000;
    // SimulateSample results.
    enum : int32_t { kRefused = -1, kFailed = 0, kDone = 1 };

    CSimEngine();

    // ---- Settings (filled by the caller)
    int32_t nSimTraits = 1;
    int32_t nSimAlleles[kLoci] = {2, 2, 2, 2, 2, 2};
    int32_t nSimFreqMode[kLoci] = {};
    int32_t bSimSameFreq = 0;
    double SimAlleleFreq[kAlleles][kLoci] = {};  // [allele][locus]
    double SimTheta[kLoci] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    int32_t nGeneLocus[kGenes] = {-1, -1, -1, -1};
    double GeneHerit[kGenes] = {};
    double GeneDominance[kGenes] = {};
    double GeneAlleleFreq[2] = {0.5, 0.5};
    double GenotypeEffect[kGenes][3] = {};
    double GenotypeFreq[kGenes][3] = {};
    int32_t nLdTraitLocus = 0;
    int32_t nLdMarkerLocus = 1;
    double DPrime[kAlleles] = {};
    double HaploFreq[2 * kAlleles] = {};
    double ResidSD1 = 1.0;
    double ResidSD2 = 1.0;
    double SpouseCorr = 0.0, ParentOffCorr = 0.0, SibCorr = 0.0;
    double SpouseCorr2 = 0.0, ParentOffCorr2 = 0.0, SibCorr2 = 0.0;
    double TraitCorr12 = 0.0;
    int32_t nAscertMode = 0;  // 2 = ascertainment sampling
    double ProbandLowLevel = 0.0;
    double ProbandConstLevel = 0.0;
    double ProbandMaxPi = 0.0;
    double PointerLevel = 0.0;
    // Missing patterns: one 0/1 flag per individual in sample order; an empty span is a
    // count of 0. A mask of another length than N is read up to the shorter of the two.
    std::span<int32_t> MissTraitMask;
    std::span<int32_t> MissMarkerMask;
    SimCorrelationTables corrTables;

    // ---- Counters and observed values (zeroed by SimulateSample)
    int32_t nFounderCount = 0;
    int32_t nChildCount = 0;
    int32_t nRecombCount[kLoci] = {};
    int32_t nAlleleCount[kAlleles][kLoci] = {};
    int32_t nHaploCount[2 * kAlleles] = {};
    int32_t nHetTransmit = 0;
    int32_t nHetTransmitA1 = 0;
    // ---- Trait statistics (zeroed by SimulateSample)
    double DevSum = 0.0, DevSumSq = 0.0;
    int32_t nDevCount = 0;
    double Trait1Sum = 0.0, Trait1SumSq = 0.0;
    int32_t nTrait1Count = 0;
    double ClassSexSum[3][2] = {}, ClassSexSumSq[3][2] = {};
    int32_t nClassSexCount[3][2] = {};
    int32_t nClassFounders[3] = {};
    double Trait2Sum = 0.0, Trait2SumSq = 0.0;
    int32_t nTrait2Count = 0;
    double ClassSexSum2[3][2] = {}, ClassSexSumSq2[3][2] = {};
    int32_t nClassSexCount2[3][2] = {};
    int32_t nClassFounders2[3] = {};
    // The normalised inverse of the last estimated correlation matrix, n x n, row stride n
    // (n = nPartialSize); zero after a singular estimate.
    std::vector<double> PartialCorrMatrix;
    int32_t nPartialSize = 0;

    // ---- Operations
    // Hands over the sample; the spans must stay valid while the engine uses them.
    void SetSample(const SimSampleView& sample);
    const SimSampleView& Sample() const { return m_sample; }
    int32_t IndividualCount() const { return static_cast<int32_t>(m_sample.founderNumbers.size()); }

    void SetupAlleleFrequencies();
    void SetupHaplotypesAndEffects();
    // Genes first and first + 1 (the second trait: first = 2); returns the residual standard
    // deviation those two genes leave, which callers do not use.
    double SetupTraitGeneEffects(int first);

    void DrawFounderGenotypes(int32_t row);
    void DropGenes(int32_t row, const int32_t father[12], const int32_t mother[12]);

    // Genotypes and trait values of one pedigree of n members from sample row firstRow,
    // records in ncv[firstRecord, endRecord). 1, or 0 when the residual correlation matrix
    // cannot be decomposed or some member can never get genes from parents: the founders
    // are then drawn, the other members' genotypes and every trait value stay.
    int32_t SimulatePedigree(int32_t n, int32_t firstRecord, int32_t endRecord, int32_t firstRow);
    // The whole sample; setup 1 runs the set-up first, setup 0 replaces the allele,
    // recombination and haplotype frequencies by those observed afterwards. kRefused (before
    // any draw) when the sample or the settings cannot be simulated, among them ascertainment
    // settings under which nobody can become a proband; kFailed when a pedigree cannot be
    // simulated (its residual correlation matrix cannot be decomposed) or an ascertained
    // pedigree gave no proband in kMaxAscertAttempts attempts: the sample is then incomplete.
    int32_t SimulateSample(int setup);
    // The first pedigree (from 0) of the published sample whose residual correlation matrix,
    // under the present partial correlations, is singular or not positive definite; -1 when
    // every pedigree can carry them (or the sample has no pedigree structure).
    int32_t FirstUndecomposablePedigree();
    // Includes the members reached from the probands (code 0) through relatives whose trait-1
    // value is above PointerLevel; the others lose their trait values.
    void ExtendFromProbands(int32_t n, int32_t firstRecord, int32_t endRecord, int32_t firstRow);

    int32_t DrawRandomMissing(double p, int foundersOnly);
    void ApplyRandomMissing();

    void BuildRelationshipMatrix();
    void ComputeFamilialCorrelations(const double means[3][2], double* spouse, double* parentOffspring, double* sibs);
    void AccumulateCorrelationSums();

    // ---- The residual model of one pedigree (rows: members, trait 2 after trait 1)
    // M: unit diagonal, minus the partial correlations of the relatives the records link.
    void BuildResidualMatrix(int32_t n, int32_t firstRecord, int32_t endRecord, std::vector<double>& M) const;
    // R (the residual correlation matrix) and its Cholesky factor G (lower, row-major, N x N)
    // with d = its diagonal; 1, or 0 when M is singular (pivot of magnitude 1e-18 or less),
    // the inverse has a diagonal entry below 1e-15 or a conditional variance d^2 is below 1e-15.
    int32_t DecomposeResidualCorrelation(int32_t n, int32_t firstRecord, int32_t endRecord, std::vector<double>& R,
                                         std::vector<double>& G, std::vector<double>& d) const;

    // Gauss-Jordan inversion with partial pivoting of the n x n matrix A (row-major): n, or
    // -n when a pivot's magnitude is 1e-18 or less (inverse then unspecified).
    static int32_t InvertSimMatrix(int32_t n, const double* A, double* inverse);
    static double NormalDeviate() { return SimRandom::NormalDeviate(); }
    // Genotype class (copies of allele 1) of a diallelic code 1..4; -1 for anything else.
    static int GenotypeClass(int32_t code);

private:
    struct DropStep {
        int32_t child, father, mother;  // rows within the pedigree, from 0
    };
    // What the structure of one pedigree fixes: founder order, the order genes are dropped
    // in, the residual factor.
    struct PedigreePlan {
        int32_t n = 0;
        std::vector<int32_t> founders;  // drawn in this order
        std::vector<DropStep> drops;    // one per child and record, in the passes' order
        bool valid = false;             // records lie inside the pedigree
        bool dropsOk = false;           // every record's parents get genes
        bool factorOk = false;
        int32_t N = 0;                  // residual rows
        std::vector<double> G;          // packed lower triangle, row i from i(i+1)/2
    };

    const PedigreePlan& PlanOf(int32_t n, int32_t firstRecord, int32_t endRecord, int32_t firstRow);
    void BuildPlan(PedigreePlan& plan, int32_t n, int32_t firstRecord, int32_t endRecord, int32_t firstRow) const;
    bool RecordsInside(int32_t n, int32_t firstRecord, int32_t endRecord) const;
    int32_t ValidateSample() const;
    int32_t SimulateAscertained(int32_t n, int32_t firstRecord, int32_t endRecord, int32_t firstRow);
    int32_t DrawAllele(const double* freq, int stride, int count);
    void AccumulateTrait(int32_t row, float value, int trait);
    void ZeroCounters();
    void SetupGenePair(int first);

    SimSampleView m_sample;
    // Plans by structure key; cleared when the correlation settings or the sample change.
    std::map<std::vector<int32_t>, PedigreePlan> m_plans;
    std::vector<int32_t> m_lastKey;
    const PedigreePlan* m_lastPlan = nullptr;
    std::array<double, 8> m_planSettings{};
    std::vector<int32_t> m_key;
    std::vector<double> m_resid;  // residual work row of one pedigree
    std::vector<double> m_unit;   // its standard normal deviates
};

}  // namespace orv
