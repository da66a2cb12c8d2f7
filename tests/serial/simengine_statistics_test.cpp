// The simulation engine's draws against their distributions: many replicates with a fixed
// seed, every expected value a closed form derived here, every tolerance three standard
// errors computed here (binomial, or from the sample's own moments). Also the pointer
// extension of ascertained pedigrees, the missing patterns, the familial-correlation
// estimates and the refusals and limits that keep the engine from hanging.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "framework/core/crand.h"
#include "framework/core/missing.h"
#include "kit/oracle.h"
#include "simengine_fixture.h"

using orv::CSimEngine;
using simtest::Lcg;
using simtest::SimSample;
using simtest::Within;

namespace {

double BinomialSe(double p, double n) { return std::sqrt(p * (1 - p) / n); }

// Inverse of a small dense matrix (row-major), by the kit's Gauss-Jordan.
std::vector<double> Inverse(const std::vector<double>& a, int n) {
    std::vector<double> inv;
    EXPECT_TRUE(kit::Invert(a, n, inv));
    return inv;
}

// Sample correlation of paired values.
double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    const double n = static_cast<double>(a.size());
    const double ma = std::accumulate(a.begin(), a.end(), 0.0) / n, mb = std::accumulate(b.begin(), b.end(), 0.0) / n;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return sab / std::sqrt(saa * sbb);
}

}  // namespace

// ---------------------------------------------------------------- SimEngineStatistics

TEST(SimEngineStatistics, FounderAlleleAndGenotypeFrequencies) {
    SimSample x(kit::NuclearFamily(1), 1000);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nSimAlleles[2] = 3;
    e.nSimFreqMode[2] = 1;  // 1/6, 2/6, 3/6
    e.nGeneLocus[1] = 3;    // gene 1 without effect: locus 3 takes its frequency 0.3
    e.GeneAlleleFreq[1] = 0.3;
    orv::CrtSrand(101u);
    double alleles[3] = {}, genotypes[4] = {}, founders = 0;
    for (int rep = 0; rep < 5; ++rep) {
        ASSERT_EQ(e.SimulateSample(1), CSimEngine::kDone);
        for (int i = 0; i < x.s.N; ++i) {
            if (x.s.mmm[i] <= 0) continue;
            ++founders;
            ++alleles[simtest::First(x.geno[2][i], 3)];
            ++alleles[simtest::Second(x.geno[2][i], 3)];
            ++genotypes[x.geno[3][i] - 1];
        }
    }
    EXPECT_EQ(founders, 10000);
    for (int j = 0; j < 3; ++j) {
        const double p = (j + 1) / 6.0;
        EXPECT_PRED3(Within, alleles[j] / (2 * founders), p, BinomialSe(p, 2 * founders)) << j;
    }
    // Ordered pairs: (0,0), (0,1), (1,0), (1,1).
    const double q = 0.3, expect[4] = {q * q, q * (1 - q), (1 - q) * q, (1 - q) * (1 - q)};
    for (int c = 0; c < 4; ++c)
        EXPECT_PRED3(Within, genotypes[c] / founders, expect[c], BinomialSe(expect[c], founders)) << c;
}

// Recombinants counted from phase-known parents: a parent's ordered code says which allele
// lies on which strand; a child's first allele is its father's, the second its mother's.
TEST(SimEngineStatistics, RecombinationFractionsBetweenAdjacentLoci) {
    SimSample x(kit::NuclearFamily(2), 1000);
    CSimEngine& e = x.eng;
    const double theta[6] = {0.5, 0.0, 0.1, 0.3, 0.5, 0.5};
    double recomb[6] = {}, informative[6] = {};
    double switches[6] = {}, meioses = 0;
    orv::CrtSrand(202u);
    for (int rep = 0; rep < 5; ++rep) {
        simtest::PlainModel(e);  // the observed fractions replace the settings after each sample
        for (int l = 0; l < 6; ++l) e.SimTheta[l] = theta[l];
        ASSERT_EQ(e.SimulateSample(0), CSimEngine::kDone);
        for (int p = 0; p < x.s.P; ++p) {
            const int r = x.FirstRow(p);
            for (int c = 2; c < 4; ++c)
                for (int par = 0; par < 2; ++par) {
                    const int prow = r + par;
                    for (int l = 1; l < 6; ++l) {
                        const int32_t a = x.geno[l - 1][prow], b = x.geno[l][prow];
                        if (simtest::First(a, 2) == simtest::Second(a, 2) || simtest::First(b, 2) == simtest::Second(b, 2))
                            continue;
                        auto got = [&](int locus) {
                            const int32_t code = x.geno[locus][r + c];
                            return par == 0 ? simtest::First(code, 2) : simtest::Second(code, 2);
                        };
                        const int s1 = got(l - 1) == simtest::First(a, 2) ? 0 : 1;
                        const int s2 = got(l) == simtest::First(b, 2) ? 0 : 1;
                        ++informative[l];
                        recomb[l] += s1 != s2;
                    }
                }
        }
        for (int l = 0; l < 6; ++l) switches[l] += e.SimTheta[l] * 2 * e.nChildCount;
        meioses += 2 * e.nChildCount;
    }
    EXPECT_EQ(recomb[1], 0);
    for (int l = 2; l < 6; ++l) {
        EXPECT_GT(informative[l], 4000);
        EXPECT_PRED3(Within, recomb[l] / informative[l], theta[l], BinomialSe(theta[l], informative[l])) << l;
    }
    // The observed fractions the sample reports: switches over meioses.
    for (int l = 0; l < 6; ++l)
        EXPECT_PRED3(Within, switches[l] / meioses, theta[l], std::max(BinomialSe(theta[l], meioses), 1e-12)) << l;
}

TEST(SimEngineStatistics, DisequilibriumOfFounderHaplotypes) {
    SimSample x(kit::NuclearFamily(1), 2000);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nGeneLocus[0] = 0;  // T; no effect
    e.GeneAlleleFreq[0] = 0.3;
    e.nSimFreqMode[1] = 1;  // L: 1/3, 2/3
    e.DPrime[0] = 0.6;
    const double p = 0.3, f = 1.0 / 3;
    const double bound = std::min((1 - p) * f, (1 - f) * p);
    double h00 = 0, haplotypes = 0;
    orv::CrtSrand(303u);
    for (int rep = 0; rep < 5; ++rep) {
        ASSERT_EQ(e.SimulateSample(1), CSimEngine::kDone);
        for (int i = 0; i < x.s.N; ++i) {
            if (x.s.mmm[i] <= 0) continue;
            const int32_t t = x.geno[0][i], m = x.geno[1][i];
            h00 += (simtest::First(t, 2) == 0 && simtest::First(m, 2) == 0);
            h00 += (simtest::Second(t, 2) == 0 && simtest::Second(m, 2) == 0);
            haplotypes += 2;
        }
    }
    const double hExpect = p * f + 0.6 * bound;
    const double dprime = (h00 / haplotypes - p * f) / bound;
    EXPECT_PRED3(Within, dprime, 0.6, BinomialSe(hExpect, haplotypes) / bound);
}

// Founders' values: mean 0, variance 1, and the variance within the genotype classes of
// gene 0 the part the gene leaves, 1 - h.
TEST(SimEngineStatistics, TraitMomentsAndHeritability) {
    SimSample x(kit::NuclearFamily(1), 2000);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nGeneLocus[0] = 0;
    e.GeneHerit[0] = 0.4;
    e.GeneDominance[0] = 0.5;
    e.GeneAlleleFreq[0] = 0.3;
    std::vector<double> y;
    std::vector<int> cls;
    double classSexSum[3][2] = {};
    orv::CrtSrand(404u);
    for (int rep = 0; rep < 5; ++rep) {
        ASSERT_EQ(e.SimulateSample(1), CSimEngine::kDone);
        for (int i = 0; i < x.s.N; ++i) {
            if (x.s.mmm[i] <= 0) continue;
            y.push_back(x.t1[i]);
            cls.push_back(CSimEngine::GenotypeClass(x.geno[0][i]));
        }
        if (rep == 4) {
            for (int i = 0; i < x.s.N; ++i)
                classSexSum[CSimEngine::GenotypeClass(x.geno[0][i])][x.s.iProbStat[i] - 1] += x.t1[i];
        }
    }
    const double n = static_cast<double>(y.size());
    double mean = 0, m2 = 0, m4 = 0;
    for (double v : y) mean += v / n;
    for (double v : y) {
        m2 += (v - mean) * (v - mean) / n;
        m4 += std::pow(v - mean, 4) / n;
    }
    EXPECT_PRED3(Within, mean, 0.0, std::sqrt(m2 / n));
    EXPECT_PRED3(Within, m2, 1.0, std::sqrt((m4 - m2 * m2) / n));
    // Within-class variance: the residual variance 1 - h of a normal residual, whose
    // variance estimate has standard error (1 - h) sqrt(2 / n).
    double cm[3] = {}, cn[3] = {};
    for (size_t i = 0; i < y.size(); ++i) {
        cm[cls[i]] += y[i];
        ++cn[cls[i]];
    }
    for (int c = 0; c < 3; ++c) cm[c] /= cn[c];
    double within = 0;
    for (size_t i = 0; i < y.size(); ++i) within += (y[i] - cm[cls[i]]) * (y[i] - cm[cls[i]]);
    within /= n - 3;
    EXPECT_PRED3(Within, 1.0 - within / m2, 0.4, 0.6 * std::sqrt(2.0 / n) + std::sqrt((m4 - m2 * m2) / n));
    EXPECT_PRED3(Within, within, 0.6, 0.6 * std::sqrt(2.0 / n));
    // Class means are the standardised effects: raw -1, 0.5, 1 around their Hardy-Weinberg
    // mean, scaled to variance 0.4.
    const double p = 0.3, fr[3] = {p * p, 2 * p * (1 - p), (1 - p) * (1 - p)}, raw[3] = {-1, 0.5, 1};
    double rm = 0, rv = 0;
    for (int c = 0; c < 3; ++c) rm += fr[c] * raw[c];
    for (int c = 0; c < 3; ++c) rv += fr[c] * (raw[c] - rm) * (raw[c] - rm);
    for (int c = 0; c < 3; ++c)
        EXPECT_PRED3(Within, cm[c], (raw[c] - rm) * std::sqrt(0.4 / rv), std::sqrt(0.6 / cn[c])) << c;
    // The engine's class-and-sex sums of the last sample are those of the column.
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 2; ++s) EXPECT_NEAR(e.ClassSexSum[c][s], classSexSum[c][s], 1e-6);
    EXPECT_EQ(e.nTrait1Count, x.s.N);
}

// Residuals (value minus gene effect) of a family of four with two traits correlate as R,
// the normalised inverse of the matrix of negated partial correlations, inverted here.
TEST(SimEngineStatistics, ResidualsCorrelateAsTheirMatrix) {
    SimSample x(kit::NuclearFamily(2), 2000);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nSimTraits = 2;
    e.nGeneLocus[0] = 0;
    e.nGeneLocus[2] = 2;
    e.GeneHerit[0] = 0.3;
    e.GeneHerit[2] = 0.2;
    const double sp[2] = {0.1, 0.05}, po[2] = {0.2, 0.15}, sb[2] = {0.15, 0.1}, cross = 0.2;
    e.SpouseCorr = sp[0];
    e.ParentOffCorr = po[0];
    e.SibCorr = sb[0];
    e.SpouseCorr2 = sp[1];
    e.ParentOffCorr2 = po[1];
    e.SibCorr2 = sb[1];
    e.TraitCorr12 = cross;
    // M: father 0, mother 1, children 2 and 3; trait 2 at + 4.
    std::vector<double> M(64, 0.0);
    for (int t = 0; t < 2; ++t) {
        const int o = 4 * t;
        auto set = [&](int a, int b, double v) { M[(o + a) * 8 + o + b] = M[(o + b) * 8 + o + a] = -v; };
        set(0, 1, sp[t]);
        for (int c : {2, 3}) {
            set(0, c, po[t]);
            set(1, c, po[t]);
        }
        set(2, 3, sb[t]);
    }
    for (int i = 0; i < 8; ++i) M[i * 8 + i] = 1.0;
    for (int i = 0; i < 4; ++i) M[i * 8 + 4 + i] = M[(4 + i) * 8 + i] = -cross;
    std::vector<double> R = Inverse(M, 8);
    std::vector<double> diag(8);
    {
        std::vector<double> Re, G, d;
        ASSERT_EQ(e.DecomposeResidualCorrelation(4, x.s.icvl[1], x.s.icvl[2], Re, G, d), 1);
    }
    for (int i = 0; i < 8; ++i) diag[i] = R[i * 8 + i];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) R[i * 8 + j] /= std::sqrt(diag[i] * diag[j]);

    e.ResidSD2 = std::sqrt(0.7);  // equal scales: the residual covariance is then SD^2 R
    std::vector<std::vector<double>> res(8);
    orv::CrtSrand(505u);
    for (int rep = 0; rep < 5; ++rep) {
        ASSERT_EQ(e.SimulateSample(1), CSimEngine::kDone);
        ASSERT_NEAR(e.ResidSD1, std::sqrt(0.7), 1e-15);
        for (int p = 0; p < x.s.P; ++p)
            for (int i = 0; i < 4; ++i) {
                const int row = x.FirstRow(p) + i;
                const float g1 = static_cast<float>(e.GenotypeEffect[0][CSimEngine::GenotypeClass(x.geno[0][row])]);
                const float g2 = static_cast<float>(e.GenotypeEffect[2][CSimEngine::GenotypeClass(x.geno[2][row])]);
                res[i].push_back(static_cast<double>(x.t1[row]) - g1);
                res[4 + i].push_back(static_cast<double>(x.t2[row]) - g2);
            }
    }
    const double n = static_cast<double>(res[0].size());
    // Spouses, parent-child, sibs, the two traits of a person, and the cross pairs M leaves 0.
    const int pairs[][2] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}, {4, 5}, {4, 6}, {6, 7}, {0, 4}, {2, 6}, {0, 5}, {2, 7}, {1, 6}};
    for (const auto& pr : pairs) {
        const double rho = R[pr[0] * 8 + pr[1]];
        EXPECT_PRED3(Within, Correlation(res[pr[0]], res[pr[1]]), rho, (1 - rho * rho) / std::sqrt(n))
            << pr[0] << "-" << pr[1];
    }
    double var = 0;
    for (double v : res[0]) var += v * v / n;
    EXPECT_PRED3(Within, var, 0.7, 0.7 * std::sqrt(2.0 / n));
}

// Pedigrees of one structure (parents and three children): the estimates of the partial
// correlations over the sample are the partial correlations the residuals were drawn with.
TEST(SimEngineStatistics, FamilialCorrelationEstimatesRecoverThePartials) {
    SimSample x(kit::NuclearFamily(3), 400);
    CSimEngine& e = x.eng;
    int32_t mode = 1, positions = 0;
    std::vector<std::vector<float>> sums;
    std::vector<std::vector<int32_t>> codes;
    e.corrTables = {&mode, &positions, &sums, &codes};
    e.BuildRelationshipMatrix();
    ASSERT_EQ(positions, 5);
    ASSERT_EQ(codes.size(), 4u);
    const std::vector<std::vector<int32_t>> expectCodes = {{1}, {2, 2}, {2, 2, 3}, {2, 2, 3, 3}};
    EXPECT_EQ(codes, expectCodes);
    const double input[3] = {0.15, 0.25, 0.2};
    const double means[3][2] = {};
    const int reps = 25;
    double sum[3] = {}, sumSq[3] = {};
    orv::CrtSrand(606u);
    for (int rep = 0; rep < reps; ++rep) {
        simtest::PlainModel(e);
        e.SpouseCorr = input[0];
        e.ParentOffCorr = input[1];
        e.SibCorr = input[2];
        ASSERT_EQ(e.SimulateSample(0), CSimEngine::kDone);
        double est[3];
        e.ComputeFamilialCorrelations(means, &est[0], &est[1], &est[2]);
        e.AccumulateCorrelationSums();
        for (int k = 0; k < 3; ++k) {
            sum[k] += est[k];
            sumSq[k] += est[k] * est[k];
        }
    }
    for (int k = 0; k < 3; ++k) {
        const double m = sum[k] / reps, sd = std::sqrt((sumSq[k] - reps * m * m) / (reps - 1));
        EXPECT_PRED3(Within, m, input[k], sd / std::sqrt(reps)) << k;
    }
    // The running sums hold the negated partial correlation (the only spouse pair) and its
    // square.
    const double spouseMean = sum[0] / reps;
    EXPECT_NEAR(-sums[0][1] / reps, spouseMean, 1e-5);
    EXPECT_GT(sums[1][0], 0.0f);
}

TEST(SimEngineStatistics, FamilialCorrelationsWithoutPairsOrPedigrees) {
    const double means[3][2] = {};
    {
        // One child: no sib pair, so no sib estimate.
        SimSample x(kit::NuclearFamily(1), 300);
        CSimEngine& e = x.eng;
        int32_t mode = 1, positions = 0;
        std::vector<std::vector<float>> sums;
        std::vector<std::vector<int32_t>> codes;
        e.corrTables = {&mode, &positions, &sums, &codes};
        e.BuildRelationshipMatrix();
        simtest::PlainModel(e);
        e.ParentOffCorr = 0.3;
        orv::CrtSrand(7u);
        ASSERT_EQ(e.SimulateSample(0), CSimEngine::kDone);
        double s = 9, po = 9, sib = 9;
        e.ComputeFamilialCorrelations(means, &s, &po, &sib);
        EXPECT_EQ(sib, 0.0);
        EXPECT_NE(po, 0.0);
        // A missing value takes its pedigree out; all missing leaves nothing to estimate.
        std::fill(x.t1.begin(), x.t1.end(), orv::kMissingFloat);
        e.ComputeFamilialCorrelations(means, &s, &po, &sib);
        EXPECT_EQ(s, 0.0);
        EXPECT_EQ(po, 0.0);
        for (double v : e.PartialCorrMatrix) EXPECT_EQ(v, 0.0);
    }
    for (int32_t mode : {0, 2}) {
        // Without a fixed structure no tables are made.
        SimSample x(kit::NuclearFamily(2), 2);
        int32_t positions = 0;
        std::vector<std::vector<float>> sums;
        std::vector<std::vector<int32_t>> codes;
        x.eng.corrTables = {&mode, &positions, &sums, &codes};
        x.eng.BuildRelationshipMatrix();
        EXPECT_EQ(positions, 0);
        EXPECT_TRUE(sums.empty());
        EXPECT_TRUE(codes.empty());
    }
    {
        SimSample x(kit::NuclearFamily(2), 1);
        CSimEngine& e = x.eng;
        int32_t mode = 1, positions = 0;
        std::vector<std::vector<float>> sums;
        std::vector<std::vector<int32_t>> codes;
        e.corrTables = {&mode, &positions, &sums, &codes};
        e.BuildRelationshipMatrix();
        simtest::PlainModel(e);
        ASSERT_EQ(e.SimulateSample(0), CSimEngine::kDone);
        double s = 9, po = 9, sib = 9;
        e.ComputeFamilialCorrelations(means, &s, &po, &sib);
        EXPECT_EQ(s, 0.0);
        EXPECT_EQ(po, 0.0);
        EXPECT_EQ(sib, 0.0);
    }
}

// The same proband probability pi for each of n members: a pedigree is accepted with
// a = 1 - (1 - pi)^n, after 1 / a attempts on average, with n pi / a probands. Either every
// value lies above the constant level (pi = maximal Pi), or every value is 0.5 (gene effects
// 0.5, a negligible residual) on the linear part between the lower level 0 and the constant
// level 1: pi = maximal Pi x 0.5.
TEST(SimEngineStatistics, AscertainmentWithTheSameProbabilityForAll) {
    struct Case {
        double low, constant, maxPi, pi;
        bool fixedValue;
    };
    for (const Case c : {Case{-8.0, -7.5, 0.2, 0.2, false}, Case{0.0, 1.0, 0.6, 0.3, true}}) {
        const int P = 3000, n = 4;
        SimSample x(kit::NuclearFamily(2), P);
        CSimEngine& e = x.eng;
        simtest::PlainModel(e);
        if (c.fixedValue) {
            e.nGeneLocus[0] = 0;
            for (double& g : e.GenotypeEffect[0]) g = 0.5;
            e.ResidSD1 = 1e-9;
        }
        e.nAscertMode = 2;
        e.ProbandLowLevel = c.low;
        e.ProbandConstLevel = c.constant;
        e.ProbandMaxPi = c.maxPi;
        e.PointerLevel = -8.0;
        x.SetProbands(1);
        orv::CrtSrand(808u);
        ASSERT_EQ(e.SimulateSample(0), CSimEngine::kDone);
        const double pi = c.pi, a = 1 - std::pow(1 - pi, n);
        const double attempts = e.nFounderCount / 2.0 / P;
        EXPECT_PRED3(Within, attempts, 1 / a, std::sqrt((1 - a) / (a * a) / P)) << c.pi;
        double probands = 0;
        for (int i = 0; i < x.s.N; ++i) probands += x.Proband(i) == 0;
        const double mean = n * pi / a;
        const double ex2 = (n * pi * (1 - pi) + n * pi * n * pi) / a;
        EXPECT_PRED3(Within, probands / P, mean, std::sqrt((ex2 - mean * mean) / P)) << c.pi;
        // Everybody is above the pointer level: nobody loses the value.
        for (float v : x.t1) EXPECT_FALSE(orv::IsMissing(v));
        if (c.fixedValue) {
            for (float v : x.t1) EXPECT_EQ(v, 0.5f);
        }
        // Every attempt's members are in the statistics.
        EXPECT_EQ(e.nTrait1Count, n * e.nFounderCount / 2);
    }
}

TEST(SimEngineStatistics, CertainProbandsOnTheFirstAttempt) {
    SimSample x(kit::NuclearFamily(2), 50);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nAscertMode = 2;
    e.ProbandLowLevel = -9.0;
    e.ProbandConstLevel = -8.0;
    e.ProbandMaxPi = 1.0;
    e.PointerLevel = 0.0;
    x.SetProbands(1);
    for (int p = 0; p < 50; ++p) x.s.iProbStat[x.s.N + x.FirstRow(p) + 3] = 2;  // never drawn
    orv::CrtSrand(9u);
    ASSERT_EQ(e.SimulateSample(0), CSimEngine::kDone);
    EXPECT_EQ(e.nFounderCount, 100);
    for (int i = 0; i < x.s.N; ++i) EXPECT_EQ(x.Proband(i), (i % 4 == 3) ? 2 : 0) << i;
}

TEST(SimEngineStatistics, RandomMissingPatterns) {
    SimSample x(kit::NuclearFamily(2), 1000);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    std::vector<int32_t> mask(static_cast<size_t>(x.s.N), 7);
    e.MissTraitMask = mask;
    orv::CrtSrand(11u);
    EXPECT_EQ(e.DrawRandomMissing(0.0, 0), 0);
    for (int32_t f : mask) EXPECT_EQ(f, 0);
    const double N = x.s.N;
    const int32_t all = e.DrawRandomMissing(0.3, 0);
    EXPECT_EQ(all, std::accumulate(mask.begin(), mask.end(), 0));
    EXPECT_PRED3(Within, all / N, 0.3, BinomialSe(0.3, N));
    const int32_t founders = e.DrawRandomMissing(0.5, 1);
    for (int i = 0; i < x.s.N; ++i) {
        if (x.s.mmm[i] <= 0) {
            EXPECT_EQ(mask[i], 0) << i;
        }
    }
    EXPECT_PRED3(Within, founders / (N / 2), 0.5, BinomialSe(0.5, N / 2));
}

// A fraction of 1 marks every member and 0 none, also when the stream reaches the
// generator's maximum (32767, a draw of exactly 1) within the sample: the seed is chosen,
// with an own copy of the generator, so that it does for 4,000 members (a draw compared with
// "< 1" then left one member unmarked).
TEST(SimEngineStatistics, FractionOneMarksEveryMemberAndZeroNone) {
    SimSample x(kit::NuclearFamily(2), 1000);  // N = 4000, 2000 founders
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    ASSERT_EQ(x.s.N, 4000);
    uint32_t seed = 1;
    auto reachesMaximum = [](uint32_t s, int draws) {
        Lcg g(s);
        for (int k = 0; k < draws; ++k)
            if (g.Next() == 32767) return true;
        return false;
    };
    while (!reachesMaximum(seed, x.s.N)) ++seed;
    std::vector<int32_t> mask(static_cast<size_t>(x.s.N), 0);
    e.MissTraitMask = mask;
    int32_t founders = 0;
    for (int i = 0; i < x.s.N; ++i) founders += x.s.mmm[i] > 0 ? 1 : 0;
    ASSERT_EQ(founders, 2000);
    struct Case {
        double fraction;
        int foundersOnly;
        int32_t marked, markedNonFounders;
    } cases[] = {{1.0, 0, 4000, 2000}, {1.0, 1, 2000, 0}, {0.0, 0, 0, 0}, {0.0, 1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fraction " << c.fraction << " founders only " << c.foundersOnly);
        orv::CrtSrand(seed);
        EXPECT_EQ(e.DrawRandomMissing(c.fraction, c.foundersOnly), c.marked);
        EXPECT_EQ(std::accumulate(mask.begin(), mask.end(), 0), c.marked);
        int32_t markedNonFounders = 0;
        for (int i = 0; i < x.s.N; ++i) markedNonFounders += mask[static_cast<size_t>(i)] == 1 && x.s.mmm[i] <= 0 ? 1 : 0;
        EXPECT_EQ(markedNonFounders, c.markedNonFounders);
    }
}

TEST(SimEngineStatistics, TenFoundersGiveFrequenciesInTwentieths) {
    SimSample x(kit::NuclearFamily(1), 5);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nSimAlleles[3] = 5;
    for (int j = 0; j < 5; ++j) e.SimAlleleFreq[j][3] = 0.2;
    orv::CrtSrand(12u);
    ASSERT_EQ(e.SimulateSample(0), CSimEngine::kDone);
    EXPECT_EQ(e.nFounderCount, 10);
    for (int l = 0; l < 6; ++l) {
        double total = 0;
        for (int j = 0; j < 5; ++j) {
            const double v = e.SimAlleleFreq[j][l] * 20;
            EXPECT_NEAR(v, std::round(v), 1e-12);
            total += e.SimAlleleFreq[j][l];
        }
        EXPECT_NEAR(total, 1.0, 1e-12);
        const double t = e.SimTheta[l] * 10;  // five children, ten meioses
        EXPECT_NEAR(t, std::round(t), 1e-12);
    }
    for (double h : e.HaploFreq) EXPECT_NEAR(h * 20, std::round(h * 20), 1e-12);
}

// Founders only: no child, so the recombination fractions stay the model's.
TEST(SimEngineStatistics, SampleWithoutChildrenKeepsTheFractions) {
    kit::Pedigree couple;
    couple.members = {kit::MemberOf(0, 0, 1, 0.f), kit::MemberOf(0, 0, 2, 0.f)};
    couple.records = {{-1, 1, 2}};
    SimSample x(couple, 3);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.SimTheta[2] = 0.123;
    ASSERT_EQ(e.SimulateSample(0), CSimEngine::kDone);
    EXPECT_EQ(e.nChildCount, 0);
    EXPECT_EQ(e.SimTheta[2], 0.123);
}

// ---------------------------------------------------------------- SimEngineAscertainment

// Founders 1, 2 with children 3 (male) and 4; 3 with spouse 5 and children 6, 7.
TEST(SimEngineAscertainment, PointerExtensionFromProbands) {
    struct Case {
        int proband;          // member number
        float value3;         // trait of member 3, against the pointer level 1.0
        const char* missing;  // members (1-7) that lose their values
    };
    for (const Case c : {Case{6, 0.5f, "124"}, Case{6, 1.5f, ""}, Case{4, 0.5f, "567"}, Case{4, 1.5f, ""},
                         Case{3, 0.5f, ""}, Case{5, 0.5f, "124"}, Case{1, 0.5f, "567"}}) {
        SimSample x(kit::ThreeGenerations({0, 0, 0, 0, 0, 0, 0}), 1);
        CSimEngine& e = x.eng;
        simtest::PlainModel(e);
        e.nSimTraits = 2;
        e.PointerLevel = 1.0;
        x.SetProbands(1);
        x.s.iProbStat[x.s.N + c.proband - 1] = 0;
        for (int i = 0; i < 7; ++i) x.t1[i] = x.t2[i] = 0.0f;
        x.t1[2] = c.value3;
        for (int i = 0; i < 7; ++i) x.geno[0][i] = 3;
        e.ExtendFromProbands(7, x.s.icvl[1], x.s.icvl[2], 0);
        const std::string missing = c.missing;
        for (int i = 0; i < 7; ++i) {
            const bool lost = missing.find(static_cast<char>('1' + i)) != std::string::npos;
            EXPECT_EQ(orv::IsMissing(x.t1[i]), lost) << "proband " << c.proband << " member " << i + 1;
            EXPECT_EQ(orv::IsMissing(x.t2[i]), lost);
            EXPECT_EQ(x.geno[0][i], 3);  // genotypes stay
        }
    }
}

// A proband's relative above the level in a pedigree without a proband brings in nothing:
// only probands start the extension.
TEST(SimEngineAscertainment, NoProbandIncludesNobody) {
    SimSample x(kit::ThreeGenerations({5, 5, 5, 5, 5, 5, 5}), 1);
    simtest::PlainModel(x.eng);
    x.SetProbands(1);
    for (int i = 0; i < 7; ++i) x.t1[i] = 5.0f;
    x.eng.PointerLevel = 1.0;
    x.eng.ExtendFromProbands(7, x.s.icvl[1], x.s.icvl[2], 0);
    for (float v : x.t1) EXPECT_TRUE(orv::IsMissing(v));
}

// ---------------------------------------------------------------- SimEngineFaults

// A non-founder whose parents are in no record never gets genes: the pedigree fails
// instead of the passes going on for ever.
TEST(SimEngineFaults, ParentsThatNeverGetGenesEndThePedigree) {
    SimSample x(std::vector<kit::Pedigree>{kit::NuclearFamily(2), kit::NuclearFamily(2)});
    x.s.mmm[5] = 0;  // the second pedigree's mother is no founder but has no parents
    simtest::PlainModel(x.eng);
    std::fill(x.t1.begin(), x.t1.end(), 3.0f);
    orv::CrtSrand(13u);
    // The other pedigree is simulated, but the sample is incomplete and says so.
    EXPECT_EQ(x.eng.SimulateSample(0), CSimEngine::kFailed);
    for (int i = 0; i < 4; ++i) EXPECT_NE(x.t1[i], 3.0f);
    for (int i = 4; i < 8; ++i) EXPECT_EQ(x.t1[i], 3.0f);
    EXPECT_EQ(x.eng.nChildCount, 2);
    // Under ascertainment such a pedigree can never give a proband: the sample fails.
    x.eng.nAscertMode = 2;
    x.eng.ProbandMaxPi = 0.5;
    x.eng.ProbandLowLevel = -8;
    x.eng.ProbandConstLevel = -7.5;
    x.SetProbands(1);
    EXPECT_EQ(x.eng.SimulateSample(0), CSimEngine::kFailed);
}

TEST(SimEngineFaults, SettingsUnderWhichNobodyBecomesAProbandAreRefused) {
    struct Case {
        double maxPi, lowLevel;
        int32_t code;
    };
    for (const Case c : {Case{0.0, -8, 1}, Case{-0.1, -8, 1}, Case{0.5, 7.0, 1}, Case{0.5, 9.0, 1}, Case{0.5, -8, 2}}) {
        SimSample x(kit::NuclearFamily(2), 3);
        simtest::PlainModel(x.eng);
        x.eng.nAscertMode = 2;
        x.eng.ProbandMaxPi = c.maxPi;
        x.eng.ProbandLowLevel = c.lowLevel;
        x.eng.ProbandConstLevel = 8.0;
        x.SetProbands(1);
        for (int i = 4; i < 8; ++i) x.s.iProbStat[x.s.N + i] = c.code;  // the second pedigree
        orv::CrtSrand(14u);
        EXPECT_EQ(x.eng.SimulateSample(0), CSimEngine::kRefused) << c.maxPi << " " << c.lowLevel << " " << c.code;
        Lcg g(14u);
        EXPECT_EQ(orv::CrtRand(), g.Next());  // nothing was drawn
        for (float v : x.t1) EXPECT_TRUE(orv::IsMissing(v));
    }
}

TEST(SimEngineFaults, InvalidSettingsAndSamplesAreRefused) {
    SimSample x(kit::NuclearFamily(2), 2);
    CSimEngine& e = x.eng;
    auto refused = [&](auto change) {
        simtest::PlainModel(e);
        change();
        const bool r = e.SimulateSample(0) == CSimEngine::kRefused;
        x.Publish();
        return r;
    };
    EXPECT_FALSE(refused([] {}));
    EXPECT_TRUE(refused([&] { e.nSimAlleles[3] = 6; }));
    EXPECT_TRUE(refused([&] { e.nLdMarkerLocus = e.nLdTraitLocus; }));
    EXPECT_TRUE(refused([&] { e.nSimAlleles[0] = 3; }));  // T is diallelic
    EXPECT_TRUE(refused([&] {
        e.nGeneLocus[1] = 4;
        e.nSimAlleles[4] = 3;
    }));
    EXPECT_TRUE(refused([&] { e.nSimTraits = 3; }));
    EXPECT_TRUE(refused([&] {
        e.nSimTraits = 2;
        orv::SimSampleView v = e.Sample();
        v.trait2 = {};
        e.SetSample(v);
    }));
    EXPECT_TRUE(refused([&] {
        orv::SimSampleView v = e.Sample();
        v.genotypes[4] = v.genotypes[4].first(3);
        e.SetSample(v);
    }));
    EXPECT_TRUE(refused([&] {
        x.s.ncv[2] = 9;  // a member number beyond the pedigree
    }));
}

TEST(SimEngineFaults, AscertainmentGivesUpAfterItsAttempts) {
    SimSample x(kit::NuclearFamily(1), 1);
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    e.nAscertMode = 2;
    // Values above 6.9 (seven standard deviations) do not occur: nobody is ever drawn.
    e.ProbandMaxPi = 0.5;
    e.ProbandLowLevel = 6.9;
    e.ProbandConstLevel = 6.95;
    x.SetProbands(1);
    orv::CrtSrand(15u);
    EXPECT_EQ(e.SimulateSample(0), CSimEngine::kFailed);
    EXPECT_EQ(e.nFounderCount, 2 * CSimEngine::kMaxAscertAttempts);
}

// Masks of another length than the sample are read up to the shorter of the two.
TEST(SimEngineFaults, MissingMasksOfAnotherLength) {
    SimSample x(kit::NuclearFamily(2), 2);  // N = 8
    CSimEngine& e = x.eng;
    simtest::PlainModel(e);
    std::fill(x.t1.begin(), x.t1.end(), 1.0f);
    std::fill(x.t2.begin(), x.t2.end(), 2.0f);
    for (auto& g : x.geno) std::fill(g.begin(), g.end(), 4);
    std::vector<int32_t> shortMask(6, 1), longMask(11, 1);
    e.MissTraitMask = shortMask;
    e.ApplyRandomMissing();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(orv::IsMissing(x.t1[i]), i < 6) << i;
        EXPECT_EQ(x.geno[2][i], i < 6 ? 0 : 4);
        EXPECT_EQ(x.t2[i], 2.0f);  // trait 2 is never touched
    }
    std::fill(x.t1.begin(), x.t1.end(), 1.0f);
    e.MissTraitMask = longMask;
    orv::CrtSrand(16u);
    EXPECT_LE(e.DrawRandomMissing(1.0, 0), 8);
    for (int i = 8; i < 11; ++i) EXPECT_EQ(longMask[i], 0);
    std::fill(longMask.begin(), longMask.end(), 1);
    e.ApplyRandomMissing();
    for (float v : x.t1) EXPECT_TRUE(orv::IsMissing(v));
}

TEST(SimEngineFaults, MarkerPatternAloneIsNotApplied) {
    SimSample x(kit::NuclearFamily(2), 1);
    CSimEngine& e = x.eng;
    for (auto& g : x.geno) std::fill(g.begin(), g.end(), 2);
    std::fill(x.t1.begin(), x.t1.end(), 1.0f);
    std::vector<int32_t> markers{1, 0, 1, 0}, traits{0, 1, 0, 0};
    e.MissMarkerMask = markers;
    e.ApplyRandomMissing();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(x.geno[1][i], 2);
        EXPECT_EQ(x.t1[i], 1.0f);
    }
    // With a trait pattern both apply: a trait-flagged member keeps its genotypes when a
    // marker pattern exists.
    e.MissTraitMask = traits;
    e.ApplyRandomMissing();
    const int32_t expectGeno[4] = {0, 2, 0, 2};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(x.geno[5][i], expectGeno[i]) << i;
        EXPECT_EQ(orv::IsMissing(x.t1[i]), i == 1);
    }
}
