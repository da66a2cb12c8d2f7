// The bivariate quasi-variance-component model (code 17); see quasi_bivar.h.
#include "library/varcomp/quasi_bivar.h"

#include <cmath>
#include <new>

#include "library/optim/normalcdf.h"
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

// One trait's term of a member with the constants of the pair's variance out of the loop:
// the normal density of variance v (quantitative) or the probability on the status's side
// of the threshold. The same values as PhenotypeLikelihood.
//
// A quantitative member's table over its own factor's level l and residual point u at the
// deviation d is the density at d - c(l, u), c = z_l alpha + z_u e; its exponent
// -(d - c)^2 / 2v splits into -d^2 / 2v, d z_l alpha / v, d z_u e / v and -c^2 / 2v, so the
// 49 exponentials of a table become five and products. The split is taken only while each
// part's exponent stays far from the range of a double (|exponent| < kSplitLimit); beyond
// it the terms are computed one by one.
constexpr double kSplitLimit = 600.0;

struct TraitTerm {
    double invV = 0.0;   // 1 / v
    double scale = 0.0;  // the normal constant / sqrt(v)
    double invSd = 0.0;  // 1 / sqrt(v)
    double threshold = 0.0;
    double centre = 0.0;
    double alpha = 0.0, e = 0.0;  // own-factor and residual-factor loadings
    bool split = false;           // the exponent split holds for this pair's loadings
    double cmax = 0.0;            // the largest |c|
    double G[kQuadraturePoints][kQuadraturePoints] = {};  // scale * exp(-c^2 / 2v)

    void Set(double v, double thr, double liabilityCentre, double a, double resid) {
        const double sd = std::sqrt(v);
        invV = 1.0 / v;
        scale = kVcNormalConstant / sd;
        invSd = 1.0 / sd;
        threshold = thr;
        centre = liabilityCentre;
        alpha = a;
        e = resid;
        cmax = 3 * kQuadratureSpacing * (std::fabs(a) + std::fabs(resid));
        split = std::isfinite(invV) && cmax * cmax * invV / 2.0 < kSplitLimit;
        if (!split) return;
        for (int l = 0; l < kQuadraturePoints; ++l)
            for (int u = 0; u < kQuadraturePoints; ++u) {
                const double c = (l - 3) * kQuadratureSpacing * a + (u - 3) * kQuadratureSpacing * resid;
                G[l][u] = scale * std::exp(-(c * c * invV) / 2.0);
            }
    }
    double At(double x, int32_t status) const {
        if (x >= rs.missingCode) return 1.0;
        if (status == kQuantitativeStatus) return scale * std::exp(-(x * x * invV) / 2.0);
        const double P = NormalCdf((threshold - x + centre) * invSd);
        return status == 0 ? P : 1.0 - P;
    }
    bool Splits(double d, int32_t status) const {
        if (!split || status != kQuantitativeStatus) return false;
        const double ad = std::fabs(d);
        return ad + cmax < rs.missingCode && d * d * invV / 2.0 < kSplitLimit && ad * cmax * invV < kSplitLimit;
    }
};

// The powers exp(k x), k = -3..3, at index k + 3.
void ExpPowers(double x, double* p) {
    const double g = std::exp(x), h = std::exp(-x);
    p[3] = 1.0;
    p[4] = g;
    p[5] = g * g;
    p[6] = g * g * g;
    p[2] = h;
    p[1] = h * h;
    p[0] = h * h * h;
}

// What every pair of one relation code integrates: the grid of the pair's factors is trait
// 1's own factor, trait 2's own factor and the shared factors (cross-trait, household,
// sibling, twin, as the code and the density have them); each member adds its residual
// factor (7 points, or 1 without it). Trait 1's terms do not depend on trait 2's own factor
// nor trait 2's on trait 1's, so at each level of the shared factors a member's part of the
// pair is one 7 x 7 table over the two own factors, the contraction over its residual point
// of a 7 x 7 table of each trait (own factor x residual point).
struct PairPlan {
    Loading shared[4] = {};
    int S = 0;
    int points = kQuadraturePoints;
    TraitTerm term[2];
    double floor = 0.0;
};

// One member's observations in the pair densities.
struct MemberObs {
    double y1, y2;
    int32_t s1, s2;
};

void PairLoadings(const QuasiBivar& b, int code, double* alpha, double* omega, double* beta);

// Whether the pairs take the reduced density: the basic one without a sibling factor.
bool UsesReducedDensity(const QuasiBivar& b, PairDensityKind kind) {
    return kind == PairDensityKind::kBasic && b.lambdaB[0] < kComponentFloor && b.lambdaB[1] < kComponentFloor;
}

// The plan of relation code `code` under density `kind` (or the reduced density); false when a member variance is
// not positive (the pair is not computable).
bool MakePairPlan(const VarCompRun& run, PairDensityKind kind, int code, bool reduced, PairPlan& plan) {
    const QuasiBivar& b = run.qbivar;
    double alpha[2], omega[2], beta[2];
    PairLoadings(b, code, alpha, omega, beta);
    if (!(beta[0] > 0.0) || !(beta[1] > 0.0)) return false;
    plan.S = 0;
    if (reduced) {
        // The reduced density: no sibling factor; the cross factor and the residual factors
        // only where trait 2 has them.
        if (omega[1] > kComponentFloor) plan.shared[plan.S++] = {omega[0], omega[1]};
        plan.points = b.lambdaE[1] > kComponentFloor ? kQuadraturePoints : 1;
        plan.floor = kMinReducedProbability;
    } else {
        plan.shared[plan.S++] = {omega[0], omega[1]};
        const bool household = kind == PairDensityKind::kHousehold || kind == PairDensityKind::kHouseholdTwin;
        const bool twin = kind == PairDensityKind::kTwin || kind == PairDensityKind::kHouseholdTwin;
        if (household && code >= 1) plan.shared[plan.S++] = {b.lambdaH[0], b.lambdaH[1]};
        if (code >= 3) plan.shared[plan.S++] = {b.lambdaB[0], b.lambdaB[1]};
        if (twin && code >= 4) plan.shared[plan.S++] = {b.lambdaM[0], b.lambdaM[1]};
        plan.points = kQuadraturePoints;
        plan.floor = kMinProbability;
    }
    const QuasiRun& q = run.quasi;
    plan.term[0].Set(beta[0], q.liabilityThreshold, q.liabilityCentre, alpha[0],
                     plan.points == 1 ? 0.0 : b.lambdaE[0]);
    plan.term[1].Set(beta[1], q.liabilityThreshold2, q.liabilityCentre, alpha[1],
                     plan.points == 1 ? 0.0 : b.lambdaE[1]);
    return true;
}

// A trait's table of one member at the shared factors' shift: [own level][residual point];
// all 1 for a missing status.
void FillTraitTable(const TraitTerm& t, double d, int32_t status, int points, double (*table)[kQuadraturePoints]) {
    if (static_cast<double>(status) >= rs.missingCode) {
        for (int l = 0; l < kQuadraturePoints; ++l)
            for (int u = 0; u < points; ++u) table[l][u] = 1.0;
        return;
    }
    if (t.Splits(d, status)) {
        const double E0 = std::exp(-(d * d * t.invV) / 2.0);
        double P[kQuadraturePoints], Q[kQuadraturePoints];
        ExpPowers(d * kQuadratureSpacing * t.alpha * t.invV, P);
        if (points == 1) {
            for (int l = 0; l < kQuadraturePoints; ++l) table[l][0] = E0 * P[l] * t.G[l][3];
            return;
        }
        ExpPowers(d * kQuadratureSpacing * t.e * t.invV, Q);
        for (int l = 0; l < kQuadraturePoints; ++l) {
            const double El = E0 * P[l];
            for (int u = 0; u < kQuadraturePoints; ++u) table[l][u] = El * Q[u] * t.G[l][u];
        }
        return;
    }
    for (int l = 0; l < kQuadraturePoints; ++l) {
        const double dl = d - (l - 3) * kQuadratureSpacing * t.alpha;
        if (points == 1) {
            table[l][0] = t.At(dl, status);
            continue;
        }
        for (int u = 0; u < kQuadraturePoints; ++u) table[l][u] = t.At(dl - (u - 3) * kQuadratureSpacing * t.e, status);
    }
}

// A member's 7 x 7 table over the two own factors at the shared shift (m1, m2): its sum
// over the residual factor of both traits' terms.
void MemberTable(const PairPlan& p, const MemberObs& o, double m1, double m2, double* M) {
    double A[kQuadraturePoints][kQuadraturePoints], B[kQuadraturePoints][kQuadraturePoints];
    FillTraitTable(p.term[0], o.y1 - m1, o.s1, p.points, A);
    FillTraitTable(p.term[1], o.y2 - m2, o.s2, p.points, B);
    for (int l0 = 0; l0 < kQuadraturePoints; ++l0) {
        for (int l1 = 0; l1 < kQuadraturePoints; ++l1) {
            double s;
            if (p.points == 1) {
                s = A[l0][0] * B[l1][0];
            } else {
                s = 0.0;
                for (int u = 0; u < kQuadraturePoints; ++u) s += kQuadratureWeights[u] * A[l0][u] * B[l1][u];
            }
            M[l0 * kQuadraturePoints + l1] = s;
        }
    }
}

constexpr int kOwnCells = kQuadraturePoints * kQuadraturePoints;

// The weights of the two own factors' grid.
struct OwnWeights {
    double w[kOwnCells];
    OwnWeights() {
        for (int l0 = 0; l0 < kQuadraturePoints; ++l0)
            for (int l1 = 0; l1 < kQuadraturePoints; ++l1)
                w[l0 * kQuadraturePoints + l1] = kQuadratureWeights[l0] * kQuadratureWeights[l1];
    }
};
const OwnWeights kOwnWeights;

double Contract(const double* Ma, const double* Mb) {
    double s = 0.0;
    for (int c = 0; c < kOwnCells; ++c) s += kOwnWeights.w[c] * Ma[c] * Mb[c];
    return s;
}

// Walks the shared factors' grid: f(weight, m1, m2) at every level.
template <class Level>
void ForEachSharedLevel(const PairPlan& p, Level&& f) {
    int level[4] = {};
    for (;;) {
        double weight = 1.0, m1 = 0.0, m2 = 0.0;
        for (int k = 0; k < p.S; ++k) {
            weight *= kQuadratureWeights[level[k]];
            const double z = (level[k] - 3) * kQuadratureSpacing;
            m1 += z * p.shared[k].l1;
            m2 += z * p.shared[k].l2;
        }
        f(weight, m1, m2);
        int k = 0;
        while (k < p.S && ++level[k] == kQuadraturePoints) level[k++] = 0;
        if (k == p.S) break;
    }
}

// The integrated probability of one pair.
double IntegratePair(const PairPlan& p, const MemberObs& a, const MemberObs& b) {
    double Ma[kOwnCells], Mb[kOwnCells];
    double total = 0.0;
    ForEachSharedLevel(p, [&](double weight, double m1, double m2) {
        MemberTable(p, a, m1, m2, Ma);
        MemberTable(p, b, m1, m2, Mb);
        total += weight * Contract(Ma, Mb);
    });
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
    PairPlan plan;
    if (!MakePairPlan(run, PairDensityKind::kBasic, code, true, plan)) return kFailedLnL;
    return LogPairProbability(IntegratePair(plan, {y1a, y2a, s1a, s2a}, {y1b, y2b, s1b, s2b}), plan.floor);
}

double PairDensity(const VarCompRun& run, PairDensityKind kind, double y1a, double y1b, int32_t s1a, int32_t s1b,
                   double y2a, double y2b, int32_t s2a, int32_t s2b, int code) {
    PairPlan plan;
    if (!MakePairPlan(run, kind, code, UsesReducedDensity(run.qbivar, kind), plan)) return kFailedLnL;
    return LogPairProbability(IntegratePair(plan, {y1a, y2a, s1a, s2a}, {y1b, y2b, s1b, s2b}), plan.floor);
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
    MemberObs obs[kQuasiMaxMembers];
    for (int i = 0; i < m; ++i) {
        const int a = start + q.measuredList[i];
        double y1 = rs.dat[a], y2 = rs.tdat[a];
        if (!b.affection[0]) y1 -= obs1[a];
        if (!b.affection[1]) y2 -= obs2[a];
        obs[i] = {y1, y2, q.status[a], q.status2[a]};
    }
    // The pairs of one relation code share their plan, and a member's tables at a level of
    // the shared factors serve all its pairs of that code: the pairs are integrated code by
    // code, the members' tables made once per level.
    const bool reduced = UsesReducedDensity(b, b.density);
    double L[kQuasiMaxMembers][kQuasiMaxMembers];
    int32_t done[kQuasiMaxMembers][kQuasiMaxMembers] = {};
    double tables[kQuasiMaxMembers][kOwnCells];
    int pairs[kQuasiMaxMembers * (kQuasiMaxMembers - 1) / 2][2];
    double floor = kMinProbability;
    for (int j = 1; j < m; ++j) {
        for (int i = 0; i < j; ++i) {
            if (done[j][i]) continue;
            const int code = q.relationCodes[q.measuredList[j]][q.measuredList[i]];
            PairPlan plan;
            if (!MakePairPlan(run, b.density, code, reduced, plan)) return kFailedLnL;
            floor = plan.floor;
            bool involved[kQuasiMaxMembers] = {};
            int count = 0;
            for (int jj = j; jj < m; ++jj) {
                for (int ii = 0; ii < jj; ++ii) {
                    if (done[jj][ii] || q.relationCodes[q.measuredList[jj]][q.measuredList[ii]] != code) continue;
                    done[jj][ii] = 1;
                    L[jj][ii] = 0.0;
                    involved[jj] = involved[ii] = true;
                    pairs[count][0] = jj;
                    pairs[count][1] = ii;
                    ++count;
                }
            }
            ForEachSharedLevel(plan, [&](double weight, double m1, double m2) {
                for (int k = 0; k < m; ++k)
                    if (involved[k]) MemberTable(plan, obs[k], m1, m2, tables[k]);
                for (int c = 0; c < count; ++c) {
                    const int jj = pairs[c][0], ii = pairs[c][1];
                    L[jj][ii] += weight * Contract(tables[jj], tables[ii]);
                }
            });
        }
    }
    double sum = 0.0;
    for (int j = m - 1; j >= 1; --j) {
        for (int i = 0; i < j; ++i) {
            const double t = LogPairProbability(L[j][i], floor);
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
