// A run's registration as the program's optimiser makes it: the sample's work
// arrays, a 60-slot parameter set, the model settings and the covariate
// summary, handed over through the setter exports. Header-only so the
// benchmarks can use it without the test kit's sources.
#pragma once

#include <cstdint>

#include "framework/core/missing.h"
#include "library/interface/vesku_dll.h"
#include "tests/library/kit/simulate_sample.h"

namespace kit {

// A parameter set in fixed arrays of 60 slots (a 30-slot run uses the first 30).
struct ParameterArrays {
    double values[60] = {};
    double steps[60] = {};
    double upper[60] = {};
    double lower[60] = {};
    int32_t flags[60] = {};
    char fixed[60] = {};
    int32_t links[60] = {};

    // The arrays with the program's tolerance, contraction factor and third setting.
    OptimParameterSet Set() { return {values, steps, upper, lower, flags, fixed, links, 1e-6f, 0.5f, 1e-21f}; }
};

// getBuf16: the sample's arrays with the program's missing code.
inline void RegisterArrays(segsim::WorkArrays& s, float* traitMatrix, VarianceDecomposition* vd) {
    getBuf16(s.ins.data(), s.dat.data(), s.ips.data(), s.icvl.data(), s.ncv.data(), s.mmm.data(), s.tdat.data(),
             s.iProbStat.data(), s.luk.data(), orv::kMissingFloat, traitMatrix, vd);
}

// getOptpar.
inline void RegisterParameters(const OptimParameterSet& p) {
    getOptpar(p.values, p.steps, p.upperLimits, p.lowerLimits, p.estimateFlags, p.fixedMarks, p.links, p.tolerance,
              p.contractionFactor, p.thirdSetting);
}

// Every setter in the optimiser's order: getBuf16, getOptpar, getModel, getCovpar,
// getFilename_output, then getError when stdErrors is given.
inline void RegisterSetters(segsim::WorkArrays& s, float* traitMatrix, VarianceDecomposition* vd,
                            const OptimParameterSet& p, const ModelSettings* model, const CovariateStats& c,
                            double* stdErrors = nullptr, double* correlations = nullptr) {
    RegisterArrays(s, traitMatrix, vd);
    RegisterParameters(p);
    getModel(model);
    getCovpar(c.minimum, c.maximum, c.mean, c.variance, &c.centring[0][0], c.freq);
    getFilename_output("/tmp/");
    if (stdErrors != nullptr) getError(stdErrors, correlations);
}

}  // namespace kit
