// Test kit: a variance-component run registered as the program's optimiser
// registers it (60-slot parameter set, the model settings words the
// variance-component code reads), with the relative-pair tables and twin codes
// that the exports take as arguments.
#pragma once

#include <cstdint>
#include <vector>

#include "run_harness.h"
#include "varcomp_kit.h"

namespace kit {

struct VcSettings {
    int modelCode = 9;
    int unit = 0;          // 0 pedigrees, 1 nuclear families
    int additEffects = 0;  // total-variance mode
    int sexEffect = 0;
    int twins = 1;
    int covariateMatrix = 0;
    int covariateRows = 0;
    int covariateTypeMale = 0;
    int covariateTypeFemale = 0;
    int modelRows = 0;
    int option4 = -1;  // word 14 when not the covariate rows (principal phenotype)
};

inline ModelSettings MakeVcModel(const VcSettings& s) {
    ModelSettings m;
    m.covariateMatrix = s.covariateMatrix;
    m.ascertainment = 0;
    m.genotypeDistribution = 0;
    m.assortativeMating = 0;
    m.sexEffect = 0;
    m.covariateTypeMale = s.covariateTypeMale;
    m.covariateTypeFemale = s.covariateTypeFemale;
    m.transmissionCode = s.unit;
    m.modelCode = s.modelCode;
    m.modelRows = s.modelRows;
    m.modelOption1 = s.additEffects;
    m.modelOption2 = s.sexEffect;
    m.modelOption3 = s.twins;
    m.modelOption4 = s.option4 >= 0 ? s.option4 : s.covariateRows;
    m.word15 = 0;
    m.word16 = 0;
    return m;
}

struct VcRun {
    VcSample vc;
    RunSetup run{60};
    RelativePairTables tables;
    std::vector<int32_t> twins;

    VcRun(VcSample s, const VcSettings& settings) : vc(std::move(s)) {
        run.sample = BuildSample(vc.peds);
        tables = MakeRelativePairTables(vc);
        twins = vc.TwinCodes();
        run.model = MakeVcModel(settings);
        for (int k = 0; k < 60; ++k) {
            run.steps[k] = 0.1;
            run.lower[k] = -1e6;
            run.upper[k] = 1e6;
        }
    }
    int N() const { return run.sample.N; }
    // The analysed trait (first half of dat).
    std::vector<float> Traits() const { return {run.sample.dat.begin(), run.sample.dat.begin() + N()}; }
    void SetTrait(int i, float v) {
        run.sample.dat[i] = v;
        run.sample.dat[i + N()] = v;
    }
    int32_t* Counts() { return tables.counts.data(); }
    RelativePair** Lists() { return tables.pointers.data(); }
};

}  // namespace kit
