#include "simul/runset.h"

#include <cmath>

#include "framework/core/doctemplate.h"
#include "framework/core/msgbox.h"
#include "simul/simcommands.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"

namespace orv {

const std::array<std::string, 8>& RunSetParameterNames() {
    static const std::array<std::string, 8> names = {
        "Spouses Corr",        "Parent-Offspring Cor",  "Sibling Cor",           "First Gene Input",
        "Second Gene Input",   "First Gene Frequency",  "Second Gene Frequency", "Disequilibrium",
    };
    return names;
}

std::string CheckRunSetSettings(const RunSetSettings& s) {
    if (std::fabs(s.step) < 1e-6) return kMsgNullStep;
    if (s.final < 0.0 || s.final > 1.0) return kMsgFinalOutOfRange;
    if (s.initial < 0.0 || s.initial > 1.0) return kMsgInitialOutOfRange;
    if (s.step * (s.final - s.initial) < 0.0) return kMsgStepSign;
    return std::string();
}

std::vector<double> RunSetValues(const RunSetSettings& s) {
    std::vector<double> values;
    if (!(std::fabs(s.step) > 0.0) || !std::isfinite(s.step) || !std::isfinite(s.initial) || !std::isfinite(s.final))
        return values;
    // A value this close to the final one is the final one, which is not run.
    const double tolerance = 1e-9 * std::fabs(s.step);
    for (int64_t k = 0;; ++k) {
        const double v = s.initial + static_cast<double>(k) * s.step;
        const bool before = s.step > 0.0 ? v < s.final - tolerance : v > s.final + tolerance;
        if (!before) break;
        values.push_back(v);
    }
    return values;
}

int64_t RunSetFileNumber(double value) { return std::llround(1000.0 * value); }

std::string RunSetFileName(const std::string& basePath, int32_t param, double value) {
    // The extension is cut from the file name only: a dot in a folder name stays, and a name
    // without extension keeps its folder.
    const std::string prefix = CSerialRun::BackupPath(basePath, ("_P" + std::to_string(param) + "_").c_str());
    return prefix + std::to_string(RunSetFileNumber(value)) + ".sim";
}

// ---- CRunSet

CRunSet::CRunSet(CSimulDoc& doc, CSerialRun& run) : m_doc(doc), m_run(run) {}

CRunSet::~CRunSet() {
    CancelAndWait();
    End();
}

void CRunSet::CancelAndWait() {
    if (!m_active) return;
    m_run.Cancel();
    // The end handler of the value's run ends the set (the cancel word is set).
    if (m_run.IsActive()) m_run.Join();
}

bool CRunSet::CanStart(const SerialRunPanel& panel) {
    m_run.cancelWord.store(0);
    if (m_doc.GetPathName().empty()) {
        m_run.host.Message(kMsgDocumentNotSaved);
    } else if (panel.itersAdded > 0) {
        return true;
    }
    m_run.iterationsLeft = 0;
    m_run.modelIndex = 0;
    m_run.ShowCounters(0);
    return false;
}

CRunSet::StartResult CRunSet::Start(const SerialRunPanel& panel, const RunSetSettings& settings) {
    if (g_bSimulRunning.load() != 0) return kBusy;
    m_run.cancelWord.store(0);
    const CSerialRun::StartResult prepared = m_run.PrepareStart(panel);
    if (prepared != CSerialRun::kStarted) return kRefused;
    int32_t expected = 0;
    if (!g_bSimulRunning.compare_exchange_strong(expected, 1)) {
        m_run.host.Message(kMsgSimulationInProgress);
        return kBusy;
    }
    m_doc.runningMark.store(1);
    m_panel = panel;
    m_settings = settings;
    m_basePath = m_doc.GetPathName();
    m_values = RunSetValues(settings);
    m_next = 0;
    m_files.clear();
    m_active = true;
    m_run.onRunEnd = [this](int reason) { return OnRunEnd(reason); };
    const int r = NextValue();
    if (r == CSerialRun::kSequenceGoesOn) return kStarted;
    // Nothing started: the run's end releases the token and the mark and shows the message.
    End();
    m_run.OnSimulationDone(r);
    return kFinishedAtOnce;
}

int CRunSet::NextValue() {
    if (m_run.cancelWord.load() != 0) return CSerialRun::kStopped;
    if (m_next >= m_values.size()) return CSerialRun::kFinished;
    m_current = m_values[m_next++];

    // The value's model is checked before anything of the document changes: a value the set
    // cannot run stops it with the document as the last value left it (its analysis, its
    // file and a whole sample), or as it was before the set. A value that cannot be applied
    // would run under another value's model: the set stops.
    TraitModelSettings model;
    if (!FillTraitModelSettings(m_doc, model) || !ApplyRunSetValue(model, m_settings.param, m_current)) {
        m_run.host.Message(kMsgModelNotSimulated);
        return CSerialRun::kSequenceEndsSilently;
    }
    // Correlations some pedigree cannot carry would leave that pedigree without trait values
    // and the sample half simulated: refused as the trait-model dialog refuses them, naming
    // the values and the pedigree.
    const std::string refusal = ResidualCorrelationRefusal(m_doc, CorrelationsOf(m_doc, model));
    if (!refusal.empty()) {
        m_run.host.Message(refusal);
        return CSerialRun::kSequenceEndsSilently;
    }

    // The value's file is refused when another program or another window has it open, before
    // anything of the document changes; it is held from here until the document holds it.
    const std::string file = RunSetFileName(m_basePath, m_settings.param, m_current);
    CDocumentFileLock hold;
    if (!m_run.host.TakeFileToWrite(m_doc, file, hold)) return CSerialRun::kSequenceEndsSilently;

    // The analysis starts afresh under the value's model. Clearing drops the statistics-only
    // mode and its level, which the panel chose for every value of the set.
    ClearIterations(m_doc);
    {
        auto lock = LockRecords(m_doc);
        m_doc.statisticsOnly = m_panel.saveStatsOnly;
        if (m_doc.statisticsOnly != 0) m_doc.seance.level = static_cast<double>(m_panel.pValueThreshold);
    }
    TraitModelRun how;
    how.runSet = true;
    const int simulated = RunTraitModel(m_doc, model, how);
    if (simulated != 1) {
        // 0: the store has shown its message, or the sample has no pedigrees.
        if (simulated < 0) m_run.host.Message(kMsgModelNotSimulated);
        return CSerialRun::kSequenceEndsSilently;
    }

    // The document is the value's file from now on, also when it cannot be written: a later
    // save must not put the emptied analysis over the previous value's file. The window names
    // that file as after Save As, so the user reopens the file that holds the iterations.
    m_run.host.SetDocumentPath(m_doc, file);
    // The save shows its own message on failure; the value's results would be lost, so the
    // set stops there. A name that was free is not taken from a file that another program
    // saved there meanwhile: that file is looked at again, refused when it is open elsewhere,
    // else replaced as a value's file found at the name is.
    CDocument::SaveOptions toFile;
    toFile.nameMustBeFree = !hold.Identity().known && !IsRegularFile(file);
    bool saved = m_doc.OnSaveDocument(file, toFile);
    if (!saved && m_doc.NameTakenMeanwhile()) {
        CDocumentFileLock again;
        if (!m_run.host.TakeFileToWrite(m_doc, file, again)) return CSerialRun::kSequenceEndsSilently;
        saved = m_doc.OnSaveDocument(file);
    }
    if (!saved) return CSerialRun::kSequenceEndsSilently;
    // The document holds its new file, as after Save As, so no other program opens it.
    HoldSavedDocumentFile(m_doc, file);
    m_doc.SetModifiedFlag(false);
    m_files.push_back(file);

    m_run.iterationsLeft = m_panel.itersAdded;
    m_run.modelIndex = 0;
    m_run.ShowCounters(0);
    m_run.StartHeld();
    return CSerialRun::kSequenceGoesOn;
}

int CRunSet::OnRunEnd(int reason) {
    if (reason == CSerialRun::kFinished) {
        reason = NextValue();
        if (reason == CSerialRun::kSequenceGoesOn) return reason;
    }
    // A stopped value has its own message; the set's end shows the finished one once.
    End();
    return reason;
}

void CRunSet::End() {
    m_active = false;
    m_run.onRunEnd = nullptr;
}

}  // namespace orv
