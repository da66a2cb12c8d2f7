// Pedigree convolution: the log-likelihood of one pedigree under the major-gene
// model, peeled one nuclear family at a time in the order of its records.
//
// For each record the pivot's three genotype weights are multiplied by the sum,
// over the parents' genotypes (six mating types, both orders) and every child
// genotype assignment, of
//   exp(-Q) x matingWeight x transmission x genotype weights of the non-pivot
//   members x density factors of the counted members (x ascertainment factors),
// where Q is the family's quadratic form of standardised residuals with the
// spouse, parent-offspring and sib cross terms. The family total rescales the
// pivot's weights to sum 1 and its logarithm is added to the result, so the
// result is the log of the sum over all genotype assignments of the pedigree.
// A member is counted (its own density and square term enter) in every record
// where it is not the pivot, and in the final record.
//
// Failure: kConvolutionFailure (+1e18) for a quadratic form below -1e15, a family
// total below 1e-17 (1e-20 in the Pi-model forms), a pedigree or record that
// does not fit the work tables, or records that end without the final one (the
// last case also shows "WRONG CONVOLUTION ...").
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "library/interface/message.h"
#include "library/segregation/family_sums.h"
#include "library/segregation/segr_model.h"

namespace vesku {

namespace {

enum class Kind { Plain, Substituted, Integration, PiModel, NonAscertainment };

// What one family member brings to the family sums, per genotype.
struct MemberTerms {
    double z[3];       // residual term (0 when not measured)
    double factor[3];  // genotype weight (non-pivot) x density and ascertainment factors (counted)
};

// The proband code of member idx: the second half of iProbStat.
inline int ProbandCode(int idx) {
    const int n = rs.ins[rs.ins[0] + 1];
    return rs.iProbStat[n + idx];
}

void ComputeMemberTerms(Kind kind, const SegrRun& run, const PedigreeCursor& cursor, int member, bool parent,
                        bool isPivot, bool counted, MemberTerms& out) {
    const SegrModelState& segr = run.model;
    const int32_t* const integration = run.Integration();
    const int idx = cursor.pedigreeStart + member - 1;
    double y = rs.dat[idx];
    float x = rs.tdat[idx];
    const int sex = rs.iProbStat[idx];
    const int sexIndex = sex == 2 ? 1 : 0;
    bool measured = rs.dat[idx] < rs.missingCode;
    int pc = 0;
    switch (kind) {
        case Kind::Substituted:
            pc = ProbandCode(idx);
            if (!measured && pc < 2) {
                y = segr.ascertainLow;
                x = static_cast<float>(segr.ascertainHigh);
                measured = true;
            }
            break;
        case Kind::Integration:
            if (integration == nullptr || integration[idx] == 0) measured = false;
            break;
        case Kind::PiModel:
        case Kind::NonAscertainment:
            pc = ProbandCode(idx);
            if (kind == Kind::NonAscertainment) measured = false;
            break;
        case Kind::Plain:
            break;
    }
    const double scale = run.residualScale[static_cast<size_t>(idx)];
    for (int g = 0; g < 3; ++g) {
        const double z = measured ? (y - GenotypeMean(segr, g + 1, x, sex)) * segr.invSd[g] * scale : 0.0;
        out.z[g] = z;
        double f = isPivot ? 1.0 : cursor.genotypeWeight[g][member - 1];
        if (counted) {
            switch (kind) {
                case Kind::Plain:
                case Kind::Substituted:
                case Kind::Integration:
                    if (measured) f *= segr.densityFactor[g];
                    break;
                case Kind::PiModel:
                    if (measured) {
                        f *= segr.densityFactor[g];
                        if (pc == 0) {
                            f *= PiAscertainment(segr, y, parent);
                        } else if (pc == 1) {
                            f *= 1.0 - PiAscertainment(segr, y, parent);
                        }
                    } else if (pc == 1) {
                        f *= segr.ascertainComplement[g][sexIndex];
                    }
                    break;
                case Kind::NonAscertainment:
                    if (parent ? pc < 2 : pc != 2) f *= segr.ascertainComplement[g][sexIndex];
                    break;
            }
        }
        out.factor[g] = f;
    }
}

double Fail() { return kConvolutionFailure; }

// The separable family sums (no residual coefficients): each counted member's
// own factor is exp(-z^2).
void SumSeparable(const SegrModelState& segr, const MemberTerms& father, const MemberTerms& mother,
                  const MemberTerms* child, const bool* childCounted, int m, int pivotRole, int pivotChild,
                  bool fCounted, bool sCounted, bool fullRange, double* S) {
    double fw[3], mw[3], cw[kMaxChildren][3];
    for (int g = 0; g < 3; ++g) {
        fw[g] = fCounted ? father.factor[g] * std::exp(-father.z[g] * father.z[g]) : father.factor[g];
        mw[g] = sCounted ? mother.factor[g] * std::exp(-mother.z[g] * mother.z[g]) : mother.factor[g];
        for (int j = 0; j < m; ++j)
            cw[j][g] = childCounted[j] ? child[j].factor[g] * std::exp(-child[j].z[g] * child[j].z[g])
                                       : child[j].factor[g];
    }
    vesku::SumSeparable(segr.transmission, segr.matingWeight, fw, mw, cw, m, pivotRole, pivotChild, fullRange, S);
}

double Convolve(Kind kind, const SegrRun& run, PedigreeCursor& cursor) {
    const SegrModelState& segr = run.model;
    const double minTotal = (kind == Kind::PiModel || kind == Kind::NonAscertainment) ? 1e-20 : 1e-17;
    const int size = cursor.pedigreeSize;
    if (size < 1 || size > kMaxPedigreeMembers) return Fail();

    const double spo = segr.spouseCorr;
    const double pof = segr.parentOffspringCorr;
    const double sib = segr.sibCorr;
    const bool fullRange = rs.transmissionCode != 0;
    // Without residual coefficients the quadratic form is a sum of one term per
    // member, so the sum over the children's assignments is the product of
    // per-child sums (the terms are the same; they are only grouped).
    const bool separable = spo == 0.0 && pof == 0.0 && sib == 0.0;

    MemberTerms father, mother;
    MemberTerms child[kMaxChildren];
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
        ComputeMemberTerms(kind, run, cursor, f, true, pivotRole == 0, fCounted, father);
        ComputeMemberTerms(kind, run, cursor, s, true, pivotRole == 1, sCounted, mother);
        for (int j = 0; j < m; ++j) {
            childCounted[j] = j != pivotChild || final;
            ComputeMemberTerms(kind, run, cursor, kids[j], false, j == pivotChild, childCounted[j], child[j]);
        }

        double S[3] = {0.0, 0.0, 0.0};
        if (separable) {
            SumSeparable(segr, father, mother, child, childCounted, m, pivotRole, pivotChild, fCounted, sCounted,
                         fullRange, S);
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
                const double z1 = father.z[g1], z2 = mother.z[g2];
                const double z1s = father.z[g2], z2s = mother.z[g1];
                const double parentsDirect = father.factor[g1] * mother.factor[g2];
                const double parentsSwapped = father.factor[g2] * mother.factor[g1];
                const double ownDirect = (fCounted ? z1 * z1 : 0.0) + (sCounted ? z2 * z2 : 0.0);
                const double ownSwapped = (fCounted ? z1s * z1s : 0.0) + (sCounted ? z2s * z2s : 0.0);
                const bool swapped = g1 != g2;

                for (;;) {
                    double P = 1.0;
                    double Sz = 0.0;
                    double Szz = 0.0;
                    for (int j = 0; j < m; ++j) {
                        const int g = gc[j];
                        P *= w[j][g];
                        if (childCounted[j]) {
                            const double zc = child[j].z[g];
                            Sz += zc;
                            Szz += zc * zc;
                        }
                    }
                    // Sum over ordered pairs of counted children, each pair twice.
                    const double Qc = Szz - sib * (Sz * Sz - Szz);
                    // A pivot child that is not counted here still has its cross
                    // terms with its parents and sibs here; under AMF_PP a filled-in
                    // value takes part like a recorded one, as it does in the
                    // residual correlation matrix.
                    const double zp = (pivotChild >= 0 && !final) ? child[pivotChild].z[gc[pivotChild]] : 0.0;
                    const double common = Qc - 2.0 * sib * zp * Sz;

                    // A term whose weights vanish (a transmission impossible under
                    // the table) is 0 without its exponential.
                    const double Q = common - 2.0 * spo * z1 * z2 - 2.0 * pof * (z1 + z2) * (Sz + zp) + ownDirect;
                    if (Q < -1e15) return false;
                    const double wDirect = mwDirect * P * parentsDirect;
                    const double t = wDirect != 0.0 ? std::exp(-Q) * wDirect : 0.0;
                    double ts = 0.0;
                    if (swapped) {
                        const double Qs =
                            common - 2.0 * spo * z1s * z2s - 2.0 * pof * (z1s + z2s) * (Sz + zp) + ownSwapped;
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

double WrongConvolution(const PedigreeCursor& cursor) {
    char text[96];
    std::snprintf(text, sizeof text, "WRONG CONVOLUTION: IS=%4d KST=%4d KSTM=%4d\n", static_cast<int>(cursor.IS),
                  static_cast<int>(cursor.KST), static_cast<int>(cursor.KSTM));
    ShowLibraryMessage(text);
    return kConvolutionFailure;
}

double PedigreeConvolution(const SegrRun& run, PedigreeCursor& cursor) {
    if (rs.modelCode == 5 || rs.modelCode == 8) return TwoTraitConvolution(run, cursor);
    return Convolve(Kind::Plain, run, cursor);
}

double SubstitutedConvolution(const SegrRun& run, PedigreeCursor& cursor) {
    if (rs.modelCode == 5 || rs.modelCode == 8) return TwoTraitSubstitutedConvolution(run, cursor);
    return Convolve(Kind::Substituted, run, cursor);
}
double IntegrationConvolution(const SegrRun& run, PedigreeCursor& cursor) {
    return Convolve(Kind::Integration, run, cursor);
}
double PiModelConvolution(const SegrRun& run, PedigreeCursor& cursor) {
    if (rs.modelCode == 5 || rs.modelCode == 8) return TwoTraitPiModelConvolution(run, cursor);
    return Convolve(Kind::PiModel, run, cursor);
}
double NonAscertainmentConvolution(const SegrRun& run, PedigreeCursor& cursor) {
    return Convolve(Kind::NonAscertainment, run, cursor);
}

bool PedigreeCursor::Select(int k) {
    IS = k;
    pedigreeStart = rs.ins[k + 1];
    pedigreeSize = rs.ins[k + 2] - rs.ins[k + 1];
    KST = rs.icvl[k + 1];
    KSTM = rs.icvl[k + 2];
    return pedigreeSize >= 1 && pedigreeSize <= kMaxPedigreeMembers;
}

bool PedigreeCursor::FillGenotypeWeights(const SegrModelState& model) {
    const int size = pedigreeSize;
    if (size < 1 || size > kMaxPedigreeMembers) return false;
    for (int k = 0; k < size; ++k) {
        const bool founder = rs.mmm[pedigreeStart + k] > 0;
        for (int g = 0; g < 3; ++g) genotypeWeight[g][k] = founder ? model.genotypeFreq[g] : 1.0;
    }
    // Restart the records of the pedigree.
    KST = rs.icvl[IS + 1];
    KSTM = rs.icvl[IS + 2];
    return true;
}

}  // namespace vesku
