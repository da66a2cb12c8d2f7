// A simulated sample for the engine's tests: pedigrees from the library's test kit laid out
// as work arrays, six genotype columns and two trait columns, and an engine publishing them.
// Also the C runtime generator recomputed independently, so draws can be predicted.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "kit/sample.h"
#include "serial/simengine.h"

namespace simtest {

// The C runtime generator: x = x * 214013 + 2531011, bits 16-30.
struct Lcg {
    uint32_t x;
    explicit Lcg(uint32_t seed) : x(seed) {}
    int Next() {
        x = x * 214013u + 2531011u;
        return static_cast<int>((x >> 16) & 0x7FFF);
    }
    double U() { return Next() / 32767.0; }
    double Normal() {
        double s = 0.0;
        for (int k = 0; k < 48; ++k) s += U();
        return (s - 24.0) * 0.5;
    }
    void Skip(int n) {
        for (int k = 0; k < n; ++k) Next();
    }
};

struct SimSample {
    kit::Sample s;
    std::vector<int32_t> geno[6];
    std::vector<float> t1, t2;
    orv::CSimEngine eng;

    explicit SimSample(const std::vector<kit::Pedigree>& peds) : s(kit::BuildSample(peds)) {
        for (auto& g : geno) g.assign(static_cast<size_t>(s.N), 0);
        t1.assign(static_cast<size_t>(s.N), kit::kMissing);
        t2.assign(static_cast<size_t>(s.N), kit::kMissing);
        Publish();
    }
    SimSample(const kit::Pedigree& ped, int copies) : SimSample(std::vector<kit::Pedigree>(copies, ped)) {}

    void Publish() {
        orv::SimSampleView v;
        v.pedigreeStart = s.ins;
        v.nuclearStart = s.icvl;
        v.nuclearRecords = s.ncv;
        v.founderNumbers = s.mmm;
        v.sexCodes = std::span<const int32_t>(s.iProbStat.data(), static_cast<size_t>(s.N));
        v.probandCodes = std::span<int32_t>(s.iProbStat.data() + s.N, static_cast<size_t>(s.N));
        for (int l = 0; l < 6; ++l) v.genotypes[l] = geno[l];
        v.trait1 = t1;
        v.trait2 = t2;
        eng.SetSample(v);
    }
    int32_t Proband(int32_t row) const { return s.iProbStat[static_cast<size_t>(s.N + row)]; }
    void SetProbands(int32_t code) {
        for (int32_t i = 0; i < s.N; ++i) s.iProbStat[static_cast<size_t>(s.N + i)] = code;
    }
    int32_t FirstRow(int p) const { return s.ins[p + 1]; }
    int32_t Size(int p) const { return s.ins[p + 2] - s.ins[p + 1]; }
    // Simulates pedigree p alone.
    int32_t Pedigree(int p) { return eng.SimulatePedigree(Size(p), s.icvl[p + 1], s.icvl[p + 2], FirstRow(p)); }
};

// A diallelic model: every locus two alleles at 0.5, the T-L pair on loci 0 and 1, no genes,
// unlinked loci, independent residuals of SD 1.
inline void PlainModel(orv::CSimEngine& e) {
    e.nSimTraits = 1;
    for (int l = 0; l < 6; ++l) {
        e.nSimAlleles[l] = 2;
        e.SimTheta[l] = 0.5;
        for (int j = 0; j < 5; ++j) e.SimAlleleFreq[j][l] = j < 2 ? 0.5 : 0.0;
    }
    e.nLdTraitLocus = 0;
    e.nLdMarkerLocus = 1;
    for (int k = 0; k < 4; ++k) e.nGeneLocus[k] = -1;
    for (double& d : e.DPrime) d = 0.0;
    for (int k = 0; k < 10; ++k) e.HaploFreq[k] = k < 4 ? 0.25 : 0.0;
    e.ResidSD1 = e.ResidSD2 = 1.0;
    e.SpouseCorr = e.ParentOffCorr = e.SibCorr = 0.0;
    e.SpouseCorr2 = e.ParentOffCorr2 = e.SibCorr2 = 0.0;
    e.TraitCorr12 = 0.0;
    e.nAscertMode = 0;
}

// Allele pair of a genotype code of a locus with n alleles.
inline int First(int32_t code, int n) { return (code - 1) / n; }
inline int Second(int32_t code, int n) { return (code - 1) % n; }

// |observed - expected| within three standard errors.
inline bool Within(double observed, double expected, double se) { return std::fabs(observed - expected) <= 3.0 * se; }

// A pedigree of the given size of generations: a founder couple with `first` children, each
// child married to a founder spouse with `second` children, and so on; its records are
// listed bottom-up, as peeling lists them.
inline kit::Pedigree Generations(const std::vector<int>& childrenPerCouple) {
    kit::Pedigree p;
    p.members.push_back(kit::MemberOf(0, 0, 1, kit::kMissing));
    p.members.push_back(kit::MemberOf(0, 0, 2, kit::kMissing));
    std::vector<std::pair<int, int>> couples{{1, 2}};
    std::vector<std::vector<int>> records;
    for (size_t g = 0; g < childrenPerCouple.size(); ++g) {
        std::vector<std::pair<int, int>> next;
        for (const auto& [f, m] : couples) {
            std::vector<int> rec{f, f, m};
            for (int c = 0; c < childrenPerCouple[g]; ++c) {
                const int sex = 1 + (c % 2);
                p.members.push_back(kit::MemberOf(f, m, sex, kit::kMissing));
                const int child = static_cast<int>(p.members.size());
                rec.push_back(child);
                if (g + 1 < childrenPerCouple.size()) {
                    p.members.push_back(kit::MemberOf(0, 0, 3 - sex, kit::kMissing));
                    const int spouse = static_cast<int>(p.members.size());
                    next.push_back(sex == 1 ? std::make_pair(child, spouse) : std::make_pair(spouse, child));
                }
            }
            records.push_back(rec);
        }
        couples = next;
    }
    p.records.assign(records.rbegin(), records.rend());
    p.records.back()[0] = -1;
    return p;
}

}  // namespace simtest
