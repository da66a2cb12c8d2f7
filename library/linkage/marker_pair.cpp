// MarkerLinkage: the linkage of two typed markers. No trait enters: the joint
// marker genotypes of the pedigrees are explained by the recombination
// fraction between the markers, both markers' allele frequencies and,
// optionally, the disequilibrium between their alleles. The search runs the
// trait run's grid search; the disequilibria are searched as positions in
// [0, 1] between the bounds that the allele frequencies leave each haplotype
// frequency, so every point gives valid haplotype frequencies, and the
// caller's values hold the standardised D' again on every return.
//
// Each member weighs every phased pair of genotypes (g1, g2, phase) at every
// point; the tables of a pair of genotypes have four blocks by the genotypes'
// kinds (both homozygous, first homozygous, second homozygous, both
// heterozygous with two phases).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "library/interface/message.h"
#include "library/linkage/linkage.h"

namespace vesku {

namespace {

constexpr double kNegativeTolerance = -1e-16;

struct MarkerPairRun {
    LinkageGrid grid;
    int A1 = 2, A2 = 2, G1 = 3, G2 = 3, L = 11;
    const int32_t* alleles1 = nullptr;
    const int32_t* alleles2 = nullptr;
    int32_t** pairs2 = nullptr;
    char** offspring2 = nullptr;
    // Entry of (g1, g2, phase) in a table, and the table's size.
    int entry[kMaxMarkerGenotypes][kMaxMarkerGenotypes][2] = {};
    int entries = 0;
    int blockStart[5] = {};  // first entry of each block, then the size
    PhasedGenotype phased[2][kMaxMarkerGenotypes][kMaxMarkerGenotypes];
    bool heterozygous1[kMaxMarkerGenotypes] = {}, heterozygous2[kMaxMarkerGenotypes] = {};
    // Founder tables, one per point; member tables of the current pedigree
    // (n per member, from the pool), accumulators.
    std::vector<double> founder;  // kGridPoints x entries
    std::vector<double*> memberTables;
    TablePool pool;
    double* linkValues = nullptr;
    double* linkSteps = nullptr;
    double* linkLower = nullptr;
    double* linkUpper = nullptr;
    int32_t* linkFlags = nullptr;
    double displayValues[kLinkSlots] = {};
    double* Founder(int s) { return founder.data() + static_cast<size_t>(s) * entries; }
};

// Operations on one genotype-pair table of `entries` doubles (its four blocks
// laid out one after the other).
inline double& MarkerPairTableEntry(const MarkerPairRun& run, double* table, int g1, int g2, int phase) {
    return table[run.entry[g1][g2][phase]];
}
inline void CopyMarkerPairTable(const MarkerPairRun& run, double* destination, const double* source) {
    std::copy(source, source + run.entries, destination);
}
inline void FillMarkerPairTable(const MarkerPairRun& run, double* table, double v) {
    std::fill(table, table + run.entries, v);
}
inline void MultiplyMarkerPairTable(const MarkerPairRun& run, double* a, const double* b) {
    for (int e = 0; e < run.entries; ++e) a[e] *= b[e];
}
inline void ScaleMarkerPairTable(const MarkerPairRun& run, double* table, double x) {
    for (int e = 0; e < run.entries; ++e) table[e] *= x;
}
// The sum of the entries, block 3 first, then blocks 2, 1 and 0.
inline double SumMarkerPairTable(const MarkerPairRun& run, const double* table) {
    double sum = 0.0;
    for (int b = 3; b >= 0; --b)
        for (int e = run.blockStart[b]; e < run.blockStart[b + 1]; ++e) sum += table[e];
    return sum;
}

// Haplotype frequencies H[s][t] from the allele frequencies p, q (consumed as
// remaining masses) and the positions y[s][t] of the free haplotypes.
void BuildHaplotypes(int A1, int A2, double* p, double* q, const double* x, double (&H)[5][5]) {
    for (int s = 0; s < A1 - 1; ++s) {
        for (int t = 0; t < A2 - 1; ++t) {
            const double upper = std::min(p[s], q[t]);
            double restQ = 0.0, restP = 0.0;
            for (int u = t + 1; u < A2; ++u) restQ += q[u];
            for (int r = s + 1; r < A1; ++r) restP += p[r];
            const double lo = std::max({p[s] - restQ, q[t] - restP, 0.0});
            H[s][t] = lo + (upper - lo) * x[kLinkPairPosition + 4 * s + t];
            p[s] -= H[s][t];
            q[t] -= H[s][t];
        }
        H[s][A2 - 1] = p[s];
        q[A2 - 1] -= p[s];
        p[s] = 0.0;
    }
    for (int t = 0; t < A2; ++t) H[A1 - 1][t] = q[t];
}

// Allele frequencies of both markers from slots 3 and 7; false when a last
// frequency is below -1e-16.
bool Frequencies(int A1, int A2, const double* x, double* p, double* q) {
    double rp = 1.0, rq = 1.0;
    for (int i = 0; i < A1 - 1; ++i) rp -= (p[i] = x[kLinkAlleleFreq + i]);
    for (int i = 0; i < A2 - 1; ++i) rq -= (q[i] = x[kLinkSecondAlleleFreq + i]);
    p[A1 - 1] = rp;
    q[A2 - 1] = rq;
    return rp >= kNegativeTolerance && rq >= kNegativeTolerance;
}

// Dmax of a haplotype by the sign of its D (or D').
inline double Dmax(double ps, double qt, double sign) {
    return sign > 0 ? std::min(ps * (1.0 - qt), (1.0 - ps) * qt) : std::min(ps * qt, (1.0 - ps) * (1.0 - qt));
}

}  // namespace

// The standardised disequilibria of `in` as positions in `out` (slots 11 on).
int DisequilibriumToPositions(int A1, int A2, int L, double* out, const double* in) {
    for (int k = 0; k <= 10; ++k) out[k] = in[k];
    if (rs.alleleDisequilibrium != 1) return 1;
    double x[kLinkSlots] = {};
    for (int k = 0; k < L; ++k) x[k] = in[k];
    double p[5], q[5];
    if (!Frequencies(A1, A2, x, p, q)) return 0;
    double D[5][5] = {}, H[5][5] = {};
    double c[5] = {};
    for (int s = 0; s < A1 - 1; ++s) {
        double r = 0.0;
        for (int t = 0; t < A2 - 1; ++t) {
            const double d = x[kLinkPairPosition + 4 * s + t];
            D[s][t] = d * Dmax(p[s], q[t], d);
            r -= D[s][t];
            c[t] -= D[s][t];
            H[s][t] = p[s] * q[t] + D[s][t];
        }
        D[s][A2 - 1] = r;
        c[A2 - 1] -= r;
        H[s][A2 - 1] = p[s] * q[A2 - 1] + r;
    }
    for (int t = 0; t < A2; ++t) {
        D[A1 - 1][t] = c[t];
        H[A1 - 1][t] = p[A1 - 1] * q[t] + c[t];
        if (H[A1 - 1][t] < kNegativeTolerance) return 0;
    }
    for (int s = 0; s < A1 - 1; ++s) {
        for (int t = 0; t < A2 - 1; ++t) {
            const double upper = std::min(p[s], q[t]);
            double restQ = 0.0, restP = 0.0;
            for (int u = t + 1; u < A2; ++u) restQ += q[u];
            for (int r = s + 1; r < A1; ++r) restP += p[r];
            const double lo = std::max({p[s] - restQ, q[t] - restP, 0.0});
            // Bounds that coincide leave the haplotype no room: position 0.
            const double room = upper - lo;
            out[kLinkPairPosition + 4 * s + t] = room > 0 ? (H[s][t] - lo) / room : 0.0;
            p[s] -= H[s][t];
            q[t] -= H[s][t];
        }
        p[s] -= H[s][A2 - 1];
        q[A2 - 1] -= H[s][A2 - 1];
    }
    return 1;
}

// The positions of `in` as standardised disequilibria in `out` (slots 11 on).
int PositionsToDisequilibrium(int A1, int A2, int L, const double* in, double* out) {
    for (int k = 0; k <= 10; ++k) out[k] = in[k];
    if (rs.alleleDisequilibrium != 1) return 1;
    double x[kLinkSlots] = {};
    for (int k = 0; k < L; ++k) x[k] = in[k];
    double p[5], q[5];
    if (!Frequencies(A1, A2, x, p, q)) return 0;
    double H[5][5] = {};
    BuildHaplotypes(A1, A2, p, q, x, H);
    Frequencies(A1, A2, x, p, q);
    for (int s = 0; s < A1 - 1; ++s)
        for (int t = 0; t < A2 - 1; ++t) {
            const double D = H[s][t] - p[s] * q[t];
            const double m = Dmax(p[s], q[t], D);
            out[kLinkPairPosition + 4 * s + t] = m > 0 ? D / m : 0.0;
        }
    return 1;
}

void MarkerPairHaplotypeFrequencies(int A1, int A2, const double* x, double (&H)[5][5]) {
    double p[5], q[5];
    Frequencies(A1, A2, x, p, q);
    BuildHaplotypes(A1, A2, p, q, x, H);
}

namespace {

bool BuildMarkerPairPoint(MarkerPairRun& run, int s) {
    LinkageGrid& grid = run.grid;
    double x[kLinkSlots] = {};
    for (int j = 0; j < run.L; ++j) x[j] = run.linkValues[j] + grid.pointOffset[j][s];
    if (rs.sexSpecificRecombination == 0) {
        grid.fatherRecombination[s] = grid.motherRecombination[s] = x[kLinkTheta];
    } else {
        grid.fatherRecombination[s] = x[kLinkThetaFather];
        grid.motherRecombination[s] = x[kLinkThetaMother];
    }
    double p[5], q[5];
    if (!Frequencies(run.A1, run.A2, x, p, q)) return false;
    double H[5][5] = {};
    if (rs.alleleDisequilibrium == 0) {
        for (int a = 0; a < run.A1; ++a)
            for (int b = 0; b < run.A2; ++b) H[a][b] = p[a] * q[b];
    } else {
        BuildHaplotypes(run.A1, run.A2, p, q, x, H);
    }
    double* table = run.Founder(s);
    for (int g1 = 0; g1 < run.G1; ++g1) {
        const int a1 = run.alleles1[2 * g1], b1 = run.alleles1[2 * g1 + 1];
        for (int g2 = 0; g2 < run.G2; ++g2) {
            const int a2 = run.alleles2[2 * g2], b2 = run.alleles2[2 * g2 + 1];
            if (a1 == b1 && a2 == b2) {
                MarkerPairTableEntry(run, table, g1, g2, 0) = H[a1][a2] * H[a1][a2];
            } else {
                MarkerPairTableEntry(run, table, g1, g2, 0) = 2.0 * H[a1][a2] * H[b1][b2];
                MarkerPairTableEntry(run, table, g1, g2, 1) = 2.0 * H[a1][b2] * H[b1][a2];
            }
        }
    }
    return true;
}

// The cursor's pedigree at every point: r[s], the failure value where it failed.
void MarkerPairConvolution(MarkerPairRun& run, PedigreeCursor& cursor, int32_t family, double* r) {
    LinkageGrid& grid = run.grid;
    const int n = grid.pointCount;
    const int E = run.entries;
    const int tp = std::min(grid.thetaPoints, n);
    auto failAll = [&] {
        for (int s = 0; s < n; ++s) {
            r[s] = kConvolutionFailure;
            grid.pointFailed[s] = 1;
        }
    };
    for (int s = 0; s < n; ++s) r[s] = 0.0;
    const int size = cursor.pedigreeSize;
    if (size < 1 || size > kMaxPedigreeMembers) return failAll();
    run.pool.next = 0;
    double* acc = run.pool.Take();  // n tables in a row: Take hands out blocks of n tables
    if (acc == nullptr) return failAll();
    for (int k = 0; k < size; ++k) run.memberTables[static_cast<size_t>(k)] = nullptr;
    const int start = cursor.pedigreeStart;
    auto tableOf = [&](int member) { return run.memberTables[static_cast<size_t>(member - 1)]; };
    auto founder = [&](int member) { return rs.mmm[start + member - 1] > 0; };

    double V[kGridPoints], T[kGridPoints], tau[kGridPoints];
    bool lastFinal = false;
    while (cursor.KST < cursor.KSTM) {
        PeelRecord rec;
        if (!ReadPeelRecord(rs.ncv, cursor, size, rec)) return failAll();
        const int p = rec.p;
        if (tableOf(p) == nullptr) {
            double* t = run.pool.Take();
            if (t == nullptr) return failAll();
            for (int s = 0; s < n; ++s) {
                double* ts = t + static_cast<size_t>(s) * E;
                if (founder(p))
                    CopyMarkerPairTable(run, ts, run.Founder(s));
                else
                    FillMarkerPairTable(run, ts, 1.0);
            }
            run.memberTables[static_cast<size_t>(p - 1)] = t;
        }
        for (int s = 0; s < n; ++s) FillMarkerPairTable(run, acc + static_cast<size_t>(s) * E, 0.0);

        // The weight of a parent in state e at point s.
        auto parentWeight = [&](int member, int e, int s) {
            if (const double* t = tableOf(member)) return t[static_cast<size_t>(s) * E + e];
            if (founder(member)) return run.Founder(s)[e];
            return 1.0;
        };
        const int32_t* row1 = rs.markerParentPairs[family];
        const int32_t* row2 = run.pairs2[family];
        for (int j1 = 0; j1 < row1[0]; ++j1) {
            const int f1 = row1[1 + 2 * j1], m1 = row1[2 + 2 * j1];
            for (int j2 = 0; j2 < row2[0]; ++j2) {
                const int f2 = row2[1 + 2 * j2], m2 = row2[2 + 2 * j2];
                const int fPhases = run.heterozygous1[f1] && run.heterozygous2[f2] ? 2 : 1;
                const int mPhases = run.heterozygous1[m1] && run.heterozygous2[m2] ? 2 : 1;
                for (int pf = 0; pf < fPhases; ++pf) {
                    const PhasedGenotype& father = run.phased[pf][f1][f2];
                    const int ef = run.entry[f1][f2][pf];
                    for (int pm = 0; pm < mPhases; ++pm) {
                        const PhasedGenotype& mother = run.phased[pm][m1][m2];
                        const int em = run.entry[m1][m2][pm];
                        for (int s = 0; s < n; ++s) V[s] = 1.0;
                        if (rec.pivotRole != 0)
                            for (int s = 0; s < n; ++s) V[s] *= parentWeight(rec.f, ef, s);
                        if (rec.pivotRole != 1)
                            for (int s = 0; s < n; ++s) V[s] *= parentWeight(rec.s, em, s);
                        // Calls fn(state entry, tau) for every phased genotype pair
                        // of child c under the two parental pairs.
                        auto forChild = [&](int c, auto fn) {
                            const int member = rec.kids[c];
                            const auto* l1 = reinterpret_cast<const signed char*>(
                                                 rs.markerOffspringGenotypes[start + member]) + 4 * j1;
                            const auto* l2 =
                                reinterpret_cast<const signed char*>(run.offspring2[start + member]) + 4 * j2;
                            for (int k1 = 0; k1 < 4 && l1[k1] >= 0; ++k1)
                                for (int k2 = 0; k2 < 4 && l2[k2] >= 0; ++k2) {
                                    const int c1 = l1[k1], c2 = l2[k2];
                                    const int phases = run.heterozygous1[c1] && run.heterozygous2[c2] ? 2 : 1;
                                    for (int pc = 0; pc < phases; ++pc) {
                                        const PhasedGenotype& child = run.phased[pc][c1][c2];
                                        const int orient = !run.heterozygous1[c1] && !run.heterozygous2[c2] ? 1 : 2;
                                        for (int s = 0; s < tp; ++s)
                                            tau[s] = GameteTransmission(father, mother, child, orient,
                                                                        grid.fatherRecombination[s],
                                                                        grid.motherRecombination[s]);
                                        for (int s = tp; s < n; ++s) tau[s] = tau[tp - 1];
                                        fn(run.entry[c1][c2][pc], tau);
                                    }
                                }
                        };
                        for (int c = 0; c < rec.m; ++c) {
                            if (c == rec.pivotChild) continue;
                            const double* t = tableOf(rec.kids[c]);
                            for (int s = 0; s < n; ++s) T[s] = 0.0;
                            forChild(c, [&](int e, const double* ta) {
                                for (int s = 0; s < n; ++s)
                                    T[s] += ta[s] * (t != nullptr ? t[static_cast<size_t>(s) * E + e] : 1.0);
                            });
                            for (int s = 0; s < n; ++s) V[s] *= T[s];
                        }
                        if (rec.pivotRole == 0) {
                            for (int s = 0; s < n; ++s) acc[static_cast<size_t>(s) * E + ef] += V[s];
                        } else if (rec.pivotRole == 1) {
                            for (int s = 0; s < n; ++s) acc[static_cast<size_t>(s) * E + em] += V[s];
                        } else {
                            forChild(rec.pivotChild, [&](int e, const double* ta) {
                                for (int s = 0; s < n; ++s) acc[static_cast<size_t>(s) * E + e] += ta[s] * V[s];
                            });
                        }
                    }
                }
            }
        }

        double* pt = run.memberTables[static_cast<size_t>(p - 1)];
        bool all = true;
        for (int s = 0; s < n; ++s) {
            double* ts = pt + static_cast<size_t>(s) * E;
            MultiplyMarkerPairTable(run, ts, acc + static_cast<size_t>(s) * E);
            const double total = SumMarkerPairTable(run, ts);
            if (total >= 1e-17) {
                if (grid.pointFailed[s] == 0) {
                    r[s] += std::log(total);
                    ScaleMarkerPairTable(run, ts, 1.0 / total);
                }
            } else {
                r[s] = kConvolutionFailure;
                grid.pointFailed[s] = 1;
            }
            all = all && grid.pointFailed[s] != 0;
        }
        cursor.KST += rec.count + 2;
        ++family;
        lastFinal = rec.final;
        if (all) return;
    }
    if (!lastFinal) {
        char text[96];
        std::snprintf(text, sizeof text, "WRONG CONVOLUTION: IS=%4d KST=%4d KSTM=%4d\n", static_cast<int>(cursor.IS),
                      static_cast<int>(cursor.KST), static_cast<int>(cursor.KSTM));
        ShowLibraryMessage(text);
        failAll();
    }
}

void MarkerPairPointLikelihoods(MarkerPairRun& run, PedigreeCursor& cursor) {
    LinkageGrid& grid = run.grid;
    const int n = grid.pointCount;
    double sum[kGridPoints], r[kGridPoints];
    for (int s = 0; s < n; ++s) {
        grid.pointFailed[s] = 0;
        sum[s] = 0.0;
    }
    const int P = rs.ins[0];
    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) continue;
        cursor.Select(k);
        MarkerPairConvolution(run, cursor, rs.markerFirstFamily[k], r);
        bool all = true;
        for (int s = 0; s < n; ++s) {
            if (IsConvolutionFailure(r[s])) {
                grid.pointLnL[s] = kFailedLnL;
                grid.pointFailed[s] = 1;
            }
            all = all && grid.pointFailed[s] != 0;
            sum[s] += r[s];
        }
        if (all) {
            for (int s = 0; s < n; ++s) grid.pointLnL[s] = kFailedLnL;
            return;
        }
    }
    for (int s = 0; s < n; ++s) grid.pointLnL[s] = grid.pointFailed[s] == 0 ? sum[s] : kFailedLnL;
}

// The phased record of genotypes g1 (first marker, alleles a1, b1) and g2
// (second marker, a2, b2): haplotypes (a1, a2), (b1, b2) in phase 0 and
// (b1, a2), (a1, b2) in phase 1; the first-locus entries hold the first
// marker's alleles.
void SetMarkerPairGenotype(const MarkerPairRun& run, int g1, int g2, int phase, PhasedGenotype& record) {
    const int a1 = run.alleles1[2 * g1], b1 = run.alleles1[2 * g1 + 1];
    const int a2 = run.alleles2[2 * g2], b2 = run.alleles2[2 * g2 + 1];
    record = phase == 0 ? PhasedGenotype{a1, a2, b1, b2} : PhasedGenotype{b1, a2, a1, b2};
}

// Numbers the genotype pairs' entries block by block and fills the phased
// records; false when a marker has fewer than two alleles.
bool SetUpTables(MarkerPairRun& run) {
    if (run.A1 < 2 || run.A2 < 2) return false;
    int cls1[kMaxMarkerGenotypes], cls2[kMaxMarkerGenotypes];
    int hom = 0, het = 0;
    for (int g = 0; g < run.G1; ++g) {
        run.heterozygous1[g] = run.alleles1[2 * g] != run.alleles1[2 * g + 1];
        cls1[g] = run.heterozygous1[g] ? het++ : hom++;
    }
    const int H1 = het;
    hom = het = 0;
    for (int g = 0; g < run.G2; ++g) {
        run.heterozygous2[g] = run.alleles2[2 * g] != run.alleles2[2 * g + 1];
        cls2[g] = run.heterozygous2[g] ? het++ : hom++;
    }
    const int H2 = het;
    const int b0 = 0, b1 = run.A1 * run.A2, b2 = b1 + run.A1 * H2, b3 = b2 + H1 * run.A2;
    run.entries = b3 + 2 * H1 * H2;
    run.blockStart[0] = b0;
    run.blockStart[1] = b1;
    run.blockStart[2] = b2;
    run.blockStart[3] = b3;
    run.blockStart[4] = run.entries;
    for (int g1 = 0; g1 < run.G1; ++g1)
        for (int g2 = 0; g2 < run.G2; ++g2) {
            const int c1 = cls1[g1], c2 = cls2[g2];
            int e0, e1;
            if (!run.heterozygous1[g1] && !run.heterozygous2[g2]) {
                e0 = e1 = b0 + c1 * run.A2 + c2;
            } else if (!run.heterozygous1[g1]) {
                e0 = e1 = b1 + c1 * H2 + c2;
            } else if (!run.heterozygous2[g2]) {
                e0 = e1 = b2 + c1 * run.A2 + c2;
            } else {
                e0 = b3 + (c1 * H2 + c2) * 2;
                e1 = e0 + 1;
            }
            run.entry[g1][g2][0] = e0;
            run.entry[g1][g2][1] = e1;
            SetMarkerPairGenotype(run, g1, g2, 0, run.phased[0][g1][g2]);
            SetMarkerPairGenotype(run, g1, g2, 1, run.phased[1][g1][g2]);
        }
    return true;
}

// The grid search over the marker pair's slots: the disequilibria are
// searched as positions (the lower limits of their slots become 0), and the
// caller's values hold D' again on every return once the conversion is made.
int MarkerLinkageSearch(MarkerPairRun& r, int iterationLimit, OptimProgressFn progress, void* userData,
                        int32_t* status) {
    PedigreeCursor cursor;
    rs.evaluationCount = 0;
    for (int k = 0; k < kLinkSlots; ++k) r.displayValues[k] = r.linkValues[k];
    if (DisequilibriumToPositions(r.A1, r.A2, r.L, r.linkValues, r.displayValues) == 0) return 2;
    for (int k = kLinkPairPosition; k < r.L; ++k) r.linkLower[k] = 0.0;
    struct RestoreDisequilibrium {
        MarkerPairRun& r;
        bool active;
        ~RestoreDisequilibrium() {
            if (!active) return;
            PositionsToDisequilibrium(r.A1, r.A2, r.L, r.linkValues, r.displayValues);
            for (int k = kLinkPairPosition; k < r.L; ++k) r.linkValues[k] = r.displayValues[k];
        }
    } restore{r, rs.alleleDisequilibrium == 1};

    GridSearch g;
    g.grid = &r.grid;
    g.values = r.linkValues;
    g.steps = r.linkSteps;
    g.lower = r.linkLower;
    g.upper = r.linkUpper;
    g.flags = r.linkFlags;
    g.L = r.L;
    g.markerPair = true;
    g.lineLength = 5.0;
    g.iterationLimit = iterationLimit;
    g.status = status;
    g.build = [&r](int s) { return BuildMarkerPairPoint(r, s); };
    g.evaluate = [&r, &cursor] { MarkerPairPointLikelihoods(r, cursor); };
    g.report = [&](double best, int code) {
        if (rs.lnLOut != nullptr) *rs.lnLOut = best;
        if (userData != nullptr && progress != nullptr) {
            PositionsToDisequilibrium(r.A1, r.A2, r.L, r.linkValues, r.displayValues);
            progress(userData, r.displayValues, r.linkSteps, best, code, status);
        }
    };
    return RunGridSearch(g);
}

template <class T>
bool Allocate(std::vector<T>& v, size_t n, T fill) {
    if (LinkageAllocationFails()) return false;
    try {
        v.assign(n, fill);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

}  // namespace vesku

using vesku::rs;

extern "C" {

int32_t MarkerLinkage(int32_t* NuclearGlobNumber, int32_t* /*NuclearInNcv*/, int32_t** Spouses,
                      char** MembAsOffspring, int32_t* genotypeTable1, int32_t** savedSpouses,
                      char** savedMembAsOffspring, int32_t* genotypeTable2, double* values, double* steps,
                      double* lowerLimits, double* upperLimits, int32_t* flags, int32_t linkParameterCount,
                      int32_t genotypeCount1, int32_t genotypeCount2, int32_t iterationLimit, int32_t /*mode*/,
                      OptimProgressFn progress, void* userData, int32_t* status, double* lnL) {
    using namespace vesku;
    const int A1 = rs.markerAlleleCount, A2 = rs.interactionMode;
    const int L = linkParameterCount;
    // Everything is checked before anything is written.
    if (A1 < 2 || A2 < 2 || L < 1 || L > kMaxLinkParameters) return 2;
    if (rs.alleleDisequilibrium == 1 && L != kMarkerPairParameters) return 2;
    if (values == nullptr || steps == nullptr || lowerLimits == nullptr || upperLimits == nullptr || flags == nullptr)
        return 2;
    if (!GenotypeTableValid(genotypeTable1, A1, genotypeCount1) ||
        !GenotypeTableValid(genotypeTable2, A2, genotypeCount2))
        return 2;
    if (savedSpouses == nullptr || savedMembAsOffspring == nullptr) return 2;
    if (!MarkerSampleValid(NuclearGlobNumber, Spouses, MembAsOffspring, genotypeCount1, savedSpouses,
                           savedMembAsOffspring, genotypeCount2))
        return 2;

    MarkerRunScope scope(NuclearGlobNumber, Spouses, MembAsOffspring, genotypeTable1, lnL);
    std::unique_ptr<MarkerPairRun> run = NewLinkageRun<MarkerPairRun>();
    if (!run) return 1;
    MarkerPairRun& r = *run;
    r.A1 = A1;
    r.A2 = A2;
    r.G1 = genotypeCount1;
    r.G2 = genotypeCount2;
    r.L = L;
    r.alleles1 = genotypeTable1;
    r.alleles2 = genotypeTable2;
    r.pairs2 = savedSpouses;
    r.offspring2 = savedMembAsOffspring;
    r.linkValues = values;
    r.linkSteps = steps;
    r.linkLower = lowerLimits;
    r.linkUpper = upperLimits;
    r.linkFlags = flags;
    if (!SetUpTables(r)) return 2;

    // Storage, sized once from the sample: the founder tables of the points,
    // the member-table pointers and a pool of n tables per accumulator and per
    // member that becomes a pivot.
    int widest = 0;
    const PedigreeSizes sizes = ScanPedigreeSizes(&widest);
    if (!Allocate(r.founder, static_cast<size_t>(kGridPoints) * r.entries, 0.0)) return 1;
    if (!Allocate<double*>(r.memberTables, static_cast<size_t>(std::max(sizes.maxPedigreeSize, 1)), nullptr)) return 1;
    if (!r.pool.Allocate(widest + 1, kGridPoints * r.entries)) return 1;

    return MarkerLinkageSearch(r, iterationLimit, progress, userData, status);
}

}  // extern "C"
