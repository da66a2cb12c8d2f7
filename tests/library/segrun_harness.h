// A segregation run as the program's optimiser makes it: the work arrays of a
// sample, the 30-slot parameter set, the model settings and the covariate
// summary, registered through the setter exports in the optimiser's order, then
// one model export. Used by the segregation run, ranking, prediction and
// genotype-assignment tests and by the fit benchmark.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "framework/core/missing.h"
#include "library/interface/vesku_dll.h"
#include "tests/library/kit/setter_run.h"
#include "tests/library/kit/simulate_sample.h"

namespace segrun {

// Parameter slots of the segregation model.
enum Slot : int {
    kP = 0,
    kMean1 = 2,
    kMean2 = 3,
    kMean3 = 4,
    kFemaleMean1 = 5,
    kVar1 = 8,
    kVar2 = 9,
    kVar3 = 10,
    kAssort = 11,
    kSpouse = 12,
    kParentOffspring = 13,
    kSib = 14,
};

struct SegRun : kit::ParameterArrays {
    std::vector<segsim::Pedigree> peds;
    segsim::WorkArrays w;
    ModelSettings model;
    float centring[6] = {};
    float distribution[100] = {};
    double se[30] = {};
    double corr[465] = {};
    std::vector<float> out;             // the output column of ranking and prediction
    std::vector<int32_t> codes;         // the genotype-code column of prediction mode 2
    VarianceDecomposition vd{};
    int32_t status = 0;
    double lnL = 0.0;

    explicit SegRun(std::vector<segsim::Pedigree> pedigrees) : peds(std::move(pedigrees)) {
        w = segsim::BuildWorkArrays(peds);
        std::fill(std::begin(fixed), std::end(fixed), ' ');
        std::fill(std::begin(links), std::end(links), -1);
        for (int k = 0; k < 30; ++k) {
            steps[k] = 0.1;
            lower[k] = -1e6;
            upper[k] = 1e6;
        }
        model.name = "Segregation";
        model.covariateMatrix = 0;
        model.ascertainment = 0;
        model.genotypeDistribution = 0;
        model.assortativeMating = 0;
        model.sexEffect = 0;
        model.covariateTypeMale = 0;
        model.covariateTypeFemale = 0;
        model.transmissionCode = 0;
        model.modelCode = 0;
        model.modelRows = 0;
        model.modelOption1 = model.modelOption2 = model.modelOption3 = model.modelOption4 = 0;
        distribution[0] = 1.0f;  // no covariate: every value is 0
        out.assign(static_cast<size_t>(w.N), -7.0f);
        codes.assign(static_cast<size_t>(w.N), -7);
        std::fill(std::begin(corr), std::end(corr), -9999.0);
    }

    // Hardy-Weinberg with A1 frequency p, means of A1A1, A1A2, A2A2 (both sexes)
    // and one residual variance; no residual correlation, random mating.
    void SetModel(double p, double m1, double m2, double m3, double var) {
        values[kP] = p;
        values[kMean1] = values[kFemaleMean1] = m1;
        values[kMean2] = values[kFemaleMean1 + 1] = m2;
        values[kMean3] = values[kFemaleMean1 + 2] = m3;
        values[kVar1] = values[kVar2] = values[kVar3] = var;
    }

    // Means by sex at the centring values, base[sex][g] (sex 0 males, 1 females),
    // with linear covariate slopes slope[sex][g] around centring[g][sex] (covariate
    // type 1 for both sexes), A1 frequency p and one residual variance.
    void SetSexCovariateModel(double p, const double (&base)[2][3], const double (&slope)[2][3],
                              const float (&centring)[3][2], double var) {
        SetModel(p, base[0][0], base[0][1], base[0][2], var);
        model.sexEffect = 1;
        model.covariateTypeMale = model.covariateTypeFemale = 1;
        for (int g = 0; g < 3; ++g) {
            values[kFemaleMean1 + g] = base[1][g];
            for (int sx = 0; sx < 2; ++sx) {
                values[15 + 3 * sx + g] = slope[sx][g];
                this->centring[g * 2 + sx] = centring[g][sx];
            }
        }
    }

    // Estimate these slots, the three variances as one (slots 9 and 10 follow 8).
    void Estimate(std::initializer_list<int> slots) {
        std::fill(std::begin(flags), std::end(flags), 0);
        for (int k : slots) flags[k] = 1;
        fixed[kVar2] = fixed[kVar3] = '*';
        links[kVar2] = links[kVar3] = kVar1;
        lower[kP] = 0.01;
        upper[kP] = 0.99;
        for (int k = kMean1; k <= kMean3; ++k) {
            lower[k] = -20.0;
            upper[k] = 20.0;
        }
        lower[kVar1] = 0.01;
        upper[kVar1] = 50.0;
    }

    // The setters, getError too when withErrors; no covariate range, mean or variance.
    void Register(float* traitMatrix, bool withErrors = false) {
        CovariateStats c{};
        std::copy(std::begin(centring), std::end(centring), &c.centring[0][0]);
        std::copy(std::begin(distribution), std::end(distribution), c.freq);
        kit::RegisterSetters(w, traitMatrix, &vd, Set(), &model, c, withErrors ? se : nullptr, corr);
    }

    int Tamsel(int iterationLimit = 400) {
        Register(nullptr);
        return tamsel(w.P, w.N, 30, iterationLimit, 0, nullptr, nullptr, 0, 0, 0, 0, 0, &status, &lnL);
    }

    int TamselErr() {
        Register(nullptr, true);
        return tamsel_err(w.P, w.N, 30, 400, 0, nullptr, nullptr, 0, 0, 0, 0, 0, &status, &lnL);
    }

    // The log-likelihood at the current values: a run with nothing to estimate
    // evaluates the start point and returns.
    double Evaluate() {
        std::fill(std::begin(flags), std::end(flags), 0);
        lnL = 12345.0;
        const int code = Tamsel();
        return code == 0 ? lnL : -1e18;
    }

    int Rank() {
        Register(out.data());
        return SegRank(w.P, w.N);
    }

    int Predict(int mode) {
        model.modelOption3 = mode;
        Register(mode == 2 ? reinterpret_cast<float*>(codes.data()) : out.data());
        return SegPredict(w.P, w.N);
    }

    // 0-based index of member m (from 1) of pedigree k.
    size_t Index(int k, int m) const { return static_cast<size_t>(w.ins[k + 1] + m - 1); }
};

// Four small pedigrees of different peeling shapes: a nuclear family peeled to
// its father; three generations peeled through a child to the father of the
// second family; a nuclear family peeled to its mother, with an unmeasured
// child; three generations peeled through a daughter who is the second parent
// of the final family.
inline std::vector<segsim::Pedigree> SmallPedigrees() {
    using segsim::Member;
    const float x = orv::kMissingFloat;
    auto member = [](int father, int mother, int sex, float value) {
        Member m;
        m.father = father;
        m.mother = mother;
        m.sex = sex;
        m.value = value;
        return m;
    };
    std::vector<segsim::Pedigree> peds(4);
    peds[0].members = {member(0, 0, 1, 0.2f), member(0, 0, 2, 1.9f), member(1, 2, 1, 0.9f), member(1, 2, 2, 2.1f),
                       member(1, 2, 1, 1.2f)};
    peds[0].records = {{-1, 1, 2, 3, 4, 5}};
    peds[1].members = {member(0, 0, 1, x),       member(0, 0, 2, 0.1f), member(1, 2, 1, 1.1f), member(1, 2, 2, 0.3f),
                       member(0, 0, 2, 2.2f),    member(3, 5, 1, 1.8f), member(3, 5, 2, 1.0f)};
    peds[1].records = {{3, 1, 2, 3, 4}, {-3, 3, 5, 6, 7}};
    peds[2].members = {member(0, 0, 1, 1.0f), member(0, 0, 2, 2.3f), member(1, 2, 2, 2.0f), member(1, 2, 1, x)};
    peds[2].records = {{-2, 1, 2, 3, 4}};
    peds[3].members = {member(0, 0, 1, 0.0f), member(0, 0, 2, 0.4f), member(1, 2, 2, 0.5f), member(0, 0, 1, 2.0f),
                       member(4, 3, 1, 1.2f), member(4, 3, 2, 2.4f)};
    peds[3].records = {{3, 1, 2, 3}, {-3, 4, 3, 5, 6}};
    return peds;
}

}  // namespace segrun
