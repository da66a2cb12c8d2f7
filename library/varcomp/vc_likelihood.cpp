// Univariate variance-component likelihood and the expected trait values.
//
// VarCompLikelihood computes, for every pedigree (or nuclear family), the
// multivariate normal log-density of the measured members' deviations from
// their expected values, with covariance V * R: V the total variance, R the
// correlation structure built from the components, the nuclear-family
// relations, the distant relative pairs and the twin codes. Any failure gives
// -1e18 for the whole evaluation. Nothing is allocated: R and its factor live
// in the run's fixed work matrices.
#include <cmath>

#include "library/interface/family_record.h"
#include "library/varcomp/varcomp.h"

namespace vesku {

namespace {

constexpr int kStride = kVcMaxUnit;
constexpr double kPartialSumFloor = -1e-10;
constexpr double kDeterminantFloor = 1e-35;
// Smallest pivot of the factorisation: the matrix routines' pivot limit.
constexpr double kPivotFloor = 1e-10;
constexpr double kSharingFloorV = 1e-8;
constexpr double kTwinSharingFloor = 1e-6;

// The ratios of one evaluation.
struct Ratios {
    double V, densityLog, halfInverseVariance;
    double additive, baseDiagonal, spouse, parentOffspring, sib, household, sibship, twin, mzExtra;
};

}  // namespace

// Step 1: links, break-point clamps and the limit test over all 60 slots.
bool VcParameterPass() {
    double* v = rs.values;
    const bool clampBreaks =
        rs.covariateMatrixFlag == 0 && (rs.covariateType[0] > 0 || rs.covariateType[1] > 0);
    for (int k = 0; k < kMaxSlots; ++k) {
        const int32_t link = rs.links[k];
        if (rs.fixedMarks[k] == '*' && link >= 0 && link < kMaxSlots) v[k] = v[link];
        if (clampBreaks && (k == kVcBreakPoint + 1 || k == kVcBreakPoint + 2)) {
            const int type = rs.covariateType[k - kVcBreakPoint - 1];
            if (type == 3 && v[k] > rs.covariateMax) v[k] = rs.covariateMax;
            if (type == 4 && v[k] < rs.covariateMin) v[k] = rs.covariateMin;
        }
        if (rs.estimateFlags[k] != 0 && (v[k] < rs.lowerLimits[k] || v[k] > rs.upperLimits[k]))
            return false;
    }
    return true;
}

namespace {

// Step 2 and 4: the total variance and the ratios; false when V is not positive.
bool ComputeRatios(const VarCompRun& run, Ratios& q) {
    const double* c = rs.values + kVcAdditive;  // c[0] = c3 ... c[6] = c9
    const double* w = run.sharing;
    const bool addit = rs.modelOption1 == kVcAdditEffects;
    double V = 0.0;
    for (int k = 0; k < kComponentCount; ++k) {
        if (addit) {
            if (w[k] > kSharingFloorV) V += c[k] / w[k];
        } else {
            V += c[k];
        }
        if (V <= kPartialSumFloor) return false;
    }
    if (!(V > 0.0) || !std::isfinite(V)) return false;
    q.V = V;
    q.densityLog = std::log(kVcNormalConstant / std::sqrt(V));
    q.halfInverseVariance = 0.5 / V;
    const double household = PerShare(c[kCompHousehold], w[kCompHousehold]);
    const double sibship = PerShare(c[kCompSibling], w[kCompSibling]);
    const double twinShare = w[kCompTwin] > kTwinSharingFloor ? c[kCompTwin] / w[kCompTwin] : c[kCompTwin];
    q.additive = c[kCompAdditive] / V;
    q.baseDiagonal = (c[kCompAdditive] + c[kCompResidual] + c[kCompDominance]) / V;
    q.spouse = (PerShare(c[kCompSpouse], w[kCompSpouse]) + household) / V;
    q.parentOffspring = (c[kCompAdditive] / 2 + household) / V;
    q.sib = (c[kCompAdditive] / 2 + household + sibship + c[kCompDominance] / 4) / V;
    q.household = household / V;
    q.sibship = sibship / V;
    q.twin = twinShare / V;
    q.mzExtra = (c[kCompAdditive] / 2 + twinShare + 3 * c[kCompDominance] / 4) / V;
    return true;
}

// Step 3: the covariate state of this evaluation.
void CovariateState(VarCompRun& run) {
    if (rs.covariateType[0] <= 0 && rs.covariateType[1] <= 0) return;
    for (int i = 0; i < 2; ++i) {
        const int type = rs.covariateType[i];
        run.covariateSlope[i] = rs.values[kVcLinear + 1 + i];
        if (type == 2) run.covariateShape[i] = rs.values[kVcQuadratic + 1 + i];
        if (type == 3 || type == 4) run.covariateShape[i] = rs.values[kVcBreakPoint + 1 + i];
    }
    for (int i = 0; i < 2; ++i) {
        const int type = rs.covariateType[i];
        if (type != 3 && type != 4) continue;
        const float b = static_cast<float>(run.covariateShape[i]);
        float F = 0.0f, S = 0.0f;
        for (int x = 0; x < 100; ++x) {
            const bool in = type == 3 ? x <= b : x >= b;
            if (!in) continue;
            F += rs.covariateDistribution[x];
            S += static_cast<float>(x) * rs.covariateDistribution[x];
        }
        rs.covariateCentring[0][i] = S + (1.0f - F) * b;
    }
}

}  // namespace

void VcCovariateState(VarCompRun& run) { CovariateState(run); }

namespace {

inline void Set(double* R, int i, int j, double v) {
    R[i * kStride + j] = v;
    R[j * kStride + i] = v;
}
inline void Grow(double* R, int i, int j, double v) {
    R[i * kStride + j] += v;
    if (i != j) R[j * kStride + i] += v;
}

// The entries of one nuclear-family record. slot[] gives the matrix row of
// each record position (0 first parent, 1 second parent, 2.. children), -1
// for a member not in the matrix. The pedigree unit grows the measured
// parent's diagonal by the household term when one parent is measured; the
// nuclear-family unit grows both parents' diagonals by it whenever not both
// are measured.
void RecordEntries(double* R, const Ratios& q, const NuclearFamilyRecord& rec, const int* slot,
                   int32_t start, bool addit, bool pedigreeUnit, bool twins) {
    const int a = slot[0];
    const int b = slot[1];
    if (a >= 0 && b >= 0) Set(R, a, b, q.spouse);
    const int mp = (a >= 0 ? 1 : 0) + (b >= 0 ? 1 : 0);
    const int children = rec.childCount();
    int mc = 0;
    for (int k = 0; k < children; ++k)
        if (slot[2 + k] >= 0) ++mc;
    double h = 0.0;
    if (addit) {
        if (pedigreeUnit) {
            if (mp == 2) {
                R[a * kStride + a] += q.spouse;
                R[b * kStride + b] += q.spouse;
            }
            if (mp + mc > 1) {
                h += q.household;
                if (mp == 1) {
                    const int m = a >= 0 ? a : b;
                    R[m * kStride + m] += q.household;
                }
            }
        } else {
            const double grow = mp == 2 ? q.spouse : q.household;
            if (a >= 0) R[a * kStride + a] += grow;
            if (b >= 0) R[b * kStride + b] += grow;
            h = q.household;
        }
        if (mc > 1) h += q.sibship;
    }
    for (int k = 0; k < children; ++k) {
        const int c = slot[2 + k];
        if (c >= 0) {
            if (a >= 0) Set(R, c, a, q.parentOffspring);
            if (b >= 0) Set(R, c, b, q.parentOffspring);
            if (addit) R[c * kStride + c] += h;
        }
        for (int l = k + 1; l < children; ++l) {
            const int d = slot[2 + l];
            if (c >= 0 && d >= 0) Set(R, c, d, q.sib);
        }
        if (!twins) continue;
        const int32_t zc = TwinCode(start + rec.child(k) - 1);
        if (zc == 0) continue;
        if (addit && c >= 0) R[c * kStride + c] += q.twin;
        for (int l = k + 1; l < children; ++l) {
            const int d = slot[2 + l];
            if (c < 0 || d < 0 || TwinCode(start + rec.child(l) - 1) != zc) continue;
            Grow(R, c, d, zc > 0 ? q.mzExtra : q.twin);
        }
    }
}

// Prepares the first m rows of R: zero off the diagonal, diagonal d.
void ClearUnit(double* R, int m, double d) {
    for (int i = 0; i < m; ++i) {
        double* ri = R + i * kStride;
        for (int j = 0; j < m; ++j) ri[j] = 0.0;
        ri[i] = d;
    }
}

// The term of one unit whose R and residuals are set: false when R fails.
bool UnitTerm(VarCompRun& run, int m, const Ratios& q, double* term) {
    double quad = 0.0, logDet = 0.0;
    if (!UnitQuadratic(run, m, run.residual, &quad, &logDet)) return false;
    *term = m * q.densityLog - 0.5 * logDet - q.halfInverseVariance * quad;
    return true;
}

double Evaluate(VarCompRun& run, int32_t evaluation) {
    if (!VcParameterPass()) return kFailedLnL;
    Ratios q{};
    if (!ComputeRatios(run, q)) return kFailedLnL;
    CovariateState(run);

    const bool addit = rs.modelOption1 == kVcAdditEffects;
    const bool twins = rs.twinTerms != 0;
    const double diagonal = addit ? q.baseDiagonal : 1.0;
    double* R = run.R;
    int row[kVcMaxUnit + 1];  // member number (from 1) -> row, -1 not in the matrix
    double total = 0.0;
    const int P = rs.ins[0];

    if (rs.transmissionCode == kVcPedigrees) {
        for (int p = 0; p < P; ++p) {
            if (rs.luk[p] != 0) continue;
            const int32_t start = rs.ins[p + 1];
            const int n = rs.ins[p + 2] - start;
            if (n > kVcMaxUnit || n < 0) return kFailedLnL;
            int m = 0;
            row[0] = -1;
            for (int j = 0; j < n; ++j) {
                if (rs.dat[start + j] < rs.missingCode) {
                    run.residual[m] = rs.dat[start + j] - ExpectedTraitValue(start + j);
                    row[j + 1] = m++;
                } else {
                    row[j + 1] = -1;
                }
            }
            const int32_t pairs = rs.relativePairCounts != nullptr ? rs.relativePairCounts[p] : 0;
            const RelativePair* list = rs.relativePairLists != nullptr ? rs.relativePairLists[p] : nullptr;
            if (pairs > 0 && list == nullptr) return kFailedLnL;
            for (int32_t k = 0; k < pairs; ++k)
                if (list[k].member1 < 0 || list[k].member1 >= n || list[k].member2 < 0 || list[k].member2 >= n)
                    return kFailedLnL;
            if (m == 0) {
                if (evaluation >= 0) rs.luk[p] = 1;
                continue;
            }
            ClearUnit(R, m, diagonal);
            for (int32_t pos = rs.icvl[p + 1]; pos < rs.icvl[p + 2]; pos += rs.ncv[pos] + 2) {
                const NuclearFamilyRecord rec{rs.ncv + pos};
                if (!RecordInRange(rec, n)) return kFailedLnL;
                int slot[kVcMaxUnit];
                for (int k = 0; k < rec.count(); ++k) slot[k] = row[rec.p[2 + k]];
                RecordEntries(R, q, rec, slot, start, addit, true, twins);
            }
            for (int32_t k = 0; k < pairs; ++k) {
                const int r1 = row[list[k].member1 + 1];
                const int r2 = row[list[k].member2 + 1];
                if (r1 >= 0 && r2 >= 0 && r1 != r2) Set(R, r1, r2, list[k].coefficient * q.additive);
            }
            double term = 0.0;
            if (!UnitTerm(run, m, q, &term)) return kFailedLnL;
            total += term;
        }
    } else {
        // Nuclear families: each record whose family has two measured members;
        // the unit's rows are the measured entries of its member list
        // (parents, then children).
        int slot[kVcMaxUnit];
        for (int p = 0; p < P; ++p) {
            if (rs.luk[p] != 0) continue;
            const int32_t start = rs.ins[p + 1];
            const int n = rs.ins[p + 2] - start;
            for (int32_t pos = rs.icvl[p + 1]; pos < rs.icvl[p + 2]; pos += rs.ncv[pos] + 2) {
                const NuclearFamilyRecord rec{rs.ncv + pos};
                if (!RecordInRange(rec, n)) return kFailedLnL;
                int m = 0;
                for (int k = 0; k < rec.count(); ++k) {
                    const int32_t index = start + rec.p[2 + k] - 1;
                    if (rs.dat[index] < rs.missingCode) {
                        run.residual[m] = rs.dat[index] - ExpectedTraitValue(index);
                        slot[k] = m++;
                    } else {
                        slot[k] = -1;
                    }
                }
                if (m <= 1) continue;
                ClearUnit(R, m, diagonal);
                RecordEntries(R, q, rec, slot, start, addit, false, twins);
                double term = 0.0;
                if (!UnitTerm(run, m, q, &term)) return kFailedLnL;
                total += term;
            }
        }
    }
    return total;
}

}  // namespace

bool RecordInRange(const NuclearFamilyRecord& rec, int n) {
    if (rec.count() < 2 || rec.count() > kVcMaxUnit) return false;
    for (int k = 2; k < rec.count() + 2; ++k)
        if (rec.p[k] < 1 || rec.p[k] > n) return false;
    return true;
}

bool UnitQuadratic(VarCompRun& run, int m, const double* r, double* quad, double* logDet) {
    const double* R = run.R;
    double* L = run.factor;
    double diagonalProduct = 1.0;
    double determinant = 1.0;
    double sumLog = 0.0;
    double sumSquares = 0.0;
    double y[kVcMaxUnit];
    for (int j = 0; j < m; ++j) {
        double* lj = L + j * kStride;
        const double* rj = R + j * kStride;
        // Row j of the factor: L[j][k] for k < j, then the pivot.
        for (int k = 0; k < j; ++k) {
            const double* lk = L + k * kStride;
            double s = rj[k];
            for (int t = 0; t < k; ++t) s -= lj[t] * lk[t];
            lj[k] = s / lk[k];
        }
        double d = rj[j];
        for (int t = 0; t < j; ++t) d -= lj[t] * lj[t];
        // Not positive definite (or numerically singular): an even number of
        // negative eigenvalues would pass the determinant test alone.
        if (!(d > kPivotFloor)) return false;
        lj[j] = std::sqrt(d);
        diagonalProduct *= rj[j];
        determinant *= d;
        sumLog += std::log(d);
        double s = r[j];
        for (int t = 0; t < j; ++t) s -= lj[t] * y[t];
        y[j] = s / lj[j];
        sumSquares += y[j] * y[j];
    }
    if (determinant > diagonalProduct + kDeterminantFloor || determinant <= kDeterminantFloor) return false;
    *quad = sumSquares;
    *logDet = sumLog;
    return true;
}

double CovariateTraitMean(float covariate, int sex) {
    if (rs.modelOption2 == 0 || (sex != 1 && sex != 2)) sex = 1;
    const int type = rs.covariateType[sex - 1];
    const double mean = rs.values[sex];
    if (type <= 0 || type > 4) return mean;
    const VarCompRun& run = *rs.varComp;
    const double b = run.covariateSlope[sex - 1];
    const double q = run.covariateShape[sex - 1];
    const double z = rs.covariateCentring[0][sex - 1];
    const double x = covariate;
    const double u = x - z;
    switch (type) {
        case 1:
            return mean + b * u;
        case 2:
            return mean + b * u + q * (u * u - rs.quadraticCentring);
        case 3:
            return x <= q ? mean + b * u : mean + b * (q - z);
        default:
            return x >= q ? mean + b * u : mean + b * (q - z);
    }
}

double CovariateMatrixTraitMean(int sex, int count, const float* covariates) {
    if (sex != 1 && sex != 2) sex = 1;
    if (count <= 0) return rs.values[sex];
    double mean = rs.values[kVcIntercept + sex];
    for (int k = 0; k < count; ++k) mean += covariates[k] * rs.values[kVcCovariateCoef + 3 * k + sex];
    return mean;
}

double ExpectedTraitValue(int i) {
    const int sex = rs.iProbStat[i];
    if (rs.covariateMatrixFlag == 1) {
        int count = rs.covariateRows;
        if (count > kVcMaxCovariateRows) count = kVcMaxCovariateRows;
        if (rs.traitMatrix == nullptr || count < 0) count = 0;
        float x[kVcMaxCovariateRows];
        const int N = rs.ins[rs.ins[0] + 1];
        for (int r = 0; r < count; ++r) x[r] = rs.traitMatrix[r * N + i];
        return CovariateMatrixTraitMean(sex, count, x);
    }
    return CovariateTraitMean(rs.tdat[i], sex);
}

void VarCompLikelihood(int32_t evaluation, int32_t, int32_t) {
    rs.currentLnL = rs.varComp != nullptr ? Evaluate(*rs.varComp, evaluation) : kFailedLnL;
}

}  // namespace vesku
