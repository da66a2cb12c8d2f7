// Small documents for the optimiser's tests: a Sample document whose work arrays are laid
// out from pedigrees written by hand, with a staging record
// that plays the sample view.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "optim/staging.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "framework/core/missing.h"

namespace optimtest {

// A pedigree: members with parents (member numbers from 1, 0 for a founder), sex and trait,
// and its nuclear-family records in peeling order ({pivot, father, mother, children...},
// the last pivot negative).
struct Member {
    int father = 0;
    int mother = 0;
    int sex = 1;
    float value = orv::kMissingFloat;
};
struct Pedigree {
    std::vector<Member> members;
    std::vector<std::vector<int>> records;
};

// The arrays as the sample lays them out for the library.
struct Arrays {
    int32_t P = 0, N = 0;
    std::vector<int32_t> ins, ips, icvl, ncv, mmm, iProbStat, luk;
    std::vector<float> dat, tdat;
};

inline Arrays Lay(const std::vector<Pedigree>& peds) {
    Arrays w;
    w.P = static_cast<int32_t>(peds.size());
    w.ins = {w.P};
    w.ips = {w.P};
    w.icvl = {w.P};
    int32_t n = 0, families = 0;
    for (const Pedigree& p : peds) {
        w.ins.push_back(n);
        w.ips.push_back(families);
        w.icvl.push_back(static_cast<int32_t>(w.ncv.size()));
        int32_t founder = 0;
        for (const Member& m : p.members) w.mmm.push_back(m.father == 0 && m.mother == 0 ? ++founder : 0);
        for (const std::vector<int>& r : p.records) {
            w.ncv.push_back(static_cast<int32_t>(r.size()) - 1);
            w.ncv.insert(w.ncv.end(), r.begin(), r.end());
        }
        families += static_cast<int32_t>(p.records.size());
        n += static_cast<int32_t>(p.members.size());
    }
    w.ins.push_back(n);
    w.ips.push_back(families);
    w.icvl.push_back(static_cast<int32_t>(w.ncv.size()));
    w.N = n;
    w.luk.assign(static_cast<size_t>(w.P), 0);
    for (const Pedigree& p : peds)
        for (const Member& m : p.members) {
            w.dat.push_back(m.value);
            w.tdat.push_back(0.0f);
            w.iProbStat.push_back(m.sex);
        }
    w.dat.insert(w.dat.end(), w.dat.begin(), w.dat.end());  // no probands: both halves alike
    w.tdat.insert(w.tdat.end(), w.tdat.begin(), w.tdat.end());
    w.iProbStat.resize(2 * static_cast<size_t>(n), 0);
    return w;
}

// The first n values of v, zeros past its end.
template <class T>
std::vector<T> Copy(const std::vector<T>& v, size_t n) {
    std::vector<T> out(n, T{});
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())), out.begin());
    return out;
}

// A nuclear family: parents 1 (male) and 2, children 3.. with the given trait values.
inline Pedigree Family(const std::vector<float>& traits) {
    Pedigree p;
    for (size_t i = 0; i < traits.size(); ++i) {
        Member m;
        if (i >= 2) {
            m.father = 1;
            m.mother = 2;
        }
        m.sex = (i % 2 == 0) ? 1 : 2;
        m.value = traits[i];
        p.members.push_back(m);
    }
    std::vector<int> rec = {-1, 1, 2};
    for (size_t i = 2; i < traits.size(); ++i) rec.push_back(static_cast<int>(i + 1));
    p.records.push_back(rec);
    return p;
}

struct DocFixture {
    orv::CVesku1Doc doc;
    orv::CModelStaging view;
    Arrays w;

    explicit DocFixture(const std::vector<Pedigree>& peds) {
        w = Lay(peds);
        auto wa = std::make_unique<orv::CWorkArrays>();
        wa->m_nPedigrees = w.P;
        wa->m_nIndividuals = w.N;
        const size_t frame = static_cast<size_t>(w.P) + 2, n = static_cast<size_t>(w.N);
        wa->ins = Copy(w.ins, frame);
        wa->ips = Copy(w.ips, frame);
        wa->icvl = Copy(w.icvl, frame);
        wa->ncv = Copy(w.ncv, static_cast<size_t>(wa->NcvLength()));
        wa->mmm = Copy(w.mmm, n);
        wa->luk = Copy(w.luk, static_cast<size_t>(w.P));
        wa->dat = Copy(w.dat, 2 * n);
        wa->tdat = Copy(w.tdat, 2 * n);
        wa->iProbStat = Copy(w.iProbStat, 2 * n);
        doc.Work_Array = std::move(wa);
        doc.m_nIndividuals = w.N;
        view.doc = &doc;
    }
    orv::CWorkArrays& Work() { return *doc.Work_Array; }
};

// Two families of five and one of four: P = 3, N = 14.
inline std::vector<Pedigree> SmallSample() {
    return {Family({1.2f, 0.4f, 2.1f, 1.7f, 0.2f}), Family({0.1f, -0.3f, 0.5f, 1.1f, 0.9f}),
            Family({2.2f, 1.4f, 1.9f, 2.5f})};
}

}  // namespace optimtest
