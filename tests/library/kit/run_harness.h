// Test kit: registers a run through the setter exports in the order the
// program's optimiser uses (getBuf16, getOptpar, getModel, getCovpar,
// getFilename_output, getError for the runs with standard errors), then calls
// one export; and a progress recorder for the OptimProgressFn callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/interface/vesku_dll.h"
#include "pedigree_kit.h"

namespace kit {

struct RunSetup {
    Sample sample;
    // Parameter set: values/steps/limits sized by slots (30 or 60); flags,
    // marks and links always 60.
    std::vector<double> values, steps, upper, lower;
    std::vector<int32_t> flags = std::vector<int32_t>(60, 0);
    std::vector<char> marks = std::vector<char>(60, ' ');
    std::vector<int32_t> links = std::vector<int32_t>(60, -1);
    float tolerance = 1e-6f;
    float contraction = 0.5f;
    float third = 1e-21f;
    ModelSettings model;
    CovariateStats covariates{};
    std::vector<float> traitMatrix;
    VarianceDecomposition decomposition{};
    bool withErrors = false;
    std::vector<double> stdErrors = std::vector<double>(60, 0.0);
    std::vector<double> correlations = std::vector<double>(1830, -9999.0);
    double lnL = 0.0;
    int32_t status = 0;

    explicit RunSetup(int slots = 30);
};

// Calls the setters in the optimiser's order.
void RegisterRun(RunSetup& run);
// Registers the run, then calls the export.
int RunExport(RunSetup& run, const std::function<int()>& exportCall);

// Records every progress report; can request a stop at a given iteration code.
struct ProgressRecorder {
    struct Report {
        std::vector<double> values;
        std::vector<double> steps;
        const double* valuesPtr;
        const double* stepsPtr;
        double lnL;
        int iteration;
    };
    int slots = 60;           // how many values and steps to copy
    int stopAtReport = -1;    // set the status word to 1 in this report (0-based), -1 never
    std::vector<Report> reports;

    static void Callback(void* user, double* values, double* steps, double lnL, int32_t iteration,
                         int32_t* status);
    std::vector<int> Iterations() const;
};

}  // namespace kit
