/*
 * Drives the library for tests through its registration entry points. RegisterArrays,
 * RegisterParameters and RegisterSetters pass the sample arrays, optimiser parameters, model
 * settings and covariate statistics to the get* calls. Run owns all these buffers and registers
 * them again before each library call (Tamsel, TamselErr, Rank, Predict, Bivariate, Export). The
 * constructor resets the shared vesku::rs state and builds the work arrays, and in prepared mode
 * it also loads a default model and opens ctx. ProgressRecorder collects the optimiser's
 * per-iteration callbacks and can set a status flag at a chosen report.
 */
#include "kit/run.h"

#include <algorithm>
#include <cstdio>

#include "library/interface/runstate.h"
#include "library/segregation/segr_model.h"

namespace kit {

void RegisterArrays(Sample& s, float* traitMatrix, VarianceDecomposition* vd) {
    getBuf16(s.ins.data(), s.dat.data(), s.ips.data(), s.icvl.data(), s.ncv.data(), s.mmm.data(), s.tdat.data(),
             s.iProbStat.data(), s.luk.data(), kMissing, traitMatrix, vd);
}

void RegisterParameters(const OptimParameterSet& p) {
    getOptpar(p.values, p.steps, p.upperLimits, p.lowerLimits, p.estimateFlags, p.fixedMarks, p.links, p.tolerance,
              p.contractionFactor, p.thirdSetting);
}

void RegisterSetters(Sample& s, float* traitMatrix, VarianceDecomposition* vd, const OptimParameterSet& p,
                     const ModelSettings* model, const CovariateStats& c, double* stdErrors, double* correlations) {
    RegisterArrays(s, traitMatrix, vd);
    RegisterParameters(p);
    getModel(model);
    getCovpar(c.minimum, c.maximum, c.mean, c.variance, &c.centring[0][0], c.freq);
    getFilename_output("/tmp/");
    // Error buffers are registered only when stdErrors is non-null, and correlations is passed
    // along with them.
    if (stdErrors != nullptr) getError(stdErrors, correlations);
}

ModelSettings SegregationSettings() {
    ModelSettings m{};
    // snprintf keeps the name inside the array and terminated; every code after it is zero.
    std::snprintf(m.name, sizeof m.name, "%s", "Segregation");
    m.covariateMatrix = 0;
    m.ascertainment = 0;
    m.genotypeDistribution = 0;
    m.assortativeMating = 0;
    m.sexEffect = 0;
    m.covariateTypeMale = 0;
    m.covariateTypeFemale = 0;
    m.transmissionCode = 0;
    m.modelCode = 0;
    m.modelRows = 0;
    m.modelOption1 = m.modelOption2 = m.modelOption3 = m.modelOption4 = 0;
    return m;
}

Run::Run(std::vector<Pedigree> pedigrees, RunMode mode) : peds(std::move(pedigrees)) {
    // Resetting the shared run state first keeps nothing over from an earlier Run.
    vesku::rs = vesku::RunState{};
    w = BuildSample(peds);
    model = SegregationSettings();
    std::fill(std::begin(fixed), std::end(fixed), ' ');
    std::fill(std::begin(links), std::end(links), -1);
    const bool prepared = mode == kPrepared;
    for (int k = 0; k < 60; ++k) {
        // Prepared runs use steps of 0.01 and bounds of ±1e9 in all 60 slots; other runs use 0.1
        // and ±1e6.
        steps[k] = prepared ? 0.01 : 0.1;
        lower[k] = prepared ? -1e9 : -1e6;
        upper[k] = prepared ? 1e9 : 1e6;
    }
    distribution[0] = 1.0f;  // no covariate: every value is 0
    distribution2[0] = 1.0f;
    // Both halves of the 2N-long second-trait arrays get each member's value2 and covariate2, in
    // member order across all pedigrees.
    dat2.assign(2 * static_cast<size_t>(w.N), kMissing);
    tdat2.assign(2 * static_cast<size_t>(w.N), 0.0f);
    {
        size_t i = 0;
        for (const Pedigree& ped : peds)
            for (const Member& m : ped.members) {
                dat2[i] = dat2[i + static_cast<size_t>(w.N)] = m.value2;
                tdat2[i] = tdat2[i + static_cast<size_t>(w.N)] = m.covariate2;
                ++i;
            }
    }
    out.assign(static_cast<size_t>(w.N), -7.0f);
    codes.assign(static_cast<size_t>(w.N), -7);
    std::fill(std::begin(corr), std::end(corr), -9999.0);
    // Unprepared runs stop here. Prepared runs get p = 0.4, means 0, 1, 2 for both sexes, unit
    // variances and transmission 1, 0.5, 0, then register and open ctx.
    if (!prepared) return;

    values[vesku::kSlotP] = 0.4;
    for (int g = 0; g < 3; ++g) {
        values[vesku::kSlotMean1 + g] = values[vesku::kSlotFemaleMean1 + g] = g;
        values[vesku::kSlotVar1 + g] = 1.0;
    }
    values[vesku::kSlotTransmission1] = 1.0;
    values[vesku::kSlotTransmission2] = 0.5;
    values[vesku::kSlotTransmission3] = 0.0;
    distribution[0] = 0.0f;
    Register(nullptr);
    ctx.Open(w.P, w.N);
}

void Run::SetModel(double p, double m1, double m2, double m3, double var) {
    values[vesku::kSlotP] = p;
    // Both sexes get the same means, and all three genotypes the same variance.
    values[vesku::kSlotMean1] = values[vesku::kSlotFemaleMean1] = m1;
    values[vesku::kSlotMean2] = values[vesku::kSlotFemaleMean2] = m2;
    values[vesku::kSlotMean3] = values[vesku::kSlotFemaleMean3] = m3;
    values[vesku::kSlotVar1] = values[vesku::kSlotVar2] = values[vesku::kSlotVar3] = var;
}

void Run::SetSexCovariateModel(double p, const double (&base)[2][3], const double (&slope)[2][3],
                               const float (&c)[3][2], double var) {
    // Starts from the base[0] means, overwrites the female means with base[1], stores slope[0]
    // then slope[1] as consecutive triples from kSlotSlopeMale1, and stores centring as
    // [genotype][sex] pairs.
    SetModel(p, base[0][0], base[0][1], base[0][2], var);
    model.sexEffect = 1;
    model.covariateTypeMale = model.covariateTypeFemale = 1;
    for (int g = 0; g < 3; ++g) {
        values[vesku::kSlotFemaleMean1 + g] = base[1][g];
        for (int sx = 0; sx < 2; ++sx) {
            values[vesku::kSlotSlopeMale1 + 3 * sx + g] = slope[sx][g];
            centring[g * 2 + sx] = c[g][sx];
        }
    }
}

void Run::Estimate(std::initializer_list<int> slots) {
    // Only the listed slots are flagged. Var2 and Var3 are marked fixed and linked to Var1, and
    // the bounds narrow to [0.01, 0.99] for p, ±20 for the means and [0.01, 50] for the variance.
    std::fill(std::begin(flags), std::end(flags), 0);
    for (int k : slots) flags[k] = 1;
    fixed[vesku::kSlotVar2] = fixed[vesku::kSlotVar3] = '*';
    links[vesku::kSlotVar2] = links[vesku::kSlotVar3] = vesku::kSlotVar1;
    lower[vesku::kSlotP] = 0.01;
    upper[vesku::kSlotP] = 0.99;
    for (int k = vesku::kSlotMean1; k <= vesku::kSlotMean3; ++k) {
        lower[k] = -20.0;
        upper[k] = 20.0;
    }
    lower[vesku::kSlotVar1] = 0.01;
    upper[vesku::kSlotVar1] = 50.0;
}

void Run::Register(float* traitMatrix, bool withErrors) {
    CovariateStats c{};
    // centring and distribution are copied into the stats on every call, so later changes reach
    // the next registration.
    std::copy(std::begin(centring), std::end(centring), &c.centring[0][0]);
    std::copy(std::begin(distribution), std::end(distribution), c.freq);
    c.minimum = covariateMin;
    c.maximum = covariateMax;
    c.variance = quadraticCentring;
    RegisterSetters(w, traitMatrix, &vd, Set(), &model, c, withErrors ? se : nullptr, corr);
}

int Run::Export(const std::function<int()>& exportCall) {
    // out is registered as the trait matrix when it has entries, together with the error buffers,
    // before exportCall runs.
    Register(out.empty() ? nullptr : out.data(), true);
    return exportCall();
}

int Run::Tamsel(int iterationLimit) {
    Register(nullptr);
    return tamsel(w.P, w.N, 30, iterationLimit, 0, nullptr, nullptr, 0, 0, 0, 0, 0, &status, &lnL);
}

int Run::TamselErr() {
    Register(nullptr, true);
    return tamsel_err(w.P, w.N, 30, 400, 0, nullptr, nullptr, 0, 0, 0, 0, 0, &status, &lnL);
}

double Run::Evaluate() {
    // With no slot flagged for estimation, Tamsel runs on the current values; any nonzero return
    // code maps to -1e18.
    std::fill(std::begin(flags), std::end(flags), 0);
    lnL = 12345.0;
    const int code = Tamsel();
    return code == 0 ? lnL : -1e18;
}

int Run::Rank() {
    Register(out.data());
    return SegRank(w.P, w.N);
}

int Run::Predict(int mode) {
    model.modelOption3 = mode;
    // Mode 2 registers the int codes buffer reinterpreted as float*; the other modes register out.
    Register(mode == 2 ? reinterpret_cast<float*>(codes.data()) : out.data());
    return SegPredict(w.P, w.N);
}

void Run::SetBivariate(double m1, double m2, double m3, double var) {
    model.modelCode = 5;
    // Second-trait parameters use the first trait's slot offsets shifted by kSlotTrait2, with
    // modelCode set to 5.
    const int o = vesku::kSlotTrait2;
    values[o + vesku::kSlotMean1] = values[o + vesku::kSlotFemaleMean1] = m1;
    values[o + vesku::kSlotMean2] = values[o + vesku::kSlotFemaleMean2] = m2;
    values[o + vesku::kSlotMean3] = values[o + vesku::kSlotFemaleMean3] = m3;
    values[o + vesku::kSlotVar1] = values[o + vesku::kSlotVar2] = values[o + vesku::kSlotVar3] = var;
}

int Run::Bivariate(int iterationLimit) {
    Register(nullptr);
    return ::Bivariate(w.P, w.N, dat2.data(), tdat2.data(), covariate2Min, covariate2Max, 0.0f, quadratic2,
                       centring2, distribution2, 60, iterationLimit, 0, nullptr, nullptr, 0, &status, &lnL);
}

double Run::EvaluateBivariate() {
    std::fill(std::begin(flags), std::end(flags), 0);
    lnL = 12345.0;
    return Bivariate() == 0 ? lnL : -1e18;
}

double Run::Convolve(int k, vesku::Convolution convolution) {
    // Pedigree k is selected before its genotype weights are filled, and the convolution receives
    // that cursor.
    ctx.cursor.Select(k);
    ctx.cursor.FillGenotypeWeights(ctx.model);
    return convolution(ctx, ctx.cursor);
}

double Run::Peel(int k) {
    ctx.cursor.Select(k);
    return vesku::PeelPedigree(ctx.model, ctx.cursor);
}

void ProgressRecorder::Callback(void* user, double* values, double* steps, double lnL, int32_t iteration,
                                int32_t* status) {
    // Copies the first slots entries of values and steps, keeps the raw pointers as well, and sets
    // *status to 1 when the report just stored has index stopAtReport counting from 0 and status
    // is non-null.
    auto* self = static_cast<ProgressRecorder*>(user);
    Report r;
    r.values.assign(values, values + self->slots);
    r.steps.assign(steps, steps + self->slots);
    r.valuesPtr = values;
    r.stepsPtr = steps;
    r.lnL = lnL;
    r.iteration = iteration;
    self->reports.push_back(std::move(r));
    if (static_cast<int>(self->reports.size()) - 1 == self->stopAtReport && status != nullptr) *status = 1;
}

std::vector<int> ProgressRecorder::Iterations() const {
    // Returns the iteration numbers in the order the reports arrived.
    std::vector<int> out;
    for (const Report& r : reports) out.push_back(r.iteration);
    return out;
}

}  // namespace kit
