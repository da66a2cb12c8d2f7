// Familial trait statistics and the transmission tests ("Extreme" sampling) over samples of
// nuclear families (two parents and one to four children), 5,000 and 10,000 families, so
// the cost of doubling the sample shows.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "stats/familystats.h"
#include "stats/kernel.h"
#include "stats/markerstats.h"

namespace {

using namespace orv;

struct Sample {
    std::vector<int32_t> ins, icvl, ncv, codes, sexes, mask;
    std::vector<int32_t> inferable;  // individual numbers of both parents of a family with an untyped parent
    std::vector<float> trait, sorted;
    int32_t N = 0;

    explicit Sample(int32_t families) {
        std::mt19937 rng(static_cast<uint32_t>(families));
        std::normal_distribution<float> noise(0.0f, 1.0f);
        ins.push_back(families);
        icvl.push_back(families);
        // A leading 0, so that codes, indexed by individual number, starts at 1.
        codes.push_back(0);
        for (int32_t p = 0; p < families; ++p) {
            const int32_t children = 1 + static_cast<int32_t>(rng() % 4);
            ins.push_back(N);
            icvl.push_back(static_cast<int32_t>(ncv.size()));
            // The record: the member count, -1, the parents 1 and 2, then the children from 3 on,
            // numbered within the family.
            ncv.insert(ncv.end(), {children + 2, -1, 1, 2});
            for (int32_t c = 0; c < children; ++c) ncv.push_back(3 + c);
            // Diallelic genotypes dropped from the parents; 10% of the parents untyped.
            int32_t hap[2][2];
            for (int parent = 0; parent < 2; ++parent) {
                // The first allele is 0 or 1 with equal chance and the second is 1 with chance one
                // third; code = 1 + 2*first + second, for example 1 and 0 gives 3, so the codes
                // run from 1 to 4.
                hap[parent][0] = static_cast<int32_t>(rng() % 2);
                hap[parent][1] = static_cast<int32_t>(rng() % 3 == 0);
                const int32_t code = 1 + 2 * hap[parent][0] + hap[parent][1];
                codes.push_back(rng() % 10 == 0 ? 0 : code);
                // After the second parent, if either parent is untyped, both parents' individual
                // numbers, N+1 and N+2, are kept, N being the count before this family.
                if (parent == 1 && (codes.back() == 0 || codes[codes.size() - 2] == 0))
                    inferable.insert(inferable.end(), {N + 1, N + 2});
                sexes.push_back(parent == 0 ? 1 : 2);
                trait.push_back(noise(rng));
            }
            for (int32_t c = 0; c < children; ++c) {
                // a comes from parent 0 and b from parent 1; the trait mean rises by 0.5 per 1
                // allele, which ties the trait to the marker.
                const int32_t a = hap[0][rng() % 2], b = hap[1][rng() % 2];
                codes.push_back(1 + 2 * a + b);
                sexes.push_back(1 + static_cast<int32_t>(rng() % 2));
                trait.push_back(0.5f * static_cast<float>(a + b) + noise(rng));
            }
            N += 2 + children;
            // One zero mask entry per family.
            mask.push_back(0);
        }
        ins.push_back(N);
        icvl.push_back(static_cast<int32_t>(ncv.size()));
        // Grown to at least N/2 + 2N entries, never shrunk.
        ncv.resize(std::max(ncv.size(), static_cast<size_t>(N / 2 + 2 * N)), 0);
        sorted = trait;
        std::sort(sorted.begin(), sorted.end());
    }

    void Publish() {
        PublishPedigreeStructure(this, ins.data(), icvl.data(), ncv.data(), static_cast<int32_t>(ncv.size()), N);
        // Two alleles, no transmission table: code 0 allows genotypes 0, 1 and 2, and codes 1 to 4
        // map to 0, 1, 1 and 2, so the two ordered heterozygotes share genotype 1.
        PublishMarker(this, {{0, 1, 2}, {0}, {1}, {1}, {2}}, codes, 2, TransmissionTable{});
    }
};

void BM_TraitFamilyStatistics(benchmark::State& state) {
    Sample s(static_cast<int32_t>(state.range(0)));
    s.Publish();
    int32_t counts[6];
    double moments[6], spread[7];
    for (auto _ : state) {
        TraitFamilyStatistics(s.trait.data(), s.sexes.data(), counts, moments, spread);
        benchmark::DoNotOptimize(moments[5]);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ReleaseKernel();
}
BENCHMARK(BM_TraitFamilyStatistics)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_AssociationTestsExtreme(benchmark::State& state) {
    Sample s(static_cast<int32_t>(state.range(0)));
    s.Publish();
    std::vector<float> result(30);
    std::vector<int32_t> transmitted(static_cast<size_t>(s.N));
    for (auto _ : state) {
        // The routine writes inferred codes of the parents of families with an untyped
        // parent: every run starts from the published ones.
        for (int32_t i : s.inferable) g_pMarkerGenotypes[i] = s.codes[static_cast<size_t>(i)];
        // Set again before every call, like the inferred codes above, so each run sees the same
        // first two entries.
        result[0] = 1.0f;
        result[1] = -1.0f;
        // The sorted copy of the trait goes in with its length.
        benchmark::DoNotOptimize(AssociationTests(s.trait.data(), result.data(), kSamplingExtreme, s.mask.data(),
                                                  static_cast<int32_t>(s.sorted.size()), s.sorted.data(),
                                                  transmitted.data()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ReleaseKernel();
}
// 5,000 and 10,000 families, so the effect of doubling the sample shows.
BENCHMARK(BM_AssociationTestsExtreme)->Arg(5000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
