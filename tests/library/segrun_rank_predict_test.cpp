// Ranking of pedigrees and prediction of trait values at registered parameters,
// against brute-force enumeration and hand-worked variance decompositions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/run.h"
#include "kit/oracle.h"
#include "kit/oracle.h"

namespace {

using kit::Model;
using kit::SmallPedigrees;

constexpr float kMissing = orv::kMissingFloat;
constexpr float kUntouched = -7.0f;  // what the harness puts into the output column

// The small pedigrees, a fifth without any measured member, the second masked.
std::vector<kit::Pedigree> RankingSample() {
    auto peds = SmallPedigrees();
    peds.push_back(kit::NuclearFamily(2));
    peds[1].excluded = true;
    return peds;
}

// Ranking of RankingSample(): each cell of a pedigree holds logLik(pedigree) per
// measured member; the masked pedigree and one without a measured member have
// missing cells (no 0/0).
template <class LogLikFn>
void ExpectRankCells(const kit::Run& r, LogLikFn logLik) {
    for (size_t k = 0; k < r.peds.size(); ++k) {
        const auto& ped = r.peds[k];
        int measured = 0;
        for (const auto& mem : ped.members) measured += kit::Measured(mem.value);
        const bool scored = k != 1 && measured > 0;
        const double score = scored ? logLik(ped) / measured : 0.0;
        for (size_t j = 0; j < ped.members.size(); ++j) {
            const float cell = r.out[r.Index(static_cast<int>(k), static_cast<int>(j) + 1)];
            if (scored)
                EXPECT_NEAR(cell, score, 1e-5) << k << " " << j;
            else
                EXPECT_EQ(cell, kMissing) << k << " " << j;
        }
    }
}

TEST(LibSegRank, ScoreIsPedigreeLogLikelihoodPerMeasuredMember) {
    for (double assort : {0.0, 0.3}) {
        SCOPED_TRACE(assort);
        kit::Run r(RankingSample());
        r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
        r.model.assortativeMating = assort != 0.0;
        r.values[vesku::kSlotAssort] = assort;
        Model m = Model::HardyWeinberg(0.45, 0.2, 1.1, 2.0, 0.3);
        if (assort != 0.0) kit::SetAssortative(m, assort);
        ASSERT_EQ(r.Rank(), 0);
        ExpectRankCells(r, [&](const kit::Pedigree& ped) {
            return kit::LogLikelihood(ped, m) - kit::LogNormalisation(ped, m);
        });
    }
}

// Under an ascertainment correction only masked pedigrees change their cells.
// Under AMF_Int the mapping also fills the run's list of integrated members.
TEST(LibSegRank, OtherAscertainmentWritesOnlyMaskedPedigrees) {
    for (int asc : {vesku::kAscAmf, vesku::kAscAmfInt}) {
        SCOPED_TRACE(asc);
        kit::Run r(RankingSample());
        r.model.ascertainment = asc;
        r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
        ASSERT_EQ(r.Rank(), 0);
        for (size_t i = 0; i < r.out.size(); ++i) {
            const bool masked = i >= r.Index(1, 1) && i < r.Index(2, 1);
            EXPECT_EQ(r.out[i], masked ? kMissing : kUntouched) << i;
        }
    }
}

// Ranking and prediction reported success when the parameters were rejected
// and nothing was written.
TEST(LibSegRank, RegressionRejectedParametersAreReportedAndWriteNothing) {
    kit::Run r(RankingSample());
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
    kit::Run r(RankingSample());
    r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
    r.model.sexEffect = 1;
    r.model.assortativeMating = 1;
    for (int g = 0; g < 3; ++g) r.values[vesku::kSlotFemaleMean1 + g] = r.values[vesku::kSlotMean1 + g] + 10.0;
    r.values[vesku::kSlotAssort] = 0.999;
    testing::internal::CaptureStdout();  // the normalisation's diagnostic dump
    EXPECT_NE(r.Rank(), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("POI="), std::string::npos);
    for (float cell : r.out) EXPECT_EQ(cell, kUntouched);
}

// With residual correlations the score is the pedigree's whole correlated
// log-likelihood (convolution and log-determinant term) per measured member;
// the pedigree without a measured member is excluded by the mapping.
TEST(LibSegRank, ScoreWithResidualCorrelations) {
    kit::Run r(RankingSample());
    const double mean[3] = {0.2, 1.1, 2.0};
    r.SetModel(0.45, mean[0], mean[1], mean[2], 0.3);
    r.values[vesku::kSlotSpouse] = 0.1;
    r.values[vesku::kSlotParentOffspring] = 0.2;
    r.values[vesku::kSlotSib] = 0.15;
    ASSERT_EQ(r.Rank(), 0);
    EXPECT_EQ(r.w.luk[4], 1);
    ExpectRankCells(r, [&](const kit::Pedigree& ped) {
        return kit::LogLikelihood(ped, kit::Correlated(ped, 0.45, mean, 0.3, 0.1, 0.2, 0.15));
    });
}

TEST(LibSegPredict, LeaveOneOutEqualsPosteriorMean) {
    kit::Run r(RankingSample());
    r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
    const Model m = Model::HardyWeinberg(0.45, 0.2, 1.1, 2.0, 0.3);
    ASSERT_EQ(r.Predict(0), 0);
    for (size_t k = 0; k < r.peds.size(); ++k) {
        const auto& ped = r.peds[k];
        for (size_t j = 0; j < ped.members.size(); ++j) {
            const size_t i = r.Index(static_cast<int>(k), static_cast<int>(j) + 1);
            if (k == 1 || !kit::Measured(ped.members[j].value))
                EXPECT_EQ(r.out[i], kMissing) << k << " " << j;
            else
                EXPECT_NEAR(r.out[i], kit::LeaveOneOutMean(ped, j, m), 1e-5) << k << " " << j;
            EXPECT_EQ(r.w.dat[i], ped.members[j].value);  // every value is back
        }
    }
}

// Each member's prediction reads the genotype means at its own covariate value
// and sex: sex-specific means, linear covariates by genotype and sex. Mode 0:
// the posterior mean given the rest of the pedigree (genotype posteriors by
// enumeration with the member left out); mode 1: the mean of the genotype of
// the most likely joint assignment, for measured members.
TEST(LibSegPredict, PredictionsUseEachMembersCovariateAndSex) {
    auto peds = SmallPedigrees();
    for (size_t k = 0; k < peds.size(); ++k)
        for (size_t j = 0; j < peds[k].members.size(); ++j)
            peds[k].members[j].covariate = static_cast<float>(20 + 7 * j + 3 * k);
    peds[2].members[3].value = 1.6f;  // a unique most likely assignment; the grandfather stays unmeasured
    const double base[2][3] = {{0.2, 1.1, 2.0}, {0.6, 1.3, 2.4}};
    const double slope[2][3] = {{0.03, -0.02, 0.01}, {-0.01, 0.02, 0.04}};
    const float centring[3][2] = {{30, 28}, {35, 33}, {25, 31}};
    const double p = 0.45, var = 0.3;
    kit::Run expectation(peds), likeliest(peds);
    expectation.SetSexCovariateModel(p, base, slope, centring, var);
    likeliest.SetSexCovariateModel(p, base, slope, centring, var);
    ASSERT_EQ(expectation.Predict(0), 0);
    ASSERT_EQ(likeliest.Predict(1), 0);

    const double none[3] = {0, 0, 0};
    for (size_t k = 0; k < peds.size(); ++k) {
        const kit::Pedigree& ped = peds[k];
        kit::Model m = kit::Correlated(ped, p, none, var, 0, 0, 0);
        auto mean = [&](int i, int g) {
            const kit::Member& mem = ped.members[static_cast<size_t>(i)];
            const int sx = mem.sex - 1;
            return base[sx][g] + slope[sx][g] * (mem.covariate - double(centring[g][sx]));
        };
        m.memberMean = mean;
        const kit::ArgMax best = kit::MostLikely(ped, m);
        ASSERT_GT(best.best - best.second, 1e-6) << k;
        for (size_t j = 0; j < ped.members.size(); ++j) {
            const size_t i = expectation.Index(static_cast<int>(k), static_cast<int>(j) + 1);
            if (!kit::Measured(ped.members[j].value)) {
                EXPECT_EQ(expectation.out[i], kMissing) << k << " " << j;
                EXPECT_EQ(likeliest.out[i], kUntouched) << k << " " << j;
                continue;
            }
            kit::Model left = m;
            left.measured[j] = false;
            double w[3], sum = 0, weighted = 0;
            for (int c = 0; c < 3; ++c) {
                left.factor = [&](int member, int g) { return member == static_cast<int>(j) && g != c ? 0.0 : 1.0; };
                w[c] = std::exp(kit::LogLikelihood(ped, left));
                sum += w[c];
                weighted += w[c] * mean(static_cast<int>(j), c);
            }
            EXPECT_NEAR(expectation.out[i], weighted / sum, 1e-5) << k << " " << j;
            EXPECT_NEAR(likeliest.out[i], mean(static_cast<int>(j), best.genotypes[j]), 1e-5) << k << " " << j;
        }
    }
}

// Nuclear families with two children, a son and a daughter: half the measured
// members are male and there are two children per family.
kit::Run DecompositionSample(bool measured) {
    std::vector<kit::Pedigree> peds;
    for (int f = 0; f < 3; ++f) {
        kit::Pedigree p = kit::NuclearFamily(2);
        p.members[2].sex = 1;
        p.members[3].sex = 2;
        const float v[4] = {0.1f + f, 1.9f, 1.2f - f, 2.2f};
        for (int j = 0; j < 4; ++j) p.members[static_cast<size_t>(j)].value = measured ? v[j] : kMissing;
        peds.push_back(p);
    }
    return kit::Run(peds);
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
        kit::Run r = DecompositionSample(true);
        r.SetModel(0.5, 0.0, 1.0, 2.0, 0.5);
        r.model.sexEffect = c.sexEffect;
        if (c.sexEffect) {
            for (int g = 0; g < 3; ++g) r.values[vesku::kSlotFemaleMean1 + g] = 1.0 + g;
        }
        r.values[vesku::kSlotParentOffspring] = c.parentOffspring;
        ASSERT_EQ(r.Predict(0), 0);
        for (int i = 0; i < 25; ++i) EXPECT_NEAR(r.vd.v[i], c.expected[i], 1e-5) << i;
    }
}

// Second moment of the conditional mean of a mean table mu(g, s, x) under
// independent genotype (f), sex (q) and covariate (d) distributions, given the
// factors kept: sum over the kept cells of their weight times the squared mean
// over the others. With nothing kept it is the squared overall mean.
double ConditionalSecondMoment(bool byGenotype, bool bySex, bool byCovariate, const double (&f)[3],
                               const double (&q)[2], const std::vector<double>& d,
                               const std::function<double(int, int, int)>& mu) {
    double total = 0;
    for (int G = 0; G < (byGenotype ? 3 : 1); ++G)
        for (int S = 0; S < (bySex ? 2 : 1); ++S)
            for (int X = 0; X < (byCovariate ? 100 : 1); ++X) {
                const double w = (byGenotype ? f[G] : 1) * (bySex ? q[S] : 1) * (byCovariate ? d[X] : 1);
                if (w == 0) continue;
                double mean = 0;
                for (int g = 0; g < 3; ++g)
                    for (int s = 0; s < 2; ++s)
                        for (int x = 0; x < 100; ++x) {
                            if ((byGenotype && g != G) || (bySex && s != S) || (byCovariate && x != X)) continue;
                            mean +=
                                (byGenotype ? 1 : f[g]) * (bySex ? 1 : q[s]) * (byCovariate ? 1 : d[x]) * mu(g, s, x);
                        }
                total += w * mean * mean;
            }
    return total;
}

// All 25 cells with a sex effect, linear covariates by genotype and sex, three
// covariate values and residual coefficients: the genotype, sex and their
// interaction from the base means, the covariate terms from the full means,
// each a variance of conditional means; the relatives' correlations from the
// coefficients with three children per family.
TEST(LibSegPredict, VarianceDecompositionWithCovariateAndSexEffect) {
    std::vector<kit::Pedigree> peds;
    for (int f = 0; f < 3; ++f) {
        kit::Pedigree p = kit::NuclearFamily(3);
        p.members[2].sex = 1;
        p.members[3].sex = 2;
        p.members[4].sex = 1;
        const float v[5] = {0.1f + f, 1.9f, 1.2f - f, 2.2f, 0.7f};
        for (int j = 0; j < 5; ++j) p.members[static_cast<size_t>(j)].value = v[j];
        peds.push_back(p);
    }
    kit::Run r(peds);
    const double p = 0.35;
    const double base[2][3] = {{0.0, 1.0, 2.5}, {0.5, 1.4, 2.9}};  // males, females
    const double slope[2][3] = {{0.02, -0.01, 0.03}, {0.015, 0.01, -0.02}};
    const float centring[3][2] = {{30, 35}, {40, 38}, {33, 31}};
    const double rS = 0.1, rP = 0.15, rB = 0.2, VR = 0.5;  // the relatives' cells below are worked for these
    r.SetSexCovariateModel(p, base, slope, centring, VR);
    std::vector<double> d(100, 0.0);
    d[20] = 0.3f;
    d[40] = 0.5f;
    d[63] = 0.2f;
    std::fill(std::begin(r.distribution), std::end(r.distribution), 0.0f);
    for (int x : {20, 40, 63}) r.distribution[x] = static_cast<float>(d[x]);
    r.values[vesku::kSlotSpouse] = rS;
    r.values[vesku::kSlotParentOffspring] = rP;
    r.values[vesku::kSlotSib] = rB;
    ASSERT_EQ(r.Predict(0), 0);

    const double f[3] = {p * p, 2 * p * (1 - p), (1 - p) * (1 - p)};
    const double q[2] = {9.0 / 15, 6.0 / 15};  // measured males: fathers and two sons per family
    auto baseMean = [&](int g, int s, int) { return base[s][g]; };
    auto fullMean = [&](int g, int s, int x) { return base[s][g] + slope[s][g] * (x - double(centring[g][s])); };
    auto A = [&](bool G, bool S, bool X, bool full) {
        return ConditionalSecondMoment(G, S, X, f, q, d, full ? std::function<double(int, int, int)>(fullMean)
                                                              : std::function<double(int, int, int)>(baseMean));
    };
    const double M2 = A(false, false, false, false);
    const double AG = A(true, false, false, false), AS = A(false, true, false, false),
                 AGS = A(true, true, false, false);
    const double AA = A(false, false, true, true), AGA = A(true, false, true, true), ASA = A(false, true, true, true);
    const double AGSA = A(true, true, true, true);
    // The relatives' cells worked by hand for rS = 0.1, rP = 0.15, rB = 0.2 and
    // three children per family: D1 = 0.9 * 0.8 - 2 * 0.0225 * 2 = 0.63,
    // D2 = 1 - 2 * 0.2 - 3 * 0.0225 = 0.5325, F = 1 - 1.2 * (0.9 * 0.6 - 6 * 0.0225) / 0.63
    // = 1 - 0.486 / 0.63 = 8/35; the familial residual V_R F = 4/35, the rest 27/70;
    // spouses 0.1 + 1.1 * 3 * 0.0225 / 0.5325 = 0.1 + 99/710; sibs (0.18 + 0.045) / 0.63
    // = 5/14; parent-offspring sqrt(1.1 * 1.2 * 0.0225 / (0.5325 * 0.63)).
    double e[25];
    e[0] = AG - M2;
    e[1] = AS - M2;
    e[2] = AA - M2;
    e[3] = AGS - AG - AS + M2;
    e[4] = AGA - AG - AA + M2;
    e[5] = ASA - AS - AA + M2;
    e[6] = (AGSA - M2) - (e[0] + e[1] + e[2] + e[3] + e[4] + e[5]);  // what the parts above leave
    e[7] = 4.0 / 35;
    e[8] = 27.0 / 70;
    e[9] = (AGSA - M2) + VR;
    for (int i = 0; i < 9; ++i) e[10 + i] = e[i] / e[9];
    e[19] = (e[0] + e[3] + e[4]) / e[9];
    e[20] = (AGSA - M2) / e[9];
    e[21] = 1 - e[8] / e[9];
    e[22] = 0.1 + 99.0 / 710;
    e[23] = 5.0 / 14;
    e[24] = std::sqrt(0.0297 / 0.335475);
    ASSERT_GT(std::fabs(e[2]), 1e-3);  // the covariate cells are not trivially 0
    ASSERT_GT(std::fabs(e[4]), 1e-4);
    ASSERT_GT(std::fabs(e[5]), 1e-4);
    for (int i = 0; i < 25; ++i) EXPECT_NEAR(r.vd.v[i], e[i], 2e-5 * std::max(1.0, std::fabs(e[i]))) << i;
}

// With no measured member the share of males is 0/0, which wrote NaN into the
// caller's block; such cells now get the missing code.
TEST(LibSegPredict, RegressionUndefinedDecompositionCellsAreMissing) {
    kit::Run r = DecompositionSample(false);
    r.SetModel(0.5, 0.0, 1.0, 2.0, 0.5);
    ASSERT_EQ(r.Predict(0), 0);
    for (float v : r.vd.v) EXPECT_FALSE(std::isnan(v));
    EXPECT_EQ(r.vd.v[0], kMissing);  // Doz needs the overall mean, weighted by sex
    EXPECT_NEAR(r.vd.v[8], 0.5f, 1e-6);  // Res = V_R does not depend on the sample
    for (float cell : r.out) EXPECT_EQ(cell, kMissing);
}

}  // namespace
