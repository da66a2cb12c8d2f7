// Variance-component runs of the library called directly by a test on arrays it builds from
// the document (direct_sample.h), to compare a window's run with: the panel's parameter set
// as Run takes it, the relative pairs of the kit's classifier, the library's settings record
// and one VarianceComponent call.
#pragma once
#include <array>
#include <cstdint>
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

// The document's pedigrees for the kit's pair classifier and density (no twins): members by
// their position within the pedigree, and the pedigrees the run leaves out excluded.
inline kit::VcSample KitSample(const orv::CVesku1Doc& doc, const DirectSample& s) {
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
        ped.excluded = s.luk[static_cast<size_t>(k)] != 0;
        vc.Add(std::move(ped));
    }
    return vc;
}

// The relative pairs of the document's pedigrees as the kit classifies them from the parent
// links (the classifier lists the pairs of every pedigree, excluded or not).
inline kit::RelativePairTables KitPairs(const orv::CVesku1Doc& doc, const DirectSample& s) {
    return kit::MakeRelativePairTables(KitSample(doc, s));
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

// One VarianceComponent call on the test's own arrays: the setters in the optimiser's order,
// then the export. covariates: the multiple covariates' per-individual block (or empty);
// adjusted: where the adjusted trait goes (or null).
struct DirectRun {
    int32_t result = -1;
    int32_t status = 0;
    double lnL = 0.0;
    VcParameters p;
    // The values of the library's last progress report (what a window shows; the quasi
    // model reports its proportions as variances).
    std::vector<double> reported;
    static void Progress(void* user, double* values, double*, double, int32_t, int32_t*) {
        static_cast<DirectRun*>(user)->reported.assign(values, values + 60);
    }
};

// The setters of a variance-component run on the test's own arrays, in the optimiser's
// order: the sample (out: the per-individual float array, or null), the parameter set p (its
// 30-slot numbers for the bivariate runs are its first 30), the words, no covariate.
inline void RegisterDirect(DirectSample& s, VcParameters& p, const orv::ModelSettings& words, float* out) {
    static ::VarianceDecomposition decomposition{};
    getBuf16(s.ins.data(), s.dat.data(), s.ips.data(), s.icvl.data(), s.ncv.data(), s.mmm.data(), s.tdat.data(),
             s.probStat.data(), s.luk.data(), 1e8f, out, &decomposition);
    getOptpar(p.values.data(), p.steps.data(), p.upper.data(), p.lower.data(), p.estimate.data(), p.marks.data(),
              p.links.data(), 1e-6f, 0.5f, 1e-21f);
    const ::ModelSettings m = LibrarySettings(words);
    getModel(&m);
    float centring[6] = {};
    float freq[100] = {1.0f};
    getCovpar(0, 0, 0, 0, centring, freq);
}

inline DirectRun CallVarianceComponent(DirectSample& s, VcParameters start, const orv::ModelSettings& words,
                                kit::RelativePairTables& pairs, std::vector<float>* covariates, float* adjusted) {
    DirectRun run;
    run.p = start;
    RegisterDirect(s, run.p, words, covariates != nullptr ? covariates->data() : nullptr);
    std::vector<int32_t> twins(static_cast<size_t>(s.N), 0);
    const int32_t n = words.Code() == 15 ? 45 : 37;
    run.result = VarianceComponent(n, 400, 0, &DirectRun::Progress, &run, &run.status, &run.lnL, pairs.counts.data(),
                                   pairs.pointers.data(), twins.data(), adjusted);
    return run;
}

}  // namespace orv_apptest
