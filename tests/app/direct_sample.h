// The library's view of the document's sample for one trait without covariate, built by a
// test from the document itself (not from the program's work arrays of a model window), so
// a window's run can be compared with the library called directly on it.
#pragma once
#include <cstdint>
#include <vector>

#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv_apptest {

// The arrays of the document's sample for one trait without covariate, built here: the
// pedigree structure of the document, the trait column in both halves (the second without
// probands), a zero covariate, sexes and probands, and the pedigrees with fewer than two
// measured members left out.
struct DirectSample {
    std::vector<int32_t> ins, ips, icvl, ncv, mmm, probStat, luk;
    std::vector<float> dat, tdat;
    int32_t P = 0, N = 0;
};

inline DirectSample BuildSample(const orv::CVesku1Doc& doc, const orv::TraitChar& trait) {
    DirectSample s;
    const orv::CWorkArrays& w = *doc.Work_Array;
    s.P = w.m_nPedigrees;
    s.N = w.m_nIndividuals;
    s.ins = w.ins;
    s.ips = w.ips;
    s.icvl = w.icvl;
    s.ncv = w.ncv;
    s.mmm = w.mmm;
    s.dat.assign(2 * static_cast<size_t>(s.N), 1e8f);
    s.tdat.assign(2 * static_cast<size_t>(s.N), 0.0f);
    s.probStat.assign(2 * static_cast<size_t>(s.N), 0);
    for (int32_t i = 0; i < s.N; ++i) {
        float v = 1e8f;
        if (trait.m_nType == orv::TraitChar::kReal) v = doc.pxmas[trait.m_nSlot][i];
        if (trait.m_nType == orv::TraitChar::kInteger && doc.pmas[trait.m_nSlot][i] < 99999999)
            v = static_cast<float>(doc.pmas[trait.m_nSlot][i]);
        s.dat[i] = v;
        s.probStat[i] = doc.indList[i]->GetSex();
        s.probStat[s.N + i] = doc.indList[i]->GetProband();
        s.dat[s.N + i] = s.probStat[s.N + i] > 1 ? 1e8f : v;
    }
    for (int32_t k = 0; k < s.P; ++k) {
        std::vector<int32_t> measured;
        for (int32_t i = s.ins[k + 1]; i < s.ins[k + 2]; ++i)
            if (s.dat[i] < 1e8f) measured.push_back(i);
        bool out = measured.size() < 2;
        if (measured.size() == 2) {
            // Two measured spouses (parents of one member, not sibs) tell nothing either.
            const orv::CObInd& a = *doc.indList[measured[0]];
            const orv::CObInd& b = *doc.indList[measured[1]];
            const bool sibs = a.GetFatherNumber() != 0 && a.GetFatherNumber() == b.GetFatherNumber();
            for (int32_t i = s.ins[k + 1]; i < s.ins[k + 2] && !sibs; ++i) {
                const int32_t f = doc.indList[i]->GetFatherNumber(), m = doc.indList[i]->GetMotherNumber();
                if (f != 0 && ((f == a.GetMemberNumber() && m == b.GetMemberNumber()) ||
                               (f == b.GetMemberNumber() && m == a.GetMemberNumber())))
                    out = true;
            }
        }
        s.luk.push_back(out ? 1 : 0);
    }
    return s;
}

}  // namespace orv_apptest
