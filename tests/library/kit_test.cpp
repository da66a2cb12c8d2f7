// The test kit itself: fixture arrays, record checks, brute-force likelihood
// and the setter harness.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brute_force.h"
#include "library/interface/runstate.h"
#include "pedigree_kit.h"
#include "run_harness.h"

using kit::kMissing;

TEST(LibKit, SampleArraysAreLaidOutAsTheLibraryReadsThem) {
    kit::Pedigree a = kit::NuclearFamily(1.0f, 2.0f, 3.0f, kMissing, 5.0f);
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
        std::vector<kit::Family> families;
    };
    const std::vector<Case> cases = {
        {"last pivot positive", {kit::Family{3, 1, 2, {3, 4}}, kit::Family{3, 3, 5, {6, 7}}}},
        {"negative pivot before the end",
         {kit::Family{-3, 1, 2, {3, 4}}, kit::Family{-3, 3, 5, {6, 7}}}},
        {"member in two records", {kit::Family{3, 1, 2, {3, 4, 6}}, kit::Family{-3, 3, 5, {6, 7}}}},
        {"member in none", {kit::Family{3, 1, 2, {3, 4}}, kit::Family{-3, 3, 5, {6}}}},
        {"pivot in no later record", {kit::Family{4, 1, 2, {3, 4}}, kit::Family{-3, 3, 5, {6, 7}}}},
    };
    for (const Case& c : cases) {
        kit::Pedigree p = kit::ThreeGenerations({1, 2, 3, 4, 5, 6, 7});
        p.families = c.families;
        EXPECT_NE(kit::CheckSample(kit::BuildSample({p})), "") << c.what;
    }
}

TEST(LibKit, BruteForceAgreesWithClosedForms) {
    const double phi0 = 0.3989422804014327;  // standard normal density at 0
    const double phi1 = 0.2419707245191434;  // at 1

    // One founder, means 0, 1, 2, sd 1, y = 1, p = 0.5.
    kit::GenotypeModel m;
    kit::SetMendelian(m);
    kit::SetHardyWeinberg(m, 0.5);
    m.mean[0] = 0.0;
    m.mean[1] = 1.0;
    m.mean[2] = 2.0;
    kit::Pedigree single;
    single.members.push_back(kit::Member{});
    single.members[0].trait = 1.0f;
    EXPECT_NEAR(kit::BruteForceLogLikelihood(single, m), std::log(0.5 * phi1 + 0.5 * phi0), 1e-12);

    // Only the child of a trio measured: under Mendelian transmission and
    // Hardy-Weinberg parents the child's genotype has the founder distribution.
    kit::Pedigree trio = kit::NuclearFamily(kMissing, kMissing, 1.0f, kMissing, kMissing);
    trio.members.resize(3);
    trio.families[0].children = {3};
    kit::SetHardyWeinberg(m, 0.3);
    const double f0 = 0.09, f1 = 0.42, f2 = 0.49;
    EXPECT_NEAR(kit::BruteForceLogLikelihood(trio, m), std::log(f0 * phi1 + f1 * phi0 + f2 * phi1),
                1e-12);

    // Parents that always pass A2: the child is A2A2.
    kit::GenotypeModel allA2 = m;
    for (auto& a : allA2.transmission)
        for (auto& b : a) {
            b[0] = 0.0;
            b[1] = 0.0;
            b[2] = 1.0;
        }
    EXPECT_NEAR(kit::BruteForceLogLikelihood(trio, allA2), std::log(phi1), 1e-12);

    // Equal means and sds: genotypes sum out and the members are independent.
    kit::GenotypeModel flat = m;
    for (int g = 0; g < 3; ++g) {
        flat.mean[g] = 0.5;
        flat.sd[g] = 2.0;
    }
    const std::vector<float> y = {1.0f, -0.5f, kMissing, 2.5f, 0.0f, kMissing, 3.0f};
    const kit::Pedigree three = kit::ThreeGenerations(y);
    double expected = 0.0;
    for (float v : y) {
        if (v >= kMissing) continue;
        const double z = (v - 0.5) / 2.0;
        expected += std::log(std::exp(-0.5 * z * z) * phi0 / 2.0);
    }
    EXPECT_NEAR(kit::BruteForceLogLikelihood(three, flat), expected, 1e-12);
}

TEST(LibKit, HarnessRegistersTheRunBeforeTheExport) {
    kit::RunSetup run(30);
    run.sample = kit::BuildSample({kit::NuclearFamily(1, 2, 3, 4, 5)});
    run.model.modelCode = 0;
    run.model.ascertainment = 2;
    run.covariates.minimum = 3.0f;
    run.covariates.maximum = 9.0f;
    run.covariates.variance = 4.0f;
    run.withErrors = true;
    bool called = false;
    const int code = kit::RunExport(run, [&] {
        called = true;
        EXPECT_EQ(vesku::rs.ins, run.sample.ins.data());
        EXPECT_EQ(vesku::rs.dat, run.sample.dat.data());
        EXPECT_EQ(vesku::rs.values, run.values.data());
        EXPECT_EQ(vesku::rs.estimateFlags, run.flags.data());
        EXPECT_EQ(vesku::rs.ascertainment, 2);
        EXPECT_EQ(vesku::rs.covariateMin, 3.0f);
        EXPECT_EQ(vesku::rs.covariateMax, 9.0f);
        EXPECT_EQ(vesku::rs.quadraticCentring, 4.0f);
        EXPECT_EQ(vesku::rs.missingCode, kMissing);
        EXPECT_EQ(vesku::rs.stdErrorOut, run.stdErrors.data());
        EXPECT_EQ(vesku::rs.errorCorrelationOut, run.correlations.data());
        return 7;
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(code, 7);
}
