// Segregation parameter mapping: links, midpoints, clamps, rejections,
// transmission codes, two-locus frequencies and the Pi-model probabilities.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "library/segregation/segr_model.h"
#include "kit/run.h"

using vesku::rs;

namespace {

// Builds the five-member family that most tests use (indices 0 to 4 from NuclearFamily(3)), gives
// each member a trait value and sets member 1's sex code to 2; every test builds its own copy, so
// edits never carry over.
kit::Pedigree Family() {
    kit::Pedigree p = kit::NuclearFamily(3);
    const float y[5] = {1.0f, 0.5f, 1.5f, 2.0f, 0.2f};
    for (int i = 0; i < 5; ++i) p.members[i].value = y[i];
    p.members[1].sex = 2;
    return p;
}

// Standard normal distribution function written through the complementary error function, so
// Phi(0) = 0.5 and Phi(1.2) is about 0.885; the Pi-model checks compare against the tail 1 - Phi.
double Phi(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

// One row of the mapping table: setup edits a fresh Run before the call, expect is the return code
// of SetSegrParameters, and check inspects the run afterwards.
struct MapCase {
    const char* name;
    std::function<void(kit::Run&)> setup;
    int evaluation;  // the run's evaluation count (also passed as the flag)
    int expect;      // 0 accepted, 1 rejected
    std::function<void(kit::Run&)> check;
};

// Check used by rows where only the accept or reject code matters.
void Nothing(kit::Run&) {}

TEST(LibSegrMapping, CasesOfLinksMidpointsClampsAndRejections) {
    const MapCase cases[] = {
        {"fixed slot with a link takes the linked value",
         [](kit::Run& h) {
             // A '*' in fixed marks slot 12 as not estimated; the link to slot 14 makes it copy
             // 0.25, which then lands in the model's spouse correlation.
             h.fixed[12] = '*';
             h.links[12] = 14;
             h.values[14] = 0.25;
         },
         0, 0,
         [](kit::Run& h) {
             EXPECT_EQ(h.values[12], 0.25);
             EXPECT_EQ(h.ctx.model.spouseCorr, 0.25);
         }},
        {"without a sex effect the female means follow the male means",
         [](kit::Run& h) {
             // Slots 5 to 7 are fixed at 9.0, but with no sex effect the check expects links to k
             // - 3 and values copied from slots 2 to 4, so the 9.0 never survives.
             for (int k = 5; k < 8; ++k) h.fixed[k] = '*', h.values[k] = 9.0;
         },
         0, 0,
         [](kit::Run& h) {
             for (int k = 5; k < 8; ++k) {
                 EXPECT_EQ(h.links[k], k - 3);
                 EXPECT_EQ(h.values[k], h.values[k - 3]);
             }
         }},
        {"links are set on the first evaluation only",
         [](kit::Run& h) {
             // Same setup as the previous row, but evaluation 1 is not a first evaluation, so slot
             // 5 keeps the unlinked value -1.
             for (int k = 5; k < 8; ++k) h.fixed[k] = '*', h.values[k] = 9.0;
         },
         1, 0, [](kit::Run& h) { EXPECT_EQ(h.links[5], -1); }},
        {"fixed unlinked middle slots take the mean of their neighbours",
         [](kit::Run& h) {
             // With a sex effect the female means stay separate, so each fixed middle slot is
             // replaced by the mean of its two neighbours: (0 + 2) / 2 = 1, (1 + 4) / 2 = 2.5 and
             // (1 + 3) / 2 = 2.
             rs.sexEffect = 1;
             h.values[2] = 0.0, h.values[3] = 7.0, h.values[4] = 2.0;
             h.values[5] = 1.0, h.values[6] = 7.0, h.values[7] = 4.0;
             h.values[8] = 1.0, h.values[9] = 7.0, h.values[10] = 3.0;
             h.fixed[3] = h.fixed[6] = h.fixed[9] = '*';
         },
         0, 0,
         [](kit::Run& h) {
             EXPECT_EQ(h.values[3], 1.0);
             EXPECT_EQ(h.values[6], 2.5);
             EXPECT_EQ(h.values[9], 2.0);
             // The derived terms follow the variances 1, 2 and 3 of slots 8 to 10: 1 / sqrt(2) for
             // the second, 0.3989423 / sqrt(3) for the third, and 1 / (2 * 1) = 0.5 for the first.
             EXPECT_DOUBLE_EQ(h.ctx.model.invSd[1], 1.0 / std::sqrt(2.0));
             EXPECT_DOUBLE_EQ(h.ctx.model.densityFactor[2], 0.3989423 / std::sqrt(3.0));
             EXPECT_DOUBLE_EQ(h.ctx.model.halfInvVar[0], 0.5);
         }},
        {"female means linked to a fixed middle male mean take its midpoint at once",
         [](kit::Run& h) {
             // Slot 11 holds the assortative coefficient c = 0.3; slot 3 is fixed and becomes the
             // midpoint 1 before the mating weights are built, which the expected weights rely on.
             rs.assortativeMating = 1;
             h.values[11] = 0.3;
             h.values[3] = 7.0;  // additive: the heterozygote between the homozygotes
             h.fixed[3] = '*';
         },
         0, 0,
         [](kit::Run& h) {
             EXPECT_EQ(h.values[3], 1.0);
             // The female middle mean, linked to slot 3, already sees the midpoint 1 within the
             // same call.
             EXPECT_EQ(h.values[6], 1.0);
             // Means 0, 1, 2 for both sexes, p = 0.4: the variance of the
             // difference of two random spouses' means is 2 (1.92 - 1.2^2) = 0.96.
             const double W = (1 - 0.09) * 0.96;
             // The weights fit exp(-c d^2 / W), with d the difference of the two means: d = 0
             // gives 1, d = 1 gives exp(-0.3 / 0.8736), about 0.709, and d = 2 gives exp(-1.2 /
             // 0.8736).
             EXPECT_NEAR(h.ctx.model.matingWeight[1][1], 1.0, 1e-15);
             EXPECT_NEAR(h.ctx.model.matingWeight[1][0], std::exp(-0.3 / W), 1e-14);
             EXPECT_NEAR(h.ctx.model.matingWeight[0][2], std::exp(-0.3 * 4 / W), 1e-14);
         }},
        {"covariate middle slots by type",
         [](kit::Run& h) {
             // Covariate type 2 for column 0 and type 1 for column 1; slots 15 to 26 hold their
             // own index, so fixed slot 16 becomes (15 + 17) / 2 = 16, slots 19 and 22 likewise,
             // while slot 25 under the linear type keeps 100.
             rs.covariateType[0] = 2;
             rs.covariateType[1] = 1;
             for (int k = 15; k < 27; ++k) h.values[k] = k;
             h.values[16] = h.values[19] = h.values[22] = h.values[25] = 100.0;
             h.fixed[16] = h.fixed[19] = h.fixed[22] = h.fixed[25] = '*';
         },
         0, 0,
         [](kit::Run& h) {
             EXPECT_EQ(h.values[16], 16.0);
             EXPECT_EQ(h.values[19], 19.0);
             EXPECT_EQ(h.values[22], 22.0);
             EXPECT_EQ(h.values[25], 100.0);  // females linear: no square coefficients
             // Slot 20 reaches covSlope[2][1] and slot 22 reaches covBreak[1][0], unchanged from
             // the setup.
             EXPECT_EQ(h.ctx.model.covSlope[2][1], 20.0);
             EXPECT_EQ(h.ctx.model.covBreak[1][0], 22.0);
         }},
        {"break points clamped to the covariate range; centring is the mean of min(x, B) or max(x, B)",
         [](kit::Run& h) {
             // Types 3 and 4 use break points; the covariate range is 10 to 50 with equal weight
             // 0.01 per bin, so break points of 80 clamp down to 50 and those of 3 clamp up to 10.
             rs.covariateType[0] = 3;
             rs.covariateType[1] = 4;
             rs.covariateMin = 10.0f;
             rs.covariateMax = 50.0f;
             for (float& f : rs.covariateDistribution) f = 0.01f;
             h.values[21] = h.values[22] = h.values[23] = 80.0;
             h.values[24] = h.values[25] = h.values[26] = 3.0;
             // Slot 21 is estimated with an upper limit of 60; 80 would fail that limit, so
             // acceptance shows the clamp to 50 happens first.
             h.flags[21] = 1;
             h.upper[21] = 60.0;  // the clamp comes before the limit check
         },
         0, 0,
         [](kit::Run& h) {
             EXPECT_EQ(h.values[21], 50.0);
             EXPECT_EQ(h.values[26], 10.0);
             EXPECT_NEAR(rs.covariateCentring[0][0], 37.25, 1e-4);  // (0+..+50 + 49*50)/100
             EXPECT_NEAR(rs.covariateCentring[2][1], 50.05, 1e-4);  // (11*10 + 11+..+99)/100
         }},
        {"an estimated value at its limit is accepted",
         [](kit::Run& h) {
             // flags[0] = 1 marks slot 0 as estimated; its value is 0.4, and a range of exactly
             // [0.4, 0.4] passes, so the limits are inclusive.
             h.flags[0] = 1;
             h.lower[0] = 0.4;
             h.upper[0] = 0.4;
         },
         0, 0, Nothing},
        {"an estimated value beyond its limit is rejected",
         [](kit::Run& h) {
             h.flags[0] = 1;
             // 0.3999 lies just below the value 0.4, so the call returns 1.
             h.upper[0] = 0.3999;
         },
         0, 1, Nothing},
        {"a value beyond its limit is not checked when not estimated", [](kit::Run& h) { h.upper[0] = 0.1; }, 0, 0,
         Nothing},
        {"a variance of 0 is rejected", [](kit::Run& h) { h.values[10] = 0.0; }, 0, 1, Nothing},
        {"Pi model: probability 0 is rejected",
         [](kit::Run& h) {
             // Under the Pi model, slots 12 to 14 hold the ascertainment probability and the two
             // thresholds rather than residual correlations; a probability of 0 is rejected even
             // with ordered thresholds 0 and 1.
             rs.ascertainment = vesku::kAscPiModel;
             h.values[12] = 0.0;
             h.values[13] = 0.0;
             h.values[14] = 1.0;
         },
         0, 1, Nothing},
        {"Pi model: probability above 1 is rejected",
         [](kit::Run& h) {
             rs.ascertainment = vesku::kAscPiModel;
             // A probability of 1.01 exceeds 1; the thresholds keep their defaults.
             h.values[12] = 1.01;
         },
         0, 1, Nothing},
        {"Pi model: thresholds in the wrong order are rejected",
         [](kit::Run& h) {
             rs.ascertainment = vesku::kAscPiModel;
             // The low threshold 1.0 exceeds the high threshold 0.9.
             h.values[12] = 0.5;
             h.values[13] = 1.0;
             h.values[14] = 0.9;
         },
         0, 1, Nothing},
        {"Pi model: equal thresholds use the single-threshold probability",
         [](kit::Run& h) {
             rs.ascertainment = vesku::kAscPiModel;
             // With low = high = 1.2, the probability is 0.7 times the tail above 1.2 for each
             // genotype mean 0, 1 and 2; for mean 0 that is 0.7 * (1 - Phi(1.2)), about 0.081.
             h.values[12] = 0.7;
             h.values[13] = h.values[14] = 1.2;
         },
         0, 0,
         [](kit::Run& h) {
             const double m[3] = {0.0, 1.0, 2.0};
             for (int g = 0; g < 3; ++g) {
                 EXPECT_NEAR(h.ctx.model.ascertainProb[g][0], 0.7 * (1 - Phi(1.2 - m[g])), 2e-5);
                 // The complement table stores 1 minus the probability, checked here in column 1.
                 EXPECT_DOUBLE_EQ(h.ctx.model.ascertainComplement[g][1], 1 - h.ctx.model.ascertainProb[g][1]);
             }
             // Slot 14 holds a threshold here, so the sib correlation stays 0.
             EXPECT_EQ(h.ctx.model.sibCorr, 0.0);
         }},
        {"assortative coefficient 0 gives weights 1",
         [](kit::Run&) { rs.assortativeMating = 1; }, 0, 0,
         [](kit::Run& h) {
             // With no coefficient set in slot 11, the exponent is zero for every pair, so all
             // nine weights are 1.
             for (int i = 0; i < 3; ++i)
                 for (int j = 0; j < 3; ++j) EXPECT_EQ(h.ctx.model.matingWeight[i][j], 1.0);
         }},
        {"assortative mating with equal means is rejected",
         [](kit::Run& h) {
             rs.assortativeMating = 1;
             // With all six means equal, the difference of spouse means has variance 0, which
             // leaves no scale W for the weights.
             for (int k = 2; k < 8; ++k) h.values[k] = 1.0;
         },
         0, 1, Nothing},
        {"assortative weight above 100000 is rejected",
         [](kit::Run& h) {
             // A coefficient of -0.99 makes the exponent positive, and an A2A2 mean of 20 makes
             // the differences large, so the weight passes 100000.
             rs.assortativeMating = 1;
             h.values[11] = -0.99;
             h.values[4] = 20.0;
         },
         0, 1, Nothing},
        {"A2A2 frequency below 0 is rejected",
         [](kit::Run& h) {
             // Under arbitrary genotype frequencies, slots 0 and 1 give the A1A1 and A1A2
             // frequencies, and A2A2 is the remainder: 1 - 0.7 - 0.5 = -0.2.
             rs.genotypeDistribution = 1;
             h.values[0] = 0.7;
             h.values[1] = 0.5;
         },
         0, 1, Nothing},
        {"arbitrary genotype frequencies", [](kit::Run& h) {
             // The remainder here is 1 - 0.2 - 0.5 = 0.3.
             rs.genotypeDistribution = 1;
             h.values[0] = 0.2;
             h.values[1] = 0.5;
         },
         0, 0,
         [](kit::Run& h) {
             EXPECT_EQ(h.ctx.model.genotypeFreq[0], 0.2);
             EXPECT_EQ(h.ctx.model.genotypeFreq[1], 0.5);
             EXPECT_NEAR(h.ctx.model.genotypeFreq[2], 0.3, 1e-15);
         }},
        {"mean of A1A1 above that of A2A2 is rejected", [](kit::Run& h) { h.values[2] = 2.5; }, 0, 1, Nothing},
        {"transmission Equal copies t2",
         [](kit::Run& h) {
             // Code -1 copies t2 into t1 and t3, so the A1A1 child of two heterozygotes gets 0.3 *
             // 0.3 = 0.09.
             rs.transmissionCode = -1;
             h.values[28] = 0.3;
         },
         0, 0,
         [](kit::Run& h) {
             EXPECT_EQ(h.values[27], 0.3);
             EXPECT_EQ(h.values[29], 0.3);
             EXPECT_NEAR(h.ctx.model.transmission[1][1][0], 0.09, 1e-15);
         }},
        {"transmission *Arbitrary with t1 = 1, t3 = 0 gives t2 = 0.5",
         [](kit::Run& h) {
             // Code 2 derives t2 from t1, t3 and the A1 frequency p = 0.4, replacing the 0.9; the
             // expected values fit t2 = (p - p^2 t1 - q^2 t3) / (2pq), here (0.4 - 0.16) / 0.48 =
             // 0.5.
             rs.transmissionCode = 2;
             h.values[28] = 0.9;
         },
         1, 0, [](kit::Run& h) { EXPECT_NEAR(h.values[28], 0.5, 1e-15); }},
        {"transmission *Arbitrary out of range is rejected after the first evaluation",
         [](kit::Run& h) {
             // With p = 0.9, t1 = 0 and t3 = 1, the same form gives (0.9 - 0.01) / 0.18, about
             // 4.94, which is outside [0, 1].
             rs.transmissionCode = 2;
             h.values[0] = 0.9;
             h.values[27] = 0.0;
             h.values[29] = 1.0;
         },
         1, 1, Nothing},
        {"transmission *Arbitrary out of range is kept on the first evaluation",
         [](kit::Run& h) {
             rs.transmissionCode = 2;
             h.values[0] = 0.9;
             // The identical setup on evaluation 0 is accepted and keeps the out-of-range t2.
             h.values[27] = 0.0;
             h.values[29] = 1.0;
         },
         0, 0, [](kit::Run& h) { EXPECT_NEAR(h.values[28], 0.8 / 0.18 + 0.5, 1e-12); }},
        {"transmission *Equal gives the A1 frequency",
         [](kit::Run& h) {
             // Code 3 sets every t to the A1 frequency, here 0.1 + 0.4 / 2 = 0.3 from the
             // arbitrary genotype frequencies.
             rs.transmissionCode = 3;
             rs.genotypeDistribution = 1;
             h.values[0] = 0.1;
             h.values[1] = 0.4;
         },
         0, 0,
         [](kit::Run& h) {
             for (int k = 27; k < 30; ++k) EXPECT_NEAR(h.values[k], 0.3, 1e-15);
         }},
        {"transmission Arbitrary rebuilds the table from t1, t2, t3",
         [](kit::Run& h) {
             // Under code 1, each child genotype probability combines the father's and the
             // mother's t values, one t per parental genotype 0, 1 and 2.
             rs.transmissionCode = 1;
             h.values[27] = 0.9, h.values[28] = 0.4, h.values[29] = 0.2;
         },
         0, 0,
         [](kit::Run& h) {
             const double t[3] = {0.9, 0.4, 0.2};
             for (int f = 0; f < 3; ++f)
                 for (int m = 0; m < 3; ++m) {
                     EXPECT_NEAR(h.ctx.model.transmission[f][m][0], t[f] * t[m], 1e-15);
                     EXPECT_NEAR(h.ctx.model.transmission[f][m][1], t[f] + t[m] - 2 * t[f] * t[m], 1e-15);
                     EXPECT_NEAR(h.ctx.model.transmission[f][m][2], (1 - t[f]) * (1 - t[m]), 1e-15);
                 }
         }},
        {"Mendelian code keeps the run's table",
         [](kit::Run& h) { h.values[27] = 0.1; }, 0, 0,
         [](kit::Run& h) {
             // Without a transmission code, the table keeps its Mendelian values: a heterozygote
             // pair gives a heterozygote with 0.5, an A1A1 by A2A2 pair always does, and slot 27
             // is ignored.
             EXPECT_EQ(h.ctx.model.transmission[1][1][1], 0.5);
             EXPECT_EQ(h.ctx.model.transmission[0][2][1], 1.0);
         }},
    };
    for (const MapCase& c : cases) {
        // Each row gets a fresh Run, so a previous row's edits to values, links and flags cannot
        // leak in.
        kit::Run h({Family()}, kit::kPrepared);
        c.setup(h);
        // The count is set after setup because the count, not the flag, decides whether this is a
        // first evaluation.
        rs.evaluationCount = c.evaluation;
        // The row name is streamed so that a failing expectation names its case.
        EXPECT_EQ(vesku::SetSegrParameters(h.ctx, c.evaluation), c.expect) << c.name;
        c.check(h);
    }
}

// The first evaluation is the run's evaluation count 0, whatever flag the caller
// passes: the proband-masked pass of a first evaluation passes -1 and still sets
// the links; a caller passing 0 later in the run does not, and a derived
// *Arbitrary probability out of range is then rejected.
TEST(LibSegrMapping, FirstEvaluationGoesByTheRunCount) {
    {
        kit::Run h({Family()}, kit::kPrepared);
        rs.evaluationCount = 0;
        // Count 0 with flag -1 still counts as a first evaluation, so slots 5 to 7 are linked to
        // slots 2 to 4.
        EXPECT_EQ(vesku::SetSegrParameters(h.ctx, -1), 0);
        for (int k = 5; k < 8; ++k) EXPECT_EQ(h.links[k], k - 3);
    }
    {
        kit::Run h({Family()}, kit::kPrepared);
        // Count 4 with flag 0 sets no links, and the derived t2 of about 4.94 is rejected.
        rs.evaluationCount = 4;
        rs.transmissionCode = 2;
        h.values[0] = 0.9;
        h.values[27] = 0.0;
        h.values[29] = 1.0;  // t2 = 0.8 / 0.18 + 0.5, above 1
        EXPECT_EQ(vesku::SetSegrParameters(h.ctx, 0), 1);
        EXPECT_EQ(h.links[5], -1);
    }
}

TEST(LibSegrMapping, MarkerCodesAllowTheMeansInAnyOrder) {
    kit::Run h({Family()}, kit::kPrepared);
    // Slot 2 at 2.5 puts the A1A1 mean above the A2A2 mean, which SetSegrParameters rejects; model
    // code 7 in the marker form accepts it.
    h.values[2] = 2.5;
    rs.modelCode = 7;
    EXPECT_EQ(vesku::SetMarkerSegrParameters(h.ctx, 0), 0);
    // The marker form keeps the Mendelian table whatever the transmission code.
    rs.transmissionCode = 1;
    rs.evaluationCount = 1;
    h.values[27] = 0.2;  // the MZ twin coefficient in the marker model
    EXPECT_EQ(vesku::SetMarkerSegrParameters(h.ctx, 1), 0);
    EXPECT_EQ(h.ctx.model.transmission[1][1][0], 0.25);
    EXPECT_EQ(h.ctx.model.mzTwinCorr, 0.2);
}

TEST(LibSegrMapping, TwoLocusGenotypeFrequencies) {
    vesku::SegrModelState model;
    // Each row is p, q and D'; the loop checks for nonnegative frequencies summing to 1 and for
    // the locus-1 margins under positive, negative and extreme D'.
    const double cases[][3] = {{0.3, 0.6, 0.0}, {0.3, 0.6, 0.5}, {0.3, 0.6, -0.7}, {0.8, 0.1, 1.0}, {0.5, 0.5, -1.0}};
    for (const auto& c : cases) {
        vesku::TwoLocusGenotypeFrequencies(model, c[0], c[1], c[2]);
        double sum = 0;
        // The table is walked as a whole array; slots 0 to 2 sum to the locus-1 homozygote p^2,
        // and slots 3, 4, 5 and 9 sum to the locus-1 heterozygote.
        for (double f : model.twoLocusFreq) {
            EXPECT_GE(f, -1e-15);
            sum += f;
        }
        EXPECT_NEAR(sum, 1.0, 1e-14) << c[0] << " " << c[1] << " " << c[2];
        // The locus-1 genotype margins are Hardy-Weinberg in p whatever D'.
        const double* t = model.twoLocusFreq;
        const double p = c[0];
        EXPECT_NEAR(t[0] + t[1] + t[2], p * p, 1e-14);
        EXPECT_NEAR(t[3] + t[4] + t[5] + t[9], 2 * p * (1 - p), 1e-14);
    }
    // No disequilibrium: the joint frequencies are products of the margins.
    vesku::TwoLocusGenotypeFrequencies(model, 0.3, 0.6, 0.0);
    // With D' = 0, p = 0.3 and q = 0.6, slot 0 is 0.3^2 * 0.6^2 = 0.0324, and the two
    // double-heterozygote phases together give 0.42 * 0.48.
    EXPECT_NEAR(model.twoLocusFreq[0], 0.09 * 0.36, 1e-15);
    EXPECT_NEAR(model.twoLocusFreq[4] + model.twoLocusFreq[9], 0.42 * 0.48, 1e-15);
    // Complete disequilibrium at p = q = 0.5: only A1B1 and A2B2 haplotypes.
    vesku::TwoLocusGenotypeFrequencies(model, 0.5, 0.5, 1.0);
    // Slot 0 is A1B1 twice, 0.5^2; slot 4, the phase made of A1B1 and A2B2, is 2 * 0.5 * 0.5; slot
    // 9, the other phase, needs A1B2 or A2B1 haplotypes and so is 0.
    EXPECT_NEAR(model.twoLocusFreq[0], 0.25, 1e-15);
    EXPECT_NEAR(model.twoLocusFreq[4], 0.5, 1e-15);
    EXPECT_NEAR(model.twoLocusFreq[9], 0.0, 1e-15);
}

// The Pi-model probability with a threshold drawn uniformly from [low, high]
// against Simpson quadrature of P(Y > t) over the thresholds.
TEST(LibSegrMapping, PiModelProbabilityAgainstQuadrature) {
    kit::Run h({Family()}, kit::kPrepared);
    rs.ascertainment = vesku::kAscPiModel;
    // With the sex effect on, the six means are read as three per sex, and the mean for genotype g
    // and sex s sits at index 3 * s + g.
    rs.sexEffect = 1;
    const double means[6] = {-0.5, 0.8, 1.9, 0.1, 1.2, 2.6};
    for (int k = 0; k < 6; ++k) h.values[2 + k] = means[k];
    h.values[8] = 0.6, h.values[9] = 1.0, h.values[10] = 2.3;
    // Probability 0.8, with the threshold spread from 0.4 to 1.7.
    h.values[12] = 0.8;
    h.values[13] = 0.4;
    h.values[14] = 1.7;
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    for (int g = 0; g < 3; ++g) {
        for (int s = 0; s < 2; ++s) {
            // The variances in slots 8 to 10 are taken per genotype and shared by both sexes.
            const double m = means[3 * s + g], sd = std::sqrt(h.values[8 + g]);
            const int n = 2000;
            const double a = 0.4, b = 1.7, step = (b - a) / n;
            double sum = 0;
            for (int i = 0; i <= n; ++i) {
                // Simpson weights 1, 4, 2, ..., 4, 1 over 2000 equal steps; Simpson's rule needs
                // this even count.
                const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
                sum += w * (1 - Phi((a + i * step - m) / sd));
            }
            // The integral is sum * step / 3; dividing by the width 1.3 turns it into the average
            // over a uniform threshold.
            const double want = 0.8 * sum * step / 3 / (b - a);
            EXPECT_NEAR(h.ctx.model.ascertainProb[g][s], want, 3e-5) << g << " " << s;
        }
    }
}

TEST(LibSegrMapping, IntervalStatisticsOfAmfInt) {
    kit::Pedigree p = kit::NuclearFamily(4);
    const float y[6] = {1.0f, 2.0f, 4.0f, 7.0f, 8.0f, 1e8f};
    // Member 4 has proband code 0 and member 5 has no value; all members share covariate 5, so any
    // clearing shows.
    const int pc[6] = {1, 1, 1, 1, 0, 1};
    for (int i = 0; i < 6; ++i) p.members[i].value = y[i], p.members[i].proband = pc[i], p.members[i].covariate = 5.0f;
    kit::Run h({p}, kit::kPrepared);
    rs.ascertainment = vesku::kAscAmfInt;
    // Pre-filling with 7 lets the check show that the call overwrites every entry, not only member
    // 5's.
    h.ctx.integrationMember.assign(6, 7);
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    // Counted: proband code 1 and measured (1, 2, 4, 7); range 1..7 in thirds
    // with upper edges 3, 5, 7.
    EXPECT_DOUBLE_EQ(h.ctx.model.intervalMean[0], 1.5);
    EXPECT_DOUBLE_EQ(h.ctx.model.intervalMean[1], 4.0);
    EXPECT_DOUBLE_EQ(h.ctx.model.intervalMean[2], 7.0);
    // Values 1 and 2 fall at or below 3, value 4 below 5, and value 7 at 7, giving shares 2/4, 1/4
    // and 1/4.
    EXPECT_DOUBLE_EQ(h.ctx.model.intervalShare[0], 0.5);
    EXPECT_DOUBLE_EQ(h.ctx.model.intervalShare[2], 0.25);
    // ascertainLow is the mean 14 / 4 = 3.5 of the counted values, and ascertainPi is their
    // population standard deviation, sqrt(5.25).
    EXPECT_DOUBLE_EQ(h.ctx.model.ascertainLow, 3.5);
    EXPECT_DOUBLE_EQ(h.ctx.model.ascertainPi, std::sqrt((1 + 4 + 16 + 49 - 14 * 3.5) / 4));
    EXPECT_EQ(h.ctx.model.ascertainHigh, 0.0);
    // The member without a value and with proband code below 2 is integrated
    // over, its covariate cleared in both halves.
    EXPECT_EQ(h.ctx.integrationMember, (std::vector<int32_t>{0, 0, 0, 0, 0, 1}));
    // N is 6, so tdat[11] is member 5's entry in the second half.
    EXPECT_EQ(h.w.tdat[5], 0.0f);
    EXPECT_EQ(h.w.tdat[11], 0.0f);
    // Member 4 has a value, so its covariate stays.
    EXPECT_EQ(h.w.tdat[4], 5.0f);
}

// AMF_PP counts every value of a member with proband code below 2, AMF_PP1 those
// with code 1: the values of the proband-masked copy. Counted on the full copy
// or on the masked copy they are the same; they are taken once, so the
// proband-masked pass (negative flag) of the first evaluation keeps them.
TEST(LibSegrMapping, SubstitutionStatisticsOfAmfPpCountTheMaskedValues) {
    kit::Pedigree p = kit::NuclearFamily(5);
    // AMF_PP counts codes 0 or 1 with a value: 1, 2, 4 and 6 (mean 3.25, variance 14.25 -
    // 10.5625); AMF_PP1 counts code 1 only: 2 and 4 (mean 3, sd 1); values 9 and 30 carry codes 2
    // and 3.
    const float y[7] = {1.0f, 2.0f, 9.0f, 4.0f, 6.0f, 30.0f, 1e8f};
    const int pc[7] = {0, 1, 2, 1, 0, 3, 1};
    for (int i = 0; i < 7; ++i) p.members[i].value = y[i], p.members[i].proband = pc[i];
    struct Row {
        int asc;
        double mean, sd;
    } rows[] = {
        {3, (1 + 2 + 4 + 6) / 4.0, std::sqrt((1 + 4 + 16 + 36) / 4.0 - 3.25 * 3.25)},
        {4, 3.0, 1.0},
    };
    for (const Row& r : rows) {
        for (bool maskedPass : {false, true}) {
            kit::Run h({p}, kit::kPrepared);
            rs.ascertainment = r.asc;
            if (maskedPass) {
                // The masked pass runs directly by pointing both data arrays at the second half,
                // offset N.
                rs.dat = h.w.dat.data() + h.w.N;
                rs.tdat = h.w.tdat.data() + h.w.N;
            }
            ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
            if (!maskedPass) {
                // The second pass over the masked copy, with other values there.
                for (int i = 0; i < h.w.N; ++i) h.w.dat[h.w.N + i] = 50.0f;
                rs.dat = h.w.dat.data() + h.w.N;
                ASSERT_EQ(vesku::SetSegrParameters(h.ctx, -1), 0);
            }
            EXPECT_DOUBLE_EQ(h.ctx.model.ascertainLow, r.mean) << r.asc << " " << maskedPass;
            EXPECT_NEAR(h.ctx.model.ascertainPi, r.sd, 1e-12) << r.asc << " " << maskedPass;
            EXPECT_EQ(h.ctx.model.ascertainHigh, 0.0);
        }
    }
    // The two-trait model computes them once, from the full copy.
    kit::Run h({p}, kit::kPrepared);
    rs.ascertainment = vesku::kAscAmfPP;
    rs.modelCode = 5;
    h.ctx.Open(h.w.P, h.w.N, 2 * h.w.N);
    h.values[38] = h.values[39] = h.values[40] = 1.0;
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    // In the two-trait model all six measured values count, including 9 and 30: 52 / 6.
    EXPECT_DOUBLE_EQ(h.ctx.model.ascertainLow, (1 + 2 + 9 + 4 + 6 + 30) / 6.0);
}

}  // namespace
