// The bi-cross-sectional segregation model (analysis code 8) without its window: one trait
// measured twice, given as two trait columns (two cross-sections). One set of segregation
// parameters serves both measurements, and the self correlation w (row 49) links an
// individual's two values; the run is the library's bivariate model (run type 5). The
// dialog is the segregation dialog with its second trait and covariate lists shown and a
// second private selection for the second cross-section.
//
// The logic is a layer over a segregation dialog: CSegrBiCross<CSegrModel> runs over a
// control map (CSegrBiCrossModel), CSegrBiCross<CSegrModelDlg> is the window's dialog
// (models/ui), and both are the same code.
#pragma once
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/msgbox.h"
#include "models/bivarmodel.h"
#include "models/segrdefaults.h"
#include "models/segrmodel.h"
#include "models/segrrun.h"
#include "models/traitselection.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/staging.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

inline constexpr const char* kMsgSameCrossSection = "The same trait is selected for both cross-sections !";

template <class Base>
class CSegrBiCross : public Base {
public:
    using Base::Base;

    // ---- The second cross-section
    CTraitSelection m_second{this->Doc(), this->C(),
                             TraitSelectionIds{bivar_ids::kSecondTrait, bivar_ids::kSecondCovariate, 0, 0, 0, 0},
                             &CTraitSelection::IsNumeric};

    void ResetViewParameterNames() override {
        Base::ResetViewParameterNames();
        this->m_settings.SetCode(kCodeBiCross);
        this->C().Show(bivar_ids::kSecondTrait, true);
        this->C().Show(bivar_ids::kSecondCovariate, true);
        LayOutCrossSections();
        m_second.MakeWorkArrays();
    }

    int InitSelections() override {
        auto& c = this->C();
        this->m_trait.SelectFirstTrait(this->m_fMissing);
        m_second.FillTraits();
        c.SetCurSel(bivar_ids::kSecondTrait, c.ItemCount(bivar_ids::kSecondTrait) > 1 ? 1 : -1);
        m_second.TakeSelectedTrait();
        m_second.ExcludeUninformative(this->m_fMissing);
        for (CTraitSelection* s : {&this->m_trait, &m_second}) {
            s->m_strCovariate = "none";
            s->FillCovariates(&CTraitSelection::IsInteger);
            c.SetCurSel(s->Ids().covariate, 0);
            s->LoadCovariate(nullptr);
        }
        RecomputeMasks();
        this->ResetModelOptions();
        c.Enable(segr_ids::kMaleDependence, false);
        c.Enable(segr_ids::kFemaleDependence, false);
        SegrWords w = this->m_settings.Segr();
        for (int32_t* word : {&w.covariate, &w.ascertainment, &w.genotypes, &w.assortative, &w.sexEffect,
                              &w.maleDependence, &w.femaleDependence, &w.transmission})
            *word = 0;
        // The second covariate is "None" until a list says otherwise (it is read as a key).
        this->m_settings.Segr().secondCovariate = 0;
        this->SetParameterNames();
        this->ResetRowsOutOfModel();
        this->ComputeTraitStatistics();
        this->SetDefaultParameters(0);
        this->RefreshPanel(kPanelReset | kPanelLoad);
        return 1;
    }

    int RestoreSelections(const ModelSettings& stored) override {
        // The second cross-section from the stored words 15 (trait) and 16 (covariate).
        auto& c = this->C();
        m_second.MakeWorkArrays();
        m_second.FillTraits();
        if (!SelectByKey(bivar_ids::kSecondTrait, stored.Segr().secondTrait))
            c.SetCurSel(bivar_ids::kSecondTrait, c.ItemCount(bivar_ids::kSecondTrait) > 1 ? 1 : -1);
        m_second.TakeSelectedTrait();
        m_second.ExcludeUninformative(this->m_fMissing);
        m_second.FillCovariates(&CTraitSelection::IsInteger);
        const int32_t covKey = stored.Segr().secondCovariate;
        const TraitChar* cov = covKey > 0 ? this->Doc().GetTrait(covKey) : nullptr;
        if (cov == nullptr || !SelectByKey(bivar_ids::kSecondCovariate, covKey)) {
            cov = nullptr;
            c.SetCurSel(bivar_ids::kSecondCovariate, 0);
        }
        m_second.m_strCovariate = cov != nullptr ? cov->m_strName : "none";
        m_second.LoadCovariate(cov);
        this->m_settings.Segr().secondTrait = m_second.m_nTraitKey;
        this->m_settings.Segr().secondCovariate = cov != nullptr ? cov->m_nNumber : 0;
        Base::RestoreSelections(stored);
        // The stored pedigree selection holds for both cross-sections.
        CopyFirstMaskToSecond();
        ShowSampleCounts();
        return 1;
    }

    void ShowSampleCounts() override {
        const CWorkArrays* a = this->m_trait.m_pWork.get();
        if (a == nullptr) return;
        const std::span<const int32_t> mask = a->luk;
        const int32_t k1 = this->m_trait.m_nTraitKey, k2 = m_second.m_nTraitKey;
        auto& c = this->C();
        c.SetControlText(segr_ids::kIncludedPedigrees, FormatCount4(a->CountIncludedPedigrees(mask)));
        c.SetControlText(segr_ids::kMaskedPedigrees, FormatCount4(a->CountMaskedPedigrees(mask)));
        int32_t bothIn = 0, bothOut = 0;
        for (int32_t k = 0; k < a->m_nPedigrees; ++k) {
            const int32_t n = std::max(this->Doc().CountMeasured(k, k1, k2), 0);
            (static_cast<size_t>(k) < mask.size() && mask[static_cast<size_t>(k)] != 0 ? bothOut : bothIn) += n;
        }
        c.SetControlText(segr_ids::kIncludedIndividuals,
                         FormatTripleCount(a->CountMeasuredIncluded(this->Doc(), k1, mask),
                                           a->CountMeasuredIncluded(this->Doc(), k2, mask), bothIn));
        c.SetControlText(segr_ids::kMaskedIndividuals,
                         FormatTripleCount(a->CountMeasuredMasked(this->Doc(), k1, mask),
                                           a->CountMeasuredMasked(this->Doc(), k2, mask), bothOut));
    }

    void OnTraitChanged() override {
        if (this->C().GetCurSel(segr_ids::kTrait) < 0) return;
        this->m_trait.TakeSelectedTrait();
        CrossSectionChanged(this->m_trait, this->m_settings.Segr().covariate);
    }

    void OnSecondTraitChanged() {
        if (this->C().GetCurSel(bivar_ids::kSecondTrait) < 0) return;
        m_second.TakeSelectedTrait();
        CrossSectionChanged(m_second, this->m_settings.Segr().secondCovariate);
    }

    void OnCovariateChanged() override { CovariateChanged(this->m_trait, this->m_settings.Segr().covariate); }
    void OnSecondCovariateChanged() { CovariateChanged(m_second, this->m_settings.Segr().secondCovariate); }

    // Pooled over both cross-sections: every member of a pedigree the first mask includes
    // gives each of its two values that is measured.
    void ComputeTraitStatistics() override {
        const CWorkArrays* a = this->m_trait.m_pWork.get();
        const CWorkArrays* b = m_second.m_pWork.get();
        if (a == nullptr || b == nullptr) return;
        std::vector<float> values;
        const int32_t P = a->ins.empty() ? 0 : std::min(a->ins[0], a->m_nPedigrees);
        for (int32_t k = 0; k < P; ++k) {
            if (static_cast<size_t>(k) < a->luk.size() && a->luk[static_cast<size_t>(k)] != 0) continue;
            if (static_cast<size_t>(k + 2) >= a->ins.size()) break;
            const int32_t last =
                std::min({a->ins[k + 2], a->m_nIndividuals, static_cast<int32_t>(a->dat.size()),
                          static_cast<int32_t>(b->dat.size())});
            for (int32_t i = std::max(0, a->ins[k + 1]); i < last; ++i) {
                values.push_back(a->dat[static_cast<size_t>(i)]);
                values.push_back(b->dat[static_cast<size_t>(i)]);
            }
        }
        this->m_stats = orv::ComputeTraitStatistics(values);
    }

    // The segregation defaults into the dialog's own rows only; the covariate record pooled
    // over both cross-sections when both have a covariate.
    void SetDefaultParameters(int mode) override {
        DefaultInputs in;
        in.trait = this->m_stats;
        in.settings = &this->m_settings;
        in.transmissionEqual = this->C().GetCurSel(segr_ids::kTransmission) == 1;
        CovariateStats cs = NoCovariateStats();
        CWorkArrays* a = this->m_trait.m_pWork.get();
        CWorkArrays* b = m_second.m_pWork.get();
        const ConstSegrWords g = std::as_const(this->m_settings).Segr();
        if (g.covariate > 0 && g.secondCovariate > 0 && a != nullptr && b != nullptr) {
            const size_t n = static_cast<size_t>(std::max(a->m_nIndividuals, 0));
            if (a->dat.size() >= n && a->tdat.size() >= n && b->dat.size() >= n && b->tdat.size() >= n &&
                a->iProbStat.size() >= n) {
                std::vector<float> trait(a->dat.begin(), a->dat.begin() + static_cast<long>(n));
                trait.insert(trait.end(), b->dat.begin(), b->dat.begin() + static_cast<long>(n));
                std::vector<float> covariate(a->tdat.begin(), a->tdat.begin() + static_cast<long>(n));
                covariate.insert(covariate.end(), b->tdat.begin(), b->tdat.begin() + static_cast<long>(n));
                std::vector<int32_t> sexes(a->iProbStat.begin(), a->iProbStat.begin() + static_cast<long>(n));
                sexes.insert(sexes.end(), sexes.begin(), sexes.end());
                cs = ComputeCovariateStats(trait, covariate, sexes);
            }
        }
        in.covariate = cs;
        orv::SetDefaultParameters(mode, in, this->m_rows.data(), nullptr);
        if (a != nullptr) a->m_covariateStats = cs;
        if (b != nullptr) b->m_covariateStats = cs;
    }

    void OnPedigreeList() override {
        this->Staging().traitKey = this->m_trait.m_nTraitKey;
        this->RunPedigreeSelection();
        ShowSampleCounts();
        CopyFirstMaskToSecond();
    }

    void OnSave() override {
        if (this->m_trait.m_nTraitKey == m_second.m_nTraitKey) {
            MessageBox(CBivarRunModel::kMsgSameTrait, std::string(), MB_OK);
            return;
        }
        // Save in Table reads the second cross-section from the panel's words 15 and 16.
        this->m_settings = CompletedSettings();
        this->RefreshPanel(kPanelSettings);
        Base::OnSave();
    }

    // The description of the model from the panel's optimiser; without one (no run yet,
    // or the serial analysis's Add), an optimiser prepared from the rows as Save does.
    std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name, CComputeModel* serial) override {
        CParamTable* panel = this->m_pPanel;
        if (panel == nullptr) return nullptr;
        // A serial model keeps the second measurement's options, as Save does (the serial
        // run reads its sex effect from word 12).
        if (serial != nullptr) {
            this->m_settings = CompletedSettings();
            this->RefreshPanel(kPanelSettings);
        }
        if (!panel->m_pOptim) {
            panel->SetSettings(CompletedSettings());
            panel->StoreParameters();
            auto optim = std::make_shared<COptim>();
            if (!optim->InitFromView(&this->Staging())) return nullptr;
            RunInputs in = FirstInputs();
            AddSecondInputs(in);
            optim->SetInputs(std::move(in));
            optim->SetParameters(panel->m_settings);
            optim->SetModel(panel->m_settings, nullptr, nullptr, kRunBivariate, nullptr);
            panel->m_pOptim = std::move(optim);
        }
        COptim& o = *panel->m_pOptim;
        // The serial model records the estimated slots of the two-trait layout.
        if (serial != nullptr) {
            std::vector<int32_t> serialSlots;
            for (int s = 0; s < kSlots60; ++s)
                if (o.m_estimate[static_cast<size_t>(s)] == 1) serialSlots.push_back(s);
            SetSerialSlots(*serial, serialSlots);
        }
        CWorkArrays* work = this->m_trait.m_pWork.get();
        ModelSettings* settings = &this->m_settings;
        ParamRow* rows = panel->m_rows.data();
        ::CovariateStats* covariates = work != nullptr ? &work->m_covariateStats : nullptr;
        int32_t* mask = work != nullptr ? work->luk.data() : nullptr;
        int32_t pedigrees = static_cast<int32_t>(this->Doc().sampleList.size());
        // After a run the variant is the model that run fitted, whatever the window shows now.
        if (auto* fitted = this->Fitted(); fitted != nullptr && serial == nullptr) {
            settings = &fitted->settings;
            rows = fitted->rows.data();
            covariates = &fitted->covariateStats;
            mask = fitted->mask.empty() ? nullptr : fitted->mask.data();
            pedigrees = std::min(pedigrees, static_cast<int32_t>(fitted->mask.size()));
        }
        auto d = DescribeSegrModel(name, o, true, settings, covariates, rows, mask, pedigrees);
        d->nStdErrors = 0;
        d->stdErrors = nullptr;
        d->nParams60 = kSlots60;
        d->fromRun = o.m_lnL <= -1e-10 ? 1 : 0;
        return d;
    }

    // The settings of a run: words 11 to 14 repeat the options for the second measurement
    // and word 15 names it.
    ModelSettings CompletedSettings() const {
        ModelSettings s = this->m_settings;
        const SegrWords first = s.Segr();
        BivarWords second = s.Bivar();
        second.assortative2 = first.assortative;
        second.sexEffect2 = first.sexEffect;
        second.maleDependence2 = first.maleDependence;
        second.femaleDependence2 = first.femaleDependence;
        s.Segr().secondTrait = m_second.m_nTraitKey;
        if (s.Segr().secondCovariate < 0) s.Segr().secondCovariate = 0;
        return s;
    }

protected:
    // The window moves its controls to show both cross-sections (nothing without one).
    virtual void LayOutCrossSections() {}

    std::optional<std::string> RunRefusal() override {
        return BivariateAscertainmentRefusal(this->m_settings.Segr().ascertainment, this->m_settings.Segr().genotypes);
    }

    bool BuildRunInputs(RunInputs& in) override {
        std::optional<std::string> refusal;
        if (this->m_trait.m_nTraitKey == m_second.m_nTraitKey) {
            refusal = kMsgSameCrossSection;
        } else {
            const CWorkArrays& a = *this->m_trait.m_pWork;
            const CWorkArrays* b = m_second.m_pWork.get();
            const size_t n = static_cast<size_t>(std::max(a.m_nIndividuals, 0));
            const std::span<const float> x(a.dat.data(), std::min(n, a.dat.size()));
            const std::span<const float> y = b != nullptr ? std::span<const float>(b->dat.data(), std::min(n, b->dat.size()))
                                                          : std::span<const float>();
            refusal = CheckTraitPair(x, y, this->m_trait.m_strTrait, m_second.m_strTrait, kBiCrossChecks);
        }
        if (refusal) {
            // These messages carry the program's title.
            MessageBox(*refusal, std::string(), MB_OK);
            return false;
        }
        if (!Base::BuildRunInputs(in)) return false;
        AddSecondInputs(in);
        this->m_settings = CompletedSettings();
        this->m_pPanel->m_nRunType = kRunBivariate;
        return true;
    }

private:
    bool SelectByKey(int id, int32_t key) {
        auto& c = this->C();
        for (int i = 0; i < c.ItemCount(id); ++i)
            if (c.ItemData(id, i) == key) {
                c.SetCurSel(id, i);
                return true;
            }
        return false;
    }

    void CopyFirstMaskToSecond() {
        const CWorkArrays* a = this->m_trait.m_pWork.get();
        CWorkArrays* b = m_second.m_pWork.get();
        if (a == nullptr || b == nullptr) return;
        b->luk = a->luk;
    }

    // Each cross-section's own pairs and exclusions; a pedigree is left out of both exactly
    // when neither cross-section can use it.
    void RecomputeMasks() {
        for (CTraitSelection* s : {&this->m_trait, &m_second}) {
            s->ExcludeUninformative(this->m_fMissing);
            s->MaskPedigreesWithoutPairs();
        }
        CWorkArrays* a = this->m_trait.m_pWork.get();
        CWorkArrays* b = m_second.m_pWork.get();
        if (a != nullptr && b != nullptr) {
            const size_t P = std::min(a->luk.size(), b->luk.size());
            for (size_t i = 0; i < P; ++i) {
                if (a->luk[i] == 0)
                    b->luk[i] = 0;
                else if (b->luk[i] == 0)
                    a->luk[i] = 0;
            }
        }
        ShowSampleCounts();
    }

    // A new trait in one cross-section: its covariate goes, the masks are made again and
    // the model starts from its defaults.
    void CrossSectionChanged(CTraitSelection& s, int32_t& covariateWord) {
        s.ExcludeUninformative(this->m_fMissing);
        RecomputeMasks();
        s.m_strCovariate = "none";
        this->C().SetCurSel(s.Ids().covariate, 0);
        covariateWord = 0;
        s.LoadCovariate(nullptr);
        this->C().Enable(segr_ids::kMaleDependence, false);
        this->C().Enable(segr_ids::kFemaleDependence, false);
        this->ResetModelOptions();
        this->SetParameterNames();
        this->ResetRowsOutOfModel();
        this->ComputeTraitStatistics();
        this->SetDefaultParameters(0);
        this->RefreshPanel(kPanelReset | kPanelLoad | kPanelShow);
    }

    void CovariateChanged(CTraitSelection& s, int32_t& word) {
        s.LoadTraitVector(s.m_nTraitKey);
        word = static_cast<int32_t>(this->C().SelectedData(s.Ids().covariate, 0));
        this->ResetModelOptions();
        const TraitChar* cov = word > 0 ? this->Doc().GetTrait(word) : nullptr;
        if (cov != nullptr) {
            this->C().Enable(segr_ids::kMaleDependence, true);
            s.m_strCovariate = cov->m_strName;
            s.LoadCovariate(cov);
        } else {
            word = 0;
            s.m_strCovariate = "none";
            this->C().Enable(segr_ids::kMaleDependence, false);
            this->C().Enable(segr_ids::kFemaleDependence, false);
            s.LoadCovariate(nullptr);
        }
        this->ResetRowsOutOfModel();
        this->SetParameterNames();
        this->ComputeTraitStatistics();
        this->SetDefaultParameters(0);
        this->RefreshPanel(kPanelLoad | kPanelShow);
    }

    RunInputs FirstInputs() const {
        const CWorkArrays& a = *this->m_trait.m_pWork;
        RunInputs in;
        in.trait = a.dat;
        in.covariate = a.tdat;
        in.probands = a.iProbStat;
        in.mask = a.luk;
        in.covariateStats = a.m_covariateStats;
        return in;
    }

    void AddSecondInputs(RunInputs& in) const {
        const CWorkArrays* b = m_second.m_pWork.get();
        if (b == nullptr) return;
        in.trait2 = b->dat;
        in.covariate2 = b->tdat;
        in.covariateStats2 = b->m_covariateStats;
        if (m_second.m_strCovariate == "none") {
            std::fill(std::begin(in.covariateStats2.freq), std::end(in.covariateStats2.freq), 0.0f);
            in.covariateStats2.freq[0] = 1.0f;
        }
    }
};

class CSegrBiCrossModel : public CSegrBiCross<CSegrModel> {
public:
    using CSegrBiCross<CSegrModel>::CSegrBiCross;
};

}  // namespace orv
