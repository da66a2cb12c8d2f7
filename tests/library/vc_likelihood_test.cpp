// Univariate variance-component run set-up and likelihood: the sharing
// proportions against counts made by hand, the first steps as the caller sees
// them, and the likelihood against the kit's Cholesky log-density with
// Sigma = V * R, R built pair by pair from the pair classifier (not from the
// nuclear-family records the library walks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "library/interface/runstate.h"
#include "library/varcomp/varcomp.h"
#include "kit/varcomp_harness.h"

using vesku::rs;

namespace {

constexpr float kMiss = kit::kMissing;

// Registers the run and takes the first steps; the scope stays open.
struct Opened {
    vesku::VarCompScope scope;
    explicit Opened(kit::VcRun& r, bool principal = false) {
        r.Register();
        vesku::VarCompFirstSteps(scope.run(), &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), principal);
    }
    double Evaluate(int32_t first = 0) {
        vesku::VarCompLikelihood(first, 0, 0);
        return rs.currentLnL;
    }
};

// ---------------------------------------------------------------------------
// Sharing proportions

kit::VcSample TwinFamilyAndCousins() {
    kit::VcSample s;
    s.Add(kit::NuclearOf(4), {0, 0, 1, 1, -2, -2});
    s.Add(kit::ThreeGenerationCousins());
    return s;
}

struct SharingCase {
    const char* name;
    kit::VcSample (*sample)();
    std::vector<int> missing;  // individual indices
    int unit;
    int twins;
    double w[4];  // spouse, household, sibling, twin
};

kit::VcSample OneNuclear() {
    kit::VcSample s;
    s.Add(kit::NuclearOf(2), {0, 0, 1, 1});
    return s;
}
kit::VcSample TwoNuclear() {
    kit::VcSample s;
    s.Add(kit::NuclearOf(1));
    s.Add(kit::NuclearOf(1));
    return s;
}

const SharingCase kSharingCases[] = {
    // Father and second child missing: mother and one child count two
    // household members in both units.
    {"SecondParentAndOneChild", OneNuclear, {0, 3}, 0, 1, {0.0, 1.0, 0.0, 0.0}},
    {"SecondParentAndOneChildNuclear", OneNuclear, {0, 3}, 1, 1, {0.0, 1.0, 0.0, 1.0}},
    // Mother and co-twin missing: no twin count in the pedigree unit, both
    // twin-coded children in the nuclear-family unit.
    {"CoTwinMissing", OneNuclear, {1, 3}, 0, 1, {0.0, 1.0, 0.0, 0.0}},
    {"CoTwinMissingNuclear", OneNuclear, {1, 3}, 1, 1, {0.0, 1.0, 0.0, 1.0}},
    // Only founders measured: every share 0 (the nuclear unit has no
    // household member at all: the zero denominator stores 0).
    {"UnrelatedFounders", TwoNuclear, {1, 2, 3, 5}, 0, 1, {0.0, 0.0, 0.0, 0.0}},
    {"UnrelatedFoundersNuclear", TwoNuclear, {1, 2, 3, 5}, 1, 1, {0.0, 1.0, 0.0, 0.0}},
    // Everyone measured: 16 members; spouses 8, household 18, sibs 10, twins 4.
    {"FullSample", TwinFamilyAndCousins, {}, 0, 1, {0.5, 1.125, 0.625, 0.25}},
    {"FullSampleNuclear", TwinFamilyAndCousins, {}, 1, 1, {8.0 / 18, 1.0, 10.0 / 18, 4.0 / 18}},
    {"FullSampleTwinsOff", TwinFamilyAndCousins, {}, 0, 0, {0.5, 1.125, 0.625, 0.0}},
};

TEST(LibVcSharing, ProportionsAgainstHandCounts) {
    for (const SharingCase& c : kSharingCases) {
        SCOPED_TRACE(c.name);
        kit::VcSettings set;
        set.unit = c.unit;
        set.twins = c.twins;
        kit::VcRun r(c.sample(), set);
        for (int i = 0; i < r.N(); ++i) r.SetTrait(i, 1.0f + i);
        for (int i : c.missing) r.SetTrait(i, kMiss);
        Opened o(r);
        const double* w = o.scope.run().sharing;
        EXPECT_EQ(w[0], 1.0);
        EXPECT_EQ(w[4], 1.0);
        EXPECT_EQ(w[6], 1.0);
        EXPECT_NEAR(w[1], c.w[0], 1e-15);
        EXPECT_NEAR(w[2], c.w[1], 1e-15);
        EXPECT_NEAR(w[3], c.w[2], 1e-15);
        EXPECT_NEAR(w[5], c.w[3], 1e-15);
    }
}

TEST(LibVcSharing, FirstStepsVisibleAfterStoppedRun) {
    struct Case {
        const char* name;
        int twins, sexEffect, modelCode;
    };
    const Case cases[] = {{"TwinsOffNoSexEffect", 0, 0, 9}, {"TwinsOnSexEffect", 1, 1, 9},
                          {"ErrorsTwinsOff", 0, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::VcSettings set;
        set.twins = c.twins;
        set.sexEffect = c.sexEffect;
        set.modelCode = c.modelCode;
        kit::VcRun r(TwinFamilyAndCousins(), set);
        for (int i = 0; i < r.N(); ++i) r.SetTrait(i, static_cast<float>(i % 5));
        for (int k = 3; k <= 9; ++k) r.run.values[k] = (k == 3 || k == 7) ? 0.5 : 0.05;
        r.run.values[0] = 2.0;
        r.run.flags[0] = r.run.flags[3] = r.run.flags[7] = 1;
        kit::ProgressRecorder rec;
        rec.stopAtReport = 0;
        r.Register();
        int code;
        if (c.modelCode == 9) {
            code = VarianceComponent(37, 50, 1, kit::ProgressRecorder::Callback, &rec, &r.run.status, &r.run.lnL,
                                     r.Counts(), r.Lists(), r.twins.data(), nullptr);
            EXPECT_EQ(code, 1);
        } else {
            code = VarianceCompErr(37, 50, 1, kit::ProgressRecorder::Callback, &rec, &r.run.status, &r.run.lnL,
                                   r.Counts(), r.Lists(), r.twins.data());
            EXPECT_EQ(code, 1);
            EXPECT_EQ(r.run.flags[0], 1);  // flags restored
            EXPECT_EQ(r.run.flags[3], 1);
            EXPECT_EQ(r.run.flags[5], 0);
        }
        EXPECT_EQ(r.run.values[8], c.twins ? 0.05 : 0.0);
        for (int b : {0, 10, 13, 16, 19, 22, 25, 28, 31, 34}) {
            for (int k : {b + 1, b + 2}) {
                EXPECT_EQ(r.run.links[k], c.sexEffect ? -1 : b) << k;
                EXPECT_EQ(r.run.fixed[k], c.sexEffect ? ' ' : '*') << k;
            }
        }
        EXPECT_EQ(r.run.values[50], 0.0);  // no output array: slots 50..56 untouched
    }
}

// ---------------------------------------------------------------------------
// Likelihood against the Cholesky log-density

// MZ and DZ pairs, an MZ triplet, three generations with cousins and
// grandparents, half-sibs, a plain family.
kit::VcSample LikelihoodSample() {
    kit::VcSample s;
    s.Add(kit::NuclearOf(4), {0, 0, 1, 1, -2, -2});
    s.Add(kit::NuclearOf(3), {0, 0, 3, 3, 3});
    s.Add(kit::ThreeGenerationCousins());
    s.Add(kit::HalfSibs());
    s.Add(kit::NuclearOf(2));
    return s;
}

constexpr float kCentring[2] = {45.5f, 50.25f};
constexpr float kQuadraticCentring = 30.0f;

struct LikCase {
    const char* name;
    int unit, addit, sexEffect, twins, covMatrix, covRows, typeMale, typeFemale;
    bool missing;
};

const LikCase kLikCases[] = {
    {"EqualPedigree", 0, 0, 0, 1, 0, 0, 0, 0, false},
    {"AdditPedigree", 0, 1, 0, 1, 0, 0, 0, 0, false},
    {"EqualNuclear", 1, 0, 0, 1, 0, 0, 0, 0, false},
    {"AdditNuclear", 1, 1, 0, 1, 0, 0, 0, 0, false},
    {"EqualPedigreeMissing", 0, 0, 0, 1, 0, 0, 0, 0, true},
    {"AdditPedigreeMissing", 0, 1, 0, 1, 0, 0, 0, 0, true},
    {"AdditNuclearMissing", 1, 1, 0, 1, 0, 0, 0, 0, true},
    {"TwinsOff", 0, 1, 0, 0, 0, 0, 0, 0, true},
    {"LinearBySex", 0, 0, 1, 1, 0, 0, 1, 1, false},
    {"QuadraticNoSex", 0, 1, 0, 1, 0, 0, 2, 0, true},
    {"QuadraticBySex", 1, 0, 1, 1, 0, 0, 2, 2, false},
    {"LinearNoneBySex", 0, 0, 1, 1, 0, 0, 3, 4, true},
    {"NoneLinearBySex", 1, 1, 1, 1, 0, 0, 4, 3, false},
    {"MultipleCovariates", 0, 0, 0, 1, 1, 3, 0, 0, false},
    {"MultipleCovariatesBySex", 1, 1, 1, 1, 1, 5, 0, 0, true},
};

// The expected value of individual i, computed here from the slots.
double ExpectedValue(const LikCase& c, const kit::VcRun& r, const double* v, int i) {
    const int N = r.N();
    int s = r.run.w.iProbStat[i];
    if (c.covMatrix == 1) {
        const int off = c.sexEffect ? s : 0;
        double m = v[10 + off];
        for (int k = 0; k < c.covRows; ++k) m += r.traitMatrix[k * N + i] * v[13 + 3 * k + off];
        return m;
    }
    if (!c.sexEffect) s = 1;
    const int off = c.sexEffect ? s : 0;
    const int type = s == 1 ? c.typeMale : c.typeFemale;
    const double m = v[off], b = v[28 + off];
    const double x = r.run.w.tdat[i];
    if (type == 0) return m;
    if (type == 1 || type == 2) {
        const double u = x - kCentring[s - 1];
        return type == 1 ? m + b * u : m + b * u + v[31 + off] * (u * u - kQuadraticCentring);
    }
    // Centring: the mean of min(x, q) (type 3) or max(x, q) (type 4) under
    // the covariate distribution 0.25 at 10, 0.25 at 50, 0.5 at 70.
    const double q = v[34 + off];
    const double xs[3] = {10, 50, 70}, fs[3] = {0.25, 0.25, 0.5};
    double z = 0.0;
    for (int k = 0; k < 3; ++k) z += fs[k] * (type == 3 ? std::min(xs[k], q) : std::max(xs[k], q));
    const bool linear = type == 3 ? x <= q : x >= q;
    return linear ? m + b * (x - z) : m + b * (q - z);
}

void FillLikelihoodRun(kit::VcRun& r, const LikCase& c) {
    kit::Rng rng(17);
    const int N = r.N();
    for (int i = 0; i < N; ++i) {
        r.SetTrait(i, static_cast<float>(10.0 + 2.0 * rng.Normal()));
        r.SetCovariate(i, static_cast<float>(rng.Below(100)));
    }
    if (c.missing)
        for (int i : {0, 5, 9, 13, 20}) r.SetTrait(i, kMiss);
    r.traitMatrix.resize(5 * static_cast<size_t>(N));
    for (float& x : r.traitMatrix) x = static_cast<float>(rng.Normal() * 3.0);
    const double comps[7] = {1.2, 0.1, 0.15, 0.1, 1.5, 0.1, 0.2};
    double* v = r.run.values;
    v[0] = 10.0, v[1] = 10.5, v[2] = 9.6;
    for (int k = 0; k < 7; ++k) v[3 + k] = comps[k];
    v[10] = 9.0, v[11] = 9.3, v[12] = 8.8;
    for (int k = 13; k < 28; ++k) v[k] = 0.01 * (k - 12) * ((k % 2) ? 1 : -1);
    v[28] = 0.02, v[29] = 0.03, v[30] = 0.015;
    v[31] = 0.001, v[32] = 0.002, v[33] = 0.0015;
    v[34] = 40, v[35] = 60, v[36] = 35;
    r.run.centring[0] = kCentring[0];
    r.run.centring[1] = kCentring[1];
    r.run.quadraticCentring = kQuadraticCentring;
    r.run.covariateMin = 0.0f;
    r.run.covariateMax = 99.0f;
    std::fill(std::begin(r.run.distribution), std::end(r.run.distribution), 0.0f);
    r.run.distribution[10] = 0.25f;
    r.run.distribution[50] = 0.25f;
    r.run.distribution[70] = 0.5f;
}

kit::VcSettings SettingsOf(const LikCase& c) {
    kit::VcSettings s;
    s.unit = c.unit;
    s.additEffects = c.addit;
    s.sexEffect = c.sexEffect;
    s.twins = c.twins;
    s.covariateMatrix = c.covMatrix;
    s.covariateRows = c.covRows;
    s.covariateTypeMale = c.typeMale;
    s.covariateTypeFemale = c.typeFemale;
    return s;
}

double OracleOf(const LikCase& c, kit::VcRun& r, const double* values) {
    kit::VcModel m;
    for (int k = 0; k < 7; ++k) m.c[k] = values[3 + k];
    if (!c.twins) m.c[5] = 0.0;
    m.additEffects = c.addit == 1;
    m.pedigreeUnit = c.unit == 0;
    m.twinsOn = c.twins == 1;
    const auto w = kit::SharingProportions(r.vc, r.Traits(), m.pedigreeUnit, m.twinsOn);
    for (int k = 0; k < 7; ++k) m.w[k] = w[k];
    const kit::VcOracle oracle(r.vc);
    const auto L = oracle.LogLikelihood(m, r.Traits(), [&](int i) { return ExpectedValue(c, r, values, i); });
    EXPECT_TRUE(L.has_value());
    return L.value_or(0.0);
}

TEST(LibVcLikelihood, EqualsCholeskyDensity) {
    for (const LikCase& c : kLikCases) {
        SCOPED_TRACE(c.name);
        kit::VcRun r(LikelihoodSample(), SettingsOf(c));
        FillLikelihoodRun(r, c);
        const std::vector<double> values(std::begin(r.run.values), std::end(r.run.values));
        Opened o(r);
        const double lib = o.Evaluate();
        const double expected = OracleOf(c, r, values.data());
        EXPECT_NEAR(lib, expected, 1e-10 * std::fabs(expected));
    }
}

// One measured member: ln(0.3989423 / sqrt(V)) - 0.5 r^2 / V.
TEST(LibVcLikelihood, SingleMemberClosedForm) {
    kit::VcSample s;
    s.Add(kit::NuclearOf(1));
    kit::VcRun r(s, kit::VcSettings{});
    r.SetTrait(0, kMiss);
    r.SetTrait(1, 13.0f);
    r.SetTrait(2, kMiss);
    r.run.values[0] = 10.0;
    const double c[7] = {1.0, 0.5, 0.25, 0.5, 2.0, 0.0, 0.75};
    for (int k = 0; k < 7; ++k) r.run.values[3 + k] = c[k];
    Opened o(r);
    const double V = 5.0;
    EXPECT_NEAR(o.Evaluate(), std::log(0.3989423 / std::sqrt(V)) - 0.5 * 9.0 / V, 1e-13);
}

// A pedigree without a measured member adds nothing and is marked in luk,
// but only when the first argument is not negative.
TEST(LibVcLikelihood, UnmeasuredPedigreeMarkedInLuk) {
    kit::VcSample s;
    s.Add(kit::NuclearOf(2));
    s.Add(kit::NuclearOf(2));
    kit::VcRun r(s, kit::VcSettings{});
    for (int i = 0; i < 4; ++i) r.SetTrait(i, kMiss);
    for (int i = 4; i < 8; ++i) r.SetTrait(i, 1.0f * i);
    r.run.values[3] = 1.0;
    r.run.values[7] = 1.0;
    Opened o(r);
    const double withMark = o.Evaluate(-1);
    EXPECT_EQ(r.run.w.luk[0], 0);
    EXPECT_EQ(o.Evaluate(0), withMark);
    EXPECT_EQ(r.run.w.luk[0], 1);
    EXPECT_EQ(r.run.w.luk[1], 0);
}

// Failures of one evaluation: -1e18.
TEST(LibVcLikelihood, FailuresGiveFailureValue) {
    struct Case {
        const char* name;
        void (*change)(kit::VcRun&);
    };
    const Case cases[] = {
        {"EstimatedSlotOutsideLimits", [](kit::VcRun& r) { r.run.flags[3] = 1, r.run.upper[3] = 0.5; }},
        {"TotalVarianceZero", [](kit::VcRun& r) { r.run.values[3] = 0.0, r.run.values[7] = 0.0; }},
        {"PartialSumNegative", [](kit::VcRun& r) { r.run.values[3] = -0.5, r.run.values[7] = 3.0; }},
        {"RelativePairOutsidePedigree", [](kit::VcRun& r) { r.tables.lists[0][0].member2 = 10; }},
        // Two MZ pairs whose correlation exceeds 1.
        {"IndefiniteMatrix", [](kit::VcRun& r) { r.run.values[8] = 3.0, r.run.values[7] = 0.1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::VcSample s;
        kit::Pedigree p = kit::HalfSibs();
        s.Add(p, {0, 0, 0, 1, 1, 2, 2});
        kit::VcRun r(s, kit::VcSettings{});
        for (int i = 0; i < r.N(); ++i) r.SetTrait(i, 1.0f + 0.5f * i);
        r.run.values[3] = 1.0;
        r.run.values[7] = 1.0;
        // Half-sibs are the relative pairs of this pedigree.
        ASSERT_FALSE(r.tables.lists[0].empty());
        c.change(r);
        Opened o(r);
        EXPECT_EQ(o.Evaluate(), vesku::kFailedLnL);
    }
    // An unestimated slot outside its limits does not fail.
    kit::VcSample s;
    s.Add(kit::NuclearOf(2));
    kit::VcRun r(s, kit::VcSettings{});
    r.run.values[3] = 1.0;
    r.run.values[7] = 1.0;
    r.run.upper[3] = 0.5;
    Opened o(r);
    EXPECT_GT(o.Evaluate(), vesku::kFailedLnL);
}

// The determinant test alone passes a matrix with two negative eigenvalues;
// the factorisation refuses it.
TEST(LibVcLikelihood, IndefiniteMatrixRefusedByKernel) {
    vesku::VarCompScope scope;
    vesku::VarCompRun& run = scope.run();
    // Block diagonal of two [[1, 1.3], [1.3, 1]] blocks: eigenvalues 2.3, -0.3
    // twice; determinant 0.0081, below the diagonal product 1.
    const double block[2][2] = {{1.0, 1.3}, {1.3, 1.0}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            run.R[i * vesku::kVcMaxUnit + j] = (i / 2 == j / 2) ? block[i % 2][j % 2] : 0.0;
    const double r[4] = {0.1, 0.2, 0.3, 0.4};
    double quad = 0.0, logDet = 0.0;
    EXPECT_FALSE(vesku::UnitQuadratic(run, 4, r, &quad, &logDet));
    // The same with 0.3 is positive definite: ln det = 2 ln(0.91).
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            run.R[i * vesku::kVcMaxUnit + j] = (i / 2 == j / 2) ? (i == j ? 1.0 : 0.3) : 0.0;
    ASSERT_TRUE(vesku::UnitQuadratic(run, 4, r, &quad, &logDet));
    EXPECT_NEAR(logDet, 2 * std::log(0.91), 1e-14);
    // x' R^-1 x per block: (a^2 - 2 rho a b + b^2) / (1 - rho^2).
    auto q = [](double a, double b) { return (a * a - 0.6 * a * b + b * b) / 0.91; };
    EXPECT_NEAR(quad, q(0.1, 0.2) + q(0.3, 0.4), 1e-14);
}

// The break point of type 3 above the covariate maximum is lowered to it in
// the caller's values.
TEST(LibVcLikelihood, BreakPointHeldInsideCovariateRange) {
    kit::VcSettings set;
    set.covariateTypeMale = 3;
    set.covariateTypeFemale = 4;
    set.sexEffect = 1;
    kit::VcRun r(LikelihoodSample(), set);
    LikCase c = kLikCases[0];
    FillLikelihoodRun(r, c);
    r.run.values[35] = 150.0;
    r.run.values[36] = -5.0;
    Opened o(r);
    o.Evaluate();
    EXPECT_EQ(r.run.values[35], 99.0);
    EXPECT_EQ(r.run.values[36], 0.0);
}

}  // namespace

namespace {

// Reordering the pedigrees (their traits, twin codes and relative pairs with
// them) leaves the log-likelihood unchanged.
TEST(LibVcInvariance, ReorderingPedigrees) {
    for (int unit : {0, 1}) {
        for (int addit : {0, 1}) {
            SCOPED_TRACE(unit * 2 + addit);
            const kit::VcSample forward = LikelihoodSample();
            kit::VcSample backward;
            for (size_t p = forward.peds.size(); p-- > 0;) backward.Add(forward.peds[p], forward.twins[p]);
            kit::Rng rng(3);
            std::vector<std::vector<float>> values;
            for (const kit::Pedigree& p : forward.peds) {
                values.emplace_back();
                for (size_t i = 0; i < p.members.size(); ++i)
                    values.back().push_back(i % 5 == 3 ? kMiss : static_cast<float>(5 + rng.Normal()));
            }
            kit::VcSettings set;
            set.unit = unit;
            set.additEffects = addit;
            double lnL[2];
            for (int reversed : {0, 1}) {
                kit::VcRun r(reversed ? backward : forward, set);
                int i = 0;
                const int P = static_cast<int>(values.size());
                for (int k = 0; k < P; ++k)
                    for (float v : values[reversed ? P - 1 - k : k]) r.SetTrait(i++, v);
                const double c[7] = {1.0, 0.1, 0.15, 0.1, 1.2, 0.1, 0.2};
                r.run.values[0] = 5.0;
                for (int k = 0; k < 7; ++k) r.run.values[3 + k] = c[k];
                Opened o(r);
                lnL[reversed] = o.Evaluate();
            }
            EXPECT_GT(lnL[0], vesku::kFailedLnL);
            EXPECT_NEAR(lnL[0], lnL[1], 1e-10 * std::fabs(lnL[0]));
        }
    }
}

}  // namespace
