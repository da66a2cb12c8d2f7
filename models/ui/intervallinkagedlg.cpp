/*
 * Builds the interval-linkage dialog at a fixed design size and forwards every button, combo and
 * edit notification to the CIntervalLinkageModel it owns. OnInitDialog records the design
 * rectangle and sets it as the minimum size before the model initialises. Each resize then moves
 * the LRT and time row to the lower edge and stretches the report right and down, never below the
 * design size.
 */
#include "models/ui/intervallinkagedlg.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QResizeEvent>

namespace orv {

using namespace il_ids;

BEGIN_COMMAND_MAP(CIntervalLinkageDlg, CDialog)
    ON_BN_CLICKED(kAddTrait, OnAddTraitCmd)
    ON_BN_CLICKED(kDeleteTrait, OnDeleteTraitCmd)
    ON_BN_CLICKED(kAddMarker, OnAddMarkerCmd)
    ON_BN_CLICKED(kDeleteMarker, OnDeleteMarkerCmd)
    ON_BN_CLICKED(kRun, OnRunCmd)
    ON_BN_CLICKED(kCancel, OnCancelCmd)
    ON_CBN_SELCHANGE(kVariances, OnVariancesCmd)
    ON_EN_CHANGE(kFraction, OnFractionCmd)
END_COMMAND_MAP()

CIntervalLinkageDlg::CIntervalLinkageDlg(CVesku1Doc& doc, QWidget* parent)
    : CDialog(CIntervalLinkageModel::kTemplateId, parent),
      m_pModel(std::make_unique<CIntervalLinkageModel>(doc, *this)) {
    setObjectName("CIntervalLinkageDlg");
}

// The model goes first: a run under way is stopped and its worker waited for while the
// controls still exist (the worker touches none of them).
CIntervalLinkageDlg::~CIntervalLinkageDlg() { m_pModel.reset(); }

void CIntervalLinkageDlg::BuildDialog() {
    SetClientSize(kDesignWidth, kDesignHeight);
    AddGroup("TRAITS :", CRect{8, 4, 300, 150});
    AddCombo(kTraitCombo, CRect{16, 26, 190, 50});
    AddButton(kAddTrait, "Add Trait", CRect{196, 26, 292, 50});
    AddList(kTraits, CRect{16, 58, 190, 140});
    AddButton(kDeleteTrait, "Delete Trait", CRect{196, 58, 292, 82});
    AddGroup("MARKERS :", CRect{308, 4, 600, 150});
    AddCombo(kMarkerCombo, CRect{316, 26, 490, 50});
    AddButton(kAddMarker, "Add Marker", CRect{496, 26, 592, 50});
    AddList(kMarkers, CRect{316, 58, 490, 140});
    AddButton(kDeleteMarker, "Delete Marker", CRect{496, 58, 592, 82});
    AddStatic("Genotype Variances", CRect{16, 164, 140, 184}, 1369);
    AddCombo(kVariances, CRect{142, 160, 262, 184});
    AddStatic("Recombination Fraction", CRect{316, 164, 470, 184}, 1365);
    AddEdit(kFraction, CRect{474, 160, 592, 184});
    AddStatic("Model name", CRect{16, 198, 100, 218}, kModelNameLabel)->hide();
    AddEdit(kModelName, CRect{104, 194, 300, 218})->hide();
    AddButton(kRun, "Run", CRect{316, 192, 406, 218});
    AddButton(kCancel, "Cancel", CRect{410, 192, 500, 218});
    AddButton(kSave, "Save", CRect{504, 192, 594, 218});
    auto* report = new QPlainTextEdit(this);
    report->setReadOnly(true);
    report->setLineWrapMode(QPlainTextEdit::NoWrap);
    report->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab stops are 48 dialog units wide, converted to pixels, so the report's columns line up in
    // the fixed-pitch font.
    report->setTabStopDistance(MapDialogRect(CRect{0, 0, 48, 0}).right);
    AddControl(kReport, report, CRect{8, 226, 596, 401});
    AddStatic("LRT", CRect{16, 416, 50, 434}, kLRTLabel);
    AddEdit(kLRT, CRect{52, 412, 192, 434})->setReadOnly(true);
    AddStatic("Time", CRect{208, 416, 244, 434}, kTimeLabel);
    AddEdit(kTime, CRect{246, 412, 316, 434})->setReadOnly(true);
}

bool CIntervalLinkageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The design rectangle is recorded before the first layout, since LayOutToSize reads it to
    // decide between the design size and the window size.
    m_rcTemplate = CRect{0, 0, kDesignWidth, kDesignHeight};
    setMinimumSize(kDesignWidth, kDesignHeight);
    m_pModel->InitModel();
    // Lays out once for the size the window already has, because no resize event may follow
    // creation.
    LayOutToSize(width(), height());
    return true;
}

void CIntervalLinkageDlg::resizeEvent(QResizeEvent* e) {
    CDialog::resizeEvent(e);
    LayOutToSize(e->size().width(), e->size().height());
}

// A window larger than the design widens and lengthens the report; a smaller one keeps the
// design size (the window's scroll area scrolls it). The bottom line (LRT and time) sits 20
// pixels above the lower edge, the report 13 pixels above it and 12 short of the right edge.
void CIntervalLinkageDlg::LayOutToSize(int width, int height) {
    QWidget* report = GetDlgItem(kReport);
    QWidget* time = GetDlgItem(kTime);
    // Before BuildDialog has made the report and time controls, for example on an early resize,
    // layout does nothing.
    if (report == nullptr || time == nullptr) return;
    // With the design width 608, a 700-pixel window gives right 688, while a 500-pixel one keeps
    // 596; height works the same way, so 454 gives bottom 434.
    const int right = width > m_rcTemplate.Width() ? width - 12 : m_rcTemplate.right - 12;
    const int bottom = height > m_rcTemplate.Height() ? height - 20 : m_rcTemplate.bottom - 20;
    for (const int id : {kLRTLabel, kTimeLabel, kLRT, kTime}) {
        QWidget* w = GetDlgItem(id);
        if (w == nullptr) continue;
        QRect r = w->geometry();
        // moveBottom keeps each control's height; bottom - 1 is used because a QRect's bottom is
        // inclusive, so the control's last row lies just above the line at bottom.
        r.moveBottom(bottom - 1);
        w->setGeometry(r);
    }
    QRect r = report->geometry();
    r.setRight(right - 1);
    // The report ends 13 pixels above the bottom row's top: with bottom 434 and a time edit 22
    // pixels high, its last row is 434 - 22 - 13 - 1 = 398.
    r.setBottom(bottom - time->height() - 13 - 1);
    report->setGeometry(r);
}

}  // namespace orv
