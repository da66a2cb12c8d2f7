// Small documents for the optimiser's tests: a Sample document whose work arrays are laid
// out from pedigrees written by hand (the library tests' builder), with a staging record
// that plays the sample view.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "optim/staging.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "tests/library/kit/simulate_sample.h"

namespace optimtest {

template <class T>
T* NewCopy(const std::vector<T>& v, size_t n) {
    T* p = new T[std::max<size_t>(n, 1)]();
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())), p);
    return p;
}

// A nuclear family: parents 1 (male) and 2, children 3.. with the given trait values.
inline segsim::Pedigree Family(const std::vector<float>& traits) {
    segsim::Pedigree p;
    for (size_t i = 0; i < traits.size(); ++i) {
        segsim::Member m;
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
    segsim::WorkArrays w;

    explicit DocFixture(const std::vector<segsim::Pedigree>& peds) {
        w = segsim::BuildWorkArrays(peds);
        auto wa = std::make_unique<orv::CWorkArrays>();
        wa->m_pDoc = &doc;
        wa->m_nPedigrees = w.P;
        wa->m_nIndividuals = w.N;
        const size_t frame = static_cast<size_t>(w.P) + 2, n = static_cast<size_t>(w.N);
        wa->ins = NewCopy(w.ins, frame);
        wa->ips = NewCopy(w.ips, frame);
        wa->icvl = NewCopy(w.icvl, frame);
        wa->ncv = NewCopy(w.ncv, static_cast<size_t>(wa->NcvLength()));
        wa->mmm = NewCopy(w.mmm, n);
        wa->luk = NewCopy(w.luk, static_cast<size_t>(w.P));
        wa->dat = NewCopy(w.dat, 2 * n);
        wa->tdat = NewCopy(w.tdat, 2 * n);
        wa->iProbStat = NewCopy(w.iProbStat, 2 * n);
        doc.Work_Array = std::move(wa);
        doc.m_nIndividuals = w.N;
        view.doc = &doc;
    }
    orv::CWorkArrays& Work() { return *doc.Work_Array; }
};

// Two families of five and one of four: P = 3, N = 14.
inline std::vector<segsim::Pedigree> SmallSample() {
    return {Family({1.2f, 0.4f, 2.1f, 1.7f, 0.2f}), Family({0.1f, -0.3f, 0.5f, 1.1f, 0.9f}),
            Family({2.2f, 1.4f, 1.9f, 2.5f})};
}

}  // namespace optimtest
