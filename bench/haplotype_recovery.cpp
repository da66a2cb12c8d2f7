// The haplotype recovery: the two-locus compatibility lists of two 20-allele markers
// (H = 400 haplotypes, G2 = 80,200 genotypes), timed per listed entry, and whole recoveries
// on 1,000 and 2,000 nuclear families with 4-allele markers (the time should about double).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "traits/haplotypes.h"

namespace {

using namespace orv;

// The allele pairs of a marker made the way the program makes them: every ordered genotype
// i/j as a code of its own, (i-1) A + j.
std::vector<int32_t> OrderedPairs(int32_t A) {
    // Codes run from 1 to A*A, so slot pair 0 is left as zeros and each code k keeps its two
    // alleles at 2k and 2k+1; for A = 20 the vector has 802 entries.
    std::vector<int32_t> pairs(2 * (static_cast<size_t>(A) * A + 1), 0);
    for (int32_t i = 1; i <= A; ++i)
        for (int32_t j = 1; j <= A; ++j) {
            // Ordered, so i/j and j/i are distinct codes: with A = 20, 2/3 is 1*20+3 = 23 and 3/2
            // is 2*20+2 = 42.
            const size_t code = static_cast<size_t>((i - 1) * A + j);
            pairs[2 * code] = i;
            pairs[2 * code + 1] = j;
        }
    return pairs;
}

// Both loci are the same 20-allele ordered marker, so the lists cover 400 haplotypes.
void BM_TwoLocusLists(benchmark::State& state) {
    const int32_t A = 20;
    const std::vector<int32_t> pairs = OrderedPairs(A);
    size_t entries = 0;
    for (auto _ : state) {
        // The lists are rebuilt from nothing in every iteration; the entry count kept is the one
        // from the last build, which is the same each time for the same input.
        TwoLocusLists lists = BuildTwoLocusLists(A, pairs, A, pairs);
        entries = lists.entries.size();
        benchmark::DoNotOptimize(lists.entries.data());
    }
    state.counters["entries"] = static_cast<double>(entries);
    // The total of listed entries over all iterations; kIsRate divides it by the elapsed time and
    // kInvert turns that into time per entry, with kIs1000 giving the printed prefixes a base of
    // 1000.
    state.counters["ns_per_entry"] = benchmark::Counter(static_cast<double>(entries) * state.iterations(),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                        benchmark::Counter::kIs1000);
}
BENCHMARK(BM_TwoLocusLists)->Unit(benchmark::kMillisecond);

// n trios and sibships (two to four children), two 4-allele markers dropped through them with
// a recombinant now and then; everyone typed.
std::unique_ptr<CVesku1Doc> Families(int32_t n, TraitChar*& m1, TraitChar*& m2, TraitChar*& target) {
    // Seeded by n, so each family count gives the same sample on every run.
    auto doc = std::make_unique<CVesku1Doc>();
    std::mt19937 rng(static_cast<uint32_t>(n));
    std::vector<std::pair<int32_t, int32_t>> genotypes1, genotypes2;
    for (int32_t f = 1; f <= n; ++f) {
        const std::string ped = "F" + std::to_string(f);
        // 2, 3 or 4 children, each with chance one third.
        const int32_t children = 2 + static_cast<int32_t>(rng() % 3);
        doc->indList.push_back(std::make_unique<CObInd>(ped, "1", "", "", 1, 1, f, 1, 0, 0));
        doc->indList.push_back(std::make_unique<CObInd>(ped, "2", "", "", 2, 1, f, 2, 0, 0));
        // Row p holds parent p's two alleles, 1 to 4: a at the first marker and b at the second.
        int32_t a[2][2], b[2][2];
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 2; ++k) a[p][k] = 1 + static_cast<int32_t>(rng() % 4), b[p][k] = 1 + static_cast<int32_t>(rng() % 4);
        genotypes1.emplace_back(a[0][0], a[0][1]);
        genotypes2.emplace_back(b[0][0], b[0][1]);
        genotypes1.emplace_back(a[1][0], a[1][1]);
        genotypes2.emplace_back(b[1][0], b[1][1]);
        for (int32_t c = 0; c < children; ++c) {
            doc->indList.push_back(std::make_unique<CObInd>(ped, std::to_string(c + 3), "1", "2", 1 + c % 2, 1, f, c + 3, 1, 2));
            int32_t ca[2], cb[2];
            // The child takes position k of each parent at both markers, so the haplotypes pass
            // together, except that in 1 case of 20 the second marker comes from the other
            // position, a recombinant; the first allele of a child's genotype comes from parent 0
            // and the second from parent 1.
            for (int p = 0; p < 2; ++p) {
                const int k = static_cast<int>(rng() % 2);
                ca[p] = a[p][k];
                cb[p] = rng() % 20 == 0 ? b[p][1 - k] : b[p][k];
            }
            genotypes1.emplace_back(ca[0], ca[1]);
            genotypes2.emplace_back(cb[0], cb[1]);
        }
        // One sample record per family, its member count being the two parents plus the children.
        auto s = std::make_unique<CObSample>(ped, f, 0);
        s->SetMemberCount(2 + children);
        doc->sampleList.push_back(std::move(s));
    }
    // The work arrays are built only after every individual has been added to indList.
    doc->m_nIndividuals = static_cast<int32_t>(doc->indList.size());
    doc->Work_Array = std::make_unique<CWorkArrays>();
    doc->Work_Array->BuildPedigreeStructure(*doc);
    doc->Work_Array->InitPedigreeMask(*doc);
    doc->Work_Array->LoadProbStat(*doc);
    m1 = doc->MakeMarkerTrait(4, "M1");
    m2 = doc->MakeMarkerTrait(4, "M2");
    target = doc->MakeMarkerTrait(2, "Haplotype");
    for (size_t i = 0; i < genotypes1.size(); ++i) {
        // The genotype lists were filled in the same order as indList, so entry i is individual i;
        // the code uses the same ordered scheme as OrderedPairs with A = 4, for example 2/3 is 7.
        doc->ptextmas[static_cast<size_t>(m1->m_nSlot)][i] = (genotypes1[i].first - 1) * 4 + genotypes1[i].second;
        doc->ptextmas[static_cast<size_t>(m2->m_nSlot)][i] = (genotypes2[i].first - 1) * 4 + genotypes2[i].second;
    }
    return doc;
}

void BM_Recovery(benchmark::State& state) {
    TraitChar *m1 = nullptr, *m2 = nullptr, *target = nullptr;
    std::unique_ptr<CVesku1Doc> doc = Families(static_cast<int32_t>(state.range(0)), m1, m2, target);
    for (auto _ : state) {
        // Each iteration recovers on the same document and the same three traits.
        if (!RecoverHaplotypes(*doc, "Haplotype", 0, m1, m2, target, nullptr)) state.SkipWithError("not recovered");
    }
    state.counters["individuals"] = doc->m_nIndividuals;
    // Called once, after the timed loop.
    ReleaseKernel();
}
// The two sizes differ by a factor of two, so their times show how the recovery scales.
BENCHMARK(BM_Recovery)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
