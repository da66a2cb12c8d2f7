/*
 * Sets up the two-marker linkage dialog on top of the model-based linkage dialog. The constructor
 * builds the CLinkageModel base directly and passes the same object to the dialog and to the
 * two-marker logic. A change in the first marker combo goes to the marker-change handler. After
 * the base initialisation, the marker row is split into two halves and the options frame is
 * shortened to end just below the Disequilibrium label.
 */
#include "models/ui/markerslinkagedlg.h"

#include <QGroupBox>

#include "models/ui/modelpanelslot.h"

namespace orv {

using namespace link_ids;

BEGIN_COMMAND_MAP(CMarkersLinkageDlg, CLinkageModelDlg)
    ON_CBN_SELCHANGE(kTrait, OnFirstMarkerCmd)
END_COMMAND_MAP()

CMarkersLinkageDlg::CMarkersLinkageDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent)
    : CLinkageModel(doc, staging, *this),
      CLinkageModelDlg(doc, staging, parent, "CMarkersLinkageDlg"),
      CMarkersLinkageModel(doc, staging, *this) {}

CMarkersLinkageDlg::~CMarkersLinkageDlg() = default;

bool CMarkersLinkageDlg::OnHelpInfo() { return AnswerModelHelp(m_onHelp, kHelpContext); }

bool CMarkersLinkageDlg::OnInitDialog() {
    CLinkageModelDlg::OnInitDialog();
    // When the base did not set the dialog up, the layout is left as designed.
    if (!IsSetUp()) return true;
    SplitMarkerRow();
    QWidget* group = GetDlgItem(kModelGroup);
    const QWidget* label = GetDlgItem(kDisequilibriumLabel);
    if (group != nullptr && label != nullptr) {
        QRect g = group->geometry();
        g.setBottom(label->geometry().bottom() + kGroupBelowLabel);
        group->setGeometry(g);
    }
    return true;
}

void CMarkersLinkageDlg::SplitMarkerRow() {
    QWidget* firstLabel = GetDlgItem(kTraitLabel);
    QWidget* secondLabel = GetDlgItem(kMarkerLabel);
    QWidget* firstCombo = GetDlgItem(kTrait);
    QWidget* secondCombo = GetDlgItem(kMarker);
    if (firstLabel == nullptr || secondLabel == nullptr || firstCombo == nullptr || secondCombo == nullptr) return;
    // In this layout a label stands left of its combo: the marker row ends with combo 1081.
    const int left = firstLabel->geometry().left();
    const int right = secondCombo->geometry().right() + 1;
    // right is one past the combo's last pixel, so the gap comes out exact: with left 10 and right
    // 310, w = (300 - 2) / 2 = 149, the first half spans 10 to 158, the second starts at 161,
    // leaving pixels 159 and 160 free.
    const int w = (right - left - kSplitGap) / 2;
    const QRect line = firstLabel->geometry();
    firstLabel->setGeometry(left, line.top(), w, line.height());
    secondLabel->setGeometry(right - w, line.top(), w, line.height());
    // The combos sit kLabelToCombo pixels under the label line and keep their own heights.
    const int comboTop = line.bottom() + 1 + kLabelToCombo;
    firstCombo->setGeometry(left, comboTop, w, firstCombo->height());
    secondCombo->setGeometry(right - w, comboTop, w, secondCombo->height());
}

}  // namespace orv
