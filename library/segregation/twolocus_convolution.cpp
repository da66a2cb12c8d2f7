// The two-locus form of the two-trait convolution (genotypic distribution 2):
// locus 1 acts on trait 1, locus 2 on trait 2, the loci linked (recombination
// theta) and in disequilibrium through the founders' two-locus frequencies.
// Each member has ten phased genotypes: index 3 (a - 1) + (b - 1) for locus
// genotypes a, b (1..3), the double heterozygote in coupling at 4 and in
// repulsion at 9. Founders and pivots hold ten-entry weight vectors from the
// run's pool; each record sums, over the parents' locus genotypes and phases
// and the children's phased genotypes, the family's two-trait density terms
// (exponential from the table) and adds the family total's logarithm.
// A parent or child whose phase matters (a double heterozygote) transmits
// through the haplotype records; otherwise the loci transmit independently.
#include <cmath>
#include <cstdlib>

#include "library/segregation/family_sums.h"
#include "library/segregation/segr_model.h"

namespace vesku {

namespace {

// The convolution's failure marker, returned at every early exit.
double Fail() { return kConvolutionFailure; }

// a and b are 0-based. a = b = 1 with phase 0 gives 4, with phase 1 gives 9, and a = 2, b = 0
// gives 6.
inline int Index(int a, int b, int phase) { return phase != 0 ? 9 : 3 * a + b; }  // a, b 0-based

// One phased state of a child: locus genotypes (0-based), phase and index.
struct ChildState {
    // k is the state's Index, the slot it fills in weight vectors and in R.
    int a, b, phase, k;
};

// z holds the trait-1 residual for each locus-1 genotype and u the trait-2 residual for each
// locus-2 genotype. m1 and m2 flag which traits are measured.
struct Residuals {
    double z[3], u[3];
    bool m1, m2;
};

// The convolution; `traitless` treats every value as missing.
double Convolve(const SegrRun& run, PedigreeCursor& cursor, bool traitless) {
    const SegrModelState& segr = run.model;
    TwoLocusStore* store = run.twoLocus.get();
    const int size = cursor.pedigreeSize;
    if (store == nullptr || size < 1 || size > kMaxPedigreeMembers || rs.dat2 == nullptr ||
        run.trait2ResidualScale == nullptr)
        return Fail();
    const ExpTables& ex = store->exp;
    const int start = cursor.pedigreeStart;
    // Founders (mmm above zero) get pool vectors set to the two-locus founder frequencies. Other
    // members stay at -1 until they pivot a record.
    int next = 0;
    for (int i = 0; i < size; ++i) {
        store->vectorOf[i] = -1;
        if (rs.mmm[start + i] > 0) {
            // A pedigree needing more vectors than the pool holds cannot be computed.
            if (next == kMaxPedigreeMembers) return Fail();
            store->vectorOf[i] = next;
            for (int k = 0; k < 10; ++k) store->pool[next][k] = segr.twoLocusFreq[k];
            ++next;
        }
    }
    // Null for a member without a vector; callers then use a weight of 1.
    auto weights = [store](int member) -> double* {
        const int v = store->vectorOf[member - 1];
        return v < 0 ? nullptr : store->pool[v];
    };
    // Unmeasured values, and all values in a traitless run, give zero residuals, so they drop out
    // of every quadratic form and density.
    auto residuals = [&](int member, Residuals& out) {
        const int idx = start + member - 1;
        const float y = rs.dat[idx], v = rs.dat2[idx];
        out.m1 = !traitless && y < rs.missingCode;
        out.m2 = !traitless && v < rs.missingCode;
        const int sex = rs.iProbStat[idx];
        const double s1 = run.residualScale[static_cast<size_t>(idx)], s2 = run.trait2ResidualScale[idx];
        for (int g = 0; g < 3; ++g) {
            out.z[g] = out.m1 ? (y - GenotypeMean(segr, g + 1, rs.tdat[idx], sex)) * segr.invSd[g] * s1 : 0.0;
            out.u[g] = out.m2 ? (v - Trait2GenotypeMean(segr, g + 1, rs.tdat2[idx], sex)) * segr.trait2InvSd[g] * s2
                              : 0.0;
        }
    };
    const double r = segr.crossTraitCorr;
    const double theta = segr.recombination;

    Residuals fr, sr, cr[kMaxChildren];
    bool counted[kMaxChildren];
    // A child has at most nine locus-genotype pairs plus one extra phase, which is ten states.
    ChildState states[kMaxChildren][12];
    double factor[kMaxChildren][12];
    int stateCount[kMaxChildren];
    int at[kMaxChildren];

    double result = 0.0;
    const PeelEnd end = ForEachPeelRecord(rs.ncv, cursor, size, [&](const PeelRecord& fam) {
        const int m = fam.m, p = fam.p, f = fam.f, s = fam.s;
        const bool final = fam.final;
        const int32_t* kids = fam.kids;
        const int pivotRole = fam.pivotRole, pivotChild = fam.pivotChild;
        // A pivot without a vector gets one of ones, so its family total starts neutral. An
        // exhausted pool aborts the pedigree.
        if (store->vectorOf[p - 1] < 0) {
            if (next == kMaxPedigreeMembers) return false;
            store->vectorOf[p - 1] = next;
            for (int k = 0; k < 10; ++k) store->pool[next][k] = 1.0;
            ++next;
        }
        // A pivot parent's own density and quadratic form count only in the final record, the same
        // rule as for counted[j] of the pivot child.
        const bool fCounted = pivotRole != 0 || final;
        const bool sCounted = pivotRole != 1 || final;
        residuals(f, fr);
        residuals(s, sr);
        for (int j = 0; j < m; ++j) {
            residuals(kids[j], cr[j]);
            counted[j] = j != pivotChild || final;
        }
        // The pivot's weights are left out because R is indexed by the pivot's phased genotype and
        // written back into its vector.
        const double* wf = pivotRole == 0 ? nullptr : weights(f);
        const double* ws = pivotRole == 1 ? nullptr : weights(s);

        double R[10] = {};
        HaplotypePair hf, hs, hc;
        // For unequal genotypes the o1 and o2 loops take both orders, so each ordered parent pair
        // is visited once per locus.
        for (const MatingType& t1 : kMatingTypes) {
            for (int o1 = 0; o1 < (t1.g1 != t1.g2 ? 2 : 1); ++o1) {
                const int af = o1 == 0 ? t1.g1 : t1.g2, as = o1 == 0 ? t1.g2 : t1.g1;
                const double z1 = fr.z[af], z2 = sr.z[as];
                const double f1 = fr.m1 ? segr.densityFactor[af] : 1.0;
                const double f2 = sr.m1 ? segr.densityFactor[as] : 1.0;
                for (const MatingType& t2 : kMatingTypes) {
                    for (int o2 = 0; o2 < (t2.g1 != t2.g2 ? 2 : 1); ++o2) {
                        const int bf = o2 == 0 ? t2.g1 : t2.g2, bs = o2 == 0 ? t2.g2 : t2.g1;
                        const double u1 = fr.u[bf], u2 = sr.u[bs];
                        // Each parent's own bivariate form, with r linking its two residuals.
                        const double q1 = z1 * z1 + u1 * u1 - 2.0 * r * z1 * u1;
                        const double q2 = z2 * z2 + u2 * u2 - 2.0 * r * z2 * u2;
                        const double h1 = f1 * (fr.m2 ? segr.trait2DensityFactor[bf] : 1.0);
                        const double h2 = f2 * (sr.m2 ? segr.trait2DensityFactor[bs] : 1.0);
                        const double H = (fCounted ? h1 : 1.0) * (sCounted ? h2 : 1.0);
                        const double qpar = (fCounted ? q1 : 0.0) + (sCounted ? q2 : 0.0);
                        // Each trait's assortative weights go with the genotypes
                        // of the locus acting on it.
                        const double mw = segr.trait1MatingWeight[af][as] * segr.trait2MatingWeight[bf][bs];
                        // Only a parent heterozygous at both loci (0-based 1 and 1) has two phases
                        // to sum over.
                        const bool fPhased = af == 1 && bf == 1, sPhased = as == 1 && bs == 1;
                        for (int pf = 0; pf < (fPhased ? 2 : 1); ++pf) {
                            const int k1 = Index(af, bf, pf);
                            const double W1 = H * (wf != nullptr ? wf[k1] : 1.0);
                            // Parent configurations with combined weight below 1e-12 are skipped.
                            if (W1 < 1e-12) continue;
                            FillTwoLocusHaplotypes(af + 1, bf + 1, pf, hf);
                            for (int ps = 0; ps < (sPhased ? 2 : 1); ++ps) {
                                const int k2 = Index(as, bs, ps);
                                const double W2 = W1 * (ws != nullptr ? ws[k2] : 1.0);
                                if (W2 < 1e-12) continue;
                                FillTwoLocusHaplotypes(as + 1, bs + 1, ps, hs);
                                // Each child's phased states with their own factors.
                                bool empty = false;
                                // Lists each child's phased states within the mating types'
                                // ranges, with transmission, own weights and counted densities.
                                // States of zero weight are dropped, and a child with none voids
                                // the parent configuration.
                                for (int j = 0; j < m && !empty; ++j) {
                                    const double* wc = j == pivotChild ? nullptr : weights(kids[j]);
                                    int n = 0;
                                    for (int ga = t1.lo; ga <= t1.hi; ++ga)
                                        for (int gb = t2.lo; gb <= t2.hi; ++gb)
                                            for (int ph = 0; ph < (ga == 1 && gb == 1 ? 2 : 1); ++ph) {
                                                double tau;
                                                // Recombination through theta matters only when a
                                                // parent or the child is double heterozygous;
                                                // otherwise the loci transmit independently.
                                                if (fPhased || sPhased || (ga == 1 && gb == 1)) {
                                                    FillTwoLocusHaplotypes(ga + 1, gb + 1, ph, hc);
                                                    tau = TwoLocusTransmission(hf, hs, hc, theta);
                                                } else {
                                                    tau = segr.transmission[af][as][ga] *
                                                          segr.transmission[bf][bs][gb];
                                                }
                                                const int k = Index(ga, gb, ph);
                                                if (wc != nullptr) tau *= wc[k];
                                                if (counted[j]) {
                                                    if (cr[j].m1) tau *= segr.densityFactor[ga];
                                                    if (cr[j].m2) tau *= segr.trait2DensityFactor[gb];
                                                }
                                                if (tau <= 0.0) continue;
                                                states[j][n] = {ga, gb, ph, k};
                                                factor[j][n] = tau;
                                                ++n;
                                            }
                                    stateCount[j] = n;
                                    at[j] = 0;
                                    empty = n == 0;
                                }
                                if (empty) continue;
                                const double base = W2 * mw;
                                // An odometer over the children's state lists. The product stops
                                // early once below 1e-15, and such terms are skipped. With no
                                // children one term with P = 1 is added.
                                for (;;) {
                                    double P = 1.0;
                                    for (int j = 0; j < m && P >= 1e-15; ++j) P *= factor[j][at[j]];
                                    if (P > 1e-15) {
                                        double Sz = 0.0, Su = 0.0, Sq = 0.0, Szz = 0.0, Suu = 0.0;
                                        for (int j = 0; j < m; ++j) {
                                            const ChildState& c = states[j][at[j]];
                                            const double zc = cr[j].z[c.a], uc = cr[j].u[c.b];
                                            Szz += zc * Sz;  // unordered pairs with the earlier children
                                            Suu += uc * Su;
                                            Sz += zc;
                                            Su += uc;
                                            if (counted[j]) Sq += zc * zc + uc * uc - 2.0 * r * zc * uc;
                                        }
                                        // Sums the counted children's own forms, the sibling pair
                                        // terms, the spouse terms, the parent-offspring terms of
                                        // each trait, and the counted parents' own forms.
                                        const double Q =
                                            Sq - 2.0 * (segr.sibCorr * Szz + segr.trait2SibCorr * Suu) -
                                            2.0 * segr.spouseCorr * z1 * z2 - 2.0 * segr.trait2SpouseCorr * u1 * u2 -
                                            2.0 * segr.parentOffspringCorr * (z1 + z2) * Sz -
                                            2.0 * segr.trait2ParentOffspringCorr * (u1 + u2) * Su + qpar;
                                        // A form below -1e15 aborts the whole pedigree.
                                        if (Q < -1e15) return false;
                                        const double term = ex.Exp(-Q) * base * P;
                                        // The term goes to the pivot's phased genotype: k1 for the
                                        // first parent, k2 for the second, or the pivot child's
                                        // current state.
                                        if (pivotRole == 0)
                                            R[k1] += term;
                                        else if (pivotRole == 1)
                                            R[k2] += term;
                                        else
                                            R[states[pivotChild][at[pivotChild]].k] += term;
                                    }
                                    int j = 0;
                                    while (j < m && at[j] == stateCount[j] - 1) at[j++] = 0;
                                    if (j == m) break;
                                    ++at[j];
                                }
                            }
                        }
                    }
                }
            }
        }

        // R's ten sums go to TakeFamilyTotal with the pivot's pool vector, threshold 1e-17 and the
        // running result.
        double* wp = store->pool[store->vectorOf[p - 1]];
        return TakeFamilyTotal(10, [wp](int k) -> double& { return wp[k]; }, R, 1e-17, result);
    });
    return PeelResult(end, cursor, result);
}

}  // namespace

// The pedigree's log-likelihood with both traits included.
double TwoLocusConvolution(const SegrRun& run, PedigreeCursor& cursor) { return Convolve(run, cursor, false); }

// Runs the traitless convolution and returns its exponential. Failure, or a total at or below
// 1e-17, returns -1.
double TwoLocusNormalisation(const SegrRun& run, PedigreeCursor& cursor) {
    const double l = Convolve(run, cursor, true);
    if (IsConvolutionFailure(l)) return -1.0;
    const double total = std::exp(l);
    return total > 1e-17 ? total : -1.0;
}

}  // namespace vesku
