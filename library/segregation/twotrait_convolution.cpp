// The two-trait forms of the pedigree convolution (bivariate and bi-cross-
// sectional segregation, model codes 5 and 8).
//
// One locus (genotypic distribution 0 or 1): one major gene acts on both
// traits. The pedigree is peeled as the one-trait convolution does, with a
// family quadratic form over both traits' standardised residuals z (trait 1)
// and u (trait 2): each counted member's own term z^2 + u^2 - 2 r z u (r the
// correlation of a member's two values), the first trait's spouse,
// parent-offspring and sib cross terms on z and the second trait's on u. A
// counted member's density factors enter for each of its measured values.
//
// Two variants of the one-locus form carry the ascertainment corrections, which act
// on trait 1: the substituted form (AMF_PP, AMF_PP1) gives a member without a first
// value and with a proband code below 2 the counted members' mean as that value (and
// covariate 0), as the one-trait form does; the Pi-model form multiplies each counted
// member's terms by the probability that its first value got it ascertained (or not),
// or, without a first value, by the probability that its genotype leaves it
// unascertained. That last factor is the member's ascertainment integrated over its
// first value alone: it needs the member's first residual to be independent of every
// measured value given the genotypes, which the Pi model's zero trait-1 coefficients
// give as long as the correlation of a member's two values is 0 (the likelihood
// refuses the other case).
//
// Failure: kConvolutionFailure for a quadratic form below -1e15, a family
// total below 1e-17, a pedigree or record that does not fit the work tables,
// or records that end without the final one (with "WRONG CONVOLUTION ...").
#include <cmath>
#include <cstdlib>

#include "library/segregation/family_sums.h"
#include "library/segregation/segr_model.h"

namespace vesku {

namespace {

// What one family member brings to the family sums, per genotype.
struct TwoTraitTerms {
    double z[3];       // first trait's residual term (0 when not measured)
    double u[3];       // second trait's
    double q[3];       // own term z^2 + u^2 - 2 r z u
    double factor[3];  // genotype weight (non-pivot) x density factors (counted)
};

enum class Kind { Plain, Substituted, PiModel };

void ComputeTerms(Kind kind, const SegrRun& run, const PedigreeCursor& cursor, int member, bool parent, bool isPivot,
                  bool counted, TwoTraitTerms& out) {
    const SegrModelState& segr = run.model;
    const int idx = cursor.pedigreeStart + member - 1;
    double y = rs.dat[idx];
    const float v = rs.dat2[idx];
    float x = rs.tdat[idx];
    const float x2 = rs.tdat2 != nullptr ? rs.tdat2[idx] : 0.0f;
    const int sex = rs.iProbStat[idx];
    const int sexIndex = sex == 2 ? 1 : 0;
    bool m1 = rs.dat[idx] < rs.missingCode;
    const bool m2 = v < rs.missingCode;
    const int N = rs.ins[rs.ins[0] + 1];
    const int pc = kind == Kind::Plain ? 0 : rs.iProbStat[N + idx];
    if (kind == Kind::Substituted && !m1 && pc < 2) {
        y = segr.ascertainLow;
        x = static_cast<float>(segr.ascertainHigh);
        m1 = true;
    }
    // Pi model: the factor of the member's first value (or of its genotype without one).
    const double ascertained = kind == Kind::PiModel && m1 ? PiAscertainment(segr, y, parent) : 0.0;
    const double s1 = run.residualScale[static_cast<size_t>(idx)];
    const double s2 = run.trait2ResidualScale[idx];
    const double r = segr.crossTraitCorr;
    for (int g = 0; g < 3; ++g) {
        const double z = m1 ? (y - GenotypeMean(segr, g + 1, x, sex)) * segr.invSd[g] * s1 : 0.0;
        const double u = m2 ? (v - Trait2GenotypeMean(segr, g + 1, x2, sex)) * segr.trait2InvSd[g] * s2 : 0.0;
        out.z[g] = z;
        out.u[g] = u;
        out.q[g] = z * z + u * u - 2.0 * r * z * u;
        double f = isPivot ? 1.0 : cursor.genotypeWeight[g][member - 1];
        if (counted) {
            if (m1) f *= segr.densityFactor[g];
            if (m2) f *= segr.trait2DensityFactor[g];
            if (kind == Kind::PiModel) {
                if (m1 && pc == 0) {
                    f *= ascertained;
                } else if (m1 && pc == 1) {
                    f *= 1.0 - ascertained;
                } else if (!m1 && pc == 1) {
                    f *= segr.ascertainComplement[g][sexIndex];
                }
            }
        }
        out.factor[g] = f;
    }
}

double Fail() { return kConvolutionFailure; }

double OneLocus(Kind kind, const SegrRun& run, PedigreeCursor& cursor) {
    const SegrModelState& segr = run.model;
    const int size = cursor.pedigreeSize;
    if (size < 1 || size > kMaxPedigreeMembers || rs.dat2 == nullptr || run.trait2ResidualScale == nullptr)
        return Fail();

    const double spo = segr.spouseCorr, spo2 = segr.trait2SpouseCorr;
    const double pof = segr.parentOffspringCorr, pof2 = segr.trait2ParentOffspringCorr;
    const double sib = segr.sibCorr, sib2 = segr.trait2SibCorr;
    const bool fullRange = rs.transmissionCode != 0;
    const double minTotal = kind == Kind::PiModel ? 1e-20 : 1e-17;
    // Without family coefficients of either trait a member's own term q (with
    // its cross-trait part) is all it brings to the quadratic form, so the
    // children's assignments factor as in the one-trait convolution.
    const bool separable = spo == 0.0 && pof == 0.0 && sib == 0.0 && spo2 == 0.0 && pof2 == 0.0 && sib2 == 0.0;

    TwoTraitTerms father, mother;
    TwoTraitTerms child[kMaxChildren];
    bool childCounted[kMaxChildren];
    double w[kMaxChildren][3];
    int gc[kMaxChildren];

    double result = 0.0;
    const PeelEnd end = ForEachPeelRecord(rs.ncv, cursor, size, [&](const PeelRecord& fam) {
        const int m = fam.m, p = fam.p, f = fam.f, s = fam.s;
        const bool final = fam.final;
        const int32_t* kids = fam.kids;
        const int pivotRole = fam.pivotRole, pivotChild = fam.pivotChild;

        const bool fCounted = pivotRole != 0 || final;
        const bool sCounted = pivotRole != 1 || final;
        ComputeTerms(kind, run, cursor, f, true, pivotRole == 0, fCounted, father);
        ComputeTerms(kind, run, cursor, s, true, pivotRole == 1, sCounted, mother);
        for (int j = 0; j < m; ++j) {
            childCounted[j] = j != pivotChild || final;
            ComputeTerms(kind, run, cursor, kids[j], false, j == pivotChild, childCounted[j], child[j]);
        }

        double S[3] = {0.0, 0.0, 0.0};
        if (separable) {
            double fw[3], mw[3], cw[kMaxChildren][3];
            for (int g = 0; g < 3; ++g) {
                fw[g] = fCounted ? father.factor[g] * std::exp(-father.q[g]) : father.factor[g];
                mw[g] = sCounted ? mother.factor[g] * std::exp(-mother.q[g]) : mother.factor[g];
                for (int j = 0; j < m; ++j)
                    cw[j][g] = childCounted[j] ? child[j].factor[g] * std::exp(-child[j].q[g]) : child[j].factor[g];
            }
            SumSeparable(segr.transmission, segr.matingWeight, fw, mw, cw, m, pivotRole, pivotChild, fullRange, S);
        } else {
            for (const MatingType& mt : kMatingTypes) {
                const int g1 = mt.g1;
                const int g2 = mt.g2;
                const int lo = fullRange ? 0 : mt.lo;
                const int hi = fullRange ? 2 : mt.hi;
                const double* tr = segr.transmission[g1][g2];
                for (int j = 0; j < m; ++j) {
                    for (int g = lo; g <= hi; ++g) w[j][g] = tr[g] * child[j].factor[g];
                    gc[j] = lo;
                }
                const double mwDirect = segr.matingWeight[g1][g2];
                const double mwSwapped = segr.matingWeight[g2][g1];
                const double z1 = father.z[g1], z2 = mother.z[g2], u1 = father.u[g1], u2 = mother.u[g2];
                const double z1s = father.z[g2], z2s = mother.z[g1], u1s = father.u[g2], u2s = mother.u[g1];
                const double parentsDirect = father.factor[g1] * mother.factor[g2];
                const double parentsSwapped = father.factor[g2] * mother.factor[g1];
                const double ownDirect = (fCounted ? father.q[g1] : 0.0) + (sCounted ? mother.q[g2] : 0.0);
                const double ownSwapped = (fCounted ? father.q[g2] : 0.0) + (sCounted ? mother.q[g1] : 0.0);
                const bool swapped = g1 != g2;

                for (;;) {
                    double P = 1.0;
                    double Sz = 0.0, Szz = 0.0, Su = 0.0, Suu = 0.0, Sq = 0.0;
                    for (int j = 0; j < m; ++j) {
                        const int g = gc[j];
                        P *= w[j][g];
                        if (childCounted[j]) {
                            const double zc = child[j].z[g];
                            const double uc = child[j].u[g];
                            Sz += zc;
                            Szz += zc * zc;
                            Su += uc;
                            Suu += uc * uc;
                            Sq += child[j].q[g];
                        }
                    }
                    // Ordered pairs of counted children, each pair twice.
                    const double Qc = Sq - sib * (Sz * Sz - Szz) - sib2 * (Su * Su - Suu);
                    // A pivot child that is not counted here keeps its cross terms
                    // with its parents and sibs.
                    const bool pivotCross = pivotChild >= 0 && !final;
                    const double zp = pivotCross ? child[pivotChild].z[gc[pivotChild]] : 0.0;
                    const double up = pivotCross ? child[pivotChild].u[gc[pivotChild]] : 0.0;
                    const double common = Qc - 2.0 * sib * zp * Sz - 2.0 * sib2 * up * Su;

                    const double Q = common - 2.0 * spo * z1 * z2 - 2.0 * spo2 * u1 * u2 -
                                     2.0 * pof * (z1 + z2) * (Sz + zp) - 2.0 * pof2 * (u1 + u2) * (Su + up) + ownDirect;
                    if (Q < -1e15) return false;
                    const double wDirect = mwDirect * P * parentsDirect;
                    const double t = wDirect != 0.0 ? std::exp(-Q) * wDirect : 0.0;
                    double ts = 0.0;
                    if (swapped) {
                        const double Qs = common - 2.0 * spo * z1s * z2s - 2.0 * spo2 * u1s * u2s -
                                          2.0 * pof * (z1s + z2s) * (Sz + zp) - 2.0 * pof2 * (u1s + u2s) * (Su + up) +
                                          ownSwapped;
                        if (Qs < -1e15) return false;
                        const double wSwapped = mwSwapped * P * parentsSwapped;
                        ts = wSwapped != 0.0 ? std::exp(-Qs) * wSwapped : 0.0;
                    }
                    AddToPivot(S, pivotRole, g1, g2, gc, pivotChild, t, ts);
                    if (!NextChildAssignment(gc, m, lo, hi)) break;
                }
            }
        }

        return TakeFamilyTotal(3, [&](int g) -> double& { return cursor.genotypeWeight[g][p - 1]; }, S, minTotal, result);
    });
    return PeelResult(end, cursor, result);
}

}  // namespace

double TwoTraitConvolution(const SegrRun& run, PedigreeCursor& cursor) {
    if (rs.genotypeDistribution >= 2) return TwoLocusConvolution(run, cursor);
    return OneLocus(Kind::Plain, run, cursor);
}

double TwoTraitSubstitutedConvolution(const SegrRun& run, PedigreeCursor& cursor) {
    if (rs.genotypeDistribution >= 2) return kConvolutionFailure;
    return OneLocus(Kind::Substituted, run, cursor);
}

double TwoTraitPiModelConvolution(const SegrRun& run, PedigreeCursor& cursor) {
    if (rs.genotypeDistribution >= 2) return kConvolutionFailure;
    return OneLocus(Kind::PiModel, run, cursor);
}

}  // namespace vesku
