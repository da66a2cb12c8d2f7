#include "serial/ui/samplepedigreedlg.h"

#include <QComboBox>
#include <QLabel>
#include <algorithm>
#include <initializer_list>

#include "framework/core/msgbox.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/pedigreesets.h"

namespace orv {

CSamplePedigreeDlg::CSamplePedigreeDlg(CVesku1Doc& doc, int32_t startRow, QWidget* parent)
    : CPedigreeStructDlg(parent), m_nStartRow(startRow) {
    m_pTarget = &doc;
    m_sources = {&doc};
}

bool CSamplePedigreeDlg::OnInitDialog() {
    // The base dialog chooses import mode on the one sample it is given.
    CPedigreeStructDlg::OnInitDialog();
    // One entry for the window's own sample.
    ResetContent(IDC_SAMPLES);
    AddItem(IDC_SAMPLES, "A", 0);
    SetCurSel(IDC_SAMPLES, 0);
    const std::initializer_list<int> hidden = {IDC_ADD_OFFSPRING, IDC_ADD_SPOUSE, IDC_CHANGE_SEX, IDC_ADD_PARENTS,
                                               IDC_ROTATE,        IDC_DELETE,     IDC_ADOPT_SIZE, IDC_ERASE,
                                               IDC_ADD,           IDOK,           IDCANCEL,       IDC_IMPORT,
                                               IDC_CONSTRUCT};
    for (const int id : hidden) Show(id, false);
    // The edit is the shown pedigree's index here, not a repeat count.
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == "Repeat") label->hide();
    // The list shows its one entry at the height of a closed drop-down list.
    if (auto* samples = qobject_cast<QComboBox*>(GetDlgItem(IDC_SAMPLES)))
        samples->resize(samples->width(), samples->sizeHint().height());
    int32_t start = 0;
    if (m_nStartRow >= 0 && m_pSource != nullptr && m_pSource->Work_Array)
        start = std::max(PedigreeOfRow(*m_pSource->Work_Array, m_nStartRow), 0);
    SetIndexText(start);
    ShowPedigree(start);
    if (onShow) onShow(m_nIndex);
    return true;
}

void CSamplePedigreeDlg::OnChangeIndex() {
    // The base's own updates of the edit (a clamped index written back) show nothing new.
    if (m_bSettingIndex) return;
    CPedigreeStructDlg::OnChangeIndex();
    if (onShow) onShow(m_nIndex);
}

}  // namespace orv
