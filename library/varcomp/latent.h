// Latent-factor pedigree likelihood of the quasi-variance-component model,
// used for its standard errors: a three-genotype pseudo-gene carries most of
// the additive variance; every nuclear family has three-level household,
// spouse, sibling and twin effects. Pedigrees are peeled through their
// nuclear families; what the peeling has learnt about a member lives in a
// CPointer (one grid of shared-effect levels per family in which the member
// was the pivot, and per genotype a CGenotype with the weight of every grid
// point). Both classes live only inside one pedigree evaluation.
#pragma once

#include <cstdint>
#include <vector>

#include "library/varcomp/varcomp.h"

namespace vesku {

// Probabilities of the three levels of a shared effect, and the pseudo-gene's
// genotype frequencies.
inline constexpr double kThreePointWeights[3] = {0.227, 0.546, 0.227};
inline constexpr double kPseudoGeneFrequencies[3] = {0.25, 0.5, 0.25};
// Largest pedigree of the peeling (one CPointer per member at most).
inline constexpr int kLatentMaxMembers = 60;

// Grid kinds: the member's role in the family of the grid.
enum LatentGridKind : int {
    kGridParent = 0,    // household x spouse
    kGridChild = 1,     // household x sibling
    kGridDzTwin = 2,    // household x sibling x DZ twin
    kGridMzTwin = 3,    // household x sibling x MZ twin
};

// The likelihood of a member's observation given its latent mean mu: 1 when
// mu, y or the status is missing; the normal density of y - mu (status -1);
// the probability below (0) or above (1) the liability threshold. kind 3 uses
// the MZ-twin residual.
double FactorPhenotypeLikelihood(const LatentFields& f, const QuasiRun& q, double mu, double y, int32_t status,
                                 int kind);

// One pseudo-gene genotype of one member.
class CGenotype {
public:
    CGenotype() = default;
    void Init(double effect, int n);
    void AddFactor(int n);
    // results[i] = scale * sum over every combination of levels of the
    // member's grids of the product of their weights times the phenotype
    // term at the summed effects + offsets[i] + effect.
    void Evaluate(const LatentFields& f, const QuasiRun& q, const double* offsets, int count, double y,
                  int32_t status, const std::vector<int>& sizes, const std::vector<std::vector<double>>& effects,
                  int kind);

    int nFactors = 0;
    std::vector<std::vector<double>> factorWeights;
    double effect = 0.0;
    double scale = 1.0;
    std::vector<double> results;
};

// One member.
class CPointer {
public:
    CPointer(const LatentFields& f, const QuasiRun& q, int points, int kind, int founder);
    void AddGrid(int points, int kind);
    void Evaluate(int points, int kind, double y, int32_t status);
    double GetResult(int g, int a, int b, int c) const;
    void AddWeight(int g, int a, int b, int c, double x);
    // Rescales the last grid's weights to a root-mean-square of 1 and gives
    // ln of the factor; -1e18 (weights kept) when it is 1e-25 or less.
    double Normalise();
    // ln of the sum over the genotypes of the member's evaluation at offset
    // 0; -1e18 when the sum is 1e-15 or less.
    double FinalLikelihood(double y, int32_t status);

    int nGenotypes = 0;
    std::vector<CGenotype> genotypes;
    std::vector<std::vector<double>> gridEffects;
    std::vector<int> gridSizes;
    std::vector<double> offsets;
    int gridKind = -1;
    int nGrids = 0;

private:
    void FillGrid(std::vector<double>& v) const;
    int Index(int a, int b, int c) const;
    const LatentFields* m_f;
    const QuasiRun* m_q;
};

// The log-likelihood of pedigree p under the latent-factor model (-1e18 when
// it cannot be computed: a pedigree of more than 60 members, a record or
// member outside it, a peeling weight that underflows).
double LatentFactorPeeling(VarCompRun& run, int p, int N);

// Likelihood of the standard-error run of code 15 (a LikelihoodFn).
void QuasiVCErrorLikelihood(int32_t, int32_t, int32_t);

// Computes the latent fields from the variances c3..c8 (slots 3..8 of c) and
// the sharing proportions; false when a scale or sd is not finite or an sd
// is not positive.
bool ComputeLatentFields(LatentFields& f, const double* c, const double* sharing);

}  // namespace vesku
