#include "serial/ui/lhratiodlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <initializer_list>

#include "framework/core/msgbox.h"
#include "framework/core/text.h"

namespace orv {

namespace {

// Item data of a model entry: its model id.
int32_t SelectedId(const QComboBox* combo) {
    if (combo == nullptr || combo->currentIndex() < 0) return -1;
    return combo->currentData().toInt();
}

void Fill(QComboBox* combo, const std::vector<LHModelChoice>& models) {
    combo->clear();
    for (const LHModelChoice& m : models) combo->addItem(QString::fromStdString(DisplayText(m.name)), m.id);
}

// A label whose text needs more room than its dialog units give in the dialog's font is
// widened to it, and the controls of its row move right by as much.
void FitLabelRow(QLabel* label, std::initializer_list<QWidget*> row) {
    const int shift = std::max(0, label->sizeHint().width() - label->width());
    if (shift == 0) return;
    label->resize(label->width() + shift, label->height());
    for (QWidget* w : row)
        if (w != nullptr) w->move(w->x() + shift, w->y());
}

}  // namespace

BEGIN_COMMAND_MAP(CLHRatioTestDlg, CDialog)
    ON_CBN_SELCHANGE(CLHRatioTestDlg::IDC_FREE_MODEL, OnSelchangeFreeModel)
    ON_CBN_SELCHANGE(CLHRatioTestDlg::IDC_LIMITED_MODEL, OnSelchangeLimitedModel)
    ON_BN_CLICKED(CLHRatioTestDlg::IDC_SIMULATE, OnSimulate)
END_COMMAND_MAP()

CLHRatioTestDlg::CLHRatioTestDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CLHRatioTestDlg::BuildDialog() {
    SetWindowText("Add LH Ratio Test");
    AddStatic("Free Model", MapDialogRect({7, 9, 76, 17}));
    AddCombo(IDC_FREE_MODEL, MapDialogRect({78, 7, 212, 19}));
    AddStatic("Limited Model", MapDialogRect({7, 27, 76, 35}));
    AddCombo(IDC_LIMITED_MODEL, MapDialogRect({78, 25, 212, 37}));
    QLabel* dfLabel = AddStatic("Degrees of Freedom", MapDialogRect({7, 45, 86, 53}));
    QLineEdit* dfEdit = AddEdit(IDC_DF, MapDialogRect({88, 43, 118, 55}));
    m_spin = AddBuddySpin(IDC_DF_SPIN, MapDialogRect({118, 43, 126, 55}), IDC_DF, 0, 100);
    FitLabelRow(dfLabel, {dfEdit, m_spin});
    // A free model that does not begin at the limited model's maximum can end below it; the
    // note says so above the buttons, where a marker set's shorter dialog shows it too.
    QLabel* note = AddStatic(kLHRatioNegativeNote, MapDialogRect({7, 59, 212, 77}), IDC_NEGATIVE_NOTE);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Show(IDC_NEGATIVE_NOTE, false);
    AddButton(IDOK, "OK", MapDialogRect({108, 80, 158, 94}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({162, 80, 212, 94}));
    AddCheck(IDC_SIMULATE, "Simulate critical values", MapDialogRect({7, 110, 140, 120}));
    QLabel* errorLabel = AddStatic("Relative error for simulation", MapDialogRect({7, 128, 128, 136}));
    FitLabelRow(errorLabel, {AddEdit(IDC_REL_ERROR, MapDialogRect({130, 126, 170, 138}))});
    EnableDlgItem(IDC_REL_ERROR, false);
    const CRect size = MapDialogRect({0, 0, 219, 146});
    SetClientSize(size.right, size.bottom);
}

bool CLHRatioTestDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    {
        const QSignalBlocker block(m_spin);
        m_spin->setValue(df);
    }
    auto* freeList = qobject_cast<QComboBox*>(GetDlgItem(IDC_FREE_MODEL));
    auto* limitedList = qobject_cast<QComboBox*>(GetDlgItem(IDC_LIMITED_MODEL));
    limitedList->clear();
    Fill(freeList, LHFreeModelChoices(m_models));
    if (freeList->count() > 0) {
        freeList->setCurrentIndex(0);
        OnSelchangeFreeModel();
    }
    if (m_bMarkerSet) {
        // A marker set simulates nothing: the client area ends 20 pixels below OK. The
        // controls below it are hidden as well, so that the keyboard cannot reach them.
        const QWidget* ok = GetDlgItem(IDOK);
        SetClientSize(width(), ok->geometry().bottom() + 1 + 20);
        for (int id : {IDC_SIMULATE, IDC_REL_ERROR}) Show(id, false);
    }
    return true;
}

void CLHRatioTestDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Text(pDX, IDC_DF, df);
    DDX_Check(pDX, IDC_SIMULATE, simulate);
    DDX_Text(pDX, IDC_REL_ERROR, relError);
}

void CLHRatioTestDlg::OnSelchangeFreeModel() {
    auto* freeList = qobject_cast<QComboBox*>(GetDlgItem(IDC_FREE_MODEL));
    auto* limitedList = qobject_cast<QComboBox*>(GetDlgItem(IDC_LIMITED_MODEL));
    limitedList->clear();
    const int32_t id = SelectedId(freeList);
    if (id == -1 && freeList->currentIndex() < 0) return;
    freeModelId = id;
    Fill(limitedList, LHLimitedModelChoices(m_models, freeModelId));
    if (limitedList->count() > 0) {
        limitedList->setCurrentIndex(0);
        limitedModelId = SelectedId(limitedList);
    } else {
        limitedModelId = -1;
    }
    UpdateStartNote();
}

void CLHRatioTestDlg::OnSelchangeLimitedModel() {
    limitedModelId = SelectedId(qobject_cast<QComboBox*>(GetDlgItem(IDC_LIMITED_MODEL)));
    UpdateStartNote();
}

void CLHRatioTestDlg::UpdateStartNote() {
    const bool pair = freeModelId != -1 && limitedModelId != -1;
    Show(IDC_NEGATIVE_NOTE, pair && !LHFreeStartsFromLimited(m_models, freeModelId, limitedModelId));
}

void CLHRatioTestDlg::OnSimulate() {
    if (!UpdateData(true)) return;
    EnableDlgItem(IDC_REL_ERROR, simulate != 0);
    EnableDlgItem(IDC_DF, simulate == 0);
    m_spin->setEnabled(simulate == 0);
}

void CLHRatioTestDlg::OnOK() {
    if (!UpdateData(true)) return;
    const std::string refusal = CheckLHRatioSettings(freeModelId, limitedModelId, simulate, relError, df);
    if (!refusal.empty()) {
        MessageBox(refusal, std::string(), MB_OK);
        return;
    }
    EndDialog(IDOK);
}

}  // namespace orv
