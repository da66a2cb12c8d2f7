// InitLinkage: the linkage of a quantitative trait's major gene with a typed
// marker. The export checks the run before it writes anything, sizes every
// table once from the sample, runs the grid search and, for the kinds that
// re-estimate the segregation model, one sweep of the segregation search after
// every linkage iteration.
#include <algorithm>
#include <cmath>
#include <new>

#include "library/linkage/linkage.h"

namespace vesku {

// G must be A(A+1)/2, for example 6 genotypes for 3 alleles. Every allele must lie in [0,A), and
// exactly A rows must be homozygous.
bool GenotypeTableValid(const int32_t* table, int A, int G) {
    if (table == nullptr || A < 1 || A > kMaxMarkerAlleles || G != A * (A + 1) / 2) return false;
    int homozygous = 0;
    for (int g = 0; g < G; ++g) {
        const int a = table[2 * g], b = table[2 * g + 1];
        if (a < 0 || a >= A || b < 0 || b >= A) return false;
        if (a == b) ++homozygous;
    }
    return homozygous == A;
}

namespace {

// row[0] counts the parental genotype pairs, with the pair j held in row[2j+1] and row[2j+2]. For
// each of the record's rec[0]-2 children, the offspring list holds 4 signed bytes per pair, ended
// early by a negative byte. Each byte must be a genotype index below G.
bool RowsValid(const int32_t* row, const int32_t* rec, int start, char* const* offspring, int G) {
    // No more pairs than the genotype table has (the peeling plans a record's
    // pairs in tables of that size).
    if (row == nullptr || row[0] < 0 || row[0] > G * G) return false;
    const int m = rec[0] - 2;
    for (int j = 0; j < row[0]; ++j) {
        for (int q = 1; q <= 2; ++q)
            if (row[2 * j + q] < 0 || row[2 * j + q] >= G) return false;
        for (int c = 0; c < m; ++c) {
            const char* list = offspring[start + rec[4 + c]];
            if (list == nullptr) return false;
            const auto* l = reinterpret_cast<const signed char*>(list) + 4 * j;
            for (int k = 0; k < 4 && l[k] >= 0; ++k)
                if (l[k] >= G) return false;
        }
    }
    return true;
}

}  // namespace

// The second pair and offspring tables are checked only when pairs2 is given.
bool MarkerSampleValid(const int32_t* first, int32_t* const* pairs, char* const* offspring, int G,
                       int32_t* const* pairs2, char* const* offspring2, int G2) {
    if (rs.ins == nullptr || rs.icvl == nullptr || rs.ncv == nullptr || rs.luk == nullptr || rs.mmm == nullptr)
        return false;
    if (first == nullptr || pairs == nullptr || offspring == nullptr) return false;
    const int P = rs.ins[0];
    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) continue;
        const int start = rs.ins[k + 1];
        const int size = rs.ins[k + 2] - start;
        if (size < 1 || size > kMaxPedigreeMembers) return false;
        int family = first[k];
        bool lastFinal = false;
        // Walks a pedigree's nuclear-family records in ncv, each rec[0]+2 integers long, with the
        // family index counting up from first[k].
        for (int pos = rs.icvl[k + 1]; pos < rs.icvl[k + 2]; ++family) {
            const int32_t* rec = rs.ncv + pos;
            const int count = rec[0];
            // Rejects a record that has too few or too many members, or that would run past the
            // pedigree's end in ncv.
            if (count < 2 || count - 2 > kMaxChildren || pos + count + 2 > rs.icvl[k + 2]) return false;
            for (int f = 1; f < count + 2; ++f) {
                const int member = std::abs(rec[f]);
                if (member < 1 || member > size) return false;
            }
            if (family < 0) return false;
            if (!RowsValid(pairs[family], rec, start, offspring, G)) return false;
            if (pairs2 != nullptr && !RowsValid(pairs2[family], rec, start, offspring2, G2)) return false;
            // A negative rec[1] marks the pedigree's final record, and the pedigree's last record
            // must carry that mark.
            lastFinal = rec[1] < 0;
            pos += count + 2;
        }
        if (!lastFinal) return false;
    }
    return true;
}

namespace {

template <class T>
bool Allocate(std::vector<T>& v, size_t n, T fill) {
    // Like TablePool::Allocate, an injected failure returns false before the vector is touched.
    if (LinkageAllocationFails()) return false;
    try {
        v.assign(n, fill);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The linked allele frequency is one homozygote's frequency plus half the heterozygotes'. Example:
// 0.25 and 0.5 give 0.5.
double OneGeneAlleleFreq(const LinkageRun& run) {
    return run.segr.model.genotypeFreq[0] + run.segr.model.genotypeFreq[1] / 2.0;
}

void SetLinkedAlleleFreq(LinkageRun& run) {
    run.linkedAlleleFreq = run.kind >= 3 ? run.linkValues[kLinkLinkedFreq] : OneGeneAlleleFreq(run);
}

// Sizes every table of the run from the sample; false when storage cannot be had.
bool SizeTables(LinkageRun& run, int P, int N) {
    // The pool needs widest+1 tables per member set, and kind 3 keeps three sets. Each table holds
    // 4*G founder states for each of the kGridPoints points.
    int widest = 0;
    const PedigreeSizes sizes = ScanPedigreeSizes(&widest);
    const size_t members = static_cast<size_t>(std::max(sizes.maxPedigreeSize, 1));
    const int sets = run.kind == 3 ? 3 : 1;
    for (int a = 0; a < sets; ++a)
        if (!Allocate<double*>(run.memberTable[a], members, nullptr)) return false;
    const int tables = sets * (widest + 1);
    if (!run.pool.Allocate(tables, 4 * run.genotypes * kGridPoints)) return false;
    // The cache gets its own injected-failure check, so tests can fail this allocation alone.
    if (LinkageAllocationFails()) return false;
    try {
        run.cache = std::make_unique<TransmissionCache>();
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (rs.assortativeMating != 0 && !Allocate(run.pedigreeNormaliser, static_cast<size_t>(std::max(P, 0)), 0.0))
        return false;
    if (run.kind == 4) {
        if (LinkageAllocationFails() || !run.mostLikely.Allocate(sizes, N)) return false;
    }
    return true;
}

// Always writes best to lnLOut when it is set. The callback runs only when both userData and
// progress are given.
void Report(LinkageRun& run, OptimProgressFn progress, void* userData, int32_t* status, double best, int code) {
    if (rs.lnLOut != nullptr) *rs.lnLOut = best;
    if (userData != nullptr && progress != nullptr)
        progress(userData, run.linkValues, run.linkSteps, best, code, status);
}

// The order matters. The segregation model is set first, then the linkage corrections, and then
// the normalisers, which peel with that model. The linked frequency comes last because kinds below
// 3 derive it from the model. Any rejection of the starting values returns 2.
int LinkageSearch(LinkageRun& run, int iterationLimit, OptimProgressFn progress, void* userData, int32_t* status) {
    rs.evaluationCount = 0;
    if (SetSegrParameters(run.segr, 0) != 0) return 2;
    if (run.kind > 2 && !SetLinkageParameters(run)) return 2;
    if (!ComputePedigreeNormalisers(run)) return 2;
    SetLinkedAlleleFreq(run);

    GridSearch g;
    g.grid = &run.grid;
    g.values = run.linkValues;
    g.steps = run.linkSteps;
    g.lower = run.linkLower;
    g.upper = run.linkUpper;
    g.flags = run.linkFlags;
    g.L = run.gridParameters;
    g.keepStepsWhenStuck = run.kind == 2;
    g.lineLength = 4.0;
    g.iterationLimit = iterationLimit;
    g.status = status;
    g.build = [&run](int s) { return BuildLinkagePoint(run, s); };
    g.evaluate = [&run] { LinkagePointLikelihoods(run); };
    g.report = [&](double best, int code) { Report(run, progress, userData, status, best, code); };
    if (run.kind >= 2) {
        // Before each segregation sweep the grid shrinks to one point, the current values. The
        // best value is then read back from lnLOut, where the sweep leaves it.
        g.sweep = [&](double& best) {
            run.grid.thetaPoints = 1;
            run.grid.pointCount = 1;
            const int r = SweepSegrParameters(run, kSegrSlots, rs.contractionFactor, rs.tolerance, 1,
                                              [&run](int32_t) { LinkageSegrLikelihood(run); }, progress, userData,
                                              best, status);
            if (rs.lnLOut != nullptr) best = *rs.lnLOut;
            return r;
        };
    }
    return RunGridSearch(g);
}

}  // namespace

bool OpenLinkageRun(LinkageRun& run, int kind, int genotypeCount, int L, double* values, double* steps,
                    double* lowerLimits, double* upperLimits, int32_t* flags, int P, int N) {
    run.kind = kind;
    run.alleles = rs.markerAlleleCount;
    run.genotypes = genotypeCount;
    run.parameters = L;
    // Kinds 3 and 4 put at most kLinkGridSlotsTwoGene slots on the grid and sweep the correction
    // and linked-frequency slots as extras. An extra slot is estimated only when its flag is
    // exactly 1, so slots tied by a link code are not.
    run.gridParameters = kind >= 3 ? std::min(L, static_cast<int>(kLinkGridSlotsTwoGene)) : L;
    run.linkValues = values;
    run.linkSteps = steps;
    run.linkLower = lowerLimits;
    run.linkUpper = upperLimits;
    run.linkFlags = flags;
    if (kind >= 3) {
        run.firstExtraSlot = kLinkCorrection;
        run.lastExtraSlot = kLinkLinkedFreq;
        for (int k = run.firstExtraSlot; k <= run.lastExtraSlot; ++k) run.extraFlags[k] = flags[k] == 1 ? 1 : 0;
    }
    if (!SizeTables(run, P, N)) return false;
    if (LinkageAllocationFails() || !run.segr.Open(P, N)) return false;
    // Kind 4 needs the segregation model opened first, then fills the most likely genotypes.
    if (kind == 4) MostLikelyGenotypes(run.segr, run.mostLikely, 0);
    return true;
}

// Evaluates the unshifted linkage values as a single point. Any failure along the way leaves
// currentLnL at the failure value.
void LinkageSegrLikelihood(LinkageRun& run) {
    rs.currentLnL = kFailedLnL;
    if (SetSegrParameters(run.segr, 1) != 0) return;
    if (run.lastExtraSlot > 0 && !SetLinkageParameters(run)) return;
    if (!ComputePedigreeNormalisers(run)) return;
    SetLinkedAlleleFreq(run);
    for (int k = 0; k < kLinkSlots; ++k) run.grid.pointOffset[k][0] = 0.0;
    if (!BuildLinkagePoint(run, 0)) return;
    run.grid.pointCount = 1;
    run.grid.thetaPoints = 1;
    LinkagePointLikelihoods(run);
    rs.currentLnL = run.grid.pointLnL[0];
}

int SweepSegrParameters(LinkageRun& run, int n, float contractionFactor, float tolerance, int mode,
                        const Likelihood& likelihood, OptimProgressFn progress, void* userData, double start,
                        int32_t* status) {
    double best = start;
    rs.evaluationCount = 1;
    const SlotArrays extra{run.linkValues, run.linkSteps, run.linkLower, run.linkUpper, run.extraFlags};
    // The first block holds the segregation slots in their default arrays. The second holds the
    // linkage extra slots, and it is swept only when such slots exist.
    SlotBlock blocks[2] = {{0, std::min(n, kMaxSlots), nullptr}, {run.firstExtraSlot, run.lastExtraSlot + 1, &extra}};
    const int blockCount = run.lastExtraSlot > 0 ? 2 : 1;
    int estimated = 0;
    PatternBase base[2];
    for (int b = 0; b < blockCount; ++b) {
        const SlotArrays a = blocks[b].Arrays();
        for (int i = blocks[b].begin; i < blocks[b].end; ++i) {
            base[b][i] = a.values[i];
            if (a.flags[i] != 0) ++estimated;
        }
    }
    // With nothing to estimate, the sweep reports the starting value without any evaluation.
    if (estimated == 0) {
        if (rs.lnLOut != nullptr) *rs.lnLOut = start;
        return 0;
    }
    const bool improved = ExploreSlots(blocks, blockCount, likelihood, best, false);
    // When exploring improves nothing, the likelihood is evaluated once more and counted.
    // Otherwise a pattern move starts from the saved base values.
    if (!improved) {
        EvaluateLikelihood(likelihood, 0);
        ++rs.evaluationCount;
    } else {
        bool contracted = false;
        PatternMove(blocks, blockCount, base, contractionFactor, likelihood, best, contracted);
    }
    const int left = RetireConvergedSlots(blocks, blockCount, tolerance);
    if (rs.lnLOut != nullptr) *rs.lnLOut = best;
    if (mode != 0 && userData != nullptr && progress != nullptr)
        progress(userData, rs.values, rs.steps, best, -1, status);
    // Returns -1 when the status reads 1, otherwise the number of slots not yet converged.
    if (ReadStatus(status) == 1) return -1;
    return left;
}

}  // namespace vesku

using vesku::rs;

extern "C" {

// Returns 2 on input that fails any check, 1 when storage cannot be had, and otherwise the grid
// search's result.
int32_t InitLinkage(int32_t* NuclearGlobNumber, int32_t* /*NuclearInNcv*/, int32_t** Spouses, int32_t** /*Members*/,
                    char** MembAsOffspring, int32_t* genotypeTable, double* values, double* steps,
                    double* lowerLimits, double* upperLimits, int32_t* flags, int32_t linkParameterCount,
                    int32_t genotypeCount, int32_t P, int32_t N, int32_t /*nParams*/, int32_t iterationLimit,
                    int32_t /*mode*/, OptimProgressFn progress, void* userData, int32_t* status, double* lnL) {
    using namespace vesku;
    const int K = rs.genotypeDistribution;
    const int L = linkParameterCount;
    // Everything is checked before anything is written. Only the run without an
    // ascertainment correction is supported: the corrected likelihoods would
    // need a second set of pedigrees that the caller does not supply.
    if (K < 0 || K > 4 || rs.ascertainment != kAscNone) return 2;
    if (L < 1 || L > kMaxLinkParameters) return 2;
    if (values == nullptr || steps == nullptr || lowerLimits == nullptr || upperLimits == nullptr || flags == nullptr)
        return 2;
    if (rs.values == nullptr || rs.steps == nullptr || rs.estimateFlags == nullptr) return 2;
    if (!GenotypeTableValid(genotypeTable, rs.markerAlleleCount, genotypeCount)) return 2;
    // The pedigree count and the member total must match the index table, whose P+1 entry gives
    // the member total.
    if (rs.ins == nullptr || P != rs.ins[0] || N != rs.ins[P + 1]) return 2;
    if (!MarkerSampleValid(NuclearGlobNumber, Spouses, MembAsOffspring, genotypeCount)) return 2;

    // The scope holds the marker tables and the lnL output for the rest of the call. The run is
    // created only after every check has passed.
    MarkerRunScope scope(NuclearGlobNumber, Spouses, MembAsOffspring, genotypeTable, lnL);
    std::unique_ptr<LinkageRun> run = NewLinkageRun<LinkageRun>();
    if (!run) return 1;
    if (!OpenLinkageRun(*run, K, genotypeCount, L, values, steps, lowerLimits, upperLimits, flags, P, N)) return 1;
    return LinkageSearch(*run, iterationLimit, progress, userData, status);
}

}  // extern "C"
