/*
 * Runs and shows a marker set document's LD tables. The user picks a computation depth and starts
 * the pairwise computation on a shared CLdComputation, then, once the tables are complete, picks D
 * prime, P value or R square to display. OnOK applies a changed depth, closes the dialog if the
 * tables are already complete, and otherwise starts the computation; Attach wires its progress
 * callbacks to this dialog's bar. Layout hides the measure radios and Display and shortens the
 * dialog until the tables are complete. Detach unhooks the callbacks at run end, on Cancel, on
 * Display and on destruction.
 */
#include "simul/ui/ldcomputationdlg.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <algorithm>

#include "framework/core/dataexchange.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "framework/ui/help.h"
#include "simul/ldcompute.h"
#include "simul/ldpairmodel.h"
#include "simul/ldrun.h"
#include "simul/markersetdoc.h"

namespace orv {

namespace {
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CLDComputationDlg::kHelpContext, "LD computation dialog");
}  // namespace

BEGIN_COMMAND_MAP(CLDComputationDlg, CDialog)
    ON_BN_CLICKED(CLDComputationDlg::IDC_DISPLAY, OnDisplay)
END_COMMAND_MAP()

CLDComputationDlg::CLDComputationDlg(CMarkerSetDoc& doc, CLdComputation& computation, QWidget* parent)
    : CDialog(IDD, parent), m_doc(doc), m_computation(computation) {
    setObjectName("CLDComputationDlg");
}

// The computation is passed in by reference and not owned, so its progress callbacks are unhooked
// when the dialog goes.
CLDComputationDlg::~CLDComputationDlg() { Detach(); }

void CLDComputationDlg::BuildDialog() {
    SetWindowText("LD Computation");
    QLabel* depthLabel = AddStatic("Computation Depth", MapDialogRect({7, 9, 84, 17}));
    AddEdit(IDC_DEPTH, MapDialogRect({86, 7, 112, 19}));
    // The spin is tied to the depth edit and limited to 1..kMaxLDDepth, the same range
    // DoDataExchange checks.
    AddBuddySpin(IDC_SPIN, MapDialogRect({112, 7, 120, 19}), IDC_DEPTH, 1, CMarkerSetDoc::kMaxLDDepth);
    AddButton(IDOK, "Run", MapDialogRect({132, 6, 182, 20}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({132, 24, 182, 38}));
    m_progress = new QProgressBar;
    m_progress->setTextVisible(false);
    AddControl(IDC_PROGRESS, m_progress, MapDialogRect({7, 42, 182, 50}));
    AddRadio(IDC_D_PRIME, "D Prime", MapDialogRect({7, 58, 62, 68}));
    AddRadio(IDC_P_VALUE, "P Value", MapDialogRect({66, 58, 121, 68}));
    AddRadio(IDC_R_SQUARE, "R Square", MapDialogRect({125, 58, 182, 68}));
    AddButton(IDC_DISPLAY, "Display", MapDialogRect({132, 74, 182, 88}));
    const CRect size = MapDialogRect({0, 0, 189, 94});
    // When the dialog's font needs more room for the label than its dialog units give, the
    // label takes it: the depth, its spin and the buttons move right, the progress bar and
    // the dialog grow by as much.
    const int shift = std::max(0, depthLabel->sizeHint().width() - depthLabel->width());
    depthLabel->resize(depthLabel->width() + shift, depthLabel->height());
    for (int id : {int(IDC_DEPTH), int(IDC_SPIN), int(IDOK), int(IDCANCEL), int(IDC_DISPLAY)})
        if (QWidget* w = GetDlgItem(id)) w->move(w->x() + shift, w->y());
    m_progress->resize(m_progress->width() + shift, m_progress->height());
    // The full size is kept because Layout shrinks the height and later needs it back.
    m_fullWidth = size.right + shift;
    m_fullHeight = size.bottom;
    SetClientSize(m_fullWidth, size.bottom);
}

bool CLDComputationDlg::OnInitDialog() {
    // A document with no depth yet starts at 1, the lowest value validation allows, and the
    // measure starts at D prime.
    depth = m_doc.ldDepth != 0 ? m_doc.ldDepth : 1;
    measure = 0;
    CDialog::OnInitDialog();
    // The spin's position is set to match the starting depth.
    if (auto* spin = qobject_cast<QScrollBar*>(GetDlgItem(IDC_SPIN))) spin->setValue(depth);
    const auto rows = static_cast<int32_t>(m_doc.LDRows());
    // A partial earlier run shows its progress: the range is rows times depth, and the position is
    // whole rows done times depth plus the next row's steps. Example: 100 rows, depth 3, 40 rows
    // and 2 steps done gives 122 of 300.
    if (m_doc.ldRowsDone > 0) {
        m_progress->setRange(0, std::max(1, rows * depth));
        m_progress->setValue(m_doc.ldRowsDone * depth + m_doc.ldNextRowDone);
        m_progress->show();
    } else {
        m_progress->hide();
    }
    Layout();
    FocusControl(IDC_DEPTH);
    return false;
}

void CLDComputationDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_DEPTH, depth);
    DDV_MinMaxInt(pDX, depth, 1, CMarkerSetDoc::kMaxLDDepth);
    if (pDX->m_bSaveAndValidate) {
        // The checked radio becomes 2, 1 or 0; R square wins over P value, and D prime is taken
        // when neither is checked.
        measure = GetCheck(IDC_R_SQUARE) ? 2 : (GetCheck(IDC_P_VALUE) ? 1 : 0);
    } else {
        SetCheck(IDC_D_PRIME, measure == 0);
        SetCheck(IDC_P_VALUE, measure == 1);
        SetCheck(IDC_R_SQUARE, measure == 2);
    }
}

void CLDComputationDlg::Layout() {
    const bool complete = LdTablesComplete(m_doc);
    for (int id : {IDC_D_PRIME, IDC_P_VALUE, IDC_R_SQUARE, IDC_DISPLAY}) Show(id, complete);
    // The short height cuts 3 pixels below the progress bar's bottom edge.
    const int cut = m_progress->geometry().bottom() + 1 + 3;
    const int height = complete ? m_fullHeight : cut;
    // The width stays full; only the height depends on whether the tables are complete.
    setFixedSize(m_fullWidth, height);
}

void CLDComputationDlg::Attach() {
    m_attached = true;
    // The callbacks hold a QPointer, so one arriving after the dialog is gone does nothing.
    QPointer<CLDComputationDlg> self(this);
    m_computation.onRange = [self](int32_t upper) {
        if (!self) return;
        self->m_progress->setRange(0, std::max(1, upper));
    };
    m_computation.onPos = [self](int32_t position) {
        if (!self) return;
        self->m_progress->setValue(position);
        // The bar is repainted immediately rather than waiting for the next paint event.
        self->m_progress->repaint();
    };
}

void CLDComputationDlg::Detach() {
    // After the first call, later calls do nothing until the next Attach.
    if (!m_attached) return;
    m_attached = false;
    m_computation.DetachProgress();
}

void CLDComputationDlg::OnOK() {
    if (!UpdateData(true)) return;
    // Either this computation or a simulation flagged in g_bSimulRunning counts as running.
    const bool running = m_computation.Running() || g_bSimulRunning.load() != 0;
    const auto rows = static_cast<int32_t>(m_doc.LDRows());
    // A new depth changes the tables, so it is refused while anything runs. ApplyLdDepth takes
    // onDiscardGraphs and may fail, which leaves the dialog open.
    if (depth != m_doc.ldDepth) {
        // The tables are not changed under a running computation.
        if (running) {
            MessageBox(kMsgLdOtherAnalysis, std::string(), MB_OK);
            return;
        }
        if (!ApplyLdDepth(m_doc, depth, onDiscardGraphs)) return;
        // The bar restarts from 0 on the new range, depth times rows.
        m_progress->setRange(0, std::max(1, depth * rows));
        m_progress->setValue(0);
        m_progress->show();
        Layout();
    }
    // With complete tables no run is needed, and OK just closes.
    if (LdTablesComplete(m_doc)) {
        EndDialog(IDOK);
        return;
    }
    if (running) {
        MessageBox(kMsgLdOtherAnalysis, std::string(), MB_OK);
        return;
    }
    // The source sample must relink and be present before the pair traits can be made.
    if (m_doc.RelinkSample() != 0 || m_doc.sourceSample == nullptr) return;
    if (!MakeLdPairTraits(m_doc)) return;
    // The factory builds the pair model on request from these pointers and the computation's stop
    // flag.
    CMarkerSetDoc* doc = &m_doc;
    const CVesku1Doc* source = m_doc.sourceSample;
    QPointer<CLDComputationDlg> self(this);
    // Attach comes before Start so no progress report is missed, and a refused start undoes it.
    Attach();
    const bool started = m_computation.Start(
        m_doc,
        [doc, source](std::atomic<int32_t>& stop) { return std::make_unique<CLdPairModel>(*doc, *source, stop); },
        [self](const LdOutcome&) {
            if (self) self->RunEnded();
        });
    if (!started) {
        Detach();
        MessageBox(kMsgLdOtherAnalysis, std::string(), MB_OK);
        return;
    }
    // While runningMark is 1, closeEvent refuses the close box; RunEnded or Cancel clears it.
    runningMark = 1;
    m_progress->show();
}

void CLDComputationDlg::RunEnded() {
    // After the run, Layout checks completeness again, so complete tables bring up the display
    // controls.
    runningMark = 0;
    Detach();
    Layout();
}

void CLDComputationDlg::OnCancel() {
    // Only a computation running for this document is cancelled; one for another document keeps
    // going.
    if (m_computation.Running() && m_computation.Document() == &m_doc) m_computation.Cancel();
    runningMark = 0;
    Detach();
    CDialog::OnCancel();
}

void CLDComputationDlg::OnDisplay() {
    if (!UpdateData(true)) return;
    // The display callback fires only for complete tables, but the dialog closes either way.
    if (LdTablesComplete(m_doc) && onDisplay) onDisplay(measure);
    Detach();
    EndDialog(IDOK);
}

void CLDComputationDlg::closeEvent(QCloseEvent* event) {
    if (runningMark == 1) {
        MessageBox(kMsgLdInProgress, std::string(), MB_OK);
        event->ignore();
        return;
    }
    CDialog::closeEvent(event);
}

}  // namespace orv
