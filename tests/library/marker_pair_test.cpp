// Linkage of two markers (MarkerLinkage): the pedigree likelihood against the
// kit's brute force over every phase of both markers, the haplotype
// construction's margins, the conversions between D' and positions, and the
// export's refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kit/linkage_kit.h"
#include "kit/linkage_oracle.h"
#include "kit/run.h"
#include "library/interface/runstate.h"
#include "library/linkage/linkage.h"

namespace {

using kit::Pedigree;
using vesku::rs;

struct PairCase {
    const char* name;
    std::vector<Pedigree> peds;
    kit::MarkerTypes types1, types2;
    std::vector<double> p{0.6, 0.4}, q{0.3, 0.7};
    double theta = 0.1;
    double thetaFather = -1.0, thetaMother = -1.0;
    std::vector<std::vector<double>> dPrime{};  // disequilibrium in the model when not empty
};

struct PairHarness {
    std::unique_ptr<kit::Run> run;
    kit::MarkerLocus locus1, locus2;
    kit::KernelArrays arrays1, arrays2;
    double lv[60] = {}, ls[60] = {}, lo[60] = {}, hi[60] = {};
    int32_t lf[60] = {};
    int L = 11;

    explicit PairHarness(const PairCase& c)
        : run(std::make_unique<kit::Run>(c.peds)),
          locus1(static_cast<int>(c.p.size())),
          locus2(static_cast<int>(c.q.size())),
          arrays1(kit::BuildKernelArrays(c.peds, c.types1, locus1)),
          arrays2(kit::BuildKernelArrays(c.peds, c.types2, locus2)) {
        kit::Run& r = *run;
        r.model.modelCode = 4;
        r.model.modelOption1 = locus1.alleles;
        r.model.modelOption3 = locus2.alleles;
        for (int k = 0; k < 60; ++k) {
            ls[k] = 0.05;
            lo[k] = 0.0;
            hi[k] = 1.0;
        }
        hi[0] = hi[1] = hi[2] = 0.5;
        lv[0] = c.theta;
        if (c.thetaFather >= 0) {
            r.model.modelOption2 = 1;
            lv[1] = c.thetaFather;
            lv[2] = c.thetaMother;
        }
        for (size_t i = 0; i + 1 < c.p.size(); ++i) lv[3 + i] = c.p[i];
        for (size_t i = 0; i + 1 < c.q.size(); ++i) lv[7 + i] = c.q[i];
        if (!c.dPrime.empty()) {
            r.model.modelOption4 = 1;
            L = 27;
            for (size_t s = 0; s < c.dPrime.size(); ++s)
                for (size_t t = 0; t < c.dPrime[s].size(); ++t) lv[11 + 4 * s + t] = c.dPrime[s][t];
        }
    }
    int Call(int iterationLimit = 400, OptimProgressFn progress = nullptr, void* user = nullptr) {
        run->Register(nullptr);
        return MarkerLinkage(arrays1.firstFamily.data(), nullptr, arrays1.pairs.data(), arrays1.offspring.data(),
                             locus1.table.data(), arrays2.pairs.data(), arrays2.offspring.data(), locus2.table.data(),
                             lv, ls, lo, hi, lf, L, locus1.Genotypes(), locus2.Genotypes(), iterationLimit, 1,
                             progress, user, &run->status, &run->lnL);
    }
    double Point() {
        for (int32_t& f : lf) f = 0;
        run->lnL = 12345.0;
        return Call() == 0 ? run->lnL : -1e18;
    }
};

double Oracle(const PairCase& c) {
    const kit::MarkerLocus l1(static_cast<int>(c.p.size())), l2(static_cast<int>(c.q.size()));
    kit::MarkerPairModel m;
    m.first = &l1;
    m.second = &l2;
    m.thetaFather = c.thetaFather >= 0 ? c.thetaFather : c.theta;
    m.thetaMother = c.thetaFather >= 0 ? c.thetaMother : c.theta;
    kit::MarkerPairHaplotypes(c.p, c.q, c.dPrime, m.H);
    double total = 0.0;
    for (size_t k = 0; k < c.peds.size(); ++k)
        total += kit::MarkerPairLogLikelihood(c.peds[k], c.types1[k], c.types2[k], m);
    return total;
}

std::vector<PairCase> Cases() {
    const Pedigree nuclear = kit::NuclearFamily(3);
    const Pedigree three = kit::ThreeGenerations(std::vector<float>(7, kit::kMissing));
    const Pedigree halfSibs = kit::TwoMarriages(std::vector<float>(5, kit::kMissing));
    // Three alleles: genotypes (0,0) 0, (0,1) 1, (1,1) 2, (0,2) 3, (1,2) 4, (2,2) 5.
    std::vector<PairCase> cases;
    auto add = [&](PairCase c) { cases.push_back(std::move(c)); };
    add({.name = "nuclear, theta 0", .peds = {nuclear}, .types1 = {{1, 1, 0, 2, 1}}, .types2 = {{1, 0, 1, 0, 1}},
         .theta = 0.0});
    add({.name = "nuclear, theta 0.2", .peds = {nuclear}, .types1 = {{1, 1, 0, 2, 1}}, .types2 = {{1, 0, 1, 0, 1}},
         .theta = 0.2});
    add({.name = "untyped parents, three alleles", .peds = {nuclear}, .types1 = {{-1, -1, 1, 3, 4}},
         .types2 = {{-1, 1, 1, 0, 2}}, .p = {0.5, 0.3, 0.2}, .theta = 0.1});
    add({.name = "three generations", .peds = {three}, .types1 = {{1, -1, 1, 2, 0, 1, 0}},
         .types2 = {{1, 1, -1, 1, 2, 1, 2}}, .theta = 0.15});
    add({.name = "half-sibs, sex-specific", .peds = {halfSibs}, .types1 = {{1, 0, 2, 1, 1}},
         .types2 = {{1, 1, 1, 0, 2}}, .thetaFather = 0.05, .thetaMother = 0.3});
    add({.name = "disequilibrium", .peds = {nuclear, halfSibs}, .types1 = {{1, 1, 0, 2, 1}, {1, 0, 2, 1, 1}},
         .types2 = {{1, 0, 1, 0, 1}, {1, 1, 1, 0, 2}}, .theta = 0.1, .dPrime = {{0.5}}});
    add({.name = "disequilibrium, three by three alleles", .peds = {nuclear},
         .types1 = {{1, 3, 1, 0, 4}}, .types2 = {{4, 1, 3, 1, 2}}, .p = {0.5, 0.3, 0.2}, .q = {0.2, 0.3, 0.5},
         .theta = 0.05, .dPrime = {{0.4, -0.3}, {-0.6, 0.2}}});
    return cases;
}

TEST(LibMarkerPairConvolution, AgreesWithBruteForce) {
    for (const PairCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        PairHarness h(c);
        const double expected = Oracle(c);
        ASSERT_TRUE(std::isfinite(expected));
        EXPECT_NEAR(h.Point(), expected, 1e-9 * std::fabs(expected));
        // The caller's values hold the disequilibria again.
        for (size_t s = 0; s < c.dPrime.size(); ++s)
            for (size_t t = 0; t < c.dPrime[s].size(); ++t) EXPECT_NEAR(h.lv[11 + 4 * s + t], c.dPrime[s][t], 1e-12);
    }
}

TEST(LibMarkerPairConvolution, UnlinkedMarkersAddTheirOwnProbabilities) {
    for (PairCase c : Cases()) {
        if (!c.dPrime.empty()) continue;
        SCOPED_TRACE(c.name);
        c.theta = 0.5;
        c.thetaFather = c.thetaMother = -1.0;
        PairHarness h(c);
        const kit::MarkerLocus l1(static_cast<int>(c.p.size())), l2(static_cast<int>(c.q.size()));
        double expected = 0.0;
        for (size_t k = 0; k < c.peds.size(); ++k)
            expected += kit::MarkerLogProbability(c.peds[k], c.types1[k], l1, c.p) +
                        kit::MarkerLogProbability(c.peds[k], c.types2[k], l2, c.q);
        EXPECT_NEAR(h.Point(), expected, 1e-9 * std::fabs(expected));
    }
}

TEST(LibMarkerPairHaplotypes, ConstructionKeepsBothMargins) {
    kit::Rng rng(17);
    for (int A1 = 2; A1 <= 5; ++A1)
        for (int A2 = 2; A2 <= 5; ++A2)
            for (int rep = 0; rep < 20; ++rep) {
                double x[60] = {};
                std::vector<double> p(static_cast<size_t>(A1)), q(static_cast<size_t>(A2));
                double sp = 0.0, sq = 0.0;
                for (double& v : p) sp += (v = 0.05 + rng.Uniform());
                for (double& v : q) sq += (v = 0.05 + rng.Uniform());
                for (int i = 0; i < A1 - 1; ++i) x[3 + i] = p[static_cast<size_t>(i)] /= sp;
                for (int i = 0; i < A2 - 1; ++i) x[7 + i] = q[static_cast<size_t>(i)] /= sq;
                p.back() /= sp;
                q.back() /= sq;
                for (int s = 0; s < A1 - 1; ++s)
                    for (int t = 0; t < A2 - 1; ++t) x[11 + 4 * s + t] = rng.Uniform();
                // The margins the slots describe, the last allele taking the rest.
                double rowWant[5] = {}, colWant[5] = {};
                rowWant[A1 - 1] = 1.0;
                colWant[A2 - 1] = 1.0;
                for (int i = 0; i < A1 - 1; ++i) rowWant[A1 - 1] -= (rowWant[i] = x[3 + i]);
                for (int i = 0; i < A2 - 1; ++i) colWant[A2 - 1] -= (colWant[i] = x[7 + i]);
                double H[5][5];
                vesku::MarkerPairHaplotypeFrequencies(A1, A2, x, H);
                for (int s = 0; s < A1; ++s) {
                    double row = 0.0;
                    for (int t = 0; t < A2; ++t) {
                        EXPECT_GE(H[s][t], -1e-15);
                        row += H[s][t];
                    }
                    EXPECT_NEAR(row, rowWant[s], 1e-15);
                }
                for (int t = 0; t < A2; ++t) {
                    double col = 0.0;
                    for (int s = 0; s < A1; ++s) col += H[s][t];
                    EXPECT_NEAR(col, colWant[t], 1e-15);
                }
            }
}

TEST(LibMarkerPairHaplotypes, DisequilibriumRoundTrips) {
    rs = vesku::RunState{};
    rs.alleleDisequilibrium = 1;
    kit::Rng rng(5);
    int checked = 0;
    for (int A1 = 2; A1 <= 4; ++A1)
        for (int A2 = 2; A2 <= 4; ++A2)
            for (int rep = 0; rep < 30; ++rep) {
                double in[60] = {}, pos[60] = {}, back[60] = {};
                for (int i = 0; i < A1 - 1; ++i) in[3 + i] = 0.8 / A1 + 0.1 * rng.Uniform();
                for (int i = 0; i < A2 - 1; ++i) in[7 + i] = 0.8 / A2 + 0.1 * rng.Uniform();
                for (int s = 0; s < A1 - 1; ++s)
                    for (int t = 0; t < A2 - 1; ++t) in[11 + 4 * s + t] = (2 * rng.Uniform() - 1) / (A1 * A2);
                if (vesku::DisequilibriumToPositions(A1, A2, 27, pos, in) == 0) continue;
                ASSERT_EQ(vesku::PositionsToDisequilibrium(A1, A2, 27, pos, back), 1);
                for (int s = 0; s < A1 - 1; ++s)
                    for (int t = 0; t < A2 - 1; ++t) {
                        const int k = 11 + 4 * s + t;
                        EXPECT_GE(pos[k], -1e-12);
                        EXPECT_LE(pos[k], 1 + 1e-12);
                        EXPECT_NEAR(back[k], in[k], 1e-12);
                    }
                ++checked;
            }
    EXPECT_GT(checked, 100);

    // Two alleles each: D' = +1 is the top of the room, -1 its bottom.
    for (double d : {1.0, -1.0}) {
        double in[60] = {}, pos[60] = {}, back[60] = {};
        in[3] = 0.3;
        in[7] = 0.6;
        in[11] = d;
        ASSERT_EQ(vesku::DisequilibriumToPositions(2, 2, 27, pos, in), 1);
        EXPECT_NEAR(pos[11], d > 0 ? 1.0 : 0.0, 1e-12);
        vesku::PositionsToDisequilibrium(2, 2, 27, pos, back);
        EXPECT_NEAR(back[11], d, 1e-12);
    }
}

}  // namespace
