// Genotype means under the covariate types, the table exponential and the
// two-locus transmission probability.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "library/segregation/segr_model.h"
#include "kit/run.h"

using vesku::rs;

namespace {

TEST(LibSegrGenotypeMean, CovariateTypes) {
    kit::Run h({kit::NuclearFamily(1)}, kit::kPrepared);
    h.values[3] = 1.5;  // male A1A2
    h.values[6] = 2.5;  // female A1A2
    h.ctx.model.covSlope[1][0] = 0.4;
    h.ctx.model.covBreak[1][0] = 6.0;
    rs.covariateCentring[1][0] = 2.0f;
    rs.quadraticCentring = 3.0f;
    struct Row {
        int type;
        float x;
        double want;
    } rows[] = {
        {0, 9.0f, 1.5},
        {1, 5.0f, 1.5 + 0.4 * 3.0},
        {2, 5.0f, 1.5 + 0.4 * 3.0 + 6.0 * (9.0 - 3.0)},
        {3, 4.0f, 1.5 + 0.4 * 2.0},  // below the break point: linear
        {3, 6.0f, 1.5 + 0.4 * 4.0},  // at the break point: still linear
        {3, 9.0f, 1.5 + 0.4 * 4.0},  // above: constant
        {4, 9.0f, 1.5 + 0.4 * 7.0},  // above the break point: linear
        {4, 6.0f, 1.5 + 0.4 * 4.0},  // at it: linear
        {4, 1.0f, 1.5 + 0.4 * 4.0},  // below: constant
    };
    for (const Row& r : rows) {
        rs.covariateType[0] = r.type;
        EXPECT_DOUBLE_EQ(vesku::GenotypeMean(h.ctx.model, 2, r.x, 1), r.want) << r.type << " " << r.x;
    }
    // Without a sex effect a female reads the male entries; with it her own.
    rs.covariateType[0] = 0;
    rs.covariateType[1] = 0;
    EXPECT_EQ(vesku::GenotypeMean(h.ctx.model, 2, 0.0f, 2), 1.5);
    rs.sexEffect = 1;
    EXPECT_EQ(vesku::GenotypeMean(h.ctx.model, 2, 0.0f, 2), 2.5);
    EXPECT_EQ(vesku::GenotypeMean(h.ctx.model, 2, 0.0f, 1), 1.5);
}

TEST(LibSegrGenotypeMean, SecondTrait) {
    kit::Run h({kit::NuclearFamily(1)}, kit::kPrepared);
    h.values[33] = 3.0;
    h.values[36] = 4.0;
    h.ctx.model.trait2CovSlope[1][1] = -0.5;
    rs.trait2CovariateCentring[1][1] = 1.0f;
    rs.modelOption4 = 1;  // females linear
    EXPECT_EQ(vesku::Trait2GenotypeMean(h.ctx.model, 2, 5.0f, 2), 3.0);  // no sex effect: male slots, type of males (0)
    rs.modelOption2 = 1;
    EXPECT_DOUBLE_EQ(vesku::Trait2GenotypeMean(h.ctx.model, 2, 5.0f, 2), 4.0 - 0.5 * 4.0);
}

TEST(LibSegrTableExp, AgreesWithExpWithinItsAccuracy) {
    const vesku::ExpTables tables;
    for (double x = -60.0; x <= 60.0; x += 0.0371) {
        const double want = std::exp(x);
        EXPECT_NEAR(tables.Exp(x), want, 2e-5 * want) << x;
    }
    EXPECT_EQ(tables.Exp(0.0), 1.0);
    // -1: e^-2 from the integer table times e from the fraction table.
    EXPECT_NEAR(tables.Exp(-1.0), std::exp(-1.0), 1e-15);
    EXPECT_NEAR(tables.Exp(45.3), std::exp(45.3), 2e-5 * std::exp(45.3));
    EXPECT_DOUBLE_EQ(tables.Exp(45.3), 1.0 / tables.Exp(-45.3));
}

// Arguments whose exponential is beyond double precision return at once
// (the step loop would otherwise run |x| / 20 times).
TEST(LibSegrTableExp, HugeArgumentsReturnAtOnce) {
    const vesku::ExpTables tables;
    EXPECT_EQ(tables.Exp(-1e300), 0.0);
    EXPECT_EQ(tables.Exp(1e300), std::numeric_limits<double>::infinity());
    EXPECT_EQ(tables.Exp(-800.0), 0.0);
    EXPECT_TRUE(std::isnan(tables.Exp(std::nan(""))));
    EXPECT_NEAR(tables.Exp(-700.0), std::exp(-700.0), 2e-5 * std::exp(-700.0));
}

// Child record probability by enumerating the gametes of both parents: a
// parent with haplotypes (a1 b1), (a2 b2) gives each of them with (1 - theta)/2
// and each recombinant (a1 b2), (a2 b1) with theta/2.
double ByGametes(const vesku::HaplotypePair& x, const vesku::HaplotypePair& y, const vesku::HaplotypePair& c,
                 double theta) {
    struct G {
        int a, b;
        double p;
    };
    auto gametes = [theta](const vesku::HaplotypePair& h, G out[4]) {
        out[0] = {h.a1, h.b1, (1 - theta) / 2};
        out[1] = {h.a2, h.b2, (1 - theta) / 2};
        out[2] = {h.a1, h.b2, theta / 2};
        out[3] = {h.a2, h.b1, theta / 2};
    };
    G gx[4], gy[4];
    gametes(x, gx);
    gametes(y, gy);
    double sum = 0;
    for (const G& u : gx)
        for (const G& v : gy) {
            const bool direct = u.a == c.a1 && u.b == c.b1 && v.a == c.a2 && v.b == c.b2;
            const bool reverse = u.a == c.a2 && u.b == c.b2 && v.a == c.a1 && v.b == c.b1;
            if (direct || reverse) sum += u.p * v.p;
        }
    return sum;
}

TEST(LibSegrTwoLocus, TransmissionAgainstGameteEnumeration) {
    vesku::HaplotypePair first, second, child;
    using vesku::FillTwoLocusHaplotypes;
    // Worked example: parents A1B1/A1B1 and A1B1/A2B2, child A1B1/A1B1.
    FillTwoLocusHaplotypes(1, 1, 0, first);
    FillTwoLocusHaplotypes(2, 2, 0, second);
    FillTwoLocusHaplotypes(1, 1, 0, child);
    EXPECT_DOUBLE_EQ(vesku::TwoLocusTransmission(first, second, child, 0.1), 0.45);

    for (double theta : {0.0, 0.13, 0.5}) {
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y) {
                // Records 0..8 are (a, b) with phase 0, record 9 the repulsion phase.
                auto fill = [](int r, vesku::HaplotypePair& out) {
                    if (r == 9)
                        FillTwoLocusHaplotypes(2, 2, 1, out);
                    else
                        FillTwoLocusHaplotypes(r / 3 + 1, r % 3 + 1, 0, out);
                };
                fill(x, first);
                fill(y, second);
                double total = 0;
                for (int c = 0; c < 10; ++c) {
                    fill(c, child);
                    const double p = vesku::TwoLocusTransmission(first, second, child, theta);
                    EXPECT_NEAR(p,
                                ByGametes(first, second, child,
                                          theta),
                                1e-15)
                        << theta << " " << x << " " << y << " " << c;
                    total += p;
                }
                EXPECT_NEAR(total, 1.0, 1e-14);
            }
    }
    // Coupling double heterozygote, no recombination: never A1B2 or A2B1.
    FillTwoLocusHaplotypes(2, 2, 0, first);
    FillTwoLocusHaplotypes(3, 1, 0, second);  // A2B1/A2B1
    FillTwoLocusHaplotypes(2, 1, 0, child);          // A1B1/A2B1
    EXPECT_DOUBLE_EQ(vesku::TwoLocusTransmission(first, second, child, 0.0), 0.5);
    FillTwoLocusHaplotypes(3, 2, 0, child);  // A2B1/A2B2
    EXPECT_DOUBLE_EQ(vesku::TwoLocusTransmission(first, second, child, 0.0), 0.5);
    FillTwoLocusHaplotypes(2, 2, 1, child);  // A2B1/A1B2 needs A1B2 from the first parent
    EXPECT_EQ(vesku::TwoLocusTransmission(first, second, child, 0.0), 0.0);
}

}  // namespace

namespace {

// A pedigree whose configurations have no weight left (assortative mating with
// a coefficient near 1 and no pair of equal means) gives -1.0 and the dump of
// its last family.
TEST(LibSegrPeelPedigree, VanishingTotalGivesMinusOneAndTheDump) {
    kit::Pedigree ped = kit::NuclearFamily(1);
    kit::Run h({ped}, kit::kPrepared);
    rs.assortativeMating = 1;
    rs.sexEffect = 1;
    h.values[5] = 0.5, h.values[6] = 1.5, h.values[7] = 2.5;
    h.values[11] = 0.999999;
    ASSERT_EQ(vesku::SetSegrParameters(h.ctx, 0), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(h.Peel(0), -1.0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string z = "  0.000000e+000";
    EXPECT_EQ(out, "POI=  1  S=" + z + "  XX[0][  1]=" + z + "XX[1][  1]=" + z + "  XX[2][  1]=" + z + "\n" +
                       "FP0=" + z + "  FP1=" + z + "  SPO[0]=" + z + "SPO[1]=" + z + "  SPO[2]=" + z + "\n" +
                       "MF=    1  N1=    1  N2=    2\nNOF[  1]=  3");
}

}  // namespace
