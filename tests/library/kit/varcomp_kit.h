// Test kit of the variance-component models, independent of the library's
// record walk: a classifier of member pairs from the parent links and the twin
// codes, the relative-pair tables as the program hands them over, the model's
// correlation structure built pair by pair from that classification, a
// simulator that draws traits from the multivariate normal of given
// components, a Cholesky log-density and a small quasi-Newton maximiser.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "kit/sample.h"
#include "kit/simulate.h"
#include "library/interface/vesku_dll.h"

namespace kit {

// ---------------------------------------------------------------------------
// Pedigrees with twin codes

// A sample of pedigrees with a twin code per member (0 none, > 0 a
// monozygotic set, < 0 a dizygotic set; equal codes within one sibship).
struct VcSample {
    std::vector<Pedigree> peds;
    std::vector<std::vector<int32_t>> twins;  // per pedigree, per member

    void Add(Pedigree p, std::vector<int32_t> twinCodes = {});
    std::vector<int32_t> TwinCodes() const;  // flattened in individual order
    int Size() const;                         // number of individuals
};

// Fixtures (all members measured with trait 0; set traits afterwards).
// Parents 1, 2 and `children` children; twin codes of the children given.
Pedigree NuclearOf(int children);
// Founders 1, 2 with children 3 (male) and 4 (female); 3 with founder wife 5
// and children 6, 7; 4 with founder husband 8 and children 9, 10. Gives
// grandparents, uncles and aunts and first cousins.
Pedigree ThreeGenerationCousins();
// Father 1 with wives 2 (children 4, 5) and 3 (children 6, 7): half-sibs.
Pedigree HalfSibs();

// ---------------------------------------------------------------------------
// Pair classifier

enum class Relation { Self, Unrelated, Spouse, ParentChild, FullSib, MzTwin, DzTwin, Distant };

// A couple (two parents with common children, 0-based members) and their
// children in member order.
struct Couple {
    int father = -1;
    int mother = -1;
    std::vector<int> children;
};

class PedigreeRelations {
public:
    PedigreeRelations(const Pedigree& ped, const std::vector<int32_t>& twinCodes);
    Relation Of(int i, int j) const { return m_relation[i * m_n + j]; }
    // Twice the kinship coefficient (1 for monozygotic twins).
    double Additive(int i, int j) const { return m_additive[i * m_n + j]; }
    const std::vector<Couple>& Couples() const { return m_couples; }
    int Size() const { return m_n; }
    int32_t Twin(int i) const { return m_twin[i]; }

private:
    int m_n = 0;
    std::vector<Relation> m_relation;
    std::vector<double> m_additive;
    std::vector<Couple> m_couples;
    std::vector<int32_t> m_twin;
};

// Relative-pair tables as the program hands them over: per pedigree the
// distant relatives (not parent and child, not full sibs) with their additive
// coefficient, counts and pointers.
struct RelativePairTables {
    std::vector<std::vector<RelativePair>> lists;
    std::vector<int32_t> counts;
    std::vector<RelativePair*> pointers;
};
RelativePairTables MakeRelativePairTables(const VcSample& s);

// ---------------------------------------------------------------------------
// The model's correlation structure, pair by pair

struct VcModel {
    double c[7] = {};  // additive, spouse, household, sibling, residual, twin, dominance
    double w[7] = {1, 1, 1, 1, 1, 1, 1};  // sharing proportions
    bool additEffects = false;            // total-variance mode "Addit. Effects"
    bool pedigreeUnit = true;
    bool twinsOn = true;
};

// The total variance of the model and its correlation of two measured members
// (i != j) or a member's diagonal entry, from the classifier. measured[] tells
// which members of the pedigree are measured (the diagonal of "Addit. Effects"
// depends on it). unitCouple >= 0 restricts the structure to that couple's
// nuclear family (the nuclear-family unit).
double TotalVariance(const VcModel& m);
// The sharing proportions of a sample, counted over its couples (spouse,
// household, sibling and twin shares; 1 for the others).
std::array<double, 7> SharingProportions(const VcSample& s, const std::vector<float>& traits, bool pedigreeUnit,
                                         bool twinsOn);
double ModelCorrelation(const VcModel& m, const PedigreeRelations& rel, const std::vector<bool>& measured, int i,
                        int j, int unitCouple = -1);

// m ln(constant) - 0.5 ln det S - 0.5 x' S^-1 x for a symmetric S (row-major
// m x m); nothing when S is not positive definite. The constant is the
// program's density constant 0.3989423 (its 1 / sqrt(2 pi) to seven digits).
std::optional<double> CholeskyLogDensity(const std::vector<double>& S, const std::vector<double>& x,
                                         double constant = 0.3989423);

// The log-likelihood of a sample under the model, unit by unit as the model's
// sample unit says: Sigma = V * R over the measured members, R from the
// classifier; expected values from mean(index of the individual).
class VcOracle {
public:
    explicit VcOracle(const VcSample& s);
    std::optional<double> LogLikelihood(const VcModel& m, const std::vector<float>& traits,
                                        const std::function<double(int)>& mean) const;
    const PedigreeRelations& Relations(int p) const { return m_relations[p]; }
    int Start(int p) const { return m_starts[p]; }

private:
    const VcSample& m_sample;
    std::vector<PedigreeRelations> m_relations;
    std::vector<int> m_starts;
};

// ---------------------------------------------------------------------------
// Simulation

// The structure of one simulated component over a pedigree (n x n, row-major):
// shared effects drawn once per couple, household, sibship, twin set; the
// additive and dominance relationships from the pedigree.
std::array<std::vector<double>, 7> ComponentStructures(const PedigreeRelations& rel);

// Draws T traits for every member of one pedigree: G[k] is the T x T
// covariance of component k (row-major); result[t][member], mean 0.
std::vector<std::vector<double>> DrawTraits(const PedigreeRelations& rel,
                                            const std::array<std::vector<double>, 7>& G, int T, Rng& rng);

// A fixed-seed sample: `families` nuclear families of two to four children
// (every fourth with an MZ pair, every fourth with a DZ pair) and
// `threeGenerations` pedigrees (three generations with cousins, or half-sibs,
// in turn); T traits drawn with component covariances G around `mean`, every
// 23rd individual from the 8th unmeasured in every trait. values[t][i].
VcSample SimulateVcSample(int families, int threeGenerations, uint64_t seed,
                          const std::array<std::vector<double>, 7>& G, int T, double mean,
                          std::vector<std::vector<float>>* values);

// Affection status from a liability model: a member whose liability (the
// drawn trait plus mean) is at or above the threshold is affected (1.0f),
// else unaffected (0.0f); missing values stay missing.
std::vector<float> AffectionFromLiability(const std::vector<float>& liability, double threshold);

// ---------------------------------------------------------------------------
// Numerics of the tests

// Quasi-Newton (BFGS) maximisation with central-difference gradients and a
// backtracking line search; returns the maximum's position.
std::vector<double> QuasiNewtonMaximize(const std::function<double(const std::vector<double>&)>& f,
                                        std::vector<double> x, int iterations = 300);
// Standard errors from the central-difference Hessian of f at x.
std::vector<double> HessianStandardErrors(const std::function<double(const std::vector<double>&)>& f,
                                          const std::vector<double>& x, double h = 1e-3);

}  // namespace kit
