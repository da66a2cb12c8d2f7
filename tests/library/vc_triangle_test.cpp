// Triangle series: the three likelihoods against the Cholesky density of a
// covariance built here pair by pair from the pair classifier, the
// univariate one against the univariate variance-component likelihood, and
// the series with a scripted maximiser and with the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>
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

// The likelihood of k blocks at the slots v and the oracle's density of the
// same sample with the blocks b (which spell out the correlations the slots
// imply).
std::pair<double, double> LikelihoodAndOracle(const Blocks& b, const double (&v)[15], int k) {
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
    return {vesku::TriangleLikelihood(scope.run(), k), Oracle(r.vc, y, b, k)};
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
    const double v[15] = {b.a[0], b.c[0], b.a[1], b.c[1], 0.6, -0.3, 0.2, b.a[2], b.c[2], 0.6, 0.4, pg, pc, -0.1, 0.15};
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const auto [lnL, oracle] = LikelihoodAndOracle(b, v, k);
        EXPECT_NEAR(lnL, oracle, 1e-9);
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

// ---------------------------------------------------------------------------
// The trivariate derivation of the genetic correlation of traits 2 and 3
// from the partial one: rho = 0 leaves rg_12 * rg_13; rho = 1 with
// rg_12 = rg_13 = 0.6 gives 0.36 + 0.64 = 1.0 (values by hand).

TEST(LibTriangleLikelihood, TrivariateDerivesRg23FromThePartialCorrelation) {
    struct Case {
        double pg, rg12, rg13, rg23;
    };
    const Case cases[] = {{0.0, 0.6, 0.6, 0.36}, {1.0, 0.6, 0.6, 1.0}, {0.0, 0.5, -0.4, -0.2}, {-1.0, 0.0, 0.0, -1.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.pg);
        SCOPED_TRACE(k.rg12);
        Blocks b{{0.4, 0.3, 0.5}, {0.2, 0.25, 0.1}, {}, {}, {}};
        b.rg[0][1] = b.rg[1][0] = k.rg12;
        b.rg[0][2] = b.rg[2][0] = k.rg13;
        b.rg[1][2] = b.rg[2][1] = k.rg23;
        b.re[0][1] = b.re[1][0] = 0.2;
        b.re[0][2] = b.re[2][0] = -0.1;
        b.re[1][2] = b.re[2][1] = 0.15;
        // Shared-environment correlations 0 (slot 12 = 0 keeps rc_23 = 0).
        const double v[15] = {b.a[0], b.c[0], b.a[1], b.c[1], k.rg12, 0.0, 0.2, b.a[2], b.c[2], k.rg13, 0.0, k.pg,
                               0.0,    -0.1,   0.15};
        const auto [lnL, oracle] = LikelihoodAndOracle(b, v, 3);
        EXPECT_NEAR(lnL, oracle, 1e-9);
    }
}

// ---------------------------------------------------------------------------
// Three-trait series with a scripted maximiser: each fit takes the next
// scripted code, log-likelihood and sign of its estimates, and the estimate
// flags it was handed are kept for the checks.

struct ScriptedFitResult {
    int code = 0;
    double lnL = 0.0;
    double estimate = 0.3;  // every estimated slot
};
struct FitScript {
    std::vector<ScriptedFitResult> fits;
    size_t next = 0;
    std::vector<std::array<int32_t, 15>> flags;  // the flags each fit was handed
    std::vector<std::array<double, 15>> values;  // and the values
    bool singleTraitFullAtZero = false;          // a single trait's full fit at the top
};
FitScript* g_fitScript = nullptr;

int FitFromScript(int n, int, LikelihoodFn, OptimProgressFn, void*, int32_t*) {
    FitScript& s = *g_fitScript;
    ScriptedFitResult f = s.next < s.fits.size() ? s.fits[s.next] : ScriptedFitResult{2, 0.0, 0.0};
    if (s.singleTraitFullAtZero && n == 2 && rs.estimateFlags[0] && rs.estimateFlags[1]) f.lnL = -1e-3 * s.next;
    ++s.next;
    std::array<int32_t, 15> handed{};
    std::array<double, 15> start{};
    for (int j = 0; j < 15; ++j) {
        handed[j] = rs.estimateFlags[j];
        start[j] = rs.values[j];
        if (rs.estimateFlags[j] != 0) rs.values[j] = f.estimate;
    }
    s.flags.push_back(handed);
    s.values.push_back(start);
    *rs.lnLOut = f.lnL;
    return f.code;
}

void NoWait() {}

// A series of two or three traits over a scripted fit, each run into an
// array of exactly the size the caller hands over.
struct ScriptedSeries {
    kit::VcRun r;
    explicit ScriptedSeries(int traits, int mpPriority = 0) : r(OneFamily(), Settings(traits, mpPriority)) {
        r.traitMatrix.assign(static_cast<size_t>(traits) * r.N(), 0.5f);
    }
    static kit::VcSample OneFamily() {
        kit::VcSample s;
        s.Add(kit::NuclearOf(2));
        return s;
    }
    static kit::VcSettings Settings(int traits, int mpPriority) {
        kit::VcSettings set;
        set.modelCode = 18;
        set.modelRows = traits;
        set.sexEffect = mpPriority;  // word 12
        return set;
    }
    int Run(FitScript& script, std::vector<float>& rows) {
        g_fitScript = &script;
        const vesku::TriangleFitFn oldFit = vesku::SetTriangleFit(FitFromScript);
        const vesku::TriangleWaitFn oldWait = vesku::SetTriangleWait(NoWait);
        r.Register();
        const int code = TriangleModels(15, 100, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(),
                                        r.Lists(), r.twins.data(), rows.data());
        vesku::SetTriangleFit(oldFit);
        vesku::SetTriangleWait(oldWait);
        g_fitScript = nullptr;
        return code;
    }
};

// A written row was cleared first, so it holds none of the -7 the array was
// filled with.
int WrittenRows(const std::vector<float>& rows) {
    int n = 0;
    while (n * 16 < static_cast<int>(rows.size()) && rows[n * 16 + 15] != -7.0f) ++n;
    return n;
}

std::vector<ScriptedFitResult> Fits(std::initializer_list<double> lnL, double estimate = 0.3) {
    std::vector<ScriptedFitResult> v;
    for (double l : lnL) v.push_back({0, l, estimate});
    return v;
}
void Append(std::vector<ScriptedFitResult>& to, const std::vector<ScriptedFitResult>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

TEST(LibTriangleSeries, ThreeTraitScenarios) {
    // Each trait: both proportions significant (ac -100, c -103, a -103, none -110).
    std::vector<ScriptedFitResult> stage1;
    for (int k = 0; k < 3; ++k) Append(stage1, Fits({-100, -103, -103, -110}));
    // A pair stage whose genetic and shared correlations both reject 0 and
    // their boundary (each two rows), residual not significant: 7 rows.
    const auto bothKept = Fits({-50, -60, -60, -60, -60, -50.5, -50.2});
    // Both boundaries accepted (+1 kept), residual not significant, the joint
    // test significant (final -52): 8 rows.
    const auto bothBounded = Fits({-50, -60, -50.5, -60, -50.5, -50.5, -52, -50.1});

    struct Case {
        const char* name;
        std::vector<ScriptedFitResult> fits;
        int result;
        int rows;
        float header[5];       // row 0 columns 2 to 6
        std::vector<int> flags;  // the flag row's 15 flags when the series completes
        std::array<int32_t, 15> lastFitFlags{};  // checked when the series stops
    };
    std::vector<Case> cases;
    {
        // The largest series: stages 2 and 3 of 7 rows, stage 4 of 8 (both
        // boundaries kept, the joint test makes the partial genetic one
        // significant); 12 + 7 + 7 + 8 rows and the flag row: 35.
        Case c{"ThirtyFiveRows", stage1, 0, 35, {19, 35, 15, 26, 14}, {1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0}};
        Append(c.fits, bothKept);
        Append(c.fits, bothKept);
        Append(c.fits, Fits({-50, -60, -50.5, -60, -50.5, -50.5, -52, -50.1}));
        cases.push_back(c);
    }
    {
        // Eight rows in both pair stages fix the genetic and shared
        // correlations at +1, so the trivariate stage tests the residual
        // correlation only (4 rows): 12 + 8 + 8 + 4 + 1 = 33, never 37.
        Case c{"BoundariesInBothPairStages", stage1, 0, 33, {20, 33, 15, 28, 14},
               {1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1}};
        Append(c.fits, bothBounded);
        Append(c.fits, bothBounded);
        Append(c.fits, Fits({-50, -50.5, -52, -50.1}));
        cases.push_back(c);
    }
    {
        // Trait 3 without familial component: its four rows, then code 5,
        // no header cells.
        Case c{"TraitThreeWithoutFamilialComponent", {}, 5, 12, {0, 0, 0, 0, 0}, {}};
        for (int k = 0; k < 2; ++k) Append(c.fits, Fits({-100, -103, -103, -110}));
        Append(c.fits, Fits({-100, -100.5, -100.5, -101}));
        cases.push_back(c);
    }
    {
        // The full fit of pair (1,3) is not computable: code 2 after the
        // rows of pair (1,2), whose header cells stay.
        Case c{"PairOneThreeNotComputable", stage1, 2, 19, {19, 19, 7, 0, 0}, {}};
        Append(c.fits, bothKept);
        c.fits.push_back({2, 0.0, 0.3});
        cases.push_back(c);
    }
    {
        // Stage 3's failed joint test refits (a row of its own, unlike pair
        // (1,2)); a stage-4 boundary fit that is not computable leaves the
        // partial genetic correlation significant without a row, one that
        // stops (code 1) records nothing and the next fit's stop ends the
        // series.
        Case c{"JointFailsAndBoundaryFailures", stage1, 1, 29, {19, 19, 7, 25, 14}, {}};
        Append(c.fits, bothKept);
        // Pair (1,3): no correlation by itself (zero fits not significant),
        // the joint test fails (final -50.5): the final fit again (-50.7).
        Append(c.fits, Fits({-50, -50.5, -50.5, -50.5, -50.5, -50.7}));
        // Trivariate: full, zero of 11 significant, its boundary code 2;
        // zero of 12 significant, its boundary code 1; zero of 14; final
        // stops.
        Append(c.fits, Fits({-50, -60}));
        c.fits.push_back({2, 0.0, 0.3});
        Append(c.fits, Fits({-60}));
        c.fits.push_back({1, 0.0, 0.3});
        Append(c.fits, Fits({-50.5}));
        c.fits.push_back({1, 0.0, 0.3});
        // The stopped final fit was handed the significant correlations,
        // 11 among them (its boundary fit was not computable), not 12.
        c.lastFitFlags = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0};
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitScript script;
        script.fits = c.fits;
        std::vector<float> rows(35 * 16, -7.0f);
        EXPECT_EQ(ScriptedSeries(3).Run(script, rows), c.result);
        EXPECT_EQ(WrittenRows(rows), c.rows);
        for (int col = 2; col <= 6; ++col) EXPECT_EQ(rows[col], c.header[col - 2]) << col;
        if (c.result == 1) {
            EXPECT_EQ(script.flags.back(), c.lastFitFlags);
        }
        if (c.result != 0) continue;
        const float* flags = rows.data() + (c.rows - 1) * 16;
        for (int j = 0; j < 15; ++j) EXPECT_EQ(flags[j], static_cast<float>(c.flags[j])) << j;
        EXPECT_EQ(flags[15], 0.0f);
    }

    // The largest series in detail: what the fits of stage 4 were handed and
    // what their rows hold.
    FitScript script;
    script.fits = cases[0].fits;
    std::vector<float> rows(35 * 16, -7.0f);
    ASSERT_EQ(ScriptedSeries(3).Run(script, rows), 0);
    ASSERT_EQ(script.flags.size(), 34u);
    // Stage 4's full fit (fit 26) estimates the pair (2,3) triple only.
    const std::array<int32_t, 15> full = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1};
    EXPECT_EQ(script.flags[26], full);
    // Its final fits estimate every significant correlation of the three
    // pairs; the refit after the joint test adds slot 11.
    const std::array<int32_t, 15> final1 = {0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    std::array<int32_t, 15> final2 = final1;
    final2[11] = 1;
    EXPECT_EQ(script.flags[32], final1);
    EXPECT_EQ(script.flags[33], final2);
    // The first final fit keeps both partial correlations at their accepted
    // boundary +1 (not estimated) and the residual at 0.
    const float* r32 = rows.data() + 32 * 16;
    EXPECT_EQ(r32[11], 1.0f);
    EXPECT_EQ(r32[12], 1.0f);
    EXPECT_EQ(r32[14], 0.0f);
    EXPECT_EQ(r32[15], -52.0f);
    // Proportions carried from the single-trait rows into every later fit.
    for (int col : {0, 1, 2, 3, 7, 8}) EXPECT_EQ(r32[col], 0.3f) << col;
}

// What a trait carries into the pair stage: both proportions from the fit
// with both free; the additive one alone from the fit with the shared one
// fixed at 0; the shared one alone from the fit with the additive one fixed
// at 0; when only the joint test succeeds, the proportion "MP Priority"
// names. Each single-trait fit of trait 1 leaves its own estimate (0.11 both
// free, 0.22 additive fixed, 0.33 shared fixed), so the pair stage's full
// fit (row 8) shows which fit a value came from; whether the genetic and
// shared correlations are estimated follows.
TEST(LibTriangleSeries, CarriedProportionsAndPriority) {
    struct Case {
        const char* name;
        int mpPriority;
        std::array<double, 4> lnL;  // trait 1: both free, additive fixed, shared fixed, both fixed
        float a, c;                 // carried into row 8
    };
    const Case cases[] = {
        {"Both", 0, {-100, -103, -103, -110}, 0.11f, 0.11f},
        {"AdditiveOnly", 0, {-100, -103, -100.5, -110}, 0.33f, 0.0f},
        {"SharedOnly", 0, {-100, -100.5, -103, -110}, 0.0f, 0.22f},
        {"JointAdditivePriority", 0, {-100, -100.5, -100.5, -104}, 0.33f, 0.0f},
        {"JointSharedPriority", 1, {-100, -100.5, -100.5, -104}, 0.0f, 0.22f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitScript script;
        const double estimate[4] = {0.11, 0.22, 0.33, 0.44};
        for (int j = 0; j < 4; ++j) script.fits.push_back({0, c.lnL[j], estimate[j]});
        for (double l : {-100.0, -103.0, -103.0, -110.0}) script.fits.push_back({0, l, 0.55});
        script.fits.push_back({0, -50.0, 0.3});  // the pair stage's full fit; the next is not computable
        std::vector<float> rows(17 * 16, -7.0f);
        EXPECT_EQ(ScriptedSeries(2, c.mpPriority).Run(script, rows), 2);
        ASSERT_EQ(WrittenRows(rows), 9);
        const float* full = rows.data() + 8 * 16;
        EXPECT_EQ(full[0], c.a);
        EXPECT_EQ(full[1], c.c);
        EXPECT_EQ(full[2], 0.55f);
        EXPECT_EQ(full[3], 0.55f);
        const std::array<int32_t, 15>& handed = script.flags[8];
        EXPECT_EQ(handed[4], c.a != 0.0f ? 1 : 0);  // genetic correlation
        EXPECT_EQ(handed[5], c.c != 0.0f ? 1 : 0);  // shared-environment correlation
        EXPECT_EQ(handed[6], 1);
        for (int j = 0; j < 4; ++j) EXPECT_EQ(handed[j], 0) << j;
    }
}

// A genetic correlation estimated below 0 is tested against -1; when that
// boundary is not rejected the final fit keeps it at -1, unestimated.
TEST(LibTriangleSeries, NegativeEstimateIsTestedAgainstMinusOne) {
    FitScript script;
    for (int k = 0; k < 2; ++k)
        for (double l : {-100.0, -103.0, -103.0, -110.0}) script.fits.push_back({0, l, 0.3});
    // Full fit (estimates -0.3), zero of g significant, boundary accepted,
    // zero of s and of e not significant, final, joint test not significant.
    for (double l : {-50.0, -60.0, -50.5, -50.5, -50.5, -50.4}) script.fits.push_back({0, l, -0.3});
    std::vector<float> rows(17 * 16, -7.0f);
    ASSERT_EQ(ScriptedSeries(2).Run(script, rows), 0);
    ASSERT_EQ(script.values.size(), 14u);
    EXPECT_EQ(script.values[10][4], -1.0);  // the boundary fit
    EXPECT_EQ(script.flags[10][4], 0);
    EXPECT_EQ(script.values[13][4], -1.0);  // the final fit
    EXPECT_EQ(script.flags[13][4], 0);
    // Rows: 8 + full, zero, boundary, zero, zero, final written twice, flags.
    ASSERT_EQ(WrittenRows(rows), 16);
    EXPECT_EQ(rows[13 * 16 + 4], -1.0f);
    EXPECT_TRUE(std::equal(rows.begin() + 13 * 16, rows.begin() + 14 * 16, rows.begin() + 14 * 16));
    EXPECT_EQ(rows[15 * 16 + 4], 0.0f);  // not significant
}

// Whatever the fits return, a series writes no more rows than the array of
// the stated size holds, counts them in its header and ends a complete
// series with the flag row. The fits' outcomes are drawn at random (fixed
// seed); each row is told apart by its log-likelihood.
TEST(LibTriangleSeries, RowsStayWithinTheStatedSize) {
    std::mt19937 gen(20261213);
    for (int traits : {2, 3}) {
        SCOPED_TRACE(traits);
        const int capacity = traits == 2 ? 17 : 35;
        ScriptedSeries series(traits);
        int longest = 0, complete = 0;
        for (int run = 0; run < 1000; ++run) {
            FitScript script;
            script.singleTraitFullAtZero = true;
            for (int i = 0; i < 40; ++i) {
                const int pick = static_cast<int>(gen() % 100);
                ScriptedFitResult f;
                f.code = pick < 1 ? 1 : (pick < 3 ? 2 : 0);
                const double level[4] = {0.0, -1.5, -10.0, -10.0};
                f.lnL = level[gen() % 4] - 1e-3 * i;
                f.estimate = (gen() % 2 ? 0.3 : -0.3);
                script.fits.push_back(f);
            }
            std::vector<float> rows(static_cast<size_t>(capacity) * 16, -7.0f);
            const int code = series.Run(script, rows);
            const int written = WrittenRows(rows);
            int fitted = 0;
            for (size_t i = 0; i < script.next; ++i) fitted += script.fits[i].code == 0;
            int repeated = 0;
            for (int row = 1; row < written; ++row)
                repeated += std::equal(rows.begin() + row * 16, rows.begin() + row * 16 + 16,
                                       rows.begin() + (row - 1) * 16);
            ASSERT_LE(repeated, 1) << run;
            ASSERT_EQ(written, fitted + repeated + (code == 0 ? 1 : 0)) << run;
            if (code != 0) continue;
            ++complete;
            longest = std::max(longest, written);
            ASSERT_EQ(rows[3], static_cast<float>(written)) << run;
            for (int j = 0; j < 16; ++j) {
                const float f = rows[(written - 1) * 16 + j];
                ASSERT_TRUE(f == 0.0f || (f == 1.0f && j < (traits == 2 ? 7 : 15))) << run << " " << j;
            }
        }
        // Enough complete series, some of them long, to mean something.
        EXPECT_GT(complete, 100);
        EXPECT_GT(longest, capacity - 5);
    }
}

}  // namespace
