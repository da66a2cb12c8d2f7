// The LD computation's pairs: neighbouring markers of a marker set over 200 nuclear families
// (two parents, three children: 1,000 people), diallelic markers drawn along a chromosome
// with disequilibrium between neighbours and 1 % recombination between them. Each pair
// costs both pair models (with and without disequilibrium) with the loading of the two
// markers, the engine's set-up and the kernel's builds. "pair_ms" is the time of a pair,
// "search_ms" the library's two searches alone, "overhead" their ratio (aimed at 1.5 or
// less; the pair itself at 50 ms or less). The sample's text-column store holds 300
// traits, so the set has 200 markers, of which the first 40 pairs are timed.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <string>

#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "sample/obind.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "simul/ldcompute.h"
#include "simul/ldpairmodel.h"
#include "simul/markersetdoc.h"
#include "stats/kernel.h"
#include "kit/nuclear_families.h"

namespace {

using namespace orv;

constexpr int kFamilies = 200;
constexpr int kMarkers = 200;
constexpr int kTimedPairs = 40;

// Haplotypes along the chromosome: a founder's allele at the next marker repeats the one
// before with probability 0.8; a child takes one haplotype of each parent, switching between
// the parent's two at each interval with probability 0.01. About 5 % of genotypes untyped.
void AddMarkers(CVesku1Doc& doc, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const int n = doc.m_nIndividuals;
    // haplotypes[person][0 or 1][marker], allele 0 or 1
    std::vector<std::array<std::vector<int>, 2>> h(static_cast<size_t>(n));
    for (int f = 0; f < kFamilies; ++f) {
        const int base = 5 * f;
        for (int parent = 0; parent < 2; ++parent)
            for (int copy = 0; copy < 2; ++copy) {
                std::vector<int>& x = h[static_cast<size_t>(base + parent)][copy];
                x.resize(kMarkers);
                x[0] = u(rng) < 0.3 ? 1 : 0;
                for (int m = 1; m < kMarkers; ++m) x[m] = u(rng) < 0.8 ? x[m - 1] : (u(rng) < 0.3 ? 1 : 0);
            }
        for (int c = 0; c < 3; ++c)
            for (int parent = 0; parent < 2; ++parent) {
                const auto& from = h[static_cast<size_t>(base + parent)];
                std::vector<int>& x = h[static_cast<size_t>(base + 2 + c)][parent];
                x.resize(kMarkers);
                int copy = u(rng) < 0.5 ? 0 : 1;
                for (int m = 0; m < kMarkers; ++m) {
                    if (m > 0 && u(rng) < 0.01) copy = 1 - copy;
                    x[m] = from[copy][m];
                }
            }
    }
    for (int m = 0; m < kMarkers; ++m) {
        TraitChar* t = doc.MakeMarkerTrait(2, "D" + std::to_string(m + 1));
        int32_t* column = doc.ptextmas[static_cast<size_t>(t->m_nSlot)].get();
        for (int i = 0; i < n; ++i) {
            const auto& p = h[static_cast<size_t>(i)];
            const std::string g = std::to_string(p[0][m] + 1) + "/" + std::to_string(p[1][m] + 1);
            column[i] = u(rng) < 0.05 ? 0 : t->Phenotypes->GetCode(g);
        }
    }
}

void BM_LdPair(benchmark::State& state) {
    SetMessageBoxHandler([](const std::string&, const std::string&, unsigned) { return IDOK; });
    ReleaseKernel();
    std::mt19937 rng(20261213);
    CVesku1Doc source;
    orvtest::BuildNuclearFamilies(source, kFamilies);
    AddMarkers(source, rng);
    CMarkerSetDoc set;
    orvtest::BuildNuclearFamilies(set, kFamilies);
    set.FillLists(source);
    for (auto& m : set.markerList) m->m_strSecondName = "1";
    if (set.markerList.size() != static_cast<size_t>(kMarkers) || !MakeLdPairTraits(set)) {
        state.SkipWithError("marker set not built");
        return;
    }
    g_bSimulRunning = 1;
    std::atomic<int32_t> stop{0};
    CLdPairModel model(set, source, stop);
    size_t pairs = 0, failed = 0;
    double total = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kTimedPairs; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            const LdPairResult r = model.Estimate(static_cast<size_t>(i), static_cast<size_t>(i + 1));
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(r.dPrime);
            if (r.code != 0) ++failed;
            ++pairs;
        }
    }
    g_bSimulRunning = 0;
    const double n = static_cast<double>(pairs);
    state.counters["pair_ms"] = 1000.0 * total / n;
    state.counters["search_ms"] = 1000.0 * model.searchSeconds / n;
    state.counters["overhead"] = model.searchSeconds > 0 ? total / model.searchSeconds : 0.0;
    state.counters["failed"] = static_cast<double>(failed);
    ReleaseKernel();
}
BENCHMARK(BM_LdPair)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
