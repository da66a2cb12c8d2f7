#include "simul/ui/serialruncommands.h"

#include <QMetaObject>
#include <QWidget>

#include "framework/ui/filedialogs.h"
#include "framework/ui/multidoctemplate.h"
#include "simul/markersetdoc.h"
#include "simul/markersetloop.h"
#include "simul/simuldoc.h"
#include "simul/ui/simulrundlg.h"

namespace orv {

CQtRunHost::CQtRunHost(QWidget* view, CSimulRunDlg* panel)
    : m_view(view), m_panel(panel), m_wake(std::make_unique<QObject>()) {}

CQtRunHost::~CQtRunHost() = default;

void CQtRunHost::Wake() {
    QObject* target = m_wake.get();
    QMetaObject::invokeMethod(target, [this] { ProcessPending(); }, Qt::QueuedConnection);
}

void CQtRunHost::CloseWindow() {
    if (onClose) onClose();
}

bool CQtRunHost::DoAskProgramPath(std::string& path) {
    FileDialogRequest request;
    request.open = true;
    request.initialPath = path;
    request.filters = {{"Executable files (*.exe)", "*.exe"}, {"All Files (*.*)", "*.*"}};
    const std::string chosen = GetFileDialogs().GetFileName(request, m_view.data());
    if (chosen.empty()) return false;
    path = chosen;
    return true;
}

void CQtRunHost::DoShowCounters(const SerialCounters& counters) {
    if (m_panel) m_panel->ShowCounters(counters);
}

void CQtRunHost::DoRepaint() {
    if (onRepaint) onRepaint();
    else if (m_view) m_view->update();
}

void CQtRunHost::DoSetDocumentPath(CSimulDoc& doc, const std::string& path) {
    // As after Save As: the window's title, its Window menu entry and the recent-file list
    // follow the file the run's autosaves now go to.
    SetSavedPathName(&doc, path);
}

bool CQtRunHost::DoTakeFileToWrite(CSimulDoc& doc, const std::string& path, CDocumentFileLock& hold) {
    // As Save As: the program's other windows count too.
    return TakeFileToSave(&doc, path, hold);
}

namespace {

// A marker set runs its (marker, trait) cases; every other Simulation document simulates.
std::unique_ptr<CSerialRun> MakeRun(CSimulDoc& doc, RunHost& host) {
    if (auto* set = dynamic_cast<CMarkerSetDoc*>(&doc)) return std::make_unique<CMarkerSetRun>(*set, host);
    return std::make_unique<CSerialRun>(doc, host);
}

}  // namespace

CSerialRunCommands::CSerialRunCommands(CSimulDoc& doc, QWidget* view, CSimulRunDlg* panel)
    : m_doc(doc), m_panel(panel), m_host(view, panel), m_run(MakeRun(doc, m_host)) {
    // A marker set simulates no trait model: the genotyping errors never act there.
    if (m_panel != nullptr && dynamic_cast<CMarkerSetDoc*>(&doc) != nullptr) m_panel->showsGenotypingErrors = false;
}

CSerialRunCommands::~CSerialRunCommands() { CancelAndWait(); }

bool CSerialRunCommands::OnSerialRun() {
    if (m_panel == nullptr) return false;
    if (auto* set = dynamic_cast<CMarkerSetRun*>(m_run.get())) {
        // The panel shows what is left of the set's cases; its mode controls take no part.
        const auto& doc = static_cast<const CMarkerSetDoc&>(m_doc);
        m_panel->itersAdded = CMarkerSetRun::RemainingIterations(doc);
        m_panel->activeModel = 0;
        m_panel->itersTotal = CMarkerSetRun::IterationsDone(doc);
        m_panel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, std::to_string(m_panel->itersAdded));
        m_panel->SetControlText(CSimulRunDlg::IDC_ACTIVE_MODEL, "0");
        m_panel->SetControlText(CSimulRunDlg::IDC_ITERS_TOTAL, std::to_string(m_panel->itersTotal));
        for (int id : {CSimulRunDlg::IDC_WITHOUT_MAX, CSimulRunDlg::IDC_SAVE_STATS_ONLY, CSimulRunDlg::IDC_PVALUE_LABEL,
                       CSimulRunDlg::IDC_PVALUE})
            m_panel->Show(id, false);
        const CSerialRun::StartResult r = set->StartMarkerSet();
        if (r == CSerialRun::kBusy) m_host.Repaint();
        return r == CSerialRun::kStarted;
    }
    const SerialRunPanel values = m_panel->RunValues();
    const CSerialRun::StartResult r = m_run->Start(values);
    if (r == CSerialRun::kBusy) m_host.Repaint();
    return r == CSerialRun::kStarted;
}

bool CSerialRunCommands::OnUpdateSerialRun() const { return !m_doc.computeModels.empty(); }

void CSerialRunCommands::OnSerialCancel() { m_run->Cancel(); }

bool CSerialRunCommands::IsRunning() const { return m_run->IsActive(); }

void CSerialRunCommands::CancelAndWait() {
    if (!m_run->IsActive()) return;
    m_run->Cancel();
    m_run->Join();
}

}  // namespace orv
