// Fits on simulated samples of 200 nuclear families: MarkerSegrErr (typed
// major gene, MZ and DZ twins) and one-locus Bivariate reach the maximum that
// an independent maximiser (a Nelder-Mead simplex written here) finds on the
// kit's brute-force likelihood, the truth lies within three standard errors
// of every estimate, and MarkerSegrErr gives its caller back all 60 flags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "kit/marker.h"
#include "kit/oracle.h"
#include "kit/run.h"
#include "kit/simulate.h"
#include "kit/twotrait_oracle.h"
#include "library/interface/runstate.h"
#include "library/optim/stderrors.h"
#include "library/segregation/segr_model.h"
#include "library/segregation/segrun.h"

namespace {

// Maximises f from x0 with initial steps `step`: a plain Nelder-Mead simplex
// (reflection 1, expansion 2, contraction 1/2, shrink 1/2), until the spread
// of the simplex values is below tol. Returns the best value; x gets its point.
double NelderMead(const std::function<double(const std::vector<double>&)>& f, std::vector<double>& x,
                  const std::vector<double>& step, double tol, int maxEvaluations) {
    // Builds the starting simplex of n + 1 points, each a copy of x, with point i + 1 moved by
    // step[i] along axis i; for x = (0, 0) and step = (0.1, 0.2) the points are (0, 0), (0.1, 0)
    // and (0, 0.2). x must be non-empty, since the worst and second-worst picks read order[n - 1].
    const size_t n = x.size();
    std::vector<std::vector<double>> pts(n + 1, x);
    std::vector<double> val(n + 1);
    for (size_t i = 0; i < n; ++i) pts[i + 1][i] += step[i];
    for (size_t i = 0; i <= n; ++i) val[i] = f(pts[i]);
    // The budget is checked only at the top of each round, and a round costs 1, 2 or n + 2
    // evaluations (reflection, then expansion or contraction, then a shrink).
    int evaluations = static_cast<int>(n + 1);
    std::vector<size_t> order(n + 1);
    while (evaluations < maxEvaluations) {
        for (size_t i = 0; i <= n; ++i) order[i] = i;
        // Sorted by falling value because the search maximises: order[0] is the best point,
        // order[n] the worst.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return val[a] > val[b]; });
        const size_t best = order[0], worst = order[n], second = order[n - 1];
        // The stop rule looks at the spread of the values, not the size of the simplex.
        if (val[best] - val[worst] < tol) break;
        // Centroid of the n points other than the worst, each weighted 1/n.
        std::vector<double> centre(n, 0.0);
        for (size_t i = 0; i <= n; ++i)
            if (i != worst)
                for (size_t k = 0; k < n; ++k) centre[k] += pts[i][k] / static_cast<double>(n);
        // along(t) = centre + t * (worst - centre): t = -1 reflects, -2 expands, -0.5 contracts
        // outside and 0.5 contracts inside; with centre 0 and worst 1 these give -1, -2, -0.5 and
        // 0.5.
        auto along = [&](double t) {
            std::vector<double> y(n);
            for (size_t k = 0; k < n; ++k) y[k] = centre[k] + t * (pts[worst][k] - centre[k]);
            return y;
        };
        std::vector<double> r = along(-1.0);
        const double fr = f(r);
        ++evaluations;
        // A reflection that beats the best point tries the expansion, and whichever of the two is
        // higher replaces the worst.
        if (fr > val[best]) {
            std::vector<double> e = along(-2.0);
            const double fe = f(e);
            ++evaluations;
            if (fe > fr) {
                pts[worst] = e, val[worst] = fe;
            } else {
                pts[worst] = r, val[worst] = fr;
            }
        } else if (fr > val[second]) {
            pts[worst] = r, val[worst] = fr;
        } else {
            // Outside contraction when the reflection at least beat the worst point, inside
            // contraction otherwise.
            std::vector<double> c = fr > val[worst] ? along(-0.5) : along(0.5);
            const double fc = f(c);
            ++evaluations;
            // The contraction is kept only when it beats both the reflection and the worst point;
            // otherwise every point but the best moves halfway towards it.
            if (fc > std::max(fr, val[worst])) {
                pts[worst] = c, val[worst] = fc;
            } else {
                for (size_t i = 0; i <= n; ++i) {
                    // The best point is not moved, so its value is not evaluated again.
                    if (i == best) continue;
                    for (size_t k = 0; k < n; ++k) pts[i][k] = pts[best][k] + 0.5 * (pts[i][k] - pts[best][k]);
                    val[i] = f(pts[i]);
                    ++evaluations;
                }
            }
        }
    }
    // The best point is found again here because order is stale after the last replacement.
    const size_t best = static_cast<size_t>(std::max_element(val.begin(), val.end()) - val.begin());
    x = pts[best];
    return val[best];
}

// ---------------------------------------------------------------------------

TEST(LibMarkerSegrFit, MarkerSegrErrReachesTheBruteForceMaximum) {
    // The true parameters, read back below through truth.p, truth.mean and truth.var[0].
    const kit::MajorGeneModel truth = kit::MajorGeneModel::Of(0.4, 0.0, 1.5, 3.0, 1.0);
    const double trueSib = 0.2, trueMz = 0.5, dz = 0.2;
    std::vector<int> codes;
    kit::Run r(kit::SimulateTwinFamilies(200, truth, trueSib, trueMz, dz, 20261213, codes, 2, 4));
    // The export takes the twin codes as int32_t.
    std::vector<int32_t> twinCodes(codes.begin(), codes.end());
    kit::MarkerArrays arrays = kit::BuildMarkerArrays(r.peds);

    // Free: p, the three means, one variance, the sib and MZ coefficients.
    const int slots[7] = {vesku::kSlotP,    vesku::kSlotMean1, vesku::kSlotMean2, vesku::kSlotMean3,
                          vesku::kSlotVar1, vesku::kSlotSib,   vesku::kSlotMzTwin};
    const double trueValue[7] = {truth.p, truth.mean[0], truth.mean[1], truth.mean[2], truth.var[0], trueSib, trueMz};

    // The brute force of a parameter point (same order as slots).
    std::vector<kit::Model> perPedigree;
    // at walks the flat codes vector, one entry per member in the order of r.peds, so each
    // pedigree gets its own slice.
    size_t at = 0;
    for (const kit::Pedigree& ped : r.peds) {
        kit::Model m;
        m.twinCode.assign(codes.begin() + static_cast<long>(at), codes.begin() + static_cast<long>(at + ped.members.size()));
        at += ped.members.size();
        // Holds each member at its simulated genotype (factor 1 for that genotype, 0 for the
        // others), which is how the typed major gene enters the brute force; ped is captured by
        // value.
        m.factor = [ped](int i, int g) { return ped.members[static_cast<size_t>(i)].genotype == g ? 1.0 : 0.0; };
        perPedigree.push_back(m);
    }
    auto bruteForce = [&](const std::vector<double>& v) {
        // A point outside the parameter space scores -1e30, so the simplex treats it as worse than
        // any real point; v follows the order of slots.
        if (v[0] <= 0.0 || v[0] >= 1.0 || v[4] <= 0.0) return -1e30;
        const kit::Model base = kit::Model::HardyWeinberg(v[0], v[1], v[2], v[3], v[4]);
        double s = 0.0;
        for (size_t k = 0; k < r.peds.size(); ++k) {
            kit::Model m = base;
            m.twinCode = perPedigree[k].twinCode;
            m.factor = perPedigree[k].factor;
            m.sib = v[5], m.mz = v[6], m.dz = dz;
            s += kit::LogLikelihood(r.peds[k], m);
        }
        // A non-finite sum is also scored -1e30 instead of reaching the comparisons as NaN.
        return std::isfinite(s) ? s : -1e30;
    };

    // The start lies away from the truth, so the fit has to move to reach it.
    r.SetModel(0.5, 0.3, 1.2, 2.7, 1.3);
    r.model.modelCode = 7;
    r.model.modelOption3 = 1;  // twins on
    r.values[vesku::kSlotDzTwin] = dz;
    r.Estimate({vesku::kSlotP, vesku::kSlotMean1, vesku::kSlotMean2, vesku::kSlotMean3, vesku::kSlotVar1,
                vesku::kSlotSib, vesku::kSlotMzTwin});
    // Bounds of -0.9 to 0.9 on the sib and MZ coefficients.
    r.lower[vesku::kSlotSib] = r.lower[vesku::kSlotMzTwin] = -0.9;
    r.upper[vesku::kSlotSib] = r.upper[vesku::kSlotMzTwin] = 0.9;
    r.flags[45] = 7;  // a flag beyond the 30 slots: given back too
    // Snapshot of all 60 flags, compared one by one after the call.
    int32_t before[60];
    std::copy(std::begin(r.flags), std::end(r.flags), before);
    r.Register(nullptr, true);
    ASSERT_EQ(MarkerSegrErr(arrays.firstFamily.data(), arrays.pairs.data(), arrays.offspring.data(), arrays.alleles,
                            r.w.P, r.w.N, 30, 400, 0, nullptr, nullptr, &r.status, &r.lnL, twinCodes.data()),
              0);
    for (int k = 0; k < 60; ++k) EXPECT_EQ(r.flags[k], before[k]) << "flag " << k;

    std::vector<double> estimate(7);
    for (int i = 0; i < 7; ++i) estimate[static_cast<size_t>(i)] = r.values[slots[i]];
    // The library's lnL must equal the brute force at the library's own estimate, which checks
    // that both compute the same likelihood.
    const double atEstimate = bruteForce(estimate);
    EXPECT_NEAR(r.lnL, atEstimate, 1e-4);

    std::vector<double> x(trueValue, trueValue + 7);
    // The independent search starts at the truth; the library's estimate must be no worse than its
    // maximum, less 1e-4.
    const double best = NelderMead(bruteForce, x, {0.05, 0.2, 0.2, 0.2, 0.1, 0.05, 0.05}, 1e-9, 4000);
    EXPECT_GE(atEstimate, best - 1e-4);

    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(slots[i]);
        // A standard error of zero would make the three-SE check trivially fail or pass, so it
        // must be positive.
        const double se = r.se[slots[i]];
        ASSERT_GT(se, 0.0);
        EXPECT_LE(std::fabs(r.values[slots[i]] - trueValue[i]), 3.0 * se);
    }
}

TEST(LibBivariateFit, OneLocusReachesTheBruteForceMaximum) {
    kit::TwoTraitSimulation truth;
    truth.first = kit::MajorGeneModel::Of(0.4, 0.0, 1.5, 3.0, 1.0);
    truth.second = kit::MajorGeneModel::Of(0.4, 2.0, 1.0, 0.0, 0.8);
    truth.cross = 0.3;
    kit::Run r(kit::SimulateTwoTraitFamilies(200, truth, 20261214, 2, 3));

    // Free: p, trait 2's three means and variance, and the cross-trait
    // coefficient; trait 1 is held at its true values.
    const int o = vesku::kSlotTrait2;
    // Trait 2's slots sit at offset o from trait 1's.
    const int slots[6] = {vesku::kSlotP,        o + vesku::kSlotMean1, o + vesku::kSlotMean2, o + vesku::kSlotMean3,
                          o + vesku::kSlotVar1, vesku::kSlotSelfCorrelation};
    const double trueValue[6] = {truth.first.p, truth.second.mean[0], truth.second.mean[1], truth.second.mean[2],
                                 truth.second.var[0], truth.cross};

    auto bruteForce = [&](const std::vector<double>& v) {
        // Besides p and the variance, the cross-trait coefficient must lie strictly inside (-1,
        // 1).
        if (v[0] <= 0.0 || v[0] >= 1.0 || v[4] <= 0.0 || std::fabs(v[5]) >= 1.0) return -1e30;
        kit::TwoTraitModel m;
        // Hardy-Weinberg frequencies from p: for p = 0.4 they are 0.16, 0.48 and 0.36.
        m.freq[0] = v[0] * v[0];
        m.freq[1] = 2 * v[0] * (1 - v[0]);
        m.freq[2] = (1 - v[0]) * (1 - v[0]);
        m.Mendelian();
        const double mean1[3] = {truth.first.mean[0], truth.first.mean[1], truth.first.mean[2]};
        const double mean2[3] = {v[1], v[2], v[3]};
        // The means depend on the genotype only; the member index is ignored.
        m.mean1 = [mean1](int, int g) { return mean1[g]; };
        m.mean2 = [mean2](int, int g) { return mean2[g]; };
        for (int g = 0; g < 3; ++g) {
            // Trait 1's sd stays at its true value, and trait 2 has one sd for every genotype.
            m.sd1[g] = std::sqrt(truth.first.var[0]);
            m.sd2[g] = std::sqrt(v[4]);
        }
        m.cross = v[5];
        double s = 0.0;
        for (const kit::Pedigree& ped : r.peds) {
            // m is reused across pedigrees, so its value vectors are cleared before each one.
            m.value1.clear();
            m.value2.clear();
            for (const kit::Member& mem : ped.members) {
                m.value1.push_back(mem.value);
                m.value2.push_back(mem.value2);
            }
            s += kit::TwoTraitLogLikelihood(ped, m);
        }
        return std::isfinite(s) ? s : -1e30;
    };

    r.SetModel(0.5, truth.first.mean[0], truth.first.mean[1], truth.first.mean[2], truth.first.var[0]);
    r.SetBivariate(1.6, 1.2, 0.3, 1.1);
    r.values[vesku::kSlotSelfCorrelation] = 0.1;
    // Only the six slots in slots are marked for estimation.
    std::fill(std::begin(r.flags), std::end(r.flags), 0);
    for (int s : slots) r.flags[s] = 1;
    r.lower[vesku::kSlotP] = 0.01;
    r.upper[vesku::kSlotP] = 0.99;
    // Trait 2's second and third variances are fixed and linked to its first, matching the brute
    // force's single sd2.
    r.fixed[o + vesku::kSlotVar2] = r.fixed[o + vesku::kSlotVar3] = '*';
    r.links[o + vesku::kSlotVar2] = r.links[o + vesku::kSlotVar3] = o + vesku::kSlotVar1;
    r.lower[o + vesku::kSlotVar1] = 0.01;
    r.lower[vesku::kSlotSelfCorrelation] = -0.9;
    r.upper[vesku::kSlotSelfCorrelation] = 0.9;
    ASSERT_EQ(r.Bivariate(), 0);

    std::vector<double> estimate(6);
    for (int i = 0; i < 6; ++i) estimate[static_cast<size_t>(i)] = r.values[slots[i]];
    const double atEstimate = bruteForce(estimate);
    EXPECT_NEAR(r.lnL, atEstimate, 1e-4);

    std::vector<double> x(trueValue, trueValue + 6);
    const double best = NelderMead(bruteForce, x, {0.05, 0.2, 0.2, 0.2, 0.1, 0.05}, 1e-9, 3000);
    EXPECT_GE(atEstimate, best - 1e-4);

    // Standard errors of the bivariate likelihood at the estimate, in the
    // export's run context (both traits' member rows).
    vesku::SegrRun run;
    ASSERT_TRUE(run.Open(r.w.P, r.w.N, 2 * r.w.N));
    std::vector<double> matrix(60 * 60, 0.0);
    double se[60] = {};
    double lnL = 0.0;
    for (int s : slots) r.flags[s] = 1;  // the maximiser clears the flags of what it settled
    // The callback ignores its argument and recomputes the bivariate likelihood on run.
    ASSERT_EQ(vesku::EstimateErrors(1, 60, se, matrix.data(), &r.status, nullptr, nullptr, &lnL,
                                    [&run](int32_t) { vesku::BivariateLikelihood(run); }),
              0);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(slots[i]);
        ASSERT_GT(se[slots[i]], 0.0);
        // The truth must lie within three of the standard errors computed here, not those in r.se.
        EXPECT_LE(std::fabs(r.values[slots[i]] - trueValue[i]), 3.0 * se[slots[i]]);
    }
}

}  // namespace
