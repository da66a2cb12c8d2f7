// Linkage of a trait's major gene with a marker (InitLinkage): the gamete
// transmission against an enumeration of gametes, the founder probabilities of
// a grid point against hand values, and the point log-likelihoods of the
// export against the kit's two-locus brute force, on small pedigrees with
// untyped members, for every linkage kind.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "kit/linkage_kit.h"
#include "kit/linkage_oracle.h"
#include "kit/oracle.h"
#include "kit/run.h"
#include "library/interface/runstate.h"
#include "library/linkage/linkage.h"
#include "library/segregation/segr_model.h"

namespace {

using kit::Pedigree;
using vesku::rs;

constexpr float kMissing = kit::kMissing;

// ---------------------------------------------------------------------------
// Gametes.

// Probability that a parent with ordered haplotypes (t1, m1), (t2, m2) passes
// (t, m), by enumerating which haplotype gives the trait allele and whether the
// marker allele comes from the other one.
double Enumerated(const vesku::PhasedGenotype& p, int t, int m, double theta) {
    double sum = 0.0;
    for (int k = 0; k < 2; ++k)
        for (int rec = 0; rec < 2; ++rec) {
            const int tk = k == 0 ? p.t1 : p.t2;
            const int from = (k ^ rec) == 0 ? p.m1 : p.m2;
            if (tk == t && from == m) sum += 0.5 * (rec == 1 ? theta : 1.0 - theta);
        }
    return sum;
}

TEST(LibLinkageGametes, MatchEnumeration) {
    std::vector<vesku::PhasedGenotype> phased;
    for (int t1 = 0; t1 < 2; ++t1)
        for (int m1 = 0; m1 < 3; ++m1)
            for (int t2 = 0; t2 < 2; ++t2)
                for (int m2 = 0; m2 < 3; ++m2) phased.push_back({t1, m1, t2, m2});
    const double thetas[][2] = {{0.0, 0.0}, {0.1, 0.1}, {0.5, 0.5}, {0.05, 0.3}, {0.4, 0.0}};
    for (const auto& th : thetas) {
        for (const auto& f : phased)
            for (const auto& m : phased)
                for (const auto& c : phased) {
                    // The child's unordered pair: both orientations when its
                    // haplotypes differ.
                    const bool same = c.t1 == c.t2 && c.m1 == c.m2;
                    double expected = Enumerated(m, c.t1, c.m1, th[1]) * Enumerated(f, c.t2, c.m2, th[0]);
                    if (!same) expected += Enumerated(m, c.t2, c.m2, th[1]) * Enumerated(f, c.t1, c.m1, th[0]);
                    const double got = vesku::GameteTransmission(f, m, c, same ? 1 : 2, th[0], th[1]);
                    ASSERT_NEAR(got, expected, 1e-15);
                }
    }
    // One orientation alone: the child's first haplotype from the second parent.
    const vesku::PhasedGenotype f{0, 0, 1, 1}, m{0, 2, 0, 2}, c{0, 2, 1, 0};
    EXPECT_NEAR(vesku::GameteTransmission(f, m, c, 1, 0.2, 0.4), 1.0 * 0.5 * 0.2, 1e-15);
}

// ---------------------------------------------------------------------------
// Grid points.

struct PointFixture {
    vesku::LinkageRun run;
    double values[60] = {};
    kit::MarkerLocus locus;
    explicit PointFixture(int A) : locus(A) {
        rs = vesku::RunState{};
        rs.markerGenotypeAlleles = locus.table.data();
        rs.markerAlleleCount = A;
        rs.interactionMode = 1;
        run.alleles = A;
        run.genotypes = locus.Genotypes();
        run.parameters = 11;
        run.linkValues = values;
    }
    double Founder(int code, int a, int b) const {
        return run.grid.founderStateProb[0][code * locus.Genotypes() + locus.Index(a, b)];
    }
};

TEST(LibLinkagePoint, FounderProbabilities) {
    PointFixture x(2);
    x.run.linkedAlleleFreq = 0.3;
    x.values[vesku::kLinkTheta] = 0.2;
    x.values[vesku::kLinkAlleleFreq] = 0.6;
    ASSERT_TRUE(vesku::BuildLinkagePoint(x.run, 0));
    EXPECT_NEAR(x.Founder(0, 0, 0), 0.0324, 1e-15);  // A1A1 with marker 1/1
    EXPECT_NEAR(x.Founder(2, 0, 1), 0.1008, 1e-15);  // A1 with allele 1, A2 with allele 2
    EXPECT_DOUBLE_EQ(x.run.grid.fatherRecombination[0], 0.2);
    double total = 0.0;
    for (int s = 0; s < 4 * 3; ++s) total += x.run.grid.founderStateProb[0][s];
    EXPECT_NEAR(total, 1.0, 1e-15);
}

TEST(LibLinkagePoint, DisequilibriumBoundaryAndExcessFrequency) {
    // D' = 1 with (1 - p) q <= (1 - q) p: the haplotype (A2, allele 1) has
    // frequency exactly 0, and the point stands.
    PointFixture x(2);
    rs.alleleDisequilibrium = 1;
    x.run.linkedAlleleFreq = 0.6;
    x.values[vesku::kLinkAlleleFreq] = 0.5;
    x.values[vesku::kLinkDisequilibrium] = 1.0;
    ASSERT_TRUE(vesku::BuildLinkagePoint(x.run, 0));
    EXPECT_EQ(x.Founder(1, 0, 0), 0.0);  // A2A2 with allele 1 twice
    EXPECT_NEAR(x.Founder(0, 0, 0), 0.5 * 0.5, 1e-15);  // f(A1, 1) = q

    // Free allele frequencies summing past 1 by more than 1e-16 are refused.
    PointFixture y(3);
    y.run.linkedAlleleFreq = 0.5;
    y.values[vesku::kLinkAlleleFreq] = 0.6;
    y.values[vesku::kLinkAlleleFreq + 1] = 0.4;
    EXPECT_TRUE(vesku::BuildLinkagePoint(y.run, 0));
    y.values[vesku::kLinkAlleleFreq + 1] = 0.4 + 1e-14;
    EXPECT_FALSE(vesku::BuildLinkagePoint(y.run, 0));
}

// ---------------------------------------------------------------------------
// Point log-likelihoods against the brute force.

constexpr double kMeans[3] = {0.0, 1.0, 2.5};
constexpr double kP = 0.4;
constexpr double kVar = 0.8;

struct PointCase {
    const char* name;
    std::vector<Pedigree> peds;
    kit::MarkerTypes types;
    int A = 2;
    std::vector<double> q{0.6, 0.4};
    int kind = 0;
    double theta = 0.1;
    double thetaFather = -1.0, thetaMother = -1.0;  // sex-specific when set
    std::vector<double> dPrime{};                    // disequilibrium in the model when not empty
    std::vector<kit::PairDeviation> deviations{};    // haplotype-pair deviations (L = 57) when not empty
    double spouse = 0, po = 0, sib = 0, assort = 0;
    // Two-gene kinds: linked-gene frequency, corrections (A1A1, A2A2) by
    // unlinked genotype, interaction mode.
    double v = 0.35;
    double corr[3][2] = {{0.3, -0.2}, {0.1, 0.4}, {-0.3, 0.2}};
    int interaction = 0;
    double var = kVar;  // residual variance
};

// Slot of a haplotype pair: its place among the pairs (h1 < h2) of the ten
// haplotypes numbered trait allele x 5 + marker allele.
int DeviationSlot(const kit::PairDeviation& d) {
    const int h1 = d.t1 * 5 + d.m1, h2 = d.t2 * 5 + d.m2;
    int e = 0;
    for (int a = 0; a < 9; ++a)
        for (int b = a + 1; b < 10; ++b, ++e)
            if (a == h1 && b == h2) return 11 + e;
    return -1;
}

Pedigree WithValues(Pedigree p, const std::vector<float>& y) {
    for (size_t i = 0; i < y.size(); ++i) p.members[i].value = y[i];
    return p;
}

// The harness: the segregation model of the run, the marker's kernel arrays
// and the linkage arrays, handed over as the program's optimiser does.
struct LinkageHarness {
    std::unique_ptr<kit::Run> run;
    kit::MarkerLocus locus;
    kit::KernelArrays arrays;
    double lv[60] = {}, ls[60] = {}, lo[60] = {}, hi[60] = {};
    int32_t lf[60] = {};
    int L = 7;

    LinkageHarness(const std::vector<Pedigree>& peds, const kit::MarkerTypes& types, int A, bool pruned = true)
        : run(std::make_unique<kit::Run>(peds)), locus(A), arrays(kit::BuildKernelArrays(peds, types, locus, pruned)) {
        run->SetModel(kP, kMeans[0], kMeans[1], kMeans[2], kVar);
        run->model.modelOption1 = A;
        for (int k = 0; k < 60; ++k) {
            ls[k] = 0.05;
            lo[k] = -1.0;
            hi[k] = 1.0;
        }
        lo[0] = lo[1] = lo[2] = 0.0;
        hi[0] = hi[1] = hi[2] = 0.5;
        for (int k = 3; k < 7; ++k) lo[k] = 0.0;
        lo[17] = 0.0;
    }
    int Call(int iterationLimit = 400, OptimProgressFn progress = nullptr, void* user = nullptr) {
        run->Register(nullptr);
        return InitLinkage(arrays.firstFamily.data(), nullptr, arrays.pairs.data(), nullptr, arrays.offspring.data(),
                           locus.table.data(), lv, ls, lo, hi, lf, L, locus.Genotypes(), run->w.P, run->w.N, 30,
                           iterationLimit, 1, progress, user, &run->status, &run->lnL);
    }
    // The log-likelihood at the current values, nothing estimated.
    double Point() {
        for (int32_t& f : lf) f = 0;
        run->lnL = 12345.0;
        const int code = Call();
        return code == 0 ? run->lnL : -1e18;
    }
};

void Configure(LinkageHarness& h, const PointCase& c) {
    kit::Run& r = *h.run;
    r.model.genotypeDistribution = c.kind;
    r.values[vesku::kSlotVar1] = r.values[vesku::kSlotVar2] = r.values[vesku::kSlotVar3] = c.var;
    r.values[vesku::kSlotSpouse] = c.spouse;
    r.values[vesku::kSlotParentOffspring] = c.po;
    r.values[vesku::kSlotSib] = c.sib;
    if (c.assort != 0.0) {
        r.model.assortativeMating = 1;
        r.values[vesku::kSlotAssort] = c.assort;
    }
    h.lv[0] = c.theta;
    if (c.thetaFather >= 0) {
        r.model.modelOption2 = 1;
        h.lv[1] = c.thetaFather;
        h.lv[2] = c.thetaMother;
    }
    for (int i = 0; i + 1 < c.A; ++i) h.lv[3 + i] = c.q[static_cast<size_t>(i)];
    h.L = 7;
    r.model.modelOption3 = 1;
    if (!c.dPrime.empty()) {
        r.model.modelOption4 = 1;
        h.L = 11;
        for (size_t i = 0; i < c.dPrime.size(); ++i) h.lv[7 + i] = c.dPrime[i];
    }
    if (!c.deviations.empty()) {
        r.model.modelOption3 = 0;
        h.L = 57;
        for (const auto& d : c.deviations) {
            // A pair outside the ten haplotypes (h1 >= h2, or an allele out of range) has no slot.
            const int slot = DeviationSlot(d);
            ASSERT_GE(slot, 11) << "no slot for the pair " << d.t1 << d.m1 << "/" << d.t2 << d.m2;
            h.lv[slot] = d.w;
        }
    }
    if (c.kind >= 3) {
        r.model.modelOption3 = c.interaction;
        h.L = c.dPrime.empty() ? 7 : 11;
        for (int a = 0; a < 3; ++a) {
            h.lv[11 + 2 * a] = c.corr[a][0];
            h.lv[12 + 2 * a] = c.corr[a][1];
        }
        h.lv[17] = c.v;
    }
}

// The brute force over the case's pedigrees, minus each pedigree's
// assortative normalisation.
double Oracle(const PointCase& c, const std::vector<std::vector<int>>& fixed = {}) {
    const kit::MarkerLocus locus(c.A);
    kit::Model seg = kit::Model::HardyWeinberg(kP, kMeans[0], kMeans[1], kMeans[2], c.var);
    if (c.assort != 0.0) kit::SetAssortative(seg, c.assort);
    kit::TwoLocusModel m;
    m.locus = &locus;
    m.thetaFather = c.thetaFather >= 0 ? c.thetaFather : c.theta;
    m.thetaMother = c.thetaFather >= 0 ? c.thetaMother : c.theta;
    m.spouse = c.spouse;
    m.parentOffspring = c.po;
    m.sib = c.sib;
    const double sd = std::sqrt(c.var);
    for (auto& row : m.sd)
        for (double& x : row) x = sd;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m.mating[i][j] = seg.mating[i][j];
    double p0 = kP;
    std::vector<kit::PairDeviation> dev = c.deviations;
    if (c.kind < 3) {
        m.mean = [](int, int, int g) { return kMeans[g]; };
    } else {
        p0 = c.v;
        dev.clear();
        // The heterozygote's correction keeps the three averaging to 0 over the
        // linked gene's genotype frequencies.
        double corr[3][3];
        for (int a = 0; a < 3; ++a) {
            const double b = c.interaction == 0 ? c.corr[a][0] : c.corr[0][0];
            const double e = c.interaction == 0 ? c.corr[a][1] : c.corr[0][1];
            corr[a][0] = b;
            corr[a][2] = e;
            corr[a][1] = -(c.v * c.v * b + (1 - c.v) * (1 - c.v) * e) / (2 * c.v * (1 - c.v));
        }
        const int mode = c.interaction;
        m.mean = [corr, mode](int, int a, int g) {
            return mode == 2 ? kMeans[a] * (1 + corr[a][g]) : kMeans[a] + corr[a][g];
        };
        m.unlinked = c.kind == 3 ? 1 : 2;
        for (int g = 0; g < 3; ++g) m.unlinkedFreq[g] = seg.freq[g];
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b)
                for (int x = 0; x < 3; ++x) m.unlinkedTrans[a][b][x] = seg.trans[a][b][x];
    }
    double f[2][5];
    kit::TraitMarkerHaplotypes(p0, c.q, c.dPrime, f);
    kit::FounderPairs(f, dev, m.pair);
    double total = 0.0;
    for (size_t k = 0; k < c.peds.size(); ++k) {
        if (c.kind == 4) m.fixedUnlinked = fixed[k];
        total += kit::TwoLocusLogLikelihood(c.peds[k], c.types[k], m);
        if (c.assort != 0.0) total -= kit::LogNormalisation(c.peds[k], seg);
    }
    return total;
}

Pedigree Nuclear() {
    return WithValues(kit::NuclearFamily(3), {0.3f, 2.1f, 1.2f, 2.6f, 0.1f});
}
Pedigree Three() { return kit::ThreeGenerations({0.4f, 1.2f, 1.9f, 2.1f, 0.6f, 1.0f, 2.4f}); }
Pedigree HalfSibs() { return kit::TwoMarriages({1.1f, 0.2f, 2.3f, 0.7f, 2.0f}); }
Pedigree OneMeasured() {
    return WithValues(kit::NuclearFamily(3), {kMissing, kMissing, 1.7f, kMissing, kMissing});
}

std::vector<PointCase> OneGeneCases() {
    // Marker of three alleles: genotypes (0,0) 0, (0,1) 1, (1,1) 2, (0,2) 3, (1,2) 4, (2,2) 5.
    const std::vector<double> q3{0.5, 0.3, 0.2};
    std::vector<PointCase> cases;
    auto add = [&](PointCase c) { cases.push_back(std::move(c)); };
    add({.name = "nuclear, theta 0", .peds = {Nuclear()}, .types = {{1, 3, 1, 0, 4}}, .A = 3, .q = q3, .theta = 0.0});
    add({.name = "nuclear, theta 0.05", .peds = {Nuclear()}, .types = {{1, 3, 1, 0, 4}}, .A = 3, .q = q3,
         .theta = 0.05});
    add({.name = "nuclear, theta 0.5", .peds = {Nuclear()}, .types = {{1, 3, 1, 0, 4}}, .A = 3, .q = q3,
         .theta = 0.5});
    add({.name = "untyped parents, theta 0.2", .peds = {Nuclear()}, .types = {{-1, -1, 1, 3, 4}}, .A = 3, .q = q3,
         .theta = 0.2});
    add({.name = "three generations, untyped founders", .peds = {Three()}, .types = {{-1, 1, 1, 2, -1, 1, 0}},
         .theta = 0.2});
    add({.name = "half-sibs", .peds = {HalfSibs()}, .types = {{1, 0, 2, 1, 1}}, .theta = 0.05});
    add({.name = "one measured member", .peds = {OneMeasured()}, .types = {{1, 1, 0, 2, 1}}, .theta = 0.2});
    add({.name = "sex-specific theta", .peds = {Three()}, .types = {{1, 1, 1, 2, 0, 1, 0}}, .thetaFather = 0.05,
         .thetaMother = 0.3});
    add({.name = "disequilibrium", .peds = {Nuclear(), HalfSibs()}, .types = {{1, 3, 1, 0, 4}, {1, 0, 2, 1, 1}},
         .A = 3, .q = q3, .theta = 0.1, .dPrime = {0.6, -0.4}});
    add({.name = "deviations", .peds = {Nuclear()}, .types = {{1, 0, 1, 0, 1}}, .theta = 0.1,
         .deviations = {{0, 0, 1, 1, 0.1}, {0, 1, 1, 0, -0.2}, {0, 0, 0, 1, 0.05}}});
    add({.name = "residual correlations", .peds = {Three()}, .types = {{1, 1, 1, 2, 0, 1, 0}}, .theta = 0.1,
         .spouse = 0.1, .po = 0.2, .sib = 0.15});
    add({.name = "assortative mating", .peds = {Nuclear(), HalfSibs()}, .types = {{1, 0, 1, 0, 1}, {1, 0, 2, 1, 1}},
         .theta = 0.2, .assort = 0.3});
    add({.name = "kind 2", .peds = {Nuclear()}, .types = {{1, 0, 1, 0, 1}}, .kind = 2, .theta = 0.05});
    // Values at their genotypes' means with a small variance: the densities
    // exceed 1 and the pedigree's log-likelihood is positive, which is no
    // failure.
    PointCase sharp{.name = "positive log-likelihood", .peds = {WithValues(kit::NuclearFamily(2), {0.0f, 2.5f, 1.0f, 1.0f})},
                    .types = {{0, 2, 1, 1}}, .theta = 0.1};
    sharp.var = 0.0004;
    add(sharp);
    return cases;
}

TEST(LibLinkagePoints, OneGeneKindsAgreeWithBruteForce) {
    for (const PointCase& c : OneGeneCases()) {
        SCOPED_TRACE(c.name);
        LinkageHarness h(c.peds, c.types, c.A);
        Configure(h, c);
        const double expected = Oracle(c);
        ASSERT_TRUE(std::isfinite(expected));
        if (std::string(c.name) == "positive log-likelihood") {
            EXPECT_GT(expected, 0.0);
        }
        const double got = h.Point();
        EXPECT_NEAR(got, expected, 1e-9 * std::fabs(expected));
    }
}

TEST(LibLinkagePoints, UnprunedListsGiveTheSame) {
    for (const PointCase& c : OneGeneCases()) {
        SCOPED_TRACE(c.name);
        LinkageHarness pruned(c.peds, c.types, c.A, true);
        Configure(pruned, c);
        const double a = pruned.Point();
        ASSERT_GT(a, -1e17);
        LinkageHarness unpruned(c.peds, c.types, c.A, false);
        Configure(unpruned, c);
        EXPECT_NEAR(unpruned.Point(), a, 1e-10 * std::fabs(a));
    }
}

TEST(LibLinkagePoints, UnlinkedMarkerAddsItsOwnProbability) {
    // At theta 0.5 without disequilibrium the trait and the marker are
    // independent: the segregation log-likelihood plus the marker's.
    for (const PointCase& base : OneGeneCases()) {
        if (!base.dPrime.empty() || !base.deviations.empty() || base.kind != 0) continue;
        SCOPED_TRACE(base.name);
        PointCase c = base;
        c.theta = 0.5;
        c.thetaFather = c.thetaMother = -1.0;
        LinkageHarness h(c.peds, c.types, c.A);
        Configure(h, c);
        const kit::MarkerLocus locus(c.A);
        double expected = 0.0;
        for (size_t k = 0; k < c.peds.size(); ++k) {
            kit::Model seg = kit::Correlated(c.peds[k], kP, kMeans, c.var, c.spouse, c.po, c.sib);
            if (c.assort != 0.0) kit::SetAssortative(seg, c.assort);
            expected += kit::LogLikelihood(c.peds[k], seg) + kit::MarkerLogProbability(c.peds[k], c.types[k], locus, c.q);
            if (c.assort != 0.0) expected -= kit::LogNormalisation(c.peds[k], seg);
        }
        EXPECT_NEAR(h.Point(), expected, 1e-9 * std::fabs(expected));
    }
}

TEST(LibLinkagePoints, TwoGeneKindsAgreeWithBruteForce) {
    const Pedigree small = WithValues(kit::NuclearFamily(2), {0.5f, 2.4f, 1.3f, 2.9f});
    const std::vector<float> y3{0.4f, 1.2f, 1.9f, 2.1f, 0.6f, 1.0f, 2.4f};
    std::vector<PointCase> cases;
    for (int interaction = 0; interaction < 3; ++interaction) {
        PointCase c{.name = "kind 3", .peds = {small}, .types = {{1, 0, 1, 0}}, .kind = 3, .theta = 0.1};
        c.interaction = interaction;
        cases.push_back(c);
    }
    cases.push_back({.name = "kind 3, correlations, untyped father", .peds = {small}, .types = {{-1, 0, 1, 1}},
                     .kind = 3, .theta = 0.05, .spouse = 0.1, .po = 0.2, .sib = 0.1});
    cases.push_back({.name = "kind 3, disequilibrium", .peds = {small}, .types = {{1, 1, 0, 2}}, .kind = 3,
                     .theta = 0.2, .dPrime = {0.5}});
    cases.push_back({.name = "kind 4", .peds = {kit::ThreeGenerations(y3)}, .types = {{1, -1, 1, 2, 0, 1, 0}},
                     .kind = 4, .theta = 0.1});
    cases.push_back({.name = "kind 4, correlations, multiplied", .peds = {kit::ThreeGenerations(y3), small},
                     .types = {{1, 1, 1, 2, 0, 1, 0}, {1, 0, 1, 0}}, .kind = 4, .theta = 0.2, .spouse = 0.1,
                     .po = 0.15, .sib = 0.1, .interaction = 2});
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkageHarness h(c.peds, c.types, c.A);
        Configure(h, c);
        std::vector<std::vector<int>> fixed;
        for (const Pedigree& ped : c.peds) {
            const kit::Model seg = kit::Correlated(ped, kP, kMeans, kVar, c.spouse, c.po, c.sib);
            fixed.push_back(kit::MostLikely(ped, seg).genotypes);
        }
        const double expected = Oracle(c, fixed);
        ASSERT_TRUE(std::isfinite(expected));
        EXPECT_NEAR(h.Point(), expected, 1e-9 * std::fabs(expected));
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Every founder untyped. A parent summed in a record whose genotypes differ
// only in an allele that reaches none of the children who can tell alleles
// apart is peeled as one; the cases give founders such alleles (the children
// show two of the three alleles, or all of them so that a parent passes one
// of its alleles only under some partners), children without a type that are
// leaves (their sums do not depend on the marker) and an untyped pivot child
// (which does), an untyped parent with a table that is not the pivot (a
// pedigree peeled down to a grandchild), with and without disequilibrium,
// sex-specific fractions, residual correlations and the two-gene kinds.

// Three generations peeled down: founders 1, 2 into their son 3, then the
// family of 3 and founder 5 into their child 7.
Pedigree ThreeDown() {
    Pedigree p = Three();
    p.records = {{3, 1, 2, 3, 4}, {-7, 3, 5, 6, 7}};
    return p;
}

std::vector<PointCase> UntypedFounderCases() {
    const std::vector<double> q3{0.5, 0.3, 0.2};
    // Three alleles: genotypes (0,0) 0, (0,1) 1, (1,1) 2, (0,2) 3, (1,2) 4, (2,2) 5.
    const kit::MarkerTypes nuclear{{-1, -1, 1, 2, 1}};
    const kit::MarkerTypes nuclearLeaf{{-1, -1, 1, -1, 3}};
    const kit::MarkerTypes three{{-1, -1, 1, 2, -1, 1, 0}};
    const kit::MarkerTypes threePivot{{-1, -1, -1, 2, -1, 1, 4}};
    const kit::MarkerTypes twoMarriages{{-1, -1, -1, 1, 2}};
    std::vector<PointCase> cases;
    auto add = [&](PointCase c) { cases.push_back(std::move(c)); };
    add({.name = "nuclear", .peds = {Nuclear()}, .types = nuclear, .A = 3, .q = q3, .theta = 0.1});
    add({.name = "nuclear, untyped leaf child", .peds = {Nuclear()}, .types = nuclearLeaf, .A = 3, .q = q3,
         .theta = 0.2});
    add({.name = "three generations", .peds = {Three()}, .types = three, .A = 3, .q = q3, .theta = 0.05});
    add({.name = "three generations, untyped pivot", .peds = {Three()}, .types = threePivot, .A = 3, .q = q3,
         .theta = 0.15});
    add({.name = "two marriages", .peds = {HalfSibs()}, .types = twoMarriages, .A = 3, .q = q3, .theta = 0.1});
    add({.name = "disequilibrium", .peds = {Nuclear(), Three()}, .types = {nuclear[0], three[0]}, .A = 3, .q = q3,
         .theta = 0.1, .dPrime = {0.6, -0.4}});
    add({.name = "sex-specific theta", .peds = {Three()}, .types = three, .A = 3, .q = q3, .thetaFather = 0.05,
         .thetaMother = 0.3});
    add({.name = "residual correlations", .peds = {Three(), Nuclear()}, .types = {threePivot[0], nuclearLeaf[0]},
         .A = 3, .q = q3, .theta = 0.1, .spouse = 0.1, .po = 0.2, .sib = 0.15});
    add({.name = "deviations", .peds = {Nuclear()}, .types = nuclear, .A = 3, .q = q3, .theta = 0.1,
         .deviations = {{0, 0, 1, 1, 0.1}, {0, 1, 1, 2, -0.2}, {0, 1, 0, 2, 0.05}}});
    add({.name = "kind 2", .peds = {Nuclear()}, .types = nuclearLeaf, .A = 3, .q = q3, .kind = 2, .theta = 0.05});
    // Children (0,1), (1,2), (0,2): every allele seen, each parent's second
    // allele reaching the children under some partners only.
    add({.name = "nuclear, every allele", .peds = {Nuclear()}, .types = {{-1, -1, 1, 4, 3}}, .A = 3, .q = q3,
         .theta = 0.1});
    // Four alleles: genotypes (0,0) 0, (0,1) 1, (1,1) 2, (0,2) 3, (1,2) 4, (2,2) 5, (0,3) 6, (1,3) 7, (2,3) 8,
    // (3,3) 9.
    add({.name = "four alleles", .peds = {Nuclear(), Three()},
         .types = {{-1, -1, 1, 8, 3}, {-1, -1, 7, 2, -1, 6, 9}}, .A = 4, .q = {0.3, 0.3, 0.2, 0.2},
         .thetaFather = 0.05, .thetaMother = 0.2});
    add({.name = "peeled down, untyped parent with a table", .peds = {ThreeDown()}, .types = threePivot, .A = 3,
         .q = q3, .theta = 0.1});
    add({.name = "peeled down, correlations", .peds = {ThreeDown()}, .types = {{-1, -1, -1, 2, -1, 1, 3}}, .A = 3,
         .q = q3, .theta = 0.1, .spouse = 0.1, .po = 0.2, .sib = 0.15});
    return cases;
}

TEST(LibLinkageUntypedFounders, OneGeneKindsAgreeWithBruteForce) {
    for (const PointCase& c : UntypedFounderCases()) {
        SCOPED_TRACE(c.name);
        LinkageHarness h(c.peds, c.types, c.A);
        Configure(h, c);
        const double expected = Oracle(c);
        ASSERT_TRUE(std::isfinite(expected));
        EXPECT_NEAR(h.Point(), expected, 1e-9 * std::fabs(expected));
        // Lists that keep pairs no child can come from give the same.
        LinkageHarness unpruned(c.peds, c.types, c.A, false);
        Configure(unpruned, c);
        EXPECT_NEAR(unpruned.Point(), expected, 1e-9 * std::fabs(expected));
    }
}

// The likelihood of a nuclear family with untyped parents, enumerated here:
// every ordered pair of haplotypes (trait allele, marker allele) of each
// parent, with Hardy-Weinberg haplotype frequencies p_t q_m, and for each child
// every gamete of each parent (the trait allele of either haplotype, 1/2, with
// the marker allele of the same haplotype, 1 - theta, or of the other, theta),
// counted where the two marker alleles passed are the child's type.
double EnumeratedNuclear(const std::vector<float>& y, const std::vector<int>& types, const kit::MarkerLocus& locus,
                         const std::vector<double>& q, double thetaFather, double thetaMother) {
    const int A = locus.alleles;
    auto density = [](float value, int g) {
        if (value >= kMissing) return 1.0;
        const double d = value - kMeans[g];
        return kit::kDensityConstant / std::sqrt(kVar) * std::exp(-d * d / (2.0 * kVar));
    };
    auto freq = [&](int t, int m) { return (t == 0 ? kP : 1.0 - kP) * q[static_cast<size_t>(m)]; };
    struct Gamete {
        int t, m;
        double p;
    };
    auto gametes = [](int t1, int m1, int t2, int m2, double theta) {
        return std::vector<Gamete>{{t1, m1, 0.5 * (1 - theta)}, {t1, m2, 0.5 * theta}, {t2, m2, 0.5 * (1 - theta)},
                                   {t2, m1, 0.5 * theta}};
    };
    double total = 0.0;
    for (int f = 0; f < 4 * A * A; ++f) {
        const int ft1 = f % 2, fm1 = f / 2 % A, ft2 = f / (2 * A) % 2, fm2 = f / (4 * A);
        const std::vector<Gamete> gf = gametes(ft1, fm1, ft2, fm2, thetaFather);
        for (int m = 0; m < 4 * A * A; ++m) {
            const int mt1 = m % 2, mm1 = m / 2 % A, mt2 = m / (2 * A) % 2, mm2 = m / (4 * A);
            const std::vector<Gamete> gm = gametes(mt1, mm1, mt2, mm2, thetaMother);
            double term = freq(ft1, fm1) * freq(ft2, fm2) * freq(mt1, mm1) * freq(mt2, mm2) *
                          density(y[0], ft1 + ft2) * density(y[1], mt1 + mt2);
            for (size_t c = 2; c < y.size() && term != 0.0; ++c) {
                double child = 0.0;
                for (const Gamete& a : gf)
                    for (const Gamete& b : gm) {
                        const int type = types[c];
                        const int x = type < 0 ? -1 : locus.table[static_cast<size_t>(2 * type)];
                        const int z = type < 0 ? -1 : locus.table[static_cast<size_t>(2 * type + 1)];
                        if (type >= 0 && !((a.m == x && b.m == z) || (a.m == z && b.m == x))) continue;
                        child += a.p * b.p * density(y[c], a.t + b.t);
                    }
                term *= child;
            }
            total += term;
        }
    }
    return std::log(total);
}

TEST(LibLinkageUntypedFounders, NuclearFamilyAgreesWithEnumeration) {
    // Three alleles; children (0,1), (1,2), (0,2) show all of them, then two
    // children (0,1) and (1,1) with one untyped, then three children (0,0),
    // (0,2), (0,2) where either parent may pass allele 0 only.
    const std::vector<float> y{0.3f, 2.1f, 1.2f, 2.6f, 0.1f};
    const std::vector<double> q3{0.5, 0.3, 0.2};
    const std::vector<std::vector<int>> types{{-1, -1, 1, 4, 3}, {-1, -1, 1, -1, 2}, {-1, -1, 0, 3, 3}};
    const double thetas[][2] = {{0.1, 0.1}, {0.0, 0.0}, {0.05, 0.3}, {0.5, 0.5}};
    const kit::MarkerLocus locus(3);
    for (const auto& t : types)
        for (const auto& th : thetas) {
            SCOPED_TRACE(::testing::Message() << "types " << t[2] << " " << t[3] << " " << t[4] << ", theta " << th[0]
                                              << " " << th[1]);
            PointCase c{.name = "enumerated", .peds = {WithValues(kit::NuclearFamily(3), y)}, .types = {t}, .A = 3,
                        .q = q3, .theta = th[0]};
            if (th[0] != th[1]) {
                c.thetaFather = th[0];
                c.thetaMother = th[1];
            }
            LinkageHarness h(c.peds, c.types, c.A);
            Configure(h, c);
            const double expected = EnumeratedNuclear(y, t, locus, q3, th[0], th[1]);
            EXPECT_NEAR(h.Point(), expected, 1e-10 * std::fabs(expected));
        }
}

TEST(LibLinkageUntypedFounders, TwoGeneKindsAgreeWithBruteForce) {
    const std::vector<double> q3{0.5, 0.3, 0.2};
    const std::vector<float> y3{0.4f, 1.2f, 1.9f, 2.1f, 0.6f, 1.0f, 2.4f};
    const Pedigree small = WithValues(kit::NuclearFamily(2), {0.5f, 2.4f, 1.3f, 2.9f});
    std::vector<PointCase> cases;
    cases.push_back({.name = "kind 3", .peds = {small}, .types = {{-1, -1, 1, 2}}, .A = 3, .q = q3, .kind = 3,
                     .theta = 0.1});
    cases.push_back({.name = "kind 3, correlations, disequilibrium", .peds = {small}, .types = {{-1, -1, 1, 1}},
                     .A = 3, .q = q3, .kind = 3, .theta = 0.05, .dPrime = {0.5, -0.3}, .spouse = 0.1, .po = 0.2,
                     .sib = 0.1});
    cases.push_back({.name = "kind 4", .peds = {kit::ThreeGenerations(y3)}, .types = {{-1, -1, 1, 2, -1, 1, 0}},
                     .A = 3, .q = q3, .kind = 4, .theta = 0.1});
    cases.push_back({.name = "kind 4, sex-specific, correlations", .peds = {kit::ThreeGenerations(y3), small},
                     .types = {{-1, -1, -1, 2, -1, 1, 4}, {-1, -1, 1, 2}}, .A = 3, .q = q3, .kind = 4,
                     .thetaFather = 0.02, .thetaMother = 0.25, .spouse = 0.1, .po = 0.15, .sib = 0.1,
                     .interaction = 2});
    for (const PointCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkageHarness h(c.peds, c.types, c.A);
        Configure(h, c);
        std::vector<std::vector<int>> fixed;
        for (const Pedigree& ped : c.peds) {
            const kit::Model seg = kit::Correlated(ped, kP, kMeans, kVar, c.spouse, c.po, c.sib);
            fixed.push_back(kit::MostLikely(ped, seg).genotypes);
        }
        const double expected = Oracle(c, fixed);
        ASSERT_TRUE(std::isfinite(expected));
        EXPECT_NEAR(h.Point(), expected, 1e-9 * std::fabs(expected));
    }
}

// ---------------------------------------------------------------------------
// The grid: transmissions reused beyond the leading points, and a point that
// fails in one pedigree.

TEST(LibLinkageGrid, ReusedTransmissionsAndFailedPoints) {
    // Pedigree 0's founder 2 carries marker allele 1 twice; pedigree 1 has
    // no allele 1 at all. A point where allele 1 has frequency 0 fails in
    // pedigree 0 and stays failed while pedigree 1 is computed. With residual
    // correlations and without (the children's sums then factor), the second
    // time with a pedigree of untyped founders as well.
    for (const bool correlated : {true, false}) {
        SCOPED_TRACE(correlated ? "correlated" : "separable");
        PointCase c{.name = "grid", .peds = {Nuclear(), HalfSibs()}, .types = {{1, 2, 1, 1, 2}, {0, 0, 0, 0, 0}},
                    .q = {0.6, 0.4}, .theta = 0.1, .spouse = 0.1, .po = 0.15, .sib = 0.1};
        if (!correlated) {
            c.spouse = c.po = c.sib = 0.0;
            c.peds.push_back(Three());
            c.types.push_back({-1, -1, 1, 2, -1, 1, 0});
        }
        LinkageHarness h(c.peds, c.types, c.A);
        Configure(h, c);
        h.run->Register(nullptr);
        rs.markerFirstFamily = h.arrays.firstFamily.data();
        rs.markerParentPairs = h.arrays.pairs.data();
        rs.markerOffspringGenotypes = h.arrays.offspring.data();
        rs.markerGenotypeAlleles = h.locus.table.data();
        auto run = std::make_unique<vesku::LinkageRun>();
        ASSERT_TRUE(vesku::OpenLinkageRun(*run, 0, h.locus.Genotypes(), h.L, h.lv, h.ls, h.lo, h.hi, h.lf, h.run->w.P,
                                          h.run->w.N));
        ASSERT_EQ(vesku::SetSegrParameters(run->segr, 0), 0);
        run->linkedAlleleFreq = kP;
        vesku::LinkageGrid& grid = run->grid;
        // Points 0 and 1 move theta; the others keep point 1's theta and move the
        // allele frequency; point 7 gives allele 1 no frequency.
        const int n = 20;
        for (int s = 0; s < n; ++s) {
            for (int k = 0; k < 60; ++k) grid.pointOffset[k][s] = 0.0;
            grid.pointOffset[0][s] = s == 0 ? -0.1 : 0.2;
            if (s >= 2) grid.pointOffset[3][s] = 0.01 * (s - 10);
            if (s == 7) grid.pointOffset[3][s] = 0.4;
            ASSERT_TRUE(vesku::BuildLinkagePoint(*run, s));
        }
        grid.pointCount = n;
        grid.thetaPoints = 2;
        vesku::LinkagePointLikelihoods(*run);
        double reused[n];
        for (int s = 0; s < n; ++s) reused[s] = grid.pointLnL[s];
        grid.thetaPoints = n;
        vesku::LinkagePointLikelihoods(*run);
        for (int s = 0; s < n; ++s) EXPECT_NEAR(reused[s], grid.pointLnL[s], 1e-12 * std::fabs(grid.pointLnL[s]));
        EXPECT_EQ(grid.pointLnL[7], -1e18);
        EXPECT_EQ(grid.pointFailed[7], 1);
        // Every other point as a point of its own.
        for (int s : {0, 3, 12, 19}) {
            PointCase one = c;
            one.theta = c.theta + (s == 0 ? -0.1 : 0.2);
            one.q = {0.6 + (s >= 2 ? 0.01 * (s - 10) : 0.0), 0.4 - (s >= 2 ? 0.01 * (s - 10) : 0.0)};
            const double expected = Oracle(one);
            EXPECT_NEAR(grid.pointLnL[s], expected, 1e-9 * std::fabs(expected)) << "point " << s;
        }
    }
}

// ---------------------------------------------------------------------------
// Searches on a fixed-seed linked sample (theta 0.1).

kit::LinkedSample LinkedSample(uint64_t seed) {
    kit::LinkageSimulation sim;
    sim.trait = kit::MajorGeneModel::Of(kP, kMeans[0], kMeans[1], kMeans[2], 0.4);
    sim.q = {0.3, 0.3, 0.2, 0.2};
    sim.theta = 0.1;
    sim.untyped = 0.1;
    sim.nuclearFamilies = 30;
    sim.threeGenerations = 6;
    sim.minChildren = 2;
    sim.maxChildren = 4;
    return kit::SimulateLinked(sim, seed);
}

struct SearchHarness : LinkageHarness {
    explicit SearchHarness(const kit::LinkedSample& s, int kind = 0) : LinkageHarness(s.peds, s.types, 4) {
        run->model.genotypeDistribution = kind;
        run->model.modelOption3 = 1;
        run->SetModel(kP, kMeans[0], kMeans[1], kMeans[2], 0.4);
        L = 7;
        lv[0] = 0.5;
        lv[3] = lv[4] = 0.3;
        lv[5] = 0.2;
        ls[0] = 0.05;
    }
};

TEST(LibLinkageSearch, ThetaAloneReachesTheProfileMaximum) {
    const kit::LinkedSample sample = LinkedSample(11);
    SearchHarness h(sample);
    double profileMax = -1e300, atHalf = 0.0;
    for (int i = 0; i <= 50; ++i) {
        h.lv[0] = 0.01 * i;
        const double v = h.Point();
        ASSERT_GT(v, -1e17);
        profileMax = std::max(profileMax, v);
        if (i == 50) atHalf = v;
    }
    h.lv[0] = 0.3;
    h.ls[0] = 0.05;
    for (int32_t& f : h.lf) f = 0;
    h.lf[0] = 1;
    kit::ProgressRecorder rec;
    ASSERT_EQ(h.Call(400, kit::ProgressRecorder::Callback, &rec), 0);
    EXPECT_GE(h.run->lnL, profileMax - 1e-6);
    EXPECT_GT(h.run->lnL, atHalf);
    EXPECT_LT(h.lv[0], 0.25);
    // Reports carry the iteration counter from 0 on.
    const std::vector<int> codes = rec.Iterations();
    ASSERT_FALSE(codes.empty());
    for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], static_cast<int>(i));
    // The log-likelihood left behind is the value at the values left behind,
    // also when the iteration limit ends the search right after a move.
    const double final = h.run->lnL;
    EXPECT_NEAR(h.Point(), final, 1e-9 * std::fabs(final));
    h.lv[0] = 0.5;
    h.ls[0] = 0.05;
    h.lf[0] = 1;
    ASSERT_EQ(h.Call(1), 0);
    EXPECT_LT(h.lv[0], 0.5);
    const double afterOne = h.run->lnL;
    EXPECT_NEAR(h.Point(), afterOne, 1e-9 * std::fabs(afterOne));
}

TEST(LibLinkageSearch, OnlyKindTwoMovesTheSegregationSlots) {
    const kit::LinkedSample sample = LinkedSample(12);
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        SearchHarness h(sample, kind);
        h.run->Estimate({vesku::kSlotMean2, vesku::kSlotVar1});
        double before[30];
        std::copy(h.run->values, h.run->values + 30, before);
        h.lv[0] = 0.3;
        h.lf[0] = 1;
        ASSERT_EQ(h.Call(3), 0);
        const bool moved = h.run->values[vesku::kSlotMean2] != before[vesku::kSlotMean2] ||
                           h.run->values[vesku::kSlotVar1] != before[vesku::kSlotVar1];
        EXPECT_EQ(moved, kind == 2);
        EXPECT_NE(h.lv[0], 0.3);
    }
}

TEST(LibLinkageSearch, StatusWordStopsWithoutUserData) {
    const kit::LinkedSample sample = LinkedSample(13);
    SearchHarness h(sample, 2);
    h.lv[0] = 0.3;
    h.lf[0] = 1;
    h.run->status = 1;
    EXPECT_EQ(h.Call(), 1);
}

// ---------------------------------------------------------------------------
// Refusals and allocation failures.

TEST(LibLinkageRefusals, BadInputGivesTwoAndWritesNothing) {
    const kit::LinkedSample sample = LinkedSample(14);
    struct Bad {
        const char* name;
        std::function<void(SearchHarness&)> spoil;
    };
    const std::vector<Bad> cases = {
        {"ascertainment AMF", [](SearchHarness& h) { h.run->model.ascertainment = 1; }},
        {"ascertainment Pi model", [](SearchHarness& h) { h.run->model.ascertainment = 2; }},
        {"kind 5", [](SearchHarness& h) { h.run->model.genotypeDistribution = 5; }},
        {"L above 60", [](SearchHarness& h) { h.L = 61; }},
        {"allele count off the genotype count", [](SearchHarness& h) { h.run->model.modelOption1 = 3; }},
        {"six alleles", [](SearchHarness& h) {
             h.run->model.modelOption1 = 6;
             h.locus = kit::MarkerLocus(6);
         }},
        {"a genotype listed twice", [](SearchHarness& h) {
             h.locus.table[2] = 0;
             h.locus.table[3] = 0;
         }},
        {"a listed genotype beyond the table", [](SearchHarness& h) { h.arrays.pairRows[0][1] = 10; }},
        {"an offspring genotype beyond the table", [](SearchHarness& h) {
             for (auto& row : h.arrays.offspringRows)
                 if (row[0] >= 0) {
                     row[0] = 12;
                     break;
                 }
         }},
        {"a family of 16 children", [](SearchHarness& h) { h.run->w.ncv[static_cast<size_t>(h.run->w.icvl[1])] = 18; }},
        {"no final record", [](SearchHarness& h) {
             const size_t at = static_cast<size_t>(h.run->w.icvl[1]) + 1;
             h.run->w.ncv[at] = -h.run->w.ncv[at];
         }},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        SearchHarness h(sample);
        h.lf[0] = 1;
        b.spoil(h);
        double values[60];
        std::copy(std::begin(h.lv), std::end(h.lv), values);
        h.run->lnL = 12345.0;
        EXPECT_EQ(h.Call(), 2);
        EXPECT_EQ(h.run->lnL, 12345.0);
        for (int k = 0; k < 60; ++k) EXPECT_EQ(h.lv[k], values[k]);
    }
}

TEST(LibLinkageRefusals, AllocationFailureGivesOne) {
    const kit::LinkedSample sample = LinkedSample(15);
    for (int kind : {0, 3, 4}) {
        SCOPED_TRACE(kind);
        for (int n = 1;; ++n) {
            SearchHarness h(sample, kind);
            if (kind >= 3) {
                h.lv[17] = 0.3;
                h.L = 7;
            }
            h.lf[0] = 1;
            vesku::FailLinkageAllocationAfter(n);
            h.run->lnL = 12345.0;
            const int code = h.Call(2);
            const bool injected = vesku::FailLinkageAllocationAfter(0) == 0;
            if (!injected) {
                EXPECT_EQ(code, 0);
                EXPECT_GT(n, 4);
                break;
            }
            EXPECT_EQ(code, 1) << "allocation " << n;
            EXPECT_EQ(h.run->lnL, 12345.0);
            EXPECT_EQ(h.lv[0], 0.5);
        }
    }
}
