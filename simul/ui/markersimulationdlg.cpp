/*
 * Builds the "Simulation for Markers" dialog and turns its fields into one marker-file write.
 * BuildDialog lays out the controls, OnInitDialog fills the trait combo with the document's real
 * traits and preselects the first, and DoDataExchange checks the frequency and the block count.
 * OnOK validates, asks for a file name and rejects names that MarkerFileRefusal refuses. It then
 * fills a MarkerFileRequest and hands it to m_writer, whose range and position reports drive the
 * progress bar. The chosen trait is held both in m_pTrait and as each combo item's data, so a
 * selection change only reads it back.
 */
#include "simul/ui/markersimulationdlg.h"

#include <QComboBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "framework/core/dataexchange.h"
#include "framework/core/msgbox.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/waitcursor.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"

namespace orv {

// A selection change in the trait combo calls OnSelchangeTrait, which keeps m_pTrait in step with
// the list.
BEGIN_COMMAND_MAP(CMarkerSimulationDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_TRAIT, OnSelchangeTrait)
END_COMMAND_MAP()

CMarkerSimulationDlg::CMarkerSimulationDlg(CVesku1Doc& doc, QWidget* parent) : CDialog(IDD, parent), m_doc(doc) {
    setObjectName("CMarkerSimulationDlg");
}

void CMarkerSimulationDlg::BuildDialog() {
    SetWindowText("Simulation for Markers");
    AddStatic("MAF", MapDialogRect({8, 10, 90, 18}));
    AddEdit(IDC_MAF, MapDialogRect({92, 8, 140, 20}));
    AddStatic("Number of markers", MapDialogRect({8, 28, 90, 36}));
    AddEdit(IDC_BLOCKS, MapDialogRect({92, 26, 132, 38}));
    // The spin holds no value of its own; each step goes through StepBlocks, which edits the typed
    // block count.
    m_spin = AddStepSpin(IDC_BLOCKS_SPIN, MapDialogRect({132, 26, 140, 38}), [this](int step) { StepBlocks(step); });
    AddStatic("Trait for non-missing", MapDialogRect({8, 46, 90, 54}));
    AddCombo(IDC_TRAIT, MapDialogRect({92, 44, 196, 56}));
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    // A range of 0 to 1 at value 0 shows an empty bar until the writer's onRange replaces the
    // range during OnOK.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    AddControl(IDC_PROGRESS, m_progress, MapDialogRect({8, 64, 196, 72}));
    AddButton(IDOK, "OK", MapDialogRect({90, 80, 140, 94}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({146, 80, 196, 94}));
    // The mapped bottom-right corner of a rectangle at the origin gives the client width and
    // height in pixels.
    const CRect size = MapDialogRect({0, 0, 204, 100});
    SetClientSize(size.right, size.bottom);
}

bool CMarkerSimulationDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The real traits, sorted by name, each with its descriptor.
    std::vector<const TraitChar*> reals;
    // Only traits of kind kReal are offered; stable_sort keeps document order among traits with
    // equal names.
    for (const auto& t : m_doc.traitList)
        if (t->m_nType == TraitChar::kReal) reals.push_back(t.get());
    std::stable_sort(reals.begin(), reals.end(),
                     [](const TraitChar* a, const TraitChar* b) { return a->m_strName < b->m_strName; });
    ResetContent(IDC_TRAIT);
    // Each item carries the trait's address as its data, which OnSelchangeTrait reads back; these
    // pointers are usable only while the document's traitList holds those traits.
    for (const TraitChar* t : reals) AddItem(IDC_TRAIT, t->m_strName, reinterpret_cast<intptr_t>(t));
    // With no real trait the combo stays empty and m_pTrait stays null, so OnOK returns at once.
    if (!reals.empty()) {
        SetCurSel(IDC_TRAIT, 0);
        m_pTrait = reals.front();
    }
    return true;
}

void CMarkerSimulationDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_MAF, m_fMaf);
    // The frequency must lie between 0 and 0.5, both ends allowed.
    DDV_MinMaxFloat(pDX, m_fMaf, 0.0f, 0.5f);
    DDX_Text(pDX, IDC_BLOCKS, m_nBlocks);
    // Nothing is written without a block.
    DDV_MinMaxInt(pDX, m_nBlocks, 1, kMaxBlocks);
}

void CMarkerSimulationDlg::StepBlocks(int delta) {
    bool ok = false;
    const int now = GetDlgItemInt(IDC_BLOCKS, &ok);
    // A field that does not parse counts as 0, and the result is clamped to 0..kMaxBlocks; e.g.
    // 9998 stepped by +5 gives 10000, and 2 stepped by -3 gives 0.
    SetDlgItemInt(IDC_BLOCKS, std::clamp((ok ? now : 0) + delta, 0, static_cast<int>(kMaxBlocks)));
}

void CMarkerSimulationDlg::OnSelchangeTrait() {
    UpdateData(true);
    const int sel = GetCurSel(IDC_TRAIT);
    // A negative index (no selection) leaves m_pTrait as it was.
    if (sel >= 0) m_pTrait = reinterpret_cast<const TraitChar*>(ItemData(IDC_TRAIT, sel));
}

void CMarkerSimulationDlg::OnOK() {
    // A failed validation or a missing trait ends OK here, and the dialog stays open.
    if (!UpdateData(true) || m_pTrait == nullptr) return;
    FileDialogRequest request;
    request.open = false;
    request.filters = {{"Text Files (*.txt)", "*.txt"}};
    // A new name may be typed; the dialog asks before an existing file is replaced.
    const std::string chosen = GetFileDialogs().GetFileName(request, this);
    // An empty name ends OK without writing anything.
    if (chosen.empty()) return;
    // The check below looks at the .txt name derived through MarkerFilesBase, not at the chosen
    // path itself.
    const std::string textName = MarkerFilesBase(chosen) + ".txt";
    // The name is looked at, not opened: opening a FIFO to try it would wait for a reader,
    // and the file is written later through a temporary file and a rename anyway.
    if (const int err = MarkerFileRefusal(textName); err != 0) {
        // MarkerFileFailure composes the message from the refusal code, with the cannot-be-written
        // text as its default; the dialog stays open.
        MessageBox(MarkerFileFailure(err, textName, MsgCannotBeWritten(textName)), std::string(),
                   MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The path is kept only once the name has passed the check.
    m_strPath = chosen;
    MarkerFileRequest r;
    r.maf = m_fMaf;
    r.blocks = m_nBlocks;
    r.trait = m_pTrait;
    r.path = m_strPath;
    // Both callbacks capture this; they are set again before each write, and m_writer is owned by
    // the dialog, so it cannot outlive it.
    m_writer->onRange = [this](int lo, int hi) { m_progress->setRange(lo, hi); };
    m_writer->onPosition = [this](int pos) { m_progress->setValue(pos); };
    // Simulated markers for every individual, written block after block.
    CWaitCursor wait;
    // The wait cursor shows until Write returns; OnOK never closes the dialog, so another write
    // with other values can follow.
    m_writer->Write(m_doc, r);
}

}  // namespace orv
