#include "models/ui/multitraitvcdlgs.h"

#include <QGroupBox>
#include <algorithm>

#include "optim/ui/paramtabledlg.h"

namespace orv {

using namespace vc_ids;

namespace {

void Place(CDialog& dlg, int id, int left, int top, int width, int height) {
    if (QWidget* w = dlg.GetDlgItem(id)) w->setGeometry(left, top, width, height);
}

QRect Where(CDialog& dlg, int id) {
    QWidget* w = dlg.GetDlgItem(id);
    return w != nullptr ? w->geometry() : QRect();
}

// The group box of the model's options ends 5 pixels below the lowest label it keeps.
void EndFormulationBox(CDialog& dlg, int lastLabel) {
    const QRect label = Where(dlg, lastLabel);
    for (QGroupBox* box : dlg.findChildren<QGroupBox*>())
        if (box->title() == "MODEL FORMULATION :") {
            QRect g = box->geometry();
            g.setBottom(label.bottom() + 5);
            box->setGeometry(g);
        }
}

// A combo and its label moved into the row of another (hidden) combo and its label, the
// combo keeping its own size or (rowWidth) taking the width of the row's, which a combo from
// the wider traits box would overflow.
void MoveRow(CDialog& dlg, int combo, int label, int rowCombo, int rowLabel, bool rowWidth = false) {
    const QRect row = Where(dlg, rowCombo), rowL = Where(dlg, rowLabel);
    const QRect c = Where(dlg, combo), l = Where(dlg, label);
    Place(dlg, combo, row.left(), row.top(), rowWidth ? row.width() : c.width(), c.height());
    Place(dlg, label, rowL.left(), rowL.top(), std::max(l.width(), rowL.width()), l.height());
}

}  // namespace

CPrincipalPhenotypeDlg::CPrincipalPhenotypeDlg(CVesku1Doc& doc, CModelStaging& staging, int32_t presetCode,
                                               QWidget* parent)
    : CVarCompModelDlg(
          "CPrincipalPhenotypeDlg",
          [&doc, &staging](CVarCompModelDlg& dlg) -> std::unique_ptr<CVarCompModel> {
              return std::make_unique<CVarCompModelDlg::Bound<CPrincipalPhenotypeModel>>(dlg, doc, staging, dlg);
          },
          presetCode, kHelpContext, parent) {
    Principal().m_onShowPanel = [this](bool shown) {
        if (Panel() != nullptr && PanelWindowMade()) Panel()->setVisible(shown);
    };
}

bool CPrincipalPhenotypeDlg::OnInitDialog() {
    CVarCompModelDlg::OnInitDialog();
    // Delete Trait takes the place of the trait combo; the list reaches down to the row of
    // the twins list it leaves.
    const QRect trait = Where(*this, kTrait), del = Where(*this, kDeleteCovariate);
    const QRect twins = Where(*this, kTwins), list = Where(*this, kCovariateList);
    Place(*this, kDeleteCovariate, trait.left(), trait.top(), del.width(), del.height());
    Place(*this, kCovariateList, list.left(), list.top(), list.width(), twins.bottom() + 1 - list.top());
    // The options in rows: the maximised component, the twins, the sample and the total
    // variance, each where a hidden covariate option stood or one row below.
    const int rowStep = Where(*this, kFemaleDependence).top() - Where(*this, kMaleDependence).top();
    MoveRow(*this, kTwins, 1271, kMaleDependence, 1107, true);
    MoveRow(*this, kSample, 1283, kFemaleDependence, 1108);
    const QRect sample = Where(*this, kSample), sampleLabel = Where(*this, 1283);
    const QRect total = Where(*this, kTotalVariance), totalLabel = Where(*this, kTotalVarianceLabel);
    Place(*this, kTotalVariance, sample.left(), sample.top() + rowStep, total.width(), total.height());
    Place(*this, kTotalVarianceLabel, sampleLabel.left(), sampleLabel.top() + rowStep, totalLabel.width(),
          sampleLabel.height());
    EndFormulationBox(*this, kTotalVarianceLabel);
    return true;
}

CTriangleVCDlg::CTriangleVCDlg(CVesku1Doc& doc, CModelStaging& staging, int32_t presetCode, QWidget* parent)
    : CVarCompModelDlg(
          "CTriangleVCDlg",
          [&doc, &staging](CVarCompModelDlg& dlg) -> std::unique_ptr<CVarCompModel> {
              return std::make_unique<CVarCompModelDlg::Bound<CTriangleVCModel>>(dlg, doc, staging, dlg);
          },
          presetCode, kHelpContext, parent) {}

bool CTriangleVCDlg::OnInitDialog() {
    CVarCompModelDlg::OnInitDialog();
    // Three rows of trait combos, each after its label: the first and second where the
    // trait and covariate combos stand, the third one row below.
    const QRect first = Where(*this, kTrait), second = Where(*this, kCovariate);
    const int step = second.top() - first.top();
    const QRect third(second.left(), second.top() + step, second.width(), second.height());
    Place(*this, kCovariateMode, third.left(), third.top(), third.width(), third.height());
    const QRect label1 = Where(*this, 1270), label2 = Where(*this, kCovariateLabel);
    Place(*this, kCovariatesLabel, label1.left(), label2.top() + step, label2.width(), label2.height());
    MoveRow(*this, kTwins, 1271, kMaleDependence, 1107, true);
    EndFormulationBox(*this, 1271);
    return true;
}

}  // namespace orv
