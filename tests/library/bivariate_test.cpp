// Bivariate segregation: the two-trait likelihood of the Bivariate export
// against the kit's brute-force sum over joint genotype assignments with the
// multivariate normal density of both traits' measured values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/integration.h"
#include "kit/oracle.h"
#include "kit/run.h"
#include "kit/twotrait_oracle.h"
#include "library/interface/runstate.h"
#include "library/segregation/segr_model.h"

namespace {

using kit::kMissing;
using kit::Pedigree;

constexpr float x = kMissing;

// Sets the second trait's values of a pedigree.
Pedigree WithTrait2(Pedigree p, const std::vector<float>& v2, const std::vector<float>& cov2 = {}) {
    for (size_t i = 0; i < p.members.size(); ++i) {
        p.members[i].value2 = v2[i];
        if (!cov2.empty()) p.members[i].covariate2 = cov2[i];
    }
    return p;
}

// The shapes: a nuclear family peeled to its father; three generations peeled
// through a child; a man with two wives; each with values of either trait
// missing somewhere.
std::vector<Pedigree> Shapes() {
    Pedigree nuclear = kit::NuclearFamily(3);
    const float y1[5] = {0.2f, 1.9f, 0.9f, x, 1.2f};
    for (int i = 0; i < 5; ++i) nuclear.members[i].value = y1[i];
    nuclear = WithTrait2(nuclear, {1.1f, x, 0.4f, 2.2f, 1.5f}, {3, 5, 2, 1, 4});
    Pedigree three = WithTrait2(kit::ThreeGenerations({x, 0.1f, 1.1f, 0.3f, 2.2f, 1.8f, 1.0f}),
                                {0.5f, 1.4f, x, 0.9f, 1.7f, 2.5f, x}, {1, 2, 3, 4, 5, 6, 7});
    Pedigree two = WithTrait2(kit::TwoMarriages({1.3f, 0.2f, 2.0f, x, 0.7f}), {x, 0.6f, 1.2f, 2.1f, 0.1f},
                              {2, 2, 4, 6, 1});
    return {nuclear, three, two};
}

struct OneLocusCase {
    const char* name;
    double corr[7];  // spouse, parent-offspring, sib of trait 1 and of trait 2, cross-trait
    bool trait2SexCovariate;
    double assort1, assort2;
};

// The library's run and the oracle's model for one case.
void Configure(kit::Run& r, kit::TwoTraitModel& m, const OneLocusCase& c, const Pedigree& ped) {
    const double p = 0.35;
    const double mean1[3] = {0.0, 1.0, 2.0};
    double mean2m[3] = {2.0, 1.2, 0.5}, mean2f[3] = {2.0, 1.2, 0.5};
    double slope[2][3] = {{0, 0, 0}, {0, 0, 0}};
    float centring[3][2] = {};
    r.SetModel(p, mean1[0], mean1[1], mean1[2], 0.8);
    r.SetBivariate(mean2m[0], mean2m[1], mean2m[2], 1.3);
    const int o = vesku::kSlotTrait2;
    if (c.trait2SexCovariate) {
        const double female[3] = {1.6, 1.0, 0.2};
        const double s[2][3] = {{0.3, 0.1, -0.2}, {0.05, 0.4, 0.2}};
        r.model.modelOption2 = 1;
        r.model.modelOption3 = r.model.modelOption4 = 1;
        for (int g = 0; g < 3; ++g) {
            mean2f[g] = female[g];
            r.values[o + vesku::kSlotFemaleMean1 + g] = female[g];
            for (int sx = 0; sx < 2; ++sx) {
                slope[sx][g] = s[sx][g];
                r.values[o + vesku::kSlotSlopeMale1 + 3 * sx + g] = s[sx][g];
                centring[g][sx] = static_cast<float>(2.5 + 0.5 * g - sx);
                r.centring2[g * 2 + sx] = centring[g][sx];
            }
        }
    }
    const double* k = c.corr;
    r.values[vesku::kSlotSpouse] = k[0];
    r.values[vesku::kSlotParentOffspring] = k[1];
    r.values[vesku::kSlotSib] = k[2];
    r.values[o + vesku::kSlotSpouse] = k[3];
    r.values[o + vesku::kSlotParentOffspring] = k[4];
    r.values[o + vesku::kSlotSib] = k[5];
    r.values[vesku::kSlotSelfCorrelation] = k[6];

    m = kit::TwoTraitModel{};
    m.freq[0] = p * p;
    m.freq[1] = 2 * p * (1 - p);
    m.freq[2] = (1 - p) * (1 - p);
    m.Mendelian();
    m.spouse1 = k[0], m.po1 = k[1], m.sib1 = k[2], m.spouse2 = k[3], m.po2 = k[4], m.sib2 = k[5], m.cross = k[6];
    for (int g = 0; g < 3; ++g) {
        m.sd1[g] = std::sqrt(0.8);
        m.sd2[g] = std::sqrt(1.3);
    }
    m.mean1 = [mean1](int, int g) { return mean1[g]; };
    m.mean2 = [ped, mean2m, mean2f, slope, centring](int i, int g) {
        const kit::Member& mem = ped.members[static_cast<size_t>(i)];
        const int sx = mem.sex == 2 ? 1 : 0;
        const double base = sx == 1 ? mean2f[g] : mean2m[g];
        return base + slope[sx][g] * (mem.covariate2 - centring[g][sx]);
    };
    for (const kit::Member& mem : ped.members) {
        m.value1.push_back(mem.value);
        m.value2.push_back(mem.value2);
    }
    if (c.assort1 != 0.0 || c.assort2 != 0.0) {
        r.model.assortativeMating = 1;
        r.model.modelOption1 = 1;
        r.values[vesku::kSlotAssort] = c.assort1;
        r.values[o + vesku::kSlotAssort] = c.assort2;
        double w1[3][3], w2[3][3];
        kit::AssortativeWeights(m.freq, mean1, mean1, c.assort1, m.mating);
        kit::AssortativeWeights(m.freq, mean2m, mean2f, c.assort2, m.mating2);
    }
}

double Oracle(const Pedigree& ped, const kit::TwoTraitModel& m, bool assortative) {
    double lnL = kit::TwoTraitLogLikelihood(ped, m);
    if (assortative) {
        kit::TwoTraitModel none = m;
        std::fill(none.value1.begin(), none.value1.end(), kMissing);
        std::fill(none.value2.begin(), none.value2.end(), kMissing);
        lnL -= kit::TwoTraitLogLikelihood(ped, none);
    }
    return lnL;
}

TEST(LibBivariateOneLocus, AgreesWithBruteForce) {
    const OneLocusCase cases[] = {
        {"independent", {0, 0, 0, 0, 0, 0, 0}, false, 0, 0},
        {"correlated", {0.15, 0.2, 0.25, -0.1, 0.3, 0.1, 0.4}, false, 0, 0},
        {"cross-trait only", {0, 0, 0, 0, 0, 0, -0.35}, false, 0, 0},
        {"trait 2 sex and covariate", {0.1, 0.15, 0.2, 0.05, 0.1, 0.2, 0.3}, true, 0, 0},
        {"assortative both traits", {0, 0.2, 0.1, 0, 0.1, 0.3, 0.2}, false, 0.3, -0.2},
        // Without family coefficients the children's sums factor (the short path).
        {"no family terms, trait 2 sex and covariate", {0, 0, 0, 0, 0, 0, 0.3}, true, 0, 0},
        {"no family terms, assortative both traits", {0, 0, 0, 0, 0, 0, -0.2}, false, 0.3, -0.2},
    };
    const auto shapes = Shapes();
    for (const OneLocusCase& c : cases) {
        for (size_t s = 0; s < shapes.size(); ++s) {
            SCOPED_TRACE(std::string(c.name) + ", shape " + std::to_string(s));
            kit::Run r({shapes[s]});
            kit::TwoTraitModel m;
            Configure(r, m, c, shapes[s]);
            const double expected = Oracle(shapes[s], m, c.assort1 != 0.0 || c.assort2 != 0.0);
            const double got = r.EvaluateBivariate();
            EXPECT_NEAR(got, expected, 1e-10 * std::fabs(expected));
        }
    }
}

// A sample of all three shapes gives the sum of the pedigrees' values.
TEST(LibBivariateOneLocus, SampleIsSumOfPedigrees) {
    const OneLocusCase c{"correlated", {0.15, 0.2, 0.25, -0.1, 0.3, 0.1, 0.4}, false, 0, 0};
    const auto shapes = Shapes();
    double expected = 0.0;
    for (const Pedigree& ped : shapes) {
        kit::Run one({ped});
        kit::TwoTraitModel m;
        Configure(one, m, c, ped);
        expected += Oracle(ped, m, false);
    }
    kit::Run r(shapes);
    kit::TwoTraitModel m;
    Configure(r, m, c, shapes[0]);
    EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-10 * std::fabs(expected));
}

// Two loci: a nuclear family of two or three children, with and without
// residual correlations, over recombination fractions and disequilibria; the
// library's table exponential limits the agreement to about 1e-5.
struct TwoLocusCase {
    double theta, dPrime;
    double corr[7];
};

void ConfigureTwoLocus(kit::Run& r, kit::TwoTraitModel& m, const TwoLocusCase& c, const Pedigree& ped) {
    const double p = 0.4, q = 0.3;
    const double mean1[3] = {0.0, 1.0, 2.2}, mean2[3] = {1.5, 0.8, -0.4};
    r.SetModel(p, mean1[0], mean1[1], mean1[2], 0.9);
    r.SetBivariate(mean2[0], mean2[1], mean2[2], 1.2);
    r.model.genotypeDistribution = 2;
    r.values[vesku::kSlotP2] = q;
    r.values[vesku::kSlotDisequilibrium] = c.dPrime;
    r.values[vesku::kSlotRecombination] = c.theta;
    const int o = vesku::kSlotTrait2;
    const double* k = c.corr;
    r.values[vesku::kSlotSpouse] = k[0];
    r.values[vesku::kSlotParentOffspring] = k[1];
    r.values[vesku::kSlotSib] = k[2];
    r.values[o + vesku::kSlotSpouse] = k[3];
    r.values[o + vesku::kSlotParentOffspring] = k[4];
    r.values[o + vesku::kSlotSib] = k[5];
    r.values[vesku::kSlotSelfCorrelation] = k[6];
    m = kit::TwoTraitModel{};
    m.twoLoci = true;
    m.p = p, m.q = q, m.dPrime = c.dPrime, m.theta = c.theta;
    m.spouse1 = k[0], m.po1 = k[1], m.sib1 = k[2], m.spouse2 = k[3], m.po2 = k[4], m.sib2 = k[5], m.cross = k[6];
    for (int g = 0; g < 3; ++g) {
        m.sd1[g] = std::sqrt(0.9);
        m.sd2[g] = std::sqrt(1.2);
    }
    m.mean1 = [mean1](int, int g) { return mean1[g]; };
    m.mean2 = [mean2](int, int g) { return mean2[g]; };
    for (const kit::Member& mem : ped.members) {
        m.value1.push_back(mem.value);
        m.value2.push_back(mem.value2);
    }
}

std::vector<Pedigree> TwoLocusFamilies() {
    Pedigree two = kit::NuclearFamily(2);
    const float y[4] = {0.4f, 1.8f, 2.3f, x};
    const float v[4] = {1.2f, x, -0.1f, 0.9f};
    for (int i = 0; i < 4; ++i) two.members[i].value = y[i], two.members[i].value2 = v[i];
    Pedigree three = kit::NuclearFamily(3);
    const float y3[5] = {1.1f, 0.2f, 2.0f, 0.7f, 1.5f};
    const float v3[5] = {0.3f, 1.6f, x, 1.0f, -0.2f};
    for (int i = 0; i < 5; ++i) three.members[i].value = y3[i], three.members[i].value2 = v3[i];
    return {two, three};
}

TEST(LibBivariateTwoLocus, AgreesWithBruteForce) {
    const double none[7] = {0, 0, 0, 0, 0, 0, 0};
    const double some[7] = {0.1, 0.2, 0.15, 0.05, 0.25, 0.1, 0.3};
    for (const Pedigree& ped : TwoLocusFamilies()) {
        for (double theta : {0.0, 0.1, 0.5}) {
            for (double dPrime : {-0.5, 0.0, 1.0}) {
                for (const double* corr : {none, some}) {
                    SCOPED_TRACE(std::to_string(ped.members.size()) + " members, theta " + std::to_string(theta) +
                                 ", D' " + std::to_string(dPrime) + (corr == some ? ", correlated" : ""));
                    TwoLocusCase c{theta, dPrime, {}};
                    for (int i = 0; i < 7; ++i) c.corr[i] = corr[i];
                    kit::Run r({ped});
                    kit::TwoTraitModel m;
                    ConfigureTwoLocus(r, m, c, ped);
                    const double expected = kit::TwoTraitLogLikelihood(ped, m);
                    EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-5 * std::fabs(expected));
                }
            }
        }
    }
}

// Assortative mating on both traits under two loci: each trait's weights go
// with the genotypes of the locus acting on it (trait 2's with locus 2, whose
// genotype frequencies come from q), and a pedigree is divided by its total
// two-locus weight without trait values.
TEST(LibBivariateTwoLocus, AssortativeMatingPairsEachTraitWithItsLocus) {
    const double none[7] = {0, 0, 0, 0, 0, 0, 0};
    const double some[7] = {0.1, 0.2, 0.15, 0.05, 0.25, 0.1, 0.3};
    for (const Pedigree& ped : TwoLocusFamilies()) {
        for (const double* corr : {none, some}) {
            SCOPED_TRACE(std::to_string(ped.members.size()) + " members" + (corr == some ? ", correlated" : ""));
            TwoLocusCase c{0.1, 0.5, {}};
            for (int i = 0; i < 7; ++i) c.corr[i] = corr[i];
            kit::Run r({ped});
            kit::TwoTraitModel m;
            ConfigureTwoLocus(r, m, c, ped);
            r.model.assortativeMating = 1;
            r.model.modelOption1 = 1;
            r.values[vesku::kSlotAssort] = 0.3;
            r.values[vesku::kSlotTrait2 + vesku::kSlotAssort] = -0.25;
            const double p = 0.4, q = 0.3;
            const double f1[3] = {p * p, 2 * p * (1 - p), (1 - p) * (1 - p)};
            const double f2[3] = {q * q, 2 * q * (1 - q), (1 - q) * (1 - q)};
            const double mean1[3] = {0.0, 1.0, 2.2}, mean2[3] = {1.5, 0.8, -0.4};
            kit::AssortativeWeights(f1, mean1, mean1, 0.3, m.mating);
            kit::AssortativeWeights(f2, mean2, mean2, -0.25, m.mating2);
            kit::TwoTraitModel bare = m;
            std::fill(bare.value1.begin(), bare.value1.end(), kMissing);
            std::fill(bare.value2.begin(), bare.value2.end(), kMissing);
            const double expected = kit::TwoTraitLogLikelihood(ped, m) - kit::TwoTraitLogLikelihood(ped, bare);
            EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-5 * std::fabs(expected));
        }
    }
}

// Unlinked loci in equilibrium without cross terms: the two traits are
// independent one-trait segregation models.
TEST(LibBivariateTwoLocus, UnlinkedIsSumOfOneTraitModels) {
    for (const Pedigree& ped : TwoLocusFamilies()) {
        const TwoLocusCase c{0.5, 0.0, {0.1, 0.2, 0.15, 0.05, 0.25, 0.1, 0.0}};
        kit::Run r({ped});
        kit::TwoTraitModel m;
        ConfigureTwoLocus(r, m, c, ped);
        kit::Model t1 = kit::Model::HardyWeinberg(0.4, 0.0, 1.0, 2.2, 0.9);
        t1.spouse = 0.1, t1.parentOffspring = 0.2, t1.sib = 0.15;
        kit::Model t2 = kit::Model::HardyWeinberg(0.3, 1.5, 0.8, -0.4, 1.2);
        t2.spouse = 0.05, t2.parentOffspring = 0.25, t2.sib = 0.1;
        std::vector<float> v2;
        for (const kit::Member& mem : ped.members) v2.push_back(mem.value2);
        const double expected = kit::LogLikelihood(ped, t1) + kit::LogLikelihood(ped, v2, t2);
        EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-5 * std::fabs(expected));
    }
}

// AMF acts on trait 1: the likelihood of the full data minus that of the data
// with the probands' first values missing (second values kept), both forms.
TEST(LibBivariateAscertainment, AmfMasksTraitOneOfProbands) {
    const OneLocusCase one{"independent", {0, 0, 0, 0, 0, 0, 0}, false, 0, 0};
    auto shapes = Shapes();
    shapes[0].members[2].proband = 2;
    shapes[1].members[5].proband = 2;
    shapes[1].members[3].proband = 1;
    for (size_t s = 0; s < shapes.size(); ++s) {
        SCOPED_TRACE(s);
        kit::Run r({shapes[s]});
        kit::TwoTraitModel m;
        Configure(r, m, one, shapes[s]);
        r.model.ascertainment = vesku::kAscAmf;
        kit::TwoTraitModel masked = m;
        masked.value1 = kit::MaskedValues(shapes[s]);
        const double expected = kit::TwoTraitLogLikelihood(shapes[s], m) - kit::TwoTraitLogLikelihood(shapes[s], masked);
        EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-10 * std::fabs(expected));
    }
    const TwoLocusCase two{0.1, 0.5, {0, 0, 0, 0, 0, 0, 0}};
    auto families = TwoLocusFamilies();
    families[1].members[3].proband = 2;
    kit::Run r({families[1]});
    kit::TwoTraitModel m;
    ConfigureTwoLocus(r, m, two, families[1]);
    r.model.ascertainment = vesku::kAscAmf;
    kit::TwoTraitModel masked = m;
    masked.value1 = kit::MaskedValues(families[1]);
    const double expected =
        kit::TwoTraitLogLikelihood(families[1], m) - kit::TwoTraitLogLikelihood(families[1], masked);
    EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-5 * std::fabs(expected) + 1e-5);
}

// The two-locus likelihood has no Pi-model or integration step: those
// corrections are refused before anything is computed.
TEST(LibBivariateAscertainment, RefusedCorrectionsGiveTwo) {
    struct Case {
        int distribution, ascertainment, code;
    } const cases[] = {{2, vesku::kAscPiModel, 2}, {2, vesku::kAscAmfInt, 2}, {2, vesku::kAscAmfNet, 2}};
    const OneLocusCase c{"independent", {0, 0, 0, 0, 0, 0, 0}, false, 0, 0};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.distribution * 10 + k.ascertainment);
        const auto shapes = Shapes();
        kit::Run r({shapes[0]});
        kit::TwoTraitModel m;
        Configure(r, m, c, shapes[0]);
        r.model.genotypeDistribution = k.distribution;
        r.model.ascertainment = k.ascertainment;
        r.lnL = 777.0;
        EXPECT_EQ(r.Bivariate(), k.code);
        EXPECT_EQ(r.lnL, 777.0);
    }
}

}  // namespace

namespace {

// AMF with residual correlations of both traits and across them: the
// proband-masked pass is the likelihood of the masked data under its own
// correlation structure.
TEST(LibBivariateAscertainment, AmfWithCorrelations) {
    const OneLocusCase c{"correlated", {0.15, 0.2, 0.25, -0.1, 0.3, 0.1, 0.4}, false, 0, 0};
    auto shapes = Shapes();
    shapes[0].members[2].proband = 2;
    shapes[1].members[5].proband = 2;
    shapes[1].members[3].proband = 1;
    shapes[2].members[1].proband = 2;
    for (size_t s = 0; s < shapes.size(); ++s) {
        SCOPED_TRACE(s);
        kit::Run r({shapes[s]});
        kit::TwoTraitModel m;
        Configure(r, m, c, shapes[s]);
        r.model.ascertainment = vesku::kAscAmf;
        kit::TwoTraitModel masked = m;
        masked.value1 = kit::MaskedValues(shapes[s]);
        const double expected =
            kit::TwoTraitLogLikelihood(shapes[s], m) - kit::TwoTraitLogLikelihood(shapes[s], masked);
        EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-10 * std::fabs(expected));
    }
}

// Pedigrees for the integration corrections on trait 1: 0, 1, 2 and 3 members
// without a first value and with a proband code below 2 (integrated over),
// probands (2) and measured relatives (1) filling the three intervals; every
// member has a second value but one.
std::vector<Pedigree> IntegrationPedigrees() {
    auto peds = kit::SmallPedigrees();
    auto& p0 = peds[0].members;  // nothing integrated
    p0[2].proband = 2;
    p0[3].proband = 1;
    p0[4].proband = 1;
    auto& p2 = peds[2].members;  // the father
    p2[0].value = x;
    p2[1].proband = 1;
    p2[2].proband = 2;
    p2[3].value = 0.8f;
    p2[3].proband = 1;
    auto& p1 = peds[1].members;  // grandfather and the spouse who married in
    p1[4].value = x;
    p1[4].proband = 1;
    p1[2].proband = 1;
    p1[5].proband = 2;
    auto& p3 = peds[3].members;  // three founders
    p3[0].value = x;
    p3[1].value = x;
    p3[3].value = x;
    p3[2].proband = 1;
    p3[4].proband = 2;
    p3[5].proband = 1;
    int i = 0;
    for (auto& p : peds)
        for (auto& mem : p.members) mem.value2 = ++i == 6 ? x : static_cast<float>(0.3 * (i % 5) + 0.1 * (i % 3));
    return peds;
}

// The integration corrections by direct summation over the points of the
// members integrated over: the two-trait likelihood of the full and of the
// proband-masked first values (second values kept) with the points filled in,
// plus the log interval shares (AMF_Int) or the one-trait log density of the
// points alone (AMF_Net); the pedigree's term is the log of the mean over the
// combinations.
double IntegrationOracle(const std::vector<Pedigree>& peds, int asc, const OneLocusCase& cs,
                         const kit::Model& trait1) {
    double lo = 1e300, hi = -1e300;
    for (const auto& p : peds)
        for (const auto& mem : p.members)
            if (mem.proband == 1 && kit::Measured(mem.value)) {
                lo = std::min(lo, static_cast<double>(mem.value));
                hi = std::max(hi, static_cast<double>(mem.value));
            }
    double count[3] = {}, total[3] = {};
    int n = 0;
    for (const auto& p : peds)
        for (const auto& mem : p.members)
            if (mem.proband == 1 && kit::Measured(mem.value)) {
                int k = 0;
                while (k < 2 && mem.value > lo + (k + 1) * (hi - lo) / 3) ++k;
                count[k] += 1;
                total[k] += mem.value;
                ++n;
            }
    double sum = 0.0;
    for (const auto& p : peds) {
        std::vector<size_t> M;
        for (size_t j = 0; j < p.members.size(); ++j)
            if (p.members[j].proband < 2 && !kit::Measured(p.members[j].value)) M.push_back(j);
        const int c = M.empty() ? 1 : asc == vesku::kAscAmfInt ? 3 : (M.size() == 3 ? 5 : 10);
        const int combos = static_cast<int>(std::pow(c, M.size()));
        kit::Run scratch({p});
        kit::TwoTraitModel m;
        Configure(scratch, m, cs, p);
        std::vector<double> terms;
        for (int combo = 0; combo < combos; ++combo) {
            std::vector<float> full = kit::Values(p), masked = kit::MaskedValues(p);
            std::vector<float> alone(p.members.size(), kMissing);
            double logShare = 0.0;
            int rest = combo;
            for (size_t j : M) {
                const int idx = rest % c;
                rest /= c;
                const double point = asc == vesku::kAscAmfInt ? total[idx] / count[idx] : -3.0 + idx * 6.0 / (c - 1);
                if (asc == vesku::kAscAmfInt) logShare += std::log(count[idx] / n);
                full[j] = masked[j] = alone[j] = static_cast<float>(point);
            }
            kit::TwoTraitModel fm = m, mm = m;
            fm.value1 = full;
            mm.value1 = masked;
            double v = kit::TwoTraitLogLikelihood(p, fm) - kit::TwoTraitLogLikelihood(p, mm);
            if (!M.empty()) v += asc == vesku::kAscAmfInt ? logShare : kit::LogLikelihood(p, alone, trait1);
            terms.push_back(v);
        }
        const double top = *std::max_element(terms.begin(), terms.end());
        double s = 0.0;
        for (double t : terms) s += std::exp(t - top);
        sum += top + std::log(s) - std::log(static_cast<double>(combos));
    }
    return sum;
}

// AMF_Int and AMF_Net over 0 to 3 members integrated per pedigree, with a sex
// effect and covariate on trait 2; AMF_Int also with assortative mating on
// both traits (it cancels between the two convolutions of each point).
TEST(LibBivariateAscertainment, IntegrationMatchesDirectSum) {
    const OneLocusCase cases[] = {
        {"no correlations", {0, 0, 0, 0, 0, 0, 0}, false, 0, 0},
        {"trait 2 sex and covariate", {0, 0, 0, 0, 0, 0, 0}, true, 0, 0},
        {"assortative both traits", {0, 0, 0, 0, 0, 0, 0}, false, 0.3, -0.2},
    };
    for (int asc : {vesku::kAscAmfInt, vesku::kAscAmfNet}) {
        for (const OneLocusCase& c : cases) {
            if (asc == vesku::kAscAmfNet && c.assort1 != 0.0) continue;
            SCOPED_TRACE(std::string(c.name) + (asc == vesku::kAscAmfInt ? ", AMF_Int" : ", AMF_Net"));
            const auto peds = IntegrationPedigrees();
            kit::Run r(peds);
            kit::TwoTraitModel m;
            Configure(r, m, c, peds[0]);
            r.model.ascertainment = asc;
            const kit::Model trait1 = kit::Model::HardyWeinberg(0.35, 0.0, 1.0, 2.0, 0.8);
            const double expected = IntegrationOracle(peds, asc, c, trait1);
            EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-9 * std::fabs(expected));
        }
    }
}

// AMF_Int and AMF_Net with residual correlations of trait 2 and across the
// traits (and of trait 1 under AMF_Net; AMF_Int models none on trait 1, its
// coefficients taken as 0): the direct sum over the points of the members
// integrated over, the two-trait density of the full and of the proband-masked
// data and the one-trait density of the points alone each with the
// correlation matrix of its own measured set. Every pedigree with a member
// integrated over was refused as not computable before.
TEST(LibBivariateAscertainmentCorrelated, IntegrationMatchesBruteForce) {
    const OneLocusCase cases[] = {
        {"cross-trait only", {0, 0, 0, 0, 0, 0, 0.35}, false, 0, 0},
        {"trait 2 family", {0, 0, 0, 0.2, 0.25, -0.15, 0}, false, 0, 0},
        {"trait 1 family", {0.2, 0.25, -0.1, 0, 0, 0, 0}, false, 0, 0},
        {"all, trait 2 sex and covariate", {0.1, 0.15, 0.1, -0.1, 0.2, 0.1, 0.3}, true, 0, 0},
    };
    const auto peds = IntegrationPedigrees();
    for (int asc : {vesku::kAscAmfInt, vesku::kAscAmfNet}) {
        const kit::IntegrationPoints points = asc == vesku::kAscAmfInt ? kit::AmfIntPoints(peds) : kit::AmfNetPoints();
        for (const OneLocusCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asc == vesku::kAscAmfInt ? ", AMF_Int" : ", AMF_Net"));
            kit::Run r(peds);
            kit::TwoTraitModel unused;
            Configure(r, unused, c, peds[0]);
            r.model.ascertainment = asc;
            OneLocusCase reference = c;
            if (asc == vesku::kAscAmfInt) reference.corr[0] = reference.corr[1] = reference.corr[2] = 0.0;
            kit::Model trait1 = kit::Model::HardyWeinberg(0.35, 0.0, 1.0, 2.0, 0.8);
            trait1.spouse = reference.corr[0];
            trait1.parentOffspring = reference.corr[1];
            trait1.sib = reference.corr[2];
            double expected = 0.0;
            for (const Pedigree& p : peds) {
                kit::Run scratch({p});
                kit::TwoTraitModel m;
                Configure(scratch, m, reference, p);
                const auto joint = [&](const std::vector<float>& v) {
                    kit::TwoTraitModel with = m;
                    with.value1 = v;
                    return kit::TwoTraitLogLikelihood(p, with);
                };
                const auto alone = [&](const std::vector<float>& v) { return kit::LogLikelihood(p, v, trait1); };
                expected += kit::IntegratedLogLikelihood(p, points, joint, alone);
            }
            EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-10 * std::fabs(expected));
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The corrections that act through their own passes: AMF_PP and AMF_PP1 (two
// passes, trait 1 of members without a first value and a proband code below 2
// filled in with the counted members' mean) and the Pi model (each member's
// ascertainment probability, and the first pedigree's probability that nobody is
// ascertained taken out of every pedigree), against the kit's brute-force sum over
// both traits' genotypes.
namespace {

// The shapes with probands (2, masked in the second pass) and members with code 1.
std::vector<Pedigree> ProbandShapes() {
    auto shapes = Shapes();
    shapes[0].members[2].proband = 2;
    shapes[0].members[1].proband = 1;
    shapes[1].members[5].proband = 2;
    shapes[1].members[3].proband = 1;
    shapes[2].members[1].proband = 2;
    shapes[2].members[0].proband = 1;
    return shapes;
}

// The shapes for the Pi model: relatives not ascertained (code 1), one proband of each
// (code 0, a first value above the lower threshold) and members never ascertained (2).
// Members without a first value keep code 1 unless `firstValues` asks every code-1
// member to have one (they then get code 2).
std::vector<Pedigree> PiShapes(bool firstValues) {
    auto shapes = Shapes();
    for (auto& p : shapes)
        for (auto& mem : p.members) mem.proband = firstValues && !kit::Measured(mem.value) ? 2 : 1;
    shapes[0].members[2].proband = 0;
    shapes[1].members[5].proband = 0;
    shapes[2].members[2].proband = 0;
    shapes[1].members[1].proband = 2;
    shapes[2].members[1].proband = 2;
    return shapes;
}

// The first values as a pass sees them: the proband-masked copy for the second pass,
// then every missing value of a member with proband code below 2 filled with `fill`.
std::vector<float> Filled(const Pedigree& ped, bool masked, double fill) {
    std::vector<float> v = masked ? kit::MaskedValues(ped) : kit::Values(ped);
    for (size_t i = 0; i < v.size(); ++i)
        if (!kit::Measured(v[i]) && ped.members[i].proband < 2) v[i] = static_cast<float>(fill);
    return v;
}

TEST(LibBivariateAscertainmentPasses, AmfPPAndAmfPP1FillInTraitOne) {
    const OneLocusCase cases[] = {{"independent", {0, 0, 0, 0, 0, 0, 0}, false, 0, 0},
                                  {"correlated", {0.1, 0.15, 0.1, -0.05, 0.2, 0.1, 0.3}, true, 0, 0}};
    for (int asc : {vesku::kAscAmfPP, vesku::kAscAmfPP1}) {
        for (const OneLocusCase& c : cases) {
            const auto shapes = ProbandShapes();
            for (size_t s = 0; s < shapes.size(); ++s) {
                SCOPED_TRACE(std::string(c.name) + (asc == vesku::kAscAmfPP ? " AMF_PP " : " AMF_PP1 ") +
                             std::to_string(s));
                const Pedigree& ped = shapes[s];
                kit::Run r({ped});
                kit::TwoTraitModel m;
                Configure(r, m, c, ped);
                r.model.ascertainment = asc;
                // The counted members' mean: every first value (AMF_PP), those of
                // members with a proband code above 0 (AMF_PP1).
                double sum = 0;
                int n = 0;
                for (const kit::Member& mem : ped.members)
                    if (kit::Measured(mem.value) && (asc == vesku::kAscAmfPP || mem.proband > 0)) sum += mem.value, ++n;
                ASSERT_GT(n, 0);
                const double mean = sum / n;
                kit::TwoTraitModel full = m, masked = m;
                full.value1 = Filled(ped, false, mean);
                masked.value1 = Filled(ped, true, mean);
                const double expected =
                    kit::TwoTraitLogLikelihood(ped, full) - kit::TwoTraitLogLikelihood(ped, masked);
                ASSERT_TRUE(std::isfinite(expected));
                // The oracle holds the filled-in mean in single precision.
                EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-6 * std::fabs(expected) + 1e-6);
            }
        }
    }
}

// The two-locus likelihood peels both passes of AMF_PP and AMF_PP1 with the plain
// convolution: the full data minus the proband-masked data, nothing filled in.
TEST(LibBivariateAscertainmentPasses, TwoLocusAmfPPAndAmfPP1ArePlainPasses) {
    const TwoLocusCase c{0.1, 0.5, {0.1, 0.2, 0.15, 0.05, 0.25, 0.1, 0.3}};
    auto families = TwoLocusFamilies();
    families[0].members[0].proband = 2;
    families[0].members[3].proband = 1;  // no first value: stays missing
    families[1].members[2].proband = 2;
    for (int asc : {vesku::kAscAmfPP, vesku::kAscAmfPP1}) {
        for (size_t f = 0; f < families.size(); ++f) {
            SCOPED_TRACE(std::to_string(asc) + " " + std::to_string(f));
            kit::Run r({families[f]});
            kit::TwoTraitModel m;
            ConfigureTwoLocus(r, m, c, families[f]);
            r.model.ascertainment = asc;
            kit::TwoTraitModel masked = m;
            masked.value1 = kit::MaskedValues(families[f]);
            const double expected =
                kit::TwoTraitLogLikelihood(families[f], m) - kit::TwoTraitLogLikelihood(families[f], masked);
            EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-5 * std::fabs(expected) + 1e-5);
        }
    }
}

// Pi model: probability pi, thresholds low and high.
struct PiSettings {
    double pi = 0.6, low = 0.5, high = 1.8;
};

// pi times the probability that a value of N(mean, var) exceeds a threshold drawn
// uniformly from [low, high], by Simpson's rule over the threshold.
double AscertainedByGenotype(const PiSettings& p, double mean, double var) {
    const int steps = 2000;
    const double h = (p.high - p.low) / steps, sd = std::sqrt(var);
    double s = 0;
    for (int k = 0; k <= steps; ++k) {
        const double t = p.low + k * h;
        const double w = (k == 0 || k == steps) ? 1 : (k % 2 ? 4 : 2);
        s += w * 0.5 * std::erfc((t - mean) / (sd * std::sqrt(2.0)));
    }
    return p.pi * s * h / 3.0 / (p.high - p.low);
}

// The Pi model's factor of member i of genotype g: u(y) for a proband (code 0) with a
// first value, 1 - u(y) for code 1 with one, the genotype's probability of not being
// ascertained for code 1 without one.
std::function<double(int, int)> PiFactor(const Pedigree& ped, const PiSettings& p, const double (&mean1)[3],
                                         double var1, bool valuesOnly) {
    return [=](int i, int g) {
        const kit::Member& mem = ped.members[static_cast<size_t>(i)];
        const bool measured = kit::Measured(mem.value) && !valuesOnly;
        if (valuesOnly) return mem.proband < 2 ? 1.0 - AscertainedByGenotype(p, mean1[g], var1) : 1.0;
        const double y = mem.value;
        const double u = y > p.high ? p.pi : y <= p.low ? 0.0 : (y - p.low) * p.pi / (p.high - p.low);
        if (measured && mem.proband == 0) return u;
        if (measured && mem.proband == 1) return 1.0 - u;
        if (!measured && mem.proband == 1) return 1.0 - AscertainedByGenotype(p, mean1[g], var1);
        return 1.0;
    };
}

// Each pedigree's term is its likelihood with the members' factors, minus
// log(1 - the probability that nobody of the first pedigree is ascertained); the
// trait-1 coefficients are 0 under the Pi model (their slots hold its settings), those
// of trait 2 and across the traits are not.
TEST(LibBivariateAscertainmentPasses, PiModelMatchesBruteForce) {
    const double mean1[3] = {0.0, 1.0, 2.0}, var1 = 0.8;
    const PiSettings pi;
    struct Case {
        OneLocusCase c;
        bool firstValues;  // cross-trait correlation: every code-1 member has a first value
    };
    const Case cases[] = {{{"independent", {0, 0, 0, 0, 0, 0, 0}, false, 0, 0}, false},
                          {{"trait 2 correlated", {0, 0, 0, 0.1, 0.3, 0.2, 0}, true, 0, 0}, false},
                          {{"cross correlated", {0, 0, 0, -0.1, 0.3, 0.1, 0.35}, false, 0, 0}, true}};
    for (const Case& k : cases) {
        const auto shapes = PiShapes(k.firstValues);
        // One pedigree at a time, then the three together: the term of the first pedigree
        // is taken out of each.
        double none0 = 0, sum = 0;
        for (size_t s = 0; s <= shapes.size(); ++s) {
            SCOPED_TRACE(std::string(k.c.name) + " " + std::to_string(s));
            const std::vector<Pedigree> peds =
                s < shapes.size() ? std::vector<Pedigree>{shapes[s]} : shapes;
            kit::Run r(peds);
            kit::TwoTraitModel m;
            Configure(r, m, k.c, peds[0]);
            r.model.ascertainment = vesku::kAscPiModel;
            r.values[vesku::kSlotPiProbability] = pi.pi;
            r.values[vesku::kSlotPiLow] = pi.low;
            r.values[vesku::kSlotPiHigh] = pi.high;
            if (s < shapes.size()) {
                m.spouse1 = m.po1 = m.sib1 = 0.0;
                m.factor = PiFactor(peds[0], pi, mean1, var1, false);
                kit::TwoTraitModel bare = m;
                std::fill(bare.value1.begin(), bare.value1.end(), kMissing);
                std::fill(bare.value2.begin(), bare.value2.end(), kMissing);
                bare.factor = PiFactor(peds[0], pi, mean1, var1, true);
                const double none = std::exp(kit::TwoTraitLogLikelihood(peds[0], bare));
                const double lik = kit::TwoTraitLogLikelihood(peds[0], m);
                ASSERT_TRUE(std::isfinite(lik));
                ASSERT_LT(none, 1.0);
                if (s == 0) none0 = none;
                sum += lik;
                const double expected = lik - std::log(1.0 - none);
                EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-6 * std::fabs(expected) + 1e-6);
            } else {
                // The sample: the values of pedigrees 1 and 2 come from the runs above.
                const double expected = sum - 3.0 * std::log(1.0 - none0);
                EXPECT_NEAR(r.EvaluateBivariate(), expected, 1e-6 * std::fabs(expected) + 1e-6);
            }
        }
    }
}

// With a correlation between a member's two values, a member with proband code 1 and no
// first value would take a probability of not being ascertained that ignores its
// relatives' and its own second values: the Pi model gives no likelihood then, and gives
// one again when that member has a first value.
TEST(LibBivariateAscertainmentPasses, PiModelWithCrossCorrelationNeedsFirstValuesOfCodeOne) {
    const OneLocusCase c{"cross", {0, 0, 0, 0.1, 0.2, 0.1, 0.3}, false, 0, 0};
    for (bool firstValues : {false, true}) {
        SCOPED_TRACE(firstValues);
        const auto shapes = PiShapes(firstValues);
        kit::Run r({shapes[0]});
        kit::TwoTraitModel m;
        Configure(r, m, c, shapes[0]);
        r.model.ascertainment = vesku::kAscPiModel;
        r.values[vesku::kSlotPiProbability] = 0.6;
        r.values[vesku::kSlotPiLow] = 0.5;
        r.values[vesku::kSlotPiHigh] = 1.8;
        if (!firstValues) {
            std::fill(std::begin(r.flags), std::end(r.flags), 0);
            EXPECT_EQ(r.Bivariate(), 2);
            // Without the correlation the same pedigree has its likelihood.
            r.values[vesku::kSlotSelfCorrelation] = 0.0;
            EXPECT_GT(r.EvaluateBivariate(), -1e17);
        } else {
            EXPECT_GT(r.EvaluateBivariate(), -1e17);
        }
    }
}

}  // namespace
