// Quasi-variance-component model (code 15): a pairwise composite likelihood.
//
// Every pair of measured members of a pedigree contributes the log-likelihood
// of the pair, obtained by integrating their common part over seven
// quadrature points; the pair sum of a pedigree is divided by its number of
// measured members less one. The trait is quantitative, or an affection
// status driven by a liability with a threshold.
//
// The maximiser moves the components as sequential shares of the variance
// base B (the variance still unassigned after the components before it); the
// second parameter vector holds the derived variances that the progress
// reports show. Any value that is not finite, or a variance that is not
// positive, makes the evaluation -1e18.
#include <cmath>
#include <new>

#include "library/interface/family_record.h"
#include "library/optim/matrix.h"
#include "library/optim/normalcdf.h"
#include "library/varcomp/quasi_common.h"
#include "library/varcomp/varcomp.h"

namespace vesku {

namespace {

constexpr int kStride = kVcMaxUnit;
constexpr double kMinDeterminant = 1e-35;
constexpr double kMinPairProbability = 1e-25;

// The order in which shares are taken from the variance base.
constexpr int kShareOrder[] = {kVcAdditive, kVcSpouse, kVcHousehold, kVcSibling, kVcTwin};

// Builds the relation tables of the quasi model from c3 to c8 (in
// q.second): V, relationSd, relationResidual. False when a variance that a
// pair density uses is not positive or a pair covariance is negative.
//
// A pair's density is the bivariate normal of the two members under the full
// model's covariance (model code 9, "Equal" total variance): each member's
// variance is the sum of the six components (the variance base), and a pair
// shares the components of its relation, each per unit that shares it
// (c / w). Taking the per-unit variances into every member's variance as well
// (c3 + c7 + every c / w) gave a pair a total variance above the data's
// whenever a shared component reaches only part of the members.
bool RelationTables(const VarCompRun& run, QuasiRun& q) {
    const double* c = q.second;
    const double* w = run.sharing;
    auto per = [&](int slot, int comp) { return w[comp] > kQuasiSharingFloor ? c[slot] / w[comp] : 0.0; };
    const double p = per(kVcSpouse, kCompSpouse);
    const double h = per(kVcHousehold, kCompHousehold);
    const double g = per(kVcSibling, kCompSibling);
    const double t = per(kVcTwin, kCompTwin);
    double V = c[kVcAdditive] + c[kVcResidual];
    V += c[kVcSpouse];
    V += c[kVcHousehold];
    V += c[kVcSibling];
    V += c[kVcTwin];
    const double a = c[kVcAdditive];
    const double cov[6] = {a, h + p, h + a / 2, h + g + a / 2, h + g + t + a / 2, h + g + t + a};
    q.pairTotalVariance = V;
    q.relationResidual[0] = a;
    for (int k = 0; k < 6; ++k) {
        if (!(cov[k] >= 0.0)) return false;
        q.relationSd[k] = std::sqrt(cov[k]);
        if (k > 0) {
            q.relationResidual[k] = V - cov[k];
            if (!(q.relationResidual[k] > 0.0)) return false;
        }
    }
    return V > 0.0 && std::isfinite(V);
}

double MemberValue(const QuasiRun& q, int32_t index, double expected) {
    return q.affection ? expected : rs.dat[index] - expected;
}

}  // namespace

double PhenotypeLikelihood(const QuasiRun& q, double x, int32_t status, double v, int trait) {
    if (x >= rs.missingCode || static_cast<double>(status) >= rs.missingCode) return 1.0;
    const double sd = std::sqrt(v);
    if (status == kQuantitativeStatus) return kVcNormalConstant / sd * std::exp(-(x * x / v) / 2.0);
    const double T = trait == 1 ? q.liabilityThreshold2 : q.liabilityThreshold;
    const double P = NormalCdf((T - x + q.liabilityCentre) / sd);
    return status == 0 ? P : 1.0 - P;
}

double RelationPairLikelihood(const QuasiRun& q, double x1, double x2, int32_t s1, int32_t s2, int code) {
    const double V = q.pairTotalVariance;
    double s = 0.0;
    double R = V;
    if (code > 0) {
        s = q.relationSd[code];
        R = q.relationResidual[code];
    } else if (code < 0) {
        const double K = -static_cast<double>(code);
        s = q.relationSd[0] / std::sqrt(K);
        R = V - q.relationResidual[0] / K;
    }
    if (!(R > 0.0)) return kFailedLnL;
    double L = 0.0;
    for (int i = 0; i < kQuadraturePoints; ++i) {
        const double u = (i - 3) * s * kQuadratureSpacing;
        L += kQuadratureWeights[i] * PhenotypeLikelihood(q, x1 - u, s1, R, 0) *
             PhenotypeLikelihood(q, x2 - u, s2, R, 0);
    }
    return LogPairProbability(L, kMinPairProbability);
}

double PrecisionPairLikelihood(const QuasiRun& q, double x1, double x2, int32_t s1, int32_t s2, double rho,
                               double a, double b) {
    const double V = q.pairTotalVariance;
    const double r = std::fabs(rho);
    const double R1 = (1.0 - r) * V / a;
    const double R2 = (1.0 - r) * a * V / b;
    if (!(R1 > 0.0) || !(R2 > 0.0)) return kFailedLnL;
    const double root = std::sqrt(r * V);
    const double sd1 = root * std::sqrt(a);
    const double sd2 = root * std::sqrt(b);
    const double sign = rho > 0.0 ? -1.0 : 1.0;
    double L = 0.0;
    for (int i = 0; i < kQuadraturePoints; ++i) {
        const double u = (i - 3) * kQuadratureSpacing;
        L += kQuadratureWeights[i] * PhenotypeLikelihood(q, x1 - u * sd1, s1, R1, 0) *
             PhenotypeLikelihood(q, x2 - sign * u * sd2, s2, R2, 0);
    }
    return LogPairProbability(L, kMinPairProbability);
}

int BuildRelationCodes(VarCompRun& run, int p, bool twinTerms) {
    QuasiRun& q = run.quasi;
    const int32_t start = rs.ins[p + 1];
    const int n = rs.ins[p + 2] - start;
    if (n < 0 || n > kQuasiMaxMembers) return -1;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) q.relationCodes[i][j] = 0;
    // A pedigree without nuclear-family records (its record range is empty)
    // relates none of its members; its first "record" would be the next
    // pedigree's, or lie past the end.
    for (int32_t pos = rs.icvl[p + 1]; pos < rs.icvl[p + 2];) {
        const NuclearFamilyRecord rec{rs.ncv + pos};
        if (!RecordInRange(rec, n)) return -1;
        const int a = rec.firstParent() - 1;
        const int b = rec.secondParent() - 1;
        q.relationCodes[a][b] = q.relationCodes[b][a] = 1;
        const int children = rec.childCount();
        for (int k = 0; k < children; ++k) {
            const int c = rec.child(k) - 1;
            q.relationCodes[c][a] = q.relationCodes[a][c] = 2;
            q.relationCodes[c][b] = q.relationCodes[b][c] = 2;
            for (int l = k + 1; l < children; ++l) {
                const int d = rec.child(l) - 1;
                q.relationCodes[c][d] = q.relationCodes[d][c] = 3;
            }
            if (!twinTerms) continue;
            const int32_t z = TwinCode(start + c);
            if (z == 0) continue;
            for (int l = k + 1; l < children; ++l) {
                const int d = rec.child(l) - 1;
                if (TwinCode(start + d) == z) q.relationCodes[c][d] = q.relationCodes[d][c] = z > 0 ? 5 : 4;
            }
        }
        pos += rec.length();
    }
    const int32_t pairs = rs.relativePairCounts != nullptr ? rs.relativePairCounts[p] : 0;
    const RelativePair* list = rs.relativePairLists != nullptr ? rs.relativePairLists[p] : nullptr;
    if (pairs > 0 && list == nullptr) return -1;
    for (int32_t k = 0; k < pairs; ++k) {
        const int m1 = list[k].member1;
        const int m2 = list[k].member2;
        if (m1 < 0 || m1 >= n || m2 < 0 || m2 >= n) return -1;
        // A coefficient that is not positive names no relationship.
        if (!(list[k].coefficient > 0.0f)) continue;
        const int code = -static_cast<int>(1.0 / list[k].coefficient + 0.00001);
        q.relationCodes[m2][m1] = code;
        q.relationCodes[m1][m2] = code;
    }
    return n;
}

double PairwisePedigreeLikelihood(VarCompRun& run, int p, int N) {
    (void)N;
    QuasiRun& q = run.quasi;
    const int32_t start = rs.ins[p + 1];
    const int n = BuildRelationCodes(run, p, rs.twinTerms != 0);
    if (n < 0) return kFailedLnL;
    // Compaction to the measured members.
    double x[kQuasiMaxMembers];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        if (rs.dat[start + i] >= rs.missingCode) continue;
        q.measuredList[m] = i;
        x[m] = MemberValue(q, start + i, ExpectedTraitValue(start + i));
        ++m;
    }
    if (m < 2) return 0.0;
    double* C = run.R;
    double* inv = run.factor;
    const double V = q.pairTotalVariance;
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            double v = 1.0;
            if (i != j) {
                const int k = q.relationCodes[q.measuredList[i]][q.measuredList[j]];
                v = k > 0 ? 1.0 - q.relationResidual[k] / V : (k < 0 ? q.relationResidual[0] / -k / V : 0.0);
            }
            C[i * kStride + j] = v;
        }
    }
    const double D = MatrixDeterminant(C, m);
    if (!(D >= kMinDeterminant)) return kFailedLnL;
    // A failed inversion would leave a stale inverse: the pedigree fails.
    if (InvertMatrix(C, inv, m) != m) return kFailedLnL;
    for (int i = 0; i < m; ++i) {
        const double d = inv[i * kStride + i];
        if (!(d > 0.0)) return kFailedLnL;
        const double s = std::sqrt(d);
        q.precisionScale[i] = s;
        for (int j = 0; j < m; ++j) inv[i * kStride + j] /= s;
        for (int j = 0; j < m; ++j) inv[j * kStride + i] /= s;
    }
    const int32_t* status = q.status.data();
    if (m == 2) {
        const int a = q.measuredList[1];
        const int b = q.measuredList[0];
        const double t = RelationPairLikelihood(q, x[1], x[0], status[start + a], status[start + b],
                                                q.relationCodes[a][b]);
        return t <= kFailedLnL ? kFailedLnL : t;
    }
    double sum = 0.0;
    for (int i = m - 1; i >= 1; --i) {
        for (int j = 0; j < i; ++j) {
            const double t = PrecisionPairLikelihood(q, x[i], x[j], status[start + q.measuredList[i]],
                                                     status[start + q.measuredList[j]], inv[i * kStride + j],
                                                     q.precisionScale[i], q.precisionScale[j]);
            if (t <= kFailedLnL) return kFailedLnL;
            sum += t;
        }
    }
    return sum / (m - 1);
}

// Steps 1 to 7 of the quasi callbacks: everything before the pedigree walk.
// On success rs.values is the second vector (the guard restores it).
QuasiPrepare PrepareQuasiEvaluation(VarCompRun& run, bool remainderChecks) {
    QuasiRun& q = run.quasi;
    if (!VcParameterPass()) return QuasiPrepare::kFailed;
    double sum = 0.0;
    for (int s = kVcAdditive; s <= kVcTwin; ++s) sum += rs.values[s];
    if (sum <= -1e-10) return QuasiPrepare::kFailed;
    VcCovariateState(run);
    double* caller = rs.values;
    for (int k = 0; k < kMaxSlots; ++k) q.second[k] = caller[k];
    rs.values = q.second;
    if (q.affection) q.liabilityThreshold = q.second[kVcLiabilityThreshold];

    // Sample moments over the measured members of the included pedigrees.
    long long n = 0;
    double se = 0.0, se2 = 0.0, sy = 0.0, sy2 = 0.0;
    const int P = rs.ins[0];
    for (int p = 0; p < P; ++p) {
        if (rs.luk[p] != 0) continue;
        for (int32_t i = rs.ins[p + 1]; i < rs.ins[p + 2]; ++i) {
            if (rs.dat[i] >= rs.missingCode) continue;
            const double e = ExpectedTraitValue(i);
            ++n;
            se += e;
            se2 += e * e;
            if (!q.affection) {
                sy += rs.dat[i];
                sy2 += static_cast<double>(rs.dat[i]) * rs.dat[i];
            }
        }
    }
    if (n < 2) return QuasiPrepare::kFailed;
    q.liabilityCentre = se / static_cast<double>(n);
    const double varE = (se2 - q.liabilityCentre * se) / static_cast<double>(n - 1);
    double B = 0.0;
    if (q.affection) {
        if (!(varE <= 0.99999)) return QuasiPrepare::kFailed;
        B = 1.0 - varE;
    } else {
        const double varY = (sy2 - sy * sy / static_cast<double>(n)) / static_cast<double>(n - 1);
        if (!(0.99999 * varY >= varE)) return QuasiPrepare::kFailed;
        B = varY - varE;
    }

    // The first evaluation of a maximisation turns the passed variances into
    // shares of B (the standard-error restarts pass shares already).
    if (rs.evaluationCount == 0 && rs.errorRestartFlag == 0) {
        double r = B;
        for (int s : kShareOrder) {
            // A remainder that reaches 0 leaves the later shares undefined.
            if (!(r > 0.0)) return QuasiPrepare::kFailed;
            caller[s] = q.second[s] / r;
            r -= q.second[s];
        }
        caller[kVcResidual] = 1.0;
        rs.estimateFlags[kVcResidual] = 0;
    }
    double r = B;
    if (remainderChecks && B < 0.0) return QuasiPrepare::kFailed;
    for (int s : kShareOrder) {
        const double c = r * caller[s];
        q.second[s] = c;
        r -= c;
        if (remainderChecks && s != kVcTwin && r < 0.0) return QuasiPrepare::kFailed;
    }
    q.second[kVcResidual] = r;
    if (remainderChecks && r < 0.001) return QuasiPrepare::kFailed;
    if (!std::isfinite(r)) return QuasiPrepare::kFailed;
    return QuasiPrepare::kReady;
}

void LowerMeansByCentre(QuasiRun& q) {
    static constexpr int kMeanSlots[] = {0, 1, 2, kVcIntercept, kVcIntercept + 1, kVcIntercept + 2};
    for (int s : kMeanSlots) q.second[s] -= q.liabilityCentre;
}

namespace {

double EvaluateQuasi(VarCompRun& run) {
    QuasiRun& q = run.quasi;
    if (PrepareQuasiEvaluation(run, !q.affection) != QuasiPrepare::kReady) return kFailedLnL;
    if (!RelationTables(run, q)) return kFailedLnL;
    const std::optional<double> total =
        SumPedigreeTerms([&](int p, int N) { return PairwisePedigreeLikelihood(run, p, N); });
    if (!total) return kFailedLnL;
    if (q.affection) LowerMeansByCentre(q);
    return FiniteOrFailed(*total);
}

}  // namespace

void QuasiVCLikelihood(int32_t, int32_t, int32_t) { StoreQuasiLnL(EvaluateQuasi); }

bool BuildAffectionStatus(QuasiRun& q, bool affection) {
    const int N = rs.ins[rs.ins[0] + 1];
    try {
        q.status.assign(static_cast<size_t>(N) + 1, kQuantitativeStatus);
    } catch (const std::bad_alloc&) {
        return false;
    }
    q.affection = affection;
    if (!affection) return true;
    const double level = rs.values[kVcAffectionLevel];
    for (int i = 0; i < N; ++i) {
        if (rs.dat[i] >= rs.missingCode)
            q.status[i] = kMissingStatus;
        else
            q.status[i] = rs.dat[i] >= level ? 1 : 0;
    }
    q.liabilityThreshold = rs.values[kVcLiabilityThreshold];
    return true;
}

}  // namespace vesku
