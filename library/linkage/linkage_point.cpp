// The linkage grid's points: gamete transmission of phased two-locus
// genotypes, the founder probabilities of one point (recombination fractions,
// marker and haplotype frequencies, disequilibrium and haplotype-pair
// deviations), the two-gene kinds' genotype-value corrections, the pedigree
// normalisers under assortative mating, and the pass that sums the pedigrees'
// convolutions into one log-likelihood per point.
#include <algorithm>
#include <cmath>
#include <new>

#include "library/linkage/linkage.h"

namespace vesku {

namespace {

// Allocations left before the injected failure (0: none injected).
int g_failAfter = 0;

// Probabilities down to -1e-16 count as rounding noise and are accepted. Anything lower rejects
// the point.
constexpr double kNegativeTolerance = -1e-16;

// Haplotype index of trait allele t and marker allele m (10 haplotypes).
inline int Haplotype(int t, int m) { return t * kMaxMarkerAlleles + m; }

// The probability that a parent with haplotypes (t1, m1), (t2, m2) transmits
// (t, m), times 2.
inline double ParentShare(int t1, int m1, int t2, int m2, int t, int m, double theta) {
    // Each parent haplotype is drawn with chance 1/2, so the doubled share is the sum of matching
    // trait branches, weighted 1-theta for the parental marker and theta for the recombinant.
    // Example: parent (0,0),(1,1) with theta 0.1 transmitting (0,1) matches only t1 through the
    // recombinant marker, giving 0.1, that is probability 0.05. A trait homozygote matches both
    // branches, so (0,0),(0,1) transmitting (0,0) gives 1-theta plus theta, which is 1.
    double d = 0.0;
    if (t == t1) d += (m == m1 ? 1.0 - theta : 0.0) + (m == m2 ? theta : 0.0);
    if (t == t2) d += (m == m2 ? 1.0 - theta : 0.0) + (m == m1 ? theta : 0.0);
    return d;
}

}  // namespace

// Arms a countdown of n allocations and returns the countdown that was pending before. Passing 0
// or a negative n disarms it.
int FailLinkageAllocationAfter(int n) {
    const int left = g_failAfter;
    g_failAfter = n;
    return left;
}

// Returns true exactly once, on the call that brings the countdown to 0. The counter then stays at
// 0, so later calls succeed.
bool LinkageAllocationFails() {
    if (g_failAfter <= 0) return false;
    return --g_failAfter == 0;
}

// The injected failure is checked before any storage is touched. On bad_alloc the storage is
// emptied, but tableSize, tables and next keep their old values. On success every table is
// zero-filled and handing out starts again from the first.
bool TablePool::Allocate(int tableCount, int size) {
    if (LinkageAllocationFails()) return false;
    try {
        storage.assign(static_cast<size_t>(tableCount) * static_cast<size_t>(size), 0.0);
    } catch (const std::bad_alloc&) {
        storage = {};
        return false;
    }
    tableSize = size;
    tables = tableCount;
    next = 0;
    return true;
}

// Codes 1 and 3 are the trait homozygotes 0/0 and 1/1. Any other code is heterozygous, and phase 0
// puts trait allele 0 on the first haplotype. The marker alleles come from row mk of the genotype
// table in stored order, whatever the phase.
void SetPhasedGenotype(int g, int mk, int phase, PhasedGenotype& record) {
    record.t1 = g == 1 ? 0 : (g == 3 ? 1 : (phase == 0 ? 0 : 1));
    record.t2 = g == 1 ? 0 : (g == 3 ? 1 : (phase == 0 ? 1 : 0));
    record.m1 = rs.markerGenotypeAlleles[2 * mk];
    record.m2 = rs.markerGenotypeAlleles[2 * mk + 1];
}

// Adds, over 1 or 2 orientations of the child's haplotypes, the chance that one haplotype comes
// from each parent. The 0.25 undoes both parents' doubled shares. A zero share from the second
// parent skips the first parent's computation.
double GameteTransmission(const PhasedGenotype& first, const PhasedGenotype& second, const PhasedGenotype& child,
                          int orientations, double firstTheta, double secondTheta) {
    double sum = 0.0;
    for (int o = 0; o < orientations; ++o) {
        // Orientation 0: the child's first haplotype from the second parent.
        const int fromSecondT = o == 0 ? child.t1 : child.t2;
        const int fromSecondM = o == 0 ? child.m1 : child.m2;
        const int fromFirstT = o == 0 ? child.t2 : child.t1;
        const int fromFirstM = o == 0 ? child.m2 : child.m1;
        const double ds = ParentShare(second.t1, second.m1, second.t2, second.m2, fromSecondT, fromSecondM, secondTheta);
        if (ds == 0.0) continue;
        const double df = ParentShare(first.t1, first.m1, first.t2, first.m2, fromFirstT, fromFirstM, firstTheta);
        sum += 0.25 * ds * df;
    }
    return sum;
}

// Lists the 45 unordered pairs h1<h2 of the 10 haplotypes as (trait, marker, trait, marker), with
// indices above 4 meaning trait allele 1 and marker h-5. Entry 0 is (0,0),(0,1), and the pair
// (4,5) is stored as (0,4),(1,0).
HaplotypePairTable::HaplotypePairTable() {
    int e = 0;
    for (int h1 = 0; h1 < 9; ++h1)
        for (int h2 = h1 + 1; h2 < 10; ++h2) {
            entry[e][0] = h1 > 4 ? 1 : 0;
            entry[e][1] = h1 > 4 ? h1 - 5 : h1;
            entry[e][2] = h2 > 4 ? 1 : 0;
            entry[e][3] = h2 > 4 ? h2 - 5 : h2;
            ++e;
        }
}

// Point s uses each slot's value shifted by that point's offset. It fills the recombination
// fractions and one row of 4*G founder probabilities. A false return rejects the whole point.
bool BuildLinkagePoint(LinkageRun& run, int s) {
    LinkageGrid& grid = run.grid;
    const int L = run.parameters;
    double x[kLinkSlots] = {};
    for (int j = 0; j < L; ++j) x[j] = run.linkValues[j] + grid.pointOffset[j][s];

    if (rs.sexSpecificRecombination == 0) {
        grid.fatherRecombination[s] = grid.motherRecombination[s] = x[kLinkTheta];
    } else {
        grid.fatherRecombination[s] = x[kLinkThetaFather];
        grid.motherRecombination[s] = x[kLinkThetaMother];
    }

    const int A = run.alleles;
    double q[kMaxMarkerAlleles] = {};
    // The last marker frequency is the remainder: with A=3, q0=0.5 and q1=0.3 it becomes 0.2.
    double rest = 1.0;
    for (int i = 0; i < A - 1; ++i) {
        q[i] = x[kLinkAlleleFreq + i];
        rest -= q[i];
    }
    q[A - 1] = rest;
    if (q[A - 1] < kNegativeTolerance) return false;

    const double p0 = run.linkedAlleleFreq;
    const double p1 = 1.0 - p0;
    // Haplotype frequencies f[t][m].
    double f[2][kMaxMarkerAlleles] = {};
    double Dsum = 0.0;
    for (int i = 0; i < A; ++i) {
        double D = 0.0;
        // Each disequilibrium slot is a signed fraction of the largest |D| the margins allow. The
        // last allele takes -Dsum, so each trait row still sums to its allele frequency. Example:
        // p0=0.4, q0=0.5, d=0.5 gives dmax=min(0.2,0.3)=0.2 and D=0.1, hence f[0][0]=0.3 and
        // f[1][0]=0.2.
        if (rs.alleleDisequilibrium == 1) {
            if (i < A - 1) {
                const double d = x[kLinkDisequilibrium + i];
                const double dmax = d > 0 ? std::min((1.0 - q[i]) * p0, (1.0 - p0) * q[i])
                                          : std::min(p0 * q[i], (1.0 - q[i]) * (1.0 - p0));
                D = d * dmax;
                Dsum += D;
            } else {
                D = -Dsum;
            }
        }
        f[0][i] = p0 * q[i] + D;
        f[1][i] = p1 * q[i] - D;
    }
    if (f[0][A - 1] < kNegativeTolerance || f[1][A - 1] < kNegativeTolerance) return false;

    // Ordered haplotype-pair frequencies and their deviations.
    double G2[10][10] = {};
    double dev[10][10] = {};
    // Splits a haplotype index back into its trait row and marker column.
    auto freq = [&](int h) { return f[h / kMaxMarkerAlleles][h % kMaxMarkerAlleles]; };
    for (int h1 = 0; h1 < 10; ++h1)
        for (int h2 = 0; h2 < 10; ++h2) G2[h1][h2] = freq(h1) * freq(h2);
    // The two-gene kinds read slots 11 onward as corrections, never as deviations.
    if (run.kind < 3 && rs.interactionMode == 0) {
        // Slot e maps to the e-th pair of the table. Pairs that name a marker allele beyond A are
        // skipped. The deviation is scaled like D, toward min(f1,f2)-f1*f2 when positive, and is
        // stored symmetrically.
        for (int e = 0; e < L - kLinkPairDeviation; ++e) {
            const int32_t* pe = run.pairTable.entry[e];
            if (pe[1] >= A || pe[3] >= A) continue;
            const int h1 = Haplotype(pe[0], pe[1]);
            const int h2 = Haplotype(pe[2], pe[3]);
            const double w = x[kLinkPairDeviation + e];
            const double f1 = freq(h1), f2 = freq(h2);
            const double W = w > 0 ? w * (std::min(f1, f2) - f1 * f2) : w * std::min(f1 * f2, (1.0 - f1) * (1.0 - f2));
            dev[h1][h2] = W;
            dev[h2][h1] = W;
        }
        // Each diagonal takes minus its row's off-diagonal sum, so every row of G2 plus dev keeps
        // the marginal freq(h). Only a negative homozygous-pair frequency rejects the point here.
        for (int h = 0; h < 10; ++h) {
            double sum = 0.0;
            for (int k = 0; k < 10; ++k)
                if (k != h) sum += dev[h][k];
            dev[h][h] = -sum;
            if (G2[h][h] + dev[h][h] < kNegativeTolerance) return false;
        }
    }

    const int G = run.genotypes;
    // Trait classes: c=0 is 0/0, c=1 is 1/1, and c=2 and c=3 are the heterozygote with trait
    // allele 0 on the first or the second marker allele.
    static constexpr int kTraitAlleles[4][2] = {{0, 0}, {1, 1}, {0, 1}, {1, 0}};
    for (int c = 0; c < 4; ++c)
        for (int g = 0; g < G; ++g) {
            const int m1 = rs.markerGenotypeAlleles[2 * g];
            const int m2 = rs.markerGenotypeAlleles[2 * g + 1];
            const int h1 = Haplotype(kTraitAlleles[c][0], m1);
            const int h2 = Haplotype(kTraitAlleles[c][1], m2);
            double v;
            // With a homozygous marker, c=3 names the same unordered pair as c=2, so it is zeroed
            // and c=2 takes the doubled frequency. Classes 0 and 1 are a single ordered pair.
            // Every other case counts both orders.
            if (m1 == m2 && c == 3) {
                v = 0.0;
            } else if (m1 == m2 && c < 2) {
                v = G2[h1][h1] + dev[h1][h1];
            } else {
                v = 2.0 * (G2[h1][h2] + dev[h1][h2]);
                if (v < 0) {
                    if (v < kNegativeTolerance) return false;
                    v = 0.0;
                }
            }
            grid.founderStateProb[s][c * G + g] = v;
        }
    return true;
}

// An extra slot whose link code is between 2 and kLinkSlots-1 copies the value of the slot it
// names before the bounds check. Any extra value outside its limits rejects the parameters. The
// function returns true once the corrections are set.
bool SetLinkageParameters(LinkageRun& run) {
    if (run.lastExtraSlot > 0) {
        for (int k = run.firstExtraSlot; k <= run.lastExtraSlot; ++k) {
            const int32_t link = run.linkFlags[k];
            if (link > 1 && link < kLinkSlots) run.linkValues[k] = run.linkValues[link];
            if (run.linkValues[k] < run.linkLower[k] || run.linkValues[k] > run.linkUpper[k]) return false;
        }
    }
    const double v = run.linkValues[kLinkLinkedFreq];
    const double r = v / (1.0 - v);
    for (int a = 0; a < 3; ++a) {
        const double b = rs.interactionMode == 0 ? run.linkValues[kLinkCorrection + 2 * a] : run.linkValues[kLinkCorrection];
        const double c =
            rs.interactionMode == 0 ? run.linkValues[kLinkCorrection + 2 * a + 1] : run.linkValues[kLinkCorrection + 1];
        // The heterozygote's correction keeps the three averaging to 0 over the
        // linked gene's genotype frequencies; a frequency at 0 or 1 has no
        // heterozygotes.
        const double h = v > 1e-10 && v < 1.0 - 1e-10 ? -0.5 * (r * b + c / r) : 0.0;
        run.valueCorrection[a][0] = b;
        run.valueCorrection[a][1] = h;
        run.valueCorrection[a][2] = c;
    }
    return true;
}

// Needed only under assortative mating. Each included pedigree is peeled once with the current
// segregation model and its log stored, while skipped pedigrees get 0. A value not above 1e-25,
// NaN included, fails the call. The vector must already hold P entries.
bool ComputePedigreeNormalisers(LinkageRun& run) {
    if (rs.assortativeMating == 0) return true;
    const int P = rs.ins[0];
    if (static_cast<int>(run.pedigreeNormaliser.size()) < P) return false;
    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) {
            run.pedigreeNormaliser[static_cast<size_t>(k)] = 0.0;
            continue;
        }
        run.cursor().Select(k);
        const double v = PeelPedigree(run.segr.model, run.cursor());
        if (!(v > 1e-25)) return false;
        run.pedigreeNormaliser[static_cast<size_t>(k)] = std::log(v);
    }
    return true;
}

// Every point starts from the segregation normalisation sum and adds each included pedigree's
// convolution minus its normaliser. The number of points must not exceed kGridPoints, the size of
// the local arrays.
void LinkagePointLikelihoods(LinkageRun& run) {
    LinkageGrid& grid = run.grid;
    const int n = grid.pointCount;
    double sum[kGridPoints];
    double r[kGridPoints];
    for (int s = 0; s < n; ++s) {
        grid.pointFailed[s] = 0;
        sum[s] = run.segr.normalisationSum;
    }
    const int P = rs.ins[0];
    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) continue;
        PedigreeCursor& cursor = run.cursor();
        cursor.Select(k);
        const double norm = rs.assortativeMating != 0 ? run.pedigreeNormaliser[static_cast<size_t>(k)] : 0.0;
        const int32_t family = rs.markerFirstFamily[k];
        // With no extra slots the one-gene linkage convolution is used. Kind 3 uses the two-gene
        // convolution, and the other two-gene kinds use the fixed form.
        if (run.lastExtraSlot == 0)
            LinkageConvolution(run, family, r);
        else if (run.kind == 3)
            TwoGeneConvolution(run, family, r);
        else
            TwoGeneFixedConvolution(run, family, r);
        bool all = true;
        for (int s = 0; s < n; ++s) {
            // Only the failure value fails a point: a pedigree's log-likelihood
            // is positive whenever its densities exceed 1.
            if (IsConvolutionFailure(r[s])) {
                grid.pointLnL[s] = kFailedLnL;
                grid.pointFailed[s] = 1;
            }
            all = all && grid.pointFailed[s] != 0;
            sum[s] += r[s] - norm;
        }
        // Once every point has failed, the remaining pedigrees cannot change the outcome, so all
        // points are marked failed and the pass stops.
        if (all) {
            for (int s = 0; s < n; ++s) grid.pointLnL[s] = kFailedLnL;
            return;
        }
    }
    for (int s = 0; s < n; ++s) {
        // A failed point's sum is still accumulated but is ignored here. A surviving point with a
        // non-finite sum also fails.
        if (grid.pointFailed[s] == 0) grid.pointLnL[s] = std::isfinite(sum[s]) ? sum[s] : kFailedLnL;
        else grid.pointLnL[s] = kFailedLnL;
    }
}

}  // namespace vesku
