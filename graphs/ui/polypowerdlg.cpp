#include "graphs/ui/polypowerdlg.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>

#include "framework/core/msgbox.h"
#include "framework/ui/help.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(0x20000 + CPolyPowerDlg::IDD, "polynomial-power dialog");
}  // namespace

namespace {
// The up-down control's range where the curve sets none.
constexpr int kSpinMin = 0, kSpinMax = 100;
}  // namespace

BEGIN_COMMAND_MAP(CPolyPowerDlg, CDialog)
    ON_EN_CHANGE(IDC_POWER, OnUpdatePower)
END_COMMAND_MAP()

CPolyPowerDlg::CPolyPowerDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CPolyPowerDlg::BuildDialog() {
    const CRect client = MapDialogRect({0, 0, 150, 46});
    SetClientSize(client.Width(), client.Height());
    AddStatic("Polynomial power", MapDialogRect({7, 9, 76, 19}));
    QLineEdit* edit = AddEdit(IDC_POWER, MapDialogRect({78, 7, 106, 19}));
    edit->installEventFilter(this);
    const CRect spin = MapDialogRect({106, 7, 114, 19});
    m_spin = AddBuddySpin(IDC_SPIN, spin, IDC_POWER, kSpinMin, kSpinMax);
    AddCheck(IDC_OPTIMIZE, "Optimize", MapDialogRect({7, 28, 72, 40}));
    AddButton(IDOK, "OK", MapDialogRect({78, 27, 110, 41}), true);
    AddButton(IDCANCEL, "Cancel", MapDialogRect({113, 27, 145, 41}));
}

bool CPolyPowerDlg::OnInitDialog() {
    SetWindowText(caption);
    CDialog::OnInitDialog();
    if (curveType == kGrowthType) {
        if (interval == 0) {
            EnableDlgItem(IDC_POWER, false);
            m_spin->setEnabled(false);
        } else if (interval == 1) {
            m_spin->setRange(1, 2);
        }
    }
    {
        const QSignalBlocker block(m_spin);
        m_spin->setValue(power);
    }
    return true;
}

void CPolyPowerDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_OPTIMIZE, optimize);
    DDX_Text(pDX, IDC_POWER, power);
}

void CPolyPowerDlg::OnUpdatePower() {
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_POWER));
    if (edit == nullptr) return;
    int32_t typed = 0;
    const bool number = ParseDdxInt(edit->text().toStdString(), typed);
    if (number) {
        const QSignalBlocker block(m_spin);
        m_spin->setValue(typed);
    }
    if (curveType != kGrowthType || interval != 1 || !edit->isModified()) return;
    // What is being typed is read without a message: a half-typed number ("-") waits for
    // the next key, and OK refuses a text that never became one.
    if (!number) return;
    power = typed > 2 ? 2 : typed <= 0 ? 1 : typed;
    if (power != typed) {
        const QSignalBlocker block(edit);
        edit->setText(QString::number(power));
        edit->setModified(false);
    }
}

void CPolyPowerDlg::StepPower(int delta) {
    if (!m_spin->isEnabled()) return;
    auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_POWER));
    int32_t v = 0;
    if (edit == nullptr || !ParseDdxInt(edit->text().toStdString(), v)) v = m_spin->value();
    m_spin->setValue(std::clamp(v + delta, m_spin->minimum(), m_spin->maximum()));
}

bool CPolyPowerDlg::eventFilter(QObject* watched, QEvent* event) {
    // The arrow keys in the edit step the value as the up-down control does.
    if (event->type() == QEvent::KeyPress && watched == GetDlgItem(IDC_POWER)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            StepPower(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return CDialog::eventFilter(watched, event);
}

}  // namespace orv
