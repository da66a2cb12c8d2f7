// One replicate of the simulation engine: six loci dropped through the pedigrees and one
// trait with correlated residuals, on 200 nuclear families (two parents, two children) and
// on one three-generation pedigree of 60 members. The "per-member-locus" counter is the time
// of a replicate divided by members x 6 loci. The Cold variants hand the sample over anew
// before each replicate, so the residual factor of every structure is computed again.
#include <benchmark/benchmark.h>

#include <vector>

#include "framework/core/crand.h"
#include "kit/sample.h"
#include "serial/simengine.h"

namespace {

// A founder couple with 4 children, each married to a founder spouse with 3 children, each
// of those married with 2 children (58 members), and two more children of the last couple.
kit::Pedigree ThreeGenerations60() {
    kit::Pedigree p;
    p.members.push_back(kit::MemberOf(0, 0, 1, kit::kMissing));
    p.members.push_back(kit::MemberOf(0, 0, 2, kit::kMissing));
    std::vector<std::pair<int, int>> couples{{1, 2}};
    std::vector<std::vector<int>> records;
    const int children[3] = {4, 3, 2};
    for (int g = 0; g < 3; ++g) {
        std::vector<std::pair<int, int>> next;
        for (const auto& [f, m] : couples) {
            std::vector<int> rec{f, f, m};
            for (int c = 0; c < children[g]; ++c) {
                const int sex = 1 + (c % 2);
                p.members.push_back(kit::MemberOf(f, m, sex, kit::kMissing));
                const int child = static_cast<int>(p.members.size());
                rec.push_back(child);
                if (g < 2) {
                    p.members.push_back(kit::MemberOf(0, 0, 3 - sex, kit::kMissing));
                    const int spouse = static_cast<int>(p.members.size());
                    next.push_back(sex == 1 ? std::make_pair(child, spouse) : std::make_pair(spouse, child));
                }
            }
            records.push_back(rec);
        }
        couples = next;
    }
    for (int c = 0; c < 2; ++c) {
        auto& rec = records.back();
        p.members.push_back(kit::MemberOf(rec[1], rec[2], 1, kit::kMissing));
        rec.push_back(static_cast<int>(p.members.size()));
    }
    p.records.assign(records.rbegin(), records.rend());
    p.records.back()[0] = -1;
    return p;
}

struct Replicate {
    kit::Sample s;
    std::vector<int32_t> geno[6];
    std::vector<float> t1, t2;
    orv::CSimEngine eng;
    orv::SimSampleView view;

    explicit Replicate(const std::vector<kit::Pedigree>& peds) : s(kit::BuildSample(peds)) {
        for (auto& g : geno) g.assign(static_cast<size_t>(s.N), 0);
        t1.assign(static_cast<size_t>(s.N), kit::kMissing);
        t2 = t1;
        view.pedigreeStart = s.ins;
        view.nuclearStart = s.icvl;
        view.nuclearRecords = s.ncv;
        view.founderNumbers = s.mmm;
        view.sexCodes = std::span<const int32_t>(s.iProbStat.data(), static_cast<size_t>(s.N));
        view.probandCodes = std::span<int32_t>(s.iProbStat.data() + s.N, static_cast<size_t>(s.N));
        for (int l = 0; l < 6; ++l) view.genotypes[l] = geno[l];
        view.trait1 = t1;
        view.trait2 = t2;
        eng.SetSample(view);
        Model();
        eng.SetupAlleleFrequencies();
        eng.SetupHaplotypesAndEffects();
    }
    // Six diallelic loci, the T-L pair on loci 0 and 1 in disequilibrium, gene 0 at T, a
    // linked map, residual partial correlations.
    void Model() {
        orv::CSimEngine& e = eng;
        for (int l = 0; l < 6; ++l) {
            e.nSimAlleles[l] = 2;
            e.SimTheta[l] = l == 0 ? 0.5 : 0.1;
        }
        e.nLdTraitLocus = 0;
        e.nLdMarkerLocus = 1;
        e.nGeneLocus[0] = 0;
        e.GeneHerit[0] = 0.3;
        e.GeneDominance[0] = 0.5;
        e.GeneAlleleFreq[0] = 0.3;
        e.DPrime[0] = 0.5;
        e.SpouseCorr = 0.1;
        e.ParentOffCorr = 0.15;
        e.SibCorr = 0.1;
    }
    void Run(benchmark::State& state, bool cold) {
        orv::CrtSrand(1u);
        int32_t ok = 1;
        for (auto _ : state) {
            if (cold) eng.SetSample(view);
            for (int l = 1; l < 6; ++l) eng.SimTheta[l] = 0.1;  // the sample replaces them with its own
            ok &= eng.SimulateSample(0) == orv::CSimEngine::kDone;
            benchmark::DoNotOptimize(t1.data());
        }
        if (!ok) state.SkipWithError("a replicate failed");
        state.counters["per-member-locus"] = benchmark::Counter(
            static_cast<double>(s.N) * 6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
};

void BM_NuclearFamilies200(benchmark::State& state) {
    Replicate r(std::vector<kit::Pedigree>(200, kit::NuclearFamily(2)));
    r.Run(state, false);
}
BENCHMARK(BM_NuclearFamilies200)->Unit(benchmark::kMicrosecond);

void BM_NuclearFamilies200Cold(benchmark::State& state) {
    Replicate r(std::vector<kit::Pedigree>(200, kit::NuclearFamily(2)));
    r.Run(state, true);
}
BENCHMARK(BM_NuclearFamilies200Cold)->Unit(benchmark::kMicrosecond);

void BM_Pedigree60(benchmark::State& state) {
    Replicate r({ThreeGenerations60()});
    if (r.s.N != 60) state.SkipWithError("the pedigree has not 60 members");
    r.Run(state, false);
}
BENCHMARK(BM_Pedigree60)->Unit(benchmark::kMicrosecond);

void BM_Pedigree60Cold(benchmark::State& state) {
    Replicate r({ThreeGenerations60()});
    r.Run(state, true);
}
BENCHMARK(BM_Pedigree60Cold)->Unit(benchmark::kMicrosecond);

}  // namespace
