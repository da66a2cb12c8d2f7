// The test kit itself: sample layout, record checks, the brute-force
// likelihood against closed forms, and the run harness's registration.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kit/oracle.h"
#include "kit/run.h"
#include "kit/sample.h"
#include "library/interface/runstate.h"

using kit::kMissing;

namespace {

// Parents 1, 2 and children 3, 4, 5 with the given values; one record, pivot -1.
kit::Pedigree FamilyOfFive(float y1, float y2, float y3, float y4, float y5) {
    kit::Pedigree p = kit::NuclearFamily(3);
    const float y[5] = {y1, y2, y3, y4, y5};
    const int sex[5] = {1, 2, 1, 2, 1};
    for (int i = 0; i < 5; ++i) p.members[i].value = y[i], p.members[i].sex = sex[i];
    return p;
}

}  // namespace

TEST(LibKit, SampleArraysAreLaidOutAsTheLibraryReadsThem) {
    kit::Pedigree a = FamilyOfFive(1.0f, 2.0f, 3.0f, kMissing, 5.0f);
    a.members[2].proband = 2;
    a.members[3].proband = 1;
    const kit::Pedigree b = kit::ThreeGenerations({10, 11, 12, 13, 14, 15, 16});
    kit::Pedigree c = kit::TwoMarriages({20, 21, 22, 23, 24});
    c.excluded = true;
    const kit::Sample s = kit::BuildSample({a, b, c});
    EXPECT_EQ(kit::CheckSample(s), "");

    EXPECT_EQ(s.P, 3);
    EXPECT_EQ(s.N, 17);
    EXPECT_EQ(s.ins, (std::vector<int32_t>{3, 0, 5, 12, 17}));
    EXPECT_EQ(s.icvl, (std::vector<int32_t>{3, 0, 7, 19, 29}));
    EXPECT_EQ(s.ncv, (std::vector<int32_t>{5, -1, 1, 2, 3, 4, 5,   //
                                           4, 3, 1, 2, 3, 4,       //
                                           4, -3, 3, 5, 6, 7,      //
                                           3, 1, 1, 2, 4,          //
                                           3, -1, 1, 3, 5}));
    EXPECT_EQ(s.mmm, (std::vector<int32_t>{1, 2, 0, 0, 0, 1, 2, 0, 0, 3, 0, 0, 1, 2, 3, 0, 0}));
    EXPECT_EQ(s.luk, (std::vector<int32_t>{0, 0, 1}));
    // Sexes, then proband codes.
    EXPECT_EQ(s.iProbStat[0], 1);
    EXPECT_EQ(s.iProbStat[1], 2);
    EXPECT_EQ(s.iProbStat[17 + 2], 2);
    EXPECT_EQ(s.iProbStat[17 + 3], 1);
    // The second half masks probands with code 2 and more only.
    EXPECT_EQ(s.dat[2], 3.0f);
    EXPECT_EQ(s.dat[17 + 2], kMissing);
    EXPECT_EQ(s.dat[17 + 3], kMissing);  // missing anyway
    EXPECT_EQ(s.dat[17 + 4], 5.0f);
    EXPECT_EQ(s.tdat[17 + 2], kMissing);
    EXPECT_EQ(s.dat[16], 24.0f);
}

TEST(LibKit, RecordCheckFindsBrokenInvariants) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> records;
    };
    const std::vector<Case> cases = {
        {"last pivot positive", {{3, 1, 2, 3, 4}, {3, 3, 5, 6, 7}}},
        {"negative pivot before the end", {{-3, 1, 2, 3, 4}, {-3, 3, 5, 6, 7}}},
        {"member in two records", {{3, 1, 2, 3, 4, 6}, {-3, 3, 5, 6, 7}}},
        {"member in none", {{3, 1, 2, 3, 4}, {-3, 3, 5, 6}}},
        {"pivot in no later record", {{4, 1, 2, 3, 4}, {-3, 3, 5, 6, 7}}},
    };
    for (const Case& c : cases) {
        kit::Pedigree p = kit::ThreeGenerations({1, 2, 3, 4, 5, 6, 7});
        p.records = c.records;
        EXPECT_NE(kit::CheckSample(kit::BuildSample({p})), "") << c.what;
    }
}

TEST(LibKit, BruteForceAgreesWithClosedForms) {
    const double phi0 = kit::kDensityConstant;                     // the model's density at 0
    const double phi1 = kit::kDensityConstant * std::exp(-0.5);  // at 1

    // One founder, means 0, 1, 2, sd 1, y = 1, p = 0.5.
    kit::Pedigree single;
    single.members.push_back(kit::Member{});
    single.members[0].value = 1.0f;
    single.records = {};
    EXPECT_NEAR(kit::LogLikelihood(single, kit::Model::HardyWeinberg(0.5, 0, 1, 2, 1)),
                std::log(0.5 * phi1 + 0.5 * phi0), 1e-12);

    // Only the child of a trio measured: under Mendelian transmission and
    // Hardy-Weinberg parents the child's genotype has the founder distribution.
    kit::Pedigree trio = kit::NuclearFamily(1);
    trio.members[2].value = 1.0f;
    const kit::Model m = kit::Model::HardyWeinberg(0.3, 0, 1, 2, 1);
    const double f0 = 0.09, f1 = 0.42, f2 = 0.49;
    EXPECT_NEAR(kit::LogLikelihood(trio, m), std::log(f0 * phi1 + f1 * phi0 + f2 * phi1), 1e-12);

    // Parents that always pass A2: the child is A2A2.
    kit::Model allA2 = m;
    const double never[3] = {0.0, 0.0, 0.0};
    allA2.Transmission(never);
    EXPECT_NEAR(kit::LogLikelihood(trio, allA2), std::log(phi1), 1e-12);

    // Equal means and sds: genotypes sum out and the members are independent.
    const kit::Model flat = kit::Model::HardyWeinberg(0.3, 0.5, 0.5, 0.5, 4.0);
    const std::vector<float> y = {1.0f, -0.5f, kMissing, 2.5f, 0.0f, kMissing, 3.0f};
    const kit::Pedigree three = kit::ThreeGenerations(y);
    double expected = 0.0;
    for (float v : y) {
        if (v >= kMissing) continue;
        const double z = (v - 0.5) / 2.0;
        expected += std::log(std::exp(-0.5 * z * z) * phi0 / 2.0);
    }
    EXPECT_NEAR(kit::LogLikelihood(three, flat), expected, 1e-12);

    // A spouse pair with coefficient r: C = [[1, r], [r, 1]] (the pattern
    // [[1, -r], [-r, 1]] inverted and scaled), equal means: a bivariate normal.
    kit::Pedigree couple = kit::NuclearFamily(1);
    couple.members[0].value = 1.0f;
    couple.members[1].value = -0.5f;
    kit::Model corr = kit::Model::HardyWeinberg(0.3, 0, 0, 0, 1);
    corr.spouse = 0.4;
    const double r = 0.4, a = 1.0, b = -0.5;
    const double q = (a * a - 2 * r * a * b + b * b) / (1 - r * r);
    EXPECT_NEAR(kit::LogLikelihood(couple, corr), std::log(phi0 * phi0 / std::sqrt(1 - r * r)) - 0.5 * q, 1e-12);
}

TEST(LibKit, HarnessRegistersTheRunBeforeTheExport) {
    kit::Run run({FamilyOfFive(1, 2, 3, 4, 5)});
    run.model.ascertainment = vesku::kAscPiModel;
    run.covariateMin = 3.0f;
    run.covariateMax = 9.0f;
    run.quadraticCentring = 4.0f;
    bool called = false;
    const int code = run.Export([&] {
        called = true;
        EXPECT_EQ(vesku::rs.ins, run.w.ins.data());
        EXPECT_EQ(vesku::rs.dat, run.w.dat.data());
        EXPECT_EQ(vesku::rs.values, run.values);
        EXPECT_EQ(vesku::rs.estimateFlags, run.flags);
        EXPECT_EQ(vesku::rs.ascertainment, 2);
        EXPECT_EQ(vesku::rs.covariateMin, 3.0f);
        EXPECT_EQ(vesku::rs.covariateMax, 9.0f);
        EXPECT_EQ(vesku::rs.quadraticCentring, 4.0f);
        EXPECT_EQ(vesku::rs.missingCode, kMissing);
        EXPECT_EQ(vesku::rs.stdErrorOut, run.se);
        EXPECT_EQ(vesku::rs.errorCorrelationOut, run.corr);
        return 7;
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(code, 7);
}
