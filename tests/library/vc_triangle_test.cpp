// Triangle series: the three likelihoods against the Cholesky density of a
// covariance built here pair by pair from the pair classifier, the
// univariate one against the univariate variance-component likelihood, and
// the series with a scripted maximiser and with the real one.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "kit/varcomp_harness.h"
#include "library/interface/runstate.h"
#include "library/varcomp/triangle.h"
#include "library/varcomp/varcomp.h"

using vesku::rs;

namespace {

constexpr float kMiss = kit::kMissing;

struct Blocks {
    double a[3], c[3];
    double rg[3][3], rc[3][3], re[3][3];  // full correlations of block pairs
};

// The log-density of one sample under k blocks, built from the classifier.
double Oracle(const kit::VcSample& s, const std::vector<std::vector<float>>& y, const Blocks& b, int k) {
    double total = 0;
    int start = 0;
    for (size_t p = 0; p < s.peds.size(); ++p) {
        const kit::PedigreeRelations rel(s.peds[p], s.twins[p]);
        const int n = rel.Size();
        std::vector<int> keep;
        std::vector<double> x;
        for (int t = 0; t < k; ++t)
            for (int j = 0; j < n; ++j)
                if (kit::Measured(y[t][start + j])) {
                    keep.push_back(t * n + j);
                    x.push_back(y[t][start + j]);
                }
        const int m = static_cast<int>(keep.size());
        if (m > 1) {
            std::vector<double> S(m * m);
            for (int r = 0; r < m; ++r)
                for (int q = 0; q < m; ++q) {
                    const int t = keep[r] / n, i = keep[r] % n, u = keep[q] / n, j = keep[q] % n;
                    const double e_t = 1 - b.a[t] - b.c[t], e_u = 1 - b.a[u] - b.c[u];
                    const double A = t == u ? b.a[t] : std::sqrt(b.a[t] * b.a[u]) * b.rg[t][u];
                    const double C = t == u ? b.c[t] : std::sqrt(b.c[t] * b.c[u]) * b.rc[t][u];
                    const double E = t == u ? e_t : std::sqrt(e_t * e_u) * b.re[t][u];
                    double v = 0;
                    if (i == j) {
                        v = t == u ? 1.0 : A + C + E;
                    } else {
                        switch (rel.Of(i, j)) {
                            case kit::Relation::Spouse: v = C; break;
                            case kit::Relation::ParentChild:
                            case kit::Relation::FullSib:
                            case kit::Relation::DzTwin: v = 0.5 * A + C; break;
                            case kit::Relation::MzTwin: v = A + C; break;
                            case kit::Relation::Distant: v = rel.Additive(i, j) * A; break;
                            default: v = 0;
                        }
                    }
                    S[r * m + q] = v;
                }
            total += *kit::CholeskyLogDensity(S, x);
        }
        start += n;
    }
    return total;
}

kit::VcSample TriangleSample() {
    kit::VcSample s;
    s.Add(kit::NuclearOf(3), {0, 0, 1, 1, 0});
    s.Add(kit::NuclearOf(2), {0, 0, -1, -1});
    s.Add(kit::ThreeGenerationCousins());
    s.Add(kit::HalfSibs());
    return s;
}

std::vector<std::vector<float>> Traits(int N, int k) {
    std::vector<std::vector<float>> y(3, std::vector<float>(N));
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < N; ++i) y[t][i] = static_cast<float>(std::sin(1.3 * i + 0.7 * t) * 1.2);
    for (int t = 0; t < k; ++t) y[t][(5 + 7 * t) % N] = kMiss;
    y[0][11] = kMiss;
    return y;
}

TEST(LibTriangleLikelihood, BlocksEqualTheCholeskyDensity) {
    Blocks b{{0.4, 0.3, 0.5}, {0.2, 0.25, 0.1}, {}, {}, {}};
    b.rg[0][1] = b.rg[1][0] = 0.6;
    b.rc[0][1] = b.rc[1][0] = -0.3;
    b.re[0][1] = b.re[1][0] = 0.2;
    b.rg[0][2] = b.rg[2][0] = 0.6;
    b.rc[0][2] = b.rc[2][0] = 0.4;
    b.re[0][2] = b.re[2][0] = -0.1;
    const double pg = 0.5, pc = -0.2;
    b.rg[1][2] = b.rg[2][1] = 0.6 * 0.6 + pg * (1 - 0.36);
    b.rc[1][2] = b.rc[2][1] = -0.3 * 0.4 + pc * std::sqrt((1 - 0.09) * (1 - 0.16));
    b.re[1][2] = b.re[2][1] = 0.15;
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        kit::VcSettings set;
        set.modelCode = 18;
        set.modelRows = 3;
        kit::VcRun r(TriangleSample(), set);
        const int N = r.N();
        const auto y = Traits(N, k);
        for (int i = 0; i < N; ++i) {
            r.run.w.dat[i] = y[0][i];
            r.run.w.tdat[i] = y[1][i];
        }
        const double v[15] = {b.a[0], b.c[0], b.a[1], b.c[1], 0.6, -0.3, 0.2, b.a[2], b.c[2], 0.6, 0.4, pg, pc, -0.1, 0.15};
        for (int j = 0; j < 15; ++j) r.run.values[j] = v[j];
        r.Register();
        vesku::VarCompScope scope;
        rs.relativePairCounts = r.Counts();
        rs.relativePairLists = r.Lists();
        rs.twinCodes = r.twins.data();
        vesku::TriangleState& ts = scope.run().triangle;
        for (int t = 0; t < 3; ++t) vesku::SetTriangleWithin(ts, t, b.a[t], b.c[t]);
        ts.pairUsesThirdTrait = 0;
        ts.thirdTraitValues = y[2].data();
        EXPECT_NEAR(vesku::TriangleLikelihood(scope.run(), k), Oracle(r.vc, y, b, k), 1e-9);
    }
}

TEST(LibTriangleLikelihood, UnivariateEqualsVarianceComponentsAndRejectsExcess) {
    kit::VcSample s;
    s.Add(kit::NuclearOf(3), {0, 0, 1, 1, 0});
    s.Add(kit::NuclearOf(2), {0, 0, 2, 2});
    s.Add(kit::NuclearOf(4));
    kit::VcSettings set;
    kit::VcRun r(s, set);
    for (int i = 0; i < r.N(); ++i) r.SetTrait(i, static_cast<float>(std::cos(0.9 * i)));
    const double a = 0.45, c = 0.2;
    r.run.values[3] = a;
    r.run.values[5] = c;
    r.run.values[7] = 1 - a - c;
    r.Register();
    vesku::VarCompScope scope;
    vesku::VarCompFirstSteps(scope.run(), &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), false);
    vesku::VarCompLikelihood(0, 0, 0);
    const double vc = rs.currentLnL;
    r.run.values[0] = a;
    r.run.values[1] = c;
    EXPECT_NEAR(vesku::TriangleLikelihood(scope.run(), 1), vc, 1e-9);
    r.run.values[0] = 0.7;
    r.run.values[1] = 0.4;
    EXPECT_EQ(vesku::TriangleLikelihood(scope.run(), 1), -1e18);
}

// ---------------------------------------------------------------------------
// The series with a scripted maximiser: each fit returns the next scripted
// code and log-likelihood.

struct Script {
    std::vector<int> codes;
    std::vector<double> lnL;
    size_t next = 0;
};
Script* g_script = nullptr;

int ScriptedFit(int, int, LikelihoodFn, OptimProgressFn, void*, int32_t*) {
    Script& s = *g_script;
    const size_t i = s.next++;
    const int code = i < s.codes.size() ? s.codes[i] : 0;
    *rs.lnLOut = i < s.lnL.size() ? s.lnL[i] : -100.0;
    for (int j = 0; j < 15; ++j)
        if (rs.estimateFlags[j]) rs.values[j] = 0.3;  // every estimate 0.3
    return code;
}

struct SeriesCase {
    const char* name;
    int traits;
    std::vector<int> codes;
    std::vector<double> lnL;
    int result;
    int rows;  // rows written (the last one the flag row when result is 0)
};

TEST(LibTriangleSeries, ScriptedScenarios) {
    // Two traits, both proportions significant (ac -100, c -103, a -103, none -110),
    // the pair stage: full -50, zero of g -60 (significant), boundary -51
    // (not rejected: boundary kept), zero of s -51 (not significant), zero of e
    // -50.5 (not), final -52, joint test 2*(2) > 3.84: final again.
    const std::vector<double> stage1 = {-100, -103, -103, -110, -100, -103, -103, -110};
    SeriesCase cases[] = {
        {"TraitOneWithoutFamilialComponent", 2, {}, {-100, -100.5, -100.5, -101}, 3, 4},
        {"TraitTwoWithoutFamilialComponent", 2, {}, {-100, -103, -103, -110, -100, -100.5, -100.5, -101}, 4, 8},
        {"StopInSingleTraitFit", 2, {0, 1}, {-100}, 1, 1},
        {"FullSeriesTwoTraits", 2, {}, {}, 0, 16},
    };
    cases[3].lnL = stage1;
    for (double v : {-50.0, -60.0, -51.0, -51.0, -50.5, -52.0, -52.0}) cases[3].lnL.push_back(v);
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.name);
        Script script{c.codes, c.lnL};
        g_script = &script;
        const vesku::TriangleFitFn old = vesku::SetTriangleFit(ScriptedFit);
        kit::VcSettings set;
        set.modelCode = 18;
        set.modelRows = c.traits;
        kit::VcSample s;
        s.Add(kit::NuclearOf(2));
        kit::VcRun r(s, set);
        r.traitMatrix.assign(3 * r.N(), 0.5f);
        std::vector<float> rows(17 * 16, -7.0f);
        r.Register();
        const int code = TriangleModels(15, 100, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(), r.Lists(),
                                        r.twins.data(), rows.data());
        vesku::SetTriangleFit(old);
        EXPECT_EQ(code, c.result);
        for (int row = 0; row < 17; ++row) {
            const bool written = row < c.rows;
            EXPECT_EQ(rows[row * 16 + 15] != -7.0f, written) << row;
        }
        if (c.result == 0) {
            const float* head = rows.data();
            EXPECT_EQ(head[2], static_cast<float>(c.rows));
            EXPECT_EQ(head[3], static_cast<float>(c.rows));
            EXPECT_EQ(head[4], 7.0f);
            const float* flags = rows.data() + (c.rows - 1) * 16;
            // Proportions significant; the genetic correlation fixed at +1
            // (not significant); the joint test made the genetic one significant.
            const float expected[16] = {1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            for (int j = 0; j < 16; ++j) EXPECT_EQ(flags[j], expected[j]) << j;
        }
    }
}

TEST(LibTriangleSeries, RealTwoTraitRun) {
    std::vector<std::vector<float>> values;
    std::array<std::vector<double>, 7> G;
    for (auto& g : G) g = {0, 0, 0, 0};
    G[0] = {0.5, 0.25, 0.25, 0.5};
    G[2] = {0.2, 0.0, 0.0, 0.2};
    G[4] = {0.3, 0.05, 0.05, 0.3};
    kit::VcSample s = kit::SimulateVcSample(60, 0, 11, G, 2, 0.0, &values);
    kit::VcSettings set;
    set.modelCode = 18;
    set.modelRows = 2;
    kit::VcRun r(s, set);
    const int N = r.N();
    r.traitMatrix.assign(2 * N, 0.0f);
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < N; ++i) r.traitMatrix[t * N + i] = values[t][i];
    for (int j = 0; j < 15; ++j) {
        r.run.steps[j] = 0.05;
        r.run.lower[j] = j < 4 ? 0.0 : -1.0;
        r.run.upper[j] = 1.0;
    }
    std::vector<float> rows(17 * 16, -7.0f);
    r.Register();
    ASSERT_EQ(TriangleModels(15, 200, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(), r.Lists(),
                             r.twins.data(), rows.data()),
              0);
    const int count = static_cast<int>(rows[2]);
    ASSERT_GT(count, 8);
    ASSERT_LE(count, 17);
    EXPECT_EQ(rows[3], rows[2]);
    EXPECT_EQ(rows[4], 7.0f);
    const float* flags = rows.data() + (count - 1) * 16;
    for (int j = 0; j < 16; ++j) EXPECT_TRUE(flags[j] == 0.0f || flags[j] == 1.0f) << j;
    EXPECT_EQ(flags[15], 0.0f);
}

}  // namespace
