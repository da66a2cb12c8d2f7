// Principal phenotype: the first pass fits each trait as VarianceComponent
// would; on three traits of which one combination carries the additive
// variance, the coefficients found point along the leading generalised
// eigenvector of the simulated genetic and phenotypic covariance matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <vector>

#include "library/interface/runstate.h"
#include "library/varcomp/varcomp.h"
#include "kit/varcomp_harness.h"

using vesku::rs;

namespace {

constexpr int kTraits = 3;
// Additive effects load on one combination: G = s a a'; residual E.
constexpr double kLoad[kTraits] = {1.0, 0.5, -0.6};
constexpr double kResidual[kTraits][kTraits] = {{1.0, 0.3, 0.1}, {0.3, 1.2, -0.2}, {0.1, -0.2, 0.9}};

std::array<std::vector<double>, 7> Components() {
    std::array<std::vector<double>, 7> G;
    for (auto& g : G) g.assign(kTraits * kTraits, 0.0);
    for (int s = 0; s < kTraits; ++s)
        for (int t = 0; t < kTraits; ++t) {
            G[0][s * kTraits + t] = 1.5 * kLoad[s] * kLoad[t];
            G[4][s * kTraits + t] = kResidual[s][t];
        }
    return G;
}

struct PpRun {
    kit::VcRun r;
    PpRun(const kit::VcSample& s, const std::vector<std::vector<float>>& y, int K)
        : r(s, Settings(K)) {
        const int N = r.N();
        r.traitMatrix.assign(static_cast<size_t>(K) * N, 0.0f);
        for (int t = 0; t < K; ++t)
            for (int i = 0; i < N; ++i) r.traitMatrix[t * N + i] = y[t][i];
        for (int i = 0; i < N; ++i) r.SetTrait(i, y[0][i]);
        double* v = r.run.values;
        v[0] = 0.0, v[3] = 0.5, v[7] = 0.5;
        for (int k : {0, 3, 7}) r.run.flags[k] = 1;
        r.run.lower[3] = r.run.lower[7] = 0.0;
        for (int j = 0; j < 10; ++j) {
            v[10 + j] = 0.0;
            r.run.steps[10 + j] = 0.05;
            v[20 + j] = 101 + j;  // trait identifiers
        }
    }
    static kit::VcSettings Settings(int K) {
        kit::VcSettings s;
        s.modelCode = 14;
        s.modelRows = K;
        s.option4 = 3;  // maximise the additive share
        s.twins = 0;
        return s;
    }
    int Run(kit::ProgressRecorder* rec, std::vector<float>* out) {
        r.Register(true);
        return PrincipalPhenotype(10, 400, 1, rec ? kit::ProgressRecorder::Callback : nullptr, rec, &r.run.status,
                                  &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), out ? out->data() : nullptr);
    }
};

// Leading eigenvector of P^-1 G by power iteration, P = G + E.
std::vector<double> LeadingGeneralisedEigenvector() {
    double G[kTraits][kTraits], P[kTraits][kTraits];
    for (int s = 0; s < kTraits; ++s)
        for (int t = 0; t < kTraits; ++t) {
            G[s][t] = 1.5 * kLoad[s] * kLoad[t];
            P[s][t] = G[s][t] + kResidual[s][t];
        }
    // Inverse of P by cofactors.
    double Pi[3][3];
    const double det = P[0][0] * (P[1][1] * P[2][2] - P[1][2] * P[2][1]) -
                       P[0][1] * (P[1][0] * P[2][2] - P[1][2] * P[2][0]) +
                       P[0][2] * (P[1][0] * P[2][1] - P[1][1] * P[2][0]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            Pi[i][j] = (P[r0][c0] * P[r1][c1] - P[r0][c1] * P[r1][c0]) / det;
        }
    std::vector<double> v{1.0, 1.0, 1.0};
    for (int it = 0; it < 200; ++it) {
        std::vector<double> g(3, 0.0), n(3, 0.0);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) g[i] += G[i][j] * v[j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) n[i] += Pi[i][j] * g[j];
        const double norm = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (int i = 0; i < 3; ++i) v[i] = n[i] / norm;
    }
    return v;
}

TEST(LibPrincipalPhenotype, CoefficientsFollowTheGeneticDirection) {
    std::vector<std::vector<float>> y;
    const kit::VcSample sample = kit::SimulateVcSample(200, 0, 31, Components(), kTraits, 0.0, &y);
    PpRun pp(sample, y, kTraits);
    std::vector<float> out(kTraits * 11, -7.0f);
    kit::ProgressRecorder rec;
    rec.slots = 30;
    ASSERT_EQ(pp.Run(&rec, &out), 0);
    ASSERT_FALSE(rec.reports.empty());
    EXPECT_EQ(rec.reports.back().iteration, -100);
    for (int j = 0; j < 10; ++j) {
        EXPECT_EQ(pp.r.run.values[20 + j], 101 + j);
        EXPECT_EQ(pp.r.run.links[10 + j], -1);
        EXPECT_EQ(pp.r.run.flags[10 + j], 0);
    }
    const std::vector<double> v = LeadingGeneralisedEigenvector();
    double dot = 0.0, nw = 0.0;
    for (int t = 0; t < kTraits; ++t) {
        const double w = pp.r.run.values[10 + t];
        dot += w * v[t];
        nw += w * w;
    }
    EXPECT_GT(std::fabs(dot) / std::sqrt(nw), 0.95);

    // Each first-pass row is the fit of that trait alone.
    for (int t = 0; t < kTraits; ++t) {
        SCOPED_TRACE(t);
        kit::VcSettings single;
        single.twins = 0;
        kit::VcRun u(sample, single);
        for (int i = 0; i < u.N(); ++i) u.SetTrait(i, y[t][i]);
        u.run.values[3] = u.run.values[7] = 0.5;
        for (int k : {0, 3, 7}) u.run.flags[k] = 1;
        u.run.lower[3] = u.run.lower[7] = 0.0;
        u.Register();
        ASSERT_EQ(VarianceComponent(10, 400, 1, nullptr, nullptr, &u.run.status, &u.run.lnL, u.Counts(), u.Lists(),
                                    u.twins.data(), nullptr),
                  0);
        for (int j = 0; j < 10; ++j) EXPECT_EQ(out[11 * t + j], static_cast<float>(u.run.values[j])) << j;
        EXPECT_EQ(out[11 * t + 10], static_cast<float>(u.run.lnL));
    }
}

// The first pass fits each trait over the members measured in that trait; the second pass
// fits the combination over the members measured in every trait. With the second trait a
// copy of the first on fewer members, every combination is the first trait on the common
// members: the final additive share is that trait's share there, not its first-pass share.
// Both against an independent maximisation of the density.
TEST(LibPrincipalPhenotype, FirstPassOnOwnMembersSecondPassOnCommonMembers) {
    std::vector<std::vector<float>> y;
    const kit::VcSample sample = kit::SimulateVcSample(120, 0, 7, Components(), kTraits, 0.0, &y);
    std::vector<std::vector<float>> traits = {y[0], y[0]};
    for (size_t i = 0; i < traits[1].size(); ++i)
        if (i % 3 == 0) traits[1][i] = kit::kMissing;
    PpRun pp(sample, traits, 2);
    std::vector<float> out(2 * 11);
    ASSERT_EQ(pp.Run(nullptr, &out), 0);

    const kit::VcOracle oracle(pp.r.vc);
    auto oracleShare = [&](const std::vector<float>& x) {
        auto f = [&](const std::vector<double>& p) {
            kit::VcModel m;
            m.c[0] = p[1] * p[1];
            m.c[4] = p[2] * p[2];
            m.twinsOn = false;  // as the run: no twin terms
            const auto L = oracle.LogLikelihood(m, x, [&](int) { return p[0]; });
            return L ? *L : -1e18;
        };
        const std::vector<double> p = kit::QuasiNewtonMaximize(f, {0.0, 0.7, 0.7});
        return p[1] * p[1] / (p[1] * p[1] + p[2] * p[2]);
    };
    std::vector<float> common = traits[0];
    for (size_t i = 0; i < common.size(); ++i)
        if (traits[1][i] >= kit::kMissing) common[i] = kit::kMissing;
    const double own = oracleShare(traits[0]), shared = oracleShare(common);
    ASSERT_GT(std::fabs(own - shared), 0.025);  // the two samples tell the masks apart

    EXPECT_NEAR(out[3] / (out[3] + out[7]), own, 5e-4);
    const double* v = pp.r.run.values;
    EXPECT_NEAR(v[3] / (v[3] + v[7]), shared, 5e-4);
}

// A stop during the standard errors leaves the status word set; the run
// returns 0 with the second pass's estimates, the registered error buffers
// keep what they held, and the last report is -100.
TEST(LibPrincipalPhenotype, StopDuringStandardErrorsKeepsSecondPassEstimates) {
    std::vector<std::vector<float>> y;
    const kit::VcSample sample = kit::SimulateVcSample(60, 0, 31, Components(), kTraits, 0.0, &y);
    int firstErrorReport = -1;
    std::vector<double> secondPass;
    {
        PpRun pp(sample, y, kTraits);
        std::vector<float> out(kTraits * 11);
        kit::ProgressRecorder rec;
        rec.slots = 20;
        ASSERT_EQ(pp.Run(&rec, &out), 0);
        for (size_t k = 0; k < rec.reports.size(); ++k) {
            const int it = rec.reports[k].iteration;
            if (it < -1 && it != -100) {
                firstErrorReport = static_cast<int>(k);
                secondPass = rec.reports[k - 1].values;
                break;
            }
        }
    }
    ASSERT_GT(firstErrorReport, 0);
    PpRun pp(sample, y, kTraits);
    std::fill(std::begin(pp.r.run.se), std::end(pp.r.run.se), -5.0);
    std::vector<float> out(kTraits * 11);
    kit::ProgressRecorder rec;
    rec.slots = 20;
    rec.stopAtReport = firstErrorReport;
    EXPECT_EQ(pp.Run(&rec, &out), 0);
    EXPECT_EQ(pp.r.run.status, 1);
    for (int j = 0; j < 20; ++j) EXPECT_EQ(pp.r.run.values[j], secondPass[j]) << j;
    for (int j = 0; j < 10; ++j) EXPECT_EQ(pp.r.run.se[j], -5.0);
    EXPECT_EQ(rec.reports.back().iteration, -100);
}

// A combination without variance has nothing to standardise: -1e18, not a
// division by zero.
TEST(LibPrincipalPhenotype, ConstantCombinationFails) {
    std::vector<std::vector<float>> y(2);
    kit::VcSample s;
    for (int f = 0; f < 3; ++f) s.Add(kit::NuclearOf(2));
    for (int i = 0; i < s.Size(); ++i) {
        y[0].push_back(1.0f + i);
        y[1].push_back(1.0f + i);  // identical: w = (1, -1) cancels
    }
    struct Case {
        const char* name;
        double w0, w1;
    };
    for (const Case& c : {Case{"AllZero", 0.0, 0.0}, Case{"Cancelling", 1.0, -1.0}}) {
        SCOPED_TRACE(c.name);
        PpRun pp(s, y, 2);
        pp.r.Register();
        vesku::VarCompScope scope;
        vesku::VarCompRun& run = scope.run();
        vesku::VarCompFirstSteps(run, &pp.r.run.lnL, pp.r.Counts(), pp.r.Lists(), pp.r.twins.data(), true);
        run.callerValues = rs.values;
        run.callerSteps = rs.steps;
        run.callerFlags = rs.estimateFlags;
        run.callerLower = rs.lowerLimits;
        run.callerUpper = rs.upperLimits;
        run.coefficient[0] = c.w0;
        run.coefficient[1] = c.w1;
        vesku::PrincipalPhenotypeLikelihood(0, 0, 0);
        EXPECT_EQ(rs.currentLnL, vesku::kFailedLnL);
        run.coefficient[1] = 1.5;  // outside [-1, 1]
        vesku::PrincipalPhenotypeLikelihood(0, 0, 0);
        EXPECT_EQ(rs.currentLnL, vesku::kFailedLnL);
    }
}

TEST(LibPrincipalPhenotype, NullOutputNotComputable) {
    std::vector<std::vector<float>> y(1);
    kit::VcSample s;
    s.Add(kit::NuclearOf(2));
    for (int i = 0; i < s.Size(); ++i) y[0].push_back(1.0f * i);
    PpRun pp(s, y, 1);
    EXPECT_EQ(pp.Run(nullptr, nullptr), 2);
}

}  // namespace
