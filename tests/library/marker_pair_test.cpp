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

// One test scenario: the pedigrees and both markers' genotype codes per person (-1 untyped),
// allele frequencies p for the first marker and q for the second, and either a single theta or,
// when thetaFather is non-negative, a father's and mother's theta that replace it.
struct PairCase {
    const char* name;
    std::vector<Pedigree> peds;
    kit::MarkerTypes types1, types2;
    std::vector<double> p{0.6, 0.4}, q{0.3, 0.7};
    double theta = 0.1;
    double thetaFather = -1.0, thetaMother = -1.0;
    // Row s, column t holds D' for allele s of the first marker with allele t of the second; only
    // the first A1-1 rows and A2-1 columns are used, the last alleles being implied.
    std::vector<std::vector<double>> dPrime{};  // disequilibrium in the model when not empty
};

// Holds the caller-side arrays for MarkerLinkage: values lv, steps ls, bounds lo and hi, and
// estimate flags lf, all over 60 slots, of which L are in use.
struct PairHarness {
    std::unique_ptr<kit::Run> run;
    kit::MarkerLocus locus1, locus2;
    kit::KernelArrays arrays1, arrays2;
    // Slot layout: 0 theta, 1 and 2 father's and mother's theta, 3 to 6 first-marker frequencies,
    // 7 to 10 second-marker frequencies, and 11 + 4*s + t the D' of allele pair (s, t).
    double lv[60] = {}, ls[60] = {}, lo[60] = {}, hi[60] = {};
    int32_t lf[60] = {};
    int L = 11;

    // Builds a run in model 4 with both allele counts, then copies the case into the slots; every
    // frequency drops its last allele, which is the remainder of 1.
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
        // Recombination fractions are bounded above by 0.5, while every other slot keeps the range
        // 0 to 1.
        hi[0] = hi[1] = hi[2] = 0.5;
        lv[0] = c.theta;
        if (c.thetaFather >= 0) {
            r.model.modelOption2 = 1;
            lv[1] = c.thetaFather;
            lv[2] = c.thetaMother;
        }
        for (size_t i = 0; i + 1 < c.p.size(); ++i) lv[3 + i] = c.p[i];
        for (size_t i = 0; i + 1 < c.q.size(); ++i) lv[7 + i] = c.q[i];
        // Disequilibrium switches on model option 4 and widens L from 11 to 27, which covers slot
        // 11 + 4*3 + 3 = 26, the last D' slot for five alleles each.
        if (!c.dPrime.empty()) {
            r.model.modelOption4 = 1;
            L = 27;
            for (size_t s = 0; s < c.dPrime.size(); ++s)
                for (size_t t = 0; t < c.dPrime[s].size(); ++t) lv[11 + 4 * s + t] = c.dPrime[s][t];
        }
    }
    int Call(int iterationLimit = 400, OptimProgressFn progress = nullptr, void* user = nullptr) {
        // Registration comes before every call, so a harness can be called again, as Point is
        // repeatedly.
        run->Register(nullptr);
        return MarkerLinkage(arrays1.firstFamily.data(), nullptr, arrays1.pairs.data(), arrays1.offspring.data(),
                             locus1.table.data(), arrays2.pairs.data(), arrays2.offspring.data(), locus2.table.data(),
                             lv, ls, lo, hi, lf, L, locus1.Genotypes(), locus2.Genotypes(), iterationLimit, 1,
                             progress, user, &run->status, &run->lnL);
    }
    // With every flag cleared nothing is estimated, so the call only evaluates the likelihood at
    // lv; the 12345 sentinel and the -1e18 return make a refused or unwritten result fail the
    // comparison.
    double Point() {
        for (int32_t& f : lf) f = 0;
        run->lnL = 12345.0;
        return Call() == 0 ? run->lnL : -1e18;
    }
};

// Reference value: sums each pedigree's log likelihood from the kit's enumeration over both
// markers' phases, using the same haplotype frequencies built from p, q and dPrime.
double Oracle(const PairCase& c) {
    const kit::MarkerLocus l1(static_cast<int>(c.p.size())), l2(static_cast<int>(c.q.size()));
    kit::MarkerPairModel m;
    m.first = &l1;
    m.second = &l2;
    // A sex-averaged case gives both parents the single theta.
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
    // Theta 0 makes the two markers fully linked, the edge where no recombinant transmission is
    // allowed.
    add({.name = "nuclear, theta 0", .peds = {nuclear}, .types1 = {{1, 1, 0, 2, 1}}, .types2 = {{1, 0, 1, 0, 1}},
         .theta = 0.0});
    add({.name = "nuclear, theta 0.2", .peds = {nuclear}, .types1 = {{1, 1, 0, 2, 1}}, .types2 = {{1, 0, 1, 0, 1}},
         .theta = 0.2});
    // Untyped parents force the likelihood to sum over their genotypes at both markers.
    add({.name = "untyped parents, three alleles", .peds = {nuclear}, .types1 = {{-1, -1, 1, 3, 4}},
         .types2 = {{-1, 1, 1, 0, 2}}, .p = {0.5, 0.3, 0.2}, .theta = 0.1});
    add({.name = "three generations", .peds = {three}, .types1 = {{1, -1, 1, 2, 0, 1, 0}},
         .types2 = {{1, 1, -1, 1, 2, 1, 2}}, .theta = 0.15});
    add({.name = "half-sibs, sex-specific", .peds = {halfSibs}, .types1 = {{1, 0, 2, 1, 1}},
         .types2 = {{1, 1, 1, 0, 2}}, .thetaFather = 0.05, .thetaMother = 0.3});
    add({.name = "disequilibrium", .peds = {nuclear, halfSibs}, .types1 = {{1, 1, 0, 2, 1}, {1, 0, 2, 1, 1}},
         .types2 = {{1, 0, 1, 0, 1}, {1, 1, 1, 0, 2}}, .theta = 0.1, .dPrime = {{0.5}}});
    // With three alleles each, four D' slots are in use: 11, 12, 15 and 16.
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
        // A relative tolerance, because log likelihoods of several pedigrees can be large in
        // magnitude.
        EXPECT_NEAR(h.Point(), expected, 1e-9 * std::fabs(expected));
        // The caller's values hold the disequilibria again.
        for (size_t s = 0; s < c.dPrime.size(); ++s)
            for (size_t t = 0; t < c.dPrime[s].size(); ++t) EXPECT_NEAR(h.lv[11 + 4 * s + t], c.dPrime[s][t], 1e-12);
    }
}

// At theta 0.5 and without disequilibrium the markers are independent, so the joint log likelihood
// must equal the sum of each marker's own log probability.
TEST(LibMarkerPairConvolution, UnlinkedMarkersAddTheirOwnProbabilities) {
    for (PairCase c : Cases()) {
        // Disequilibrium cases are skipped, since their haplotype frequencies are not the product
        // of the margins.
        if (!c.dPrime.empty()) continue;
        SCOPED_TRACE(c.name);
        c.theta = 0.5;
        // Clearing the sex-specific thetas makes the half-sib case use the single theta of 0.5 for
        // both parents.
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

// Random frequencies and random D' positions in the slots must still give haplotype frequencies
// that are non-negative and whose rows and columns add up to the allele frequencies.
TEST(LibMarkerPairHaplotypes, ConstructionKeepsBothMargins) {
    kit::Rng rng(17);
    for (int A1 = 2; A1 <= 5; ++A1)
        for (int A2 = 2; A2 <= 5; ++A2)
            for (int rep = 0; rep < 20; ++rep) {
                double x[60] = {};
                std::vector<double> p(static_cast<size_t>(A1)), q(static_cast<size_t>(A2));
                double sp = 0.0, sq = 0.0;
                // Adding 0.05 before normalising keeps every allele frequency above zero.
                for (double& v : p) sp += (v = 0.05 + rng.Uniform());
                for (double& v : q) sq += (v = 0.05 + rng.Uniform());
                for (int i = 0; i < A1 - 1; ++i) x[3 + i] = p[static_cast<size_t>(i)] /= sp;
                for (int i = 0; i < A2 - 1; ++i) x[7 + i] = q[static_cast<size_t>(i)] /= sq;
                p.back() /= sp;
                q.back() /= sq;
                // Slots 11 onward here hold positions, not D' values, drawn from rng.Uniform().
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
    // The conversions read the global run state, so it is reset and allele disequilibrium switched
    // on first.
    rs = vesku::RunState{};
    rs.alleleDisequilibrium = 1;
    kit::Rng rng(5);
    int checked = 0;
    for (int A1 = 2; A1 <= 4; ++A1)
        for (int A2 = 2; A2 <= 4; ++A2)
            for (int rep = 0; rep < 30; ++rep) {
                double in[60] = {}, pos[60] = {}, back[60] = {};
                // Each listed frequency is at most 0.8/A + 0.1, so the listed ones add to below 1
                // and the last allele stays positive; for A = 4 the sum is at most 0.9.
                for (int i = 0; i < A1 - 1; ++i) in[3 + i] = 0.8 / A1 + 0.1 * rng.Uniform();
                for (int i = 0; i < A2 - 1; ++i) in[7 + i] = 0.8 / A2 + 0.1 * rng.Uniform();
                for (int s = 0; s < A1 - 1; ++s)
                    for (int t = 0; t < A2 - 1; ++t) in[11 + 4 * s + t] = (2 * rng.Uniform() - 1) / (A1 * A2);
                // A draw the conversion refuses with 0 is skipped; the count below requires more
                // than 100 of the 270 draws to be accepted and round-tripped.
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

namespace {

// A fixed-seed sample of two markers at recombination fraction 0.1.
PairCase LinkedMarkers(uint64_t seed) {
    // Three alleles for each marker with 10 percent of people untyped; the returned case starts
    // its linkage search at theta 0.5.
    kit::LinkageSimulation sim;
    sim.q = {0.4, 0.35, 0.25};
    sim.q2 = {0.3, 0.3, 0.4};
    sim.theta = 0.5;
    sim.theta2 = 0.1;
    sim.untyped = 0.1;
    sim.nuclearFamilies = 30;
    sim.threeGenerations = 6;
    const kit::LinkedSample s = kit::SimulateLinked(sim, seed);
    PairCase c{.name = "linked markers", .peds = s.peds, .types1 = s.types, .types2 = s.types2};
    c.p = sim.q;
    c.q = sim.q2;
    c.theta = 0.5;
    return c;
}

// Evaluating the 51 thetas 0, 0.01, ..., 0.5 gives a profile whose maximum the search, estimating
// theta alone from 0.4, must reach within 1e-6 and which must beat the value at 0.5.
TEST(LibMarkerPairSearch, ThetaAloneReachesTheProfileMaximum) {
    const PairCase c = LinkedMarkers(21);
    PairHarness h(c);
    double profileMax = -1e300, atHalf = 0.0;
    for (int i = 0; i <= 50; ++i) {
        h.lv[0] = 0.01 * i;
        const double v = h.Point();
        ASSERT_GT(v, -1e17);
        profileMax = std::max(profileMax, v);
        if (i == 50) atHalf = v;
    }
    h.lv[0] = 0.4;
    h.ls[0] = 0.05;  // the point evaluations halved the steps
    for (int32_t& f : h.lf) f = 0;
    h.lf[0] = 1;
    kit::ProgressRecorder rec;
    ASSERT_EQ(h.Call(400, kit::ProgressRecorder::Callback, &rec), 0);
    EXPECT_GE(h.run->lnL, profileMax - 1e-6);
    EXPECT_GT(h.run->lnL, atHalf);
    const std::vector<int> codes = rec.Iterations();
    ASSERT_GE(codes.size(), 2u);
    // Progress reports must number the iterations consecutively from 0.
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], static_cast<int>(i));
    const double final = h.run->lnL;
    // Evaluating again at the values the search left in lv gives its reported lnL, so lv holds the
    // final estimate.
    EXPECT_NEAR(h.Point(), final, 1e-9 * std::fabs(final));
}

// A stop, requested either by a preset status of 1 or by the progress callback at its report 1,
// must return 1 and still leave D' values, not positions, in slots 11 to 16.
TEST(LibMarkerPairSearch, StopsLeaveDisequilibriaInTheValues) {
    PairCase c = LinkedMarkers(22);
    c.dPrime = {{0.3, -0.2}, {0.1, 0.4}};
    for (const bool withUser : {false, true}) {
        SCOPED_TRACE(withUser);
        PairHarness h(c);
        // Only theta and the first row of D' are estimated; slots 15 and 16 stay fixed.
        h.lf[0] = h.lf[11] = h.lf[12] = 1;
        kit::ProgressRecorder rec;
        rec.stopAtReport = 1;
        if (!withUser) h.run->status = 1;
        EXPECT_EQ(h.Call(400, kit::ProgressRecorder::Callback, withUser ? &rec : nullptr), 1);
        // What the caller reads are D' values: converted back they are the
        // haplotype frequencies' own standardised disequilibria.
        double pos[60], back[60];
        rs.alleleDisequilibrium = 1;
        ASSERT_EQ(vesku::DisequilibriumToPositions(3, 3, 27, pos, h.lv), 1);
        vesku::PositionsToDisequilibrium(3, 3, 27, pos, back);
        for (int k : {11, 12, 15, 16}) {
            EXPECT_GE(h.lv[k], -1.0);
            EXPECT_LE(h.lv[k], 1.0);
            EXPECT_NEAR(back[k], h.lv[k], 1e-12);
        }
        if (!withUser) {
            // A stop before any iteration leaves the case's own D' values.
            for (int k : {11, 12, 15, 16}) EXPECT_NEAR(h.lv[k], c.dPrime[(k - 11) / 4][(k - 11) % 4], 1e-12);
        } else {
            // The recorder stops at report 1, after two reports, and the values must match the
            // last one it saw.
            ASSERT_EQ(rec.reports.size(), 2u);
            for (int k : {11, 12, 15, 16}) EXPECT_NEAR(h.lv[k], rec.reports.back().values[k], 1e-12);
        }
    }
}

// Each spoilt input must return 2 without writing lnL, the values or the lower bounds.
TEST(LibMarkerPairRefusals, BadInputGivesTwoAndWritesNothing) {
    const PairCase base = LinkedMarkers(23);
    PairCase diseq = base;
    diseq.dPrime = {{0.3, 0.0}, {0.0, 0.0}};
    struct Bad {
        const char* name;
        const PairCase* c;
        std::function<void(PairHarness&)> spoil;
    };
    const std::vector<Bad> cases = {
        {"first marker of one allele", &base, [](PairHarness& h) { h.run->model.modelOption1 = 1; }},
        {"second allele count off its genotypes", &base, [](PairHarness& h) { h.run->model.modelOption3 = 2; }},
        {"disequilibrium with L = 11", &diseq, [](PairHarness& h) { h.L = 11; }},
        {"L above 60", &base, [](PairHarness& h) { h.L = 61; }},
        {"second marker's genotype beyond its table", &base, [](PairHarness& h) { h.arrays2.pairRows[0][2] = 6; }},
        {"disequilibria without valid haplotypes", &diseq, [](PairHarness& h) {
             // Setting all four D' slots to 1 is the test's case of disequilibria that give no
             // valid haplotype frequencies.
             h.lv[11] = 1.0;
             h.lv[12] = 1.0;
             h.lv[15] = 1.0;
             h.lv[16] = 1.0;
         }},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        PairHarness h(*b.c);
        h.lf[0] = 1;
        b.spoil(h);
        double values[60], lower[60];
        std::copy(std::begin(h.lv), std::end(h.lv), values);
        std::copy(std::begin(h.lo), std::end(h.lo), lower);
        h.run->lnL = 12345.0;
        EXPECT_EQ(h.Call(), 2);
        EXPECT_EQ(h.run->lnL, 12345.0);
        for (int k = 0; k < 60; ++k) {
            EXPECT_EQ(h.lv[k], values[k]);
            EXPECT_EQ(h.lo[k], lower[k]);
        }
    }
}

// Makes allocation n fail for n = 1, 2, ...; each such call must return 1 and leave lnL unwritten,
// until a call finishes before allocation n happens.
TEST(LibMarkerPairRefusals, AllocationFailureGivesOne) {
    const PairCase c = LinkedMarkers(24);
    for (int n = 1;; ++n) {
        PairHarness h(c);
        h.lf[0] = 1;
        vesku::FailLinkageAllocationAfter(n);
        h.run->lnL = 12345.0;
        // An iteration limit of 2 keeps each of the repeated searches short.
        const int code = h.Call(2);
        // A non-zero answer on reset is taken to mean the failure never happened, so the call must
        // have succeeded; n above 3 shows at least three allocations were each made to fail.
        if (vesku::FailLinkageAllocationAfter(0) != 0) {
            EXPECT_EQ(code, 0);
            EXPECT_GT(n, 3);
            break;
        }
        EXPECT_EQ(code, 1) << "allocation " << n;
        EXPECT_EQ(h.run->lnL, 12345.0);
    }
}

}  // namespace
