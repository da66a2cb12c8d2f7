// Ranking of pedigrees and prediction of trait values at registered parameters,
// against brute-force enumeration and hand-worked variance decompositions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/library/segrun_harness.h"
#include "tests/library/segrun_oracle.h"

namespace {

using segoracle::Model;
using segrun::SegRun;
using segrun::SmallPedigrees;

constexpr float kMissing = orv::kMissingFloat;
constexpr float kUntouched = -7.0f;  // what the harness puts into the output column

// The small pedigrees, a fifth without any measured member, the second masked.
SegRun RankingSample() {
    auto peds = SmallPedigrees();
    peds.push_back(segsim::NuclearFamily(2));
    SegRun r(peds);
    r.w.luk[1] = 1;
    return r;
}

TEST(LibSegRank, ScoreIsPedigreeLogLikelihoodPerMeasuredMember) {
    for (double assort : {0.0, 0.3}) {
        SCOPED_TRACE(assort);
        SegRun r = RankingSample();
        r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
        r.model.assortativeMating = assort != 0.0;
        r.values[segrun::kAssort] = assort;
        Model m = Model::HardyWeinberg(0.45, 0.2, 1.1, 2.0, 0.3);
        if (assort != 0.0) {
            // Mating weights exp(c (m_i - m_j)^2), c = -a / ((1 - a^2) V), V the
            // variance of the difference of two random spouses' means.
            double m1 = 0, m2 = 0;
            for (int g = 0; g < 3; ++g) {
                m1 += m.freq[g] * m.mean[g];
                m2 += m.freq[g] * m.mean[g] * m.mean[g];
            }
            const double c = -assort / ((1 - assort * assort) * (2 * m2 - 2 * m1 * m1));
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    m.mating[i][j] = std::exp(c * (m.mean[i] - m.mean[j]) * (m.mean[i] - m.mean[j]));
        }
        ASSERT_EQ(r.Rank(), 0);
        for (size_t k = 0; k < r.peds.size(); ++k) {
            const auto& ped = r.peds[k];
            int measured = 0;
            for (const auto& mem : ped.members) measured += segoracle::Measured(mem.value);
            const bool scored = k != 1 && measured > 0;
            const double score =
                scored ? (segoracle::LogLik(ped, m) - segoracle::LogNorm(ped, m)) / measured : 0.0;
            for (size_t j = 0; j < ped.members.size(); ++j) {
                const float cell = r.out[r.Index(static_cast<int>(k), static_cast<int>(j) + 1)];
                if (scored)
                    EXPECT_NEAR(cell, score, 1e-5) << k << " " << j;
                else
                    EXPECT_EQ(cell, kMissing) << k << " " << j;  // masked, or no measured member (no 0/0)
            }
        }
    }
}

// Under an ascertainment correction only masked pedigrees change their cells.
// Under AMF_Int the mapping also fills the run's list of integrated members.
TEST(LibSegRank, OtherAscertainmentWritesOnlyMaskedPedigrees) {
    for (int asc : {1, 5}) {
        SCOPED_TRACE(asc);
        SegRun r = RankingSample();
        r.model.ascertainment = asc;
        r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
        ASSERT_EQ(r.Rank(), 0);
        for (size_t i = 0; i < r.out.size(); ++i) {
            const bool masked = i >= r.Index(1, 1) && i < r.Index(2, 1);
            EXPECT_EQ(r.out[i], masked ? kMissing : kUntouched) << i;
        }
    }
}

// Regression: ranking and prediction reported success when the parameters were
// rejected and nothing was written.
TEST(LibSegRank, RejectedParametersAreReportedAndWriteNothing) {
    SegRun r = RankingSample();
    r.SetModel(0.45, 2.0, 1.1, 0.2, 0.3);  // A1A1 mean above A2A2 mean
    EXPECT_NE(r.Rank(), 0);
    for (float cell : r.out) EXPECT_EQ(cell, kUntouched);
    EXPECT_NE(r.Predict(0), 0);
    for (float cell : r.out) EXPECT_EQ(cell, kUntouched);
    for (float v : r.vd.v) EXPECT_EQ(v, 0.0f);
    EXPECT_NE(r.Predict(2), 0);
    for (int32_t code : r.codes) EXPECT_EQ(code, -7);
}

// Assortative mating between spouses whose means lie far apart gives every
// pedigree a vanishing total weight: the ranking stops at the first pedigree,
// reports it, and leaves the cells as they were.
TEST(LibSegRank, StoppedRankingIsReported) {
    SegRun r = RankingSample();
    r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
    r.model.sexEffect = 1;
    r.model.assortativeMating = 1;
    for (int g = 0; g < 3; ++g) r.values[segrun::kFemaleMean1 + g] = r.values[segrun::kMean1 + g] + 10.0;
    r.values[segrun::kAssort] = 0.999;
    testing::internal::CaptureStdout();  // the normalisation's diagnostic dump
    EXPECT_NE(r.Rank(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("POI="), std::string::npos);
    for (float cell : r.out) EXPECT_EQ(cell, kUntouched);
}

TEST(LibSegPredict, LeaveOneOutEqualsPosteriorMean) {
    SegRun r = RankingSample();
    r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
    const Model m = Model::HardyWeinberg(0.45, 0.2, 1.1, 2.0, 0.3);
    ASSERT_EQ(r.Predict(0), 0);
    for (size_t k = 0; k < r.peds.size(); ++k) {
        const auto& ped = r.peds[k];
        for (size_t j = 0; j < ped.members.size(); ++j) {
            const size_t i = r.Index(static_cast<int>(k), static_cast<int>(j) + 1);
            if (k == 1 || !segoracle::Measured(ped.members[j].value))
                EXPECT_EQ(r.out[i], kMissing) << k << " " << j;
            else
                EXPECT_NEAR(r.out[i], segoracle::LeaveOneOutMean(ped, j, m), 1e-5) << k << " " << j;
            EXPECT_EQ(r.w.dat[i], ped.members[j].value);  // every value is back
        }
    }
}

// Nuclear families with two children, a son and a daughter: half the measured
// members are male and there are two children per family.
SegRun DecompositionSample(bool measured) {
    std::vector<segsim::Pedigree> peds;
    for (int f = 0; f < 3; ++f) {
        segsim::Pedigree p = segsim::NuclearFamily(2);
        p.members[2].sex = 1;
        p.members[3].sex = 2;
        const float v[4] = {0.1f + f, 1.9f, 1.2f - f, 2.2f};
        for (int j = 0; j < 4; ++j) p.members[static_cast<size_t>(j)].value = measured ? v[j] : kMissing;
        peds.push_back(p);
    }
    return SegRun(peds);
}

// Decompositions worked by hand for p = 0.5 (frequencies 1/4, 1/2, 1/4), male
// means 0, 1, 2, residual variance 0.5, no covariate.
TEST(LibSegPredict, VarianceDecompositionWorkedExamples) {
    struct Case {
        const char* name;
        bool sexEffect;
        double parentOffspring;
        float expected[25];
    };
    // Sex effect, female means 1, 2, 3, no residual correlation: M = 1.5,
    // A_G = 2.75, A_S = 2.5, A_GS = 3, T = 0.75 + 0.5.
    // No sex effect, parent-offspring coefficient 0.2 with two children per
    // family: D1 = D2 = 0.92, F = 1 - 0.84 / 0.92.
    const double F = 1 - 0.84 / 0.92;
    const Case cases[] = {
        {"sex effect", true, 0.0,
         {0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0.5f, 1.25f, 0.4f, 0.2f, 0, 0, 0, 0, 0, 0, 0.4f, 0.4f, 0.6f, 0.6f, 0, 0, 0}},
        {"parent-offspring", false, 0.2,
         {0.5f, 0, 0, 0, 0, 0, 0, float(0.5 * F), float(0.5 - 0.5 * F), 1.0f, 0.5f, 0, 0, 0, 0, 0, 0, float(0.5 * F),
          float(0.5 - 0.5 * F), 0.5f, 0.5f, float(1 - (0.5 - 0.5 * F)), float(0.08 / 0.92), float(0.08 / 0.92),
          float(0.2 / 0.92)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegRun r = DecompositionSample(true);
        r.SetModel(0.5, 0.0, 1.0, 2.0, 0.5);
        r.model.sexEffect = c.sexEffect;
        if (c.sexEffect) {
            for (int g = 0; g < 3; ++g) r.values[segrun::kFemaleMean1 + g] = 1.0 + g;
        }
        r.values[segrun::kParentOffspring] = c.parentOffspring;
        ASSERT_EQ(r.Predict(0), 0);
        for (int i = 0; i < 25; ++i) EXPECT_NEAR(r.vd.v[i], c.expected[i], 1e-5) << i;
    }
}

// Regression: with no measured member the share of males is 0/0, which wrote NaN
// into the caller's block; such cells now get the missing code.
TEST(LibSegPredict, UndefinedDecompositionCellsAreMissing) {
    SegRun r = DecompositionSample(false);
    r.SetModel(0.5, 0.0, 1.0, 2.0, 0.5);
    ASSERT_EQ(r.Predict(0), 0);
    for (float v : r.vd.v) EXPECT_FALSE(std::isnan(v));
    EXPECT_EQ(r.vd.v[0], kMissing);  // Doz needs the overall mean, weighted by sex
    EXPECT_NEAR(r.vd.v[8], 0.5f, 1e-6);  // Res = V_R does not depend on the sample
    for (float cell : r.out) EXPECT_EQ(cell, kMissing);
}

}  // namespace
