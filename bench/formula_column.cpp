// Filling a new trait column from a formula of 21 nodes over 100,000 individuals: the cost
// per node and row of the column fill (two evaluations of the tree per row, the missing
// test and the value, as the fill does). Target: well below 100 ns per node and row.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "framework/core/missing.h"
#include "sample/vesku1doc.h"
#include "traits/columnexpr.h"

namespace {

constexpr int32_t kIndividuals = 100000;
// if(=,[Sex],1,-,Height,178,-,Height,165) 10 nodes, +sqrt(abs(-(Age,30))) 6, -ln(+(Weight,1)) 5.
constexpr int32_t kNodes = 21;
const char* const kFormula = "if([Sex]=1, Height-178, Height-165) + sqrt(abs(Age-30)) - ln(Weight+1)";

// A sample of single individuals with an integer and two real traits, every 50th value missing.
std::unique_ptr<orv::CVesku1Doc> MakeSample() {
    auto doc = std::make_unique<orv::CVesku1Doc>();
    for (int32_t i = 0; i < kIndividuals; ++i)
        doc->indList.push_back(std::make_unique<orv::CObInd>("", std::to_string(i + 1), "", "", 1 + i % 2, 1, 0,
                                                             1, 0, 0));
    doc->m_nIndividuals = kIndividuals;
    const int32_t age = doc->AddIntTrait("Age", 0, "", "");
    const int32_t height = doc->AddRealTrait("Height", 0, "", "");
    const int32_t weight = doc->AddRealTrait("Weight", 0, "", "");
    for (int32_t i = 0; i < kIndividuals; ++i) {
        doc->pmas[age][i] = i % 50 == 7 ? orv::kMissingInt : 18 + i % 60;
        doc->pxmas[height][i] = i % 50 == 11 ? orv::kMissingFloat : 150.0f + static_cast<float>(i % 45);
        doc->pxmas[weight][i] = 50.0f + static_cast<float>(i % 70) * 0.5f;
    }
    return doc;
}

void BM_FormulaColumn(benchmark::State& state) {
    std::unique_ptr<orv::CVesku1Doc> doc = MakeSample();
    const size_t traits = doc->traitList.size();
    for (auto _ : state) {
        if (orv::AddFormulaTrait(*doc, "Derived", kFormula) != orv::FormulaTraitResult::kCreated) {
            state.SkipWithError("the formula did not make its column");
            break;
        }
        state.PauseTiming();
        const int32_t slot = doc->traitList.back()->m_nSlot;
        benchmark::DoNotOptimize(doc->pxmas[slot][kIndividuals - 1]);
        doc->pxmas[slot].reset();
        --doc->m_nRealColumns;
        doc->traitList.resize(traits);
        state.ResumeTiming();
    }
    // Seconds per node and row.
    state.counters["per_node_row"] = benchmark::Counter(
        static_cast<double>(kIndividuals) * kNodes,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormulaColumn)->Unit(benchmark::kMillisecond);

}  // namespace
