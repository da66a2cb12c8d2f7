/*
 * Registers a RunSetup through the library's setters and turns the exports' progress reports into
 * a ProgressRecorder's records. RegisterRun gathers the setup's vectors into one parameter set and
 * passes everything in the optimiser's order. RunExport repeats that before each export call, so
 * the export sees the setup's current fields.
 */
#include "run_harness.h"

#include "tests/library/kit/setter_run.h"

namespace kit {

RunSetup::RunSetup(int slots)
    : values(slots, 0.0), steps(slots, 0.0), upper(slots, 1e6), lower(slots, -1e6) {
    model.name = "test";
}

void RegisterRun(RunSetup& run) {
    const OptimParameterSet p{run.values.data(), run.steps.data(),  run.upper.data(), run.lower.data(),
                              run.flags.data(),  run.marks.data(),  run.links.data(), run.tolerance,
                              run.contraction,   run.third};
    // An empty trait matrix goes in as null, and the standard-error array only when withErrors is
    // set; the correlation array, which starts at -9999, goes in either way.
    RegisterSetters(run.sample, run.traitMatrix.empty() ? nullptr : run.traitMatrix.data(), &run.decomposition, p,
                    &run.model, run.covariates, run.withErrors ? run.stdErrors.data() : nullptr,
                    run.correlations.data());
}

int RunExport(RunSetup& run, const std::function<int()>& exportCall) {
    RegisterRun(run);
    return exportCall();
}

void ProgressRecorder::Callback(void* user, double* values, double* steps, double lnL,
                                int32_t iteration, int32_t* status) {
    auto* self = static_cast<ProgressRecorder*>(user);
    Report r;
    // Copies the first `slots` values and steps, and keeps the raw pointers as well.
    r.values.assign(values, values + self->slots);
    r.steps.assign(steps, steps + self->slots);
    r.valuesPtr = values;
    r.stepsPtr = steps;
    r.lnL = lnL;
    r.iteration = iteration;
    self->reports.push_back(std::move(r));
    // The stop goes out on the report whose 0-based index equals stopAtReport, and only when the
    // caller supplied a status word.
    if (static_cast<int>(self->reports.size()) - 1 == self->stopAtReport && status != nullptr)
        *status = 1;
}

std::vector<int> ProgressRecorder::Iterations() const {
    std::vector<int> out;
    for (const Report& r : reports) out.push_back(r.iteration);
    return out;
}

}  // namespace kit
