// Invariances of the segregation likelihood: each pedigree's log-likelihood
// does not change when the pedigrees are put in another order, when the
// members of a pedigree are numbered in another order (records rebuilt), or
// when the two alleles swap names (p -> 1 - p, genotype means, variances,
// covariate coefficients and transmission probabilities reversed); for the
// plain, correlated, sex-effect and AMF models.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "kit/run.h"
#include "kit/sample.h"
#include "library/segregation/segr_model.h"

namespace {

using vesku::kSlotFemaleMean1;
using vesku::kSlotMean1;
using vesku::kSlotP;
using vesku::kSlotSlopeMale1;
using vesku::kSlotTransmission1;
using vesku::kSlotVar1;

// A model of the table below: the parameter values and settings it puts into a run.
struct ModelCase {
    const char* name;
    double p;
    double male[3], female[3], var[3];
    double spouse, parentOffspring, sib;
    int sexEffect;
    double slope[2][3];  // covariate type 1 when any is non-zero
    int ascertainment;
    int transmissionCode;
    double t[3];
    bool relabelled = false;  // genotype g of the centring table is 2 - g
};

const ModelCase kModels[] = {
    {"plain", 0.35, {0.2, 1.1, 2.3}, {0.2, 1.1, 2.3}, {0.4, 0.6, 0.5}, 0, 0, 0, 0, {}, vesku::kAscNone, 0,
     {1.0, 0.5, 0.0}},
    {"correlated", 0.35, {0.2, 1.1, 2.3}, {0.2, 1.1, 2.3}, {0.4, 0.6, 0.5}, 0.15, 0.2, 0.25, 0, {},
     vesku::kAscNone, 0, {1.0, 0.5, 0.0}},
    {"sex effect and covariate", 0.6, {0.2, 1.1, 2.3}, {0.5, 1.6, 2.9}, {0.4, 0.6, 0.5}, 0, 0, 0, 1,
     {{0.3, -0.1, 0.2}, {0.05, 0.4, -0.2}}, vesku::kAscNone, 0, {1.0, 0.5, 0.0}},
    {"AMF with arbitrary transmission", 0.35, {0.2, 1.1, 2.3}, {0.2, 1.1, 2.3}, {0.4, 0.6, 0.5}, 0.1, 0.15, 0.2, 0,
     {}, vesku::kAscAmf, 1, {0.8, 0.6, 0.3}},
};

// The covariate centring of genotype g, sex s (the same in every relabelling).
float Centring(int g, int s) { return 1.0f + 0.5f * static_cast<float>(g) - 0.25f * static_cast<float>(s); }

// The model with the two alleles swapping names: genotype g becomes 2 - g.
ModelCase Relabelled(const ModelCase& m) {
    ModelCase r = m;
    r.p = 1.0 - m.p;
    for (int g = 0; g < 3; ++g) {
        r.male[g] = m.male[2 - g];
        r.female[g] = m.female[2 - g];
        r.var[g] = m.var[2 - g];
        for (int s = 0; s < 2; ++s) r.slope[s][g] = m.slope[s][2 - g];
        // A parent that passed A1 with probability t now passes it with 1 - t.
        r.t[g] = 1.0 - m.t[2 - g];
    }
    r.relabelled = !m.relabelled;
    return r;
}

// Pedigrees of several shapes, members of both sexes with covariates, some
// probands whose values the AMF correction masks.
std::vector<kit::Pedigree> Sample() {
    std::vector<kit::Pedigree> peds = kit::SmallPedigrees();
    peds.push_back(kit::ThreeGenerations({0.3f, 1.7f, 1.2f, 2.4f, 0.1f, 1.5f, 0.9f}));
    peds.push_back(kit::TwoMarriages({2.1f, 0.4f, 1.3f, 0.8f, 1.9f}));
    int n = 0;
    for (kit::Pedigree& p : peds)
        for (kit::Member& m : p.members) {
            m.covariate = static_cast<float>((n * 7) % 5);
            if (n % 4 == 1 && kit::Measured(m.value)) m.proband = 2;
            ++n;
        }
    return peds;
}

// The log-likelihood of every pedigree of `peds`, each evaluated alone (the
// others masked), under model m. For the relabelled models the mean order
// (A1A1 not above A2A2) is not imposed: it names the alleles for the search
// and is no part of the likelihood; analysis code 7 is the code without it.
std::vector<double> PedigreeLnLs(const std::vector<kit::Pedigree>& peds, const ModelCase& m, bool anyMeanOrder) {
    std::vector<double> out;
    for (size_t k = 0; k < peds.size(); ++k) {
        kit::Run r(peds);
        for (size_t j = 0; j < peds.size(); ++j) r.w.luk[j] = j == k ? 0 : 1;
        r.values[kSlotP] = m.p;
        for (int g = 0; g < 3; ++g) {
            r.values[kSlotMean1 + g] = m.male[g];
            r.values[kSlotFemaleMean1 + g] = m.female[g];
            r.values[kSlotVar1 + g] = m.var[g];
            r.values[kSlotTransmission1 + g] = m.t[g];
            for (int s = 0; s < 2; ++s) {
                r.values[kSlotSlopeMale1 + 3 * s + g] = m.slope[s][g];
                r.centring[g * 2 + s] = Centring(m.relabelled ? 2 - g : g, s);
            }
        }
        r.values[vesku::kSlotSpouse] = m.spouse;
        r.values[vesku::kSlotParentOffspring] = m.parentOffspring;
        r.values[vesku::kSlotSib] = m.sib;
        r.model.sexEffect = m.sexEffect;
        const bool covariate = m.slope[0][0] != 0.0 || m.slope[1][1] != 0.0;
        r.model.covariateTypeMale = r.model.covariateTypeFemale = covariate ? 1 : 0;
        r.model.ascertainment = m.ascertainment;
        r.model.transmissionCode = m.transmissionCode;
        if (anyMeanOrder) r.model.modelCode = 7;
        out.push_back(r.Evaluate());
    }
    return out;
}

void ExpectSame(const std::vector<double>& want, const std::vector<double>& got, const std::string& what) {
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t k = 0; k < want.size(); ++k) {
        ASSERT_GT(want[k], -1e17) << what << " pedigree " << k;
        EXPECT_NEAR(got[k], want[k], 1e-10 * std::fabs(want[k])) << what << " pedigree " << k;
    }
}

// Pedigree `p` with member i renamed perm[i] (0-based), its member list in the
// new order and its records renumbered, children listed backwards.
kit::Pedigree Renumbered(const kit::Pedigree& p, const std::vector<int>& perm) {
    kit::Pedigree q;
    q.members.resize(p.members.size());
    auto to = [&](int member) { return member == 0 ? 0 : perm[static_cast<size_t>(member - 1)] + 1; };
    for (size_t i = 0; i < p.members.size(); ++i) {
        kit::Member m = p.members[i];
        m.father = to(m.father);
        m.mother = to(m.mother);
        q.members[static_cast<size_t>(perm[i])] = m;
    }
    for (const std::vector<int>& rec : p.records) {
        std::vector<int> r{rec[0] < 0 ? -to(-rec[0]) : to(rec[0]), to(rec[1]), to(rec[2])};
        for (size_t c = rec.size(); c-- > 3;) r.push_back(to(rec[c]));
        q.records.push_back(r);
    }
    return q;
}

TEST(LibSegrInvariance, ReorderingPedigrees) {
    const std::vector<kit::Pedigree> peds = Sample();
    const std::vector<size_t> order = {3, 0, 5, 2, 4, 1};
    std::vector<kit::Pedigree> shuffled;
    for (size_t k : order) shuffled.push_back(peds[k]);
    for (const ModelCase& m : kModels) {
        const std::vector<double> want = PedigreeLnLs(peds, m, false);
        const std::vector<double> got = PedigreeLnLs(shuffled, m, false);
        std::vector<double> back(got.size());
        for (size_t i = 0; i < order.size(); ++i) back[order[i]] = got[i];
        ExpectSame(want, back, m.name);
    }
}

TEST(LibSegrInvariance, ReorderingMembersWithinAPedigree) {
    const std::vector<kit::Pedigree> peds = Sample();
    std::vector<kit::Pedigree> renumbered;
    for (const kit::Pedigree& p : peds) {
        // Every member moves one place on; children are listed backwards.
        std::vector<int> perm(p.members.size());
        const int n = static_cast<int>(perm.size());
        for (int i = 0; i < n; ++i) perm[static_cast<size_t>(i)] = (i + 1) % n;
        renumbered.push_back(Renumbered(p, perm));
    }
    ASSERT_EQ(kit::CheckSample(kit::BuildSample(renumbered)), "");
    for (const ModelCase& m : kModels)
        ExpectSame(PedigreeLnLs(peds, m, false), PedigreeLnLs(renumbered, m, false), m.name);
}

TEST(LibSegrInvariance, RelabellingTheAlleles) {
    const std::vector<kit::Pedigree> peds = Sample();
    for (const ModelCase& m : kModels) {
        ExpectSame(PedigreeLnLs(peds, m, true), PedigreeLnLs(peds, Relabelled(m), true), m.name);
        // The code without the mean order changes nothing of the likelihood.
        ExpectSame(PedigreeLnLs(peds, m, false), PedigreeLnLs(peds, m, true), m.name);
    }
}

}  // namespace
