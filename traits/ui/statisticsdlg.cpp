/*
 * Keeps three formula fields and a growing report in public strings, moved to and from the
 * controls by DoDataExchange. The event filter on each edit records which one last got the focus,
 * so Expression edits that field's text through the expression builder. Compute evaluates the
 * formulas against the document, appends the returned piece to reportText and scrolls the box to
 * its end.
 */
#include "traits/ui/statisticsdlg.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "framework/ui/waitcursor.h"
#include "sample/vesku1doc.h"
#include "traits/traitstatistics.h"
#include "traits/ui/expressiondlg.h"
#include "traits/ui/reportbox.h"

namespace orv {

BEGIN_COMMAND_MAP(CStatisticsDlg, CDialog)
    ON_BN_CLICKED(CStatisticsDlg::IDC_EXPRESSION, OnExpression)
    ON_BN_CLICKED(CStatisticsDlg::IDC_COMPUTE, OnCompute)
END_COMMAND_MAP()

CStatisticsDlg::CStatisticsDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CStatisticsDlg::BuildDialog() {
    SetWindowText("Statistics");
    // Dialog units as x, y, width, height.
    auto at = [this](int x, int y, int w, int h) { return MapDialogRect({x, y, x + w, y + h}); };
    struct Field {
        int id, y;
        const char* label;
    } fields[] = {{IDC_FILTER, 7, "Filter"}, {IDC_TRAIT1, 25, "Trait"}, {IDC_TRAIT2, 43, "Trait"}};
    for (const Field& f : fields) {
        QLabel* label = AddStatic(f.label, at(7, f.y, 31, 13));
        label->setAlignment(Qt::AlignCenter);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The filter lets eventFilter see focus changes of the three edits.
        AddEdit(f.id, at(44, f.y, 187, 14))->installEventFilter(this);
    }
    m_pReport = MakeReportBox(true);
    AddControl(IDC_REPORT, m_pReport, at(7, 62, 228, 75));
    AddButton(IDCANCEL, "Cancel", at(37, 142, 50, 14));
    AddButton(IDC_EXPRESSION, "Expression", at(96, 142, 50, 14));
    AddButton(IDC_COMPUTE, "Compute", at(155, 142, 50, 14), true);
    const CRect size = MapDialogRect({0, 0, 242, 163});
    SetClientSize(size.right, size.bottom);
}

bool CStatisticsDlg::OnInitDialog() {
    focusedEdit = IDC_FILTER;
    SetTabStops(*this, m_pReport, 56);
    // The report starts from the sample's statistics text, or empty with no document.
    reportText = document != nullptr ? document->m_strStatistics : std::string();
    CDialog::OnInitDialog();
    if (QWidget* filter = GetDlgItem(IDC_FILTER)) filter->setFocus(Qt::OtherFocusReason);
    // False is returned because the focus has already been put on the filter field.
    return false;
}

void CStatisticsDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_FILTER, filterText);
    DDX_Text(pDX, IDC_TRAIT1, trait1Text);
    DDX_Text(pDX, IDC_TRAIT2, trait2Text);
    // The report is read-only: only written to its box.
    if (!pDX->m_bSaveAndValidate) SetBoxText(m_pReport, reportText);
}

bool CStatisticsDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn)
        for (int id : {IDC_FILTER, IDC_TRAIT1, IDC_TRAIT2})
            if (watched == GetDlgItem(id)) focusedEdit = id;
    return CDialog::eventFilter(watched, event);
}

void CStatisticsDlg::OnExpression() {
    UpdateData(true);
    // Any focusedEdit other than the two trait fields falls back to the filter text.
    std::string& text = focusedEdit == IDC_TRAIT1 ? trait1Text : focusedEdit == IDC_TRAIT2 ? trait2Text : filterText;
    CExpressionDlg builder;
    builder.m_pDoc = document;
    builder.m_strExpression = text;
    if (builder.DoModal() == IDOK) {
        text = builder.m_strExpression;
        UpdateData(false);
    }
    UpdateData(true);
}

void CStatisticsDlg::OnCompute() {
    UpdateData(true);
    if (document == nullptr) return;
    // The formulas are copied in and go back to the fields only after a successful computation, so
    // any change ComputeStatisticsPiece makes to them is shown then.
    StatisticsFormulas formulas{filterText, trait1Text, trait2Text};
    std::string piece;
    bool computed;
    {
        // The formulas are evaluated for every individual of the sample.
        CWaitCursor wait;
        // The current report goes in, and the new part comes back in piece; the wait cursor ends
        // with the block.
        computed = ComputeStatisticsPiece(*document, formulas, reportText, piece);
    }
    // A refusal has shown its message; the fields keep what the user typed.
    if (!computed) return;
    filterText = formulas.filter;
    trait1Text = formulas.trait1;
    trait2Text = formulas.trait2;
    reportText += piece;
    UpdateData(false);
    // Scrolls to the end so that the appended piece is in view.
    ShowEnd(m_pReport);
}

}  // namespace orv
