// What the variance-component end-to-end tests build of their own to call the library
// directly: the 60-slot parameter set of a panel's rows, the relative pairs of the test
// kit's classifier and the library's settings record.
#pragma once
#include <array>
#include <map>
#include <vector>

#include "direct_sample.h"
#include "kit/varcomp_kit.h"
#include "library/interface/vesku_dll.h"
#include "optim/paramtable.h"
#include "optim/records.h"

namespace orv_apptest {

// The 60-slot parameter set of the panel's rows 50 to 106 as they stand when Run is
// pressed: each row's numbers in its slot, its estimate flag, its link as a slot, a fixed
// row marked. The quasi model never estimates its slots 37 to 43 (affection level and
// the shared-variance proportions are the run's constants).
struct VcParameters {
    std::array<double, 60> values{}, steps{}, upper{}, lower{};
    std::array<int32_t, 60> estimate{}, links{};
    std::array<char, 60> marks{};
};

inline VcParameters FromPanel(const orv::CParamTable& panel, int32_t code) {
    VcParameters p;
    p.links.fill(-1);
    p.marks.fill(' ');
    for (int s = 0; s <= 56; ++s) {
        const orv::ParamRow& r = panel.m_rows[static_cast<size_t>(50 + s)];
        p.values[s] = r.value;
        p.steps[s] = r.step;
        p.upper[s] = r.upper;
        p.lower[s] = r.lower;
        p.estimate[s] = r.estimate;
        p.links[s] = r.link > 0 ? r.link - 50 : r.link;
        if (code == 15 && s >= 37 && s <= 43) p.estimate[s] = 0;
        if (p.estimate[s] == 0) p.marks[s] = '*';
    }
    return p;
}

// The relative pairs of the document's pedigrees as the kit classifies them from the parent
// links (no twins): members by their position within the pedigree.
inline kit::RelativePairTables KitPairs(const orv::CVesku1Doc& doc, const DirectSample& s) {
    kit::VcSample vc;
    for (int32_t k = 0; k < s.P; ++k) {
        const int32_t first = s.ins[static_cast<size_t>(k) + 1], end = s.ins[static_cast<size_t>(k) + 2];
        std::map<int32_t, int> position;  // member number -> 1-based position
        for (int32_t i = first; i < end; ++i) position[doc.indList[i]->GetMemberNumber()] = i - first + 1;
        kit::Pedigree ped;
        for (int32_t i = first; i < end; ++i) {
            const orv::CObInd& ind = *doc.indList[i];
            kit::Member m;
            m.father = ind.GetFatherNumber() != 0 ? position[ind.GetFatherNumber()] : 0;
            m.mother = ind.GetMotherNumber() != 0 ? position[ind.GetMotherNumber()] : 0;
            m.sex = ind.GetSex();
            ped.members.push_back(m);
        }
        vc.Add(std::move(ped));
    }
    return kit::MakeRelativePairTables(vc);
}

// The library's settings record of the dialog's sixteen words, word by word.
inline ::ModelSettings LibrarySettings(const orv::ModelSettings& w) {
    ::ModelSettings m{};
    int32_t* fields[16] = {&m.covariateMatrix, &m.ascertainment,  &m.genotypeDistribution, &m.assortativeMating,
                           &m.sexEffect,       &m.covariateTypeMale, &m.covariateTypeFemale, &m.transmissionCode,
                           &m.modelCode,       &m.modelRows,      &m.modelOption1,         &m.modelOption2,
                           &m.modelOption3,    &m.modelOption4,   &m.word15,               &m.word16};
    for (int i = 0; i < 16; ++i) *fields[i] = w.W(i + 1);
    return m;
}

}  // namespace orv_apptest
