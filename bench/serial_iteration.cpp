// One iteration of a serial run with one segregation model on 200 nuclear families (two
// parents, three children) under a strong major gene: the replicate simulated, the derived
// traits and the temporary marker, the model staged and fitted by the library, its result
// stored, the statistics updated (the run's end, with its save, is spread over 20
// iterations). "fit_ms" is the library's fit alone, "sample_ms" the preparation of the
// replicate (the engine's draw, the derived traits, the iteration's optimiser and marker);
// "loop_share" is what is left, the loop's own part of the iteration (aimed at 5 % or less).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "framework/core/crand.h"
#include "framework/core/msgbox.h"
#include "optim/optim.h"
#include "sample/obind.h"
#include "sample/workarrays.h"
#include "serial/analysismodels.h"
#include "serial/serialclasses.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"
#include "kit/nuclear_families.h"

namespace {

using namespace orv;

class QuietHost : public RunHost {
protected:
    int DoMessage(const std::string&, unsigned) override { return IDOK; }
};

// Times the library's fits inside the iterations.
class TimedRun : public CSerialRun {
public:
    using CSerialRun::CSerialRun;
    ~TimedRun() override { Shutdown(); }
    double fitSeconds = 0.0;
    double sampleSeconds = 0.0;
    void PrepareSample(int kind) override {
        const auto t0 = std::chrono::steady_clock::now();
        CSerialRun::PrepareSample(kind);
        sampleSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    int32_t RunOptimiser(COptim& o) override {
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t r = o.Run();
        fitSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        return r;
    }
};

void AddModel(CSimulDoc& doc) {
    auto m = std::make_unique<CComputeModel>();
    m->variant.SetName("Segr");
    auto row = [&m](int r, int estimate, double value, double step, double lower, double upper, int32_t link = -1) {
        ParamDef& d = m->variant.m_rows[static_cast<size_t>(r)];
        d.position = r;
        d.estimate = estimate;
        d.value = value;
        d.step = step;
        d.lower = lower;
        d.upper = upper;
        d.link = link;
        d.slot = kSlotTable[static_cast<size_t>(r)];
    };
    row(0, 1, 0.4, 0.05, 0.0, 1.0);
    row(3, 1, -1.0, 0.1, -20.0, 20.0);
    row(4, 1, 0.0, 0.1, -20.0, 20.0);
    row(5, 1, 1.0, 0.1, -20.0, 20.0);
    row(12, 1, 1.0, 0.1, 0.01, 50.0);
    row(13, 0, 1.0, 0.1, 0.01, 50.0, 12);
    row(14, 0, 1.0, 0.1, 0.01, 50.0, 12);
    for (int r : {16, 17, 18}) row(r, 0, 0.0, 0.05, -1.0, 1.0);
    for (int r : {37, 38, 39}) row(r, 0, r == 37 ? 1.0 : r == 38 ? 0.5 : 0.0, 0.05, 0.0, 1.0);
    m->variant.m_settings.fill(0);
    m->variant.m_settings[8] = kCodeSegregation;
    m->modelId = ++doc.lastModelId;
    m->traitName = kSimTraitName;
    m->kind = kSerialSegregation;
    const int32_t slots[5] = {0, 2, 3, 4, 8};
    m->nMap = 5;
    std::copy(slots, slots + 5, m->paramMap);
    BuildSerialParamMap(*m);
    doc.computeModels.push_back(std::move(m));
}

void BM_SerialIteration(benchmark::State& state) {
    RegisterSerialClasses();
    SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDOK; });
    CrtSrand(20261213);
    CSimulDoc doc;
    orvtest::BuildNuclearFamilies(doc, 200);
    TraitModelSettings s;
    s.geneLocus[0] = 0;
    s.herit[0] = 0.9;
    s.freqIndex[0] = 2;
    if (RunTraitModel(doc, s) != 1) {
        state.SkipWithError("trait model not simulated");
        return;
    }
    AddModel(doc);
    const std::string dir = std::filesystem::temp_directory_path() / ("orv-bench-serial-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    doc.SetPathName(dir + "/bench.sim");

    QuietHost host;
    TimedRun run(doc, host);
    constexpr int kIterations = 20;
    g_nLastAutosave = host.Now();
    double total = 0.0;
    for (auto _ : state) {
        run.iterationsLeft = kIterations;
        g_bSimulRunning = 1;
        const auto t0 = std::chrono::steady_clock::now();
        run.Execute();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        g_bSimulRunning = 0;
        doc.seance.ClearIterations();
    }
    const double iterations = static_cast<double>(state.iterations()) * kIterations;
    state.counters["iteration_ms"] = 1000.0 * total / iterations;
    state.counters["fit_ms"] = 1000.0 * run.fitSeconds / iterations;
    state.counters["sample_ms"] = 1000.0 * run.sampleSeconds / iterations;
    state.counters["loop_share"] = total > 0.0 ? (total - run.fitSeconds - run.sampleSeconds) / total : 0.0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SerialIteration)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
