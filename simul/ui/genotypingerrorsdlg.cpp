/*
 * Builds the "Simulate Genotyping Errors" dialog: a marker count with a step spin, and six edits
 * placed in the off-diagonal cells of a 3 x 3 genotype matrix. DoDataExchange moves the count and
 * the six fractions between the edits and m_values, checking each value's range. OnOK runs that
 * exchange, then CheckErrorFractions. It ends the dialog only on kOk; otherwise it shows the
 * reason and stays open. CellOf ties fraction index k to its cell, so the index order matches the
 * IDC_FRACTION_FIRST sequence.
 */
#include "simul/ui/genotypingerrorsdlg.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "framework/core/dataexchange.h"
#include "framework/core/msgbox.h"

namespace orv {

namespace {

// The cell of the edit of fraction k: row = true genotype, column = erroneous genotype.
void CellOf(int k, int& row, int& column) {
    // Each true genotype has two erroneous ones, so fractions 0-1 fall in row 0, 2-3 in row 1 and
    // 4-5 in row 2.
    row = k / 2;
    const int other = k % 2;  // the first or second of the row's two other genotypes
    // The column skips the diagonal: the first other genotype is the lower column that is not the
    // row, the second the higher. Example: k = 3 gives row 1, other 1, column 2 (1/2 read as 2/2);
    // k = 4 gives row 2, other 0, column 0.
    column = other == 0 ? (row == 0 ? 1 : 0) : (row == 2 ? 1 : 2);
}

}  // namespace

CGenotypingErrorsDlg::CGenotypingErrorsDlg(QWidget* parent) : CDialog(IDD, parent) {
    setObjectName("CGenotypingErrorsDlg");
}

void CGenotypingErrorsDlg::BuildDialog() {
    SetWindowText("Simulate Genotyping Errors");
    AddStatic("Number of markers", MapDialogRect({8, 10, 92, 18}));
    AddEdit(IDC_MARKERS, MapDialogRect({94, 8, 126, 20}));
    // The spin only reports a step; StepMarkers rewrites the edit's text itself.
    m_spin = AddStepSpin(IDC_MARKERS_SPIN, MapDialogRect({126, 8, 134, 20}), [this](int step) { StepMarkers(step); });

    // The matrix: true genotypes down, erroneous ones across, the diagonal blank.
    AddGroup("FRACTION OF ERRORS", MapDialogRect({4, 26, 226, 118}));
    AddStatic("ERRONEOUS", MapDialogRect({130, 36, 200, 44}));
    AddStatic("TRUE", MapDialogRect({10, 72, 56, 80}));
    AddStatic("GENOTYPE", MapDialogRect({10, 82, 56, 90}));
    const char* const genotypes[3] = {"1 / 1", "1 / 2", "2 / 2"};
    // Column c sits at 84 + 46c units and row r at 60 + 18r, so the headings and the edits share
    // one grid.
    constexpr int kColumnX = 84, kColumnWidth = 46, kRowY = 60, kRowHeight = 18;
    for (int c = 0; c < 3; ++c) {
        const int x = kColumnX + c * kColumnWidth;
        AddStatic(genotypes[c], MapDialogRect({x + 10, 48, x + 40, 56}));
    }
    for (int r = 0; r < 3; ++r)
        AddStatic(genotypes[r], MapDialogRect({60, kRowY + r * kRowHeight + 2, 86, kRowY + r * kRowHeight + 10}));
    // Example: k = 0 is row 0, column 1, so its edit spans x 134 to 172 and y 60 to 72 before
    // mapping.
    for (int k = 0; k < 6; ++k) {
        int row = 0, column = 0;
        CellOf(k, row, column);
        const int x = kColumnX + column * kColumnWidth, y = kRowY + row * kRowHeight;
        AddEdit(IDC_FRACTION_FIRST + k, MapDialogRect({x + 4, y, x + 42, y + 12}));
    }
    AddButton(IDOK, "OK", MapDialogRect({120, 124, 170, 138}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({176, 124, 226, 138}));
    const CRect size = MapDialogRect({0, 0, 232, 144});
    SetClientSize(size.right, size.bottom);
}

void CGenotypingErrorsDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_MARKERS, m_values.markers);
    // The count's range includes 0; whether that many markers is acceptable is left to
    // CheckErrorFractions in OnOK.
    DDV_MinMaxInt(pDX, m_values.markers, 0, kMaxErrorMarkers);
    for (int k = 0; k < 6; ++k) {
        DDX_Text(pDX, IDC_FRACTION_FIRST + k, m_values.fraction[k]);
        // Each fraction must lie in 0..1 on its own; how the six combine is judged only in OnOK.
        DDV_MinMaxFloat(pDX, m_values.fraction[k], 0.0f, 1.0f);
    }
}

void CGenotypingErrorsDlg::StepMarkers(int delta) {
    bool ok = false;
    const int now = GetDlgItemInt(IDC_MARKERS, &ok);
    // An empty or unreadable edit counts as 0, and the clamp to 0..kMaxErrorMarkers means that
    // stepping down from 0 stays at 0.
    SetDlgItemInt(IDC_MARKERS, std::clamp((ok ? now : 0) + delta, 0, static_cast<int>(kMaxErrorMarkers)));
}

void CGenotypingErrorsDlg::OnOK() {
    // A failed read or validation leaves the dialog open with nothing checked further.
    if (!UpdateData(true)) return;
    switch (CheckErrorFractions(m_values)) {
    case ErrorFractionsCheck::kNoMarkers:
        MessageBox(kMsgErrorMarkersUndefined, std::string(), MB_OK);
        // The focus goes back to the count so it can be corrected at once.
        FocusControl(IDC_MARKERS);
        return;
    case ErrorFractionsCheck::kIncompatible:
        MessageBox(kMsgIncompatibleFractions, std::string(), MB_OK);
        return;
    case ErrorFractionsCheck::kOk:
        break;
    }
    EndDialog(IDOK);
}

}  // namespace orv
