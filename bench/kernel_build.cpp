// The statistics kernel's build (decomposition, genotype lists, Mendelian pruning) on a
// sample of ten-member three-generation pedigrees and a six-allele marker, with the
// transmission table and with the probabilities computed on demand.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "stats/kernel.h"

namespace {

using namespace orv;

constexpr int32_t kAlleles = 6;
constexpr int32_t kMembers = 10;

// Grandparents 1 x 2 with children 3, 4, 5; 3 x 6 with children 8, 9; 7 x 4 with child
// 10; peeled in that order of families, the grandparents' last.
const std::vector<int32_t> kRecords = {4, 3, 3, 6, 8, 9, 3, 4, 7, 4, 10, 5, -1, 1, 2, 3, 4, 5};
// Indexed by member number 1 to 10, with row 0 unused; {0, 0} marks the founders 1, 2, 6 and 7,
// and every parent has a lower number than its child.
const int32_t kParents[kMembers + 1][2] = {{0, 0}, {0, 0}, {0, 0}, {1, 2}, {1, 2}, {1, 2},
                                           {0, 0}, {0, 0}, {3, 6}, {3, 6}, {7, 4}};

// Index of an unordered genotype of alleles 0 to 5, the same for a/b and b/a: 0/0 is 0, 0/5 is 5,
// 1/1 is 6 and 5/5 is 20, so the 21 genotypes get indices 0 to 20.
int32_t GenotypeIndex(int32_t a, int32_t b) {
    if (a > b) std::swap(a, b);
    return a * kAlleles - a * (a - 1) / 2 + (b - a);
}

struct Sample {
    std::vector<int32_t> ins, icvl, ncv, codes;
    std::vector<std::vector<int32_t>> lists;
    int32_t N = 0;

    // ins and icvl start with the pedigree count, then one start per pedigree (its first
    // individual, its first record), and end with N and the record length.
    explicit Sample(int32_t pedigrees) {
        std::mt19937 rng(static_cast<uint32_t>(pedigrees));
        N = pedigrees * kMembers;
        ins.push_back(pedigrees);
        icvl.push_back(pedigrees);
        codes.assign(static_cast<size_t>(N) + 1, 0);
        for (int32_t p = 0; p < pedigrees; ++p) {
            ins.push_back(p * kMembers);
            icvl.push_back(static_cast<int32_t>(ncv.size()));
            // Every pedigree gets the same family records.
            ncv.insert(ncv.end(), kRecords.begin(), kRecords.end());
            // Gene dropping; 70% typed, 2% of the typed with a random genotype.
            int32_t a[kMembers + 1][2];
            // Founders draw both alleles at random; member m takes, for each k, a random allele of
            // parent k, which is already set because parents have lower numbers.
            for (int32_t m = 1; m <= kMembers; ++m) {
                for (int k = 0; k < 2; ++k)
                    a[m][k] = kParents[m][0] == 0 ? static_cast<int32_t>(rng() % kAlleles)
                                                  : a[kParents[m][k]][rng() % 2];
                // Untyped members keep code 0; typed ones store the genotype index plus 1, so
                // codes run from 1 to 21.
                if (rng() % 10 < 7) {
                    int32_t g = GenotypeIndex(a[m][0], a[m][1]);
                    // A random genotype can be Mendel-inconsistent with the family, which gives
                    // the pruning errors to count.
                    if (rng() % 50 == 0) g = static_cast<int32_t>(rng() % (kAlleles * (kAlleles + 1) / 2));
                    codes[static_cast<size_t>(p * kMembers + m)] = g + 1;
                }
            }
        }
        ins.push_back(N);
        icvl.push_back(static_cast<int32_t>(ncv.size()));
        // Zero-padded to N/2 + 2N entries: with 2,000 pedigrees N is 20,000, so 50,000 entries
        // against the 36,000 the records fill.
        ncv.resize(static_cast<size_t>(N / 2 + 2 * N), 0);
        const int32_t G = kAlleles * (kAlleles + 1) / 2;
        // List 0, for code 0 (untyped), allows all 21 genotypes; list g+1 allows genotype g only.
        lists.resize(static_cast<size_t>(G) + 1);
        for (int32_t g = 0; g < G; ++g) {
            lists[0].push_back(g);
            lists[static_cast<size_t>(g) + 1].push_back(g);
        }
    }
};

void BM_KernelBuild(benchmark::State& state) {
    Sample sample(static_cast<int32_t>(state.range(0)));
    const bool table = state.range(1) != 0;
    // Published once; the loop then builds the nuclear families and frees them again, so every
    // timed build starts from the same published data.
    PublishPedigreeStructure(&sample, sample.ins.data(), sample.icvl.data(), sample.ncv.data(),
                             static_cast<int32_t>(sample.ncv.size()), sample.N);
    PublishMarker(&sample, sample.lists, sample.codes, kAlleles,
                  table ? BuildTransmissionTable(kAlleles) : TransmissionTable{});
    for (auto _ : state) {
        benchmark::DoNotOptimize(BuildNuclearFamilies());
        FreeNuclearFamilies();
    }
    // The error count reported is the one left by the last build.
    state.counters["errors"] = g_nErrorCount;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    ReleaseKernel();
}
BENCHMARK(BM_KernelBuild)
    ->ArgNames({"pedigrees", "table"})
    ->Args({2000, 1})
    ->Args({4000, 1})
    ->Args({2000, 0})
    ->Args({4000, 0})
    ->Unit(benchmark::kMillisecond);

void BM_TransmissionTable(benchmark::State& state) {
    const auto n = static_cast<int32_t>(state.range(0));
    // Times the table alone for 6 and 13 alleles.
    for (auto _ : state) benchmark::DoNotOptimize(BuildTransmissionTable(n).data.get());
}
BENCHMARK(BM_TransmissionTable)->Arg(6)->Arg(13)->Unit(benchmark::kMicrosecond);

}  // namespace
