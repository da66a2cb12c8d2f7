// Small documents for the optimiser's tests: a Sample document whose work arrays are laid
// out by the library kit from pedigrees written by hand, with a staging record that plays
// the sample view.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "kit/sample.h"
#include "optim/staging.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace optimtest {

// The pedigrees and the arrays the sample lays out from them are the library kit's.
using Pedigree = kit::Pedigree;
using Arrays = kit::Sample;

// The first n values of v, zeros past its end.
template <class T>
std::vector<T> Copy(const std::vector<T>& v, size_t n) {
    std::vector<T> out(n, T{});
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())), out.begin());
    return out;
}

// A nuclear family: parents 1 (male) and 2, children 3.. with the given trait values,
// the children's sexes alternating from male.
inline Pedigree Family(const std::vector<float>& traits) {
    Pedigree p = kit::NuclearFamily(static_cast<int>(traits.size()) - 2);
    for (size_t i = 0; i < traits.size(); ++i) {
        p.members[i].sex = (i % 2 == 0) ? 1 : 2;
        p.members[i].value = traits[i];
    }
    return p;
}

struct DocFixture {
    orv::CVesku1Doc doc;
    orv::CModelStaging view;
    Arrays w;

    explicit DocFixture(const std::vector<Pedigree>& peds) {
        w = kit::BuildSample(peds);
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
