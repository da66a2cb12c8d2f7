// Segregation with a typed two-allele marker as the major gene: the likelihood
// of MarkerSegr and MarkerSegrErr and the two exports. The marker tables are
// the program's kernel arrays (first nuclear family per pedigree, compatible
// parental pairs per family, children's compatible genotypes per pair, the
// alleles of each genotype); they are checked before anything is written.
#include <cmath>
#include <vector>

#include "library/optim/maximizer.h"
#include "library/optim/stderrors.h"
#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

namespace vesku {

void MarkerSegrLikelihood(SegrRun& run) {
    const int P = rs.ins[0];
    if (SetMarkerSegrParameters(run, rs.evaluationCount) != 0) {
        rs.currentLnL = kFailedLnL;
        return;
    }
    double total = run.normalisationSum;
    PedigreeCursor& cursor = run.cursor;
    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) continue;
        if (!cursor.Select(k)) {
            rs.currentLnL = kFailedLnL;
            return;
        }
        double norm = 0.0;
        if (rs.assortativeMating != 0) {
            const double v = PeelPedigree(run.model, cursor);
            if (!(v > 1e-25)) {
                rs.currentLnL = kFailedLnL;
                return;
            }
            norm = std::log(v);
        }
        int32_t family = rs.markerFirstFamily[k];
        if (!cursor.FillGenotypeWeights(run.model)) {
            rs.currentLnL = kFailedLnL;
            return;
        }
        const double lik = MarkerConvolution(run, cursor, family);
        if (IsConvolutionFailure(lik)) {
            rs.currentLnL = kFailedLnL;
            return;
        }
        total += lik - norm;
    }
    rs.currentLnL = std::isfinite(total) ? total : kFailedLnL;
}

namespace {

// The tables of the pedigrees not masked: every listed genotype index 0..2
// with alleles 0 or 1, at most 15 children per record, and at most three
// listed genotypes per child and pair (a fourth entry must end the list).
bool MarkerTablesValid(int32_t* first, int32_t** pairs, char** offspring, const int32_t* alleles) {
    if (first == nullptr || pairs == nullptr || offspring == nullptr || alleles == nullptr) return false;
    const int P = rs.ins[0];
    auto genotypeOk = [alleles](int g) {
        if (g < 0 || g > 2) return false;
        for (int a = 0; a < 2; ++a)
            if (alleles[2 * g + a] != 0 && alleles[2 * g + a] != 1) return false;
        return true;
    };
    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) continue;
        const int start = rs.ins[k + 1];
        int family = first[k];
        for (int pos = rs.icvl[k + 1]; pos < rs.icvl[k + 2]; ++family) {
            const int32_t* rec = rs.ncv + pos;
            const int m = rec[0] - 2;
            if (m < 0 || m > kMaxChildren) return false;
            const int32_t* row = pairs[family];
            if (row == nullptr || row[0] < 0) return false;
            for (int j = 0; j < row[0]; ++j) {
                if (!genotypeOk(row[1 + 2 * j]) || !genotypeOk(row[2 + 2 * j])) return false;
                for (int c = 0; c < m; ++c) {
                    const char* list = offspring[start + rec[4 + c]];
                    if (list == nullptr) return false;
                    const auto* l = reinterpret_cast<const signed char*>(list) + 4 * j;
                    int n = 0;
                    while (n < 4 && l[n] >= 0) {
                        if (!genotypeOk(l[n])) return false;
                        ++n;
                    }
                    if (n > 3) return false;
                }
            }
            pos += rec[0] + 2;
        }
    }
    return true;
}

// Registers the tables; 0, or 2 when the run cannot be a marker run (an
// ascertainment correction, which the marker likelihood does not carry, or a
// bad table).
int RegisterMarker(int32_t* first, int32_t** pairs, char** offspring, int32_t* alleles, double* lnL) {
    if (rs.ascertainment != kAscNone) return 2;
    if (rs.ins == nullptr || !MarkerTablesValid(first, pairs, offspring, alleles)) return 2;
    rs.markerFirstFamily = first;
    rs.markerParentPairs = pairs;
    rs.markerOffspringGenotypes = offspring;
    rs.markerGenotypeAlleles = alleles;
    rs.lnLOut = lnL;
    return 0;
}

}  // namespace

}  // namespace vesku

using vesku::rs;

extern "C" {

int32_t MarkerSegr(int32_t* NuclearGlobNumber, int32_t** Spouses, char** MembAsOffspring, int32_t* genotypeAlleles,
                   int32_t P, int32_t N, int32_t nParams, int32_t iterationLimit, int32_t /*mode*/,
                   OptimProgressFn progress, void* userData, int32_t* status, double* lnL) {
    if (const int code = vesku::RegisterMarker(NuclearGlobNumber, Spouses, MembAsOffspring, genotypeAlleles, lnL))
        return code;
    // No twin codes come with this export: those of an earlier run are gone.
    rs.twinCodes = nullptr;
    vesku::SegrRun run;
    if (!run.Open(P, N)) return 1;
    return vesku::MaximizeLikelihood(nParams, rs.contractionFactor, rs.tolerance, iterationLimit, 1,
                                     [&run](int32_t) { vesku::MarkerSegrLikelihood(run); }, progress, userData,
                                     status);
}

int32_t MarkerSegrErr(int32_t* NuclearGlobNumber, int32_t** Spouses, char** MembAsOffspring,
                      int32_t* genotypeAlleles, int32_t P, int32_t N, int32_t nParams, int32_t iterationLimit,
                      int32_t /*mode*/, OptimProgressFn progress, void* userData, int32_t* status, double* lnL,
                      int32_t* twinCodes) {
    if (const int code = vesku::RegisterMarker(NuclearGlobNumber, Spouses, MembAsOffspring, genotypeAlleles, lnL))
        return code;
    rs.twinCodes = twinCodes;
    vesku::SegrRun run;
    if (!run.Open(P, N)) return 1;
    std::vector<double> matrix;
    std::vector<double> ownErrors;
    try {
        matrix.assign(static_cast<size_t>(vesku::kMaxSlots) * vesku::kMaxSlots, 0.0);
        if (rs.stdErrorOut == nullptr) ownErrors.assign(vesku::kMaxSlots, 0.0);
    } catch (const std::bad_alloc&) {
        return 1;
    }
    double* seOut = rs.stdErrorOut != nullptr ? rs.stdErrorOut : ownErrors.data();
    int32_t saved[60];
    for (int k = 0; k < 60; ++k) saved[k] = rs.estimateFlags[k];
    auto likelihood = [&run](int32_t) { vesku::MarkerSegrLikelihood(run); };
    vesku::MaximizeLikelihood(nParams, rs.contractionFactor, rs.tolerance, iterationLimit, 1, likelihood, progress,
                              userData, status);
    rs.tolerance = 1e-7f;
    for (int k = 0; k < 60; ++k) rs.estimateFlags[k] = saved[k];
    const int code =
        vesku::EstimateErrors(1, nParams, seOut, matrix.data(), status, progress, userData, lnL, likelihood);
    for (int k = 0; k < 60; ++k) rs.estimateFlags[k] = saved[k];
    return code;
}

}  // extern "C"
