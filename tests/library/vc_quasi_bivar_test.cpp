// Bivariate quasi-variance-component model (code 17): the starting-value
// conversion, the pair densities against a joint enumeration of every latent
// factor (both members' residual factors included) written here, the member
// variance that each relation's loadings leave, the progress reports inside
// an evaluation and the export end to end.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "kit/varcomp_harness.h"
#include "library/interface/runstate.h"
#include "library/optim/normalcdf.h"
#include "library/varcomp/quasi_bivar.h"
#include "library/varcomp/varcomp.h"

using vesku::rs;

namespace {

constexpr float kMiss = kit::kMissing;
constexpr double kW[7] = {0.02871656, 0.098426591, 0.224829557, 0.296054585, 0.224829557, 0.098426591, 0.02871656};

TEST(LibQuasiBivarConversion, StartingValuesAndShownValues) {
    double x, t, rho, nu;
    vesku::ConvertBivarStart(0.4, 0.8, &x, &t, &rho);
    EXPECT_NEAR(rho, 0.2, 1e-15);
    EXPECT_NEAR(x, 0.2, 1e-15);
    EXPECT_NEAR(t, -3.0, 1e-12);
    vesku::BivarShares(x, t, &rho, &nu);
    EXPECT_NEAR(rho, 0.2, 1e-15);
    EXPECT_NEAR(nu, 0.8, 1e-12);
    EXPECT_NEAR(std::sqrt(1 + std::fabs(t)) * x, 0.4, 1e-12);
    // 0.6 / 0.3 asks for a share of 1.2 of trait 1.
    vesku::ConvertBivarStart(0.6, 0.3, &x, &t, &rho);
    EXPECT_NEAR(rho, 1.2, 1e-12);
    // r = 0 with a shared proportion: x = t = 0.
    vesku::ConvertBivarStart(0.0, 0.5, &x, &t, &rho);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(rho, 0.0);
}

// A run state with given loadings (set directly), for the densities.
struct DensityRun {
    vesku::VarCompScope scope;
    vesku::QuasiBivar& b() { return scope.run().qbivar; }
};

struct Pair {
    double y1a, y1b, y2a, y2b;
    int s1a, s1b, s2a, s2b;
};

double PL(const vesku::QuasiRun& q, double x, int s, double v, int trait) {
    return vesku::PhenotypeLikelihood(q, x, s, v, trait);
}

// One measured member of a whole-sample case: deviations (or liability means) and statuses
// (-1 quantitative, 0/1 affection status, 100000000 missing).
struct Member {
    double y1 = 0, y2 = 0;
    int s1 = -1, s2 = -1;
};

// Joint enumeration over the pair factors and both residual factors (without residual
// factors when `residual` is false).
double Enumerate(const vesku::QuasiRun& q, const std::vector<std::pair<double, double>>& f, double e1, double e2,
                 double beta1, double beta2, const Pair& p, bool residual = true) {
    const int F = static_cast<int>(f.size());
    const int R = residual ? 2 : 0;
    std::vector<int> lv(F + R, 0);
    double total = 0;
    for (;;) {
        double w = 1, m1 = 0, m2 = 0;
        for (int k = 0; k < F; ++k) {
            w *= kW[lv[k]];
            m1 += 0.76 * (lv[k] - 3) * f[k].first;
            m2 += 0.76 * (lv[k] - 3) * f[k].second;
        }
        const double ua = residual ? 0.76 * (lv[F] - 3) : 0.0, ub = residual ? 0.76 * (lv[F + 1] - 3) : 0.0;
        if (residual) w *= kW[lv[F]] * kW[lv[F + 1]];
        total += w * PL(q, p.y1a - m1 - ua * e1, p.s1a, beta1, 0) * PL(q, p.y2a - m2 - ua * e2, p.s2a, beta2, 1) *
                 PL(q, p.y1b - m1 - ub * e1, p.s1b, beta1, 0) * PL(q, p.y2b - m2 - ub * e2, p.s2b, beta2, 1);
        int k = 0;
        while (k < F + R && ++lv[k] == 7) lv[k++] = 0;
        if (k == F + R) break;
    }
    return std::log(total);
}

TEST(LibQuasiBivarDensity, PairDensitiesEqualJointEnumeration) {
    DensityRun d;
    vesku::QuasiBivar& b = d.b();
    vesku::QuasiRun& q = d.scope.run().quasi;
    rs.missingCode = kMiss;
    q.liabilityThreshold = 0.4;
    q.liabilityThreshold2 = -0.2;
    // Loadings of every kind; trait 1's cross loadings negative.
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 6; ++k) {
            b.q[t][k] = 0.3 + 0.05 * k + 0.1 * t;
            b.w[t][k] = (t == 0 ? -1 : 1) * (0.2 + 0.03 * k);
            b.R[t][k] = 0.5 + 0.02 * k;
            b.Q[t][k] = b.q[t][k] * b.q[t][k];
            b.W[t][k] = b.w[t][k] * b.w[t][k];
        }
        b.T[t] = 2.0 + t;
        b.lambdaE[t] = t == 0 ? -0.35 : 0.3;
        b.lambdaB[t] = 0.25;
        b.lambdaH[t] = t == 0 ? 0.2 : -0.15;
        b.lambdaM[t] = 0.1 + 0.1 * t;
    }
    const Pair quant{0.3, -0.6, 1.1, 0.2, -1, -1, -1, -1};
    const Pair mixed{0.3, -0.6, 0.5, 0.1, -1, -1, 1, 0};
    struct Case {
        const char* name;
        vesku::PairDensityKind kind;
        int code;
        Pair p;
    };
    using K = vesku::PairDensityKind;
    const Case cases[] = {
        {"BasicSiblings", K::kBasic, 3, quant},         {"BasicParentChild", K::kBasic, 2, mixed},
        {"HouseholdSpouses", K::kHousehold, 1, quant},  {"TwinDz", K::kTwin, 4, mixed},
        {"HouseholdTwinMz", K::kHouseholdTwin, 5, quant}, {"HouseholdDistant", K::kHousehold, -4, mixed},
        {"BasicUnrelated", K::kBasic, 0, quant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool hh = c.kind == K::kHousehold || c.kind == K::kHouseholdTwin;
        const bool tw = c.kind == K::kTwin || c.kind == K::kHouseholdTwin;
        double a1, a2, o1, o2, be1, be2;
        if (c.code > 0) {
            a1 = b.q[0][c.code], a2 = b.q[1][c.code], o1 = b.w[0][c.code], o2 = b.w[1][c.code];
            be1 = b.R[0][c.code], be2 = b.R[1][c.code];
        } else if (c.code < 0) {
            const double K4 = -c.code;
            a1 = b.q[0][0] / std::sqrt(K4), a2 = b.q[1][0] / std::sqrt(K4);
            o1 = b.w[0][0] / std::sqrt(K4), o2 = b.w[1][0] / std::sqrt(K4);
            be1 = b.T[0] - (b.Q[0][0] + b.W[0][0]) / K4 - b.lambdaE[0] * b.lambdaE[0];
            be2 = b.T[1] - (b.Q[1][0] + b.W[1][0]) / K4 - b.lambdaE[1] * b.lambdaE[1];
        } else {
            a1 = a2 = o1 = o2 = 0;
            be1 = b.T[0] - b.lambdaE[0] * b.lambdaE[0];
            be2 = b.T[1] - b.lambdaE[1] * b.lambdaE[1];
        }
        std::vector<std::pair<double, double>> f = {{a1, 0}, {0, a2}, {o1, o2}};
        if (hh && c.code >= 1) f.push_back({b.lambdaH[0], b.lambdaH[1]});
        if (c.code >= 3) f.push_back({b.lambdaB[0], b.lambdaB[1]});
        if (tw && c.code >= 4) f.push_back({b.lambdaM[0], b.lambdaM[1]});
        const double expected = Enumerate(q, f, b.lambdaE[0], b.lambdaE[1], be1, be2, c.p);
        const Pair& p = c.p;
        EXPECT_NEAR(vesku::PairDensity(d.scope.run(), c.kind, p.y1a, p.y1b, p.s1a, p.s1b, p.y2a, p.y2b, p.s2a, p.s2b,
                                       c.code),
                    expected, 1e-10);
    }
    // Zero loadings: four independent terms (each factor's weights sum to
    // 1.000000001).
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 6; ++k) b.q[t][k] = b.w[t][k] = 0.0;
        b.lambdaE[t] = b.lambdaB[t] = b.lambdaH[t] = b.lambdaM[t] = 0.0;
    }
    const Pair& p = mixed;
    const double four = PL(q, p.y1a, p.s1a, b.R[0][5], 0) * PL(q, p.y2a, p.s2a, b.R[1][5], 1) *
                        PL(q, p.y1b, p.s1b, b.R[0][5], 0) * PL(q, p.y2b, p.s2b, b.R[1][5], 1);
    EXPECT_NEAR(vesku::PairDensity(d.scope.run(), K::kHouseholdTwin, p.y1a, p.y1b, p.s1a, p.s1b, p.y2a, p.y2b,
                                   p.s2a, p.s2b, 5),
                std::log(four * std::pow(1.000000001, 8)), 1e-12);
}

// Each relation's loadings leave every member the variance T_t of its trait.
TEST(LibQuasiBivarDensity, MemberVarianceIsTheTraitTotal) {
    vesku::QuasiBivar b;
    const double C[2][6] = {{0.4, 0.1, 0.2, 0.15, 0.6, 0.1}, {0.3, 0.05, 0.25, 0.1, 0.5, 0.2}};
    for (int t = 0; t < 2; ++t) {
        b.T[t] = 0;
        for (int k = 0; k < 6; ++k) b.T[t] += (b.C[t][k] = C[t][k]);
    }
    const double rho[6] = {0.5, -0.3, 0.4, 0.2, -0.1, 0.6}, nu[6] = {0.3, 0.6, 0.2, 0.5, 0.4, 0.3};
    for (int k = 0; k < 6; ++k) b.rho[k] = rho[k], b.nu[k] = nu[k];
    for (int hs : {0, 1})
        for (int ts : {0, 1}) {
            b.householdShared = hs;
            b.twinShared = ts;
            vesku::BivarRelationTables(b);
            for (int code : {1, 2, 3, 4, 5, -4, -8, 0}) {
                SCOPED_TRACE(code);
                for (int t = 0; t < 2; ++t) {
                    double a, w, beta;
                    if (code > 0) {
                        a = b.q[t][code], w = b.w[t][code], beta = b.R[t][code];
                    } else if (code < 0) {
                        a = b.q[t][0] / std::sqrt(-code), w = b.w[t][0] / std::sqrt(-code);
                        beta = b.T[t] - (b.Q[t][0] + b.W[t][0]) / -code - b.lambdaE[t] * b.lambdaE[t];
                    } else {
                        a = w = 0;
                        beta = b.T[t] - b.lambdaE[t] * b.lambdaE[t];
                    }
                    double v = a * a + w * w + b.lambdaE[t] * b.lambdaE[t] + beta;
                    if (hs && code >= 1) v += b.lambdaH[t] * b.lambdaH[t];
                    if (code >= 3) v += b.lambdaB[t] * b.lambdaB[t];
                    if (ts && code >= 4) v += b.lambdaM[t] * b.lambdaM[t];
                    EXPECT_NEAR(v, b.T[t], 1e-12);
                }
            }
        }
}

// Members whose own variance is small beside the factors' loadings and whose deviations
// are far out: within one pair some levels of the shared factors leave a member's terms in
// the range of a double and some do not, so both ways of computing a member's terms meet.
TEST(LibQuasiBivarDensity, SmallOwnVarianceAndFarDeviations) {
    DensityRun d;
    vesku::QuasiBivar& b = d.b();
    vesku::QuasiRun& q = d.scope.run().quasi;
    rs.missingCode = kMiss;
    q.liabilityThreshold = 0.1;
    q.liabilityThreshold2 = 0.2;
    for (int t = 0; t < 2; ++t) {
        for (int k = 0; k < 6; ++k) {
            b.q[t][k] = 0.9 + 0.1 * t;
            b.w[t][k] = 0.6;
            b.R[t][k] = 0.012 + 0.004 * t;
        }
        b.lambdaE[t] = 0.5;
        b.lambdaB[t] = 0.4;
        b.lambdaH[t] = 0.0;
        b.lambdaM[t] = 0.0;
    }
    // Near the grid's corner (own factors at +-3 steps): the terms peak there, where
    // d * 3.42 / 0.012 stays below the split's limit at the middle shared level and goes
    // past it at outer ones.
    for (const Pair& p : {Pair{2.28, 2.28, -2.28, -2.28, -1, -1, -1, -1}, Pair{2.3, 2.2, -2.25, -2.3, -1, -1, -1, -1},
                          Pair{2.3, 2.2, -2.25, 0.0, -1, -1, -1, 1}}) {
        std::vector<std::pair<double, double>> f = {{b.q[0][3], 0}, {0, b.q[1][3]}, {b.w[0][3], b.w[1][3]},
                                                    {b.lambdaB[0], b.lambdaB[1]}};
        const double expected = Enumerate(q, f, b.lambdaE[0], b.lambdaE[1], b.R[0][3], b.R[1][3], p);
        ASSERT_GT(expected, std::log(1e-27));
        EXPECT_NEAR(vesku::PairDensity(d.scope.run(), vesku::PairDensityKind::kBasic, p.y1a, p.y1b, p.s1a, p.s1b,
                                       p.y2a, p.y2b, p.s2a, p.s2b, 3),
                    expected, 1e-10);
    }
}

// ---------------------------------------------------------------------------
// The export

struct BivarData {
    kit::VcRun r;
    std::vector<double> e1 = std::vector<double>(60, 0.0), e2 = std::vector<double>(60, 0.0);
    BivarData(kit::VcSample s, int statusSetting) : r(std::move(s), Settings(statusSetting)) {
        for (int k = 50; k < 57; ++k) e1[k] = e2[k] = 1.0;
        r.traitMatrix.assign(2 * r.N(), 0.0f);
    }
    static kit::VcSettings Settings(int statusSetting) {
        kit::VcSettings set;
        set.modelCode = 17;
        set.additEffects = statusSetting;
        return set;
    }
    int Run(int iterations, kit::ProgressRecorder* rec) {
        r.Register();
        return VCBivariate(14, iterations, 1, rec ? kit::ProgressRecorder::Callback : nullptr, rec, &r.run.status,
                           &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), e1.data(), e2.data());
    }
};

TEST(LibQuasiBivarExport, ReportsEveryHundredPedigreesAndCancel) {
    kit::VcSample s;
    for (int p = 0; p < 201; ++p) s.Add(kit::NuclearOf(1));
    for (int stop : {-1, 4}) {
        SCOPED_TRACE(stop);
        BivarData d(s, 0);
        for (int i = 0; i < d.r.N(); ++i) {
            d.r.traitMatrix[i] = static_cast<float>(std::sin(i * 0.7));
            d.r.traitMatrix[d.r.N() + i] = static_cast<float>(std::cos(i * 0.3));
        }
        d.e1[3] = d.e2[3] = 0.5;  // additive
        d.e1[7] = d.e2[7] = 0.5;  // residual
        d.r.run.values[0] = 0.3;
        d.r.run.values[8] = 0.5;
        d.r.run.values[6] = 7.0;
        d.r.run.values[7] = -2.0;
        d.r.run.flags[0] = stop < 0 ? 0 : 1;
        kit::ProgressRecorder rec;
        rec.stopAtReport = stop;
        const int code = d.Run(50, &rec);
        if (stop < 0) {
            ASSERT_EQ(code, 0);
            // First evaluation: reports at pedigrees 0, 100 and 200, then the start report.
            ASSERT_GE(rec.reports.size(), 4u);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(rec.reports[k].iteration, -100);
                EXPECT_EQ(rec.reports[k].lnL, 0.0);
            }
            EXPECT_EQ(rec.reports[3].iteration, 0);
            EXPECT_EQ(d.r.run.values[6], 7.0);
            EXPECT_EQ(d.r.run.values[7], -2.0);
            EXPECT_NEAR(d.r.run.values[0], 0.3, 1e-12);  // shown correlation
            EXPECT_NEAR(d.r.run.values[8], 0.5, 1e-12);  // shown proportion
        } else {
            EXPECT_EQ(code, 1);
        }
    }
}

// A start asking for more than the whole of trait 1's component is not
// computable.
TEST(LibQuasiBivarExport, ShareAboveOneIsNotComputable) {
    kit::VcSample s;
    s.Add(kit::NuclearOf(2));
    BivarData d(s, 0);
    for (int i = 0; i < d.r.N(); ++i) d.r.traitMatrix[i] = d.r.traitMatrix[d.r.N() + i] = 0.1f * i;
    d.e1[3] = d.e2[3] = d.e1[7] = d.e2[7] = 0.5;
    d.r.run.values[0] = 0.6;
    d.r.run.values[8] = 0.3;
    EXPECT_EQ(d.Run(10, nullptr), 2);
    EXPECT_EQ(d.r.run.lnL, -1e18);
}

// In-law and distant relatives through the export, against the composite
// likelihood built here: the loadings of each pair worked out from the
// components and the converted starting shares (hand values below), every
// latent factor enumerated. Three pedigrees of three generations, each with
// a few measured members: two in-laws (no relation coded); a grandparent and
// two first cousins (coefficients 0.25 and 0.125); a grandparent, his
// daughter-in-law and her child (in-law, distant and parent and child), the
// child without trait 2.
TEST(LibQuasiBivarExport, InLawAndDistantPairsThroughTheExport) {
    // Trait 1: additive 0.6, residual 0.5 (T 1.1); trait 2: additive 0.4,
    // residual 0.8 (T 1.2). Starts r0 0.3, n0 0.5 give rho0 = 0.09 / 0.5 =
    // 0.18; r4 -0.2, n4 0.4 give rho4 = -0.04 / 0.4 = -0.1.
    // Shared additive: 0.18 * 0.6 = 0.108 and 0.5 * 0.4 = 0.2; own additive
    // 0.492 and 0.2; shared residual 0.1 * 0.5 = 0.05 (loading negative) and
    // 0.4 * 0.8 = 0.32.
    const double T[2] = {1.1, 1.2}, A[2] = {0.6, 0.4}, Ash[2] = {0.108, 0.2}, Aown[2] = {0.492, 0.2};
    const double Esh[2] = {0.05, 0.32};
    const double lambdaE[2] = {-std::sqrt(0.05), std::sqrt(0.32)};
    struct Loadings {
        double alpha[2], omega[2], beta[2];
    };
    auto loadings = [&](int code) {
        Loadings L{};
        for (int t = 0; t < 2; ++t) {
            if (code == 0) {  // in-laws: no common factor, each keeps T
                L.beta[t] = T[t] - Esh[t];
            } else if (code < 0) {
                const double K = -code;
                L.alpha[t] = std::sqrt(Aown[t] / K);
                L.omega[t] = std::sqrt(Ash[t] / K);
                L.beta[t] = T[t] - A[t] / K - Esh[t];
            } else {  // parent and child
                L.alpha[t] = std::sqrt(Aown[t] / 2);
                L.omega[t] = std::sqrt(Ash[t] / 2);
                L.beta[t] = T[t] - A[t] / 2 - Esh[t];
            }
        }
        return L;
    };
    struct Member {
        double y1, y2;  // deviations (expected minus observed) or liabilities' means
        int s1, s2;     // -1 quantitative, 0/1 status, 100000000 missing
    };
    const double threshold2 = 0.3;
    auto phenotype = [&](double x, int s, double v, double thr) {
        if (s == 100000000) return 1.0;
        const double sd = std::sqrt(v);
        if (s == -1) return 0.3989423 / sd * std::exp(-x * x / v / 2);
        const double P = vesku::NormalCdf((thr - x) / sd);
        return s == 0 ? P : 1 - P;
    };
    auto pairLog = [&](const Member& a, const Member& b, int code) {
        const Loadings L = loadings(code);
        // Without a cross-trait loading (in-laws) the cross factor is not
        // integrated; its weights would add 1e-9 to the sum's logarithm.
        const bool cross = L.omega[1] > 0;
        double total = 0;
        for (int u1 = 0; u1 < 7; ++u1)
            for (int u2 = 0; u2 < 7; ++u2)
                for (int u3 = cross ? 0 : 3; u3 < (cross ? 7 : 4); ++u3)
                    for (int ua = 0; ua < 7; ++ua)
                        for (int ub = 0; ub < 7; ++ub) {
                            const double z1 = 0.76 * (u1 - 3), z2 = 0.76 * (u2 - 3), z3 = 0.76 * (u3 - 3);
                            const double za = 0.76 * (ua - 3), zb = 0.76 * (ub - 3);
                            const double m1 = z1 * L.alpha[0] + z3 * L.omega[0];
                            const double m2 = z2 * L.alpha[1] + z3 * L.omega[1];
                            const double w = kW[u1] * kW[u2] * (cross ? kW[u3] : 1.0) * kW[ua] * kW[ub];
                            total += w * phenotype(a.y1 - m1 - za * lambdaE[0], a.s1, L.beta[0], 0) *
                                     phenotype(a.y2 - m2 - za * lambdaE[1], a.s2, L.beta[1], threshold2) *
                                     phenotype(b.y1 - m1 - zb * lambdaE[0], b.s1, L.beta[0], 0) *
                                     phenotype(b.y2 - m2 - zb * lambdaE[1], b.s2, L.beta[1], threshold2);
                        }
        return std::log(total);
    };
    kit::VcSample s;
    for (int p = 0; p < 3; ++p) s.Add(kit::ThreeGenerationCousins());
    // Last, two founders without a nuclear-family record: unrelated.
    kit::Pedigree founders;
    founders.members = {kit::MemberOf(0, 0, 1, 0.0f), kit::MemberOf(0, 0, 2, 0.0f)};
    s.Add(founders);
    const std::vector<int> measured[4] = {{4, 7}, {0, 5, 8}, {0, 4, 5}, {0, 1}};
    for (int affection2 : {0, 1}) {
        SCOPED_TRACE(affection2);
        BivarData d(s, affection2 ? 2 : 0);
        const int N = d.r.N();
        for (int i = 0; i < 2 * N; ++i) d.r.traitMatrix[i] = kMiss;
        std::vector<Member> members(N);
        for (int p = 0; p < 4; ++p)
            for (int j : measured[p]) {
                const int i = 10 * p + j;
                const float o1 = static_cast<float>(0.9 * std::sin(1.7 * i)), o2 = static_cast<float>(std::cos(0.8 * i));
                const float e1 = static_cast<float>(0.1 * p), e2 = static_cast<float>(-0.2 + 0.05 * j);
                d.r.run.w.dat[i] = e1;
                d.r.run.w.tdat[i] = e2;
                d.r.traitMatrix[i] = o1;
                const bool noTrait2 = p == 2 && j == 5;
                d.r.traitMatrix[N + i] = noTrait2 ? kMiss : (affection2 ? (o2 > 0 ? 1.0f : 0.0f) : o2);
                Member& m = members[i];
                m.y1 = static_cast<double>(e1) - o1;
                m.s1 = -1;
                m.y2 = affection2 ? static_cast<double>(e2) : static_cast<double>(e2) - o2;
                m.s2 = noTrait2 ? 100000000 : (affection2 ? (o2 > 0 ? 1 : 0) : -1);
            }
        d.e1[3] = 0.6;
        d.e1[7] = 0.5;
        d.e2[3] = 0.4;
        d.e2[7] = 0.8;
        d.e2[9] = 0.5;  // affected from 0.5 on
        d.e2[44] = threshold2;
        d.r.run.values[0] = 0.3;
        d.r.run.values[8] = 0.5;
        d.r.run.values[4] = -0.2;
        d.r.run.values[12] = 0.4;
        for (int k : {0, 4, 8, 12}) {
            d.r.run.lower[k] = -1e6;
            d.r.run.upper[k] = 1e6;
        }
        ASSERT_EQ(d.Run(0, nullptr), 0);
        auto m = [&](int p, int j) { return members[10 * p + j]; };
        const double inLaws = pairLog(m(0, 4), m(0, 7), 0);
        const double cousins = (pairLog(m(1, 0), m(1, 5), -4) + pairLog(m(1, 0), m(1, 8), -4) +
                                pairLog(m(1, 5), m(1, 8), -8)) / 2;
        const double mixed = (pairLog(m(2, 0), m(2, 4), 0) + pairLog(m(2, 0), m(2, 5), -4) +
                              pairLog(m(2, 4), m(2, 5), 2)) / 2;
        const double unrecorded = pairLog(m(3, 0), m(3, 1), 0);
        EXPECT_NEAR(d.r.run.lnL, inLaws + cousins + mixed + unrecorded, 1e-11);
    }
}

TEST(LibQuasiBivarExport, FitReachesTheMaximumAndAbsentComponentsStayZero) {
    std::vector<std::vector<float>> values;
    std::array<std::vector<double>, 7> G;
    for (auto& g : G) g = {0, 0, 0, 0};
    G[0] = {0.5, 0.25, 0.25, 0.5};  // additive, genetic correlation 0.5
    G[4] = {0.5, 0.1, 0.1, 0.5};    // residual, correlation 0.2
    kit::VcSample s = kit::SimulateVcSample(12, 0, 5, G, 2, 0.0, &values);
    BivarData d(s, 0);
    for (int i = 0; i < d.r.N(); ++i) {
        d.r.traitMatrix[i] = values[0][i];
        d.r.traitMatrix[d.r.N() + i] = values[1][i];
    }
    d.e1[3] = d.e2[3] = 0.5;
    d.e1[7] = d.e2[7] = 0.5;
    d.e2[5] = 0.1;  // household in trait 2 only: no correlation, no shared part
    const double start[4] = {0.2, 0.5, 0.1, 0.5};  // r0, n0, r4, n4
    const int slots[4] = {0, 8, 4, 12};
    for (int k = 0; k < 4; ++k) {
        d.r.run.values[slots[k]] = start[k];
        d.r.run.flags[slots[k]] = 1;
        d.r.run.lower[slots[k]] = -1.0;
        d.r.run.upper[slots[k]] = 1.0;
    }
    d.r.run.values[2] = 0.3;
    d.r.run.values[10] = 0.4;
    d.r.run.flags[2] = d.r.run.flags[10] = 1;
    ASSERT_EQ(d.Run(200, nullptr), 0);
    const double fit = d.r.run.lnL;
    EXPECT_EQ(d.r.run.values[2], 0.0);
    EXPECT_EQ(d.r.run.values[10], 0.0);
    EXPECT_EQ(d.r.run.flags[2], 0);

    // The same likelihood at shown values, maximised independently: the
    // conversion at the first evaluation of each call maps them.
    auto f = [&](const std::vector<double>& x) {
        if (x[1] <= 1e-6 || x[3] <= 1e-6 || x[1] > 1 || x[3] > 0.9) return -1e18;
        BivarData e(s, 0);
        e.r.traitMatrix = d.r.traitMatrix;
        e.e1 = d.e1;
        e.e2 = d.e2;
        for (int k = 0; k < 4; ++k) {
            e.r.run.values[slots[k]] = x[k];
            e.r.run.lower[slots[k]] = -1e6;
            e.r.run.upper[slots[k]] = 1e6;
        }
        e.Run(0, nullptr);
        return e.r.run.lnL;
    };
    std::vector<double> x0 = {d.r.run.values[0], d.r.run.values[8], d.r.run.values[4], d.r.run.values[12]};
    EXPECT_NEAR(f(x0), fit, 1e-6);
    const std::vector<double> best = kit::QuasiNewtonMaximize(f, x0, 20);
    EXPECT_LE(f(best), fit + 1e-5);
}

// The whole sample's composite log-likelihood against the plain sum over every latent
// factor's grid, pair by pair, written here: the relation of each measured pair from the
// kit's classifier (spouses, parent and child, sibs, DZ and MZ twins, in-laws, distant
// relatives through their additive coefficient), the loadings of the library's relation
// tables (checked above against the member variance) from the components and the converted
// starting shares. Five sets of components give the four densities and the reduced basic
// one; members miss one trait or the other; each trait is taken as an affection status.
TEST(LibQuasiBivarExport, WholeSampleEqualsThePlainGridSum) {
    kit::VcSample s;
    // Parents (the father without trait 2, the mother without trait 1), an MZ pair, a DZ pair.
    s.Add(kit::NuclearOf(4), {0, 0, 1, 1, -2, -2});
    s.Add(kit::ThreeGenerationCousins());
    s.Add(kit::HalfSibs());
    const std::vector<int> measured[3] = {{0, 1, 2, 3, 4, 5}, {0, 4, 5, 7, 8}, {3, 5}};
    const kit::PedigreeRelations rel[3] = {{s.peds[0], s.twins[0]}, {s.peds[1], s.twins[1]}, {s.peds[2], s.twins[2]}};
    auto codeOf = [&](int p, int i, int j) {
        switch (rel[p].Of(i, j)) {
            case kit::Relation::Spouse: return 1;
            case kit::Relation::ParentChild: return 2;
            case kit::Relation::FullSib: return 3;
            case kit::Relation::DzTwin: return 4;
            case kit::Relation::MzTwin: return 5;
            case kit::Relation::Distant: return -static_cast<int>(1.0 / rel[p].Additive(i, j) + 0.00001);
            default: return 0;
        }
    };
    struct Components {
        const char* name;
        double c[2][6];  // additive, spouse, household, sibling, residual, twin
        int statusSetting;
    };
    const Components cases[] = {
        {"ReducedBasic", {{0.5, 0, 0, 0, 0.5, 0}, {0.4, 0, 0, 0, 0.6, 0}}, 0},
        {"ReducedBasicFirstAffection", {{0.5, 0, 0, 0, 0.5, 0}, {0.4, 0, 0, 0, 0.6, 0}}, 1},
        {"Basic", {{0.5, 0, 0, 0.15, 0.5, 0}, {0.4, 0, 0, 0.1, 0.6, 0}}, 0},
        {"Household", {{0.5, 0, 0.15, 0, 0.5, 0}, {0.4, 0, 0.2, 0, 0.6, 0}}, 0},
        {"HouseholdSecondAffection", {{0.5, 0, 0.15, 0, 0.5, 0}, {0.4, 0, 0.2, 0, 0.6, 0}}, 2},
        {"Twin", {{0.5, 0, 0, 0.1, 0.5, 0.1}, {0.4, 0, 0, 0.1, 0.6, 0.15}}, 0},
        {"HouseholdTwin", {{0.5, 0.05, 0.15, 0.1, 0.5, 0.1}, {0.4, 0.05, 0.2, 0.1, 0.6, 0.15}}, 0},
    };
    // Starting correlations r_k and trait 2's shared proportions n_k.
    const double r[6] = {0.3, 0.1, 0.2, 0.2, -0.2, 0.3}, n[6] = {0.5, 0.5, 0.4, 0.3, 0.4, 0.5};
    const double threshold[2] = {0.25, -0.1}, level[2] = {0.2, 0.5};
    for (const Components& c : cases) {
        SCOPED_TRACE(c.name);
        BivarData d(s, c.statusSetting);
        const int N = d.r.N();
        const bool affection[2] = {(c.statusSetting & 1) != 0, (c.statusSetting & 2) != 0};
        for (int i = 0; i < 2 * N; ++i) d.r.traitMatrix[i] = kMiss;
        std::vector<Member> members;
        int start = 0;
        std::vector<std::vector<int>> index(3);
        for (int p = 0; p < 3; ++p) {
            for (int j : measured[p]) {
                const int i = start + j;
                const float o1 = static_cast<float>(0.8 * std::sin(1.3 * i + 0.4));
                const float o2 = static_cast<float>(0.9 * std::cos(0.7 * i));
                const float e1 = static_cast<float>(0.1 * std::cos(i)), e2 = static_cast<float>(0.05 * j - 0.1);
                d.r.run.w.dat[i] = e1;
                d.r.run.w.tdat[i] = e2;
                const bool no1 = p == 0 && j == 1, no2 = p == 0 && j == 0;
                d.r.traitMatrix[i] = no1 ? kMiss : (affection[0] ? (o1 >= level[0] ? 1.0f : 0.0f) : o1);
                d.r.traitMatrix[N + i] = no2 ? kMiss : (affection[1] ? (o2 >= level[1] ? 1.0f : 0.0f) : o2);
                Member m;
                m.y1 = affection[0] ? double{e1} : double{e1} - d.r.traitMatrix[i];
                m.y2 = affection[1] ? double{e2} : double{e2} - d.r.traitMatrix[N + i];
                m.s1 = no1 ? 100000000 : (affection[0] ? (d.r.traitMatrix[i] >= level[0] ? 1 : 0) : -1);
                m.s2 = no2 ? 100000000 : (affection[1] ? (d.r.traitMatrix[N + i] >= level[1] ? 1 : 0) : -1);
                index[p].push_back(static_cast<int>(members.size()));
                members.push_back(m);
            }
            start += static_cast<int>(s.peds[p].members.size());
        }
        for (int t = 0; t < 2; ++t) {
            std::vector<double>& e = t == 0 ? d.e1 : d.e2;
            for (int k = 0; k < 6; ++k) e[3 + k] = c.c[t][k];
            e[9] = level[t];
            e[44] = threshold[t];
        }
        for (int k = 0; k < 6; ++k) {
            d.r.run.values[k] = r[k];
            d.r.run.values[8 + k] = n[k];
            d.r.run.lower[k] = d.r.run.lower[8 + k] = -1e6;
            d.r.run.upper[k] = d.r.run.upper[8 + k] = 1e6;
        }
        ASSERT_EQ(d.Run(0, nullptr), 0);

        // The model of the first evaluation, worked out here.
        vesku::QuasiBivar b;
        for (int t = 0; t < 2; ++t) {
            b.T[t] = 0;
            for (int k = 0; k < 6; ++k) b.T[t] += (b.C[t][k] = c.c[t][k]);
        }
        b.householdShared = c.c[0][2] > 1e-10 && c.c[1][2] > 1e-10;
        b.twinShared = c.c[0][5] > 1e-10 && c.c[1][5] > 1e-10;
        for (int k = 0; k < 6; ++k) {
            double x, tt;
            const bool both = c.c[0][k] > 1e-10 && c.c[1][k] > 1e-10;
            vesku::ConvertBivarStart(both ? r[k] : 0.0, both ? n[k] : 0.0, &x, &tt, &b.rho[k]);
            b.nu[k] = both ? n[k] : 0.0;
        }
        vesku::BivarRelationTables(b);
        vesku::QuasiRun q;
        q.liabilityThreshold = threshold[0];
        q.liabilityThreshold2 = threshold[1];
        rs.missingCode = kMiss;
        const bool household = b.householdShared != 0, twin = b.twinShared != 0;
        const bool reduced = !household && !twin && b.lambdaB[0] < 1e-10 && b.lambdaB[1] < 1e-10;
        double expected = 0;
        for (int p = 0; p < 3; ++p) {
            const int m = static_cast<int>(measured[p].size());
            double sum = 0;
            for (int jj = 0; jj < m; ++jj)
                for (int ii = 0; ii < jj; ++ii) {
                    const int code = codeOf(p, measured[p][jj], measured[p][ii]);
                    double a[2], o[2], be[2];
                    for (int t = 0; t < 2; ++t) {
                        const double E2 = b.lambdaE[t] * b.lambdaE[t];
                        if (code > 0) {
                            a[t] = b.q[t][code], o[t] = b.w[t][code], be[t] = b.R[t][code];
                        } else if (code < 0) {
                            a[t] = b.q[t][0] / std::sqrt(-code), o[t] = b.w[t][0] / std::sqrt(-code);
                            be[t] = b.T[t] - (b.Q[t][0] + b.W[t][0]) / -code - E2;
                        } else {
                            a[t] = o[t] = 0;
                            be[t] = b.T[t] - E2;
                        }
                    }
                    std::vector<std::pair<double, double>> f = {{a[0], 0}, {0, a[1]}};
                    bool residual = true;
                    if (reduced) {
                        if (o[1] > 1e-10) f.push_back({o[0], o[1]});
                        residual = b.lambdaE[1] > 1e-10;
                    } else {
                        f.push_back({o[0], o[1]});
                        if (household && code >= 1) f.push_back({b.lambdaH[0], b.lambdaH[1]});
                        if (code >= 3) f.push_back({b.lambdaB[0], b.lambdaB[1]});
                        if (twin && code >= 4) f.push_back({b.lambdaM[0], b.lambdaM[1]});
                    }
                    const Member& A = members[index[p][jj]];
                    const Member& B = members[index[p][ii]];
                    const Pair pair{A.y1, B.y1, A.y2, B.y2, A.s1, B.s1, A.s2, B.s2};
                    sum += residual ? Enumerate(q, f, b.lambdaE[0], b.lambdaE[1], be[0], be[1], pair)
                                    : Enumerate(q, f, 0.0, 0.0, be[0], be[1], pair, false);
                }
            expected += sum / (m - 1);
        }
        EXPECT_NEAR(d.r.run.lnL, expected, 1e-10 * std::fabs(expected));
    }
}

}  // namespace
