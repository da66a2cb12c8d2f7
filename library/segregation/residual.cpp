// Residual correlation structure of the segregation models: for every pedigree
// the precision pattern of its measured members (identity with -coefficient for
// each spouse pair, parent-child pair and sib pair; twins in the marker model;
// the second trait's block and the cross-trait pairs in the bivariate model) is
// inverted and scaled to a correlation matrix C. The convolutions then read, per
// member, residualScale = sqrt(0.5 (C^-1)_jj) (99 when unmeasured), and per
// pedigree pedigreeNormalisation = -0.5 log det C. Pedigrees with too few
// measured members are excluded (the pedigree mask keeps the mark). Returns 0,
// or 1 when the coefficients give no valid correlation matrix or a pedigree
// does not fit the 60-row work matrices.
#include <cmath>
#include <cstdlib>

#include "library/optim/matrix.h"
#include "library/segregation/segr_model.h"

namespace vesku {

namespace {

constexpr int kStride = 60;
static_assert(kStride == kResidualRows);

inline double& At(double* a, int i, int j) { return a[i * kStride + j]; }

inline bool Small(double c) { return std::fabs(c) <= 1e-15; }

inline bool IsHomozygous(int genotype) {
    return rs.markerGenotypeAlleles[2 * genotype] == rs.markerGenotypeAlleles[2 * genotype + 1];
}

// Fills the pattern of one trait block (rows offset..offset+n-1) from the
// pedigree's records; the marker form's twin pairs and data edits included.
// False when a record does not fit the pedigree.
bool FillBlock(ResidualWork& work, const SegrModelState& segr, int k, int n, int offset, double spo, double pof, double sib,
               bool marker, bool edits) {
    const int start = rs.ins[k + 1];
    const bool twins = marker && rs.modelOption3 != 0 && rs.twinCodes != nullptr;
    const int end = rs.icvl[k + 2];
    int family = 0;
    for (int pos = rs.icvl[k + 1]; pos < end; ++family) {
        const int32_t* rec = rs.ncv + pos;
        const int count = rec[0];
        const int m = count - 2;
        if (m < 0 || m > kMaxChildren || pos + count + 2 > end) return false;
        const int f = rec[2] - 1, s = rec[3] - 1;
        const int32_t* kids = rec + 4;
        if (f < 0 || f >= n || s < 0 || s >= n) return false;
        for (int j = 0; j < m; ++j)
            if (kids[j] < 1 || kids[j] > n) return false;
        double* a = work.built.data();
        At(a, offset + f, offset + s) = At(a, offset + s, offset + f) = -spo;
        for (int j = 0; j < m; ++j) {
            const int c = kids[j] - 1 + offset;
            At(a, c, offset + f) = At(a, offset + f, c) = -pof;
            At(a, c, offset + s) = At(a, offset + s, c) = -pof;
            for (int l = j + 1; l < m; ++l) {
                const int d = kids[l] - 1 + offset;
                double coef = sib;
                if (twins) {
                    const int32_t t1 = rs.twinCodes[start + kids[j] - 1];
                    const int32_t t2 = rs.twinCodes[start + kids[l] - 1];
                    if (t1 != 0 && t1 == t2) coef = t1 > 0 ? segr.mzTwinCorr : segr.dzTwinCorr;
                }
                At(a, c, d) = At(a, d, c) = -coef;
            }
        }
        if (edits) {
            // Children of a family whose marker cannot tell the parents' alleles
            // apart (a pair of homozygous parents, or no compatible pair) carry no
            // information on the trait locus: their values are dropped.
            const int32_t* row = rs.markerParentPairs[rs.markerFirstFamily[k] + family];
            bool drop = row[0] == 0;
            for (int j = 0; j < row[0] && !drop; ++j)
                drop = IsHomozygous(row[1 + 2 * j]) && IsHomozygous(row[2 + 2 * j]);
            if (drop)
                for (int j = 0; j < m; ++j) rs.dat[start + kids[j] - 1] = rs.missingCode;
        }
        pos += count + 2;
    }
    return true;
}

// Inverts the built matrix of r rows, scales it to unit diagonal (C), checks its
// determinant against (minDet, 1] and inverts C. False when any step fails.
bool Correlation(ResidualWork& work, int r, double minDet, double& det) {
    double* const built = work.built.data();
    double* const inverse = work.inverse.data();
    double* const corrInverse = work.corrInverse.data();
    if (InvertMatrix(built, inverse, r) != r) return false;
    double scale[kStride];
    for (int i = 0; i < r; ++i) {
        const double d = At(inverse, i, i);
        if (d <= 1e-25) return false;
        scale[i] = 1.0 / std::sqrt(d);
    }
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < r; ++j) At(inverse, i, j) *= scale[i] * scale[j];
    det = MatrixDeterminant(inverse, r);
    if (det > 1.0 || det <= minDet) return false;
    return InvertMatrix(inverse, corrInverse, r) == r;
}

// Keeps the rows and columns flagged in keep, in order; returns the count.
int Compress(ResidualWork& work, int rows, const bool* keep) {
    double* const built = work.built.data();
    int out = 0;
    for (int i = 0; i < rows; ++i) {
        if (!keep[i]) continue;
        int oc = 0;
        for (int j = 0; j < rows; ++j) {
            if (!keep[j]) continue;
            At(built, out, oc++) = At(built, i, j);
        }
        ++out;
    }
    return out;
}

void ResetBuilt(ResidualWork& work, int rows) {
    double* const built = work.built.data();
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < rows; ++j) At(built, i, j) = i == j ? 1.0 : 0.0;
}

// Starts the pattern of pedigree k (n members): the identity, then the family
// entries of one trait block, or of both and the cross-trait pairs. False when
// a record does not fit the pedigree.
bool FillPattern(ResidualWork& work, const SegrModelState& segr, int k, int n, bool twoTraits, bool marker,
                 bool edits) {
    ResetBuilt(work, twoTraits ? 2 * n : n);
    if (!FillBlock(work, segr, k, n, 0, segr.spouseCorr, segr.parentOffspringCorr, segr.sibCorr, marker, edits))
        return false;
    if (!twoTraits) return true;
    if (!FillBlock(work, segr, k, n, n, segr.trait2SpouseCorr, segr.trait2ParentOffspringCorr, segr.trait2SibCorr,
                   false, false))
        return false;
    double* const built = work.built.data();
    for (int i = 0; i < n; ++i) At(built, i, n + i) = At(built, n + i, i) = -segr.crossTraitCorr;
    return true;
}

// Keeps the rows flagged in keep (n per trait) of the filled pattern, forms the
// correlation matrix of what is left and writes the factors of pedigree k's
// members (99 for a value left out; `skipFounders` leaves founders at 99) and
// log det C into det. False when the coefficients give no valid matrix.
bool FinishPattern(SegrRun& run, int k, int n, const bool* keep, bool twoTraits, bool skipFounders, double& det) {
    ResidualWork& work = run.residualWork;
    const int start = rs.ins[k + 1];
    const int N = rs.ins[rs.ins[0] + 1];
    double* const scale1 = run.residualScale.data();
    double* const scale2 = run.trait2ResidualScale != nullptr ? run.trait2ResidualScale : scale1 + N;
    const int rows = twoTraits ? 2 * n : n;
    int m = 0;
    for (int row = 0; row < rows; ++row) {
        if (!keep[row]) continue;
        work.rowMember[m] = row % n;
        work.rowTrait[m] = row / n;
        ++m;
    }
    Compress(work, rows, keep);
    if (!Correlation(work, m, twoTraits ? 1e-17 : 1e-35, det)) return false;
    for (int i = 0; i < n; ++i) {
        scale1[start + i] = 99.0;
        if (twoTraits) scale2[start + i] = 99.0;
    }
    double* const corrInverse = work.corrInverse.data();
    for (int j = 0; j < m; ++j) {
        const int i = work.rowMember[j];
        if (skipFounders && rs.mmm[start + i] > 0) continue;
        double* out = work.rowTrait[j] == 0 ? scale1 : scale2;
        out[start + i] = std::sqrt(0.5 * At(corrInverse, j, j));
    }
    return true;
}

int Univariate(SegrRun& run, int evaluation, bool marker) {
    const SegrModelState& segr = run.model;
    ResidualWork& work = run.residualWork;
    const int P = rs.ins[0];
    const int N = rs.ins[P + 1];
    const bool edits = marker && rs.modelCode == 2 && rs.evaluationCount == 0 && rs.markerParentPairs != nullptr &&
                       rs.markerFirstFamily != nullptr && rs.markerGenotypeAlleles != nullptr;
    const bool codeTwo = marker && rs.modelCode == 2;
    // Members without a value whose value the likelihood fills in (AMF_PP and
    // AMF_PP1 substitute the mean of the counted values, AMF_Net puts in its
    // integration points: members with proband code below 2) are measured
    // members of the correlation matrix. Left out, they would get the factor 99
    // of an unmeasured member and their filled-in residuals would be blown up
    // 140-fold in the family quadratic forms.
    const bool filledIn =
        !marker && (rs.ascertainment == kAscAmfPP || rs.ascertainment == kAscAmfPP1 || rs.ascertainment == kAscAmfNet);
    const int32_t* proband = rs.iProbStat + N;
    bool small = !ResidualCorrelated(segr, false);
    if (marker) small = small && Small(segr.mzTwinCorr) && Small(segr.dzTwinCorr);
    if (small && !codeTwo) {
        for (int k = 0; k < P; ++k) run.pedigreeNormalisation[k] = 0.0;
        for (int i = 0; i < N; ++i) run.residualScale[i] = std::sqrt(0.5);
        return 0;
    }
    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) continue;
        const int start = rs.ins[k + 1];
        const int n = rs.ins[k + 2] - start;
        if (n < 1 || n > kStride) return 1;
        if (!FillPattern(work, segr, k, n, false, marker, edits)) return 1;
        if (edits)
            for (int i = 0; i < n; ++i)
                if (rs.mmm[start + i] > 0) rs.dat[start + i] = rs.missingCode;

        bool keep[kStride];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            keep[i] = rs.dat[start + i] < rs.missingCode || (filledIn && proband[start + i] < 2);
            if (keep[i]) ++m;
        }
        if (marker ? m == 0 : m <= 1) {
            if (evaluation >= 0 || (codeTwo && rs.evaluationCount == 0)) {
                rs.luk[k] = 1;
            } else {
                // Kept in (negative flag): a single measured member has no
                // correlated relative, so its own factor is the plain one.
                for (int i = 0; i < n; ++i) run.residualScale[start + i] = keep[i] ? std::sqrt(0.5) : 99.0;
                run.pedigreeNormalisation[k] = 0.0;
            }
            continue;
        }
        double det = 0.0;
        if (!FinishPattern(run, k, n, keep, false, codeTwo, det)) return 1;
        run.pedigreeNormalisation[k] = -0.5 * std::log(det);
        run.normalisationSum += run.pedigreeNormalisation[k];
    }
    return 0;
}

int Bivariate(SegrRun& run, int evaluation) {
    const SegrModelState& segr = run.model;
    ResidualWork& work = run.residualWork;
    const int P = rs.ins[0];
    const int N = rs.ins[P + 1];
    double* scale2 = run.trait2ResidualScale != nullptr ? run.trait2ResidualScale : run.residualScale.data() + N;
    // As in the one-trait model, the first values that AMF_PP and AMF_PP1 fill in
    // (members with proband code below 2; one locus only) are measured values of the
    // correlation matrix.
    const bool filledIn = rs.genotypeDistribution < 2 &&
                          (rs.ascertainment == kAscAmfPP || rs.ascertainment == kAscAmfPP1);
    const int32_t* proband = rs.iProbStat + N;
    if (!ResidualCorrelated(segr, true)) {
        for (int k = 0; k < P; ++k) run.pedigreeNormalisation[k] = 0.0;
        for (int i = 0; i < N; ++i) run.residualScale[i] = scale2[i] = std::sqrt(0.5);
        return 0;
    }
    for (int k = 0; k < P; ++k) {
        if (rs.luk[k] == 1) continue;
        const int start = rs.ins[k + 1];
        const int n = rs.ins[k + 2] - start;
        if (n < 1 || n > kMaxBivariateMembers) return 1;
        if (!FillPattern(work, segr, k, n, true, false, false)) return 1;

        bool keep[kStride];
        int m = 0;
        for (int t = 0; t < 2; ++t) {
            const float* y = t == 0 ? rs.dat : rs.dat2;
            for (int i = 0; i < n; ++i) {
                keep[t * n + i] = (y != nullptr && y[start + i] < rs.missingCode) ||
                                  (t == 0 && filledIn && proband[start + i] < 2);
                if (keep[t * n + i]) ++m;
            }
        }
        if (m < 2) {
            if (evaluation >= 0) {
                rs.luk[k] = 1;
            } else {
                // Kept in (negative flag): a single measured value has no
                // correlated partner, so its own factor is the plain one.
                for (int i = 0; i < n; ++i) {
                    run.residualScale[start + i] = keep[i] ? std::sqrt(0.5) : 99.0;
                    scale2[start + i] = keep[n + i] ? std::sqrt(0.5) : 99.0;
                }
                run.pedigreeNormalisation[k] = 0.0;
            }
            continue;
        }
        double det = 0.0;
        if (!FinishPattern(run, k, n, keep, true, false, det)) return 1;
        run.pedigreeNormalisation[k] = -0.5 * std::log(det);
        run.normalisationSum += run.pedigreeNormalisation[k];
    }
    return 0;
}

}  // namespace

bool ResidualCorrelated(const SegrModelState& segr, bool twoTraits) {
    if (!(Small(segr.spouseCorr) && Small(segr.parentOffspringCorr) && Small(segr.sibCorr))) return true;
    return twoTraits && !(Small(segr.trait2SpouseCorr) && Small(segr.trait2ParentOffspringCorr) &&
                          Small(segr.trait2SibCorr) && Small(segr.crossTraitCorr));
}

bool PedigreeResidualStructure(SegrRun& run, int k, const bool* keep, bool twoTraits, double& logNorm) {
    logNorm = 0.0;
    if (!run.residualWork.Ready()) return false;
    const int start = rs.ins[k + 1];
    const int n = rs.ins[k + 2] - start;
    if (n < 1 || n > (twoTraits ? kMaxBivariateMembers : kStride)) return false;
    const int N = rs.ins[rs.ins[0] + 1];
    double* const scale1 = run.residualScale.data();
    double* const scale2 = run.trait2ResidualScale != nullptr ? run.trait2ResidualScale : scale1 + N;
    const int rows = twoTraits ? 2 * n : n;
    int m = 0;
    for (int row = 0; row < rows; ++row) m += keep[row] ? 1 : 0;
    if (!ResidualCorrelated(run.model, twoTraits) || m <= 1) {
        // No correlated pair: every value its own plain factor.
        for (int row = 0; row < rows; ++row) (row < n ? scale1 : scale2)[start + row % n] = keep[row] ? std::sqrt(0.5) : 99.0;
        return true;
    }
    if (!FillPattern(run.residualWork, run.model, k, n, twoTraits, false, false)) return false;
    double det = 0.0;
    if (!FinishPattern(run, k, n, keep, twoTraits, false, det)) return false;
    logNorm = -0.5 * std::log(det);
    return true;
}

int SetResidualStructure(SegrRun& run, int evaluation, bool marker) {
    if (!run.residualWork.Ready()) return 1;
    run.normalisationSum = 0.0;
    run.secondNormalisationSum = 0.0;
    if (!marker && (rs.modelCode == 5 || rs.modelCode == 8)) return Bivariate(run, evaluation);
    return Univariate(run, evaluation, marker);
}

}  // namespace vesku
