// Latent-factor pedigree likelihood of the quasi model's standard errors,
// against a brute-force enumeration written here: every joint assignment of
// pseudo-gene genotypes and of the household, spouse, sibling and twin levels
// of every nuclear family (families and twin groups from the pair classifier,
// not from the peeling records), with no CPointer. Then the closed form when
// every shared component is 0, and the code-15 fit end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "kit/varcomp_harness.h"
#include "library/interface/runstate.h"
#include "library/optim/normalcdf.h"
#include "library/varcomp/latent.h"
#include "library/varcomp/varcomp.h"

using vesku::rs;

namespace {

// A value counts as measured only below this.
constexpr float kMiss = kit::kMissing;

struct Model {
    // Indices here run 0 to 5 with the twin component last (c[5]), unlike the seven-slot order
    // elsewhere.
    double c[6];  // additive, spouse, household, sibling, residual, twin variances
    bool affection;
    double threshold;
    double mean;
};

// One shared effect of the brute force: its members, level count and scale.
struct Factor {
    std::vector<int> members;
    int levels;
    double scale;
};

// Uses only the first pedigree of the sample. It sums, over every combination of factor levels and
// every genotype vector, the weighted product of the members' densities, and returns the log of
// that sum.
double BruteForce(const kit::VcSample& s, const std::vector<float>& y, const Model& m,
                  const std::array<double, 7>& w) {
    const kit::Pedigree& ped = s.peds[0];
    const std::vector<int32_t>& twin = s.twins[0];
    const int n = static_cast<int>(ped.members.size());
    // The levels -1, 0, 1 with weights 0.227, 0.546, 0.227 have variance 0.454, and h² = 1/0.454,
    // so a factor of scale sqrt(c/w) × h shifts with variance c/w.
    const double h = std::sqrt(1.0 / (2 * 0.227));
    // Part of the additive variance that the genotypes do not carry; it is added to the sibship
    // factor, the MZ factor and the non-twin residual. For c[0] = 0.3 it is about 0.0545.
    const double rest = m.c[0] * 0.363380228 / 2;
    // A component whose proportion is at or below 1e-6 gets scale 0, and hence a single level.
    auto present = [&](int k) { return w[k] > 1e-6; };
    const double hs = present(2) ? std::sqrt(m.c[2] / w[2]) * h : 0;
    const double ss = present(1) ? std::sqrt(m.c[1] / w[1]) * h : 0;
    const double bs = present(3) ? std::sqrt(m.c[3] / w[3] + rest) * h : 0;
    const double dz = present(5) ? std::sqrt(m.c[5] / w[5]) * h : 0;
    // MZ groups also carry the leftover additive part, while DZ groups carry only the twin
    // variance.
    const double mz = present(5) ? std::sqrt(m.c[5] / w[5] + rest) * h : 0;
    // Genotypes 0, 1 and 2 shift a member's mean by -ge, 0 and +ge.
    const double ge = std::sqrt(m.c[0]) * 1.1283791670766163;
    // Members with a positive twin code use the residual alone, since their MZ factor already
    // holds the leftover additive part.
    const double sd = std::sqrt(m.c[4] + rest), twinSd = std::sqrt(m.c[4]);
    auto count = [](double scale) { return scale < 1e-15 ? 1 : 3; };

    const kit::PedigreeRelations rel(ped, twin);
    std::vector<Factor> factors;
    // For each couple: a household factor over parents and children, a spouse factor, a sibship
    // factor, and one factor per twin code among the children.
    for (const kit::Couple& cp : rel.Couples()) {
        Factor house{{cp.father, cp.mother}, count(hs), hs};
        for (int c : cp.children) house.members.push_back(c);
        factors.push_back(house);
        factors.push_back({{cp.father, cp.mother}, count(ss), ss});
        factors.push_back({cp.children, count(bs), bs});
        std::map<int32_t, std::vector<int>> groups;
        for (int c : cp.children)
            if (twin[c] != 0) groups[twin[c]].push_back(c);
        for (const auto& [z, members] : groups) {
            // Positive codes take the MZ scale and negative codes the DZ scale.
            const double sc = z > 0 ? mz : dz;
            factors.push_back({members, count(sc), sc});
        }
    }
    const double tw[3] = {0.227, 0.546, 0.227};
    // P is the probability that the liability lies below the threshold; status 0 takes P and
    // status 1 takes 1 - P.
    auto cdfTerm = [&](double mu, int status, double sdv) {
        const double P = vesku::NormalCdf((m.threshold - mu + m.mean) / sdv);
        return status == 0 ? P : 1 - P;
    };
    const int F = static_cast<int>(factors.size());
    std::vector<int> level(F, 0);
    double total = 0.0;
    // An odometer over every factor's levels, giving 3^F combinations at most.
    for (;;) {
        double weight = 1.0;
        std::vector<double> shift(n, 0.0);
        for (int f = 0; f < F; ++f) {
            // Only multi-level factors contribute a weight; a single-level factor sits at level 0,
            // and its shift is multiplied by a zero scale.
            weight *= factors[f].levels > 1 ? tw[level[f]] : 1.0;
            for (int x : factors[f].members) shift[x] += (level[f] - 1) * factors[f].scale;
        }
        // Genotypes of every member.
        std::vector<int> g(n, 0);
        double sumG = 0.0;
        // An inner odometer over all 3^n genotype vectors.
        for (;;) {
            double p = 1.0;
            // The loop stops as soon as a vector becomes impossible.
            for (int x = 0; x < n && p != 0.0; ++x) {
                const kit::Member& mem = ped.members[x];
                // Founders have genotype probabilities 0.25, 0.5 and 0.25.
                if (mem.father == 0) {
                    p *= (g[x] == 1 ? 0.5 : 0.25);
                    continue;
                }
                // Parent fields are 1-based member numbers.
                const int a = g[mem.father - 1], b = g[mem.mother - 1];
                // ta and tb are the chances that each parent passes the allele that genotype 0
                // carries twice; t is the child's resulting genotype distribution.
                const double ta = a == 0 ? 1.0 : (a == 1 ? 0.5 : 0.0), tb = b == 0 ? 1.0 : (b == 1 ? 0.5 : 0.0);
                const double t[3] = {ta * tb, ta * (1 - tb) + (1 - ta) * tb, (1 - ta) * (1 - tb)};
                // An MZ co-twin after the first of its set copies its genotype.
                int first = -1;
                // The first earlier member with the same positive code and the same father is the
                // one copied.
                if (twin[x] > 0)
                    for (int k = 0; k < x && first < 0; ++k)
                        if (twin[k] == twin[x] && ped.members[k].father == mem.father) first = k;
                p *= first >= 0 ? (g[first] == g[x] ? 1.0 : 0.0) : t[g[x]];
            }
            if (p != 0.0) {
                for (int x = 0; x < n; ++x) {
                    // Unmeasured members contribute a factor of 1.
                    if (!kit::Measured(y[x])) continue;
                    const double mu = m.mean + (g[x] - 1) * ge + shift[x];
                    const double sdv = twin[x] > 0 ? twinSd : sd;
                    if (m.affection) {
                        // Values of 0.5 or more count as affected.
                        p *= cdfTerm(mu, y[x] >= 0.5f ? 1 : 0, sdv);
                    } else {
                        const double z = (y[x] - mu) / sdv;
                        p *= 0.3989423 / sdv * std::exp(-z * z / 2);
                    }
                }
            }
            sumG += p;
            int x = 0;
            while (x < n && ++g[x] == 3) g[x++] = 0;
            if (x == n) break;
        }
        total += weight * sumG;
        int f = 0;
        while (f < F && ++level[f] == factors[f].levels) level[f++] = 0;
        if (f == F) break;
    }
    // A total of 0 gives minus infinity, and the comparison would then fail.
    return std::log(total);
}

// Registers the run and readies the quasi state as VarianceComponent does.
struct OpenQuasi {
    vesku::VarCompScope scope;
    // The order is the one VarianceComponent uses: register, first steps, reset the restart flag
    // and evaluation count, then build the affection status.
    OpenQuasi(kit::VcRun& r, bool affection) {
        r.Register();
        vesku::VarCompFirstSteps(scope.run(), &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), false);
        rs.errorRestartFlag = 0;
        rs.evaluationCount = 0;
        vesku::BuildAffectionStatus(scope.run().quasi, affection);
    }
};

// Registers the run and readies the standard-error likelihood as
// VarianceCompErr does; the scope stays open.
double LibraryLatent(kit::VcRun& r, const Model& m) {
    // Model components go to slots 3 to 8, the mean to slot 0 and the threshold to slot 44.
    for (int k = 0; k < 6; ++k) r.run.values[3 + k] = m.c[k];
    r.run.values[0] = m.mean;
    r.run.values[9] = 0.5;
    r.run.values[44] = m.threshold;
    r.Register();
    vesku::VarCompScope scope;
    vesku::VarCompFirstSteps(scope.run(), &r.run.lnL, r.Counts(), r.Lists(), r.twins.data(), false);
    vesku::BuildAffectionStatus(scope.run().quasi, m.affection);
    rs.errorRestartFlag = 0;
    rs.evaluationCount = 0;
    // The scope stays open through this call, and the result is read from rs.
    vesku::QuasiVCErrorLikelihood(0, 0, 0);
    return rs.currentLnL;
}

struct PedCase {
    const char* name;
    kit::Pedigree (*ped)();
    std::vector<int32_t> twins;
    std::vector<float> quantitative;
    std::vector<float> affection;
};

kit::Pedigree Nuclear3() { return kit::NuclearOf(3); }
kit::Pedigree Nuclear3ChildPivot() {
    kit::Pedigree p = kit::NuclearOf(3);
    // Replaces the default peeling record. The enumeration ignores records, so both pivots must
    // give the same value.
    p.records = {{-3, 1, 2, 3, 4, 5}};
    return p;
}
kit::Pedigree ThreeGen() { return kit::ThreeGenerations(std::vector<float>(7, 0.0f)); }

// Each case lists twin codes and then quantitative and affection values per member; missing
// entries check that unmeasured members are skipped.
const PedCase kPeds[] = {
    {"NuclearMzPair", Nuclear3, {0, 0, 1, 1, 0}, {1.2f, -0.3f, 0.8f, 0.5f, -1.1f}, {1, 0, 1, 1, 0}},
    {"NuclearDzPair", Nuclear3, {0, 0, -1, -1, 0}, {0.2f, kMiss, 0.8f, -0.4f, 1.6f}, {0, kMiss, 1, 0, 1}},
    {"ChildPivotMzPair", Nuclear3ChildPivot, {0, 0, 2, 2, 0}, {0.4f, 0.9f, -0.6f, -0.2f, 0.3f}, {1, 1, 0, 1, 0}},
    {"ChildPivotDzPair", Nuclear3ChildPivot, {0, 0, -2, -2, 0}, {kMiss, 0.9f, -0.6f, 1.2f, 0.3f}, {0, 1, 0, 1, 0}},
    {"ThreeGenerations", ThreeGen, {0, 0, 0, 0, 0, 0, 0}, {0.7f, -0.2f, 1.1f, 0.4f, kMiss, -0.8f, 0.5f},
     {1, 0, 1, 0, 0, 1, kMiss}},
};

TEST(LibLatentFactor, PeelingEqualsBruteForceEnumeration) {
    for (const PedCase& pc : kPeds) {
        for (bool affection : {false, true}) {
            SCOPED_TRACE(std::string(pc.name) + (affection ? " affection" : " quantitative"));
            kit::VcSettings set;
            set.modelCode = 15;
            set.additEffects = affection ? 1 : 0;
            kit::VcSample s;
            s.Add(pc.ped(), pc.twins);
            kit::VcRun r(s, set);
            const std::vector<float>& y = affection ? pc.affection : pc.quantitative;
            for (int i = 0; i < r.N(); ++i) r.SetTrait(i, y[i]);
            Model m{{0.3, 0.05, 0.1, 0.08, 0.4, 0.06}, affection, 0.35, 0.1};
            // The residual makes the components sum to 1: 1 - 0.59 = 0.41.
            if (affection) m.c[4] = 1.0 - (0.3 + 0.05 + 0.1 + 0.08 + 0.06);  // B = 1: no covariates
            // The same proportions the library derives, so the brute force scales each factor as
            // the library does.
            const auto w = kit::SharingProportions(r.vc, r.Traits(), true, true);
            const double expected = BruteForce(r.vc, y, m, w);
            const double got = LibraryLatent(r, m);
            EXPECT_NEAR(got, expected, 1e-10 * std::fabs(expected));
        }
    }
}

TEST(LibLatentFactor, ZeroComponentsGiveIndependentNormals) {
    kit::VcSettings set;
    set.modelCode = 15;
    kit::VcSample s;
    s.Add(kit::NuclearOf(3), {0, 0, 1, 1, 0});
    kit::VcRun r(s, set);
    const float y[5] = {1.2f, kMiss, 0.8f, 0.5f, -1.1f};
    for (int i = 0; i < 5; ++i) r.SetTrait(i, y[i]);
    // Only the residual is nonzero, with variance 0.7 and mean 0.25.
    const Model m{{0, 0, 0, 0, 0.7, 0}, false, 0, 0.25};
    double expected = 0;
    for (float v : y)
        if (kit::Measured(v)) expected += std::log(0.3989423 / std::sqrt(0.7)) - (v - 0.25) * (v - 0.25) / 1.4;
    EXPECT_NEAR(LibraryLatent(r, m), expected, 1e-10 * std::fabs(expected));
}

// The peeling runs over nuclear families: a pedigree without one (four
// founders) is not computable, rather than peeled with the next pedigree's
// record (whose members 1 to 4 would fit it).
TEST(LibLatentFactor, PedigreeWithoutNuclearFamilyIsNotComputable) {
    kit::VcSettings set;
    set.modelCode = 15;
    kit::VcSample s;
    kit::Pedigree founders;
    // Four founders with no parents form no nuclear family.
    for (int sex : {1, 2, 1, 2}) founders.members.push_back(kit::MemberOf(0, 0, sex, 0.0f));
    s.Add(founders);
    s.Add(kit::NuclearOf(2));
    kit::VcRun r(s, set);
    const float y[8] = {1.2f, 0.4f, 0.8f, 0.5f, -1.1f, 0.3f, 0.2f, -0.4f};
    for (int i = 0; i < 8; ++i) r.SetTrait(i, y[i]);
    const Model m{{0.3, 0.05, 0.1, 0.08, 0.4, 0.06}, false, 0, 0.25};
    // -1e18 is the value the likelihood gives for a pedigree it cannot compute.
    EXPECT_EQ(LibraryLatent(r, m), -1e18);
}

}  // namespace

// ---------------------------------------------------------------------------
// Code 15 end to end: the pairwise fit, its standard errors from the latent
// model, and the code-9 fit of the same sample.

namespace {

// One 1 by 1 covariance per component, for a single-trait simulation.
std::array<std::vector<double>, 7> Univariate(const double (&v)[7]) {
    std::array<std::vector<double>, 7> G;
    for (int k = 0; k < 7; ++k) G[k] = {v[k]};
    return G;
}

// Additive and residual parts; the other components are 0.
constexpr double kTruth[7] = {0.6, 0.0, 0.0, 0.0, 0.6, 0.0, 0.0};
constexpr double kMean = 10.0;

}  // namespace

TEST(LibQuasiVcFit, QuantitativeFitStandardErrorsAndCodeNine) {
    std::vector<std::vector<float>> values;
    kit::VcSample sample = kit::SimulateVcSample(120, 8, 77, Univariate(kTruth), 1, kMean, &values);
    kit::VcSettings set;
    set.modelCode = 15;
    kit::VcRun r(sample, set);
    for (int i = 0; i < r.N(); ++i) r.SetTrait(i, values[0][i]);
    // Only the mean and the additive share are fitted; the additive share is bounded to [0, 1].
    const int slots[2] = {0, 3};
    const double start[2] = {9.8, 0.3};
    for (int k = 0; k < 2; ++k) {
        r.run.values[slots[k]] = start[k];
        r.run.flags[slots[k]] = 1;
        r.run.lower[slots[k]] = slots[k] == 0 ? -100.0 : 0.0;
        r.run.upper[slots[k]] = slots[k] == 0 ? 100.0 : 1.0;
    }
    kit::ProgressRecorder rec;
    r.Register();
    // Code 45 runs the pairwise fit; the recorder keeps each progress report.
    ASSERT_EQ(VarianceComponent(45, 400, 1, kit::ProgressRecorder::Callback, &rec, &r.run.status, &r.run.lnL,
                                r.Counts(), r.Lists(), r.twins.data(), nullptr),
              0);
    const double fitLnL = r.run.lnL;
    // The last report carries the values shown to the user, which here are variances.
    const std::vector<double> shown = rec.reports.back().values;  // the variances

    // No higher maximum of the same likelihood over the shares.
    {
        // The quasi state is readied as in the fit, and the scope lasts to the end of the block.
        OpenQuasi o(r, false);
        rs.evaluationCount = 1;  // the values are shares already
        // Each evaluation writes the mean and the additive share into the run and reads the
        // likelihood back.
        auto f = [&](const std::vector<double>& x) {
            r.run.values[0] = x[0];
            r.run.values[3] = x[1];
            vesku::QuasiVCLikelihood(0, 0, 0);
            return rs.currentLnL;
        };
        const std::vector<double> best = kit::QuasiNewtonMaximize(f, {r.run.values[0], r.run.values[3]});
        EXPECT_LE(f(best), fitLnL + 1e-5);
    }

    // Standard errors at the variances found.
    kit::VcRun e(sample, set);
    for (int i = 0; i < e.N(); ++i) e.SetTrait(i, values[0][i]);
    // Mean, additive and residual slots.
    const int errSlots[3] = {0, 3, 7};
    for (int s : errSlots) {
        // The error run starts from the reported variances and registers with true.
        e.run.values[s] = shown[s];
        e.run.flags[s] = 1;
        e.run.lower[s] = s == 0 ? -100.0 : 0.0;
        e.run.upper[s] = 100.0;
    }
    e.Register(true);
    const int errCode = VarianceCompErr(45, 400, 1, nullptr, nullptr, &e.run.status, &e.run.lnL, e.Counts(),
                                        e.Lists(), e.twins.data());
    ASSERT_EQ(errCode, 0);

    // Code 9 on the same sample ("Equal": household = truth x its sharing).
    kit::VcRun n(sample, kit::VcSettings{});
    for (int i = 0; i < n.N(); ++i) n.SetTrait(i, values[0][i]);
    for (int s : errSlots) {
        // Code 9 starts every variance at 0.4 and the mean at 9.8.
        n.run.values[s] = s == 0 ? 9.8 : 0.4;
        n.run.flags[s] = 1;
        n.run.lower[s] = s == 0 ? -100.0 : 0.0;
    }
    n.Register();
    ASSERT_EQ(VarianceComponent(37, 400, 1, nullptr, nullptr, &n.run.status, &n.run.lnL, n.Counts(), n.Lists(),
                                n.twins.data(), nullptr),
              0);
    const double truth[3] = {kMean, kTruth[0], kTruth[4]};
    for (int k = 0; k < 3; ++k) {
        const int s = errSlots[k];
        SCOPED_TRACE(s);
        const double se = e.run.se[s];
        ASSERT_GT(se, 0.0);
        EXPECT_LT(std::fabs(shown[s] - truth[k]), 3 * se);
        // The quasi estimates must lie within three standard errors of both the truth and the
        // code-9 fit.
        EXPECT_LT(std::fabs(shown[s] - n.run.values[s]), 3 * se);
    }
}

TEST(LibQuasiVcFit, AffectionStatusFit) {
    std::vector<std::vector<float>> values;
    const double truth[7] = {0.5, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0};
    // The simulated liability has mean 0, so the threshold below sets the affected fraction.
    kit::VcSample sample = kit::SimulateVcSample(150, 0, 91, Univariate(truth), 1, 0.0, &values);
    const std::vector<float> status = kit::AffectionFromLiability(values[0], 0.5);
    kit::VcSettings set;
    set.modelCode = 15;
    set.additEffects = 1;
    kit::VcRun r(sample, set);
    for (int i = 0; i < r.N(); ++i) r.SetTrait(i, status[i]);
    r.run.values[9] = 0.5;    // affection level
    r.run.values[44] = 0.5;   // liability threshold (liability variance 1)
    r.run.values[3] = 0.3;
    r.run.flags[3] = 1;
    r.run.lower[3] = 0.0;
    r.run.upper[3] = 1.0;
    std::vector<float> residual(r.N());
    r.Register();
    ASSERT_EQ(VarianceComponent(45, 400, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(), r.Lists(),
                                r.twins.data(), residual.data()),
              0);
    // The fit must not end at the -1e18 not-computable value.
    EXPECT_GT(r.run.lnL, -1e17);
    // The output run copies the variances back (slot 3 the additive variance).
    const double additive = r.run.values[3];
    r.run.flags[3] = 1;
    // The residual is set so that additive plus residual keeps a liability variance of 1.
    r.run.values[7] = 1.0 - additive;
    r.Register(true);
    ASSERT_EQ(VarianceCompErr(45, 400, 1, nullptr, nullptr, &r.run.status, &r.run.lnL, r.Counts(), r.Lists(),
                              r.twins.data()),
              0);
    const double se = r.run.se[3];
    ASSERT_GT(se, 0.0);
    EXPECT_TRUE(std::isfinite(r.run.lnL));
    // The additive variance recovered on the liability scale must lie within three standard errors
    // of 0.5.
    EXPECT_LT(std::fabs(additive - 0.5), 3 * se);
}
