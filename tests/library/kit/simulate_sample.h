// Pedigree samples for the library's tests and benchmarks: a builder that turns
// pedigrees (members with their parents and their peeling records) into the work
// arrays the library reads, and a fixed-seed simulator of nuclear families under
// a one-locus major-gene model. Header-only so benchmarks can use it without the
// test kit's sources.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/core/missing.h"

namespace segsim {

// One member of a pedigree; parents are member numbers within the pedigree (from
// 1), 0 for a founder.
struct Member {
    int father = 0;
    int mother = 0;
    int sex = 1;                           // 1 male, 2 female
    float value = orv::kMissingFloat;      // trait
    float covariate = 0.0f;
    int proband = 0;                       // 0, 1, or 2 and above (masked in the second half)
    int genotype = -1;                     // simulated genotype 0..2 (A1A1, A1A2, A2A2), -1 unknown
};

// A pedigree with its nuclear families in peeling order: each record is
// {pivot, first parent, second parent, children...}; the pivot of the last record
// is negative.
struct Pedigree {
    std::vector<Member> members;
    std::vector<std::vector<int>> records;
};

// The work arrays as the sample hands them to the library.
struct WorkArrays {
    int32_t P = 0;
    int32_t N = 0;
    std::vector<int32_t> ins, ips, icvl, ncv, mmm, iProbStat, luk;
    std::vector<float> dat, tdat;
};

inline WorkArrays BuildWorkArrays(const std::vector<Pedigree>& peds) {
    WorkArrays w;
    w.P = static_cast<int32_t>(peds.size());
    w.ins.push_back(w.P);
    w.ips.push_back(w.P);
    w.icvl.push_back(w.P);
    int32_t n = 0;
    int32_t families = 0;
    for (const Pedigree& p : peds) {
        w.ins.push_back(n);
        w.ips.push_back(families);
        w.icvl.push_back(static_cast<int32_t>(w.ncv.size()));
        int32_t founder = 0;
        for (const Member& m : p.members) {
            const bool isFounder = m.father == 0 && m.mother == 0;
            w.mmm.push_back(isFounder ? ++founder : 0);
        }
        for (const std::vector<int>& r : p.records) {
            w.ncv.push_back(static_cast<int32_t>(r.size()) - 1);  // children + 2
            for (int v : r) w.ncv.push_back(v);
        }
        families += static_cast<int32_t>(p.records.size());
        n += static_cast<int32_t>(p.members.size());
    }
    w.ins.push_back(n);
    w.ips.push_back(families);
    w.icvl.push_back(static_cast<int32_t>(w.ncv.size()));
    w.N = n;
    w.dat.resize(2 * static_cast<size_t>(n));
    w.tdat.resize(2 * static_cast<size_t>(n));
    w.iProbStat.resize(2 * static_cast<size_t>(n));
    size_t i = 0;
    for (const Pedigree& p : peds) {
        for (const Member& m : p.members) {
            const bool masked = m.proband > 1;
            w.dat[i] = m.value;
            w.dat[i + n] = masked ? orv::kMissingFloat : m.value;
            w.tdat[i] = m.covariate;
            w.tdat[i + n] = masked ? orv::kMissingFloat : m.covariate;
            w.iProbStat[i] = m.sex;
            w.iProbStat[i + n] = m.proband;
            ++i;
        }
    }
    w.luk.assign(static_cast<size_t>(w.P), 0);
    return w;
}

// A nuclear family: father 1, mother 2, children 3.. ; one final record with the
// father as pivot.
inline Pedigree NuclearFamily(int children) {
    Pedigree p;
    p.members.resize(2 + static_cast<size_t>(children));
    p.members[0].sex = 1;
    p.members[1].sex = 2;
    std::vector<int> rec{-1, 1, 2};
    for (int c = 0; c < children; ++c) {
        p.members[2 + c].father = 1;
        p.members[2 + c].mother = 2;
        rec.push_back(3 + c);
    }
    p.records.push_back(rec);
    return p;
}

// The one-locus model of the simulator: Hardy-Weinberg with A1 frequency p, a
// normal trait with a mean and a variance per genotype.
struct MajorGeneModel {
    double p = 0.5;
    double mean[3] = {0.0, 0.0, 0.0};
    double var[3] = {1.0, 1.0, 1.0};

    // Means of A1A1, A1A2, A2A2 and one variance for all three.
    static MajorGeneModel Of(double p, double m0, double m1, double m2, double var) {
        MajorGeneModel m;
        m.p = p;
        m.mean[0] = m0;
        m.mean[1] = m1;
        m.mean[2] = m2;
        m.var[0] = m.var[1] = m.var[2] = var;
        return m;
    }
};

// A small, fully specified generator (splitmix64) so a seed gives the same sample
// with every compiler and standard library.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
    int Below(int n) { return static_cast<int>(Uniform() * n); }
    double Normal() {  // Box-Muller, one value per call
        double u1 = Uniform();
        while (u1 <= 0.0) u1 = Uniform();
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    uint64_t m_state;
};

// `families` nuclear families with 2..4 children each (uniform), every member
// measured, no covariate, no probands. Founders' alleles are drawn independently
// (A1 with probability p); each child gets one parental allele of each parent.
inline std::vector<Pedigree> SimulateNuclearFamilies(int families, const MajorGeneModel& model, uint64_t seed,
                                                      int minChildren = 2, int maxChildren = 4) {
    Rng rng(seed);
    std::vector<Pedigree> peds;
    peds.reserve(static_cast<size_t>(families));
    for (int f = 0; f < families; ++f) {
        const int children = minChildren + rng.Below(maxChildren - minChildren + 1);
        Pedigree p = NuclearFamily(children);
        int alleles[2][2];  // per parent, 1 = A1
        for (auto& parent : alleles)
            for (int& a : parent) a = rng.Uniform() < model.p ? 1 : 0;
        for (size_t i = 0; i < p.members.size(); ++i) {
            Member& m = p.members[i];
            int a1 = 0;
            if (i < 2) {
                a1 = alleles[i][0] + alleles[i][1];
            } else {
                a1 = alleles[0][rng.Below(2)] + alleles[1][rng.Below(2)];
                m.sex = 1 + rng.Below(2);
            }
            m.genotype = 2 - a1;
            m.value = static_cast<float>(model.mean[m.genotype] + std::sqrt(model.var[m.genotype]) * rng.Normal());
        }
        peds.push_back(std::move(p));
    }
    return peds;
}

}  // namespace segsim
