/*
 * Lays out and runs the column dialog. The name and formula edits are exchanged with m_strName and
 * m_strExpression. The builder button hands the formula to CExpressionDlg and takes back its text
 * only when that dialog ends with OK. The create button passes both texts and the caller's
 * document to AddFormulaTrait. The dialog closes with IDOK only on a kCreated result, so any other
 * result leaves it open with the texts as typed.
 */
#include "traits/ui/columnexprdlg.h"

#include <QLineEdit>

#include "framework/core/dataexchange.h"
#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "framework/ui/waitcursor.h"
#include "traits/columnexpr.h"
#include "traits/ui/expressiondlg.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(0x20000 + CColumnExprDlg::IDD, "column from expression dialog");
}  // namespace

BEGIN_COMMAND_MAP(CColumnExprDlg, CDialog)
    ON_BN_CLICKED(CColumnExprDlg::IDC_CREATE, OnOK)
    ON_BN_CLICKED(CColumnExprDlg::IDC_BUILDER, OnExpression)
END_COMMAND_MAP()

CColumnExprDlg::CColumnExprDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CColumnExprDlg::BuildDialog() {
    SetWindowText("Column from expression");
    AddStatic("Name of trait", MapDialogRect({7, 9, 60, 19}));
    AddEdit(IDC_NAME, MapDialogRect({62, 7, 181, 21}));
    AddStatic("Expression", MapDialogRect({7, 29, 60, 39}));
    AddEdit(IDC_EXPRESSION, MapDialogRect({62, 27, 181, 41}));
    AddButton(IDC_CREATE, "OK", MapDialogRect({7, 47, 57, 61}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({69, 47, 119, 61}));
    AddButton(IDC_BUILDER, "Expression", MapDialogRect({131, 47, 181, 61}));
    const CRect size = MapDialogRect({0, 0, 188, 67});
    SetClientSize(size.right, size.bottom);
}

void CColumnExprDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_Text(pDX, IDC_EXPRESSION, m_strExpression);
}

void CColumnExprDlg::OnExpression() {
    // Reads the edits first so the builder starts from the formula as currently typed.
    // UpdateData(false) then writes the kept or replaced formula back into the edit.
    UpdateData(true);
    CExpressionDlg builder;
    builder.m_pDoc = m_pDoc;
    builder.m_strExpression = m_strExpression;
    if (builder.DoModal() == IDOK) m_strExpression = builder.m_strExpression;
    UpdateData(false);
}

void CColumnExprDlg::OnOK() {
    UpdateData(true);
    // Without a document nothing is created and the dialog stays open.
    if (m_pDoc == nullptr) return;
    FormulaTraitResult result;
    {
        // The formula is evaluated for every individual of the sample.
        CWaitCursor wait;
        // The wait cursor's scope closes right after this call, so the cursor is restored before
        // the result is checked.
        result = AddFormulaTrait(*m_pDoc, m_strName, m_strExpression);
    }
    if (result == FormulaTraitResult::kCreated) EndDialog(IDOK);
}

}  // namespace orv
