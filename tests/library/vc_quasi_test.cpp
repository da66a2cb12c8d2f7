// Quasi-variance-component model (code 15): the single-member term, the pair
// terms of two-member pedigrees against seven-point sums built here from the
// model's factors (pair covariances from the relation of the two members as
// the pair classifier sees it, sharing proportions counted by the kit), the
// conversion of the starting variances to shares, and its failure paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/varcomp_harness.h"
#include "library/interface/runstate.h"
#include "library/optim/normalcdf.h"
#include "library/varcomp/varcomp.h"

using vesku::rs;

namespace {

constexpr float kMiss = kit::kMissing;
constexpr double kW[7] = {0.02871656, 0.098426591, 0.224829557, 0.296054585, 0.224829557, 0.098426591, 0.02871656};

double Normal(double x, double v) { return 0.3989423 / std::sqrt(v) * std::exp(-x * x / v / 2.0); }

// Registers the run, takes the first steps and readies the quasi state as
// VarianceComponent does; the scope stays open.
struct OpenQuasi {
    vesku::VarCompScope scope;
    OpenQuasi(kit::VcRun& r, bool affection) {
        r.Register();
        vesku::VarCompFirstSteps(scope.run(), &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), false);
        rs.errorRestartFlag = 0;
        rs.evaluationCount = 0;
        vesku::BuildAffectionStatus(scope.run().quasi, affection);
    }
    double Evaluate() {
        vesku::QuasiVCLikelihood(0, 0, 0);
        ++rs.evaluationCount;
        return rs.currentLnL;
    }
};

TEST(LibQuasiVcPhenotype, SingleMemberTerms) {
    vesku::VarCompScope scope;
    vesku::QuasiRun& q = scope.run().quasi;
    q.liabilityThreshold = 1.0;
    q.liabilityThreshold2 = -0.5;
    q.liabilityCentre = 0.25;
    rs.missingCode = kMiss;
    struct Case {
        const char* name;
        double x;
        int status;
        double v;
        int trait;
        double expected;
    };
    const Case cases[] = {
        {"Quantitative", 0.7, -1, 2.0, 0, 0.3989423 / std::sqrt(2.0) * std::exp(-0.49 / 4.0)},
        {"QuantitativeAtZero", 0.0, -1, 0.25, 0, 0.3989423 / 0.5},
        // z = (1 - 0.2 + 0.25) / 1.5 = 0.7
        {"Unaffected", 0.2, 0, 2.25, 0, vesku::NormalCdf(0.7)},
        {"Affected", 0.2, 1, 2.25, 0, 1.0 - vesku::NormalCdf(0.7)},
        // Second trait: z = (-0.5 - 0.1 + 0.25) / 0.5 = -0.7
        {"AffectedSecondTrait", 0.1, 1, 0.25, 1, 1.0 - vesku::NormalCdf(-0.7)},
        {"MissingValue", 1e8, -1, 1.0, 0, 1.0},
        {"MissingStatus", 0.3, vesku::kMissingStatus, 1.0, 0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(vesku::PhenotypeLikelihood(q, c.x, c.status, c.v, c.trait), c.expected, 1e-12);
    }
    // The table is symmetric: the two tails add to 1 at the threshold.
    EXPECT_NEAR(vesku::PhenotypeLikelihood(q, 1.25, 0, 1.0, 0), 0.5, 1e-6);
}

// Two measured members of one pedigree: the pedigree term is the pair's
// seven-point sum.
struct PairCase {
    const char* name;
    int fixture;  // 0 three generations with cousins, 1 nuclear family with twins
    std::vector<int32_t> twins;
    int a, b;  // 0-based members measured
    int code;  // relation code the pair should get
};

kit::VcSample PairSample(const PairCase& c) {
    kit::VcSample s;
    if (c.fixture == 0)
        s.Add(kit::ThreeGenerationCousins());
    else
        s.Add(kit::NuclearOf(2), c.twins);
    return s;
}

TEST(LibQuasiVcPairs, TwoMemberPedigreesEqualSevenPointSums) {
    const PairCase cases[] = {
        {"UnrelatedInLaws", 0, {}, 4, 7, 0},       {"Spouses", 0, {}, 2, 4, 1},
        {"ParentChild", 0, {}, 0, 2, 2},           {"Siblings", 0, {}, 5, 6, 3},
        {"DzTwins", 1, {0, 0, -1, -1}, 2, 3, 4},   {"MzTwins", 1, {0, 0, 2, 2}, 2, 3, 5},
        {"Grandparent", 0, {}, 0, 5, -4},          {"FirstCousins", 0, {}, 5, 8, -8},
    };
    const double c3 = 0.4, c4 = 0.1, c5 = 0.15, c6 = 0.1, c8 = 0.1, mean = 0.2;
    const float y1 = 1.3f, y2 = -0.4f;
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit::VcSettings set;
        set.modelCode = 15;
        kit::VcRun r(PairSample(c), set);
        for (int i = 0; i < r.N(); ++i) r.SetTrait(i, kMiss);
        r.SetTrait(c.a, y1);
        r.SetTrait(c.b, y2);
        r.run.values[0] = mean;
        r.run.values[3] = c3;
        r.run.values[4] = c4;
        r.run.values[5] = c5;
        r.run.values[6] = c6;
        r.run.values[8] = c8;
        r.run.values[7] = 123.0;  // not used: the residual is what remains
        const auto w = kit::SharingProportions(r.vc, r.Traits(), true, true);
        // The pair's relation as the classifier sees it.
        const kit::PedigreeRelations rel(r.vc.peds[0], r.vc.twins[0]);
        double cov = 0.0;
        double residual = 0.0;
        const double B = (double(y1) - y2) * (double(y1) - y2) / 2.0;
        const double c7 = B - c3 - c4 - c5 - c6 - c8;
        auto per = [&](double v, int k) { return w[k] > 1e-6 ? v / w[k] : 0.0; };
        const double p = per(c4, 1), h = per(c5, 2), g = per(c6, 3), t = per(c8, 5);
        // Each member's variance is the total of the components (code 9's).
        const double V = c3 + c4 + c5 + c6 + c7 + c8;
        switch (rel.Of(c.a, c.b)) {
            case kit::Relation::Unrelated: cov = 0.0; break;
            case kit::Relation::Spouse: cov = h + p; break;
            case kit::Relation::ParentChild: cov = h + c3 / 2; break;
            case kit::Relation::FullSib: cov = h + g + c3 / 2; break;
            case kit::Relation::DzTwin: cov = h + g + t + c3 / 2; break;
            case kit::Relation::MzTwin: cov = h + g + t + c3; break;
            case kit::Relation::Distant: cov = c3 * rel.Additive(c.a, c.b); break;
            default: FAIL();
        }
        residual = V - cov;
        const double x1 = y1 - mean, x2 = y2 - mean;
        double L = 0.0;
        for (int i = 0; i < 7; ++i) {
            const double u = (i - 3) * 0.76 * std::sqrt(cov);
            L += kW[i] * Normal(x1 - u, residual) * Normal(x2 - u, residual);
        }
        if (c.code == 0) {
            EXPECT_NEAR(L, 1.000000001 * Normal(x1, V) * Normal(x2, V), 1e-15);
        }
        OpenQuasi o(r, false);
        EXPECT_NEAR(o.Evaluate(), std::log(L), 1e-9);
        // The derived residual variance fills slot 7 of the second vector.
        EXPECT_NEAR(o.scope.run().quasi.second[7], c7, 1e-12);
    }
}

// A three-generation pedigree with several measured members: the pair sum
// over the normalised precision, divided by m - 1, with the pair terms built
// here from an inverse computed by cofactors (3 x 3).
TEST(LibQuasiVcPairs, ThreeMembersUsePrecisionPairs) {
    kit::VcSettings set;
    set.modelCode = 15;
    kit::VcSample s;
    s.Add(kit::NuclearOf(2));
    kit::VcRun r(std::move(s), set);
    const float y[4] = {kMiss, 0.9f, -0.3f, 0.5f};  // mother, two children
    for (int i = 0; i < 4; ++i) r.SetTrait(i, y[i]);
    const double c3 = 0.15, c5 = 0.05, c6 = 0.03;
    r.run.values[3] = c3;
    r.run.values[5] = c5;
    r.run.values[6] = c6;
    const auto w = kit::SharingProportions(r.vc, r.Traits(), true, true);
    const double x[3] = {0.9f, -0.3f, 0.5f};  // mean slot 0 is 0
    double my = (x[0] + x[1] + x[2]) / 3, vy = 0;
    for (double v : x) vy += (v - my) * (v - my);
    vy /= 2;
    const double c7 = vy - c3 - c5 - c6;
    const double h = c5 / w[2], g = c6 / w[3];
    const double V = c3 + c5 + c6 + c7;  // the total of the components
    // Members: mother (0), child (1), child (2): parent-child and siblings.
    const double rpc = (h + c3 / 2) / V, rsib = (h + g + c3 / 2) / V;
    const double C[3][3] = {{1, rpc, rpc}, {rpc, 1, rsib}, {rpc, rsib, 1}};
    const double det = C[0][0] * (C[1][1] * C[2][2] - C[1][2] * C[2][1]) -
                       C[0][1] * (C[1][0] * C[2][2] - C[1][2] * C[2][0]) +
                       C[0][2] * (C[1][0] * C[2][1] - C[1][1] * C[2][0]);
    double inv[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            inv[i][j] = (C[i1][j1] * C[i2][j2] - C[i1][j2] * C[i2][j1]) / det;
        }
    double sum = 0.0;
    for (int i = 2; i >= 1; --i)
        for (int j = 0; j < i; ++j) {
            const double A = std::sqrt(inv[i][i]), Bs = std::sqrt(inv[j][j]);
            const double rho = inv[i][j] / (A * Bs);
            const double R1 = (1 - std::fabs(rho)) * V / A, R2 = (1 - std::fabs(rho)) * A * V / Bs;
            const double sd1 = std::sqrt(std::fabs(rho) * V) * std::sqrt(A);
            const double sd2 = std::sqrt(std::fabs(rho) * V) * std::sqrt(Bs);
            const double sign = rho > 0 ? -1.0 : 1.0;
            double L = 0;
            for (int k = 0; k < 7; ++k) {
                const double u = (k - 3) * 0.76;
                L += kW[k] * Normal(x[i] - u * sd1, R1) * Normal(x[j] - sign * u * sd2, R2);
            }
            sum += std::log(L);
        }
    OpenQuasi o(r, false);
    EXPECT_NEAR(o.Evaluate(), sum / 2, 1e-9);
}

kit::VcSample FamiliesSample() {
    kit::VcSample s;
    s.Add(kit::NuclearOf(3), {0, 0, 1, 1, 0});
    s.Add(kit::NuclearOf(2));
    s.Add(kit::ThreeGenerationCousins());
    return s;
}

TEST(LibQuasiVcShares, FirstEvaluationConvertsAndReportShowsVariances) {
    kit::VcSettings set;
    set.modelCode = 15;
    kit::VcRun r(FamiliesSample(), set);
    double sy = 0, sy2 = 0;
    for (int i = 0; i < r.N(); ++i) {
        const double v = std::sin(1.7 * i) * 2.0;
        r.SetTrait(i, static_cast<float>(v));
        sy += static_cast<float>(v);
        sy2 += double(static_cast<float>(v)) * static_cast<float>(v);
    }
    const double B = (sy2 - sy * sy / r.N()) / (r.N() - 1);
    const double c[6] = {0.3, 0.05, 0.1, 0.08, 0.0, 0.04};  // slots 3..8, slot 7 ignored
    for (int k = 0; k < 6; ++k) r.run.values[3 + k] = c[k];
    r.run.flags[7] = 1;
    kit::ProgressRecorder rec;
    r.Register();
    const int code = VarianceComponent(45, 0, 1, kit::ProgressRecorder::Callback, &rec, &r.run.status, &r.run.lnL,
                                       r.Counts(), r.Lists(), r.twins.data(), nullptr);
    EXPECT_EQ(code, 0);
    ASSERT_FALSE(rec.reports.empty());
    const std::vector<double>& shown = rec.reports[0].values;
    EXPECT_NEAR(shown[7], B - 0.3 - 0.05 - 0.1 - 0.08 - 0.04, 1e-9);
    for (int s : {3, 4, 5, 6, 8}) EXPECT_NEAR(shown[s], c[s - 3], 1e-12) << s;
    // The caller's array holds the sequential shares and 1.0 in slot 7.
    double rem = B;
    for (int s : {3, 4, 5, 6, 8}) {
        EXPECT_NEAR(r.run.values[s], c[s - 3] / rem, 1e-12) << s;
        rem -= c[s - 3];
    }
    EXPECT_EQ(r.run.values[7], 1.0);
    EXPECT_EQ(r.run.flags[7], 0);
    EXPECT_EQ(rs.reportValues, nullptr);  // the second vector went with the run
}

TEST(LibQuasiVcShares, RestartFlagSuppressesConversion) {
    kit::VcSettings set;
    set.modelCode = 15;
    kit::VcRun r(FamiliesSample(), set);
    for (int i = 0; i < r.N(); ++i) r.SetTrait(i, static_cast<float>(std::cos(0.9 * i)));
    // A small twin share: the twins are few, so their per-set variance (the
    // share over the twin proportion) stays below a member's total variance.
    const double shares[6] = {0.3, 0.1, 0.1, 0.1, 1.0, 0.02};
    for (int k = 0; k < 6; ++k) r.run.values[3 + k] = shares[k];
    OpenQuasi o(r, false);
    rs.errorRestartFlag = 1;
    const double L = o.Evaluate();
    rs.errorRestartFlag = 0;
    EXPECT_GT(L, -1e17);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.run.values[3 + k], shares[k]);
}

TEST(LibQuasiVcFailures, NotComputablePoints) {
    struct Case {
        const char* name;
        bool affection;
        double c3;  // additive variance; the rest 0
        int unit;
    };
    // Two MZ twins, one affected and one not. With c3 = 1 - 1e-12 the pair's
    // correlation is 1 - 1e-12: the inversion fails.
    const Case cases[] = {{"NearSingularMzPair", true, 1.0 - 1e-12, 0},
                          // The starting variances exceed the base: the
                          // remainder reaches 0 before the twin share.
                          {"StartBeyondBase", true, 1.0, 0},
                          {"NuclearFamilyUnit", false, 0.01, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::VcSettings set;
        set.modelCode = 15;
        set.additEffects = c.affection ? 1 : 0;
        set.unit = c.unit;
        kit::VcSample s;
        s.Add(kit::NuclearOf(2), {0, 0, 1, 1});
        kit::VcRun r(std::move(s), set);
        const float v[4] = {kMiss, kMiss, 1.0f, 0.0f};
        for (int i = 0; i < 4; ++i) r.SetTrait(i, c.affection ? v[i] : (i == 3 ? 0.7f : v[i]));
        r.run.values[9] = 0.5;  // affection level
        r.run.values[3] = c.c3;
        OpenQuasi o(r, c.affection);
        EXPECT_EQ(o.Evaluate(), -1e18);
    }
}

}  // namespace
