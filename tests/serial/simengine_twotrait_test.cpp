// Two-trait residuals of the simulation engine: the simulated residual covariance of a
// pedigree must be S R S, R the residual correlation matrix that the partial correlations
// define and S the diagonal of the two traits' residual standard deviations. R is derived
// here from the partial correlations by an inversion of our own; the covariance is
// estimated from many simulated copies of the pedigree.
//
// Also pinned: the one-trait output of a seeded run, the deviate statistics and the random
// stream, which mending the two-trait scaling must leave exactly as they were (values
// taken from the engine before the mend).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/core/crand.h"
#include "simengine_fixture.h"

using orv::CSimEngine;
using simtest::SimSample;

namespace {

struct Correlations {
    double spouse = 0, parentOff = 0, sib = 0;
    double spouse2 = 0, parentOff2 = 0, sib2 = 0;
    double trait12 = 0;
    double sd1 = 1, sd2 = 1;
};

void Apply(CSimEngine& e, const Correlations& c) {
    simtest::PlainModel(e);
    e.nSimTraits = 2;
    e.SpouseCorr = c.spouse;
    e.ParentOffCorr = c.parentOff;
    e.SibCorr = c.sib;
    e.SpouseCorr2 = c.spouse2;
    e.ParentOffCorr2 = c.parentOff2;
    e.SibCorr2 = c.sib2;
    e.TraitCorr12 = c.trait12;
    e.ResidSD1 = c.sd1;
    e.ResidSD2 = c.sd2;
}

// S R S of one pedigree written as father 1, mother 2 and children 3.. (or a single person):
// M has unit diagonal and the negated partial correlations of spouses, parent and child,
// sibs and the two traits of a person; R is M's inverse scaled to unit diagonal.
std::vector<double> ClosedForm(int members, const Correlations& c) {
    const int n = members, N = 2 * n;
    std::vector<double> M(static_cast<size_t>(N) * N, 0.0);
    auto at = [&](int i, int j) -> double& { return M[static_cast<size_t>(i) * N + j]; };
    for (int t = 0; t < 2; ++t) {
        const double sp = t ? c.spouse2 : c.spouse, po = t ? c.parentOff2 : c.parentOff, sb = t ? c.sib2 : c.sib;
        const int o = t * n;
        for (int i = 0; i < n; ++i) at(o + i, o + i) = 1.0;
        if (n < 3) continue;
        at(o + 0, o + 1) = at(o + 1, o + 0) = -sp;
        for (int k = 2; k < n; ++k) {
            for (int p = 0; p < 2; ++p) at(o + p, o + k) = at(o + k, o + p) = -po;
            for (int l = 2; l < n; ++l)
                if (l != k) at(o + k, o + l) = -sb;
        }
    }
    for (int i = 0; i < n; ++i) at(i, n + i) = at(n + i, i) = -c.trait12;
    // Gauss-Jordan without pivoting: M is positive definite in every case below.
    std::vector<double> A(static_cast<size_t>(N) * 2 * N, 0.0);
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) A[static_cast<size_t>(i) * 2 * N + j] = at(i, j);
        A[static_cast<size_t>(i) * 2 * N + N + i] = 1.0;
    }
    for (int k = 0; k < N; ++k) {
        const double piv = A[static_cast<size_t>(k) * 2 * N + k];
        for (int j = 0; j < 2 * N; ++j) A[static_cast<size_t>(k) * 2 * N + j] /= piv;
        for (int i = 0; i < N; ++i) {
            if (i == k) continue;
            const double f = A[static_cast<size_t>(i) * 2 * N + k];
            for (int j = 0; j < 2 * N; ++j) A[static_cast<size_t>(i) * 2 * N + j] -= f * A[static_cast<size_t>(k) * 2 * N + j];
        }
    }
    auto inv = [&](int i, int j) { return A[static_cast<size_t>(i) * 2 * N + N + j]; };
    std::vector<double> cov(static_cast<size_t>(N) * N);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            const double r = inv(i, j) / std::sqrt(inv(i, i) * inv(j, j));
            cov[static_cast<size_t>(i) * N + j] = r * (i < n ? c.sd1 : c.sd2) * (j < n ? c.sd1 : c.sd2);
        }
    return cov;
}

kit::Pedigree OnePerson() {
    kit::Pedigree p;
    p.members.push_back(kit::MemberOf(0, 0, 1, kit::kMissing));
    return p;
}

// Mean products of the residuals over many copies of one pedigree (the means are 0: no
// genes), with their standard errors from the spread of the products.
struct Empirical {
    std::vector<double> cov, se;
};

Empirical Simulate(const kit::Pedigree& ped, const Correlations& c, int copies, int rounds, uint32_t seed) {
    SimSample x(ped, copies);
    Apply(x.eng, c);
    const int n = static_cast<int>(ped.members.size()), N = 2 * n;
    std::vector<double> sum(static_cast<size_t>(N) * N, 0.0), sumSq(sum.size(), 0.0);
    orv::CrtSrand(seed);
    std::vector<double> e(static_cast<size_t>(N));
    for (int round = 0; round < rounds; ++round)
        for (int p = 0; p < copies; ++p) {
            EXPECT_EQ(x.Pedigree(p), 1);
            const int r0 = x.FirstRow(p);
            for (int i = 0; i < n; ++i) {
                e[i] = x.t1[r0 + i];
                e[n + i] = x.t2[r0 + i];
            }
            for (int i = 0; i < N; ++i)
                for (int j = 0; j < N; ++j) {
                    const double v = e[i] * e[j];
                    sum[static_cast<size_t>(i) * N + j] += v;
                    sumSq[static_cast<size_t>(i) * N + j] += v * v;
                }
        }
    const double m = static_cast<double>(copies) * rounds;
    Empirical out;
    for (size_t k = 0; k < sum.size(); ++k) {
        const double mean = sum[k] / m;
        out.cov.push_back(mean);
        out.se.push_back(std::sqrt((sumSq[k] / m - mean * mean) / m));
    }
    return out;
}

uint64_t Fnv(const std::vector<int32_t>& words) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t w : words)
        for (int b = 0; b < 4; ++b) {
            h ^= (static_cast<uint32_t>(w) >> (8 * b)) & 0xFFu;
            h *= 1099511628211ull;
        }
    return h;
}

std::vector<kit::Pedigree> PinnedPedigrees() {
    return {kit::ThreeGenerations(std::vector<float>(7, 0.f)), kit::NuclearFamily(3), simtest::Generations({3, 2})};
}

void PinnedModel(CSimEngine& e, int traits) {
    simtest::PlainModel(e);
    e.nSimTraits = traits;
    e.nGeneLocus[0] = 0;
    e.nGeneLocus[2] = 2;
    e.GeneHerit[0] = 0.3;
    e.GeneHerit[2] = 0.25;
    e.SpouseCorr = 0.05;
    e.ParentOffCorr = 0.15;
    e.SibCorr = 0.1;
    e.SpouseCorr2 = 0.05;
    e.ParentOffCorr2 = 0.1;
    e.SibCorr2 = 0.15;
    e.TraitCorr12 = 0.2;
    e.ResidSD2 = 0.6;
}

}  // namespace

// The fault's own case: one person, trait correlation 0.5, SD1 = sqrt(0.5), SD2 = 1 (scaling
// before correlating gave trait 2 a variance of 0.875 and a correlation of 0.378); then a
// nuclear family of two children with unequal SDs and every kind of correlation non-zero.
TEST(SimEngineTwoTraitResiduals, CovarianceIsTheClosedFormOfSRS) {
    struct Case {
        const char* name;
        kit::Pedigree ped;
        Correlations c;
        int copies, rounds;
    };
    Correlations one;
    one.trait12 = 0.5;
    one.sd1 = std::sqrt(0.5);
    one.sd2 = 1.0;
    Correlations family;
    family.spouse = 0.1;
    family.parentOff = 0.2;
    family.sib = 0.15;
    family.spouse2 = 0.15;
    family.parentOff2 = 0.25;
    family.sib2 = 0.1;
    family.trait12 = 0.3;
    family.sd1 = 0.6;
    family.sd2 = 1.3;
    const std::vector<Case> cases = {
        {"one person", OnePerson(), one, 4000, 10},
        {"nuclear family", kit::NuclearFamily(2), family, 2000, 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int n = static_cast<int>(k.ped.members.size()), N = 2 * n;
        const std::vector<double> expected = ClosedForm(n, k.c);
        const Empirical got = Simulate(k.ped, k.c, k.copies, k.rounds, 20240613u);
        for (int i = 0; i < N; ++i)
            for (int j = i; j < N; ++j) {
                const size_t at = static_cast<size_t>(i) * N + j;
                EXPECT_TRUE(simtest::Within(got.cov[at], expected[at], got.se[at]))
                    << "entry " << i << "," << j << ": empirical " << got.cov[at] << " closed form " << expected[at]
                    << " se " << got.se[at];
            }
    }
}

// The closed form itself on the fault's case, by hand: R = [[1, .5], [.5, 1]], so the
// covariance of the two traits is 0.5 * sqrt(0.5) and trait 2 keeps its variance 1.
TEST(SimEngineTwoTraitResiduals, ClosedFormOfOnePersonByHand) {
    Correlations c;
    c.trait12 = 0.5;
    c.sd1 = std::sqrt(0.5);
    const std::vector<double> cov = ClosedForm(1, c);
    EXPECT_NEAR(cov[0], 0.5, 1e-14);
    EXPECT_NEAR(cov[1], 0.5 * std::sqrt(0.5), 1e-14);
    EXPECT_NEAR(cov[3], 1.0, 1e-14);
}

// A seeded one-trait sample: genotypes and trait values bit for bit as before the mend.
TEST(SimEngineTwoTraitResiduals, OneTraitOutputIsUnchanged) {
    SimSample x(PinnedPedigrees());
    PinnedModel(x.eng, 1);
    orv::CrtSrand(4242u);
    ASSERT_EQ(x.eng.SimulateSample(1), CSimEngine::kDone);
    std::vector<int32_t> words;
    for (auto& g : x.geno) words.insert(words.end(), g.begin(), g.end());
    for (float v : x.t1) words.push_back(std::bit_cast<int32_t>(v));
    EXPECT_EQ(Fnv(words), 13225091914840529547ull);
    EXPECT_EQ(std::bit_cast<uint32_t>(x.t1[0]), 3216048654u);
    EXPECT_EQ(std::bit_cast<uint64_t>(x.eng.DevSum), 13838390398763883212ull);
}

// A seeded two-trait sample draws the same deviates from the same stream as before; its
// trait-1 residuals depend on the trait-1 deviates alone and stay bit for bit.
TEST(SimEngineTwoTraitResiduals, StreamDeviatesAndTraitOneAreUnchanged) {
    SimSample x(PinnedPedigrees());
    PinnedModel(x.eng, 2);
    orv::CrtSrand(4243u);
    ASSERT_EQ(x.eng.SimulateSample(1), CSimEngine::kDone);
    std::vector<int32_t> words;
    for (auto& g : x.geno) words.insert(words.end(), g.begin(), g.end());
    for (float v : x.t1) words.push_back(std::bit_cast<int32_t>(v));
    EXPECT_EQ(Fnv(words), 16822613933555127843ull);
    EXPECT_EQ(std::bit_cast<uint64_t>(x.eng.DevSum), 13829295064090548976ull);
    EXPECT_EQ(std::bit_cast<uint64_t>(x.eng.DevSumSq), 4632360799306570255ull);
    EXPECT_EQ(x.eng.nDevCount, 52);
    EXPECT_EQ(orv::CrtRand(), 21203);
}
