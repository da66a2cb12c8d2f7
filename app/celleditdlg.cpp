/*
 * Edits one value of the sample's trait columns in place. BuildDialog stacks two edit fields and a
 * code list over the whole client area, and FitControls keeps them filling it after each resize.
 * Any user edit or list choice sets the changed flag. OnOK acts only when that flag is set and the
 * row and slot lie inside the document. It writes the integer, the real or the chosen code into
 * the column for m_nEditType, or the missing value when the used field is blank. After a stored
 * value it redraws the owner view's label-trait picture area.
 */
#include "app/celleditdlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/vesku1view.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// Strips spaces, tabs, CR and LF from both ends. For example, " 12\n" becomes "12", and an
// all-blank string becomes empty, which OnOK stores as a missing value.
std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    // The last non-blank position exists once a first one was found, so the length last - first +
    // 1 is at least 1.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace

BEGIN_COMMAND_MAP(CCellEditDlg, CDialog)
    ON_EN_CHANGE(IDC_EDIT_REAL, OnValueChanged)
    ON_EN_CHANGE(IDC_EDIT_INT, OnValueChanged)
    ON_CONTROL(CBN_EDITCHANGE, IDC_CODE_LIST, OnValueChanged)
    // A code chosen from the list is a change too, else the choice would never be stored.
    ON_CBN_SELCHANGE(IDC_CODE_LIST, OnValueChanged)
END_COMMAND_MAP()

CCellEditDlg::CCellEditDlg(QWidget* parent) : CDialog(IDD, parent) {
    setObjectName("468");
    // A frameless plain widget, so the editor can lie over a cell instead of opening as a window.
    setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
}

void CCellEditDlg::BuildDialog() {
    // 187 by 78 dialog units become pixels. Their width and height are the size every value
    // control takes.
    const CRect r = MapDialogRect({0, 0, 187, 78});
    SetClientSize(r.Width(), r.Height());
    // OK and Cancel stay under the value controls: Enter and Escape reach them.
    AddButton(IDOK, "OK", {0, 0, 50, 14}, true);
    AddButton(IDCANCEL, "Cancel", {0, 16, 50, 30});
    // The value controls all share the same full-size rectangle and overlap one another.
    AddEdit(IDC_EDIT_INT, {0, 0, r.Width(), r.Height()});
    AddEdit(IDC_EDIT_REAL, {0, 0, r.Width(), r.Height()});
    AddCombo(IDC_CODE_LIST, {0, 0, r.Width(), r.Height()});
}

bool CCellEditDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    return true;
}

void CCellEditDlg::DoDataExchange(CDataExchange* pDX) {
    // UpdateData(true) fails when either field does not parse, which is why OnOK first puts "0"
    // into the field it does not use.
    DDX_Text(pDX, IDC_EDIT_REAL, m_fEditReal);
    DDX_Text(pDX, IDC_EDIT_INT, m_nEditInt);
}

QLineEdit* CCellEditDlg::IntEdit() const { return qobject_cast<QLineEdit*>(GetDlgItem(IDC_EDIT_INT)); }
QLineEdit* CCellEditDlg::RealEdit() const { return qobject_cast<QLineEdit*>(GetDlgItem(IDC_EDIT_REAL)); }
QComboBox* CCellEditDlg::CodeList() const { return qobject_cast<QComboBox*>(GetDlgItem(IDC_CODE_LIST)); }

void CCellEditDlg::SetTextQuietly(int id, const std::string& text) {
    QWidget* w = GetDlgItem(id);
    if (w == nullptr) return;
    // With the widget's signals blocked for this scope, the text change does not reach
    // OnValueChanged and does not mark the cell as changed.
    const QSignalBlocker block(w);
    SetDlgItemText(id, text);
}

void CCellEditDlg::OnValueChanged() { m_nEditChanged = 1; }

void CCellEditDlg::OnOK() {
    // Only type 1 reads the integer field. Types 2, 3 and 4 take their text from the real field.
    const bool intTrait = m_nEditType == 1;
    // The field the type does not use holds a number, so the exchange cannot fail on it.
    SetTextQuietly(intTrait ? IDC_EDIT_REAL : IDC_EDIT_INT, "0");
    m_strEditText = Trim(GetDlgItemText(intTrait ? IDC_EDIT_INT : IDC_EDIT_REAL));
    CVesku1Doc* doc = m_pOwnerView != nullptr ? m_pOwnerView->GetDocument() : nullptr;
    const bool cellExists = doc != nullptr && m_nEditRow >= 0 && m_nEditRow < doc->m_nIndividuals &&
                            m_nEditSlot >= 0 && m_nEditSlot < kMaxTraitColumns;
    // When nothing changed or the cell is outside the document, nothing is stored, yet the dialog
    // still ends with IDOK.
    if (m_nEditChanged != 0 && cellExists) {
        switch (m_nEditType) {
            case 1:
                if (doc->pmas[m_nEditSlot] == nullptr) break;
                if (m_strEditText.empty()) {
                    doc->pmas[m_nEditSlot][m_nEditRow] = kMissingInt;
                    // An emptied cell is a change of the sample like any other.
                    doc->SetModifiedFlag();
                    // A blank value hides the editor through Close instead of EndDialog, and skips
                    // the picture redraw below.
                    Close();
                    return;
                }
                if (!UpdateData(true)) return;  // the message was shown; the editor stays
                doc->pmas[m_nEditSlot][m_nEditRow] = m_nEditInt;
                break;
            case 2:
                if (doc->pxmas[m_nEditSlot] == nullptr) break;
                if (m_strEditText.empty()) {
                    doc->pxmas[m_nEditSlot][m_nEditRow] = kMissingFloat;
                    doc->SetModifiedFlag();
                    Close();
                    return;
                }
                if (!UpdateData(true)) return;
                doc->pxmas[m_nEditSlot][m_nEditRow] = m_fEditReal;
                break;
            case 3:
            case 4: {
                // Both fields get "0" so the exchange cannot fail. Its result is not checked here.
                SetTextQuietly(IDC_EDIT_INT, "0");
                SetTextQuietly(IDC_EDIT_REAL, "0");
                UpdateData(true);
                if (doc->ptextmas[m_nEditSlot] == nullptr) break;
                QComboBox* list = CodeList();
                const int current = list != nullptr ? list->currentIndex() : -1;
                // The stored code is the selected item's data, and 0 when there is no list or no
                // selection.
                const int32_t code = current >= 0 ? list->itemData(current).toInt() : 0;
                doc->ptextmas[m_nEditSlot][m_nEditRow] = code;
                break;
            }
            default: break;
        }
        doc->SetModifiedFlag();
        // The pictures show the label trait's values: they are drawn again.
        CVesku1View* view = m_pOwnerView;
        // The redrawn band is column 1, rows 25 to 40. For example, with column widths 60 and 100
        // and a row height of 16, it is (60, 400, 159, 640).
        if (view->m_nFirstColumn == 1 && view->m_pLabelTrait != nullptr) {
            const int left = view->m_nColWidth[0];
            view->InvalidateRect({left, 25 * view->m_nRowHeight, left + view->m_nColWidth[1] - 1,
                                  40 * view->m_nRowHeight});
        }
    }
    EndDialog(IDOK);
}

void CCellEditDlg::OnCancel() { EndDialog(IDCANCEL); }

void CCellEditDlg::Close() { hide(); }

void CCellEditDlg::FitControls() {
    // Resizes that come before BuildDialog have no controls to place.
    if (GetDlgItem(IDC_EDIT_INT) == nullptr) return;
    const QRect r = rect();
    for (int id : {IDC_EDIT_INT, IDC_EDIT_REAL, IDC_CODE_LIST})
        if (QWidget* w = GetDlgItem(id)) w->setGeometry(r);
}

void CCellEditDlg::resizeEvent(QResizeEvent* event) {
    CDialog::resizeEvent(event);
    FitControls();
}

}  // namespace orv
