// The segregation model's statistics, defaults and refusals, against values worked out by
// hand from small samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/core/missing.h"
#include "models/segrdefaults.h"

namespace {

using namespace orv;
using orv::ModelSettings;

// Values equal to M are not counted as measured, so the four values here give n = 3.
constexpr float M = kMissingFloat;

// A fresh Tables is made in each test, so no values carry over from an earlier call; `staged`
// receives the `defValue`, `defUpper`, `defLower` and `step` that `SetDefaultParameters` writes.
struct Tables {
    ParamRow rows[kParamRows];
    ParamDef staged[kParamRows];
};

// Clears the settings to the segregation code and puts the covariate key in word 1. The default 0
// means no covariate, which leaves the coefficient and break-point rows at zero limits.
ModelSettings Segr(int covariate = 0) {
    ModelSettings s;
    s.Clear(kCodeSegregation);
    s.W(1) = covariate;
    return s;
}

// Trait 8, 10, 12: mean 10, variance (4 + 0 + 4) / 2 = 4, sd 2, range 4.
TEST(SegrModel, DefaultsOfMeanTenVarianceFour) {
    const std::vector<float> values{8, M, 10, 12};
    const TraitStatistics st = ComputeTraitStatistics(values);
    ASSERT_EQ(st.n, 3);
    EXPECT_FLOAT_EQ(st.mean, 10);
    EXPECT_FLOAT_EQ(st.variance, 4);
    EXPECT_EQ(st.max, 12);
    EXPECT_EQ(st.min, 8);

    const ModelSettings s = Segr();
    Tables t;
    // Mode 0 with the statistics, the settings, the equal-transmission flag off and empty
    // covariate statistics. Every step of 0.4 is a tenth of the range 12 - 8 = 4, and the variance
    // rows' upper limit 40 is ten times the variance 4.
    SetDefaultParameters(0, {st, &s, false, {}}, t.rows, t.staged);
    struct Case { int row; double value, upper, lower, step; };
    const Case cases[] = {
        {3, 8, 18, -18, 0.4},   {4, 10, 18, -18, 0.4},  {5, 12, 18, -18, 0.4},
        {6, 8, 18, -18, 0.4},   {10, 10, 18, -18, 0.4}, {11, 12, 18, -18, 0.4},
        {12, 3.2, 40, 0.3, 0.4}, {14, 3.2, 40, 0.3, 0.4},
        {0, 0.3, 1, 0, 0.2},    {1, 0.25, 1, 0, 0.2},   {2, 0.5, 1, 0, 0.05},
        {37, 1, 1, 0, 0.05},    {38, 0.5, 1, 0, 0.05},  {39, 0, 1, 0, 0.05},
        {15, 0, 1, -1, 0.1},    {49, 0, 1, -1, 0.1},
        // Without a covariate the coefficient and break-point rows keep zero limits.
        {19, 0, 0, 0, 0},       {30, 0, 0, 0, 0},       {45, 0, 0, 0, 0},
    };
    // Each case is checked in both the working row and its staged copy, so the two must receive
    // the same defaults.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_NEAR(t.rows[c.row].value, c.value, 1e-5);
        EXPECT_NEAR(t.rows[c.row].upper, c.upper, 1e-5);
        EXPECT_NEAR(t.rows[c.row].lower, c.lower, 1e-5);
        EXPECT_NEAR(t.rows[c.row].step, c.step, 1e-5);
        EXPECT_NEAR(t.staged[c.row].defValue, c.value, 1e-5);
        EXPECT_NEAR(t.staged[c.row].defUpper, c.upper, 1e-5);
        EXPECT_NEAR(t.staged[c.row].defLower, c.lower, 1e-5);
        EXPECT_NEAR(t.staged[c.row].step, c.step, 1e-5);
    }
}

TEST(SegrModel, EqualTransmissionAndTwoLocusRows) {
    const std::vector<float> values{8, 10, 12};
    const TraitStatistics st = ComputeTraitStatistics(values);
    ModelSettings s = Segr();
    Tables t;
    // The flag set to true turns the transmission rows 37-39 from 1, 0.5, 0 into 0.5 each.
    // `staged` may be null, and then only the rows are written.
    SetDefaultParameters(0, {st, &s, true, {}}, t.rows, nullptr);
    for (int r = 37; r <= 39; ++r) EXPECT_DOUBLE_EQ(t.rows[r].value, 0.5) << r;
    // Word 9 set to the two-locus code changes row 15 from 0 within -1..1 to 0.5 within 0..0.5,
    // and gives row 17 a start of 0.3 with lower limit 0.
    s.W(9) = kCodeTwoLocus;
    SetDefaultParameters(0, {st, &s, false, {}}, t.rows, nullptr);
    EXPECT_DOUBLE_EQ(t.rows[15].value, 0.5);
    EXPECT_DOUBLE_EQ(t.rows[15].upper, 0.5);
    EXPECT_DOUBLE_EQ(t.rows[15].lower, 0.0);
    EXPECT_DOUBLE_EQ(t.rows[17].value, 0.3);
    EXPECT_DOUBLE_EQ(t.rows[17].lower, 0.0);
}

// Covariate limits and break-point starts; covariate mean 20, variance 25 (sd 5).
TEST(SegrModel, CovariateLimitsByEffect) {
    const std::vector<float> values{8, 10, 12};
    const TraitStatistics st = ComputeTraitStatistics(values);
    CovariateStats cs{};
    cs.mean = 20;
    cs.variance = 25;
    // `w6` and `w7` are the male and female dependence codes. Codes 1 and 2 give coefficients
    // starting at 0 within -10..10. Code 3 starts the break points at 25 = 20 + 5 and code 4 at 15
    // = 20 - 5 (covariate mean plus or minus its sd), both within 1..120.
    struct Case { int w6, w7; int row; double value, upper, lower; };
    const Case cases[] = {
        {1, 1, 19, 0, 10, -10},  {1, 1, 28, 0, 10, -10}, {1, 1, 34, 0, 10, -10}, {1, 1, 40, 0, 10, -10},
        {3, 3, 28, 25, 120, 1},  {3, 3, 33, 25, 120, 1}, {3, 3, 34, 25, 120, 1},
        {4, 1, 30, 15, 120, 1},  {4, 1, 36, 0, 10, -10},
        {2, 2, 40, 0, 10, -10},  {2, 2, 48, 0, 10, -10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w6 << "/" << c.w7 << " row " << c.row);
        // The settings and tables are rebuilt for each case, so limits written under one pair of
        // codes cannot leak into the next.
        ModelSettings s = Segr(3);
        s.W(6) = c.w6;
        s.W(7) = c.w7;
        Tables t;
        SetDefaultParameters(0, {st, &s, false, cs}, t.rows, nullptr);
        EXPECT_NEAR(t.rows[c.row].value, c.value, 1e-5);
        EXPECT_NEAR(t.rows[c.row].upper, c.upper, 1e-5);
        EXPECT_NEAR(t.rows[c.row].lower, c.lower, 1e-5);
    }
}

// Modes 1 and 2 keep what the user holds; every mode replaces the steps.
TEST(SegrModel, ModesKeepHeldValuesAndReplaceSteps) {
    const std::vector<float> values{8, 10, 12};
    const TraitStatistics st = ComputeTraitStatistics(values);
    const ModelSettings s = Segr();
    Tables t;
    for (int r = 0; r < kSegregationRows; ++r) {
        t.rows[r].value = 77;
        t.rows[r].step = 7;
        t.rows[r].upper = 99;
        t.rows[r].lower = -99;
        // Only row 4 is marked estimated, so row 3 shows how a held row is treated and row 4 how
        // an estimated row is treated.
        t.rows[r].estimate = r == 4 ? 1 : 0;
    }
    // Mode 1 keeps both the value 77 and the limits, but writes the step 0.4 and the default value
    // 8 into `defValue`.
    SetDefaultParameters(1, {st, &s, false, {}}, t.rows, nullptr);  // as when a stored model reopens
    EXPECT_EQ(t.rows[3].value, 77);
    EXPECT_EQ(t.rows[3].upper, 99);
    EXPECT_NEAR(t.rows[3].step, 0.4, 1e-6);
    EXPECT_NEAR(t.rows[3].defValue, 8, 1e-6);

    // Mode 2 keeps a held row's value but resets its limits to the defaults, while an estimated
    // row takes the default value.
    SetDefaultParameters(2, {st, &s, false, {}}, t.rows, nullptr);
    EXPECT_EQ(t.rows[3].value, 77);              // held: value kept
    EXPECT_NEAR(t.rows[3].upper, 18, 1e-5);      // limits reset
    EXPECT_NEAR(t.rows[4].value, 10, 1e-5);      // estimated: default value
}

// "Default Parameters": equal rows copy, an additive row takes its neighbours' mean.
TEST(SegrModel, DefaultParametersConstraints) {
    Tables t;
    t.rows[3].value = 8;
    t.rows[5].value = 13;
    // Code -1 makes row 4 the mean of rows 3 and 5, (8 + 13) / 2 = 10.5. Code 5 on row 9 copies
    // row 5's value 13.
    t.rows[4].constraintCode = -1;
    t.rows[9].constraintCode = 5;
    // Row 38 also carries -1, but its neighbours' mean would be 1, and it keeps 0.5.
    t.rows[38].constraintCode = -1;
    t.rows[38].value = 0.5;
    t.rows[37].value = 1;
    t.rows[39].value = 1;
    ApplyConstraintValues(t.rows);
    EXPECT_DOUBLE_EQ(t.rows[4].value, 10.5);
    EXPECT_DOUBLE_EQ(t.rows[9].value, 13);
    EXPECT_DOUBLE_EQ(t.rows[38].value, 0.5);  // the transmission rows are not averaged
}

// Classes 0.4 -> 0, 0.6 -> 1, 250 -> 99, -3 -> 0; the unmeasured fifth person is left out.
TEST(SegrModel, CovariateStatistics) {
    const std::vector<float> trait{1, 2, 3, 4, M};
    const std::vector<float> cov{0.4f, 0.6f, 250, -3, 7};
    const std::vector<int32_t> sexes{1, 2, 1, 2, 1};
    // The fifth person, with a missing trait, is dropped, leaving four. Rounding puts 0.4 and -3
    // in class 0 (2 of 4 = 0.5) and 0.6 in class 1, and 250 is capped at class 99.
    const CovariateStats cs = ComputeCovariateStats(trait, cov, sexes);
    EXPECT_FLOAT_EQ(cs.freq[0], 0.5f);
    EXPECT_FLOAT_EQ(cs.freq[1], 0.25f);
    EXPECT_FLOAT_EQ(cs.freq[99], 0.25f);
    EXPECT_FLOAT_EQ(cs.freq[7], 0.0f);
    float total = 0;
    for (float f : cs.freq) total += f;
    EXPECT_FLOAT_EQ(total, 1.0f);
    // Two of the four remaining persons have each sex code, giving 0.5.
    EXPECT_FLOAT_EQ(cs.maleFraction, 0.5f);
    // Sum 248, mean 62; sum of squares 62509.52; variance (62509.52 - 248^2/4) / 3.
    EXPECT_NEAR(cs.mean, 62.0, 1e-4);
    // The variance divides by n - 1 = 3, and the mean uses the raw values rather than the classes.
    EXPECT_NEAR(cs.variance, 47133.52 / 3.0, 1e-2);
    EXPECT_FLOAT_EQ(cs.minimum, -3);
    EXPECT_FLOAT_EQ(cs.maximum, 250);
    // Every centring pair holds the overall mean 62 here.
    for (const auto& g : cs.centring) {
        EXPECT_NEAR(g[0], 62.0, 1e-4);
        EXPECT_NEAR(g[1], 62.0, 1e-4);
    }
    // With no covariate, the whole frequency lies in class 0.
    const CovariateStats none = NoCovariateStats();
    EXPECT_EQ(none.freq[0], 1.0f);
    EXPECT_EQ(none.freq[1], 0.0f);
}

TEST(SegrModel, RefusalsKeepDefaultsFinite) {
    struct Case { std::vector<float> values; const char* message; };
    // No value and one measured value are both too few; three equal values give zero variance; two
    // distinct values pass.
    const Case cases[] = {
        {{}, "Insufficient measured individuals for trait BMI!"},
        {{5, M}, "Insufficient measured individuals for trait BMI!"},
        {{5, 5, 5}, "Zero variance for trait BMI!"},
        {{5, 6}, nullptr},
    };
    for (const Case& c : cases) {
        const TraitStatistics st = ComputeTraitStatistics(c.values);
        const auto refusal = RunRefusal("BMI", st);
        if (c.message) {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(*refusal, c.message);
        } else {
            EXPECT_FALSE(refusal.has_value());
        }
        const ModelSettings s = Segr();
        Tables t;
        // Even when a run would be refused, every segregation row's value, step and limits come
        // out finite.
        SetDefaultParameters(0, {st, &s, false, {}}, t.rows, t.staged);
        for (int r = 0; r < kSegregationRows; ++r) {
            EXPECT_TRUE(std::isfinite(t.rows[r].value) && std::isfinite(t.rows[r].step) &&
                        std::isfinite(t.rows[r].upper) && std::isfinite(t.rows[r].lower))
                << r;
        }
    }
}

// Two pedigrees of two; the mask leaves the second out.
TEST(SegrModel, TraitStatisticsFollowTheMask) {
    CWorkArrays a;
    a.m_nPedigrees = 2;
    a.m_nIndividuals = 4;
    a.ins = {2, 0, 2, 4};
    // Only the first `m_nIndividuals` entries are read as the trait; the zeros after them would
    // otherwise lower the mean.
    a.dat = {1, 3, 100, M, 0, 0, 0, 0};
    // A nonzero mask entry leaves that pedigree out. With pedigree 1 masked, only 1 and 3 remain:
    // mean 2 and variance (1 + 1) / 1 = 2.
    const std::vector<int32_t> mask{0, 1};
    const TraitStatistics one = ComputeTraitStatistics(a, mask);
    EXPECT_EQ(one.n, 2);
    EXPECT_FLOAT_EQ(one.mean, 2);
    EXPECT_FLOAT_EQ(one.variance, 2);
    const std::vector<int32_t> all{0, 0};
    // With no mask the missing entry still drops out, leaving 1, 3 and 100.
    const TraitStatistics both = ComputeTraitStatistics(a, all);
    EXPECT_EQ(both.n, 3);
    EXPECT_EQ(both.max, 100);
    EXPECT_EQ(both.min, 1);
}

// A person measured for only one of the two counts as missing for both, in both halves.
TEST(SegrModel, PairwiseMasking) {
    std::vector<float> trait{1, M, 3, 4, /* second half */ M, 2, 3, 4};
    std::vector<float> cov{5, 6, M, 8, /* second half */ 5, 6, 7, M};
    // Each half is masked position by position on its own. Position 1 is missing in the first
    // half's trait but kept in the second half, where both values are present.
    MaskPairwise(trait, cov);
    EXPECT_EQ(trait, (std::vector<float>{1, M, M, 4, M, 2, 3, M}));
    EXPECT_EQ(cov, (std::vector<float>{5, M, M, 8, M, 6, 7, M}));
    // The statistics then leave out everyone with a missing covariate.
    const CovariateStats cs = ComputeCovariateStats(std::span<const float>(trait).first(4),
                                                    std::span<const float>(cov).first(4), std::vector<int32_t>{1, 1, 1, 2});
    // Only persons 0 and 3 keep a covariate: the mean of 5 and 8 is 6.5, and their sex codes 1 and
    // 2 give 0.5.
    EXPECT_FLOAT_EQ(cs.mean, 6.5f);
    EXPECT_FLOAT_EQ(cs.maleFraction, 0.5f);
}

TEST(SegrModel, CovariateCandidates) {
    struct Case { std::vector<float> values; bool offered; };
    const Case cases[] = {
        {{0, 99, M}, true}, {{}, true}, {{-1, 5}, false}, {{100, 5}, false}, {{M, M}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(IsCovariateCandidate(c.values), c.offered);
}

}  // namespace
