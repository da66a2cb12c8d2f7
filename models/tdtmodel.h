// The transmission disequilibrium test's logic (template 130 as the TDT window shows it): one
// marker of the sample, its alleles in two groups, tested against one quantitative trait
// over the sample's trios at four sampling levels of the trait. Nothing is maximised: every
// change of a selection recomputes the tests (AssociationTests of the statistics kernel)
// into rows 50 to 70 of the parameter panel, one level per column ("Free Levels" the median
// or typed thresholds, then the 30/70 %, 20/80 % and 10/90 % points). FBAT and QTDT, when
// switched on, add their P-values to the first level. Auto saves one variant per allele
// tested against the others; Add Trait/Transmission Status records the allele each sampled
// offspring received.
//
// One logic over two bases, as the marker segregation model: CTdtModelT<CMarkerSegrModel>
// without a screen (CTdtModel), CTdtModelT<CMarkerSegrDlg> the window's dialog.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "models/markersegr.h"
#include "models/tdtbridges.h"
#include "optim/runprotocol.h"
#include "stats/kernel.h"
#include "stats/markerstats.h"

namespace orv {

inline constexpr int kTdtLevels = 4;
inline constexpr int kTdtResults = 30;
// The named results, rows 50 to 70 (entries 0 to 20).
inline constexpr int kTdtNamedResults = 21;
// The sampling types of list 1057 (settings word 3).
inline constexpr const char* kTdtSamplings[] = {"Random", "Extreme", "Mean"};

// The FBAT and QTDT runs of one update (window-free: the view gives the bridges' programs).
struct TdtPrograms {
    std::function<void(const int32_t* codes, const float* trait, double* statistic, double* pValue)> fbat;
    std::function<void(const int32_t* codes, const float* trait, double* plainP, double* cpP)> qtdt;
};

// The thresholds of the levels from n sorted values: positions (from 1) trunc(n x 0.5) for
// level 0 (lower and upper), trunc(n x f) and n - trunc(n x f) for f = 0.3, 0.2, 0.1; a
// position outside 1..n is taken as its nearest end. n = 0 leaves the thresholds alone and
// returns false.
bool TdtThresholds(int32_t n, const float* sorted, float lower[kTdtLevels], float upper[kTdtLevels]);

// Fills rows 50 to 70 of a TDT model's rows: labels, long names and held flags.
void SetTdtParameterNames(ParamRow* rows);

template <class Base>
class CTdtModelT : public Base {
public:
    template <class... Args>
    explicit CTdtModelT(Args&&... args) : Base(std::forward<Args>(args)...) {
        this->m_settings.SetCode(kCodeTdt);
    }

    // ---- Set-up: after the segregation model's (InitModel) and the marker's (InitMarker).
    void InitTdt();

    // ---- Overrides
    void SetParameterNames() override;
    void OnDefaultParameters() override;  // "Compute for Levels": the typed thresholds once
    void OnTraitChanged() override;
    void OnMarkerChanged() override;
    void OnFactorizeMarker() override;
    void OnGenotypeDistributionChanged() override;
    void OnDestroy() override;
    // The variant of a test: the marker segregation's description with the results of the
    // four levels in the 60-slot set (values "Free Levels", steps 30 %, upper limits 20 %,
    // lower limits 10 %), each result shown in the panel marked as kept.
    std::unique_ptr<ModelDescription> BuildModelDescription(const std::string& name, CComputeModel* serial) override;

    // Auto (button 1109): every allele tested against the others, one saved variant each,
    // then allele 0 again.
    void OnAuto();

    // ---- Its own
    void UpdateResults();
    // The thresholds over everybody with a value (nonFounders: over the offspring only).
    void ComputeThresholds(bool nonFounders = false);
    // The number of alleles of the marker; index >= 0 also puts that allele alone into group
    // "A" and the others, in list order, into group "a".
    int32_t SelectTestedAllele(int32_t index);
    // Edit/Add Trait/Transmission Status.
    void OnAddTransmissionStatus();

    // ---- What a window does (the dialog overrides)
    virtual void ShowPanelWindow(bool show) { m_bPanelShown = show; }
    virtual void SetAutoProgress(int32_t position, int32_t count) {
        (void)position;
        (void)count;
    }

    // ---- Members
    std::array<float, kTdtResults> m_results{};
    std::array<float, kTdtLevels> m_fUpper{};
    std::array<float, kTdtLevels> m_fLower{};
    std::vector<float> m_values;  // sorted trait values of the thresholds
    int32_t m_nValues = 0;
    int32_t* m_pStatusColumn = nullptr;  // not owned; filled by the next update's level 0
    int32_t m_bTypedThresholds = 0;
    std::string m_strGroupA, m_strGroupa;
    bool m_bPanelShown = true;
    TdtPrograms m_programs;
    // Updates that were refused because another window maximised (tests read it).
    int32_t m_nRefusedUpdates = 0;

protected:
    bool CanRun() const override { return false; }  // nothing is maximised here
    // Set until InitTdt: the marker's set-up ends in a marker change, whose update waits for
    // the thresholds.
    bool m_bDeferUpdate = true;
};

using CTdtModel = CTdtModelT<CMarkerSegrModel>;

// ---------------------------------------------------------------------------------------

template <class Base>
void CTdtModelT<Base>::InitTdt() {
    using namespace segr_ids;
    IDialogControls& c = this->C();
    this->m_settings.SetCode(kCodeTdt);
    this->m_settings.Segr().transmission = 0;
    if (this->m_pComputeModel == nullptr) {
        this->m_settings.Tdt().fbat = 0;
        this->m_settings.Tdt().qtdt = 0;
        this->m_settings.Tdt().sampling = 0;
    } else {
        // An edited model of a serial analysis brings its own switches and sampling type.
        // They are read from its stored variant: the marker model's twins list has set word
        // 13 (the QTDT switch here) to "None" by now. The program-wide switches follow them,
        // so the first update keeps them.
        ModelSettings stored;
        this->m_pComputeModel->variant.GetSettings(stored);
        const ConstTdtWords was = std::as_const(stored).Tdt();
        this->m_settings.Tdt().fbat = was.fbat == 1 ? 1 : 0;
        this->m_settings.Tdt().qtdt = was.qtdt == 1 ? 1 : 0;
        this->m_settings.Tdt().sampling = std::clamp(was.sampling, 0, 2);
        g_bFbatEnabled = this->m_settings.Tdt().fbat;
        g_bQtdtEnabled = this->m_settings.Tdt().qtdt;
    }
    c.SetControlText(kDefaults, "Compute for Levels");
    c.SetControlText(kRun, "Auto");
    c.SetControlText(kStartModelLabel, "Persent for sampling");
    c.ResetContent(kStartModel);
    for (int i = 0; i < 15; ++i) c.AddItem(kStartModel, std::to_string(50 - 3 * i) + "%", 50 - 3 * i);
    c.AddItem(kStartModel, "Gap grid", -1);
    // The stored percent of an edited model (-1 "Gap grid"); otherwise, or for a value the
    // list does not hold, "50%".
    int percentEntry = 0;
    int32_t percent = 50;
    if (this->m_pComputeModel != nullptr) {
        const int32_t v = this->m_pComputeModel->initSource;
        if (v == -1) {
            percentEntry = 15;
            percent = -1;
        } else if (v >= 8 && v <= 50) {
            percentEntry = (50 - v) / 3;
            percent = v;
        }
    }
    c.SetCurSel(kStartModel, percentEntry);
    this->m_nStartModel = percent;
    m_values.assign(static_cast<size_t>(std::max(this->Doc().m_nIndividuals, 0)) + 1, 0.0f);
    m_nValues = 0;
    c.ResetContent(kGenotypes);
    for (const char* s : kTdtSamplings) c.AddItem(kGenotypes, s, c.ItemCount(kGenotypes));
    const int32_t sampling = this->m_pComputeModel != nullptr ? this->m_settings.Tdt().sampling : 0;
    c.SetCurSel(kGenotypes, std::clamp(sampling, 0, 2));
    this->m_settings.Tdt().sampling = std::clamp(sampling, 0, 2);
    this->m_settings.SetCode(kCodeTdt);
    m_results.fill(kMissingFloat);
    ComputeThresholds(false);
    m_bDeferUpdate = false;
    OnMarkerChanged();
}

template <class Base>
void CTdtModelT<Base>::SetParameterNames() {
    SetTdtParameterNames(this->m_rows.data());
}

template <class Base>
void CTdtModelT<Base>::OnDefaultParameters() {
    m_bTypedThresholds = 1;
    UpdateResults();
}

template <class Base>
void CTdtModelT<Base>::OnTraitChanged() {
    // The marker model's trait change ends in a marker change: one update, after the
    // thresholds of the new trait.
    const bool deferred = m_bDeferUpdate;
    m_bDeferUpdate = true;
    Base::OnTraitChanged();
    m_bDeferUpdate = deferred;
    if (deferred) return;  // still being set up: InitTdt takes the thresholds
    ComputeThresholds(true);
    UpdateResults();
}

template <class Base>
void CTdtModelT<Base>::OnMarkerChanged() {
    Base::OnMarkerChanged();
    this->C().Enable(segr_ids::kRun, SelectTestedAllele(-1) > 2);
    if (!m_bDeferUpdate) UpdateResults();
}

template <class Base>
void CTdtModelT<Base>::OnFactorizeMarker() {
    Base::OnFactorizeMarker();
    UpdateResults();
}

template <class Base>
void CTdtModelT<Base>::OnGenotypeDistributionChanged() {
    this->m_settings.Tdt().sampling = std::max(this->C().GetCurSel(segr_ids::kGenotypes), 0);
    UpdateResults();
}

template <class Base>
void CTdtModelT<Base>::OnDestroy() {
    Base::OnDestroy();
    m_values.clear();
    m_nValues = 0;
}

template <class Base>
std::unique_ptr<ModelDescription> CTdtModelT<Base>::BuildModelDescription(const std::string& name,
                                                                          CComputeModel* serial) {
    std::unique_ptr<ModelDescription> d = Base::BuildModelDescription(name, serial);
    // A serial model keeps only its settings: each replicate computes its own tests.
    if (!d || serial != nullptr || this->m_pPanel == nullptr || !this->m_pPanel->m_pOptim) return d;
    COptim& o = *this->m_pPanel->m_pOptim;
    const ParamRow* rows = this->m_pPanel->m_rows.data();
    for (int k = 0; k < kSlots60; ++k) {
        const size_t s = static_cast<size_t>(k);
        const ParamRow& row = rows[50 + k];
        const bool shown = k < kTdtNamedResults && row.position >= 0;
        o.m_values60[s] = shown ? row.value : kMissingDouble;
        o.m_steps60[s] = shown ? row.step : kMissingDouble;
        o.m_upper60[s] = shown ? row.upper : kMissingDouble;
        o.m_lower60[s] = shown ? row.lower : kMissingDouble;
        o.m_linkFlags[s] = shown ? 1 : 0;
    }
    d->nParams60 = kTdtNamedResults;
    d->values60 = o.m_values60.data();
    d->steps60 = o.m_steps60.data();
    d->upper60 = o.m_upper60.data();
    d->lower60 = o.m_lower60.data();
    d->linkFlags = o.m_linkFlags.data();
    return d;
}

template <class Base>
void CTdtModelT<Base>::ComputeThresholds(bool nonFounders) {
    m_nValues = 0;
    const CWorkArrays* work = this->m_trait.m_pWork.get();
    const CWorkArrays* docWork = this->Doc().Work_Array.get();
    if (work == nullptr) return;
    const int32_t N = std::min<int32_t>(work->m_nIndividuals, static_cast<int32_t>(work->dat.size()));
    if (m_values.size() < static_cast<size_t>(std::max(N, 0))) m_values.resize(static_cast<size_t>(std::max(N, 0)));
    for (int32_t i = 0; i < N; ++i) {
        const float v = work->dat[static_cast<size_t>(i)];
        if (IsMissing(v)) continue;
        if (nonFounders && (docWork == nullptr || static_cast<size_t>(i) >= docWork->mmm.size() ||
                            docWork->mmm[static_cast<size_t>(i)] != 0))
            continue;
        m_values[static_cast<size_t>(m_nValues++)] = v;
    }
    SortFloats(m_nValues, m_values.data());
    TdtThresholds(m_nValues, m_values.data(), m_fLower.data(), m_fUpper.data());
}

template <class Base>
int32_t CTdtModelT<Base>::SelectTestedAllele(int32_t index) {
    const TraitChar* marker = this->markerTrait;
    const CCharCodeList* alleles =
        marker != nullptr && marker->Loci && !marker->Loci->m_codes.empty() ? &marker->Loci->GetLocus(0)->m_alleles : nullptr;
    const int32_t n = alleles != nullptr ? static_cast<int32_t>(alleles->m_codes.size()) : 0;
    if (index < 0 || alleles == nullptr) return n;
    this->factorGroups.fill(0);
    m_strGroupA.clear();
    m_strGroupa.clear();
    int32_t other = 0;
    for (int32_t i = 0; i < n; ++i) {
        const CCharCode& a = *alleles->m_codes[static_cast<size_t>(i)];
        if (i == index) {
            GroupEntry(this->factorGroups, 0, 0) = a.m_nCode;
            m_strGroupA += a.m_strName + " ";
        } else if (other < kFactorGroupSize) {
            GroupEntry(this->factorGroups, other++, 1) = a.m_nCode;
            m_strGroupa += a.m_strName + " ";
        }
    }
    return n;
}

template <class Base>
void CTdtModelT<Base>::UpdateResults() {
    // The kernel's tables belong to a maximisation under way in another window.
    if (g_bMaximizing.load() != 0) {
        ++m_nRefusedUpdates;
        MessageBox(kMsgMaximizationRunning, CModelSession::kCaption, MB_OK);
        return;
    }
    const bool typed = m_bTypedThresholds != 0;
    m_bTypedThresholds = 0;
    this->CheckMarker();
    if (this->checkFailed == 1 || this->markerTrait == nullptr) {
        ShowPanelWindow(false);
        this->C().Enable(segr_ids::kSave, false);
        this->RepaintPanel();
        m_pStatusColumn = nullptr;
        return;
    }
    ShowPanelWindow(true);
    // Results are there to save as soon as they are shown: nothing is run first.
    this->C().Enable(segr_ids::kSave, true);
    CWorkArrays* work = this->m_trait.m_pWork.get();
    if (work == nullptr) return;
    const float* trait = work->dat.data();
    const int32_t* mask = work->luk.data();
    if (this->m_pPanel != nullptr) this->m_pPanel->StoreParameters();
    const float typedUpper = this->m_pPanel != nullptr ? static_cast<float>(this->m_pPanel->m_rows[50].value) : 0.0f;
    const float typedLower = this->m_pPanel != nullptr ? static_cast<float>(this->m_pPanel->m_rows[51].value) : 0.0f;

    // The kernel writes the parents' implied codes into the published column: every level
    // starts from the check's codes.
    const int32_t published = g_pMarkerGenotypes != nullptr ? PublishedMarkerCodeCount() : 0;
    std::vector<int32_t> codes(g_pMarkerGenotypes, g_pMarkerGenotypes + std::max(published, 0));
    // The outside programs read one code per individual of the sample (entry k + 1).
    const bool codesForAll = published >= this->Doc().m_nIndividuals + 1 &&
                             work->dat.size() >= static_cast<size_t>(std::max(this->Doc().m_nIndividuals, 0));

    TdtWords words = this->m_settings.Tdt();
    double fbatStat = -1.0, fbatP = -1.0, qtdtPlain = -1.0, qtdtCp = -1.0;
    words.fbat = g_bFbatEnabled.load() == 1 ? 1 : 0;
    if (words.fbat == 1 && m_programs.fbat && codesForAll) m_programs.fbat(codes.data(), trait, &fbatStat, &fbatP);
    words.qtdt = g_bQtdtEnabled.load() == 1 ? 1 : 0;
    if (words.qtdt == 1 && m_programs.qtdt && codesForAll) m_programs.qtdt(codes.data(), trait, &qtdtPlain, &qtdtCp);
    for (int level = 0; level < kTdtLevels; ++level) {
        std::copy(codes.begin(), codes.end(), g_pMarkerGenotypes);
        m_results.fill(kMissingFloat);
        m_results[0] = m_fUpper[static_cast<size_t>(level)];
        m_results[1] = m_fLower[static_cast<size_t>(level)];
        if (level == 0 && typed) {
            m_results[0] = typedUpper;
            m_results[1] = typedLower;
        }
        if (m_nValues > 0 || (level == 0 && typed))
            AssociationTests(trait, m_results.data(), words.sampling, mask, m_nValues, m_values.data(),
                             level == 0 ? m_pStatusColumn : nullptr);
        m_results[10] = m_results[11] = m_results[15] = kMissingFloat;
        if (level == 0) {
            if (words.fbat == 1) m_results[15] = static_cast<float>(fbatP);
            if (words.qtdt == 1) {
                m_results[10] = static_cast<float>(qtdtCp);
                m_results[11] = static_cast<float>(qtdtPlain);
            }
            m_pStatusColumn = nullptr;
        }
        for (int k = 0; k < kTdtResults; ++k) {
            ParamRow& row = this->m_rows[static_cast<size_t>(50 + k)];
            const double v = m_results[static_cast<size_t>(k)];
            switch (level) {
                case 0: row.value = v; break;
                case 1: row.step = v; break;
                case 2: row.upper = v; break;
                default: row.lower = v; break;
            }
        }
    }
    std::copy(codes.begin(), codes.end(), g_pMarkerGenotypes);
    this->RefreshPanel(kPanelLoad | kPanelShow);
    this->RepaintDialog();
}

template <class Base>
void CTdtModelT<Base>::OnAuto() {
    const int32_t n = SelectTestedAllele(-1);
    this->m_bNoPanel = 1;
    SetAutoProgress(0, n);
    for (int32_t i = 0; i < n; ++i) {
        SetAutoProgress(i, n);
        SelectTestedAllele(i);
        UpdateResults();
        this->OnSave();
    }
    SetAutoProgress(n, n);
    this->m_bNoPanel = 0;
    SelectTestedAllele(0);
    UpdateResults();
    SetAutoProgress(-1, n);
}

template <class Base>
void CTdtModelT<Base>::OnAddTransmissionStatus() {
    CVesku1Doc& doc = this->Doc();
    const TraitChar* trait = doc.GetTrait(this->m_trait.m_nTraitKey);
    if (this->markerTrait == nullptr || trait == nullptr) return;
    const std::string name = "Status" + std::to_string(doc.m_nNextTraitKey);
    const std::string description = "Transmition status \r\nTrait " + trait->m_strName + "\r\nSampling " +
                                    (this->m_settings.Tdt().sampling == 0 ? "Random" : "Extreme") + "\r\nMarker " +
                                    this->markerTrait->m_strName;
    const std::string origin = description + "\r\nFactorization\r\nA1: " + m_strGroupA + "\r\n A2: " + m_strGroupa;
    const int32_t slot = doc.AddIntTrait(name, 8, description, origin);
    if (slot < 0) return;  // every integer column is in use: the store has said so
    m_pStatusColumn = doc.pmas[static_cast<size_t>(slot)].get();
    UpdateResults();
    this->UpdateDocumentViews();
}

}  // namespace orv
