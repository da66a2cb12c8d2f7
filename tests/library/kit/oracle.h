// Test kit: the brute-force likelihood of a small pedigree under the major-gene
// model, written without peeling: the sum over every joint assignment of
// genotypes to all members of
//   founder frequencies x transmission probabilities of every child x mating
//   weights of every couple x per-member factors x the multivariate normal
//   density of the measured members' trait values.
// The residual correlations follow the model's definition: the precision
// pattern of the measured members is the identity with -coefficient for each
// spouse, parent-child and sib (or twin) pair; scaled to unit variances it gives
// the correlation matrix C, and the covariance of members i, j is sd_i sd_j C_ij.
// Without coefficients C is the identity and the members are independent.
#pragma once

#include <functional>
#include <limits>
#include <vector>

#include "kit/sample.h"

namespace kit {

// The model's normal density constant (its stand-in for 1/sqrt(2 pi)).
inline constexpr double kDensityConstant = 0.3989423;

struct Model {
    double freq[3] = {0.25, 0.5, 0.25};  // founder genotype frequencies A1A1, A1A2, A2A2
    double trans[3][3][3] = {};          // [father][mother][child]
    double mating[3][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};  // [father][mother]
    double mean[3] = {0.0, 0.0, 0.0};    // genotype means, unless memberMean is set
    double sd[3] = {1, 1, 1};
    double spouse = 0, parentOffspring = 0, sib = 0;
    // Twin coefficients by co-twin code (0 none; same positive code MZ, negative DZ).
    std::vector<int> twinCode;
    double mz = 0, dz = 0;
    // Genotype mean of member i (0-based) for genotype g; null = mean[g].
    std::function<double(int, int)> memberMean;
    // Which members are measured and their values; empty = the pedigree's own.
    std::vector<bool> measured;
    std::vector<double> value;
    // Extra factor of member i with genotype g (ascertainment); null = 1.
    std::function<double(int, int)> factor;
    bool densities = true;

    // Mendelian transmission from the alleles each parent passes.
    void Mendelian();
    // Transmission where a parent of genotype g passes A1 with probability t[g].
    void Transmission(const double (&t)[3]);
    // Hardy-Weinberg founders with A1 frequency p, Mendelian transmission,
    // genotype means m0, m1, m2 and one residual variance.
    static Model HardyWeinberg(double p, double m0, double m1, double m2, double var);
    // The members' values from `values` (missing = not measured).
    void UseValues(const std::vector<float>& values);
    double MeanOf(int member, int g) const { return memberMean ? memberMean(member, g) : mean[g]; }
};

// Mating weights of assortative mating with coefficient a on the genotype
// means (both sexes alike): exp(c (m_i - m_j)^2), c = -a / ((1 - a^2) V), V the
// variance of the difference of two random spouses' means.
void SetAssortative(Model& m, double a);

// Correlation matrix of the measured members (in member order) and its inverse
// and determinant.
struct Correlation {
    std::vector<int> members;
    std::vector<double> C, Cinv;
    double det = 1.0;
};
Correlation BuildCorrelation(const Pedigree& ped, const Model& model);

// Log of the brute-force likelihood; with `values`, those values instead of
// the model's or the pedigree's.
double LogLikelihood(const Pedigree& ped, const Model& model);
double LogLikelihood(const Pedigree& ped, const std::vector<float>& values, const Model& model);
// Log of the total weight without any trait value (the assortative normalisation).
double LogNormalisation(const Pedigree& ped, const Model& model);

// The joint assignment of largest weight and the margin to the next best.
struct ArgMax {
    std::vector<int> genotypes;  // 0..2
    double best = -std::numeric_limits<double>::infinity();
    double second = -std::numeric_limits<double>::infinity();
    void Offer(const std::vector<int>& g, double w);
};
ArgMax MostLikely(const Pedigree& ped, const Model& model);

// Posterior mean of member i's trait given the other members' values: the
// posterior of its genotype applied to the genotype means.
double LeaveOneOutMean(const Pedigree& ped, size_t i, const Model& model);

// A Hardy-Weinberg model with A1 frequency p, genotype means m, one residual
// variance and the three residual coefficients, with the pedigree's values
// (members with a proband code above 1 unmeasured when `masked`).
Model Correlated(const Pedigree& ped, double p, const double (&m)[3], double var, double spouse,
                 double parentOffspring, double sib, bool masked = false);

// Dense helpers (n x n row-major): Gauss-Jordan inverse and determinant.
bool Invert(std::vector<double> a, int n, std::vector<double>& inv);
double Determinant(std::vector<double> a, int n);

}  // namespace kit
