/*
 * Lays out the ascertainment simulation dialog in dialog units and starts the pedigree spin from
 * pedigreeNumber. Data exchange moves the five members to and from their edits, range-checking
 * only the pedigree number.
 */
#include "serial/ui/ascertsimdlg.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "framework/core/msgbox.h"
#include "serial/pedigreesets.h"

namespace orv {

CAscertSimDlg::CAscertSimDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CAscertSimDlg::BuildDialog() {
    SetWindowText("Ascertainment simulation");
    AddStatic("Pedigree number", MapDialogRect({7, 9, 100, 17}));
    AddEdit(IDC_PEDIGREE_NUMBER, MapDialogRect({102, 7, 152, 19}));
    // The spin is the pedigree edit's buddy and is bounded by the same limits that DoDataExchange
    // enforces.
    m_spin = AddBuddySpin(IDC_PEDIGREE_SPIN, MapDialogRect({152, 7, 160, 19}), IDC_PEDIGREE_NUMBER, kAscertMinPedigrees, kAscertMaxPedigrees);
    AddStatic("Ppointer lower level", MapDialogRect({7, 27, 100, 35}));
    AddEdit(IDC_POINTER_LOWER, MapDialogRect({102, 25, 160, 37}));
    AddStatic("Proband lower level", MapDialogRect({7, 45, 100, 53}));
    AddEdit(IDC_PROBAND_LOWER, MapDialogRect({102, 43, 160, 55}));
    AddStatic("Proband constant level", MapDialogRect({7, 63, 100, 71}));
    AddEdit(IDC_PROBAND_CONSTANT, MapDialogRect({102, 61, 160, 73}));
    AddStatic("Proband maximal Pi", MapDialogRect({7, 81, 100, 89}));
    AddEdit(IDC_PROBAND_MAX_PI, MapDialogRect({102, 79, 160, 91}));
    AddButton(IDOK, "OK", MapDialogRect({170, 7, 220, 21}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({170, 25, 220, 39}));
    const CRect size = MapDialogRect({0, 0, 227, 99});
    SetClientSize(size.right, size.bottom);
}

bool CAscertSimDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Blocking the spin's signals keeps setting its start value from emitting a change signal.
    const QSignalBlocker block(m_spin);
    // An out-of-range member is shown clamped, e.g. 0 pedigrees starts at kAscertMinPedigrees.
    m_spin->setValue(std::clamp(pedigreeNumber, kAscertMinPedigrees, kAscertMaxPedigrees));
    return true;
}

void CAscertSimDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_PEDIGREE_NUMBER, pedigreeNumber);
    // The up-down range: 0 pedigrees would leave a document that looks new when reopened.
    DDV_MinMaxInt(pDX, pedigreeNumber, kAscertMinPedigrees, kAscertMaxPedigrees);
    // The four levels are transferred without any range check.
    DDX_Text(pDX, IDC_POINTER_LOWER, pointerLowerLevel);
    DDX_Text(pDX, IDC_PROBAND_LOWER, probandLowerLevel);
    DDX_Text(pDX, IDC_PROBAND_CONSTANT, probandConstantLevel);
    DDX_Text(pDX, IDC_PROBAND_MAX_PI, probandMaxPi);
}

}  // namespace orv
