// Test kit: the run harness. A run as the program's optimiser registers it:
// the work arrays of a sample, a parameter set of 60 slots (a 30-slot run uses
// the first 30), the model settings and the covariate summary, handed over
// through the setter exports in the optimiser's order (getBuf16, getOptpar,
// getModel, getCovpar, getFilename_output, getError for the runs with standard
// errors), then one export. A prepared run also readies the library's run
// vectors itself, so the tests of single routines (mapping, convolutions,
// residual structure) can call them at the registered parameters; it starts
// from a Hardy-Weinberg model with p = 0.4, means 0, 1, 2 and unit variances.
// A progress recorder captures the exports' progress reports.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "kit/sample.h"
#include "library/interface/vesku_dll.h"
#include "library/segregation/segr_model.h"

namespace kit {

// A parameter set in fixed arrays of 60 slots.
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

// getBuf16 with the sample's arrays and the program's missing code; getOptpar.
void RegisterArrays(Sample& s, float* traitMatrix, VarianceDecomposition* vd);
void RegisterParameters(const OptimParameterSet& p);
// Every setter in the optimiser's order; getError when stdErrors is given.
void RegisterSetters(Sample& s, float* traitMatrix, VarianceDecomposition* vd, const OptimParameterSet& p,
                     const ModelSettings* model, const CovariateStats& c, double* stdErrors = nullptr,
                     double* correlations = nullptr);

// The settings words of a segregation model without options (name "Segregation").
ModelSettings SegregationSettings();

enum RunMode { kExport, kPrepared };

struct Run : ParameterArrays {
    std::vector<Pedigree> peds;
    Sample w;
    ModelSettings model;
    float centring[6] = {};
    float distribution[100] = {};
    float covariateMin = 0.0f, covariateMax = 0.0f, quadraticCentring = 0.0f;
    double se[60] = {};
    double corr[1830] = {};
    std::vector<float> out;      // the output column of ranking and prediction
    std::vector<int32_t> codes;  // the genotype-code column of prediction mode 2
    VarianceDecomposition vd{};
    int32_t status = 0;
    double lnL = 0.0;

    // kExport: nothing registered until an export is called; steps 0.1, limits
    // +-1e6. kPrepared: the run is registered at once with the starting model
    // and the run vectors are ready; steps 0.01, limits +-1e9.
    explicit Run(std::vector<Pedigree> pedigrees, RunMode mode = kExport);
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Hardy-Weinberg with A1 frequency p, means of A1A1, A1A2, A2A2 (both sexes)
    // and one residual variance; no residual correlation, random mating.
    void SetModel(double p, double m1, double m2, double m3, double var);
    // Means by sex at the centring values, base[sex][g] (sex 0 males, 1 females),
    // with linear covariate slopes slope[sex][g] around centring[g][sex] (covariate
    // type 1 for both sexes), A1 frequency p and one residual variance.
    void SetSexCovariateModel(double p, const double (&base)[2][3], const double (&slope)[2][3],
                              const float (&centring)[3][2], double var);
    // Estimate these slots, the three variances as one (slots 9 and 10 copy 8).
    void Estimate(std::initializer_list<int> slots);

    // The setters, getError too when withErrors.
    void Register(float* traitMatrix, bool withErrors = false);
    // Registers the run, then calls the export.
    int Export(const std::function<int()>& exportCall);
    int Tamsel(int iterationLimit = 400);
    int TamselErr();
    // The log-likelihood at the current values (a run with nothing to estimate
    // evaluates the start point and returns); -1e18 when tamsel fails.
    double Evaluate();
    int Rank();
    int Predict(int mode);

    // Bivariate runs: the second trait's values and covariates (two halves of
    // N, as dat), taken from the members' second values when the run starts,
    // and its covariate summary. SetBivariate makes the model code 5 and gives
    // trait 2 Hardy-Weinberg-free means m1..m3 and variance var (sex effect and
    // covariate off).
    std::vector<float> dat2, tdat2;
    float centring2[6] = {};
    float distribution2[100] = {};
    float covariate2Min = 0.0f, covariate2Max = 0.0f, quadratic2 = 0.0f;
    void SetBivariate(double m1, double m2, double m3, double var);
    int Bivariate(int iterationLimit = 400);
    // The log-likelihood of Bivariate at the current values; -1e18 when the
    // export does not return 0.
    double EvaluateBivariate();

    // Prepared runs: the run's context (model, tables, cursor), as an export
    // owns it; select pedigree k, fill its genotype weights and run a
    // convolution; the pedigree normalisation of pedigree k.
    vesku::SegrRun ctx;
    double Convolve(int k, vesku::Convolution convolution);
    double Peel(int k);

    // 0-based index of member m (from 1) of pedigree k.
    size_t Index(int k, int m) const { return static_cast<size_t>(w.ins[k + 1] + m - 1); }

};

// Records every progress report; can request a stop at a given report.
struct ProgressRecorder {
    struct Report {
        std::vector<double> values;
        std::vector<double> steps;
        const double* valuesPtr;
        const double* stepsPtr;
        double lnL;
        int iteration;
    };
    int slots = 60;         // how many values and steps to copy
    int stopAtReport = -1;  // set the status word to 1 in this report (0-based), -1 never
    std::vector<Report> reports;

    static void Callback(void* user, double* values, double* steps, double lnL, int32_t iteration,
                         int32_t* status);
    std::vector<int> Iterations() const;
};

}  // namespace kit
