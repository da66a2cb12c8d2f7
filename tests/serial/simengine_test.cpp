// The simulation engine's set-up tables, its random stream and its residual model, checked
// against values derived here by hand or recomputed from an independent copy of the
// generator.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "framework/core/crand.h"
#include "framework/core/missing.h"
#include "simengine_fixture.h"

using orv::CSimEngine;
using simtest::Lcg;
using simtest::SimSample;

// ---------------------------------------------------------------- SimEngineSetup

TEST(SimEngineSetup, AlleleFrequenciesFromModesAndGenes) {
    CSimEngine e;
    simtest::PlainModel(e);
    e.nSimAlleles[2] = 3;
    e.nSimFreqMode[2] = 1;  // rising 1 : 2 : 3
    e.nSimAlleles[3] = 5;   // equal
    e.nSimAlleles[4] = 4;
    e.nSimFreqMode[4] = 1;  // 1 : 2 : 3 : 4 over 10
    e.nGeneLocus[0] = 0;
    e.nGeneLocus[1] = 5;
    e.GeneAlleleFreq[0] = 0.3;
    e.GeneAlleleFreq[1] = 0.8;
    e.SetupAlleleFrequencies();
    EXPECT_DOUBLE_EQ(e.SimAlleleFreq[0][2], 1.0 / 6);
    EXPECT_DOUBLE_EQ(e.SimAlleleFreq[1][2], 2.0 / 6);
    EXPECT_DOUBLE_EQ(e.SimAlleleFreq[2][2], 3.0 / 6);
    for (int j = 0; j < 5; ++j) EXPECT_DOUBLE_EQ(e.SimAlleleFreq[j][3], 0.2);
    for (int j = 0; j < 4; ++j) EXPECT_DOUBLE_EQ(e.SimAlleleFreq[j][4], (j + 1) / 10.0);
    EXPECT_DOUBLE_EQ(e.SimAlleleFreq[0][0], 0.3);
    EXPECT_DOUBLE_EQ(e.SimAlleleFreq[1][0], 0.7);
    EXPECT_DOUBLE_EQ(e.SimAlleleFreq[0][5], 0.8);
    EXPECT_NEAR(e.SimAlleleFreq[1][5], 0.2, 1e-15);
    EXPECT_DOUBLE_EQ(e.SimAlleleFreq[0][1], 0.5);

    // The marker-file writer's "same frequencies": every locus takes gene 0's.
    e.bSimSameFreq = 1;
    e.SetupAlleleFrequencies();
    for (int l = 0; l < 6; ++l) EXPECT_DOUBLE_EQ(e.SimAlleleFreq[0][l], 0.3) << l;
}

// Haplotype table of a diallelic T (allele 0 at p) and a diallelic L (allele 0 at f) with
// D' on L's allele 0 only; the expected cells are worked out here from the bound of D.
TEST(SimEngineSetup, HaplotypesFollowDPrimeWithinItsBounds) {
    struct Case {
        double p, f, dprime;
    };
    for (const Case c : {Case{0.5, 0.5, 1.0}, Case{0.3, 0.4, -0.5}, Case{0.3, 0.4, 0.5}, Case{0.2, 0.7, -1.0},
                         Case{0.6, 0.1, 1.0}, Case{0.45, 0.35, 0.0}}) {
        CSimEngine e;
        simtest::PlainModel(e);
        e.SimAlleleFreq[0][0] = c.p;
        e.SimAlleleFreq[1][0] = 1 - c.p;
        e.SimAlleleFreq[0][1] = c.f;
        e.SimAlleleFreq[1][1] = 1 - c.f;
        e.DPrime[0] = c.dprime;
        e.SetupHaplotypesAndEffects();
        // D = h(T0, L0) - p f is bounded by p f and (1-p)(1-f) below 0, by (1-p) f and p (1-f) above.
        const double bound = c.dprime <= 0 ? std::min(c.p * c.f, (1 - c.p) * (1 - c.f))
                                           : std::min((1 - c.p) * c.f, c.p * (1 - c.f));
        const double D = bound * c.dprime;
        // Cells t * 2 + j: (T0,L0), (T0,L1), (T1,L0), (T1,L1); both margins are kept.
        const double expect[4] = {c.p * c.f + D, c.p * (1 - c.f) - D, (1 - c.p) * c.f - D, (1 - c.p) * (1 - c.f) + D};
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(e.HaploFreq[k], expect[k], 1e-15) << c.p << " " << c.f << " " << c.dprime;
        for (int k = 0; k < 4; ++k) EXPECT_GE(e.HaploFreq[k], -1e-15);
    }
    CSimEngine e;
    simtest::PlainModel(e);
    e.DPrime[0] = 1.0;
    e.SetupHaplotypesAndEffects();
    EXPECT_DOUBLE_EQ(e.HaploFreq[0], 0.5);
    EXPECT_DOUBLE_EQ(e.HaploFreq[1], 0.0);
    EXPECT_DOUBLE_EQ(e.HaploFreq[2], 0.0);
    EXPECT_DOUBLE_EQ(e.HaploFreq[3], 0.5);
}

TEST(SimEngineSetup, EquilibriumGivesProductsAndHardyWeinbergClasses) {
    CSimEngine e;
    simtest::PlainModel(e);
    const double p = 0.3;
    const double f[3] = {0.2, 0.5, 0.3};
    e.nSimAlleles[1] = 3;
    e.SimAlleleFreq[0][0] = p;
    e.SimAlleleFreq[1][0] = 1 - p;
    for (int j = 0; j < 3; ++j) e.SimAlleleFreq[j][1] = f[j];
    e.nGeneLocus[0] = 0;  // gene 0 at T
    e.nGeneLocus[1] = 3;  // gene 1 elsewhere: Hardy-Weinberg from its locus
    e.SimAlleleFreq[0][3] = 0.9;
    e.SimAlleleFreq[1][3] = 0.1;
    e.SetupHaplotypesAndEffects();
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(e.HaploFreq[j], p * f[j], 1e-15);
        EXPECT_NEAR(e.HaploFreq[3 + j], (1 - p) * f[j], 1e-15);
    }
    EXPECT_NEAR(e.GenotypeFreq[0][0], p * p, 1e-14);
    EXPECT_NEAR(e.GenotypeFreq[0][1], 2 * p * (1 - p), 1e-14);
    EXPECT_NEAR(e.GenotypeFreq[0][2], (1 - p) * (1 - p), 1e-14);
    EXPECT_NEAR(e.GenotypeFreq[1][0], 0.81, 1e-14);
    EXPECT_NEAR(e.GenotypeFreq[1][1], 0.18, 1e-14);
    EXPECT_NEAR(e.GenotypeFreq[1][2], 0.01, 1e-14);
}

// With heritabilities (0.3, 0.5) gene 0 explains 0.3 of the unit variance and gene 1
// (1 - 0.3) * 0.5 = 0.35, leaving residual variance 0.35.
TEST(SimEngineSetup, EffectsAreScaledToTheirShareOfVariance) {
    CSimEngine e;
    simtest::PlainModel(e);
    e.nGeneLocus[0] = 0;
    e.nGeneLocus[1] = 2;
    e.GeneHerit[0] = 0.3;
    e.GeneHerit[1] = 0.5;
    e.GeneDominance[0] = 0.4;
    e.GeneDominance[1] = -0.2;
    e.GeneAlleleFreq[0] = 0.3;
    e.GeneAlleleFreq[1] = 0.6;
    e.SetupAlleleFrequencies();
    e.SetupHaplotypesAndEffects();
    // Hardy-Weinberg class frequencies of both genes (no disequilibrium), by hand.
    auto variance = [&](int k, double q) {
        const double fr[3] = {q * q, 2 * q * (1 - q), (1 - q) * (1 - q)};
        double m = 0, m2 = 0;
        for (int c = 0; c < 3; ++c) {
            m += fr[c] * e.GenotypeEffect[k][c];
            m2 += fr[c] * e.GenotypeEffect[k][c] * e.GenotypeEffect[k][c];
        }
        EXPECT_NEAR(m, 0.0, 1e-14);
        return m2 - m * m;
    };
    EXPECT_NEAR(variance(0, 0.3), 0.3, 1e-12);
    EXPECT_NEAR(variance(1, 0.6), 0.35, 1e-12);
    EXPECT_NEAR(e.ResidSD1, std::sqrt(0.35), 1e-15);
    // The dominance sets the heterozygote between the homozygotes: (d + 1) / 2 of the way.
    EXPECT_NEAR((e.GenotypeEffect[0][1] - e.GenotypeEffect[0][0]) / (e.GenotypeEffect[0][2] - e.GenotypeEffect[0][0]),
                (0.4 + 1) / 2, 1e-12);

    // The second trait's pair takes its own heritabilities.
    e.nGeneLocus[2] = 3;
    e.SimAlleleFreq[0][3] = 0.5;
    e.SimAlleleFreq[1][3] = 0.5;
    e.GeneHerit[2] = 0.6;
    e.GeneDominance[2] = 0.0;
    e.SetupTraitGeneEffects(2);
    EXPECT_NEAR(variance(2, 0.5), 0.6, 1e-12);
    EXPECT_NEAR(e.GenotypeEffect[2][1], 0.0, 1e-15);
}

TEST(SimEngineSetup, DegenerateGenesKeepTheirRawOrZeroEffects) {
    CSimEngine e;
    simtest::PlainModel(e);
    e.nGeneLocus[0] = 0;
    e.nGeneLocus[1] = 2;
    e.GeneHerit[0] = 0.0;  // scaled by 0
    e.GeneHerit[1] = 0.5;
    e.GeneDominance[1] = 0.25;
    e.GeneAlleleFreq[0] = 0.4;
    e.GeneAlleleFreq[1] = 1.0;  // one class only: no spread to scale
    e.SetupAlleleFrequencies();
    e.SetupHaplotypesAndEffects();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(e.GenotypeEffect[0][c], 0.0);
    EXPECT_EQ(e.GenotypeEffect[1][0], -1.0);
    EXPECT_EQ(e.GenotypeEffect[1][1], 0.25);
    EXPECT_EQ(e.GenotypeEffect[1][2], 1.0);
    EXPECT_NEAR(e.ResidSD1, std::sqrt(0.5), 1e-15);
}

TEST(SimEngineSetup, GenotypeClassesCountAlleleOne) {
    const int expect[6] = {-1, 0, 1, 1, 2, -1};
    for (int code = 0; code <= 5; ++code) EXPECT_EQ(CSimEngine::GenotypeClass(code), expect[code]) << code;
}

// ---------------------------------------------------------------- SimEngineStream

TEST(SimEngineStream, NormalDeviateIsTheRuntimeStream) {
    orv::CrtSrand(12345u);
    Lcg g(12345u);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(CSimEngine::NormalDeviate(), g.Normal());
}

TEST(SimEngineStream, FounderAllelesFollowTheCumulativeFrequencies) {
    SimSample x(kit::NuclearFamily(1), 1);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nLdTraitLocus = 3;
    e.nLdMarkerLocus = 2;
    e.nSimAlleles[2] = 3;
    e.nSimAlleles[4] = 4;
    const double f2[3] = {0.2, 0.3, 0.5}, f4[4] = {0.1, 0.2, 0.3, 0.4};
    for (int j = 0; j < 3; ++j) e.SimAlleleFreq[j][2] = f2[j];
    for (int j = 0; j < 4; ++j) e.SimAlleleFreq[j][4] = f4[j];
    const double h[6] = {0.05, 0.1, 0.15, 0.15, 0.2, 0.35};  // (T0,L0..2), (T1,L0..2)
    for (int k = 0; k < 6; ++k) e.HaploFreq[k] = h[k];
    auto pick = [](double u, const double* f, int n) {
        double c = 0;
        for (int j = 0; j < n; ++j) {
            c += f[j];
            if (u <= c) return j;
        }
        return n - 1;
    };
    const double half[2] = {0.5, 0.5};
    for (uint32_t seed : {1u, 77u, 4242u}) {
        orv::CrtSrand(seed);
        Lcg g(seed);
        e.DrawFounderGenotypes(0);
        // Loci 0, 1, 4, 5 in order, two alleles each, then the two T-L haplotypes.
        int expectCode[6];
        for (int l : {0, 1, 4, 5}) {
            const int n = l == 4 ? 4 : 2;
            const double* f = l == 4 ? f4 : half;
            const int a1 = pick(g.U(), f, n), a2 = pick(g.U(), f, n);
            expectCode[l] = a1 * n + a2 + 1;
        }
        const int c1 = pick(g.U(), h, 6), c2 = pick(g.U(), h, 6);
        expectCode[3] = (c1 / 3) * 2 + (c2 / 3) + 1;
        expectCode[2] = (c1 % 3) * 3 + (c2 % 3) + 1;
        for (int l = 0; l < 6; ++l) EXPECT_EQ(x.geno[l][0], expectCode[l]) << "seed " << seed << " locus " << l;
        EXPECT_EQ(orv::CrtRand(), g.Next());  // nothing else was drawn
    }
}

TEST(SimEngineStream, ChildTakesTheStrandOfEachSwitchAndTheFathersAlleleFirst) {
    SimSample x(kit::NuclearFamily(1), 1);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nSimAlleles[2] = 4;
    const double theta[6] = {0.5, 0.1, 0.3, 0.0, 1.0, 0.45};
    for (int l = 0; l < 6; ++l) e.SimTheta[l] = theta[l];
    e.nGeneLocus[0] = 0;
    // Parents' first alleles then second alleles of loci 0-5.
    const int32_t father[12] = {0, 0, 3, 1, 0, 1, /**/ 1, 1, 2, 0, 1, 1};
    const int32_t mother[12] = {1, 0, 0, 1, 1, 0, /**/ 0, 1, 1, 0, 0, 1};
    for (uint32_t seed : {3u, 99u, 2024u, 65535u}) {
        orv::CrtSrand(seed);
        Lcg g(seed);
        e.nRecombCount[0] = e.nRecombCount[1] = e.nRecombCount[2] = e.nRecombCount[3] = e.nRecombCount[4] =
            e.nRecombCount[5] = 0;
        e.nHetTransmit = e.nHetTransmitA1 = 0;
        e.DropGenes(2, father, mother);
        int strand = 0, switches[6] = {}, het = 0, hetA1 = 0, got[2][6];
        const int32_t* par[2] = {father, mother};
        for (int p = 0; p < 2; ++p)
            for (int l = 0; l < 6; ++l) {
                if (g.U() < theta[l]) {
                    strand ^= 1;
                    ++switches[l];
                }
                got[p][l] = par[p][strand * 6 + l];
                if (l == 0 && par[p][0] != par[p][6]) {
                    ++het;
                    hetA1 += got[p][0] == 0;
                }
            }
        for (int l = 0; l < 6; ++l) {
            const int n = e.nSimAlleles[l];
            EXPECT_EQ(x.geno[l][2], got[0][l] * n + got[1][l] + 1) << seed << " " << l;
            EXPECT_EQ(e.nRecombCount[l], switches[l]);
        }
        EXPECT_EQ(e.nRecombCount[4], 2);  // theta 1 always switches
        EXPECT_EQ(e.nRecombCount[3], 0);
        EXPECT_EQ(e.nHetTransmit, het);
        EXPECT_EQ(e.nHetTransmitA1, hetA1);
    }
}

TEST(SimEngineStream, HomozygousParentsGiveOneChildGenotype) {
    SimSample x(kit::NuclearFamily(1), 1);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nSimAlleles[3] = 5;
    const int32_t father[12] = {1, 0, 1, 4, 0, 1, 1, 0, 1, 4, 0, 1};
    const int32_t mother[12] = {0, 0, 1, 2, 1, 1, 0, 0, 1, 2, 1, 1};
    int switches = 0;
    orv::CrtSrand(5u);
    for (int k = 0; k < 200; ++k) {
        e.DropGenes(2, father, mother);
        EXPECT_EQ(x.geno[0][2], 1 * 2 + 0 + 1);
        EXPECT_EQ(x.geno[3][2], 4 * 5 + 2 + 1);
        EXPECT_EQ(x.geno[4][2], 0 * 2 + 1 + 1);
    }
    for (int l = 0; l < 6; ++l) switches += e.nRecombCount[l];
    // Every switch drawn is counted: about half of 2400 meioses' loci.
    EXPECT_GT(switches, 1000);
    EXPECT_LT(switches, 1400);
}

TEST(SimEngineStream, FatherResidualIsHisScaledDeviate) {
    SimSample x(kit::NuclearFamily(1), 1);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.ParentOffCorr = 0.3;
    e.ResidSD1 = 0.7;
    orv::CrtSrand(31u);
    ASSERT_EQ(x.Pedigree(0), 1);
    // Two founders of ten draws each (four single loci, two haplotypes), one child of twelve.
    Lcg g(31u);
    g.Skip(2 * 10 + 12);
    const double z0 = g.Normal();
    EXPECT_EQ(x.t1[0], static_cast<float>(z0 * 0.7));
}

TEST(SimEngineStream, OneSeedGivesTheSameSampleTwice) {
    auto run = [](uint32_t seed) {
        SimSample x(std::vector<kit::Pedigree>{kit::ThreeGenerations(std::vector<float>(7, 0.f)),
                                               kit::NuclearFamily(3), simtest::Generations({3, 2})});
        CSimEngine& e = x.eng;
        simtest::PlainModel(e);
        e.nSimTraits = 2;
        e.nGeneLocus[0] = 0;
        e.nGeneLocus[2] = 2;
        e.GeneHerit[0] = 0.4;
        e.GeneHerit[2] = 0.2;
        // Correlations every pedigree carries (a sib correlation of 0.3 would leave the
        // nuclear family and the two-generation pedigree without values).
        e.SpouseCorr = 0.1;
        e.ParentOffCorr = 0.2;
        e.SibCorr = 0.1;
        e.TraitCorr12 = 0.4;
        orv::CrtSrand(seed);
        EXPECT_EQ(e.SimulateSample(1), CSimEngine::kDone);
        std::vector<int32_t> bytes;
        for (auto& g : x.geno) bytes.insert(bytes.end(), g.begin(), g.end());
        for (float v : x.t1) bytes.push_back(std::bit_cast<int32_t>(v));
        for (float v : x.t2) bytes.push_back(std::bit_cast<int32_t>(v));
        return bytes;
    };
    const auto a = run(777u), b = run(777u), c = run(778u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// ---------------------------------------------------------------- SimEngineResiduals

// Father, mother and child with spouse partial correlation 0 and parent-offspring 0.3:
// R has spouse correlation r^2 / (1 - r^2) and parent-child r / sqrt(1 - r^2).
TEST(SimEngineResiduals, TrioCorrelationAndConditionalDeviations) {
    SimSample x(kit::NuclearFamily(1), 1);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.ParentOffCorr = 0.3;
    std::vector<double> R, G, d;
    ASSERT_EQ(e.DecomposeResidualCorrelation(3, x.s.icvl[1], x.s.icvl[2], R, G, d), 1);
    EXPECT_NEAR(R[0 * 3 + 1], 0.098901, 1e-6);
    EXPECT_NEAR(R[0 * 3 + 2], 0.314485, 1e-6);
    EXPECT_NEAR(R[1 * 3 + 2], 0.314485, 1e-6);
    EXPECT_NEAR(d[0], 1.0, 1e-12);
    EXPECT_NEAR(d[1], 0.995097, 1e-6);
    EXPECT_NEAR(d[2], 0.905539, 1e-6);
    // G G' = R.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += G[i * 3 + k] * G[j * 3 + k];
            EXPECT_NEAR(s, R[i * 3 + j], 1e-12);
        }
}

TEST(SimEngineResiduals, ZeroCorrelationsGiveTheIdentity) {
    SimSample x(simtest::Generations({3, 2}), 1);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nSimTraits = 2;
    std::vector<double> R, G, d;
    const int n = x.Size(0);
    ASSERT_EQ(e.DecomposeResidualCorrelation(n, x.s.icvl[1], x.s.icvl[2], R, G, d), 1);
    for (int i = 0; i < 2 * n; ++i)
        for (int j = 0; j < 2 * n; ++j) {
            EXPECT_NEAR(R[i * 2 * n + j], i == j ? 1.0 : 0.0, 1e-15);
            EXPECT_NEAR(G[i * 2 * n + j], i == j ? 1.0 : 0.0, 1e-15);
        }
}

TEST(SimEngineResiduals, TwoTraitsWithoutCrossCorrelationAreIndependent) {
    SimSample x(kit::NuclearFamily(2), 1);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nSimTraits = 2;
    e.SpouseCorr = 0.2;
    e.ParentOffCorr = 0.3;
    e.SibCorr = 0.25;
    std::vector<double> R, G, d;
    ASSERT_EQ(e.DecomposeResidualCorrelation(4, x.s.icvl[1], x.s.icvl[2], R, G, d), 1);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const bool cross = (i < 4) != (j < 4);
            if (cross || (i >= 4 && i != j)) {
                EXPECT_NEAR(R[i * 8 + j], 0.0, 1e-15) << i << " " << j;
            }
        }
}

TEST(SimEngineResiduals, ValuesAreClampedAtSeven) {
    SimSample x(kit::NuclearFamily(2), 1);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nGeneLocus[0] = 0;
    e.GenotypeEffect[0][0] = 10.0;
    e.GenotypeEffect[0][1] = -10.0;
    e.GenotypeEffect[0][2] = 10.0;
    e.ResidSD1 = 0.01;
    orv::CrtSrand(8u);
    ASSERT_EQ(x.Pedigree(0), 1);
    for (int i = 0; i < 4; ++i) {
        const int cls = CSimEngine::GenotypeClass(x.geno[0][i]);
        EXPECT_EQ(x.t1[i], cls == 1 ? -7.0f : 7.0f);
    }
}

TEST(SimEngineResiduals, SingularMatrixLeavesTheValues) {
    SimSample x(kit::NuclearFamily(2), 1);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.SibCorr = 1.0;  // two sibs with partial correlation 1: M is singular
    std::fill(x.t1.begin(), x.t1.end(), 5.0f);
    std::vector<double> R, G, d;
    EXPECT_EQ(e.DecomposeResidualCorrelation(4, x.s.icvl[1], x.s.icvl[2], R, G, d), 0);
    orv::CrtSrand(9u);
    EXPECT_EQ(x.Pedigree(0), 0);
    for (float v : x.t1) EXPECT_EQ(v, 5.0f);
    // The founders were drawn, the children were not.
    EXPECT_GT(x.geno[0][0], 0);
    EXPECT_GT(x.geno[0][1], 0);
    EXPECT_EQ(x.geno[0][2], 0);
    EXPECT_EQ(e.nFounderCount, 2);
    // Not positive definite although invertible: partial correlations of 0.9 among three sibs.
    SimSample y(kit::NuclearFamily(3), 1);
    simtest::PlainModel(y.eng);
    y.eng.SibCorr = 0.9;
    EXPECT_EQ(y.eng.DecomposeResidualCorrelation(5, y.s.icvl[1], y.s.icvl[2], R, G, d), 0);
}

// Which correlation sets a family of four (parents, two children) can carry, worked out
// by exact elimination of its partial-correlation matrix (positive definite or not), and
// whether a trio before it carries them (a parent-offspring partial correlation of 0.6 it
// does, 0.9 everywhere it does not). The sample is then incomplete, and says so.
TEST(SimEngineResiduals, ImpossibleCorrelationsAreFoundAndTheSampleFails) {
    struct Case {
        double spouse, po, sibs;
        int traits;
        double spouse2, po2, sibs2, cross;
        int firstRefusing;  // -1: both pedigrees carry them
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0, 1, 0, 0, 0, 0, -1},
        {0.1, 0.3, 0.2, 1, 0, 0, 0, 0, -1},
        {0.0, 0.6, 0.0, 1, 0, 0, 0, 0, 1},
        {0.9, 0.9, 0.9, 1, 0, 0, 0, 0, 0},
        {0.1, 0.1, 0.1, 2, 0.1, 0.1, 0.1, 0.5, -1},
        {0.1, 0.3, 0.2, 2, 0.1, 0.3, 0.2, 0.2, -1},
        {0.1, 0.3, 0.2, 2, 0.1, 0.3, 0.2, 0.5, 1},
        {0.3, 0.3, 0.3, 2, 0.3, 0.3, 0.3, 0.5, 0},
    };
    for (const Case& c : cases) {
        SimSample x(std::vector<kit::Pedigree>{kit::NuclearFamily(1), kit::NuclearFamily(2)});
        CSimEngine& e = x.eng;
        simtest::PlainModel(e);
        e.nSimTraits = c.traits;
        e.SpouseCorr = c.spouse;
        e.ParentOffCorr = c.po;
        e.SibCorr = c.sibs;
        e.SpouseCorr2 = c.spouse2;
        e.ParentOffCorr2 = c.po2;
        e.SibCorr2 = c.sibs2;
        e.TraitCorr12 = c.cross;
        SCOPED_TRACE(testing::Message() << c.spouse << " " << c.po << " " << c.sibs << " traits " << c.traits << " cross " << c.cross);
        EXPECT_EQ(e.FirstUndecomposablePedigree(), c.firstRefusing);
        orv::CrtSrand(11u);
        EXPECT_EQ(e.SimulateSample(1), c.firstRefusing < 0 ? CSimEngine::kDone : CSimEngine::kFailed);
        // A pedigree that carries them is simulated whatever the other one gets.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(std::fabs(x.t1[static_cast<size_t>(i)]) < 8.0f, c.firstRefusing < 0 || (i < 3 && c.firstRefusing == 1)) << i;
    }
}

// Tables are sized per pedigree: 44 members with two traits are 88 residual rows.
TEST(SimEngineResiduals, LargePedigreeWithTwoTraitsIsSimulated) {
    SimSample x(simtest::Generations({4, 2, 2}), 1);
    const int n = x.Size(0);
    ASSERT_GE(n, 40);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nSimTraits = 2;
    // Partial correlations small enough for a positive definite R in so large a pedigree.
    e.SpouseCorr = 0.1;
    e.ParentOffCorr = 0.15;
    e.SibCorr = 0.1;
    e.SpouseCorr2 = 0.05;
    e.ParentOffCorr2 = 0.1;
    e.SibCorr2 = 0.05;
    e.TraitCorr12 = 0.2;
    std::vector<double> R, G, d;
    ASSERT_EQ(e.DecomposeResidualCorrelation(n, x.s.icvl[1], x.s.icvl[2], R, G, d), 1);
    EXPECT_EQ(d.size(), static_cast<size_t>(2 * n));
    orv::CrtSrand(10u);
    ASSERT_EQ(e.SimulateSample(0), CSimEngine::kDone);
    EXPECT_EQ(e.nTrait1Count, n);
    EXPECT_EQ(e.nTrait2Count, n);
    EXPECT_EQ(e.nDevCount, 2 * n);
    for (int i = 0; i < n; ++i) {
        for (int l = 0; l < 6; ++l) EXPECT_GT(x.geno[l][i], 0);
        EXPECT_LE(std::fabs(x.t1[i]), 7.0f);
        EXPECT_LE(std::fabs(x.t2[i]), 7.0f);
    }
}
