// A model-based linkage session over a control map on the shared families: the trait Len,
// the markers M2 (two alleles), M3 (three), M6 (six, never offered) and the text trait
// Colour, with a segregation model of Len staged as a results table's "Model based" stages
// it (the segregation dialog's rows stored by its panel, the settings and names staged).
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "models/linkagemodel.h"
#include "models/segrmodel.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "stats/kernel.h"
#include "tests/sample/smp_fixture.h"

namespace linktest {

using namespace orv;

constexpr float R = kMissingFloat;

// Rows: S1 S2 | A1 A2 A3 A4 A5 A6 A7(3x5) A8(6x4) | b1 b2 b3. Pedigree B is untyped for M2.
inline const std::vector<std::string> kM2 = {"1/1", "", "1/2", "2/2", "1/2", "1/2", "1/1", "",
                                             "1/1", "2/2", "",    "",    ""};
inline const std::vector<std::string> kM3 = {"", "", "1/3", "2/2", "1/2", "2/3", "1/1", "3/3",
                                             "1/1", "2/3", "1/3", "3/3", "1/3"};

// Allele frequencies counted here: each typed member's two alleles over the typed members
// of the pedigrees (the single individuals S1, S2 belong to no pedigree of the analysis but
// are members of the sample, so they count as well).
inline std::vector<double> CountFrequencies(const std::vector<std::string>& types, int alleles) {
    std::vector<double> count(static_cast<size_t>(alleles), 0.0);
    int typed = 0;
    for (const std::string& g : types) {
        if (g.empty()) continue;
        ++typed;
        count[static_cast<size_t>(g[0] - '1')] += 1;
        count[static_cast<size_t>(g[2] - '1')] += 1;
    }
    for (double& c : count) c /= 2.0 * typed;
    return count;
}

class LinkageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseKernel();
        smptest::MakeFamilies(doc);
        smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {R, R, 8, 12, 9, 11, 10, R, 7, 13, 10, 14, 6}, R);
        m2 = MakeMarker(2, "M2", kM2);
        m3 = MakeMarker(3, "M3", kM3);
        m6 = MakeMarker(6, "M6", {});
        staging.doc = &doc;
    }
    void TearDown() override {
        if (model) model->OnDestroy();
        ReleaseKernel();
        g_nMarkerScanState.store(0);
        g_bMaximizing.store(0);
        while (g_evLinkageRunDone.WaitFor(std::chrono::milliseconds(0))) {
        }
    }
    TraitChar* MakeMarker(int alleles, const std::string& name, const std::vector<std::string>& types) {
        TraitChar* m = doc.MakeMarkerTrait(alleles, name);
        if (m == nullptr) return nullptr;
        int32_t* column = doc.ptextmas[static_cast<size_t>(m->m_nSlot)].get();
        for (size_t i = 0; i < types.size(); ++i) column[i] = types[i].empty() ? 0 : m->Phenotypes->GetCode(types[i]);
        return m;
    }
    // Stages a segregation model of Len with genotypic-distribution word genotypes.
    void StageSegregation(int32_t genotypes = 0) {
        CControlMap segrControls;
        CParamTable segrPanel;
        CSegrModel segr(doc, staging, segrControls);
        segr.AttachPanel(&segrPanel);
        segr.InitModel();
        segr.m_settings.Segr().genotypes = genotypes;
        segr.RefreshPanel(kPanelLoad | kPanelShow);
        segrPanel.StoreParameters();
        segr.OnDestroy();
        staging.settings = segr.m_settings;
        staging.traitName = "Len";
        staging.covariateName = "none";
        staging.variantLoaded = 1;
    }
    // The linkage session, initialised.
    bool Open(int32_t genotypes = 0) {
        StageSegregation(genotypes);
        model = std::make_unique<CLinkageModel>(doc, staging, controls);
        model->AttachPanel(&panel);
        return model->InitModel();
    }
    std::vector<std::string> Items(int id) const {
        std::vector<std::string> v;
        for (int i = 0; i < controls.ItemCount(id); ++i) v.push_back(controls.ItemText(id, i));
        return v;
    }
    void Choose(int id, int index, void (CLinkageModel::*handler)()) {
        controls.SetCurSel(id, index);
        (model.get()->*handler)();
    }

    CVesku1Doc doc;
    CModelStaging staging;
    CControlMap controls;
    CParamTable panel;
    MessageBoxRecorder boxes;
    std::unique_ptr<CLinkageModel> model;
    TraitChar* m2 = nullptr;
    TraitChar* m3 = nullptr;
    TraitChar* m6 = nullptr;
};

// The suite of the dialog's logic (its row tables share it).
class LinkageModel : public LinkageFixture {};

}  // namespace linktest
