// Exports of the segregation run: the fit (tamsel), its standard errors
// (tamsel_err), the ranking of pedigrees (SegRank) and the prediction of trait
// values (SegPredict). Each owns, for its whole call, one run context
// (SegrRun): the model, the run's tables and the list of members integrated
// over, which every evaluation, error step, ranking and prediction of the call
// shares.
#include <limits>
#include <new>
#include <vector>

#include "library/optim/maximizer.h"
#include "library/optim/stderrors.h"
#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

using vesku::rs;

extern "C" {

int32_t tamsel(int32_t P, int32_t N, int32_t nParams, int32_t iterationLimit, int32_t /*mode*/,
               OptimProgressFn progress, void* userData, int32_t, int32_t, int32_t, int32_t, int32_t,
               int32_t* status, double* lnL) {
    rs.lnLOut = lnL;
    vesku::SegrRun run;
    if (!run.Open(P, N)) return 1;
    return vesku::MaximizeLikelihood(nParams, rs.contractionFactor, rs.tolerance, iterationLimit, 1,
                                     [&run](int32_t) { vesku::SegrLikelihood(run); }, progress, userData,
                                     status);
}

// Standard errors at the registered values (normally a stored estimate); no
// maximisation first. The status word is the caller's: a Cancel that arrived
// before the call stops it at its first report.
int32_t tamsel_err(int32_t P, int32_t N, int32_t nParams, int32_t /*iterationLimit*/, int32_t /*mode*/,
                   OptimProgressFn progress, void* userData, int32_t, int32_t, int32_t, int32_t, int32_t,
                   int32_t* status, double* lnL) {
    rs.lnLOut = lnL;
    vesku::SegrRun run;
    if (!run.Open(P, N)) return 1;
    rs.tolerance = 1e-7f;
    std::vector<double> matrix(static_cast<size_t>(vesku::kMaxSlots) * vesku::kMaxSlots, 0.0);
    std::vector<double> ownErrors;
    double* seOut = rs.stdErrorOut;
    if (seOut == nullptr) {
        ownErrors.assign(vesku::kMaxSlots, 0.0);
        seOut = ownErrors.data();
    }
    return vesku::EstimateSegrErrors(nParams, seOut, matrix.data(), status, progress, userData, lnL,
                                     [&run](int32_t) { vesku::SegrLikelihood(run); });
}

int32_t SegRank(int32_t P, int32_t N) {
    vesku::SegrRun run;
    if (!run.Open(P, N)) return 1;
    if (rs.traitMatrix == nullptr) return 2;
    return vesku::RankPedigrees(run);
}

int32_t SegPredict(int32_t P, int32_t N) {
    vesku::SegrRun run;
    if (!run.Open(P, N)) return 1;
    if (rs.traitMatrix == nullptr) return 2;
    const int mode = rs.modelOption3;
    if (mode == 1 || mode == 2) {
        vesku::MostLikelyTables tables;
        if (!tables.Allocate(vesku::ScanPedigreeSizes(), N)) return 1;
        return vesku::MostLikelyGenotypes(run, tables, mode);
    }
    return vesku::PredictTraitValues(run);
}

}  // extern "C"

extern "C" {

// Two traits under one major gene (genotypic distributions 0 and 1) or under
// two linked loci (2). The second trait's values, covariates and covariate
// summary are registered here; the per-member run vector holds both traits.
// Ascertainment acts on trait 1 only. The one-locus likelihood takes every
// correction; the two-locus one takes the passes of None, AMF, AMF_PP and
// AMF_PP1 and has no Pi-model or integration step, so those give 2 before
// anything is computed.
int32_t Bivariate(int32_t P, int32_t N, float* dat2, float* tdat2, float covariateMin, float covariateMax,
                  float /*notRead*/, float quadraticCentring, const float* centring, const float* distribution,
                  int32_t nParams, int32_t iterationLimit, int32_t /*mode*/, OptimProgressFn progress,
                  void* userData, int32_t /*notUsed*/, int32_t* status, double* lnL) {
    const bool twoLoci = rs.genotypeDistribution == 2;
    const int asc = rs.ascertainment;
    const bool accepted = twoLoci ? (asc == vesku::kAscNone || asc == vesku::kAscAmf || asc == vesku::kAscAmfPP ||
                                     asc == vesku::kAscAmfPP1)
                                  : (asc >= vesku::kAscNone && asc <= vesku::kAscAmfNet);
    if (!accepted || dat2 == nullptr || tdat2 == nullptr) return 2;

    rs.dat2 = dat2;
    rs.tdat2 = tdat2;
    rs.lnLOut = lnL;
    if (centring != nullptr)
        for (int k = 0; k < 6; ++k) (&rs.trait2CovariateCentring[0][0])[k] = centring[k];
    if (distribution != nullptr)
        for (int k = 0; k < 100; ++k) rs.trait2CovariateDistribution[k] = distribution[k];
    rs.trait2CovariateMin = covariateMin;
    rs.trait2CovariateMax = covariateMax;
    rs.trait2QuadraticCentring = quadraticCentring;

    vesku::SegrRun run;
    if (twoLoci) {
        run.twoLocus.reset(new (std::nothrow) vesku::TwoLocusStore);
        if (!run.twoLocus) return 1;
    }
    if (N > std::numeric_limits<int32_t>::max() / 2 || !run.Open(P, N, 2 * N)) return 1;
    return vesku::MaximizeLikelihood(nParams, rs.contractionFactor, rs.tolerance, iterationLimit, 1,
                                     [&run](int32_t) { vesku::BivariateLikelihood(run); }, progress, userData,
                                     status);
}

}  // extern "C"
