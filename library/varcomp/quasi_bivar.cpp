// The bivariate quasi-variance-component model (code 17); see quasi_bivar.h.
#include "library/varcomp/quasi_bivar.h"

#include <cmath>
#include <new>

#include "library/varcomp/quasi_common.h"

namespace vesku {

namespace {

constexpr double kComponentFloor = 1e-10;
constexpr double kSharingFloor = 1e-8;
constexpr double kZeroX = 1e-15;
constexpr double kMinProbability = 1e-27;
constexpr double kMinReducedProbability = 1e-40;
constexpr int kProgressEvery = 100;
constexpr int kProgressIteration = -100;

double Sign(double v) { return v >= 0.0 ? 1.0 : -1.0; }

// A factor's loadings on trait 1 and trait 2.
struct Loading {
    double l1, l2;
};

// One member's sum over its residual factor at the common shifts mu1, mu2.
struct MemberTerms {
    const QuasiRun& q;
    double y1, y2;
    int32_t s1, s2;
    double beta1, beta2;
    double e1, e2;  // residual-factor loadings
    int points;     // 7, or 1 without a residual factor

    double Sum(double mu1, double mu2) const {
        if (points == 1) return PhenotypeLikelihood(q, y1 - mu1, s1, beta1, 0) * PhenotypeLikelihood(q, y2 - mu2, s2, beta2, 1);
        double s = 0.0;
        for (int u = 0; u < kQuadraturePoints; ++u) {
            const double z = (u - 3) * kQuadratureSpacing;
            s += kQuadratureWeights[u] * PhenotypeLikelihood(q, y1 - mu1 - z * e1, s1, beta1, 0) *
                 PhenotypeLikelihood(q, y2 - mu2 - z * e2, s2, beta2, 1);
        }
        return s;
    }
};

// The sum over the pair factors' grid of their weights times both members'
// residual sums.
double Integrate(const Loading* f, int F, const MemberTerms& a, const MemberTerms& b) {
    int level[6] = {};
    double total = 0.0;
    for (;;) {
        double weight = 1.0, mu1 = 0.0, mu2 = 0.0;
        for (int k = 0; k < F; ++k) {
            weight *= kQuadratureWeights[level[k]];
            const double z = (level[k] - 3) * kQuadratureSpacing;
            mu1 += z * f[k].l1;
            mu2 += z * f[k].l2;
        }
        total += weight * a.Sum(mu1, mu2) * b.Sum(mu1, mu2);
        int k = 0;
        while (k < F && ++level[k] == kQuadraturePoints) level[k++] = 0;
        if (k == F) break;
    }
    return total;
}

// The pair loadings and own variances of relation code k.
void PairLoadings(const QuasiBivar& b, int code, double* alpha, double* omega, double* beta) {
    for (int t = 0; t < 2; ++t) {
        const double e2 = b.lambdaE[t] * b.lambdaE[t];
        if (code > 0) {
            alpha[t] = b.q[t][code];
            omega[t] = b.w[t][code];
            beta[t] = b.R[t][code];
        } else if (code < 0) {
            const double K = -static_cast<double>(code);
            alpha[t] = b.q[t][0] / std::sqrt(K);
            omega[t] = b.w[t][0] / std::sqrt(K);
            // The member's variance stays the trait's total, as for every
            // other relation.
            beta[t] = b.T[t] - (b.Q[t][0] + b.W[t][0]) / K - e2;
        } else {
            // Not related: the limit of a distant pair as K grows.
            alpha[t] = omega[t] = 0.0;
            beta[t] = b.T[t] - e2;
        }
    }
}

}  // namespace

void ConvertBivarStart(double r, double n, double* x, double* t, double* rho) {
    if (n > kComponentFloor) {
        const double p = std::fabs(r) * r / n;
        if (std::fabs(p) > n && std::fabs(p) > 1e-27) {
            *x = Sign(p) * n;
            *t = std::fabs(p) / n - 1.0;
        } else if (p != 0.0) {
            *x = p;
            *t = 1.0 - n / std::fabs(p);
        } else {
            // r = 0: every t gives the same likelihood at x = 0.
            *x = 0.0;
            *t = 0.0;
        }
        *rho = p;
    } else {
        *rho = *x = *t = 0.0;
    }
}

void BivarShares(double x, double t, double* rho, double* nu) {
    if (std::fabs(x) < kZeroX) {
        *rho = *nu = 0.0;
    } else if (t > 0.0) {
        *rho = (1.0 + t) * x;
        *nu = std::fabs(x);
    } else {
        *rho = x;
        *nu = (1.0 - t) * std::fabs(x);
    }
}

void BivarRelationTables(QuasiBivar& b) {
    const bool hs = b.householdShared != 0;
    const bool ts = b.twinShared != 0;
    for (int t = 0; t < 2; ++t) {
        double sh[6], own[6];
        for (int k = 0; k < 6; ++k) {
            const double s = t == 0 ? std::fabs(b.rho[k]) : b.nu[k];
            sh[k] = s * b.C[t][k];
            own[k] = (1.0 - s) * b.C[t][k];
        }
        const double A = own[0], P = own[1], H = own[2], Bo = own[3], M = own[5];
        const double As = sh[0];
        double* Q = b.Q[t];
        double* W = b.W[t];
        Q[0] = A;
        W[0] = As;
        Q[1] = P + (hs ? H : 0.0);
        W[1] = sh[1];
        Q[2] = A / 2 + Bo + (hs ? H : 0.0);
        W[2] = As / 2;
        Q[3] = Q[2];
        W[3] = As / 2;
        Q[4] = A / 2 + Bo + (hs ? H : 0.0) + (ts ? M : 0.0);
        W[4] = As / 2;
        Q[5] = A + Bo + (hs ? H : 0.0) + (ts ? M : 0.0);
        W[5] = As;
        b.R[t][0] = As;
        for (int k = 1; k < 6; ++k) {
            b.R[t][k] = b.T[t] - Q[k] - W[k] - sh[4] - (hs ? sh[2] : 0.0) - (k >= 3 ? sh[3] : 0.0) -
                        (k >= 4 && ts ? sh[5] : 0.0);
        }
        for (int k = 0; k < 6; ++k) {
            b.q[t][k] = std::sqrt(Q[k]);
            b.w[t][k] = std::sqrt(W[k]);
        }
        b.lambdaE[t] = std::sqrt(sh[4]);
        b.lambdaB[t] = std::sqrt(sh[3]);
        b.lambdaH[t] = hs ? std::sqrt(sh[2]) : 0.0;
        b.lambdaM[t] = ts ? std::sqrt(sh[5]) : 0.0;
    }
    // Trait 1's loadings on the cross-trait factors carry the correlation's sign.
    const double s0 = Sign(b.rho[0]);
    for (int k = 0; k < 6; ++k) b.w[0][k] *= k == 1 ? Sign(b.rho[1]) : s0;
    b.lambdaE[0] *= Sign(b.rho[4]);
    b.lambdaB[0] *= Sign(b.rho[3]);
    b.lambdaH[0] *= Sign(b.rho[2]);
    b.lambdaM[0] *= Sign(b.rho[5]);
}

double PairDensityReduced(const VarCompRun& run, double y1a, double y1b, int32_t s1a, int32_t s1b, double y2a,
                          double y2b, int32_t s2a, int32_t s2b, int code) {
    const QuasiBivar& b = run.qbivar;
    double alpha[2], omega[2], beta[2];
    PairLoadings(b, code, alpha, omega, beta);
    if (!(beta[0] > 0.0) || !(beta[1] > 0.0)) return kFailedLnL;
    Loading f[3] = {{alpha[0], 0.0}, {0.0, alpha[1]}, {omega[0], omega[1]}};
    const int F = omega[1] > kComponentFloor ? 3 : 2;
    const int points = b.lambdaE[1] > kComponentFloor ? kQuadraturePoints : 1;
    const MemberTerms a{run.quasi, y1a, y2a, s1a, s2a, beta[0], beta[1], b.lambdaE[0], b.lambdaE[1], points};
    const MemberTerms m{run.quasi, y1b, y2b, s1b, s2b, beta[0], beta[1], b.lambdaE[0], b.lambdaE[1], points};
    const double L = Integrate(f, F, a, m);
    return LogPairProbability(L, kMinReducedProbability);
}

double PairDensity(const VarCompRun& run, PairDensityKind kind, double y1a, double y1b, int32_t s1a, int32_t s1b,
                   double y2a, double y2b, int32_t s2a, int32_t s2b, int code) {
    const QuasiBivar& b = run.qbivar;
    if (kind == PairDensityKind::kBasic && b.lambdaB[0] < kComponentFloor && b.lambdaB[1] < kComponentFloor)
        return PairDensityReduced(run, y1a, y1b, s1a, s1b, y2a, y2b, s2a, s2b, code);
    double alpha[2], omega[2], beta[2];
    PairLoadings(b, code, alpha, omega, beta);
    if (!(beta[0] > 0.0) || !(beta[1] > 0.0)) return kFailedLnL;
    Loading f[6] = {{alpha[0], 0.0}, {0.0, alpha[1]}, {omega[0], omega[1]}};
    int F = 3;
    const bool household = kind == PairDensityKind::kHousehold || kind == PairDensityKind::kHouseholdTwin;
    const bool twin = kind == PairDensityKind::kTwin || kind == PairDensityKind::kHouseholdTwin;
    if (household && code >= 1) f[F++] = {b.lambdaH[0], b.lambdaH[1]};
    if (code >= 3) f[F++] = {b.lambdaB[0], b.lambdaB[1]};
    if (twin && code >= 4) f[F++] = {b.lambdaM[0], b.lambdaM[1]};
    const MemberTerms a{run.quasi, y1a, y2a, s1a, s2a, beta[0], beta[1], b.lambdaE[0], b.lambdaE[1],
                        kQuadraturePoints};
    const MemberTerms m{run.quasi, y1b, y2b, s1b, s2b, beta[0], beta[1], b.lambdaE[0], b.lambdaE[1],
                        kQuadraturePoints};
    const double L = Integrate(f, F, a, m);
    return LogPairProbability(L, kMinProbability);
}

double VCPedigreeLikelihood(VarCompRun& run, int p, int N) {
    QuasiRun& q = run.quasi;
    const int32_t start = rs.ins[p + 1];
    const int n = BuildRelationCodes(run, p, rs.twinTerms != 0);
    if (n < 0) return kFailedLnL;
    const float* obs1 = rs.traitMatrix;
    const float* obs2 = rs.traitMatrix + N;
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (obs1[start + i] < rs.missingCode || obs2[start + i] < rs.missingCode) q.measuredList[m++] = i;
    if (m < 2) return 0.0;
    const QuasiBivar& b = run.qbivar;
    // The compacted code of measured members j and i.
    double sum = 0.0;
    for (int j = m - 1; j >= 1; --j) {
        for (int i = 0; i < j; ++i) {
            const int a = q.measuredList[j];
            const int c = q.measuredList[i];
            double y1a = rs.dat[start + a], y1b = rs.dat[start + c];
            double y2a = rs.tdat[start + a], y2b = rs.tdat[start + c];
            if (!b.affection[0]) {
                y1a -= obs1[start + a];
                y1b -= obs1[start + c];
            }
            if (!b.affection[1]) {
                y2a -= obs2[start + a];
                y2b -= obs2[start + c];
            }
            const double t = PairDensity(run, b.density, y1a, y1b, q.status[start + a], q.status[start + c], y2a,
                                         y2b, q.status2[start + a], q.status2[start + c], q.relationCodes[a][c]);
            if (t <= kFailedLnL) return kFailedLnL;
            sum += t;
        }
    }
    return sum / (m - 1);
}

bool BeginQuasiBivariate(VarCompRun& run, double* e1, double* e2) {
    QuasiBivar& b = run.qbivar;
    QuasiRun& q = run.quasi;
    double* e[2] = {e1, e2};
    for (int t = 0; t < 2; ++t) {
        b.T[t] = 0.0;
        for (int k = 0; k < kQbComponents; ++k) {
            const double c = e[t][kVcAdditive + k];
            const double w = e[t][kVcSharingOut + k];
            b.C[t][k] = w > kSharingFloor ? c / w : c;
            b.T[t] += b.C[t][k];
        }
    }
    b.householdShared = b.C[0][kCompHousehold] > kComponentFloor && b.C[1][kCompHousehold] > kComponentFloor;
    b.twinShared = b.C[0][kCompTwin] > kComponentFloor && b.C[1][kCompTwin] > kComponentFloor;
    b.density = b.householdShared ? (b.twinShared ? PairDensityKind::kHouseholdTwin : PairDensityKind::kHousehold)
                                  : (b.twinShared ? PairDensityKind::kTwin : PairDensityKind::kBasic);
    if (rs.twinTerms == 0) {
        for (double* et : e) {
            et[kVcTwin] = 0.0;
            et[kVcSharingOut + int{kCompTwin}] = 1.0;
        }
    }
    // Statuses: word 11 is the first trait's choice plus twice the second's.
    b.affection[0] = (rs.modelOption1 & 1) != 0;
    b.affection[1] = (rs.modelOption1 & 2) != 0;
    const int N = rs.ins[rs.ins[0] + 1];
    try {
        q.status.assign(static_cast<size_t>(N) + 1, kQuantitativeStatus);
        q.status2.assign(static_cast<size_t>(N) + 1, kQuantitativeStatus);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<int32_t>* st[2] = {&q.status, &q.status2};
    for (int t = 0; t < 2; ++t) {
        const float* v = rs.traitMatrix + static_cast<size_t>(t) * N;
        const double level = e[t][kVcAffectionLevel];
        for (int i = 0; i < N; ++i) {
            if (v[i] >= rs.missingCode)
                (*st[t])[i] = kMissingStatus;
            else if (b.affection[t])
                (*st[t])[i] = v[i] >= level ? 1 : 0;
        }
    }
    q.liabilityThreshold = e1[kVcLiabilityThreshold];
    q.liabilityThreshold2 = e2[kVcLiabilityThreshold];
    for (int k = 0; k < kQbComponents; ++k) {
        if (b.C[0][k] < kComponentFloor || b.C[1][k] < kComponentFloor) {
            for (int s : {k, kQbShareSlot + k}) {
                rs.estimateFlags[s] = 0;
                rs.values[s] = 0.0;
                rs.steps[s] = 0.0;
            }
        }
    }
    rs.estimateFlags[kBvDominance] = 0;
    rs.estimateFlags[kBvDominance + 1] = 0;
    for (int k = 0; k < 20; ++k) q.second[k] = rs.values[k];
    rs.reportValues = q.second;
    rs.reportSteps = rs.steps;
    return true;
}

namespace {

double EvaluateQuasiBivar(VarCompRun& run) {
    QuasiRun& q = run.quasi;
    QuasiBivar& b = run.qbivar;
    q.liabilityCentre = 0.0;
    double* v = rs.values;
    if (rs.evaluationCount == 0) {
        for (int k = 0; k < kQbComponents; ++k) {
            const double r = v[k];
            const double n = v[kQbShareSlot + k];
            double x = 0.0, t = 0.0, rho = 0.0;
            ConvertBivarStart(r, n, &x, &t, &rho);
            v[k] = x;
            v[kQbShareSlot + k] = t;
            rs.lowerLimits[kQbShareSlot + k] = -100000.0;
            rs.upperLimits[kQbShareSlot + k] = 100000.0;
            b.rho[k] = rho;
            b.nu[k] = n;
        }
    } else {
        for (int k = 0; k < kQbComponents; ++k) {
            const double x = v[k];
            const double t = v[kQbShareSlot + k];
            BivarShares(x, t, &b.rho[k], &b.nu[k]);
            const bool zero = std::fabs(x) < kZeroX;
            q.second[k] = zero ? 0.0 : std::sqrt(1.0 + std::fabs(t)) * x;
            q.second[kQbShareSlot + k] = zero ? 0.0 : b.nu[k];
        }
    }
    for (int k = 0; k < 14; ++k)
        if (rs.estimateFlags[k] != 0 && (v[k] < rs.lowerLimits[k] || v[k] > rs.upperLimits[k])) return kFailedLnL;
    if (std::fabs(b.rho[kCompResidual]) > 0.9 || b.nu[kCompResidual] > 0.9) return kFailedLnL;
    for (int k = 0; k < kQbComponents; ++k)
        if (!(std::fabs(b.rho[k]) <= 1.0) || !(b.nu[k] <= 1.0)) return kFailedLnL;
    BivarRelationTables(b);
    // Progress every 100 pedigrees, where a cancel fails the evaluation.
    auto report = [&](int p) {
        if (p % kProgressEvery != 0 || rs.nestedProgressFn == nullptr) return true;
        rs.nestedProgressFn(rs.nestedUserData, q.second, rs.steps, 0.0, kProgressIteration, rs.nestedStatusWord);
        return ReadStatus(rs.nestedStatusWord) != 1;
    };
    const std::optional<double> total =
        SumPedigreeTerms([&](int p, int N) { return VCPedigreeLikelihood(run, p, N); }, report);
    return total ? FiniteOrFailed(*total) : kFailedLnL;
}

}  // namespace

void QuasiBivarLikelihood(int32_t, int32_t, int32_t) {
    rs.currentLnL = rs.varComp != nullptr ? EvaluateQuasiBivar(*rs.varComp) : kFailedLnL;
}

}  // namespace vesku
