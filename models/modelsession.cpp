#include "models/modelsession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "models/modelcontrolids.h"
#include "models/rowlayouts.h"
#include "models/serialadd.h"
#include "models/traitselection.h"
#include "optim/optim.h"
#include "optim/paramtable.h"
#include "optim/runprotocol.h"
#include "optim/staging.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

CModelSession::CModelSession(CVesku1Doc& doc, CModelStaging& staging, IDialogControls& controls,
                             const SessionControlIds& ids, int32_t ownerKind)
    : m_ids(ids), m_nOwnerKind(ownerKind), m_doc(doc), m_staging(staging), m_controls(controls) {
    for (int r = 0; r < kParamRows; ++r) m_rows[r].slot = SlotOfRow(r);
    RegisterModelRowLayouts();
}

CModelSession::~CModelSession() = default;

// ---------------------------------------------------------------------------------------
// The panel

void CModelSession::AttachPanel(CParamTable* panel) {
    m_pPanel = panel;
    if (panel == nullptr) return;
    panel->m_pStaging = &m_staging;
    panel->m_pOwnerRows = &m_rows;
    panel->m_nOwnerKind = m_nOwnerKind;
    panel->m_onRunEnd = [this](int wParam, int32_t status) { OnOptimDone(wParam, status); };
    panel->m_onProgress = [this](double lnL, int32_t iteration) { OnRunProgress(lnL, iteration); };
    panel->m_onRunState = [this](bool running) {
        if (running) {
            C().Enable(m_ids.run, false);
            C().Enable(m_ids.save, false);
            C().Enable(m_ids.cancel, true);
        } else {
            // The end of a run decides the buttons itself; this is Save's re-enabling of Run.
            C().Enable(m_ids.run, true);
        }
    };
    panel->m_onCancelDisabled = [this] { C().Enable(m_ids.cancel, false); };
}

void CModelSession::OnRunProgress(double lnL, int32_t iteration) {
    C().SetControlText(m_ids.lnL, FormatNumber(lnL));
    // A negative code is no iteration: the standard errors' passes (-10000 and on, -10 for a
    // bad inverse) and the reports without one (-1). The count of the maximisation stays.
    if (iteration >= 0) C().SetControlText(m_ids.iteration, FormatCount4(iteration));
    RepaintPanel();
}

void CModelSession::DetachPanel() {
    if (m_pPanel == nullptr) return;
    m_pPanel->m_onRunEnd = nullptr;
    m_pPanel->m_onProgress = nullptr;
    m_pPanel->m_onRunState = nullptr;
    m_pPanel->m_onCancelDisabled = nullptr;
    m_pPanel->m_pOwnerRows = nullptr;
}

void CModelSession::RefreshPanel(unsigned steps) {
    if (m_pPanel != nullptr) {
        m_pPanel->SetSettings(m_settings);
        if ((steps & kPanelReset) != 0) m_pPanel->ResetParameters();
        if ((steps & kPanelLoad) != 0) m_pPanel->LoadParameters();
        if ((steps & kPanelResetAfter) != 0) m_pPanel->ResetParameters();
        if ((steps & kPanelTransmission) != 0) m_pPanel->ApplyTransmissionCode(false);
    }
    if ((steps & kPanelShow) != 0) ShowParamTable();
}

void CModelSession::ShowParamTable() {
    if (m_pPanel != nullptr) {
        m_pPanel->m_nOwnerKind = m_nOwnerKind;
        if (!PanelWindowExists()) {
            CreatePanelWindow();
        } else {
            m_pPanel->RebuildRows();
        }
        RepaintPanel();
        OnPanelFilled();
    }
    RepaintDialog();
    C().SetControlText(m_ids.lnL, "");
    C().SetControlText(m_ids.iteration, "");
}

void CModelSession::CreatePanelWindow() {
    if (m_pPanel != nullptr) m_pPanel->InitRows();
    m_bPanelMade = true;
}

void CModelSession::UpdateDocumentViews() { m_doc.UpdateAllViews(nullptr); }

// ---------------------------------------------------------------------------------------
// The run

void CModelSession::AbandonRun() {
    if (m_pPanel != nullptr) m_pPanel->m_nRunType = 0;
    m_nOutputKind = 0;
    m_nOutputTrait = 0;
}

void CModelSession::OnRun() {
    if (LibraryBusy()) {
        MessageBox(kMsgMaximizationRunning, kCaption, MB_OK);
        if (m_pPanel != nullptr && !m_pPanel->IsRunning()) AbandonRun();
        OnRunNotStarted();
        return;
    }
    if (m_pPanel == nullptr || !CanRun()) {
        OnRunNotStarted();
        return;
    }
    if (auto refusal = RunRefusal()) {
        MessageBox(*refusal, kCaption, MB_OK);
        AbandonRun();
        OnRunNotStarted();
        return;
    }
    RunInputs inputs;
    if (!BuildRunInputs(inputs)) {
        AbandonRun();
        OnRunNotStarted();
        return;
    }
    m_pPanel->SetSettings(m_settings);
    if (m_nOutputKind != 0) {
        // The run's per-individual results, missing until written: a real column reads 1e8,
        // a genotype column 0 (untyped) in the bits the library writes.
        const size_t n = static_cast<size_t>(std::max(m_doc.m_nIndividuals, 0));
        inputs.output.assign(n, m_nOutputKind == 1 ? kMissingFloat : 0.0f);
    }
    if (!m_pPanel->PrepareRun(std::move(inputs))) {
        AbandonRun();
        OnRunNotStarted();
        return;
    }
    m_bStopAsked = false;
    m_pPanel->ReleaseRun();
}

bool CModelSession::FillsOutputColumn(int32_t runType) const {
    return runType == kRunRank || runType == kRunPredict;
}

void CModelSession::WriteOutputColumn() {
    if (m_nOutputKind == 0 || m_pPanel == nullptr || !m_pPanel->m_pOptim) return;
    TraitChar* t = m_doc.GetTrait(m_nOutputTrait);
    const std::vector<float>& out = m_pPanel->m_pOptim->m_inputs.output;
    if (t == nullptr || t->m_nSlot < 0 || t->m_nSlot >= kMaxTraitColumns) return;
    const size_t n = std::min(out.size(), static_cast<size_t>(std::max(m_doc.m_nIndividuals, 0)));
    if (m_nOutputKind == 1 && t->m_nType == TraitChar::kReal && m_doc.pxmas[t->m_nSlot]) {
        std::copy(out.begin(), out.begin() + static_cast<long>(n), m_doc.pxmas[t->m_nSlot].get());
    } else if (m_nOutputKind == 2 && m_doc.ptextmas[t->m_nSlot]) {
        // The genotype codes arrive as 32-bit integers in the float buffer's bits.
        std::memcpy(m_doc.ptextmas[t->m_nSlot].get(), out.data(), n * sizeof(int32_t));
    }
    m_doc.SetModifiedFlag(true);
}

void CModelSession::OnOptimDone(int wParam, int32_t status) {
    if (m_pPanel == nullptr) return;
    // A worker that ran nothing (the library was busy) ends the run as a failure.
    if (wParam != 0 && status == 0) status = 1;
    COptim* optim = m_pPanel->m_pOptim.get();
    const int32_t runType = optim != nullptr ? optim->m_nRunType : m_pPanel->m_nRunType;
    // The rows hold the run's last values now, not the user's.
    OnPanelFilled();
    if (status == 0) {
        // A marker-segregation run estimates its standard errors after the maximisation;
        // the read-out shows the maximisation's iterations, not the last code of that stage.
        if (runType == kRunMarkerSegrErr && m_pPanel->m_channel) {
            const int32_t iterations = m_pPanel->m_channel->MaximisationIterations();
            if (iterations >= 0) C().SetControlText(m_ids.iteration, FormatCount4(iterations));
        }
        MessageBox(kMsgFinished, kCaption, MB_OK);
        if (m_pPanel->m_nOwnerKind == m_nOwnerKind) {
            C().Enable(m_ids.save, true);
            C().Enable(m_ids.run, false);
            if (!FillsOutputColumn(runType)) KeepFittedModel();
            OnRunFinished();
            if (FillsOutputColumn(runType)) {
                WriteOutputColumn();
                OnOutputColumnWritten(optim, runType);
                m_pPanel->DeleteOptim();
                C().Enable(m_ids.run, true);
                UpdateDocumentViews();
            }
        }
        m_pPanel->m_nRunType = 0;
    } else {
        // A run that failed has no likelihood: the library's last report (its -1e18 for a
        // model it could not compute, iteration 0) is no result, so the read-outs are left
        // empty, as before any run. A run the user stopped keeps what it showed last.
        if (!m_bStopAsked) {
            C().SetControlText(m_ids.lnL, "");
            C().SetControlText(m_ids.iteration, "");
        }
        MessageBox(kMsgFailed, kCaption, MB_OK);
        if (m_pPanel->m_nOwnerKind == m_nOwnerKind) {
            OnRunFinished();
            m_pPanel->m_nRunType = 0;
        }
        m_pPanel->DeleteOptim();
        C().Enable(m_ids.run, true);
        C().Enable(m_ids.save, false);
    }
    m_nOutputKind = 0;
    m_nOutputTrait = 0;
    C().Enable(m_ids.cancel, true);
}

void CModelSession::OnStopRun() {
    if (m_pPanel != nullptr && m_pPanel->StopRun()) m_bStopAsked = true;
}

void CModelSession::OnSave() {
    StoreSelection();
    m_staging.stored1 = 0;
    m_staging.stored2 = 0;
    if (m_pPanel == nullptr) return;
    // The panel runs the owner's Save in Table, which asks BuildModelDescription for the
    // variant it names; the run's optimiser goes with it, and so does what it fitted. A
    // cancelled Save in Table keeps both for the next Save.
    const bool runBehind = m_pPanel->HoldsRun();
    if (!m_pPanel->SaveVariant()) return;
    m_fitted.reset();
    // The run is stored: until the next run there is nothing more to save, and a Save
    // would store the rows without a log-likelihood.
    if (runBehind) C().Enable(m_ids.save, false);
}

CModelSession::FittedModel* CModelSession::Fitted() {
    if (!m_fitted || m_pPanel == nullptr || !m_pPanel->m_pOptim) return nullptr;
    // The weak reference outlives its optimiser: a later one at the same address is not it.
    const std::shared_ptr<const COptim> run = m_fitted->optim.lock();
    return run != nullptr && run.get() == m_pPanel->m_pOptim.get() ? &*m_fitted : nullptr;
}

void CModelSession::KeepFittedModel() {
    m_fitted.reset();
    if (!KeepsFittedModel() || m_pPanel == nullptr || !m_pPanel->m_pOptim) return;
    FittedModel& f = m_fitted.emplace();
    f.optim = m_pPanel->m_pOptim;
    f.settings = m_pPanel->m_settings;
    f.rows = m_pPanel->m_rows;
    KeepFittedSelection(f);
}

void CModelSession::KeepTraitSelection(const CTraitSelection& trait, const CWorkArrays* work, FittedModel& f) {
    f.traitName = trait.m_strTrait;
    f.covariateName = trait.m_strCovariate;
    if (work != nullptr) {
        f.covariateStats = work->m_covariateStats;
        f.mask = work->luk;
    }
}

CModelSession::DescribedModel CModelSession::ModelToDescribe(ModelSettings& liveSettings, ParamRow* liveRows,
                                                             CWorkArrays* liveWork) {
    DescribedModel m;
    m.pedigrees = static_cast<int32_t>(Doc().sampleList.size());
    if (FittedModel* f = Fitted()) {
        m.settings = &f->settings;
        m.rows = f->rows.data();
        m.covariates = &f->covariateStats;
        m.mask = f->mask.empty() ? nullptr : f->mask.data();
        m.pedigrees = std::min(m.pedigrees, static_cast<int32_t>(f->mask.size()));
        return m;
    }
    m.settings = &liveSettings;
    m.rows = liveRows;
    m.covariates = liveWork != nullptr ? &liveWork->m_covariateStats : nullptr;
    m.mask = liveWork != nullptr && !liveWork->luk.empty() ? liveWork->luk.data() : nullptr;
    return m;
}

void CModelSession::TakeWorkArrays(const CWorkArrays& w, bool noCovariate, RunInputs& in) {
    in.trait = w.dat;
    in.covariate = w.tdat;
    in.probands = w.iProbStat;
    in.mask = w.luk;
    in.covariateStats = w.m_covariateStats;
    if (noCovariate) {
        std::fill(std::begin(in.covariateStats.freq), std::end(in.covariateStats.freq), 0.0f);
        in.covariateStats.freq[0] = 1.0f;
    }
}

void CModelSession::KeepMaskWithSample(const CWorkArrays& w) {
    CWorkArrays& d = *Doc().Work_Array;
    if (d.luk != w.luk) d.luk = w.luk;
    if (d.m_maskCopy != w.m_maskCopy) d.m_maskCopy = w.m_maskCopy;
}

void CModelSession::FillCombo(int id, std::initializer_list<const char*> items) const {
    C().ResetContent(id);
    intptr_t i = 0;
    for (const char* s : items) C().AddItem(id, s, i++);
    C().SetCurSel(id, 0);
}

SerialAddRequest CModelSession::SerialRequest(SerialAddWindow window, int32_t kind, const CTraitSelection& trait,
                                              int32_t initSource) {
    if (m_controls.HasControl(model_ids::kModelName)) m_strModelName = m_controls.GetControlText(model_ids::kModelName);
    SerialAddRequest request;
    request.window = window;
    request.kind = kind;
    request.name = m_strModelName;
    request.traitName = trait.m_strTrait;
    request.covariateName = trait.m_strCovariate.empty() ? "none" : trait.m_strCovariate;
    request.initSource = initSource;
    return request;
}

}  // namespace orv
