// The marker segregation model's pedigree convolution: the major gene is a
// typed two-allele marker, so each nuclear family walks only the parental
// genotype pairs compatible with its marker data and, per pair, each child's
// compatible genotypes, as the program's statistics kernel listed them. Twins:
// MZ co-twins (same positive code) share one genotype and the second twin has
// no transmission factor of its own; the cross terms of MZ and DZ co-twins use
// their own coefficients in place of the sib coefficient.
// Record walk, pivot rules, residuals, weights, rescaling and failures are
// those of the one-trait convolution.
#include <cmath>
#include <cstdlib>

#include "library/segregation/family_sums.h"
#include "library/segregation/segr_model.h"

namespace vesku {

namespace {

double Fail() { return kConvolutionFailure; }

// Model genotype (0..2) of a marker genotype index: the number of second alleles.
inline int ModelGenotype(int index) {
    return rs.markerGenotypeAlleles[2 * index] + rs.markerGenotypeAlleles[2 * index + 1];
}

}  // namespace

// Each nuclear family record of the cursor's pedigree adds its sums to the weights of member p.
// The families read consecutive rows of the marker parent-pair table, starting at the caller's
// markerFamily. The caller's counter is advanced once per completed family. The outcome of the
// walk and the running result go to PeelResult.
double MarkerConvolution(const SegrRun& run, PedigreeCursor& cursor, int32_t& markerFamily) {
    const SegrModelState& segr = run.model;
    const int size = cursor.pedigreeSize;
    // An empty pedigree or one over kMaxPedigreeMembers is not walked and gives the failure value.
    if (size < 1 || size > kMaxPedigreeMembers) return Fail();
    const int start = cursor.pedigreeStart;
    // Without the option or the code table every twin code is 0, so every child pair takes the sib
    // coefficient.
    const bool twins = rs.modelOption3 != 0 && rs.twinCodes != nullptr;
    const double spo = segr.spouseCorr, pof = segr.parentOffspringCorr, sib = segr.sibCorr;
    const double mz = segr.mzTwinCorr, dz = segr.dzTwinCorr;

    double zf[3], zs[3], ff[3], fs[3];
    double zc[kMaxChildren][3], fc[kMaxChildren][3];
    int twin[kMaxChildren];
    bool secondTwin[kMaxChildren];
    bool counted[kMaxChildren];
    int cand[kMaxChildren][4];
    int candCount[kMaxChildren];
    int at[kMaxChildren];

    // Residual terms and factors of member `member` (from 1).
    auto terms = [&](int member, bool isPivot, bool isCounted, double* z, double* f) {
        // Members are numbered from 1 within the pedigree, so member 1 is the record at start.
        const int idx = start + member - 1;
        const float y = rs.dat[idx];
        const bool measured = y < rs.missingCode;
        const double scale = run.residualScale[static_cast<size_t>(idx)];
        for (int g = 0; g < 3; ++g) {
            // An unmeasured member has z 0 under every genotype, so it adds nothing to any sum or
            // cross term.
            z[g] = measured ? (y - GenotypeMean(segr, g + 1, rs.tdat[idx], rs.iProbStat[idx])) * segr.invSd[g] * scale
                            : 0.0;
            // The pivot's stored weight is left out; the density factor applies only to members
            // that are counted and measured.
            double w = isPivot ? 1.0 : cursor.genotypeWeight[g][member - 1];
            if (isCounted && measured) w *= segr.densityFactor[g];
            f[g] = w;
        }
    };

    double result = 0.0;
    const PeelEnd end = ForEachPeelRecord(rs.ncv, cursor, size, [&](const PeelRecord& fam) {
        const int m = fam.m, p = fam.p, f = fam.f, s = fam.s;
        const bool final = fam.final;
        const int32_t* kids = fam.kids;
        const int pivotRole = fam.pivotRole, pivotChild = fam.pivotChild;

        // A parent is counted unless it is the pivot, but in the final family the pivot is counted
        // as well.
        const bool fCounted = pivotRole != 0 || final;
        const bool sCounted = pivotRole != 1 || final;
        terms(f, pivotRole == 0, fCounted, zf, ff);
        terms(s, pivotRole == 1, sCounted, zs, fs);
        for (int j = 0; j < m; ++j) {
            counted[j] = j != pivotChild || final;
            terms(kids[j], j == pivotChild, counted[j], zc[j], fc[j]);
            twin[j] = twins ? rs.twinCodes[start + kids[j] - 1] : 0;
            secondTwin[j] = false;
            // A child is a second twin when an earlier child has the same positive code. For codes
            // 3, 0, 3 only the third child is one. Negative (DZ) codes never make a second twin.
            for (int l = 0; l < j; ++l) secondTwin[j] = secondTwin[j] || (twin[j] > 0 && twin[l] == twin[j]);
        }
        const int tp = pivotChild >= 0 ? twin[pivotChild] : 0;

        double S[3] = {0.0, 0.0, 0.0};
        // row[0] is the pair count, followed by two genotype indexes per pair.
        const int32_t* row = rs.markerParentPairs[markerFamily];
        const int pairs = row[0];
        for (int pr = 0; pr < pairs; ++pr) {
            const int g1 = ModelGenotype(row[1 + 2 * pr]);
            const int g2 = ModelGenotype(row[2 + 2 * pr]);
            const double* tr = segr.transmission[g1][g2];
            for (int j = 0; j < m; ++j) {
                // Each child has four candidate bytes per parent pair, ended by a negative byte or
                // after the fourth.
                const signed char* list =
                    reinterpret_cast<const signed char*>(rs.markerOffspringGenotypes[start + kids[j]]) + 4 * pr;
                int c = 0;
                while (c < 4 && list[c] >= 0) {
                    cand[j][c] = ModelGenotype(list[c]);
                    ++c;
                }
                candCount[j] = c;
                at[j] = 0;
                // A child with no compatible genotype for this pair makes the callback return
                // false.
                if (c == 0) return false;
            }
            const double z1 = zf[g1], z2 = zs[g2];
            const double parents = segr.matingWeight[g1][g2] * ff[g1] * fs[g2];
            // The own-term sum is used only when a child is the pivot.
            const double own = (fCounted ? z1 * z1 : 0.0) + (sCounted ? z2 * z2 : 0.0);
            // Steps through every combination of candidate genotypes, one candidate per child.
            for (;;) {
                bool split = false;
                for (int j = 0; j < m && !split; ++j)
                    for (int l = 0; l < j && !split; ++l)
                        split = twin[j] > 0 && twin[l] == twin[j] && cand[j][at[j]] != cand[l][at[l]];
                if (!split) {
                    double P = 1.0;
                    double Sz = 0.0, Szz = 0.0, Ssib = 0.0, Smz = 0.0, Sdz = 0.0, Sco = 0.0, Sdzco = 0.0,
                           Sother = 0.0;
                    for (int j = 0; j < m; ++j) {
                        const int g = cand[j][at[j]];
                        P *= (secondTwin[j] ? 1.0 : tr[g]) * fc[j][g];
                        if (!counted[j]) continue;
                        const double z = zc[j][g];
                        Sz += z;
                        Szz += z * z;
                        if (tp > 0 && twin[j] == tp)
                            Sco += z;
                        else if (tp < 0 && twin[j] == tp)
                            Sdzco += z;
                        else
                            Sother += z;
                        for (int l = 0; l < j; ++l) {
                            if (!counted[l]) continue;
                            const double pair = 2.0 * z * zc[l][cand[l][at[l]]];  // both orders
                            if (twin[j] != 0 && twin[j] == twin[l])
                                (twin[j] > 0 ? Smz : Sdz) += pair;
                            else
                                Ssib += pair;
                        }
                    }
                    // Cross terms of MZ and DZ co-twins use their own coefficients; all other
                    // child pairs use sib.
                    const double Qa = Szz - sib * Ssib - dz * Sdz - mz * Smz - 2.0 * spo * z1 * z2;
                    double Q;
                    if (pivotRole != 2) {
                        const double zp = pivotRole == 0 ? z1 : z2;
                        const double zo = pivotRole == 0 ? z2 : z1;
                        Q = Qa + zo * zo - 2.0 * pof * (zp + zo) * Sz + (final ? zp * zp : 0.0);
                    } else {
                        // In the final family the pivot child is counted and already in Sz, so its
                        // separate term is 0.
                        const double zp = final ? 0.0 : zc[pivotChild][cand[pivotChild][at[pivotChild]]];
                        // With no twin code on the pivot, all children pair with it through sib.
                        // Otherwise its co-twins use mz or dz.
                        const double X = tp == 0 ? sib * Sz : mz * Sco + dz * Sdzco + sib * Sother;
                        Q = Qa + own - 2.0 * pof * (z1 + z2) * (Sz + zp) - 2.0 * zp * X;
                    }
                    if (Q < -1e15) return false;
                    const double wt = parents * P;
                    // A zero weight skips exp, so an infinite exp(-Q) cannot meet a zero weight
                    // and give NaN.
                    const double t = wt != 0.0 ? std::exp(-Q) * wt : 0.0;
                    // The term is added under the pivot's genotype in this combination.
                    if (pivotRole == 0)
                        S[g1] += t;
                    else if (pivotRole == 1)
                        S[g2] += t;
                    else
                        S[cand[pivotChild][at[pivotChild]]] += t;
                }
                // Works like an odometer with the first child as the fastest digit. With candidate
                // counts 2 and 1, at goes (0,0) then (1,0), then both reset and the loop ends.
                int j = 0;
                while (j < m && at[j] == candCount[j] - 1) at[j++] = 0;
                if (j == m) break;
                ++at[j];
            }
        }

        // The three sums become member p's genotype weights through TakeFamilyTotal with tolerance
        // 1e-17.
        if (!TakeFamilyTotal(3, [&](int g) -> double& { return cursor.genotypeWeight[g][p - 1]; }, S, 1e-17, result))
            return false;
        // Advanced only after a completed family, so the next family reads the next row.
        ++markerFamily;
        return true;
    });
    return PeelResult(end, cursor, result);
}

}  // namespace vesku
