// Residual correlation structure: closed forms, the brute-force correlation
// matrix of the test kit, exclusions, twins and the marker model's data edits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/segregation/segr_model.h"
#include "kit/run.h"
#include "kit/oracle.h"

using vesku::rs;

namespace {

constexpr float kMiss = 1e8f;

kit::Pedigree Family(std::vector<float> y) {
    kit::Pedigree p = kit::NuclearFamily(static_cast<int>(y.size()) - 2);
    for (size_t i = 0; i < y.size(); ++i) p.members[i].value = y[i];
    return p;
}

TEST(LibSegrResidual, NoCoefficientsGivePlainFactors) {
    kit::Run h({Family({1, 2, 3, 4}), Family({1, kMiss, 3})}, kit::kPrepared);
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    for (int i = 0; i < h.w.N; ++i) EXPECT_EQ(h.ctx.residualScale[i], std::sqrt(0.5));
    EXPECT_EQ(h.ctx.pedigreeNormalisation[0], 0.0);
    EXPECT_EQ(h.ctx.normalisationSum, 0.0);
}

// Two measured spouses (children unmeasured): C = [[1, r], [r, 1]], so
// det C = 1 - r^2 and (C^-1)_jj = 1 / (1 - r^2).
TEST(LibSegrResidual, SpousePairClosedForm) {
    for (double r : {0.3, -0.6, 0.999999}) {
        kit::Run h({Family({1.0f, 2.0f, kMiss, kMiss})}, kit::kPrepared);
        h.values[12] = r;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0) << r;
        EXPECT_NEAR(h.ctx.pedigreeNormalisation[0], -0.5 * std::log(1 - r * r), 1e-9 * std::fabs(std::log(1 - r * r)));
        EXPECT_NEAR(h.ctx.residualScale[0], std::sqrt(0.5 / (1 - r * r)), 1e-9 * std::sqrt(0.5 / (1 - r * r)));
        EXPECT_EQ(h.ctx.residualScale[2], 99.0);
        EXPECT_EQ(h.ctx.normalisationSum, h.ctx.pedigreeNormalisation[0]);
    }
    // A coefficient of 1 leaves no correlation matrix.
    kit::Run h({Family({1.0f, 2.0f, kMiss, kMiss})}, kit::kPrepared);
    h.values[12] = 1.0;
    EXPECT_EQ(vesku::SetSegrParameters(h.ctx, 0), 1);
}

// The factors and the log-determinant against the kit's own construction of
// the correlation matrix (a different elimination, from the pattern).
TEST(LibSegrResidual, MatchesTheCorrelationMatrixOfTheMeasuredMembers) {
    kit::Pedigree ped = Family({1, 2, kMiss, 4, 5, 6});
    kit::Run h({ped}, kit::kPrepared);
    h.values[12] = 0.2, h.values[13] = 0.35, h.values[14] = -0.15;
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    kit::Model m;
    m.spouse = 0.2, m.parentOffspring = 0.35, m.sib = -0.15;
    for (const auto& mem : ped.members) m.measured.push_back(mem.value < kMiss);
    const kit::Correlation c = kit::BuildCorrelation(ped, m);
    EXPECT_NEAR(h.ctx.pedigreeNormalisation[0], -0.5 * std::log(c.det), 1e-12);
    const int k = static_cast<int>(c.members.size());
    for (int j = 0; j < k; ++j)
        EXPECT_NEAR(h.ctx.residualScale[c.members[j]], std::sqrt(0.5 * c.Cinv[j * k + j]), 1e-12);
    EXPECT_EQ(h.ctx.residualScale[2], 99.0);
}

// Under AMF_PP, AMF_PP1 and AMF_Net a member without a value and with proband
// code below 2 gets a value from the likelihood: it is a measured member of the
// correlation matrix. A proband without a value is not.
TEST(LibSegrResidual, FilledInMembersAreMeasuredUnderTheSubstitutingCorrections) {
    kit::Pedigree ped = Family({1, 2, kMiss, 4, kMiss});
    ped.members[4].proband = 2;
    for (int asc : {vesku::kAscNone, vesku::kAscAmf, vesku::kAscAmfPP, vesku::kAscAmfPP1, vesku::kAscAmfNet}) {
        kit::Run h({ped}, kit::kPrepared);
        rs.ascertainment = asc;
        h.values[12] = 0.2, h.values[13] = 0.35, h.values[14] = -0.15;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0) << asc;
        kit::Model m;
        m.spouse = 0.2, m.parentOffspring = 0.35, m.sib = -0.15;
        m.measured = {true, true, asc >= 3, true, false};
        const kit::Correlation c = kit::BuildCorrelation(ped, m);
        EXPECT_NEAR(h.ctx.pedigreeNormalisation[0], -0.5 * std::log(c.det), 1e-12) << asc;
        const int k = static_cast<int>(c.members.size());
        for (int j = 0; j < k; ++j)
            EXPECT_NEAR(h.ctx.residualScale[c.members[j]], std::sqrt(0.5 * c.Cinv[j * k + j]), 1e-12) << asc;
        EXPECT_EQ(h.ctx.residualScale[4], 99.0) << asc;
        if (asc < 3) {
            EXPECT_EQ(h.ctx.residualScale[2], 99.0);
        }
    }
}

TEST(LibSegrResidual, SingleMeasuredMemberExcludesThePedigreeExceptInTheMarkerModel) {
    {
        kit::Run h({Family({1, kMiss, kMiss}), Family({1, 2, 3})}, kit::kPrepared);
        h.values[14] = 0.2;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
        EXPECT_EQ(h.w.luk[0], 1);
        EXPECT_EQ(h.w.luk[1], 0);
    }
    {
        // A negative flag keeps the pedigree; its one measured member has the
        // plain factor and the pedigree no determinant term.
        kit::Run h({Family({1, kMiss, kMiss}), Family({1, 2, 3})}, kit::kPrepared);
        h.values[14] = 0.2;
        h.ctx.pedigreeNormalisation[0] = 5.0;
        ASSERT_EQ(vesku::SetSegrParameters(h.ctx, -1), 0);
        EXPECT_EQ(h.w.luk[0], 0);
        EXPECT_EQ(h.ctx.residualScale[0], std::sqrt(0.5));
        EXPECT_EQ(h.ctx.pedigreeNormalisation[0], 0.0);
    }
    {
        kit::Run h({Family({1, kMiss, kMiss}), Family({kMiss, kMiss, kMiss})}, kit::kPrepared);
        rs.modelCode = 7;
        h.values[14] = 0.2;
        ASSERT_EQ(vesku::SetMarkerSegrParameters(h.ctx, 0), 0);
        EXPECT_EQ(h.w.luk[0], 0);
        EXPECT_EQ(h.ctx.residualScale[0], std::sqrt(0.5));
        EXPECT_EQ(h.w.luk[1], 1);  // nobody measured
    }
}

// Marker model: sibs with the same positive twin code use the MZ coefficient,
// the same negative code the DZ coefficient, others the sib coefficient.
TEST(LibSegrResidual, TwinPairsUseTheirOwnCoefficients) {
    kit::Pedigree ped = Family({1, 2, 3, 4, 5, 6, 7});
    const std::vector<int> twins{0, 0, 4, 4, -2, -2, 0};
    for (bool flag : {true, false}) {
        kit::Run h({ped}, kit::kPrepared);
        std::vector<int32_t> codes(twins.begin(), twins.end());
        rs.twinCodes = codes.data();
        rs.modelCode = 7;
        rs.modelOption3 = flag ? 1 : 0;
        h.values[12] = 0.1, h.values[13] = 0.12, h.values[14] = 0.08;
        h.values[27] = 0.35, h.values[28] = 0.2;
        ASSERT_EQ(vesku::SetMarkerSegrParameters(h.ctx, 0), 0);
        kit::Model m;
        m.spouse = 0.1, m.parentOffspring = 0.12, m.sib = 0.08, m.mz = 0.35, m.dz = 0.2;
        if (flag) m.twinCode = twins;
        m.measured.assign(7, true);
        const kit::Correlation c = kit::BuildCorrelation(ped, m);
        EXPECT_NEAR(h.ctx.pedigreeNormalisation[0], -0.5 * std::log(c.det), 1e-12) << flag;
        for (int j = 0; j < 7; ++j) EXPECT_NEAR(h.ctx.residualScale[j], std::sqrt(0.5 * c.Cinv[j * 7 + j]), 1e-12);
        rs.twinCodes = nullptr;
    }
}

// Marker analysis code 2, first evaluation: the children of a family whose
// compatible parental pairs include two homozygous parents (or that has none)
// lose their values, and so does every founder.
TEST(LibSegrResidual, MarkerCodeTwoDropsUninformativeValues) {
    kit::Pedigree three;
    auto member = [](int f, int m, int sex, float y) {
        kit::Member x;
        x.father = f, x.mother = m, x.sex = sex, x.value = y;
        return x;
    };
    three.members = {member(0, 0, 1, 1), member(0, 0, 2, 2), member(1, 2, 1, 3), member(1, 2, 2, 4),
                     member(0, 0, 2, 5), member(3, 5, 1, 6), member(3, 5, 2, 7)};
    three.records = {{3, 1, 2, 3, 4}, {-3, 3, 5, 6, 7}};
    kit::Pedigree empty = Family({1, 2, 3});  // its family has no compatible pair

    // Genotypes: 0 = (0, 0), 1 = (0, 1), 2 = (1, 1).
    int32_t alleles[6] = {0, 0, 0, 1, 1, 1};
    int32_t row5[] = {1, 0, 1};        // homozygous with heterozygous: informative
    int32_t row6[] = {2, 1, 1, 0, 2};  // contains two homozygous parents
    int32_t row7[] = {0};
    int32_t* rows[8] = {nullptr, nullptr, nullptr, nullptr, nullptr, row5, row6, row7};
    int32_t first[2] = {5, 7};

    kit::Run h({three, empty}, kit::kPrepared);
    rs.modelCode = 2;
    rs.markerGenotypeAlleles = alleles;
    rs.markerParentPairs = rows;
    rs.markerFirstFamily = first;
    ASSERT_EQ(vesku::SetMarkerSegrParameters(h.ctx, 0), 0);
    const float* y = h.w.dat.data();
    const float want[7] = {kMiss, kMiss, 3, 4, kMiss, kMiss, kMiss};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(y[i], want[i]) << i;
    EXPECT_EQ(h.w.luk[0], 0);
    EXPECT_EQ(h.w.luk[1], 1);  // nothing left measured: excluded on the first evaluation
    EXPECT_EQ(h.ctx.residualScale[0], 99.0);
    EXPECT_EQ(h.ctx.residualScale[2], std::sqrt(0.5));
    rs.markerGenotypeAlleles = nullptr;
    rs.markerParentPairs = nullptr;
    rs.markerFirstFamily = nullptr;
}

// Bivariate path: two members measured on both traits (one value missing) form
// the 2n-row pattern with the cross-trait pairs; compared with the kit's
// inverse and determinant of the same pattern.
TEST(LibSegrResidual, BivariatePatternWithCrossTraitPairs) {
    kit::Pedigree ped = Family({1.0f, 2.0f, 3.0f});
    kit::Run h({ped}, kit::kPrepared);
    std::vector<float> dat2{0.5f, kMiss, 1.5f, kMiss, kMiss, kMiss};
    rs.dat2 = dat2.data();
    rs.modelCode = 5;
    h.ctx.Open(h.w.P, h.w.N, 2 * h.w.N);
    h.values[38] = h.values[39] = h.values[40] = 1.0;
    h.values[12] = 0.1, h.values[13] = 0.25, h.values[14] = 0.0;
    h.values[42] = 0.05, h.values[43] = 0.3, h.values[44] = 0.0;
    h.values[30] = 0.4;
    h.values[32] = 0.0, h.values[33] = 1.0, h.values[34] = 2.0;
    h.values[35] = 0.0, h.values[36] = 1.0, h.values[37] = 2.0;
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);

    // Rows: trait 1 of members 1, 2, 3; trait 2 of members 1, 3.
    const int row[5][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}};
    auto coef = [&](int a, int b) {
        const int ma = row[a][0], mb = row[b][0], ta = row[a][1], tb = row[b][1];
        if (a == b) return 1.0;
        if (ma == mb) return -0.4;
        if (ta != tb) return 0.0;
        const bool spouses = ma + mb == 1;
        return -(spouses ? (ta ? 0.05 : 0.1) : (ta ? 0.3 : 0.25));
    };
    std::vector<double> A(25), S, C(25), Ci;
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b) A[a * 5 + b] = coef(a, b);
    ASSERT_TRUE(kit::Invert(A, 5, S));
    for (int a = 0; a < 5; ++a)
        for (int b = 0; b < 5; ++b) C[a * 5 + b] = S[a * 5 + b] / std::sqrt(S[a * 5 + a] * S[b * 5 + b]);
    ASSERT_TRUE(kit::Invert(C, 5, Ci));
    EXPECT_NEAR(h.ctx.pedigreeNormalisation[0], -0.5 * std::log(kit::Determinant(C, 5)), 1e-12);
    EXPECT_NEAR(h.ctx.residualScale[1], std::sqrt(0.5 * Ci[1 * 5 + 1]), 1e-12);
    EXPECT_NEAR(h.ctx.trait2ResidualScale[2], std::sqrt(0.5 * Ci[4 * 5 + 4]), 1e-12);
    EXPECT_EQ(h.ctx.trait2ResidualScale[1], 99.0);
    rs.dat2 = nullptr;
}

}  // namespace
