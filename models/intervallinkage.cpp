/*
 * Drives the interval-linkage dialog through IDialogControls. InitModel fills the combos, and the
 * Add/Delete handlers move items between each combo and its list of selected traits or markers.
 * UpdateSelection then mirrors the lists into m_settings and the parameter rows, while Exchange
 * carries the variance option, fraction and model name between the controls and the members. OnRun
 * checks the choice, writes the input files and starts m_run, whose callbacks update the time and,
 * at the end, hand the results to ShowResults, which fills m_rows and the report.
 * BuildModelDescription and AddToSerial pass the model to the archive or the serial analysis,
 * reusing m_pOptim between descriptions.
 */
#include "models/intervallinkage.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "archive/formatnumber.h"
#include "framework/core/dataexchange.h"
#include "framework/core/typednumber.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "models/segrrun.h"
#include "models/serialadd.h"
#include "optim/optim.h"
#include "optim/runprotocol.h"
#include "sample/vesku1doc.h"
#include "serial/analysismodels.h"

namespace orv {

using namespace il_ids;

CIntervalLinkageModel::CIntervalLinkageModel(CVesku1Doc& doc, IDialogControls& controls)
    : m_doc(doc),
      m_controls(controls),
      m_run(CIntervalLinkageRun::Callbacks{[this](int32_t s) { OnRunProgress(s); },
                                           [this](const IntervalRunOutcome& o) { OnRunEnd(o); }}) {
    // The words this model does not set stay -1, as in every model's settings.
    m_settings.Clear(kCodeIntervalLinkage);
    // Word 1 matches the default option 0, "Equal".
    m_settings.Interval().equalVariances = 1;
}

CIntervalLinkageModel::~CIntervalLinkageModel() = default;

void CIntervalLinkageModel::InitModel() {
    C().ResetContent(kVariances);
    C().AddItem(kVariances, "Equal", 0);
    C().AddItem(kVariances, "Free", 1);
    C().ResetContent(kTraitCombo);
    C().ResetContent(kMarkerCombo);
    // A marker set's haplotype of its working markers is no marker that bounds an interval.
    const bool markerSet = IsMarkerSetDocument(&Doc());
    for (const auto& t : Doc().traitList) {
        if (!t) continue;
        // Item data is the trait's number; ListedTrait, OnTraitDeleted and RestoreModel find
        // traits by it.
        if (t->m_nType < TraitChar::kText) C().AddItem(kTraitCombo, t->m_strName, t->m_nNumber);
        if (t->m_nType == TraitChar::kMarker && !(markerSet && t->m_strName == kMarkerSetHaplotype))
            C().AddItem(kMarkerCombo, t->m_strName, t->m_nNumber);
    }
    C().SetCurSel(kTraitCombo, 0);
    C().SetCurSel(kMarkerCombo, 0);
    SetParameterNames();
    // On a Simulation document the dialog defines a model of the serial analysis, which the
    // serial run fits; an edited model comes back with its markers, traits and options.
    if (ISerialAnalysisDoc* serial = SerialAnalysisOf(&Doc())) {
        // A serial model is defined here, not run, so the run controls are hidden and the name
        // comes from the edited model or the next default name.
        for (int id : {kRun, kCancel, kSave, kLRTLabel, kTimeLabel, kLRT, kTime}) C().Show(id, false);
        C().Show(kModelName, true);
        C().Show(kModelNameLabel, true);
        if (m_pComputeModel != nullptr) {
            m_strModelName = m_pComputeModel->GetName();
        } else {
            m_strModelName = SerialDefaultModelName(*serial, SerialModelCount(*serial));
        }
    }
    // The controls are written before RestoreModel below, which selects items and presses Add
    // through the handlers, and those handlers read the controls back.
    Exchange(false);
    C().Enable(kCancel, false);
    if (m_pComputeModel != nullptr && SerialAnalysisOf(&Doc()) != nullptr) {
        ModelSettings stored;
        m_pComputeModel->variant.GetSettings(stored);
        RestoreModel(stored);
    }
}

SerialAddResult CIntervalLinkageModel::AddToSerial(SerialAddWindow window, int32_t kind) {
    if (!CanAddToSerialAnalysis(&Doc()) || IsRunning()) return SerialAddResult::NotAvailable;
    if (!Exchange(true)) return SerialAddResult::Refused;
    // A trait and both markers must already be in the lists.
    if (C().ItemCount(kTraits) < 1 || C().ItemCount(kMarkers) < 2) {
        MessageBox(kMsgNotEnoughForSerial);
        return SerialAddResult::Refused;
    }
    // The word is what gets stored, so any fraction that rounds to word 0 (below 0.000000005) is
    // refused as well.
    if (FractionWord(m_fRecombination) == 0) {
        MessageBox(kMsgZeroFraction);
        return SerialAddResult::Refused;
    }
    SerialAddRequest request;
    request.window = window;
    request.kind = kind;
    request.name = m_strModelName;
    request.traitName = m_strTrait1;
    request.covariateName = m_strTrait2.empty() ? "none" : m_strTrait2;
    request.initSource = 0;  // the outside program starts from its own values
    const SerialAddResult result = AddToSerialAnalysis(
        Doc(), request, m_pComputeModel,
        [this](const std::string& name, CComputeModel* serial) { return BuildModelDescription(name, serial); });
    // Once stored, the arrays are dropped, so the next description starts from fresh ones.
    if (result == SerialAddResult::Added || result == SerialAddResult::Replaced) m_pOptim.reset();
    return result;
}

void CIntervalLinkageModel::SetParameterNames() {
    for (int r = 0; r < kParamRows; ++r) {
        ParamRow& row = m_rows[static_cast<size_t>(r)];
        row.symbol = ParamLabel{};
        row.constraint = EmptyLabel();
        row.position = -1;
        row.symbol.text = "Par";
        // Rows are named Par1, Par2, and so on; only rows 0-31 are in the model at first, and rows
        // 32-59 wait for a second trait in UpdateSelection.
        row.symbol.subscript = std::to_string(r + 1);
        row.longName = "mean";
        if (r < kRowsOneTrait) row.position = r;
    }
    // 36 = 28 x 1 + 8, the count for one trait.
    m_nParamRows = 36;
}

bool CIntervalLinkageModel::Exchange(bool save) {
    // Writing the fraction raises its change notice, whose handler reads the controls back:
    // a read in the middle of a write would take the model name's edit before it is written
    // (empty on a new window) and lose the name.
    if (save && m_bWritingControls) return true;
    // The guard puts the flag back on every return, including a refused value.
    struct Writing {
        bool& flag;
        bool was;
        ~Writing() { flag = was; }
    } writing{m_bWritingControls, m_bWritingControls};
    if (!save) m_bWritingControls = true;
    CDataExchange dx(&C(), save);
    DDX_CBIndex(&dx, kVariances, m_nVarianceOption);
    DDX_Text(&dx, kFraction, m_fRecombination);
    // The range check acts only when saving; a failure focuses the control at fault.
    DDV_MinMaxFloat(&dx, m_fRecombination, 0.0f, 1.0f);
    DDX_Text(&dx, kModelName, m_strModelName);
    if (dx.Failed()) {
        C().FocusControl(dx.FailedControl());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The lists

const TraitChar* CIntervalLinkageModel::ListedTrait(int listId, int index) const {
    // An index outside the list gives null; otherwise the item's trait number is looked up in the
    // document.
    if (index < 0 || index >= C().ItemCount(listId)) return nullptr;
    return Doc().GetTrait(static_cast<int32_t>(C().ItemData(listId, index)));
}

void CIntervalLinkageModel::MoveToList(int comboId, int listId) {
    // The typed values are taken first; a refusal does not stop the move.
    Exchange(true);
    // The limit of two items is checked before the selection, so a full list refuses even with
    // nothing selected.
    if (C().ItemCount(listId) >= 2) {
        MessageBox(kMsgTooMany, kCaption, MB_OK);
        return;
    }
    const int sel = C().GetCurSel(comboId);
    if (sel < 0) return;
    // The item keeps its text and number and leaves the combo, so it cannot be added twice.
    C().AddItem(listId, C().ItemText(comboId, sel), C().ItemData(comboId, sel));
    C().DeleteItem(comboId, sel);
    C().SetCurSel(comboId, 0);
}

void CIntervalLinkageModel::MoveBack(int listId, int comboId) {
    Exchange(true);
    const int n = C().ItemCount(listId);
    if (n == 0) return;
    int sel = C().GetCurSel(listId);
    // With no valid selection, the list's first item goes back.
    if (sel < 0 || sel >= n) sel = 0;
    C().AddItem(comboId, C().ItemText(listId, sel), C().ItemData(listId, sel));
    C().DeleteItem(listId, sel);
    if (C().GetCurSel(comboId) < 0) C().SetCurSel(comboId, 0);
}

void CIntervalLinkageModel::OnAddTrait() {
    MoveToList(kTraitCombo, kTraits);
    UpdateSelection(false);
}

void CIntervalLinkageModel::OnAddMarker() {
    MoveToList(kMarkerCombo, kMarkers);
    UpdateSelection(true);
}

void CIntervalLinkageModel::OnDeleteTrait() {
    MoveBack(kTraits, kTraitCombo);
    UpdateSelection(false);
}

void CIntervalLinkageModel::OnDeleteMarker() {
    MoveBack(kMarkers, kMarkerCombo);
    UpdateSelection(true);
}

void CIntervalLinkageModel::UpdateSelection(bool markers) {
    IntervalWords w = m_settings.Interval();
    if (markers) {
        const int n = C().ItemCount(kMarkers);
        w.markers = n;
        // With fewer than two markers, the marker words keep their last values.
        if (n == 2) {
            w.marker1 = static_cast<int32_t>(C().ItemData(kMarkers, 0));
            w.marker2 = static_cast<int32_t>(C().ItemData(kMarkers, 1));
        }
        return;
    }
    const int T = C().ItemCount(kTraits);
    // An empty trait list changes nothing, so the rows and names keep the last trait's.
    if (T == 0) return;
    // Rows 32-59 get position 2T - 3: -1 with one trait (outside the model) and 1 with two.
    for (int r = kRowsOneTrait; r < kRowsTwoTraits; ++r) m_rows[static_cast<size_t>(r)].position = 2 * T - 3;
    // 36 rows for one trait and 64 for two.
    m_nParamRows = 28 * T + 8;
    w.trait1 = static_cast<int32_t>(C().ItemData(kTraits, 0));
    m_strTrait1 = C().ItemText(kTraits, 0);
    m_strTrait2.clear();
    w.traits = T;
    if (T == 2) {
        w.trait2 = static_cast<int32_t>(C().ItemData(kTraits, 1));
        m_strTrait2 = C().ItemText(kTraits, 1);
    }
}

void CIntervalLinkageModel::OnTraitDeleted(const TraitChar& trait) {
    const intptr_t key = trait.m_nNumber;
    for (const int id : {kTraitCombo, kMarkerCombo, kTraits, kMarkers}) {
        // The loop runs backwards, so a deletion does not shift the items still to be visited.
        for (int i = C().ItemCount(id) - 1; i >= 0; --i) {
            if (C().ItemData(id, i) != key) continue;
            const bool wasSelected = C().GetCurSel(id) == i;
            C().DeleteItem(id, i);
            // Only the combos get a new selection; the lists keep none.
            if (wasSelected && (id == kTraitCombo || id == kMarkerCombo)) C().SetCurSel(id, 0);
        }
    }
    // Markers and traits are both recomputed, since the deleted trait may have been in either
    // list.
    UpdateSelection(true);
    UpdateSelection(false);
}

// ---------------------------------------------------------------------------------------
// The options

void CIntervalLinkageModel::OnGenotypeVariancesChanged() {
    Exchange(true);
    m_settings.Interval().equalVariances = m_nVarianceOption == 0 ? 1 : 0;
}

// 0.05 gives 5000000.
int32_t CIntervalLinkageModel::FractionWord(double fraction) { return static_cast<int32_t>(std::llround(fraction * 1e8)); }

double CIntervalLinkageModel::FractionOfWord(int32_t word) {
    const std::string text = std::to_string(word);
    // A stored 29999999 becomes 30000000, which gives 0.3.
    if (!text.empty() && text.back() == '9') ++word;
    return word / 1e8;
}

void CIntervalLinkageModel::OnRecombinationChanged() {
    // Read while the user types, without a message: "" or "." on the way to ".05" waits,
    // and so does a number outside 0 ... 1 ("5" on the way to "5e-2"). Run and Add to
    // Serial check the field (Exchange) when the values are taken.
    double typed = 0.0;
    if (ReadTypedDouble(C().GetControlText(kFraction), typed) != TypedNumber::Complete || typed < 0.0 || typed > 1.0)
        return;
    m_fRecombination = static_cast<float>(typed);
    // The word from the typed value in double precision: the float would turn 0.3 into
    // 30000001.
    m_settings.Interval().fraction = FractionWord(typed);
}

void CIntervalLinkageModel::RestoreModel(const ModelSettings& stored) {
    const ConstIntervalWords s = stored.Interval();
    // Word 0 means free variances, option 1.
    m_nVarianceOption = s.equalVariances == 0 ? 1 : 0;
    m_fRecombination = static_cast<float>(FractionOfWord(s.fraction));
    Exchange(false);
    // The stored key is found in the combo, selected and added through the same handler as the Add
    // button, so UpdateSelection runs; a key not in the combo adds nothing.
    const auto add = [&](int comboId, int32_t key, bool markers) {
        const int n = C().ItemCount(comboId);
        for (int i = 0; i < n; ++i) {
            if (C().ItemData(comboId, i) != key) continue;
            C().SetCurSel(comboId, i);
            markers ? OnAddMarker() : OnAddTrait();
            return;
        }
    };
    add(kMarkerCombo, s.marker1, true);
    add(kMarkerCombo, s.marker2, true);
    add(kTraitCombo, s.trait1, false);
    if (s.traits == 2) add(kTraitCombo, s.trait2, false);
    // The stored words are assigned last, because the Add handlers rewrote words from the lists
    // along the way.
    m_settings = stored;
}

// ---------------------------------------------------------------------------------------
// The run

std::string CIntervalLinkageModel::ReportHeader() const {
    std::string h = "Markers :";
    // The names are the texts of the lists' first two marker items.
    h += " " + C().ItemText(kMarkers, 0) + "," + " " + C().ItemText(kMarkers, 1) + "\r\n";
    h += "Traits: " + C().ItemText(kTraits, 0);
    if (C().ItemCount(kTraits) == 2) h += ", " + C().ItemText(kTraits, 1);
    h += "\r\n";
    h += "Interval: " + FormatNumber(m_fRecombination) + "\r\n";
    h += std::string("QTL genotypes SD ") + (m_nVarianceOption == 0 ? "fixed" : "free") + "\r\n\r\n";
    return h;
}

bool CIntervalLinkageModel::OnRun() {
    if (!Exchange(true)) return false;
    if (C().ItemCount(kTraits) == 0) {
        MessageBox(kMsgNoTraits, std::string(), MB_OK);
        C().FocusControl(kTraits);
        return false;
    }
    if (C().ItemCount(kMarkers) < 2) {
        MessageBox(kMsgNoMarkers, std::string(), MB_OK);
        C().FocusControl(kMarkers);
        return false;
    }
    // One run a window: the button is disabled meanwhile.
    if (m_run.IsRunning()) return false;
    // Writing the files publishes the sample to the statistics kernel, whose families a
    // marker or linkage maximisation is reading.
    if (g_bMaximizing.load() != 0) {
        MessageBox(kMsgMaximizationRunning, kCaption, MB_OK);
        return false;
    }
    // A non-empty refusal names why the sample cannot be used.
    const std::string refusal = IntervalLinkageRefusal(Doc());
    if (!refusal.empty()) {
        MessageBox(refusal, kCaption, MB_OK);
        return false;
    }
    IntervalLinkageRequest request;
    request.marker1 = ListedTrait(kMarkers, 0);
    request.marker2 = ListedTrait(kMarkers, 1);
    request.trait1 = ListedTrait(kTraits, 0);
    request.trait2 = C().ItemCount(kTraits) == 2 ? ListedTrait(kTraits, 1) : nullptr;
    request.fraction = m_fRecombination;
    request.equalVariances = m_nVarianceOption == 0 ? 1 : 0;
    // A listed number that no longer matches a trait ends the run silently.
    if (request.marker1 == nullptr || request.marker2 == nullptr || request.trait1 == nullptr ||
        (C().ItemCount(kTraits) == 2 && request.trait2 == nullptr))
        return false;
    m_strReport = ReportHeader();
    const std::string folder = MakeIntervalLinkageFolder();
    IntervalLinkageFiles files;
    if (folder.empty() || !WriteIntervalLinkageInputs(Doc(), request, folder, files)) {
        // A folder that was made is finished again when its files fail.
        if (!folder.empty()) FinishIntervalLinkageFolder(folder);
        MessageBox(kMsgIntervalFilesNotWritten, kCaption, MB_OK);
        return false;
    }
    IntervalRunOptions options;
    options.program = g_strIntervalLinkageProgram;
    options.clock = m_clock;
    // If Start fails, the buttons stay as they were.
    if (!m_run.Start(files, std::move(options))) return false;
    // Run stays disabled and Cancel enabled until OnRunEnd.
    C().SetControlText(kTime, "00:00");
    C().Enable(kRun, false);
    C().Enable(kCancel, true);
    return true;
}

void CIntervalLinkageModel::OnCancelRun() { m_run.Cancel(); }

void CIntervalLinkageModel::OnRunProgress(int32_t seconds) {
    char text[32];
    // 125 seconds show as "02:05".
    std::snprintf(text, sizeof text, "%02i:%02i", seconds / 60, seconds % 60);
    C().SetControlText(kTime, text);
}

void CIntervalLinkageModel::OnRunEnd(const IntervalRunOutcome& outcome) {
    // The buttons come back for every outcome, before the switch.
    C().Enable(kRun, true);
    C().Enable(kCancel, false);
    switch (outcome.end) {
        case IntervalRunEnd::kNotStarted:
            MessageBox(kMsgIntervalNotStarted + outcome.error, kCaption, MB_OK);
            return;
        case IntervalRunEnd::kCancelled:
            return;
        // A run that timed out still shows whatever results it returned.
        case IntervalRunEnd::kTimedOut:
        case IntervalRunEnd::kFinished:
            ShowResults(outcome.results);
            return;
    }
}

void CIntervalLinkageModel::ShowResults(const IntervalLinkageResults& r) {
    if (IsMissing(r.Statistic())) return;
    m_fLRT = static_cast<float>(r.Statistic());
    // 8 parameters for one trait (36 rows) and 15 for two (64). The estimate of hypothesis h for
    // parameter i sits at h x n + i: with one trait, h 2 and i 3 give row 19.
    const int n = (m_nParamRows - 4) / 4;
    std::string report = m_strReport + "\r\n";
    for (int i = 0; i < n; ++i) {
        const ParamLabel& s = m_rows[static_cast<size_t>(i)].symbol;
        for (int h = 0; h < 4; ++h) {
            const size_t e = static_cast<size_t>(h * n + i);
            report += s.text + "[" + std::to_string(h) + "][" + s.subscript + "] =\t" + FormatNumber(r.estimates[e]);
            report += h < 3 ? "\t" : "\r\n\r\n";
            m_rows[e].value = r.estimates[e];
        }
        // Only the first n rows get their own index as position.
        m_rows[static_cast<size_t>(i)].position = i;
    }
    for (int h = 0; h < 4; ++h) {
        // results holds the four hypotheses' log-likelihoods, LH[0]-LH[3].
        report += "LH[" + std::to_string(h) + "] =\t" + FormatNumber(r.results[static_cast<size_t>(h)]);
        report += h < 3 ? "\t" : "\r\n\r\n";
    }
    report += "LRT =\t" + FormatNumber(m_fLRT) + "\r\n";
    C().SetControlText(kLRT, FormatNumber(m_fLRT));
    C().SetControlText(kReport, report);
}

// ---------------------------------------------------------------------------------------
// Description

std::unique_ptr<ModelDescription> CIntervalLinkageModel::BuildModelDescription(const std::string& name,
                                                                               CComputeModel* serial) {
    // The serial model records the present rows and the four log-likelihoods (-1 to -4),
    // after a run as before one.
    if (serial != nullptr) {
        std::vector<int32_t> serialSlots;
        // The serial slots are the present rows by index, followed by the four likelihood slots -1
        // to -4.
        for (int e = 0; e < kSlots60; ++e)
            if (m_rows[static_cast<size_t>(e)].position >= 0) serialSlots.push_back(e);
        for (int32_t k = -1; k >= -4; --k) serialSlots.push_back(k);
        SetSerialSlots(*serial, serialSlots);
    }
    // True when an earlier call built the arrays and AddToSerial has not dropped them since.
    const bool fromRun = m_pOptim != nullptr;
    if (!m_pOptim) {
        m_pOptim = std::make_unique<COptim>();
        COptim& o = *m_pOptim;
        o.m_lnL = 0.0;
        for (size_t s = 0; s < kSlots30; ++s) {
            o.m_estimate[s] = 0;
            o.m_estimateCopy[s] = 0;
            o.m_links[s] = -1;
        }
        // Every estimate flag was just set to 0, so every slot is marked '*' as fixed.
        for (size_t s = 0; s < kSlots30; ++s) o.m_marks[s] = o.m_estimate[s] == 0 ? '*' : ' ';
    }
    // The estimates of the present rows, as they are now (a later run's too).
    COptim& o = *m_pOptim;
    // Only present rows take values; their steps and bounds are zero.
    for (size_t e = 0; e < kSlots60; ++e) {
        if (m_rows[e].position < 0) continue;
        o.m_values60[e] = m_rows[e].value;
        o.m_steps60[e] = 0.0;
        o.m_upper60[e] = 0.0;
        o.m_lower60[e] = 0.0;
    }
    CWorkArrays* work = Doc().Work_Array.get();
    // The mask is null without work arrays or with an empty luk.
    int32_t* mask = work != nullptr && !work->luk.empty() ? work->luk.data() : nullptr;
    auto d = DescribeSegrModel(name, o, fromRun, &m_settings, work != nullptr ? &work->m_covariateStats : nullptr,
                               m_rows.data(), mask, static_cast<int32_t>(Doc().sampleList.size()));
    // No standard errors are given; the pointers refer to m_pOptim's arrays.
    d->nStdErrors = 0;
    d->stdErrors = o.m_stdErrors.data();
    d->correlations = o.m_correlations.data();
    d->nParams60 = kSlots30;
    return d;
}

}  // namespace orv
