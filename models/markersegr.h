// The marker segregation model's logic (template 130 as the marker segregation window uses
// it): a segregation analysis of the trait whose major locus is a marker of the sample,
// reduced to the two allele groups "A" and "a". On top of the segregation model: the marker
// list with its Factorize Marker button, the option list 1054 relabelled "Exclusion"
// (analysis code 7 or 2), the list 1062 relabelled "Twins ID" (an integer trait of twin-pair
// codes, settings word 13), the check of the factorised marker before every run and run
// type 16 with standard errors.
//
// One logic over two bases: CMarkerSegrT<CSegrModel> runs over a control map without a
// screen (CMarkerSegrModel), CMarkerSegrT<CSegrModelDlg> is the window's dialog. What only
// a window can do (the allele-group dialog, the error preview) goes through two hooks.
#pragma once
#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/msgbox.h"
#include "models/markerfactor.h"
#include "models/segrmodel.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/analysismodels.h"

namespace orv {

// Label ids of template 130 that the marker dialog relabels or lays out.
namespace marseg_ids {
inline constexpr int kTraitLabel = 1170;
inline constexpr int kCovariateLabel = 1169;
using segr_ids::kMarkerLabel;
inline constexpr int kExclusionLabel = 1274;  // "Ascertainment Correction" in the segregation window
inline constexpr int kTwinsLabel = 1174;      // "Transmission Probabilities" there
}  // namespace marseg_ids

// What the allele-group dialog is given and gives back.
struct FactorizeRequest {
    FactorGroups groups{};
    std::array<std::string, kFactorGroupSize> names;  // by allele code
    int count = 0;                                    // alleles named
};

inline constexpr const char* kMsgNoTwinPairs =
    "The number of measured twins pairs is zero! Check the trait selected as TwinsID.";

template <class Base>
class CMarkerSegrT : public Base, public IFactorGroupsOwner {
public:
    template <class... Args>
    explicit CMarkerSegrT(Args&&... args) : Base(std::forward<Args>(args)...) {
        this->m_settings.SetCode(kCodeMarkerSegregation7);
    }
    ~CMarkerSegrT() override { m_check.Release(); }

    // ---- Set-up: after the segregation model's initialisation (InitModel).
    void InitMarker();

    // ---- The operations of the segregation model that the marker model replaces
    void SetParameterNames() override;
    void ResetModelOptions() override;
    void OnTraitChanged() override;
    void OnTransmissionChanged() override;  // list 1062: the twins trait
    void OnAscertainmentChanged() override;  // list 1054: "Exclusion"
    void OnMarkerChanged() override;
    void OnFactorizeMarker() override;
    void OnDestroy() override;
    std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name, CComputeModel* serial) override;

    // ---- Its own
    void SetDefaultFactorization();
    // The check of the factorised marker; checkFailed tells its outcome.
    void CheckMarker();
    // The twin codes of the chosen twins trait; the number of measured twin pairs.
    int32_t BuildTwinCodes();
    void SetFactorGroups(const FactorGroups& groups) override { factorGroups = groups; }
    // The trait leaves the marker and twins lists; the chosen marker or twins trait is
    // replaced by the first marker left (none: Run and Factorize Marker do nothing), "None".
    void OnSampleTraitDeleted(const TraitChar& trait) override;
    int32_t TwinsKey() const { return std::as_const(this->m_settings).Segr().mode; }

    // ---- What a window does (hooks a test may set; the dialog overrides)
    // Runs the allele-group dialog; true on OK with the request's groups changed.
    virtual bool RunFactorizeDialog(FactorizeRequest& request) { return m_runFactorize ? m_runFactorize(request) : false; }
    // Shows the error report of the factorised marker; true when the view keeps the error lists.
    virtual bool PreviewMarkerErrors(const TraitChar& factorised) { return m_preview ? m_preview(factorised) : false; }
    std::function<bool(FactorizeRequest&)> m_runFactorize;
    std::function<bool(const TraitChar&)> m_preview;

    // ---- Members
    TraitChar* markerTrait = nullptr;  // the chosen marker; not owned
    int32_t checkFailed = 0;
    FactorGroups factorGroups{};
    std::array<int32_t, kMaxFactorGenotypeCode + 1> genotypeFactor{};
    std::vector<int32_t> twinCodes;
    CFactorisedMarkerCheck m_check;
    // The chosen marker does not fit the stored tables (Run and Factorize Marker disabled).
    bool m_bMarkerRefused = false;

protected:
    bool CanRun() const override { return Base::CanRun() && markerTrait != nullptr && !m_bMarkerRefused; }
    bool BuildRunInputs(RunInputs& inputs) override;
    void OnRunFinished() override { m_check.Release(); }
    // The run's marker groups go with the fitted model: another marker or grouping chosen
    // before Save is the next run's.
    void KeepFittedSelection(CModelSession::FittedModel& fitted) const override {
        Base::KeepFittedSelection(fitted);
        fitted.markerTable.assign(factorGroups.begin(), factorGroups.end());
        fitted.markerList.assign(static_cast<size_t>(kMaxFactorGenotypeCode + 1), 0);
        if (markerTrait != nullptr) {
            const std::vector<int32_t> f = FactorCodes(*markerTrait, factorGroups, kMaxFactorGenotypeCode + 1);
            std::copy(f.begin(), f.begin() + static_cast<long>(std::min(f.size(), fitted.markerList.size())),
                      fitted.markerList.begin());
        }
    }
    bool TransmissionEqual() const override { return this->m_settings.Code() != kCodeMarkerSegregation7; }
    void MaskUntypedPedigrees();
};

using CMarkerSegrModel = CMarkerSegrT<CSegrModel>;

// ---------------------------------------------------------------------------------------

template <class Base>
void CMarkerSegrT<Base>::InitMarker() {
    using namespace segr_ids;
    IDialogControls& c = this->C();
    if (this->m_pPanel != nullptr) this->m_pPanel->m_nRunType = kRunMarkerSegr;
    for (int id : {kMarker, kFactorize, marseg_ids::kMarkerLabel}) c.Show(id, true);

    // The markers of the sample; the stored one (a re-opened variant) is chosen again. A
    // marker set's second working marker is not one to analyse alone.
    ISerialAnalysisDoc* serial = SerialAnalysisOf(&this->Doc());
    const bool markerSet = serial != nullptr && serial->MarkerSetModels() != nullptr;
    c.ResetContent(kMarker);
    for (const auto& t : this->Doc().traitList)
        if (t->m_nType == TraitChar::kMarker && !(markerSet && t->m_strName == kMarkerSetMarker2))
            c.AddItem(kMarker, t->m_strName, t->m_nNumber);
    const int32_t stored = this->m_settings.Segr().markerKey;
    int sel = c.ItemCount(kMarker) > 0 ? 0 : -1;
    for (int i = 0; i < c.ItemCount(kMarker); ++i)
        if (c.ItemData(kMarker, i) == stored) sel = i;
    c.SetCurSel(kMarker, sel);
    c.Enable(kMarker, sel >= 0);

    if (this->m_settings.Code() == kCodeMarkerSegregation7) {
        if (this->m_trait.m_pWork) this->m_trait.m_pWork->MaskUnmeasuredPedigrees(this->Doc(), -1);
        OnMarkerChanged();
        c.SetControlText(marseg_ids::kExclusionLabel, "Exclusion");
        c.ResetContent(kAscertainment);
        c.AddItem(kAscertainment, "No", 0);
        c.AddItem(kAscertainment, "Yes", 1);
        c.SetCurSel(kAscertainment, 0);
        c.SetControlText(marseg_ids::kTwinsLabel, "Twins ID");
    }

    // The twins list: "None", then the integer traits; a marker set's own twins trait last.
    c.ResetContent(kTransmission);
    c.AddItem(kTransmission, "None", 0);
    for (const auto& t : this->Doc().traitList)
        if (t->m_nType < TraitChar::kReal) c.AddItem(kTransmission, t->m_strName, t->m_nNumber);
    if (markerSet) {
        const std::string twins = serial->MarkerSetTwinsTrait();
        if (!twins.empty()) c.AddItem(kTransmission, twins, kMarkerSetTwinsValue);
    }
    this->m_settings.Segr().mode = 0;
    c.SetCurSel(kTransmission, 0);
    if (markerTrait == nullptr) {
        // A sample without a marker has nothing to analyse here.
        c.Enable(kFactorize, false);
        c.Enable(kRun, false);
    }
    this->RefreshPanel(kPanelSettings);
}

template <class Base>
void CMarkerSegrT<Base>::OnSampleTraitDeleted(const TraitChar& trait) {
    using namespace segr_ids;
    IDialogControls& c = this->C();
    const auto drop = [&](int id) {
        const int sel = c.GetCurSel(id);
        const intptr_t selected = sel >= 0 ? c.ItemData(id, sel) : 0;
        std::vector<std::pair<std::string, intptr_t>> items;
        for (int i = 0; i < c.ItemCount(id); ++i)
            if (c.ItemData(id, i) != trait.m_nNumber || (id == kTransmission && i == 0))
                items.emplace_back(c.ItemText(id, i), c.ItemData(id, i));
        c.ResetContent(id);
        int keep = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            c.AddItem(id, items[i].first, items[i].second);
            if (items[i].second == selected) keep = static_cast<int>(i);
        }
        c.SetCurSel(id, keep >= 0 ? keep : (items.empty() ? -1 : 0));
        return keep < 0;
    };
    if (drop(kMarker) || markerTrait == &trait) {
        markerTrait = nullptr;
        m_check.Release();
        OnMarkerChanged();
        if (markerTrait == nullptr) {
            c.Enable(kMarker, false);
            c.Enable(kFactorize, false);
            c.Enable(kRun, false);
        }
    }
    if (drop(kTransmission) && TwinsKey() == trait.m_nNumber) {
        this->m_settings.Segr().mode = 0;
        this->RefreshPanel(kPanelLoad | kPanelShow);
    }
}

template <class Base>
void CMarkerSegrT<Base>::SetParameterNames() {
    Base::SetParameterNames();
    ParamRow* rows = this->m_rows.data();
    static const char* const kIndex[3] = {"MZ", "DZ", "3"};
    for (int r = 37; r <= 39; ++r) {
        rows[r].symbol.text = "e";
        rows[r].symbol.subscript = kIndex[r - 37];
        rows[r].symbol.superscript.clear();
    }
    rows[37].longName = "MZ twins";
    rows[38].longName = "DZ twins";
}

template <class Base>
void CMarkerSegrT<Base>::ResetModelOptions() {
    using namespace segr_ids;
    for (int id : {kGenotypes, kAscertainment, kAssortative, kSexEffect, kMaleDependence, kFemaleDependence})
        this->C().SetCurSel(id, 0);
    const SegrWords w = this->m_settings.Segr();
    w.genotypes = w.ascertainment = w.assortative = w.sexEffect = 0;
    w.maleDependence = w.femaleDependence = w.transmission = 0;
    // "Exclusion" shows "No" again, and the model is the one "No" stands for.
    this->m_settings.SetCode(kCodeMarkerSegregation7);
}

template <class Base>
void CMarkerSegrT<Base>::OnTraitChanged() {
    Base::OnTraitChanged();
    if (this->m_trait.m_pWork) this->m_trait.m_pWork->MaskUnmeasuredPedigrees(this->Doc(), -1);
    OnMarkerChanged();
}

template <class Base>
void CMarkerSegrT<Base>::OnTransmissionChanged() {
    this->m_settings.Segr().mode = static_cast<int32_t>(this->C().SelectedData(segr_ids::kTransmission, 0));
    this->RefreshPanel(kPanelLoad | kPanelShow);
}

template <class Base>
void CMarkerSegrT<Base>::OnAscertainmentChanged() {
    const int sel = this->C().GetCurSel(segr_ids::kAscertainment);
    this->m_settings.SetCode(sel <= 0 ? kCodeMarkerSegregation7 : kCodeMarkerSegregation);
    // Rows 37 to 39 change their meaning with the code: their defaults and the rows shown.
    this->RestartFromDefaults();
}

template <class Base>
void CMarkerSegrT<Base>::MaskUntypedPedigrees() {
    CWorkArrays* work = this->m_trait.m_pWork.get();
    if (work == nullptr || markerTrait == nullptr) return;
    const CVesku1Doc& doc = this->Doc();
    const int32_t slot = markerTrait->m_nSlot;
    const int32_t* codes = slot >= 0 && slot < kMaxTraitColumns ? doc.ptextmas[static_cast<size_t>(slot)].get() : nullptr;
    const int32_t P = std::min<int32_t>(work->m_nPedigrees, static_cast<int32_t>(work->ins.size()) - 2);
    if (static_cast<int32_t>(work->luk.size()) < P || static_cast<int32_t>(work->m_maskCopy.size()) < P) return;
    for (int32_t p = 0; p < P; ++p) {
        bool typed = false;
        for (int32_t i = work->ins[static_cast<size_t>(p) + 1]; i < work->ins[static_cast<size_t>(p) + 2] && codes; ++i)
            if (i >= 0 && i < doc.m_nIndividuals && codes[i] > 0) typed = true;
        // A pedigree nobody of which is typed says nothing of the marker; the others keep
        // the user's selection.
        work->luk[static_cast<size_t>(p)] = typed ? work->m_maskCopy[static_cast<size_t>(p)] : 1;
    }
}

template <class Base>
void CMarkerSegrT<Base>::OnMarkerChanged() {
    using namespace segr_ids;
    IDialogControls& c = this->C();
    const int sel = c.GetCurSel(kMarker);
    markerTrait = sel >= 0 ? this->Doc().GetTrait(static_cast<int32_t>(c.ItemData(kMarker, sel))) : nullptr;
    if (markerTrait == nullptr) {
        factorGroups.fill(0);
        this->m_trait.ShowCounts();
        return;
    }
    MaskUntypedPedigrees();
    this->m_trait.ShowCounts();
    this->m_settings.Segr().markerKey = markerTrait->m_nNumber;
    const std::string refusal = MarkerLimitRefusal(*markerTrait);
    if (!refusal.empty()) {
        factorGroups.fill(0);
        m_bMarkerRefused = true;
        c.Enable(kFactorize, false);
        c.Enable(kRun, false);
        MessageBox(refusal, CModelSession::kCaption, MB_OK);
        return;
    }
    if (m_bMarkerRefused) c.Enable(kRun, true);
    m_bMarkerRefused = false;
    c.Enable(kFactorize, true);
    SetDefaultFactorization();
}

template <class Base>
void CMarkerSegrT<Base>::SetDefaultFactorization() {
    factorGroups = markerTrait != nullptr ? DefaultFactorGroups(*markerTrait) : FactorGroups{};
}

template <class Base>
void CMarkerSegrT<Base>::OnFactorizeMarker() {
    if (markerTrait == nullptr || m_bMarkerRefused || !markerTrait->Loci || markerTrait->Loci->m_codes.empty()) return;
    const CCharCodeList& alleles = markerTrait->Loci->GetLocus(0)->m_alleles;
    FactorizeRequest request;
    request.groups = factorGroups;
    for (int32_t code : factorGroups) {
        if (code <= 0 || code >= kFactorGroupSize) continue;
        request.names[static_cast<size_t>(code)] = alleles.GetName(code);
        ++request.count;
    }
    if (RunFactorizeDialog(request)) factorGroups = request.groups;
}

template <class Base>
void CMarkerSegrT<Base>::OnDestroy() {
    Base::OnDestroy();
    m_check.Release();
    twinCodes.clear();
}

template <class Base>
void CMarkerSegrT<Base>::CheckMarker() {
    checkFailed = 0;
    if (markerTrait == nullptr ||
        m_check.Run(this->Doc(), *markerTrait, factorGroups,
                    [this](const TraitChar& factorised) { return PreviewMarkerErrors(factorised); }) != 0)
        checkFailed = 1;
}

template <class Base>
int32_t CMarkerSegrT<Base>::BuildTwinCodes() {
    const TraitChar* twins = this->Doc().GetTrait(TwinsKey());
    const CWorkArrays* work = this->m_trait.m_pWork.get();
    if (twins == nullptr || work == nullptr) {
        twinCodes.assign(static_cast<size_t>(std::max(this->Doc().m_nIndividuals, 0)), 0);
        return 0;
    }
    return orv::BuildTwinCodes(this->Doc(), *twins, work->dat, twinCodes);
}

template <class Base>
bool CMarkerSegrT<Base>::BuildRunInputs(RunInputs& inputs) {
    // The session has made sure that no other maximisation runs: the kernel's tables are
    // nobody else's while they are rebuilt.
    CheckMarker();
    if (checkFailed == 1) return false;
    this->m_pPanel->m_nRunType = kRunMarkerSegrErr;
    if (TwinsKey() > 0 && BuildTwinCodes() == 0) {
        MessageBox(kMsgNoTwinPairs, std::string(), MB_OK);
        return false;
    }
    if (!Base::BuildRunInputs(inputs)) return false;
    inputs.genotypePairs = m_check.Pairs();
    inputs.kernel = m_check.Arrays();
    inputs.twinCodes = twinCodes;
    return true;
}

template <class Base>
std::unique_ptr<ModelDescription> CMarkerSegrT<Base>::BuildModelDescription(const std::string& name,
                                                                            CComputeModel* serial) {
    std::unique_ptr<ModelDescription> d = Base::BuildModelDescription(name, serial);
    if (!d) return d;
    if (serial != nullptr) {
        std::vector<int32_t> serialSlots;
        if (this->m_settings.Code() == kCodeTdt) {
            // The transmission tests record the positions of their rows 50-106 in the model;
            // a model that starts from the derivatives records all 60.
            for (int r = 50; r < kParamRows; ++r)
                if (this->m_pPanel->m_rows[static_cast<size_t>(r)].position >= 0) serialSlots.push_back(r - 50);
            if (serial->initSource == -1) {
                serialSlots.clear();
                for (int32_t k = 0; k < 60; ++k) serialSlots.push_back(k);
            }
        } else {
            // The marker segregation records the three derived marker values after the
            // segregation parameters.
            serialSlots.assign(serial->paramMap, serial->paramMap + std::clamp(serial->nMap, 0, CComputeModel::kMaxValues));
            for (int32_t k : {15, 16, 17}) serialSlots.push_back(k);
        }
        SetSerialSlots(*serial, serialSlots);
    }
    genotypeFactor.fill(0);
    if (markerTrait != nullptr) {
        const std::vector<int32_t> f = FactorCodes(*markerTrait, factorGroups, kMaxFactorGenotypeCode + 1);
        std::copy(f.begin(), f.begin() + static_cast<long>(std::min(f.size(), genotypeFactor.size())), genotypeFactor.begin());
    }
    d->markerTable = factorGroups.data();
    d->markerList = genotypeFactor.data();
    if (auto* fitted = this->Fitted(); fitted != nullptr && !fitted->markerTable.empty()) {
        d->markerTable = fitted->markerTable.data();
        d->markerList = fitted->markerList.data();
    }
    return d;
}

}  // namespace orv
