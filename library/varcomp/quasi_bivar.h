// The bivariate quasi-variance-component model (code 17): two traits, each
// quantitative or an affection status, both fitted first by the code-15
// model. Each trait's component is split into a part shared with the other
// trait (a common latent factor) and a part of its own; the likelihood is a
// pairwise composite likelihood integrating standard normal latent factors on
// the seven-point grid.
#pragma once

#include <cstdint>

#include "library/varcomp/varcomp.h"

namespace vesku {

// Parameter slots of code 17 (30-slot set): correlation k in slot k, trait
// 2's shared proportion of component k in slot 8 + k; slots 6 and 7 fixed.
inline constexpr int kQbShareSlot = 8;
inline constexpr int kQbComponents = 6;

// Sets up the run before the maximisation: components, flags, density,
// affection statuses (traitMatrix: trait 1 then trait 2, N each), thresholds,
// the unestimable slots, the second vector. False when the status arrays
// cannot be allocated.
bool BeginQuasiBivariate(VarCompRun& run, double* trait1, double* trait2);

// The likelihood of code 17 (a LikelihoodFn).
void QuasiBivarLikelihood(int32_t, int32_t, int32_t);

// The starting-value conversion of one component: r the shown correlation
// and n trait 2's shared proportion give the working values x, t and the
// signed share rho.
void ConvertBivarStart(double r, double n, double* x, double* t, double* rho);

// The shares of one evaluation from the working values.
void BivarShares(double x, double t, double* rho, double* nu);

// Fills the relation tables and loadings of run.qbivar from its shares.
void BivarRelationTables(QuasiBivar& b);

// Composite log-likelihood of pedigree p (0 with fewer than two measured
// members, -1e18 when a pair fails or the pedigree exceeds 30 members).
double VCPedigreeLikelihood(VarCompRun& run, int p, int N);

// The pair densities: log-probability of the pair's four observations.
double PairDensity(const VarCompRun& run, PairDensityKind kind, double y1a, double y1b, int32_t s1a, int32_t s1b,
                   double y2a, double y2b, int32_t s2a, int32_t s2b, int code);
double PairDensityReduced(const VarCompRun& run, double y1a, double y1b, int32_t s1a, int32_t s1b, double y2a,
                          double y2b, int32_t s2a, int32_t s2b, int code);

}  // namespace vesku
