// Bivariate variance-component model: the likelihood against the kit's
// Cholesky density with Sigma = sum_k C_k (x) K_k built here (C_k the 2 x 2
// covariance of component k with correlation r_k, K_k its relation structure
// from the pair classifier, diagonal included), its closed forms, and the
// exports' fit against an independent quasi-Newton fit of that density.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "kit/varcomp_harness.h"
#include "library/interface/runstate.h"
#include "library/varcomp/varcomp.h"

using vesku::rs;

namespace {

// Throughout, a value counts as measured only when it compares below this; entries equal to or
// above it are skipped.
constexpr float kMiss = kit::kMissing;

// The relation structure of component k between members i and j of one unit
// ("Equal" mode: a shared component's diagonal is its sharing proportion).
double Structure(int k, const kit::PedigreeRelations& rel, int i, int j, const double* w, bool twinsOn,
                 bool nuclearUnit) {
    using kit::Relation;
    // The classifier's relation for the pair; it is looked up before the diagonal test, though
    // only off-diagonal pairs use it.
    const Relation r = rel.Of(i, j);
    // Every component's diagonal is its sharing proportion, so in "Equal" mode component k adds
    // C_k times w[k] on the diagonal; with w[2] = 0.9, household adds 0.9 times its per-unit
    // variance.
    if (i == j) return w[k];
    // Twin pairs count as siblings whatever twinsOn says, so with twins off an MZ or DZ pair is
    // scored exactly as full siblings.
    const bool sibs = r == Relation::FullSib || r == Relation::MzTwin || r == Relation::DzTwin;
    // Twin relations only change a coefficient when twinsOn is set; mz and dz are false otherwise.
    const bool mz = twinsOn && r == Relation::MzTwin;
    const bool dz = twinsOn && r == Relation::DzTwin;
    switch (k) {
        case 0:  // additive
            // Parent-child pairs and siblings share 0.5, and MZ twins 1.0, when twins are on.
            if (r == Relation::ParentChild || sibs) return mz ? 1.0 : 0.5;
            // Distant relatives take the classifier's additive coefficient only when the unit is
            // the whole pedigree; inside nuclear units they share nothing.
            if (r == Relation::Distant && !nuclearUnit) return rel.Additive(i, j);
            return 0.0;
        case 1:
            return r == Relation::Spouse ? 1.0 : 0.0;
        case 2:
            // Component 2 joins every pair of one nuclear household: spouses, parent with child,
            // and siblings.
            return (r == Relation::Spouse || r == Relation::ParentChild || sibs) ? 1.0 : 0.0;
        case 3:
            return sibs ? 1.0 : 0.0;
        case 5:
            // Both zygosities share component 5 fully, but only while twins are on, because mz and
            // dz are false otherwise.
            return (mz || dz) ? 1.0 : 0.0;
        case 6:
            // Component 6 gives siblings 0.25 and MZ twins 1.0.
            return sibs ? (mz ? 1.0 : 0.25) : 0.0;
        // Component 4, and any index outside 0 to 6, has no off-diagonal term, so it enters only
        // through the diagonal.
        default:
            return 0.0;
    }
}

struct BivarModel {
    // Per component k from 0 to 6: the trait-1 and trait-2 variances, the sharing proportion
    // shared by both traits, and the cross-trait correlation r_k.
    double c1[7], c2[7], w[7], r[7];
    // Passed to Structure as its twinsOn argument.
    bool twinsOn = true;
    // When true, each couple with its children is a separate unit; otherwise the whole pedigree is
    // one unit.
    bool nuclearUnit = false;
};

// Sum over the units of the Cholesky log-density of the measured values.
std::optional<double> BivarOracle(const BivarModel& m, const kit::VcSample& s, const std::vector<float>& y1,
                                  const std::vector<float>& y2) {
    // Running sum over all units of all pedigrees.
    double total = 0.0;
    // Offset of the current pedigree's first member in the flat y1/y2 arrays, advanced by the
    // pedigree size after each pedigree.
    int start = 0;
    for (size_t p = 0; p < s.peds.size(); ++p) {
        const kit::PedigreeRelations rel(s.peds[p], s.twins[p]);
        std::vector<std::vector<int>> units;
        // A member who is a child of one couple and a parent in another appears in both units, and
        // both units count that member's values.
        if (m.nuclearUnit) {
            for (const kit::Couple& c : rel.Couples()) {
                std::vector<int> u{c.father, c.mother};
                u.insert(u.end(), c.children.begin(), c.children.end());
                units.push_back(u);
            }
        } else {
            units.emplace_back();
            for (int i = 0; i < rel.Size(); ++i) units.back().push_back(i);
        }
        for (const auto& u : units) {
            // One row per measured (trait, member) pair, so a member with only one trait measured
            // gives a single row.
            std::vector<std::pair<int, int>> rows;  // (trait, member)
            for (int i : u) {
                if (y1[start + i] < kMiss) rows.push_back({0, i});
                if (y2[start + i] < kMiss) rows.push_back({1, i});
            }
            const int n = static_cast<int>(rows.size());
            // Units with fewer than two measured values add nothing to the total.
            if (n < 2) continue;
            // S is the n by n covariance of the unit's rows, stored row-major.
            std::vector<double> S(static_cast<size_t>(n) * n, 0.0), x(n);
            for (int a = 0; a < n; ++a) {
                // The raw values enter as they are, with no mean subtracted, so they are treated
                // as residuals about 0.
                x[a] = (rows[a].first == 0 ? y1 : y2)[start + rows[a].second];
                for (int b = 0; b < n; ++b) {
                    for (int k = 0; k < 7; ++k) {
                        // Components with a zero or negative sharing proportion are left out,
                        // which also keeps the division on the next line from dividing by zero.
                        if (m.w[k] <= 0.0) continue;
                        // Dividing by w makes the diagonal come back to the variance itself: c1[2]
                        // = 0.2 and w[2] = 0.9 give v1 ≈ 0.222, a diagonal of 0.222 × 0.9 = 0.2,
                        // and a household pair entry of 0.222.
                        const double v1 = m.c1[k] / m.w[k], v2 = m.c2[k] / m.w[k];
                        const int ta = rows[a].first, tb = rows[b].first;
                        // Within one trait C is that trait's per-unit variance; across traits it
                        // is r_k times the geometric mean, for example 0.6 × sqrt(0.8 × 1.2) ≈
                        // 0.588.
                        const double C = ta == tb ? (ta == 0 ? v1 : v2) : m.r[k] * std::sqrt(v1 * v2);
                        S[a * n + b] += C * Structure(k, rel, rows[a].second, rows[b].second, m.w, m.twinsOn,
                                                      m.nuclearUnit);
                    }
                }
            }
            const auto L = kit::CholeskyLogDensity(S, x);
            // A unit whose matrix the Cholesky density rejects fails the whole sample, not only
            // that unit.
            if (!L) return std::nullopt;
            total += *L;
        }
        start += rel.Size();
    }
    return total;
}

// Four pedigrees. The second argument of Add is the twin-code list: the first family carries two
// twin sets with codes 1 and -2, and the second carries a set of three children with code 3.
kit::VcSample BivarSample() {
    kit::VcSample s;
    s.Add(kit::NuclearOf(4), {0, 0, 1, 1, -2, -2});
    s.Add(kit::NuclearOf(3), {0, 0, 3, 3, 3});
    s.Add(kit::ThreeGenerationCousins());
    s.Add(kit::HalfSibs());
    return s;
}

// A run of the bivariate model: residuals in dat (trait 1) and tdat (trait 2).
struct BivarRun {
    // The harness run, holding the sample, the traits and the parameter arrays handed to the
    // library.
    kit::VcRun r;
    // Parameter vectors of 60 slots for trait 1 and trait 2: slots 3+k hold the component
    // variances and slots 50+k the sharing proportions.
    std::vector<double> e1 = std::vector<double>(60, 0.0), e2 = std::vector<double>(60, 0.0);
    BivarModel m{};

    BivarRun(kit::VcSample s, const kit::VcSettings& set) : r(std::move(s), set) {}
    // Copies the model into the slots that Library reads; the correlations go to run.values 0 to
    // 6, the same slots the bivariate fit estimates.
    void SetModel(const BivarModel& model) {
        m = model;
        for (int k = 0; k < 7; ++k) {
            e1[3 + k] = m.c1[k];
            e2[3 + k] = m.c2[k];
            e1[50 + k] = e2[50 + k] = m.w[k];
            r.run.values[k] = m.r[k];
        }
    }
    // Builds the library state by hand and evaluates the bivariate likelihood once; first is
    // passed on to VCBivarLikelihood.
    double Library(int first = 0) {
        // Register comes before the scope opens, and the global rs pointers are set only after
        // that.
        r.Register();
        vesku::VarCompScope scope;
        rs.twinCodes = r.twins.data();
        rs.relativePairCounts = r.Counts();
        rs.relativePairLists = r.Lists();
        vesku::VarCompRun& run = scope.run();
        for (int t = 0; t < 2; ++t) {
            const std::vector<double>& e = t == 0 ? e1 : e2;
            double V = 0.0;
            for (int k = 0; k < 7; ++k) {
                // With option 0 the total is the plain sum of variances. Otherwise it is the sum
                // of c/w over components with a proportion above 1e-8; for trait 1 of the standard
                // model the plain sum is 0.8+0.1+0.2+0.1+1.0+0.15+0.1 = 2.45.
                if (r.run.model.modelOption1 == 0) {
                    V += e[3 + k];
                } else if (e[50 + k] > 1e-8) {
                    V += e[3 + k] / e[50 + k];
                }
            }
            run.bivar.V[t] = V;
            // Per trait, the log-constant for one standardised value and the scale 1/sd that
            // standardises a raw value.
            run.bivar.L[t] = std::log(0.3989423 / std::sqrt(V));
            run.bivar.S[t] = 1.0 / std::sqrt(V);
        }
        // The ratios are derived from e1 and e2 and from the totals just stored, so this call must
        // follow the V, L and S assignments.
        vesku::ComputeBivariateRatios(run, e1.data(), e2.data());
        vesku::VCBivarLikelihood(first, 0, 0);
        // The likelihood call leaves its result in the shared run state, not as a return value.
        return rs.currentLnL;
    }
};

TEST(LibVcBivarLikelihood, EqualsKroneckerCholeskyDensity) {
    struct Case {
        const char* name;
        int unit, twins;
        double r[7];
    };
    // Nuclear units, twins off and all-zero correlations are each checked against the same oracle.
    // AllZero removes every cross-trait entry except those that come from the structure.
    const Case cases[] = {
        {"Pedigrees", 0, 1, {0.6, -0.3, 0.5, 0.2, 0.3, 0.4, -0.2}},
        {"NuclearFamilies", 1, 1, {0.6, -0.3, 0.5, 0.2, 0.3, 0.4, -0.2}},
        {"TwinsOff", 0, 0, {0.7, 0.1, -0.4, 0.3, -0.1, 0.0, 0.5}},
        {"AllZero", 0, 1, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::VcSettings set;
        // Model code 11 selects the bivariate likelihood.
        set.modelCode = 11;
        set.unit = c.unit;
        set.twins = c.twins;
        BivarRun b(BivarSample(), set);
        // A fixed seed, so every case draws the same traits.
        kit::Rng rng(5);
        const int N = b.r.N();
        for (int i = 0; i < N; ++i) {
            b.r.SetTrait(i, static_cast<float>(rng.Normal()));
            b.r.SetCovariate(i, static_cast<float>(1.5 * rng.Normal()));
        }
        // Member 8 is missing in both traits and gives no row at all; members 1, 17, 4 and 21 each
        // keep a single row.
        for (int i : {1, 8, 17}) b.r.SetTrait(i, kMiss);   // trait 1 only
        for (int i : {4, 8, 21}) b.r.SetCovariate(i, kMiss);  // trait 2 only (8 both)
        BivarModel m{{0.8, 0.1, 0.2, 0.1, 1.0, c.twins ? 0.15 : 0.0, 0.1},
                     {1.2, 0.15, 0.1, 0.2, 0.9, c.twins ? 0.1 : 0.0, 0.05},
                     {1.0, 0.4, 0.9, 0.6, 1.0, c.twins ? 0.3 : 0.0, 1.0},
                     {},
                     c.twins == 1,
                     c.unit == 1};
        std::copy(std::begin(c.r), std::end(c.r), m.r);
        if (!c.twins) m.w[5] = 0.0;
        b.SetModel(m);
        const auto traits = b.r.Traits();
        // tdat may be longer than the sample, so only its first N entries are the trait-2 values.
        const std::vector<float> y2(b.r.run.w.tdat.begin(), b.r.run.w.tdat.begin() + N);
        const auto expected = BivarOracle(m, b.r.vc, traits, y2);
        // The model must give a positive-definite matrix in every unit, or the comparison is void.
        ASSERT_TRUE(expected.has_value());
        const double lib = b.Library();
        // The tolerance is relative to the size of the log-likelihood.
        EXPECT_NEAR(lib, *expected, 1e-10 * std::fabs(*expected));
    }
}

// "Addit. Effects" mode: within each trait the univariate structure with its
// own diagonal; a member's cross entry is rho_w times the geometric mean of
// its two diagonal entries; other cross entries as in "Equal" mode.
TEST(LibVcBivarLikelihood, AdditEffectsWithinEntryFollowsOwnDiagonal) {
    // Pedigree units (0) and nuclear units (1) are both run.
    for (int unit : {0, 1}) {
        SCOPED_TRACE(unit);
        kit::VcSettings set;
        set.modelCode = 11;
        set.additEffects = 1;
        set.unit = unit;
        BivarRun b(BivarSample(), set);
        kit::Rng rng(13);
        const int N = b.r.N();
        for (int i = 0; i < N; ++i) {
            b.r.SetTrait(i, static_cast<float>(rng.Normal()));
            b.r.SetCovariate(i, static_cast<float>(rng.Normal()));
        }
        for (int i : {1, 8, 17}) b.r.SetTrait(i, kMiss);
        for (int i : {4, 8, 21}) b.r.SetCovariate(i, kMiss);
        const BivarModel m{{0.8, 0.1, 0.2, 0.1, 1.0, 0.15, 0.1},
                           {1.2, 0.15, 0.1, 0.2, 0.9, 0.1, 0.05},
                           {1.0, 0.4, 0.9, 0.6, 1.0, 0.3, 1.0},
                           {0.6, -0.3, 0.5, 0.2, 0.3, 0.4, -0.2},
                           true,
                           unit == 1};
        b.SetModel(m);
        // One univariate model per trait with that trait's variances and the shared proportions,
        // so the kit's univariate correlations give the within-trait blocks.
        kit::VcModel mt[2];
        double V[2] = {0, 0};
        for (int t = 0; t < 2; ++t) {
            for (int k = 0; k < 7; ++k) {
                mt[t].c[k] = t == 0 ? m.c1[k] : m.c2[k];
                mt[t].w[k] = m.w[k];
            }
            mt[t].additEffects = true;
            mt[t].pedigreeUnit = unit == 0;
            V[t] = kit::TotalVariance(mt[t]);
        }
        const std::vector<float> y1 = b.r.Traits();
        const std::vector<float> y2(b.r.run.w.tdat.begin(), b.r.run.w.tdat.begin() + N);
        double expected = 0.0;
        int start = 0;
        for (size_t p = 0; p < b.r.vc.peds.size(); ++p) {
            const kit::PedigreeRelations rel(b.r.vc.peds[p], b.r.vc.twins[p]);
            // A member counts as present if either trait is measured; this is the presence mask
            // passed to ModelCorrelation.
            std::vector<bool> either(rel.Size());
            for (int i = 0; i < rel.Size(); ++i) either[i] = y1[start + i] < kMiss || y2[start + i] < kMiss;
            // The couple index picks the nuclear unit for ModelCorrelation, and -1 marks the whole
            // pedigree.
            std::vector<std::pair<std::vector<int>, int>> units;  // members, couple (-1 pedigree)
            if (unit == 1) {
                for (int q = 0; q < static_cast<int>(rel.Couples().size()); ++q) {
                    const kit::Couple& c = rel.Couples()[q];
                    std::vector<int> u{c.father, c.mother};
                    u.insert(u.end(), c.children.begin(), c.children.end());
                    units.push_back({u, q});
                }
            } else {
                units.push_back({{}, -1});
                for (int i = 0; i < rel.Size(); ++i) units.back().first.push_back(i);
            }
            for (const auto& [members, couple] : units) {
                std::vector<std::pair<int, int>> rows;
                for (int i : members) {
                    if (y1[start + i] < kMiss) rows.push_back({0, i});
                    if (y2[start + i] < kMiss) rows.push_back({1, i});
                }
                const int n = static_cast<int>(rows.size());
                if (n < 2) continue;
                std::vector<double> S(static_cast<size_t>(n) * n), x(n);
                for (int a = 0; a < n; ++a) {
                    const auto [ta, ia] = rows[a];
                    x[a] = (ta == 0 ? y1 : y2)[start + ia] / std::sqrt(V[ta]);
                    for (int c = 0; c < n; ++c) {
                        const auto [tc, ic] = rows[c];
                        double v;
                        if (ta == tc) {
                            // Within one trait, the entry is the univariate model correlation,
                            // diagonal included.
                            v = kit::ModelCorrelation(mt[ta], rel, either, ia, ic, couple);
                        } else if (ia == ic) {
                            double rho = 0.0;
                            // rho_w sums each component's correlation times its share of both
                            // totals; for k = 0, 0.6 × sqrt(0.8 × 1.2 / (V0 V1)).
                            for (int k = 0; k < 7; ++k)
                                rho += m.r[k] * std::sqrt(m.c1[k] * m.c2[k] / (V[0] * V[1]));
                            // Scaled by the geometric mean of the member's two within-trait
                            // diagonal entries, so the 2 by 2 block for one member keeps
                            // correlation rho_w.
                            v = rho * std::sqrt(kit::ModelCorrelation(mt[0], rel, either, ia, ia, couple) *
                                                kit::ModelCorrelation(mt[1], rel, either, ia, ia, couple));
                        } else {
                            v = 0.0;
                            for (int k = 0; k < 7; ++k) {
                                // Other cross entries follow the "Equal" structure with each
                                // variance scaled down by its trait total; twins are always on in
                                // this test.
                                const double r1 = m.c1[k] / (m.w[k] * V[0]), r2 = m.c2[k] / (m.w[k] * V[1]);
                                v += m.r[k] * std::sqrt(r1 * r2) * Structure(k, rel, ia, ic, m.w, true, unit == 1);
                            }
                        }
                        S[a * n + c] = v;
                    }
                }
                const auto L = kit::CholeskyLogDensity(S, x);
                ASSERT_TRUE(L.has_value());
                // The number of trait-1 rows; the remaining n - m1 rows belong to trait 2.
                const int m1 = static_cast<int>(std::count_if(rows.begin(), rows.end(),
                                                              [](const auto& r) { return r.first == 0; }));
                // Standardising a value by sqrt(V) takes 0.5 log V off its density. For example,
                // five trait-1 values with V0 = 2.45 take off about 2.5 × 0.896 ≈ 2.24.
                expected += *L - 0.5 * m1 * std::log(V[0]) - 0.5 * (n - m1) * std::log(V[1]);
            }
            start += rel.Size();
        }
        EXPECT_NEAR(b.Library(), expected, 1e-10 * std::fabs(expected));
    }
}

// Swapping the two traits (values, estimates) leaves the density unchanged.
TEST(LibVcBivarInvariance, SwappingTheTraits) {
    for (int addit : {0, 1}) {
        SCOPED_TRACE(addit);
        kit::VcSettings set;
        set.modelCode = 11;
        set.additEffects = addit;
        double lnL[2];
        for (int swap : {0, 1}) {
            BivarRun b(BivarSample(), set);
            // The same seed for both passes, so the swapped pass sees the same pairs (u, v) with
            // their places exchanged.
            kit::Rng rng(21);
            const int N = b.r.N();
            for (int i = 0; i < N; ++i) {
                const float u = static_cast<float>(rng.Normal()), v = static_cast<float>(rng.Normal());
                b.r.SetTrait(i, swap ? v : u);
                b.r.SetCovariate(i, swap ? u : v);
            }
            BivarModel m{{0.8, 0.1, 0.2, 0.1, 1.0, 0.15, 0.1},
                         {1.2, 0.15, 0.1, 0.2, 0.9, 0.1, 0.05},
                         {1.0, 0.4, 0.9, 0.6, 1.0, 0.3, 1.0},
                         {0.6, -0.3, 0.5, 0.2, 0.3, 0.4, -0.2},
                         true,
                         false};
            // Only the variances swap; the shared proportions and correlations stay the same, so
            // the swapped model is the first one with its traits relabelled.
            if (swap) std::swap(m.c1, m.c2);
            b.SetModel(m);
            lnL[swap] = b.Library();
        }
        EXPECT_NEAR(lnL[0], lnL[1], 1e-10 * std::fabs(lnL[0]));
    }
}

// One member measured in both traits: the bivariate normal density of its two
// standardised residuals with correlation rho_w.
TEST(LibVcBivarLikelihood, OneMemberClosedForm) {
    kit::VcSample s;
    // A single nuclear family of three members; index 2 is the one member given values below.
    s.Add(kit::NuclearOf(1));
    kit::VcSettings set;
    set.modelCode = 11;
    BivarRun b(s, set);
    for (int i = 0; i < 3; ++i) {
        b.r.SetTrait(i, kMiss);
        b.r.SetCovariate(i, kMiss);
    }
    b.r.SetTrait(2, 1.5f);
    b.r.SetCovariate(2, -0.5f);
    // Proportions are all 1, so the totals are plain sums: V1 = 1.0 + 1.0 = 2 and V2 = 0.5 + 1.5 =
    // 2.
    b.SetModel({{1.0, 0, 0, 0, 1.0, 0, 0}, {0.5, 0, 0, 0, 1.5, 0, 0}, {1, 1, 1, 1, 1, 1, 1},
                {0.6, 0, 0, 0, 0.2, 0, 0}, true, false});
    const double V1 = 2.0, V2 = 2.0;
    // Each term uses the component's shares of both totals: 0.6 × sqrt(0.5 × 0.25) + 0.2 ×
    // sqrt(0.5 × 0.75) ≈ 0.212 + 0.122 ≈ 0.335.
    const double rho = 0.6 * std::sqrt(0.5 * 0.25) + 0.2 * std::sqrt(0.5 * 0.75);
    const double z1 = 1.5 / std::sqrt(V1), z2 = -0.5 / std::sqrt(V2);
    // Two univariate constants, one per trait, each with total variance 2.
    const double L = 2 * std::log(0.3989423 / std::sqrt(2.0));
    // The standard bivariate normal log-density of z1 and z2 with correlation rho, the
    // log-constants coming from L.
    const double expected =
        L - 0.5 * std::log(1 - rho * rho) - 0.5 * (z1 * z1 - 2 * rho * z1 * z2 + z2 * z2) / (1 - rho * rho);
    EXPECT_NEAR(b.Library(), expected, 1e-12);
    // One value alone adds nothing and marks the pedigree.
    b.r.SetCovariate(2, kMiss);
    EXPECT_EQ(b.Library(), 0.0);
    // After that call, the first pedigree's luk entry holds 1.
    EXPECT_EQ(b.r.run.w.luk[0], 1);
}

// With every correlation 0 the density is the sum of the two univariate
// densities ("Addit. Effects" mode, both traits measured alike).
TEST(LibVcBivarLikelihood, ZeroCorrelationsGiveSumOfUnivariate) {
    kit::VcSettings set;
    set.modelCode = 11;
    set.additEffects = 1;
    BivarRun b(BivarSample(), set);
    kit::Rng rng(9);
    const int N = b.r.N();
    for (int i = 0; i < N; ++i) {
        b.r.SetTrait(i, static_cast<float>(rng.Normal()));
        b.r.SetCovariate(i, static_cast<float>(rng.Normal()));
    }
    const double c1[7] = {0.8, 0.1, 0.2, 0.1, 1.0, 0.15, 0.1}, c2[7] = {1.2, 0.15, 0.1, 0.2, 0.9, 0.1, 0.05};
    const auto w = kit::SharingProportions(b.r.vc, b.r.Traits(), true, true);
    BivarModel m{};
    // Every cross correlation is 0, so the joint matrix splits into two trait blocks.
    for (int k = 0; k < 7; ++k) m.c1[k] = c1[k], m.c2[k] = c2[k], m.w[k] = w[k], m.r[k] = 0.0;
    b.SetModel(m);
    // Addit. Effects totals.
    double V[2] = {0, 0};
    for (int k = 0; k < 7; ++k) V[0] += c1[k] / w[k], V[1] += c2[k] / w[k];
    // The same setup as BivarRun::Library, but the totals are the "Addit. Effects" sums computed
    // here.
    b.r.Register();
    vesku::VarCompScope scope;
    rs.twinCodes = b.r.twins.data();
    rs.relativePairCounts = b.r.Counts();
    rs.relativePairLists = b.r.Lists();
    for (int t = 0; t < 2; ++t) {
        scope.run().bivar.V[t] = V[t];
        scope.run().bivar.L[t] = std::log(0.3989423 / std::sqrt(V[t]));
        scope.run().bivar.S[t] = 1.0 / std::sqrt(V[t]);
    }
    vesku::ComputeBivariateRatios(scope.run(), b.e1.data(), b.e2.data());
    vesku::VCBivarLikelihood(0, 0, 0);
    const double joint = rs.currentLnL;
    // The same traits one at a time through the univariate likelihood.
    double separate = 0.0;
    // Each trait is run through a fresh univariate run on a copy of the sample, with its own
    // variances in slots 3 to 9.
    for (int t = 0; t < 2; ++t) {
        kit::VcSample s = b.r.vc;
        kit::VcSettings us;
        us.additEffects = 1;
        kit::VcRun u(s, us);
        // The values are read back from the bivariate run's dat and tdat, so both paths see the
        // identical floats.
        for (int i = 0; i < N; ++i) u.SetTrait(i, t == 0 ? b.r.run.w.dat[i] : b.r.run.w.tdat[i]);
        for (int k = 0; k < 7; ++k) u.run.values[3 + k] = t == 0 ? c1[k] : c2[k];
        u.Register();
        vesku::VarCompScope inner;
        // VarCompFirstSteps readies the run state before the likelihood is evaluated, inside the
        // inner scope.
        vesku::VarCompFirstSteps(inner.run(), &u.run.lnL, u.Counts(), u.Lists(), u.twins.data(), false);
        vesku::VarCompLikelihood(0, 0, 0);
        separate += rs.currentLnL;
    }
    EXPECT_NEAR(joint, separate, 1e-10 * std::fabs(separate));
}

// Fit on simulated traits with correlated additive, household and residual
// components; the univariate fits first, as the program's window runs them.
TEST(LibVcBivarFit, RecoversCrossCorrelations) {
    // Only the additive, household and residual components are nonzero, for both traits.
    const double v1[7] = {1.0, 0.0, 0.3, 0.0, 1.0, 0.0, 0.0}, v2[7] = {0.8, 0.0, 0.4, 0.0, 1.2, 0.0, 0.0};
    const double rTrue[7] = {0.6, 0.0, 0.5, 0.0, 0.2, 0.0, 0.0};
    std::array<std::vector<double>, 7> G;
    for (int k = 0; k < 7; ++k) {
        // The off-diagonal covariance of component k; for the additive component 0.6 × sqrt(1.0 ×
        // 0.8) ≈ 0.537.
        const double cross = rTrue[k] * std::sqrt(v1[k] * v2[k]);
        // Each component's 2 by 2 covariance matrix, row-major.
        G[k] = {v1[k], cross, cross, v2[k]};
    }
    std::vector<std::vector<float>> y;
    const kit::VcSample sample = kit::SimulateVcSample(300, 20, 77, G, 2, 5.0, &y);
    std::vector<double> est[2];
    std::vector<float> residual[2];
    kit::VcSettings uni;
    uni.twins = 0;
    for (int t = 0; t < 2; ++t) {
        kit::VcRun u(sample, uni);
        const int N = u.N();
        for (int i = 0; i < N; ++i) u.SetTrait(i, y[t][i]);
        // Slots for the mean, additive, household and residual; only the mean may go negative.
        const int slots[4] = {0, 3, 5, 7};
        const double start[4] = {5.0, 0.8, 0.2, 1.0};
        for (int k = 0; k < 4; ++k) {
            u.run.values[slots[k]] = start[k];
            u.run.flags[slots[k]] = 1;
            u.run.lower[slots[k]] = slots[k] == 0 ? -100.0 : 0.0;
        }
        residual[t].assign(N, 0.0f);
        u.Register();
        // Each univariate fit writes its residuals, which then serve as that trait's bivariate
        // values, and leaves all its parameters, proportions included, in est.
        ASSERT_EQ(VarianceComponent(37, 400, 1, nullptr, nullptr, &u.run.status, &u.run.lnL, u.Counts(), u.Lists(),
                                    u.twins.data(), residual[t].data()),
                  0);
        est[t].assign(std::begin(u.run.values), std::end(u.run.values));
    }
    kit::VcSettings set;
    set.modelCode = 11;
    set.twins = 0;
    kit::VcRun b(sample, set);
    const int N = b.N();
    for (int i = 0; i < N; ++i) {
        b.SetTrait(i, residual[0][i]);
        b.SetCovariate(i, residual[1][i]);
    }
    // The correlations fitted are those of the three simulated nonzero components.
    const int rs3[3] = {0, 2, 4};
    for (int k = 0; k < 7; ++k) b.run.values[k] = 0.0;
    for (int k : rs3) {
        b.run.flags[k] = 1;
        b.run.steps[k] = 0.1;
        b.run.lower[k] = -1.0;
        b.run.upper[k] = 1.0;
    }
    // Deliberately nonzero, to show that the fit with twins off sets it to 0.
    b.run.values[5] = 0.7;  // twins off: cleared
    b.Register();
    ASSERT_EQ(VCBivariate(7, 400, 1, nullptr, nullptr, &b.run.status, &b.run.lnL, b.Counts(), b.Lists(),
                          b.twins.data(), est[0].data(), est[1].data()),
              0);
    // After the fit, the twin correlation is 0, slot 8 of trait 1 is 0 and slot 55 of trait 2 is
    // 1.
    EXPECT_EQ(b.run.values[5], 0.0);
    EXPECT_EQ(est[0][8], 0.0);
    EXPECT_EQ(est[1][55], 1.0);

    // Independent fit of the same density over r0, r2, r4.
    BivarModel m{};
    // The oracle uses the univariate estimates, with trait 1's proportions for both traits.
    for (int k = 0; k < 7; ++k) m.c1[k] = est[0][3 + k], m.c2[k] = est[1][3 + k], m.w[k] = est[0][50 + k];
    m.twinsOn = false;
    const std::vector<float> y1 = b.Traits();
    const std::vector<float> y2(b.run.w.tdat.begin(), b.run.w.tdat.begin() + N);
    // Non-positive-definite points return -1e18, so the maximiser stays away from them.
    auto f = [&](const std::vector<double>& x) {
        BivarModel mm = m;
        mm.r[0] = x[0], mm.r[2] = x[1], mm.r[4] = x[2];
        const auto L = BivarOracle(mm, b.vc, y1, y2);
        return L ? *L : -1e18;
    };
    // The independent maximiser starts from all three correlations at 0.
    const std::vector<double> best = kit::QuasiNewtonMaximize(f, {0.0, 0.0, 0.0});
    // The library's final log-likelihood must match this independent maximum.
    EXPECT_NEAR(b.run.lnL, f(best), 1e-5);

    // The flags are set again before the error run registers.
    for (int k : rs3) b.run.flags[k] = 1;
    b.Register(true);
    ASSERT_EQ(VCBivarError(7, 400, 1, nullptr, nullptr, &b.run.status, &b.run.lnL, b.Counts(), b.Lists(),
                           b.twins.data(), est[0].data(), est[1].data()),
              0);
    for (int k : rs3) {
        SCOPED_TRACE(k);
        EXPECT_EQ(b.run.flags[k], 1);
        ASSERT_GT(b.run.se[k], 0.0);
        // Each fitted correlation must fall within three of its standard errors of the simulated
        // value.
        EXPECT_LT(std::fabs(b.run.values[k] - rTrue[k]), 3 * b.run.se[k]);
    }
}

}  // namespace
