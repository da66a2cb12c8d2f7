// Quasi-variance-component model (code 15) against the exact bivariate normal:
// the pair term of a pedigree with two measured members is the log-density of
// the pair under code 9's covariance (the kit's Cholesky log-density), up to
// the error of the seven-point rule over their common part; in larger
// pedigrees every pair's covariance is the entry of code 9's covariance matrix.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "kit/varcomp_harness.h"
#include "library/interface/runstate.h"
#include "library/varcomp/varcomp.h"

using vesku::rs;

namespace {

constexpr float kMiss = kit::kMissing;

// The seven-point rule: weights and points (in standard deviations).
constexpr double kWeights[7] = {0.02871656, 0.098426591, 0.224829557, 0.296054585,
                                0.224829557, 0.098426591, 0.02871656};
constexpr double kSpacing = 0.76;

// Bound of the relative error of the rule for a pair.
//
// With the common part U ~ N(0, S) and the pair's own parts of variance R, the
// pair density is E[phi_R(x1 - U) phi_R(x2 - U)] = K E[h(U)], h(u) =
// exp(-(u - m)^2 / R), m = (x1 + x2) / 2; the rule replaces U by the discrete
// variable sqrt(S) Z_q of its points and weights. Expanding h in its Taylor
// series (odd moments vanish for both), the difference is
//   sum over even k of h^(k)(0) S^(k/2) (mu_q,k - mu_k) / k!,
// with mu_k = (k - 1)!! the normal's moments, mu_q,k the rule's, and
// h^(k)(0) = a^(k/2) H_k(sqrt(a) m) h(0), a = 1 / R, H_k Hermite (physicists').
// Divided by the closed form E[h(U)] = h(0) exp(a m^2 2aS / (1 + 2aS)) / sqrt(1 +
// 2aS), the absolute sum of the terms bounds the relative error. The terms fall
// like (2aS)^(k/2); the test keeps 2aS at most 1/2 and sums to k = 40, so the
// rest is below 2^-20 of the first term.
double RuleErrorBound(double S, double R, double m) {
    const double a = 1.0 / R;
    const double y = std::sqrt(a) * m;
    EXPECT_LE(2 * a * S, 0.5);
    constexpr int K = 40;
    double H[K + 1];
    H[0] = 1.0;
    H[1] = 2.0 * y;
    for (int k = 1; k < K; ++k) H[k + 1] = 2.0 * y * H[k] - 2.0 * k * H[k - 1];
    double sum = 0.0, factorial = 1.0, normalMoment = 1.0;
    for (int k = 0; k <= K; k += 2) {
        if (k > 0) {
            factorial *= (k - 1) * k;
            normalMoment *= k - 1;
        }
        double ruleMoment = 0.0;
        for (int i = 0; i < 7; ++i) ruleMoment += kWeights[i] * std::pow((i - 3) * kSpacing, k);
        sum += std::fabs(ruleMoment - normalMoment) * std::pow(a * S, k / 2.0) * std::fabs(H[k]) / factorial;
    }
    const double closed = std::exp(a * m * m * 2 * a * S / (1 + 2 * a * S)) / std::sqrt(1 + 2 * a * S);
    return sum / closed;
}

// Code 9's covariance ("Equal" total variance) of members i and j.
double CodeNineCovariance(const kit::VcModel& m, const kit::PedigreeRelations& rel, const std::vector<bool>& measured,
                          int i, int j) {
    return kit::TotalVariance(m) * kit::ModelCorrelation(m, rel, measured, i, j);
}

struct OpenQuasi {
    vesku::VarCompScope scope;
    explicit OpenQuasi(kit::VcRun& r) {
        r.Register();
        vesku::VarCompFirstSteps(scope.run(), &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), false);
        rs.errorRestartFlag = 0;
        rs.evaluationCount = 0;
        vesku::BuildAffectionStatus(scope.run().quasi, false);
    }
    double Evaluate() {
        vesku::QuasiVCLikelihood(0, 0, 0);
        ++rs.evaluationCount;
        return rs.currentLnL;
    }
};

struct PairCase {
    const char* name;
    int fixture;  // 0 three generations with cousins, 1 nuclear family of two children
    std::vector<int32_t> twins;
    int a, b;  // the two measured members (0-based)
};

// Components (slots 3 to 8; slot 7 is what remains of the sample variance).
constexpr double kC3 = 0.2, kC4 = 0.06, kC5 = 0.1, kC6 = 0.08, kC8 = 0.07, kMean = 0.2;

// Every relation of a pair (codes 0 to 5 and relative pairs of coefficient
// 1/4 and 1/8): the pedigree of the pair and a second pedigree with one
// measured member, so the shared components reach only part of the measured
// members (sharing proportions below 1).
TEST(LibQuasiVcPairExact, TwoMembersEqualTheBivariateNormalOfCodeNine) {
    const PairCase cases[] = {
        {"Unrelated", 0, {}, 4, 7},       {"Spouses", 0, {}, 2, 4},         {"ParentChild", 0, {}, 0, 2},
        {"Siblings", 0, {}, 5, 6},        {"DzTwins", 1, {0, 0, -1, -1}, 2, 3},
        {"MzTwins", 1, {0, 0, 2, 2}, 2, 3}, {"Grandparent", 0, {}, 0, 5},   {"FirstCousins", 0, {}, 5, 8},
    };
    const float y[3] = {0.9f, -0.1f, 4.1f};  // the pair, the single member
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        kit::VcSample s;
        if (c.fixture == 0)
            s.Add(kit::ThreeGenerationCousins());
        else
            s.Add(kit::NuclearOf(2), c.twins);
        s.Add(kit::NuclearOf(1));
        kit::VcSettings set;
        set.modelCode = 15;
        kit::VcRun r(std::move(s), set);
        for (int i = 0; i < r.N(); ++i) r.SetTrait(i, kMiss);
        const int n0 = static_cast<int>(r.vc.peds[0].members.size());
        r.SetTrait(c.a, y[0]);
        r.SetTrait(c.b, y[1]);
        r.SetTrait(n0, y[2]);
        r.run.values[0] = kMean;
        r.run.values[3] = kC3;
        r.run.values[4] = kC4;
        r.run.values[5] = kC5;
        r.run.values[6] = kC6;
        r.run.values[8] = kC8;

        double my = (double(y[0]) + y[1] + y[2]) / 3, B = 0;
        for (float v : y) B += (v - my) * (v - my);
        B /= 2;
        kit::VcModel m;
        const double c7 = B - kC3 - kC4 - kC5 - kC6 - kC8;
        const double comp[7] = {kC3, kC4, kC5, kC6, c7, kC8, 0.0};
        for (int k = 0; k < 7; ++k) m.c[k] = comp[k];
        const auto w = kit::SharingProportions(r.vc, r.Traits(), true, true);
        for (int k = 0; k < 7; ++k) m.w[k] = w[k];
        ASSERT_LT(w[2], 1.0);

        const kit::PedigreeRelations rel(r.vc.peds[0], r.vc.twins[0]);
        std::vector<bool> measured(n0, false);
        measured[c.a] = measured[c.b] = true;
        const double v1 = CodeNineCovariance(m, rel, measured, c.a, c.a);
        const double v2 = CodeNineCovariance(m, rel, measured, c.b, c.b);
        const double cov = CodeNineCovariance(m, rel, measured, c.a, c.b);
        ASSERT_DOUBLE_EQ(v1, v2);
        const double x1 = y[0] - kMean, x2 = y[1] - kMean;
        const auto exact = kit::CholeskyLogDensity({v1, cov, cov, v2}, {x1, x2});
        ASSERT_TRUE(exact.has_value());

        OpenQuasi o(r);
        const double lnL = o.Evaluate();
        const double bound = RuleErrorBound(cov, v1 - cov, (x1 + x2) / 2);
        const double tolerance = -std::log(1.0 - bound) + 1e-12;
        EXPECT_NEAR(lnL, *exact, tolerance) << "rule error bound " << bound;
    }
}

// Larger pedigrees: the correlation matrix the pair terms are built from,
// times the pair total variance, is code 9's covariance matrix of the
// measured members.
TEST(LibQuasiVcPairExact, PairCovariancesAreCodeNinesMatrix) {
    kit::VcSample s;
    s.Add(kit::ThreeGenerationCousins());
    s.Add(kit::NuclearOf(4), {0, 0, 3, 3, -1, -1});
    s.Add(kit::HalfSibs());
    kit::VcSettings set;
    set.modelCode = 15;
    kit::VcRun r(std::move(s), set);
    for (int i = 0; i < r.N(); ++i) r.SetTrait(i, (i % 7 == 3) ? kMiss : static_cast<float>(2.0 * std::sin(1.3 * i) + 1.0));
    r.run.values[0] = 1.0;
    r.run.values[3] = kC3;
    r.run.values[4] = kC4;
    r.run.values[5] = kC5;
    r.run.values[6] = kC6;
    r.run.values[8] = kC8;
    OpenQuasi o(r);
    ASSERT_GT(o.Evaluate(), -1e17);
    vesku::VarCompRun& run = o.scope.run();
    const double* second = run.quasi.second;
    kit::VcModel m;
    const double comp[7] = {second[3], second[4], second[5], second[6], second[7], second[8], 0.0};
    for (int k = 0; k < 7; ++k) m.c[k] = comp[k];
    const auto w = kit::SharingProportions(r.vc, r.Traits(), true, true);
    for (int k = 0; k < 7; ++k) m.w[k] = w[k];
    const std::vector<float> traits = r.Traits();
    int start = 0;
    for (size_t p = 0; p < r.vc.peds.size(); ++p) {
        SCOPED_TRACE(p);
        const int n = static_cast<int>(r.vc.peds[p].members.size());
        rs.values = run.quasi.second;  // the callback's view while it runs
        vesku::PairwisePedigreeLikelihood(run, static_cast<int>(p), r.N());
        rs.values = r.run.values;
        const kit::PedigreeRelations rel(r.vc.peds[p], r.vc.twins[p]);
        std::vector<bool> measured(n);
        std::vector<int> list;
        for (int i = 0; i < n; ++i) {
            measured[i] = traits[start + i] < kMiss;
            if (measured[i]) list.push_back(i);
        }
        const double V = run.quasi.pairTotalVariance;
        for (size_t i = 0; i < list.size(); ++i)
            for (size_t j = 0; j < list.size(); ++j) {
                EXPECT_EQ(run.quasi.measuredList[i], list[i]);
                const double expected = CodeNineCovariance(m, rel, measured, list[i], list[j]);
                EXPECT_NEAR(V * run.R[i * vesku::kVcMaxUnit + j], expected, 1e-12)
                    << list[i] << " " << list[j];
            }
        start += n;
    }
}

}  // namespace

namespace {

// Fits of codes 9 and 15 to the same samples. Mean, additive, household and
// residual are estimated; the shares of code 15 start from the same variances.
struct Fit {
    double additive = 0, household = 0, residual = 0;
    bool ok = false;
};

Fit FitCode(const kit::VcSample& sample, const std::vector<float>& values, int code) {
    kit::VcSettings set;
    set.modelCode = code;
    kit::VcRun r(sample, set);
    for (int i = 0; i < r.N(); ++i) r.SetTrait(i, values[i]);
    const int slots[4] = {0, 3, 5, 7};
    const double start[4] = {9.8, 0.3, 0.2, 0.7};
    for (int k = 0; k < 4; ++k) {
        if (code == 15 && slots[k] == 7) continue;  // what remains of the base
        r.run.values[slots[k]] = start[k];
        r.run.flags[slots[k]] = 1;
        r.run.lower[slots[k]] = slots[k] == 0 ? -100.0 : 0.0;
        r.run.upper[slots[k]] = slots[k] == 0 ? 100.0 : (code == 15 ? 1.0 : 100.0);
    }
    kit::ProgressRecorder rec;
    r.Register();
    const int rc = VarianceComponent(code == 15 ? 45 : 37, 400, 1, kit::ProgressRecorder::Callback, &rec,
                                     &r.run.status, &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), nullptr);
    Fit f;
    if (rc != 0 || rec.reports.empty()) return f;
    // Code 15 shows its variances in the reports; code 9 holds them in the values.
    const double* v = code == 15 ? rec.reports.back().values.data() : r.run.values;
    f.additive = v[3];
    f.household = v[5];
    f.residual = v[7];
    f.ok = true;
    return f;
}

// Keeps the first two measured members of every pedigree: every pedigree's
// code-15 term is then the one pair's bivariate normal.
std::vector<float> FirstTwoMeasured(const kit::VcSample& sample, std::vector<float> values) {
    size_t i = 0;
    for (const kit::Pedigree& p : sample.peds) {
        int kept = 0;
        for (size_t j = 0; j < p.members.size(); ++j, ++i) {
            if (values[i] >= kMiss) continue;
            if (kept == 2)
                values[i] = kMiss;
            else
                ++kept;
        }
    }
    return values;
}

// The bias of codes 9 and 15 over 100 simulated samples (fixed seeds) with a
// household component: additive 0.4, household 0.3 (code 9's household
// variance is that times its sharing proportion), residual 0.6; then the same
// with only two measured members per pedigree, where every pair term of code
// 15 is the pair's own density. A long numeric case, run by hand:
//   test_library --gtest_also_run_disabled_tests --gtest_filter='*HouseholdBias*'
void HouseholdBias(bool pairsOnly) {
    const double truth[7] = {0.4, 0.0, 0.3, 0.0, 0.6, 0.0, 0.0};
    std::array<std::vector<double>, 7> G;
    for (int k = 0; k < 7; ++k) G[k] = {truth[k]};
    constexpr int kSamples = 100;
    double sum[2][3] = {}, sumSq[2][3] = {};
    int fits[2] = {};
    for (int s = 0; s < kSamples; ++s) {
        std::vector<std::vector<float>> values;
        const kit::VcSample sample = kit::SimulateVcSample(pairsOnly ? 400 : 150, 10, 5000 + s, G, 1, 10.0, &values);
        if (pairsOnly) values[0] = FirstTwoMeasured(sample, values[0]);
        const auto w = kit::SharingProportions(sample, values[0], true, true);
        const double target[3] = {truth[0], truth[2] * w[2], truth[4]};
        for (int c = 0; c < 2; ++c) {
            const Fit f = FitCode(sample, values[0], c == 0 ? 9 : 15);
            if (!f.ok) continue;
            ++fits[c];
            const double est[3] = {f.additive, f.household, f.residual};
            for (int k = 0; k < 3; ++k) {
                const double b = est[k] - target[k];
                sum[c][k] += b;
                sumSq[c][k] += b * b;
            }
        }
    }
    const char* names[3] = {"additive", "household", "residual"};
    const double shown[3] = {truth[0], truth[2], truth[4]};
    std::printf("%scomponent  truth  code 9 bias +- SE (%d fits)  code 15 bias +- SE (%d fits)\n",
                pairsOnly ? "two measured members per pedigree\n" : "", fits[0], fits[1]);
    for (int k = 0; k < 3; ++k) {
        double mean[2], se[2];
        for (int c = 0; c < 2; ++c) {
            const double n = fits[c];
            mean[c] = sum[c][k] / n;
            se[c] = std::sqrt((sumSq[c][k] / n - mean[c] * mean[c]) / (n - 1));
        }
        std::printf("%-10s %5.2f  %+.4f +- %.4f  %+.4f +- %.4f\n", names[k], shown[k], mean[0], se[0], mean[1], se[1]);
    }
    EXPECT_EQ(fits[0], kSamples);
    EXPECT_EQ(fits[1], kSamples);
}

TEST(LibQuasiVcPairExact, DISABLED_HouseholdBiasOfCodesNineAndFifteen) {
    HouseholdBias(false);
    HouseholdBias(true);
}

}  // namespace
