/*
 * Shows a caption and a read-only text with an OK button. The constructor keeps both strings,
 * BuildDialog lays out the box and button in dialog units, and OnInitDialog fills them once the
 * controls exist.
 */
#include "traits/ui/reporttextdlg.h"

#include <QPlainTextEdit>

#include "framework/core/msgbox.h"

#include "framework/ui/modalrunner.h"
#include "traits/ui/reportbox.h"

namespace orv {

CReportTextDlg::CReportTextDlg(std::string caption_, std::string text_, QWidget* parent)
    : CDialog(IDD, parent), caption(std::move(caption_)), text(std::move(text_)) {}

void CReportTextDlg::BuildDialog() {
    const CRect size = MapDialogRect({0, 0, 260, 190});
    SetClientSize(size.right, size.bottom);
    AddControl(IDC_TEXT, MakeReportBox(true), MapDialogRect({7, 7, 253, 163}));
    AddButton(IDOK, "OK", MapDialogRect({105, 169, 155, 183}), true);
}

bool CReportTextDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetWindowText(caption);
    auto* box = qobject_cast<QPlainTextEdit*>(GetDlgItem(IDC_TEXT));
    // A stop every 32 dialog units lines up the tab-separated fields of the text.
    SetTabStops(*this, box, 32);
    SetBoxText(box, text);
    return true;
}

void ShowReportText(const std::string& caption, const std::string& text, QWidget* parent) {
    CReportTextDlg dlg(caption, text, parent);
    RunModal(dlg);
}

}  // namespace orv
