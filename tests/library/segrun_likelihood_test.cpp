// The segregation likelihood of tamsel, evaluated through the exports and
// compared with brute-force enumeration of every joint genotype assignment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library/interface/runstate.h"
#include "kit/integration.h"
#include "kit/oracle.h"
#include "kit/run.h"
#include "library/segregation/segrun.h"

namespace {

using kit::LogLikelihood;
using kit::Model;
using kit::SetAssortative;
using kit::SmallPedigrees;

constexpr double kTol = 1e-5;  // the library's density constant has 7 digits

// Probands of the small pedigrees: a proband child (2) and a relative (1) in
// the first, a proband grandchild in the second, every measured member of the
// third a proband (its masked half has nothing measured).
std::vector<kit::Pedigree> WithProbands() {
    auto peds = SmallPedigrees();
    peds[0].members[2].proband = 2;
    peds[0].members[3].proband = 1;
    peds[1].members[5].proband = 2;
    peds[1].members[2].proband = 1;
    for (int j = 0; j < 3; ++j) peds[2].members[static_cast<size_t>(j)].proband = 2;
    peds[3].members[4].proband = 2;
    return peds;
}

// Ascertainment asc for the run and one Hardy-Weinberg model for it and the
// reference, with assortative mating of coefficient assort unless it is 0.
Model ConfigureAscertained(kit::Run& r, int asc, double assort) {
    r.model.ascertainment = asc;
    r.model.assortativeMating = assort != 0.0;
    r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
    r.values[vesku::kSlotAssort] = assort;
    Model m = Model::HardyWeinberg(0.45, 0.2, 1.1, 2.0, 0.3);
    if (assort != 0.0) SetAssortative(m, assort);
    return m;
}

// Without a correction under assortative mating each pedigree is divided by its
// total genotype weight (the likelihood without trait values).
TEST(LibSegrRun, MaskedPedigreeContributesNothing) {
    struct Case {
        int asc;
        double assort;
    };
    for (const Case c : {Case{0, 0.0}, Case{1, 0.0}, Case{0, 0.3}}) {
        SCOPED_TRACE(testing::Message() << "asc " << c.asc << " assort " << c.assort);
        kit::Run r(WithProbands());
        const Model m = ConfigureAscertained(r, c.asc, c.assort);
        r.w.luk[1] = 1;
        double expected = 0;
        for (size_t k = 0; k < r.peds.size(); ++k) {
            if (k == 1) continue;
            expected += LogLikelihood(r.peds[k], m) - kit::LogNormalisation(r.peds[k], m);
            if (c.asc == vesku::kAscAmf) expected -= LogLikelihood(r.peds[k], kit::MaskedValues(r.peds[k]), m);
        }
        EXPECT_NEAR(r.Evaluate(), expected, kTol);
        EXPECT_EQ(r.w.luk[1], 1);
    }
}

// Two-pass corrections: the full-data sum minus the sum over the proband-masked
// data, each computed directly. AMF_PP and AMF_PP1 give members without a value
// and without proband status (code below 2) the mean of the counted values.
TEST(LibSegrRun, TwoPassAscertainmentIsFullMinusProbandMasked) {
    struct Case {
        int asc;
        double assort;
    };
    for (const Case c : {Case{1, 0.0}, Case{1, 0.3}, Case{3, 0.0}, Case{4, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "asc " << c.asc << " assort " << c.assort);
        kit::Run r(WithProbands());
        const Model m = ConfigureAscertained(r, c.asc, c.assort);

        // Mean of the counted values of the proband-masked copy: every measured
        // member with a proband code below 2 (AMF_PP), or code 1 (AMF_PP1).
        double sum = 0;
        int n = 0;
        for (const auto& p : r.peds)
            for (const auto& mem : p.members)
                if (kit::Measured(mem.value) && mem.proband < 2 && (c.asc == vesku::kAscAmfPP || mem.proband > 0)) {
                    sum += mem.value;
                    ++n;
                }
        const float substitute = static_cast<float>(sum / n);

        double expected = 0;
        for (const auto& p : r.peds) {
            std::vector<float> full = kit::Values(p);
            std::vector<float> masked = kit::MaskedValues(p);
            if (c.asc != vesku::kAscAmf) {
                for (size_t j = 0; j < p.members.size(); ++j) {
                    if (p.members[j].proband >= 2) continue;
                    if (!kit::Measured(full[j])) full[j] = substitute;
                    if (!kit::Measured(masked[j])) masked[j] = substitute;
                }
            }
            expected += LogLikelihood(p, full, m) - LogLikelihood(p, masked, m);
        }
        EXPECT_NEAR(r.Evaluate(), expected, kTol);
    }
}

// Pedigrees for the integration corrections: 0, 1, 2 and 3 members without a
// value and with a proband code below 2 (integrated over), probands (2) and
// measured relatives (1) whose values fill all three intervals.
std::vector<kit::Pedigree> IntegrationPedigrees() {
    auto peds = SmallPedigrees();
    const float x = orv::kMissingFloat;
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
    return peds;
}

struct IntegrationResult {
    double total = 0;
    double largestTerm = -1e300;  // over the pedigrees with more than one term
};

// The integration corrections by direct summation: for every combination of
// points of the members integrated over, l1 - l2 (full and proband-masked data
// with the points filled in) plus the log interval shares (AMF_Int) or the log
// density of the points alone (AMF_Net); the pedigree's term is the log of the
// mean over the combinations.
IntegrationResult IntegrationOracle(const std::vector<kit::Pedigree>& peds, int asc, const Model& m) {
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
                const double y = mem.value;
                int k = 0;
                while (k < 2 && y > lo + (k + 1) * (hi - lo) / 3) ++k;
                count[k] += 1;
                total[k] += y;
                ++n;
            }

    IntegrationResult res;
    for (const auto& p : peds) {
        std::vector<size_t> M;
        for (size_t j = 0; j < p.members.size(); ++j)
            if (p.members[j].proband < 2 && !kit::Measured(p.members[j].value)) M.push_back(j);
        int c = 1;
        if (!M.empty()) c = asc == vesku::kAscAmfInt ? 3 : (M.size() == 3 ? 5 : 10);
        const int combos = static_cast<int>(std::pow(c, M.size()));
        std::vector<double> terms;
        for (int combo = 0; combo < combos; ++combo) {
            std::vector<float> full = kit::Values(p), masked = kit::MaskedValues(p);
            std::vector<float> alone(p.members.size(), orv::kMissingFloat);
            double logShare = 0;
            int rest = combo;
            for (size_t j : M) {
                const int idx = rest % c;
                rest /= c;
                const double point = asc == vesku::kAscAmfInt ? total[idx] / count[idx] : -3.0 + idx * 6.0 / (c - 1);
                if (asc == vesku::kAscAmfInt) logShare += std::log(count[idx] / n);
                full[j] = masked[j] = alone[j] = static_cast<float>(point);
            }
            double v = LogLikelihood(p, full, m) - LogLikelihood(p, masked, m);
            if (!M.empty()) v += asc == vesku::kAscAmfInt ? logShare : LogLikelihood(p, alone, m);
            terms.push_back(v);
        }
        const double top = *std::max_element(terms.begin(), terms.end());
        double s = 0;
        for (double t : terms) s += std::exp(t - top);
        res.total += top + std::log(s) - std::log(static_cast<double>(combos));
        if (combos > 1) res.largestTerm = std::max(res.largestTerm, top);
    }
    return res;
}

TEST(LibSegrRun, IntegrationOverZeroToThreeMembersMatchesDirectSum) {
    for (int asc : {vesku::kAscAmfInt, vesku::kAscAmfNet}) {
        SCOPED_TRACE(asc);
        kit::Run r(IntegrationPedigrees());
        const Model m = ConfigureAscertained(r, asc, 0.0);
        const IntegrationResult expected = IntegrationOracle(r.peds, asc, m);
        EXPECT_NEAR(r.Evaluate(), expected.total, kTol);
        // The members integrated over are missing again in both halves.
        for (int k : {1, 2, 3})
            for (size_t j = 0; j < r.peds[static_cast<size_t>(k)].members.size(); ++j)
                if (!kit::Measured(r.peds[static_cast<size_t>(k)].members[j].value)) {
                    const size_t i = r.Index(k, static_cast<int>(j) + 1);
                    EXPECT_EQ(r.w.dat[i], orv::kMissingFloat);
                    EXPECT_EQ(r.w.dat[i + r.w.N], orv::kMissingFloat);
                }
    }
}

// The log-sum of the integration used "above 0" to mean "empty", so
// once the running sum turned positive the next term replaced it. Narrow
// densities centred on grid points make terms and running sums positive: both
// parents are probands whose genotype the children fix, the third child is
// integrated over.
TEST(LibSegrRun, RegressionIntegrationKeepsPositiveTerms) {
    std::vector<kit::Pedigree> peds = {kit::NuclearFamily(3)};
    auto& m = peds[0].members;
    const double mean[3] = {-5.0 / 3, 1.0 / 3, 7.0 / 3};
    m[0].value = m[1].value = static_cast<float>(mean[1]);
    m[0].proband = m[1].proband = 2;
    m[2].value = static_cast<float>(mean[0]);
    m[3].value = static_cast<float>(mean[2]);
    kit::Run r(peds);
    r.model.ascertainment = vesku::kAscAmfNet;
    r.SetModel(0.5, mean[0], mean[1], mean[2], 0.05);
    const IntegrationResult expected =
        IntegrationOracle(r.peds, 6, Model::HardyWeinberg(0.5, mean[0], mean[1], mean[2], 0.05));
    ASSERT_GT(expected.largestTerm, 0.0);
    EXPECT_NEAR(r.Evaluate(), expected.total, kTol);
}

// Any pedigree result above 0 counted as a failed convolution, but
// narrow densities give genuinely positive log-likelihoods.
TEST(LibSegrRun, RegressionPositivePedigreeLogLikelihoodIsNotAFailure) {
    std::vector<kit::Pedigree> peds = {kit::NuclearFamily(2)};
    const float v[4] = {1.0f, 1.01f, 0.99f, 1.0f};
    for (int j = 0; j < 4; ++j) peds[0].members[static_cast<size_t>(j)].value = v[j];
    kit::Run r(peds);
    r.SetModel(0.5, 0.0, 1.0, 2.0, 0.01);
    const double expected = LogLikelihood(r.peds[0], Model::HardyWeinberg(0.5, 0.0, 1.0, 2.0, 0.01));
    ASSERT_GT(expected, 0.0);
    EXPECT_NEAR(r.Evaluate(), expected, kTol);
}

// A failing evaluation in the middle of an integration leaves the registered
// halves in place and the members integrated over missing.
TEST(LibSegrRun, FailingEvaluationRestoresTheData) {
    kit::Run r(IntegrationPedigrees());
    r.model.ascertainment = vesku::kAscAmfNet;
    r.SetModel(0.45, 0.2, 1.1, 2.0, 1e-4);  // grid points far from every mean fail a family
    EXPECT_EQ(r.Evaluate(), -1e18);
    EXPECT_EQ(vesku::rs.dat, r.w.dat.data());
    EXPECT_EQ(vesku::rs.tdat, r.w.tdat.data());
    const std::vector<kit::Pedigree> original = IntegrationPedigrees();
    for (size_t k = 0; k < original.size(); ++k)
        for (size_t j = 0; j < original[k].members.size(); ++j) {
            const size_t i = r.Index(static_cast<int>(k), static_cast<int>(j) + 1);
            const float masked = original[k].members[j].proband > 1 ? orv::kMissingFloat : original[k].members[j].value;
            EXPECT_EQ(r.w.dat[i], original[k].members[j].value);
            EXPECT_EQ(r.w.dat[i + r.w.N], masked);
        }
}

// More members to integrate over than the correction supports: the pedigree
// cannot be computed, rather than integrating some and leaving a marked member
// without a value.
TEST(LibSegrRun, MoreThanThreeIntegratedMembersIsNotComputable) {
    auto peds = IntegrationPedigrees();
    peds[3].members[2].value = orv::kMissingFloat;  // a fourth member of that pedigree without a value
    kit::Run r(peds);
    r.model.ascertainment = vesku::kAscAmfInt;
    r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
    EXPECT_EQ(r.Evaluate(), -1e18);
    EXPECT_EQ(r.w.dat[r.Index(3, 3)], orv::kMissingFloat);
}

TEST(LibSegrRun, FailingStartPointIsNotComputableAndChangesNothing) {
    kit::Run r(SmallPedigrees());
    r.SetModel(0.45, 2.0, 1.1, 0.2, 0.3);  // A1A1 mean above A2A2 mean: rejected
    r.Estimate({vesku::kSlotP, vesku::kSlotMean1, vesku::kSlotVar1});
    double before[30];
    std::copy(r.values, r.values + 30, before);
    EXPECT_EQ(r.Tamsel(), 2);
    EXPECT_EQ(r.lnL, -1e18);
    for (int k = 0; k < 30; ++k) EXPECT_EQ(r.values[k], before[k]) << k;
}

// The error run cleared the caller's status word, erasing a Cancel
// made before it.
TEST(LibSegrRun, RegressionErrorRunHonoursAnEarlierCancel) {
    kit::Run r(SmallPedigrees());
    r.SetModel(0.45, 0.2, 1.1, 2.0, 0.3);
    r.Estimate({vesku::kSlotP, vesku::kSlotVar1});
    r.status = 1;
    EXPECT_EQ(r.TamselErr(), 1);
    EXPECT_EQ(r.status, 1);
}

// The list of members integrated over lived only inside the
// maximiser, while the error run evaluates before and after it.
TEST(LibSegrRun, RegressionErrorRunUnderIntegrationUsesTheRunsMemberList) {
    for (int asc : {vesku::kAscAmfInt, vesku::kAscAmfNet}) {
        SCOPED_TRACE(asc);
        kit::Run r(IntegrationPedigrees());
        r.model.ascertainment = asc;
        r.SetModel(0.45, 0.2, 1.1, 2.0, 1.0);
        r.Estimate({vesku::kSlotP});
        EXPECT_EQ(r.TamselErr(), 0);
        EXPECT_GT(r.se[vesku::kSlotP], 0.0);
        const Model m = Model::HardyWeinberg(r.values[vesku::kSlotP], 0.2, 1.1, 2.0, 1.0);
        EXPECT_NEAR(r.lnL, IntegrationOracle(r.peds, asc, m).total, kTol);
    }
}

// The run owns the list of members integrated over: after a fit, whatever its
// code, every trait value is as registered (the members integrated over
// missing in both halves), not left at an integration point.
TEST(LibSegrRun, FitLeavesTheRegisteredValues) {
    for (int asc : {vesku::kAscAmfInt, vesku::kAscAmfNet}) {
        for (double var : {1.0, 1e-4}) {  // the small variance fails the start point
            SCOPED_TRACE(std::to_string(asc) + " " + std::to_string(var));
            kit::Run r(IntegrationPedigrees());
            r.model.ascertainment = asc;
            r.SetModel(0.45, 0.2, 1.1, 2.0, var);
            r.Estimate({vesku::kSlotP});
            EXPECT_EQ(r.Tamsel(20), var == 1.0 ? 0 : 2);
            const std::vector<float> full = kit::BuildSample(r.peds).dat;
            EXPECT_EQ(r.w.dat, full);
        }
    }
}

// With residual correlations each pedigree's term is its whole correlated
// likelihood: the convolution plus its log-determinant term. Under AMF the
// proband-masked pass maps the masked data again; the last pedigree keeps a
// single measured member there (kept in, with the plain residual factor).
TEST(LibSegrRun, ResidualCorrelationsInBothPasses) {
    const double mean[3] = {0.2, 1.1, 2.0};
    for (int asc : {vesku::kAscNone, vesku::kAscAmf}) {
        SCOPED_TRACE(asc);
        auto peds = WithProbands();
        for (int j : {0, 1, 3, 5}) peds[3].members[static_cast<size_t>(j)].proband = 2;
        kit::Run r(peds);
        r.model.ascertainment = asc;
        r.SetModel(0.45, mean[0], mean[1], mean[2], 0.3);
        r.values[vesku::kSlotSpouse] = 0.1;
        r.values[vesku::kSlotParentOffspring] = 0.2;
        r.values[vesku::kSlotSib] = 0.15;
        double expected = 0;
        for (const auto& p : peds) {
            expected += kit::LogLikelihood(p, kit::Correlated(p, 0.45, mean, 0.3, 0.1, 0.2, 0.15));
            if (asc == vesku::kAscAmf)
                expected -= kit::LogLikelihood(p, kit::Correlated(p, 0.45, mean, 0.3, 0.1, 0.2, 0.15, true));
        }
        EXPECT_NEAR(r.Evaluate(), expected, kTol);
    }
}

// Pi model: every pedigree is conditioned on the probability that somebody of
// the sample's first pedigree is ascertained, taken from that pedigree even when
// it is masked. References: a measured member contributes u(y) (proband code 0)
// or 1 - u(y) (code 1), u rising linearly from 0 at the lower to pi at the upper
// threshold; a code-1 member without a value, and in the non-ascertainment term
// every member with a code other than 2, the chance of not being ascertained,
// 1 - pi * mean over thresholds t uniform on [low, high] of P(Y > t).
TEST(LibSegrRun, PiModelConditionsOnTheFirstPedigree) {
    auto peds = SmallPedigrees();
    const int codes[4][7] = {{1, 0, 2, 1, 0}, {1, 1, 1, 1, 0, 2, 1}, {0, 1, 2, 1}, {1, 1, 1, 0, 2, 1}};
    for (size_t k = 0; k < peds.size(); ++k)
        for (size_t j = 0; j < peds[k].members.size(); ++j) peds[k].members[j].proband = codes[k][j];
    const double pi = 0.6, low = 0.5, high = 1.5, var = 0.3, p = 0.45;
    const double mean[3] = {0.2, 1.1, 2.0};
    kit::Run r(peds);
    r.model.ascertainment = vesku::kAscPiModel;
    r.SetModel(p, mean[0], mean[1], mean[2], var);
    r.values[vesku::kSlotSpouse] = pi;
    r.values[vesku::kSlotParentOffspring] = low;
    r.values[vesku::kSlotSib] = high;
    r.w.luk[0] = 1;

    auto u = [&](double y) { return y > high ? pi : (y <= low ? 0.0 : (y - low) * pi / (high - low)); };
    double notAscertained[3];
    for (int g = 0; g < 3; ++g) {  // midpoint rule over the thresholds
        const int steps = 20000;
        double s = 0;
        for (int i = 0; i < steps; ++i) {
            const double t = low + (i + 0.5) * (high - low) / steps;
            s += 0.5 * std::erfc((t - mean[g]) / std::sqrt(2 * var));
        }
        notAscertained[g] = 1 - pi * s / steps;
    }
    auto logLik = [&](const kit::Pedigree& ped, bool nonAscertainment) {
        kit::Model m = kit::Correlated(ped, p, mean, var, 0, 0, 0);
        m.densities = !nonAscertainment;
        const std::vector<bool> measured = m.measured;
        m.factor = [&, measured](int i, int g) {
            const int code = ped.members[static_cast<size_t>(i)].proband;
            if (nonAscertainment) return code != 2 ? notAscertained[g] : 1.0;
            const double y = ped.members[static_cast<size_t>(i)].value;
            if (measured[static_cast<size_t>(i)]) return code == 0 ? u(y) : (code == 1 ? 1 - u(y) : 1.0);
            return code == 1 ? notAscertained[g] : 1.0;
        };
        return kit::LogLikelihood(ped, m);
    };
    const double common = std::log(1 - std::exp(logLik(peds[0], true)));
    double expected = 0;
    for (size_t k = 1; k < peds.size(); ++k) expected += logLik(peds[k], false) - common;
    EXPECT_NEAR(r.Evaluate(), expected, kTol);
}

}  // namespace

namespace {

// Residual coefficient patterns (spouse, parent-offspring, sib).
struct CorrelationPattern {
    const char* name;
    double spouse, parentOffspring, sib;
};
constexpr CorrelationPattern kPatterns[] = {
    {"spouses", 0.3, 0.0, 0.0},
    {"parent-offspring", 0.0, 0.25, 0.0},
    {"sibs", 0.0, 0.0, -0.2},
    {"all three", 0.1, 0.2, 0.15},
};

// A nuclear family of four whose second child is integrated over, its first
// child a proband.
kit::Pedigree NuclearFourOneIntegrated() {
    kit::Pedigree p = kit::NuclearFamily(2);
    const float v[4] = {0.4f, 1.6f, 2.1f, orv::kMissingFloat};
    const int proband[4] = {1, 0, 2, 1};
    for (size_t j = 0; j < 4; ++j) {
        p.members[j].value = v[j];
        p.members[j].proband = proband[j];
    }
    return p;
}

// AMF_Int and AMF_Net with residual correlations against the direct sum over
// the points, every convolution the density of its own measured set. AMF_Int
// models no residual correlation (its coefficients are taken as 0), so its
// reference is the uncorrelated one. Nuclear families and three generations
// with 0 to 3 members integrated over.
TEST(LibSegrAscertainmentCorrelated, IntegrationMatchesBruteForce) {
    const double mean[3] = {0.2, 1.1, 2.0};
    auto peds = IntegrationPedigrees();
    peds.push_back(NuclearFourOneIntegrated());
    for (int asc : {vesku::kAscAmfInt, vesku::kAscAmfNet}) {
        for (const CorrelationPattern& c : kPatterns) {
            SCOPED_TRACE(std::string(c.name) + (asc == vesku::kAscAmfInt ? ", AMF_Int" : ", AMF_Net"));
            kit::Run r(peds);
            r.model.ascertainment = asc;
            // A unit variance keeps every family total of the grid's outer
            // points above the convolution's floor.
            r.SetModel(0.45, mean[0], mean[1], mean[2], 1.0);
            r.values[vesku::kSlotSpouse] = c.spouse;
            r.values[vesku::kSlotParentOffspring] = c.parentOffspring;
            r.values[vesku::kSlotSib] = c.sib;
            Model m = Model::HardyWeinberg(0.45, mean[0], mean[1], mean[2], 1.0);
            if (asc == vesku::kAscAmfNet) {
                m.spouse = c.spouse;
                m.parentOffspring = c.parentOffspring;
                m.sib = c.sib;
            }
            const kit::IntegrationPoints points = asc == vesku::kAscAmfInt ? kit::AmfIntPoints(peds) : kit::AmfNetPoints();
            double expected = 0.0;
            for (const auto& p : peds) {
                const auto lnL = [&](const std::vector<float>& v) { return LogLikelihood(p, v, m); };
                expected += kit::IntegratedLogLikelihood(p, points, lnL, lnL);
            }
            EXPECT_NEAR(r.Evaluate(), expected, 1e-10 * std::fabs(expected));
        }
    }
}

// The substituting corrections' reference: full minus proband-masked data,
// members without a value and with a proband code below 2 given the mean of
// the masked copy's counted values (every code below 2 for AMF_PP, code 1 for
// AMF_PP1), each pass the density of its own measured set.
double SubstitutedOracle(const std::vector<kit::Pedigree>& peds, int asc, const Model& m) {
    double sum = 0;
    int n = 0;
    for (const auto& p : peds)
        for (const auto& mem : p.members)
            if (kit::Measured(mem.value) && mem.proband < 2 && (asc == vesku::kAscAmfPP || mem.proband > 0)) {
                sum += mem.value;
                ++n;
            }
    const float substitute = static_cast<float>(sum / n);
    double expected = 0;
    for (const auto& p : peds) {
        std::vector<float> full = kit::Values(p);
        std::vector<float> masked = kit::MaskedValues(p);
        for (size_t j = 0; j < p.members.size(); ++j) {
            if (p.members[j].proband >= 2) continue;
            if (!kit::Measured(full[j])) full[j] = substitute;
            if (!kit::Measured(masked[j])) masked[j] = substitute;
        }
        expected += LogLikelihood(p, full, m) - LogLikelihood(p, masked, m);
    }
    return expected;
}

// AMF_PP and AMF_PP1 take their statistics once: the first evaluation (whose
// second pass maps the masked data again) and a later one at the same point
// give the same value, the reference's.
TEST(LibSegrAscertainmentCorrelated, SubstitutedCorrectionsEvaluateAlikeAtTheSamePoint) {
    const double mean[3] = {0.2, 1.1, 2.0};
    for (int asc : {vesku::kAscAmfPP, vesku::kAscAmfPP1}) {
        for (const CorrelationPattern& c : {CorrelationPattern{"none", 0, 0, 0}, kPatterns[3]}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(asc));
            auto peds = WithProbands();
            peds[1].members[3].value = orv::kMissingFloat;  // substituted in both passes
            kit::Run r(peds, kit::kPrepared);
            ConfigureAscertained(r, asc, 0.0);
            r.values[vesku::kSlotSpouse] = c.spouse;
            r.values[vesku::kSlotParentOffspring] = c.parentOffspring;
            r.values[vesku::kSlotSib] = c.sib;
            r.Register(nullptr);
            ASSERT_TRUE(r.ctx.Open(r.w.P, r.w.N));
            vesku::rs.evaluationCount = 0;
            vesku::SegrLikelihood(r.ctx);
            const double first = vesku::rs.currentLnL;
            vesku::rs.evaluationCount = 1;
            vesku::SegrLikelihood(r.ctx);
            EXPECT_EQ(vesku::rs.currentLnL, first);
            Model m = Model::HardyWeinberg(0.45, mean[0], mean[1], mean[2], 0.3);
            m.spouse = c.spouse;
            m.parentOffspring = c.parentOffspring;
            m.sib = c.sib;
            // The reference puts the substitute in as a float (the kit's values
            // are floats), the library as the double mean: a relative rounding
            // of 6e-8 in one value.
            const double expected = SubstitutedOracle(peds, asc, m);
            EXPECT_NEAR(first, expected, 1e-6 * std::fabs(expected));
        }
    }
}

}  // namespace
