/*
 * Shows, in one report box, either a Simulation document's iteration report or, when traitReport
 * is set, a text the caller supplies. OnInitDialog picks the mode. Trait mode hides the level, its
 * label and both buttons and shows the supplied text as editable; iteration mode builds the report
 * from the document at the current level. DoDataExchange exchanges only the level, and when
 * writing to the controls it also puts text into the box, so each rebuild ends with
 * UpdateData(false). OnHelpInfo picks its help context by the same mode.
 */
#include "simul/ui/iterationstatdlg.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "framework/ui/help.h"
#include "framework/ui/winapp.h"
#include "simul/iterationreport.h"
#include "simul/simuldoc.h"
#include "traits/ui/reportbox.h"

namespace orv {

namespace {
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CIterationStatDlg::kHelpContext, "iteration statistics report");
}  // namespace

BEGIN_COMMAND_MAP(CIterationStatDlg, CDialog)
    ON_BN_CLICKED(CIterationStatDlg::IDC_COMPUTE, OnCompute)
END_COMMAND_MAP()

CIterationStatDlg::CIterationStatDlg(CSimulDoc& doc, QWidget* parent) : CDialog(IDD, parent), m_doc(doc) {}

void CIterationStatDlg::BuildDialog() {
    SetWindowText("Iteration Statistics");
    AddStatic("P-vaue", MapDialogRect({7, 9, 40, 17}), IDC_LEVEL_LABEL);
    AddEdit(IDC_LEVEL, MapDialogRect({42, 7, 90, 19}));
    // Neither button is the default: Enter in the level does not close the report.
    AddButton(IDC_COMPUTE, "Compute", MapDialogRect({100, 6, 150, 20}))->setAutoDefault(false);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({313, 6, 363, 20}))->setAutoDefault(false);
    m_box = MakeReportBox(true);
    AddControl(IDC_REPORT, m_box, MapDialogRect({7, 26, 363, 236}));
    const CRect size = MapDialogRect({0, 0, 370, 243});
    SetClientSize(size.right, size.bottom);
}

bool CIterationStatDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (traitReport) {
        SetWindowText("Trait Statistics");
        for (int id : {int(IDC_COMPUTE), int(IDCANCEL), int(IDC_LEVEL), int(IDC_LEVEL_LABEL)}) Show(id, false);
        // The tab stops differ by mode: 60 for the trait text, 48 for the iteration report.
        SetTabStops(*this, m_box, 60);
        // A marker set's report may be edited before it is copied (only a Simulation
        // document's iteration report is read-only).
        m_box->setReadOnly(false);
        text = traitReport();
    } else {
        auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_LEVEL));
        // In a statistics-only analysis the default 0.05 is replaced by the analysis's own level,
        // and the edit is locked.
        if (m_doc.statisticsOnly == 1) {
            level = static_cast<float>(m_doc.seance.level);
            if (edit != nullptr) edit->setReadOnly(true);
        }
        SetTabStops(*this, m_box, 48);
        text = BuildIterationReport(m_doc, level);
    }
    // A single write-back shows both the level and the report built above.
    UpdateData(false);
    return true;
}

void CIterationStatDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_LEVEL, level);
    if (!pDX->m_bSaveAndValidate) SetBoxText(m_box, text);
}

void CIterationStatDlg::OnCompute() {
    // A level that fails to parse leaves the previous report in place.
    if (!UpdateData(true)) return;
    text = BuildIterationReport(m_doc, level);
    UpdateData(false);
}

bool CIterationStatDlg::OnHelpInfo() {
    if (CWinApp* app = AfxGetApp()) app->WinHelp(traitReport ? kTraitHelpContext : kHelpContext, HELP_CONTEXT);
    return true;
}

}  // namespace orv
