// Test kit: a variance-component run registered as the program's optimiser
// registers it (60-slot parameter set, the model settings words the
// variance-component code reads), with the relative-pair tables and twin codes
// that the exports take as arguments.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "kit/run.h"
#include "kit/varcomp_kit.h"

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
    int option4 = -1;  // word 14 when it is not the covariate rows (principal phenotype)
};

inline ModelSettings MakeVcModel(const VcSettings& s) {
    ModelSettings m = SegregationSettings();
    m.covariateMatrix = s.covariateMatrix;
    m.covariateTypeMale = s.covariateTypeMale;
    m.covariateTypeFemale = s.covariateTypeFemale;
    m.transmissionCode = s.unit;
    m.modelCode = s.modelCode;
    m.modelRows = s.modelRows;
    m.modelOption1 = s.additEffects;
    m.modelOption2 = s.sexEffect;
    m.modelOption3 = s.twins;
    m.modelOption4 = s.option4 >= 0 ? s.option4 : s.covariateRows;
    return m;
}

struct VcRun {
    VcSample vc;
    Run run;
    std::vector<float> traitMatrix;
    RelativePairTables tables;
    std::vector<int32_t> twins;

    VcRun(VcSample s, const VcSettings& settings) : vc(std::move(s)), run(vc.peds) {
        tables = MakeRelativePairTables(vc);
        twins = vc.TwinCodes();
        run.model = MakeVcModel(settings);
    }
    int N() const { return run.w.N; }
    // The analysed trait (first half of dat).
    std::vector<float> Traits() const { return {run.w.dat.begin(), run.w.dat.begin() + N()}; }
    void SetTrait(int i, float v) {
        run.w.dat[i] = v;
        run.w.dat[i + N()] = v;
    }
    void SetCovariate(int i, float v) {
        run.w.tdat[i] = v;
        run.w.tdat[i + N()] = v;
    }
    void Register(bool withErrors = false) {
        run.Register(traitMatrix.empty() ? nullptr : traitMatrix.data(), withErrors);
    }
    int32_t* Counts() { return tables.counts.data(); }
    RelativePair** Lists() { return tables.pointers.data(); }
};

}  // namespace kit
