/*
 * Builds the Factorize Marker dialog's two allele lists and three move buttons at fixed pixel
 * positions. Each button and OK is forwarded to the CFactorizeMarker logic, which is initialised
 * in OnInitDialog and applies the groups before the dialog ends with IDOK.
 */
#include "models/ui/factorizemarkerdlg.h"

#include <QListWidget>

#include "framework/core/msgbox.h"
#include "framework/ui/help.h"

namespace orv {

using namespace factorize_ids;

namespace {
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CFactorizeMarkerDlg::kHelpTopic, "factorize marker dialog");
}  // namespace

BEGIN_COMMAND_MAP(CFactorizeMarkerDlg, CDialog)
    ON_BN_CLICKED(kMoveToa, OnMoveToa)
    ON_BN_CLICKED(kMoveToA, OnMoveToA)
    ON_BN_CLICKED(kAllToA, OnAllToA)
END_COMMAND_MAP()

CFactorizeMarkerDlg::CFactorizeMarkerDlg(QWidget* parent)
    : CDialog(CFactorizeMarker::kTemplateId, parent), m_logic(*this) {}

void CFactorizeMarkerDlg::BuildDialog() {
    SetClientSize(344, 236);
    AddStatic("Allele \"A\"", CRect{12, 10, 136, 28});
    AddList(kGroupA, CRect{12, 30, 136, 190});
    AddButton(kMoveToa, ">", CRect{148, 54, 196, 80});
    AddButton(kMoveToA, "<", CRect{148, 88, 196, 114});
    AddButton(kAllToA, "<<", CRect{148, 122, 196, 148});
    AddStatic("Allele \"a\"", CRect{208, 10, 332, 28});
    AddList(kGroupa, CRect{208, 30, 332, 190});
    AddButton(IDOK, "OK", CRect{148, 202, 236, 228}, true);
    AddButton(IDCANCEL, "Cancel", CRect{244, 202, 332, 228});
}

bool CFactorizeMarkerDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText("Factorize Marker");
    m_logic.Init();
    return true;
}

void CFactorizeMarkerDlg::OnOK() {
    // The logic takes the groups back before EndDialog, so after a modal run that returns IDOK the
    // caller reads the final groups.
    m_logic.OnOK();
    EndDialog(IDOK);
}

bool CFactorizeMarkerDlg::OnHelpInfo() {
    // Help opens this dialog's registered topic in vesku1.chm; returning true marks the request as
    // handled.
    ShowHelp("vesku1.chm", kHelpTopic);
    return true;
}

}  // namespace orv
