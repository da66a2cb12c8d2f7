#include "models/segrmodel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "models/segrnames.h"
#include "models/segrrun.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

using namespace segr_ids;

namespace {

constexpr int32_t kTransmissionCodes[5] = {0, -1, 1, 2, 3};

std::string Format4(int32_t n) {
    char b[32];
    std::snprintf(b, sizeof b, "%4d", n);
    return b;
}

bool IsAnalysable(const TraitChar& t) { return t.m_nType == TraitChar::kInteger || t.m_nType == TraitChar::kReal; }

// The measured values of an integer trait's column, as floats.
std::vector<float> IntColumnValues(const CVesku1Doc& doc, const TraitChar& t) {
    std::vector<float> v;
    if (t.m_nSlot < 0 || t.m_nSlot >= kMaxTraitColumns || !doc.pmas[t.m_nSlot]) return v;
    const int32_t* col = doc.pmas[t.m_nSlot].get();
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i)
        v.push_back(col[i] >= kMissingInt ? kMissingFloat : static_cast<float>(col[i]));
    return v;
}

}  // namespace

int32_t TransmissionCode(int index) { return index >= 0 && index < 5 ? kTransmissionCodes[index] : 0; }

int TransmissionIndex(int32_t code) {
    for (int i = 0; i < 5; ++i)
        if (kTransmissionCodes[i] == code) return i;
    return 0;
}

CSegrModel::CSegrModel() {
    m_settings.name = " ";
    m_settings.Clear(kCodeSegregation);
    for (int r = 0; r < kParamRows; ++r) m_rows[r].slot = SlotOfRow(r);
}

CSegrModel::~CSegrModel() = default;

// ---------------------------------------------------------------------------------------
// Set-up

void CSegrModel::AttachPanel(CParamTable* panel) {
    m_pPanel = panel;
    if (panel == nullptr) return;
    panel->m_pView = m_pView;
    panel->m_pOwnerRows = &m_rows;
    panel->m_nOwnerKind = 0;
    panel->m_onRunEnd = [this](int wParam, int32_t status) { OnOptimDone(wParam, status); };
    panel->m_onProgress = [this](double lnL, int32_t iteration) {
        if (m_pControls == nullptr) return;
        C().SetText(kLnL, FormatNumber(lnL));
        C().SetText(kIteration, Format4(iteration));
        RepaintPanel();
    };
    panel->m_onRunState = [this](bool running) {
        if (m_pControls == nullptr) return;
        if (running) {
            C().Enable(kRun, false);
            C().Enable(kSave, false);
            C().Enable(kCancel, true);
        } else {
            // The end of a run decides the buttons itself; this is Save's re-enabling of Run.
            C().Enable(kRun, true);
        }
    };
    panel->m_onCancelDisabled = [this] {
        if (m_pControls != nullptr) C().Enable(kCancel, false);
    };
}

void CSegrModel::FillOptionCombos() {
    auto fill = [&](int id, std::initializer_list<const char*> items) {
        C().ResetContent(id);
        intptr_t i = 0;
        for (const char* s : items) C().AddItem(id, s, i++);
        C().SetSel(id, 0);
    };
    // A plain sample corrects for ascertainment by none or AMF only; the other five codes
    // belong to the simulated samples.
    fill(kAscertainment, {"None", "AMF"});
    fill(kGenotypes, {"Hardy-Weinberg", "Arbitrary"});
    fill(kAssortative, {"No", "Yes"});
    fill(kSexEffect, {"No", "Yes"});
    fill(kMaleDependence, {"None", "Linear", "Quadratic", "Linear+None", "None+Linear"});
    fill(kFemaleDependence, {"None", "Linear", "Quadratic", "Linear+None", "None+Linear"});
    fill(kTransmission, {"Mendelian", "Equal", "Arbitrary", "*Arbitrary", "*Equal"});
    // The marker controls and the serial analysis's controls serve other dialogs and the
    // simulated samples.
    for (int id : {kModelName, kModelNameLabel, kStartModel, kStartModelLabel}) C().Show(id, false);
    C().Enable(kMarker, false);
    C().Enable(kFactorize, false);
    C().Enable(kSave, false);
    C().Enable(kCancel, true);
}

bool CSegrModel::InitModel() {
    ResetViewParameterNames();
    FillOptionCombos();
    if (m_pPanel != nullptr) {
        m_pPanel->m_pView = m_pView;
        m_pPanel->m_pOwnerRows = &m_rows;
    }
    const CWorkArrays* docWork = m_pDoc != nullptr ? m_pDoc->Work_Array.get() : nullptr;
    m_pWork = std::make_unique<CWorkArrays>();
    if (docWork != nullptr) {
        m_pWork->m_nPedigrees = docWork->m_nPedigrees;
        m_pWork->m_nIndividuals = docWork->m_nIndividuals;
        // The pedigree ranges are read, never owned: a copy of the P + 2 offsets.
        m_pWork->ins = docWork->ins;
    }
    if (m_pDoc != nullptr) {
        m_pWork->InitPedigreeMask(*m_pDoc);
        m_pWork->LoadProbStat(*m_pDoc);
    }
    if (m_pView != nullptr && m_pView->variantLoaded != 0 && docWork != nullptr && !docWork->m_maskCopy.empty())
        RestoreSelections(m_pView->settings);
    else
        InitSelections();
    ShowParamTable();
    if (m_pView != nullptr) m_pView->variantLoaded = 0;
    return docWork != nullptr && docWork->m_nError == 0;
}

// ---------------------------------------------------------------------------------------
// Names, statistics, defaults

void CSegrModel::SetParameterNames() { SetSegrParameterNames(m_rows.data()); }

void CSegrModel::SetViewParameterNames() {
    if (m_pView != nullptr) SetSegrViewParameterNames(m_pView->params.data());
}

void CSegrModel::ResetViewParameterNames() {
    m_settings.W(10) = 0;
    m_settings.W(11) = 0;
    SetViewParameterNames();
}

void CSegrModel::ComputeTraitStatistics() {
    if (!m_pWork) return;
    m_stats = orv::ComputeTraitStatistics(*m_pWork, m_pWork->luk);
    m_dMax = m_stats.max;
    m_dMin = m_stats.min;
    m_fMean = m_stats.mean;
    m_fVariance = m_stats.variance;
}

void CSegrModel::SetDefaultParameters(int mode) {
    DefaultInputs in;
    in.trait = m_stats;
    in.settings = &m_settings;
    in.transmissionEqual = m_pControls != nullptr ? C().GetSel(kTransmission) == 1 : m_settings.W(8) == -1;
    CovariateStats cs = NoCovariateStats();
    if (m_settings.W(1) != 0 && m_pWork) {
        const size_t n = static_cast<size_t>(std::max(m_pWork->m_nIndividuals, 0));
        if (m_pWork->dat.size() >= n && m_pWork->tdat.size() >= n && m_pWork->iProbStat.size() >= n)
            cs = ComputeCovariateStats(std::span<const float>(m_pWork->dat.data(), n),
                                       std::span<const float>(m_pWork->tdat.data(), n),
                                       std::span<const int32_t>(m_pWork->iProbStat.data(), n));
    }
    in.covariate = cs;
    orv::SetDefaultParameters(mode, in, m_rows.data(), m_pView != nullptr ? m_pView->params.data() : nullptr);
    if (m_pWork) m_pWork->m_covariateStats = cs;
}

void CSegrModel::ResetRowsOutOfModel() {
    for (int r = 0; r < kSegregationRows; ++r) {
        m_rows[r].position = -1;
        m_rows[r].aux = 0;
        m_rows[r].link = -1;
        m_rows[r].estimate = 0;
    }
}

void CSegrModel::LoadTraitVector(int32_t key) {
    if (!m_pWork || m_pDoc == nullptr) return;
    const TraitChar* t = key > 0 ? m_pDoc->GetTrait(key) : nullptr;
    if (t != nullptr && IsAnalysable(*t)) {
        m_pWork->LoadTrait(*m_pDoc, t->m_nSlot, t->m_nType, 0);
    } else {
        m_pWork->dat.assign(2 * static_cast<size_t>(std::max(m_pWork->m_nIndividuals, 0)), kMissingFloat);
    }
}

// ---------------------------------------------------------------------------------------
// Selections

void CSegrModel::ShowSampleCounts() {
    if (!m_pWork || m_pDoc == nullptr || m_pControls == nullptr) return;
    const std::span<const int32_t> mask = m_pWork->luk;
    // An empty mask means "all included" to the counts; a sample of no pedigrees has none.
    C().SetText(kIncludedPedigrees, Format4(m_pWork->CountIncludedPedigrees(mask)));
    C().SetText(kMaskedPedigrees, Format4(m_pWork->CountMaskedPedigrees(mask)));
    C().SetText(kIncludedIndividuals, Format4(m_pWork->CountMeasuredIncluded(*m_pDoc, m_nTraitKey, mask)));
    C().SetText(kMaskedIndividuals, Format4(m_pWork->CountMeasuredMasked(*m_pDoc, m_nTraitKey, mask)));
}

void CSegrModel::ResetModelOptions() {
    for (int id : {kGenotypes, kAscertainment, kAssortative, kSexEffect, kMaleDependence, kFemaleDependence,
                   kTransmission})
        C().SetSel(id, 0);
    for (int w : {3, 2, 4, 5, 6, 7, 8, 13}) m_settings.W(w) = 0;
}

int CSegrModel::InitSelections() {
    C().ResetContent(kTrait);
    if (m_pDoc != nullptr)
        for (const auto& t : m_pDoc->traitList)
            if (IsAnalysable(*t)) C().AddItem(kTrait, t->m_strName, t->m_nNumber);
    // A sample without an integer or real trait has nothing to analyse: no trait, every
    // value missing.
    C().SetSel(kTrait, C().ItemCount(kTrait) > 0 ? 0 : -1);
    m_nTraitKey = static_cast<int32_t>(C().SelectedData(kTrait, 0));
    m_strTrait = C().ItemCount(kTrait) > 0 ? C().ItemText(kTrait, 0) : std::string();
    LoadTraitVector(m_nTraitKey);
    if (m_pDoc != nullptr && m_pWork) {
        m_pWork->ExcludeUninformative(*m_pDoc, m_fMissing, m_nTraitKey);
        m_pWork->MaskPedigreesWithoutPairs(*m_pDoc, m_nTraitKey);
    }

    m_strCovariate = "none";
    C().ResetContent(kCovariate);
    C().AddItem(kCovariate, "None", 0);
    if (m_pDoc != nullptr)
        for (const auto& t : m_pDoc->traitList)
            if (t->m_nType == TraitChar::kInteger && IsCovariateCandidate(IntColumnValues(*m_pDoc, *t)))
                C().AddItem(kCovariate, t->m_strName, t->m_nNumber);
    C().SetSel(kCovariate, 0);

    ShowSampleCounts();
    C().Enable(kMaleDependence, false);
    C().Enable(kFemaleDependence, false);
    m_settings.W(1) = 0;
    ResetModelOptions();

    SetParameterNames();
    if (m_pView != nullptr)
        for (int r = 0; r < kSegregationRows; ++r) {
            ParamDef& d = m_pView->params[r];
            d.position = -1;
            d.aux = 0;
            d.link = -1;
            d.estimate = 0;
        }
    if (m_pWork && m_pDoc != nullptr) m_pWork->LoadCovariate(*m_pDoc, 0, 0);
    ComputeTraitStatistics();
    SetDefaultParameters(0);
    if (m_pPanel != nullptr) {
        m_pPanel->ResetParameters();
        m_pPanel->SetSettings(m_settings);
        m_pPanel->LoadParameters();
    }
    return 1;
}

int CSegrModel::RestoreSelections(const ModelSettings& stored) {
    const std::string traitName = m_pView != nullptr ? m_pView->traitName : std::string();
    const std::string covName = m_pView != nullptr ? m_pView->covariateName : std::string();
    m_strTrait = traitName;
    if (stored.W(13) > 0) m_settings.W(13) = stored.W(13);

    C().ResetContent(kTrait);
    if (m_pDoc != nullptr)
        for (const auto& t : m_pDoc->traitList) {
            if (!IsAnalysable(*t)) continue;
            C().AddItem(kTrait, t->m_strName, t->m_nNumber);
            if (t->m_strName == traitName) {
                m_nTraitKey = t->m_nNumber;
                LoadTraitVector(m_nTraitKey);
                if (m_pWork) m_pWork->MaskPedigreesWithoutPairs(*m_pDoc, m_nTraitKey);
            }
        }

    m_strCovariate = covName;
    C().ResetContent(kCovariate);
    C().AddItem(kCovariate, "None", 0);
    bool covariateFound = false;
    if (m_pDoc != nullptr)
        for (const auto& t : m_pDoc->traitList) {
            if (t->m_nType != TraitChar::kInteger) continue;
            C().AddItem(kCovariate, t->m_strName, t->m_nNumber);
            if (t->m_strName == covName && m_pWork) {
                m_pWork->LoadCovariate(*m_pDoc, t->m_nSlot, t->m_nType);
                MaskPairwise(m_pWork->dat, m_pWork->tdat);
                covariateFound = true;
            }
        }
    if (!covariateFound && m_pWork && m_pDoc != nullptr) m_pWork->LoadCovariate(*m_pDoc, 0, 0);

    if (!C().SelectExact(kTrait, traitName)) C().SetSel(kTrait, C().ItemCount(kTrait) > 0 ? 0 : -1);
    if (!C().SelectExact(kCovariate, covName)) C().SetSel(kCovariate, 0);
    m_nTraitKey = static_cast<int32_t>(C().SelectedData(kTrait, m_nTraitKey));
    ShowSampleCounts();

    // The stored selection of pedigrees.
    if (m_pDoc != nullptr && m_pDoc->Work_Array && m_pWork) {
        const CWorkArrays& d = *m_pDoc->Work_Array;
        const size_t P = static_cast<size_t>(std::max(m_pWork->m_nPedigrees, 0));
        m_pWork->luk.resize(P, 0);
        m_pWork->m_maskCopy.resize(P, 0);
        for (size_t k = 0; k < P; ++k) {
            if (k < d.luk.size()) m_pWork->luk[k] = d.luk[k];
            if (k < d.m_maskCopy.size()) m_pWork->m_maskCopy[k] = d.m_maskCopy[k];
        }
    }

    C().SetSel(kGenotypes, stored.W(3));
    C().SetSel(kAscertainment, stored.W(2));
    C().SetSel(kAssortative, stored.W(4));
    C().SetSel(kSexEffect, stored.W(5));
    C().SetSel(kMaleDependence, stored.W(6));
    C().SetSel(kFemaleDependence, stored.W(7));
    C().SetSel(kTransmission, TransmissionIndex(stored.W(8)));
    C().Enable(kMaleDependence, stored.W(6) != 0);
    C().Enable(kFemaleDependence, stored.W(7) != 0);
    C().SetSel(kAscertainment, stored.W(2));
    for (int w : {1, 3, 4, 5, 6, 7, 2, 8, 10, 11, 13}) m_settings.W(w) = stored.W(w);

    SetParameterNames();
    ComputeTraitStatistics();
    SetDefaultParameters(1);
    if (m_pView != nullptr)
        for (int r = 0; r < kParamRows; ++r) {
            const ParamDef& d = m_pView->params[r];
            ParamRow& p = m_rows[r];
            p.position = d.position;
            p.link = d.link;
            p.estimate = d.estimate;
            p.aux = d.aux;
            p.value = d.value;
            p.step = d.step;
            p.upper = d.upper;
            p.lower = d.lower;
            p.defValue = d.defValue;
            p.defStep = d.defStep;
            p.defUpper = d.defUpper;
            p.defLower = d.defLower;
        }
    if (m_pPanel != nullptr) {
        m_pPanel->ResetParameters();
        m_pPanel->SetSettings(m_settings);
        m_pPanel->LoadParameters();
    }
    return 1;
}

void CSegrModel::OnTraitChanged() {
    const int sel = C().GetSel(kTrait);
    if (sel < 0) return;
    m_strTrait = C().ItemText(kTrait, sel);
    m_nTraitKey = static_cast<int32_t>(C().ItemData(kTrait, sel));
    LoadTraitVector(m_nTraitKey);
    if (m_pDoc != nullptr && m_pWork) {
        m_pWork->ExcludeUninformative(*m_pDoc, m_fMissing, m_nTraitKey);
        m_pWork->MaskPedigreesWithoutPairs(*m_pDoc, m_nTraitKey);
    }
    m_strCovariate = "none";
    C().SetSel(kCovariate, 0);
    m_settings.W(1) = 0;
    if (m_pWork && m_pDoc != nullptr) m_pWork->LoadCovariate(*m_pDoc, 0, 0);
    C().Enable(kMaleDependence, false);
    C().Enable(kFemaleDependence, false);
    ShowSampleCounts();
    ResetModelOptions();
    SetParameterNames();
    ResetRowsOutOfModel();
    RepaintDialog();
    ComputeTraitStatistics();
    SetDefaultParameters(0);
    if (m_pPanel != nullptr) {
        m_pPanel->SetSettings(m_settings);
        m_pPanel->ResetParameters();
        m_pPanel->LoadParameters();
    }
    ShowParamTable();
}

void CSegrModel::OnCovariateChanged() {
    LoadTraitVector(m_nTraitKey);
    m_settings.W(1) = static_cast<int32_t>(C().SelectedData(kCovariate, 0));
    ResetModelOptions();
    const TraitChar* cov = m_settings.W(1) != 0 && m_pDoc != nullptr ? m_pDoc->GetTrait(m_settings.W(1)) : nullptr;
    if (cov != nullptr) {
        C().Enable(kMaleDependence, true);
        m_strCovariate = cov->m_strName;
        if (m_pWork) {
            m_pWork->LoadCovariate(*m_pDoc, cov->m_nSlot, cov->m_nType);
            MaskPairwise(m_pWork->dat, m_pWork->tdat);
        }
    } else {
        m_settings.W(1) = 0;
        m_strCovariate = "none";
        C().Enable(kMaleDependence, false);
        C().Enable(kFemaleDependence, false);
    }
    ResetRowsOutOfModel();
    if (cov == nullptr && m_pWork && m_pDoc != nullptr) m_pWork->LoadCovariate(*m_pDoc, 0, 0);
    SetParameterNames();
    RestartFromDefaults();
}

void CSegrModel::RestartFromDefaults() {
    ComputeTraitStatistics();
    SetDefaultParameters(0);
    if (m_pPanel != nullptr) {
        m_pPanel->SetSettings(m_settings);
        m_pPanel->LoadParameters();
    }
    ShowParamTable();
}

// ---------------------------------------------------------------------------------------
// Options

void CSegrModel::OnAscertainmentChanged() {
    m_settings.W(2) = std::max(C().GetSel(kAscertainment), 0);
    if (m_pPanel != nullptr) m_pPanel->SetSettings(m_settings);
}

void CSegrModel::OnGenotypeDistributionChanged() {
    if (m_pPanel != nullptr) m_pPanel->StoreParameters();
    m_settings.W(3) = std::max(C().GetSel(kGenotypes), 0);
    if (m_pPanel != nullptr) {
        m_pPanel->SetSettings(m_settings);
        m_pPanel->LoadParameters();
        m_pPanel->ResetParameters();
    }
    ShowParamTable();
}

void CSegrModel::OnAssortativeMatingChanged() {
    m_settings.W(4) = std::max(C().GetSel(kAssortative), 0);
    if (m_pPanel != nullptr) {
        m_pPanel->SetSettings(m_settings);
        m_pPanel->ResetParameters();
    }
    ShowParamTable();
}

void CSegrModel::OnSexEffectChanged() {
    m_settings.W(5) = std::max(C().GetSel(kSexEffect), 0);
    if (m_settings.W(5) == 0 && m_settings.W(1) == 0) {
        C().Enable(kMaleDependence, false);
        C().Enable(kFemaleDependence, false);
    } else if (m_settings.W(1) != 0) {
        C().Enable(kMaleDependence, true);
        C().Enable(kFemaleDependence, m_settings.W(5) != 0);
        m_settings.W(6) = 0;
        m_settings.W(7) = 0;
        C().SetSel(kMaleDependence, 0);
        C().SetSel(kFemaleDependence, 0);
    }
    ResetRowsOutOfModel();
    ComputeTraitStatistics();
    SetDefaultParameters(0);
    if (m_pPanel != nullptr) {
        m_pPanel->SetSettings(m_settings);
        m_pPanel->LoadParameters();
        m_pPanel->ResetParameters();
    }
    ShowParamTable();
}

void CSegrModel::OnMaleDependenceChanged() {
    if (m_pPanel != nullptr) m_pPanel->StoreParameters();
    m_settings.W(6) = std::max(C().GetSel(kMaleDependence), 0);
    RestartFromDefaults();
}

void CSegrModel::OnFemaleDependenceChanged() {
    if (m_pPanel != nullptr) m_pPanel->StoreParameters();
    m_settings.W(7) = std::max(C().GetSel(kFemaleDependence), 0);
    ComputeTraitStatistics();
    SetDefaultParameters(0);
    if (m_pPanel != nullptr) {
        m_pPanel->SetSettings(m_settings);
        m_pPanel->LoadParameters();
        m_pPanel->ResetParameters();
    }
    ShowParamTable();
}

void CSegrModel::OnTransmissionChanged() {
    if (m_pPanel != nullptr) m_pPanel->StoreParameters();
    m_settings.W(8) = TransmissionCode(C().GetSel(kTransmission));
    if (m_pPanel != nullptr) {
        m_pPanel->SetSettings(m_settings);
        m_pPanel->LoadParameters();
        m_pPanel->ApplyTransmissionCode(false);
    }
    ShowParamTable();
}

void CSegrModel::OnStartModelChanged() {
    m_nStartModel = static_cast<int32_t>(C().SelectedData(kStartModel, 0));
}

void CSegrModel::OnDefaultParameters() {
    if (m_pPanel != nullptr) {
        m_pPanel->StoreParameters();
        // The panel holds the model as the user left it: which rows are estimated and the
        // values of the held ones, which the defaults keep.
        for (int r = 0; r < kSegregationRows; ++r) {
            const ParamRow& p = m_pPanel->m_rows[r];
            ParamRow& o = m_rows[r];
            o.estimate = p.estimate;
            o.value = p.value;
            o.constraintCode = p.constraintCode;
        }
    }
    ComputeTraitStatistics();
    SetDefaultParameters(2);
    if (m_pPanel != nullptr) m_pPanel->SetSettings(m_settings);
    ApplyConstraintValues(m_rows.data());
    if (m_pPanel != nullptr) {
        m_pPanel->ReloadValues();
        // A held row keeps its held mark (the panel's empty step cell).
        for (int r = 0; r < kSegregationRows; ++r)
            if (m_pPanel->m_rows[r].held != 0) m_pPanel->m_rows[r].step = kHeldStep;
        m_pPanel->Repaint();
    }
}

void CSegrModel::OnPedigreeList() {
    if (m_pView != nullptr) m_pView->traitKey = m_nTraitKey;
    RunPedigreeSelection();
    ShowSampleCounts();
}

void CSegrModel::ShowParamTable() {
    if (m_pPanel != nullptr) {
        m_pPanel->m_nOwnerKind = 0;
        if (!PanelWindowExists()) {
            CreatePanelWindow();
        } else {
            m_pPanel->RebuildRows();
        }
        RepaintPanel();
    }
    RepaintDialog();
    if (m_pControls != nullptr) {
        C().SetText(kLnL, "");
        C().SetText(kIteration, "");
    }
}

void CSegrModel::CreatePanelWindow() {
    if (m_pPanel != nullptr) m_pPanel->InitRows();
    m_bPanelMade = true;
}

void CSegrModel::OnDestroy() {
    if (m_pPanel != nullptr) {
        m_pPanel->m_onRunEnd = nullptr;
        m_pPanel->m_onProgress = nullptr;
        m_pPanel->m_onRunState = nullptr;
        m_pPanel->m_onCancelDisabled = nullptr;
        m_pPanel->m_pOwnerRows = nullptr;
    }
    m_pWork.reset();
}

void CSegrModel::UpdateDocumentViews() {
    if (m_pDoc != nullptr) m_pDoc->UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------------------
// The run

void CSegrModel::HandOverSelection() {
    CWorkArrays& d = *m_pDoc->Work_Array;
    CWorkArrays& w = *m_pWork;
    d.dat = w.dat;
    d.tdat = w.tdat;
    if (d.luk != w.luk) d.luk = w.luk;
    if (d.m_maskCopy != w.m_maskCopy) d.m_maskCopy = w.m_maskCopy;
    if (d.iProbStat.size() < 2 * static_cast<size_t>(std::max(d.m_nIndividuals, 0))) d.LoadProbStat(*m_pDoc);
    CovariateStats& c = d.m_covariateStats;
    const CovariateStats& p = w.m_covariateStats;
    c.maleFraction = p.maleFraction;
    c.mean = p.mean;
    c.variance = p.variance;
    c.minimum = p.minimum;
    c.maximum = p.maximum;
    std::memcpy(c.centring, p.centring, sizeof c.centring);
    if (m_strCovariate == "none") {
        std::fill(std::begin(c.freq), std::end(c.freq), 0.0f);
        c.freq[0] = 1.0f;
    } else {
        std::memcpy(c.freq, p.freq, sizeof c.freq);
    }
}

void CSegrModel::StoreSelectionInView() {
    if (m_pView == nullptr) return;
    m_pView->traitName = m_strTrait;
    m_pView->covariateName = m_strCovariate;
    m_pView->traitKey = m_nTraitKey;
}

void CSegrModel::AbandonRun() {
    if (m_pPanel != nullptr) {
        m_pPanel->m_output.clear();
        m_pPanel->m_nRunType = 0;
    }
    m_nOutputKind = 0;
    m_nOutputTrait = 0;
}

void CSegrModel::OnRun() {
    if (g_bMaximizing.load() != 0) {
        MessageBox(kMsgMaximizationRunning, kCaption, MB_OK);
        // An Add Trait run that is refused leaves its trait empty; the next Run is plain.
        if (m_pPanel != nullptr && !m_pPanel->IsRunning()) AbandonRun();
        return;
    }
    if (m_pPanel == nullptr || m_pDoc == nullptr || !m_pDoc->Work_Array || !m_pWork) return;
    // A trait without two measured values or without variance has no finite
    // standardisation and no finite defaults: the run is refused with the reason.
    ComputeTraitStatistics();
    if (auto refusal = RunRefusal(m_strTrait, m_stats)) {
        MessageBox(*refusal, kCaption, MB_OK);
        AbandonRun();
        return;
    }
    HandOverSelection();
    StoreSelectionInView();
    m_settings.W(13) = m_pPanel->m_settings.W(13);
    m_pPanel->SetSettings(m_settings);
    if (m_nOutputKind != 0) {
        // The run's per-individual results, missing until written: a real column reads 1e8,
        // a genotype column 0 (untyped) in the bits the library writes.
        const size_t n = static_cast<size_t>(std::max(m_pDoc->m_nIndividuals, 0));
        if (m_nOutputKind == 1) {
            m_pPanel->m_output.assign(n, kMissingFloat);
        } else {
            m_pPanel->m_output.assign(n, 0.0f);
        }
    } else {
        m_pPanel->m_output.clear();
    }
    if (!m_pPanel->PrepareRun()) {
        ClearDocumentVectors();
        AbandonRun();
        return;
    }
    m_pPanel->ReleaseRun();
}

void CSegrModel::ClearDocumentVectors() {
    if (m_pDoc == nullptr || !m_pDoc->Work_Array) return;
    std::vector<float>().swap(m_pDoc->Work_Array->dat);
    std::vector<float>().swap(m_pDoc->Work_Array->tdat);
}

void CSegrModel::WriteOutputColumn() {
    if (m_pDoc == nullptr || m_nOutputKind == 0) return;
    TraitChar* t = m_pDoc->GetTrait(m_nOutputTrait);
    const std::vector<float>& out = m_pPanel->m_output;
    if (t == nullptr || t->m_nSlot < 0 || t->m_nSlot >= kMaxTraitColumns) return;
    const size_t n = std::min(out.size(), static_cast<size_t>(std::max(m_pDoc->m_nIndividuals, 0)));
    if (m_nOutputKind == 1 && t->m_nType == TraitChar::kReal && m_pDoc->pxmas[t->m_nSlot]) {
        std::copy(out.begin(), out.begin() + static_cast<long>(n), m_pDoc->pxmas[t->m_nSlot].get());
    } else if (m_nOutputKind == 2 && m_pDoc->ptextmas[t->m_nSlot]) {
        // The genotype codes arrive as 32-bit integers in the float buffer's bits.
        std::memcpy(m_pDoc->ptextmas[t->m_nSlot].get(), out.data(), n * sizeof(int32_t));
    }
    m_pDoc->SetModifiedFlag(true);
}

void CSegrModel::OnOptimDone(int wParam, int32_t status) {
    // A worker that ran nothing (the library was busy) ends the run as a failure.
    if (wParam != 0 && status == 0) status = 1;
    COptim* optim = m_pPanel != nullptr ? m_pPanel->m_pOptim.get() : nullptr;
    const int32_t runType = optim != nullptr ? optim->m_nRunType : m_pPanel->m_nRunType;
    if (status == 0) {
        MessageBox(kMsgFinished, kCaption, MB_OK);
        ClearDocumentVectors();
        if (m_pPanel->m_nOwnerKind == 0) {
            C().Enable(kSave, true);
            C().Enable(kRun, false);
            OnRunFinished();
            if (runType == kRunRank || runType == kRunPredict) {
                WriteOutputColumn();
                if (runType == kRunPredict && m_pPanel->m_settings.W(13) != 2 && optim != nullptr)
                    m_pDoc->FormatVarianceComponents(optim->m_decomposition.v);
                m_pPanel->DeleteOptim();
                C().Enable(kRun, true);
                UpdateDocumentViews();
            }
        }
        m_pPanel->m_output.clear();
        m_pPanel->m_nRunType = 0;
    } else {
        MessageBox(kMsgFailed, kCaption, MB_OK);
        ClearDocumentVectors();
        if (m_pPanel->m_nOwnerKind == 0) {
            OnRunFinished();
            m_pPanel->m_output.clear();
            m_pPanel->m_nRunType = 0;
        }
        m_pPanel->DeleteOptim();
        C().Enable(kRun, true);
        C().Enable(kSave, false);
    }
    m_nOutputKind = 0;
    m_nOutputTrait = 0;
    C().Enable(kCancel, true);
}

void CSegrModel::OnStopRun() {
    if (m_pPanel != nullptr) m_pPanel->StopRun();
}

void CSegrModel::OnSave() {
    if (m_pView != nullptr) {
        StoreSelectionInView();
        m_pView->stored1 = 0;
        m_pView->stored2 = 0;
    }
    if (m_pPanel == nullptr) return;
    // Until results tables exist nothing can take the variant: its description is built and
    // let go, and the panel says that nothing was stored.
    std::unique_ptr<ModelDescription> description = BuildModelDescription(m_strModelName, nullptr);
    description.reset();
    m_pPanel->SaveVariant();
}

std::unique_ptr<ModelDescription> CSegrModel::BuildModelDescription(const std::string& name,
                                                                    CComputeModel* serial) {
    (void)serial;  // the serial analysis's slot list comes with the simulation documents
    if (m_pPanel == nullptr) return nullptr;
    bool fromRun = true;
    if (!m_pPanel->m_pOptim) {
        fromRun = false;
        m_pPanel->m_pOptim = std::make_shared<COptim>();
        FillDefaultOptim(*m_pPanel->m_pOptim, m_pPanel->m_rows.data(), m_pPanel->m_settings.W(8));
    }
    const int32_t pedigrees = m_pDoc != nullptr ? static_cast<int32_t>(m_pDoc->sampleList.size()) : 0;
    return DescribeSegrModel(name, *m_pPanel->m_pOptim, fromRun, &m_pPanel->m_settings,
                             m_pWork ? &m_pWork->m_covariateStats : nullptr, m_pPanel->m_rows.data(),
                             m_pWork ? m_pWork->luk.data() : nullptr, pedigrees);
}

// ---------------------------------------------------------------------------------------
// Add Trait

bool CSegrModel::PrepareAddTrait(AddTraitKind kind) {
    if (m_pDoc == nullptr || m_pPanel == nullptr) return false;
    if (m_pPanel->IsRunning() || g_bMaximizing.load() != 0) {
        MessageBox(kMsgMaximizationRunning, kCaption, MB_OK);
        return false;
    }
    char key[32];
    std::snprintf(key, sizeof key, "%i", m_pDoc->m_nNextTraitKey);
    const std::string name = (kind == AddTraitKind::PedigreeLH ? "SLH" : "Pred") + std::string(key);
    const std::string parameters = m_pPanel->FormatParameters();
    const std::string tail = m_strTrait + "\r\nCovariate " + m_strCovariate;
    std::string description, origin;
    int32_t originKind = 0;
    switch (kind) {
        case AddTraitKind::PedigreeLH:
            description = "SpecLH of Segregation Model\r\nTrait " + tail;
            origin = "SpecLH of Segregation Model\r\nTrait " + tail + "\r\n" + parameters;
            originKind = 6;
            break;
        case AddTraitKind::Prediction:
            description = "Trait Prediction of Segregation Model(expectation)\r\nTrait " + tail;
            origin = "Trait Prediction of Segregation Model\r\nTrait " + tail + "\r\n" + parameters + "\r\n";
            originKind = 7;
            break;
        case AddTraitKind::PredictionGT:
            description = "Trait Prediction of Segregation Model(GT)\r\nTrait " + tail;
            origin = "Trait Prediction of Segregation Model\r\nTrait " + tail + "\r\n" + parameters + "\r\n";
            originKind = 5;
            break;
    }
    if (kind == AddTraitKind::PredictionGT) {
        TraitChar* marker = m_pDoc->MakeMarkerTrait(2, name);
        if (marker == nullptr) return false;  // the store is full: said, nothing started
        marker->m_strOrigin = origin;
        marker->m_strDescription = description;
        marker->m_nOriginKind = 5;
        m_nOutputTrait = marker->m_nNumber;
        m_nOutputKind = 2;
        m_pPanel->m_settings.W(13) = 2;
    } else {
        const int32_t slot = m_pDoc->AddRealTrait(name, originKind, description, origin);
        if (slot < 0) return false;  // no free real column: said, nothing started
        m_nOutputTrait = m_pDoc->FindTraitKey(name);
        for (const auto& t : m_pDoc->traitList)
            if (t->m_nType == TraitChar::kReal && t->m_nSlot == slot) m_nOutputTrait = t->m_nNumber;
        m_nOutputKind = 1;
        // A prediction of values after a genotype prediction must not run in genotype mode.
        if (kind == AddTraitKind::Prediction) m_pPanel->m_settings.W(13) = 0;
    }
    m_pPanel->m_nRunType = kind == AddTraitKind::PedigreeLH ? kRunRank : kRunPredict;
    UpdateDocumentViews();
    return true;
}

}  // namespace orv
