/*
 * Marker segregation dialog built on CSegrModelDlg through CMarkerSegrT. After the base init it
 * sets up the marker, then lays out the trait, covariate and marker lists in three equal columns.
 * A factorize request is answered by a modal allele-group dialog. RegisterMarkerSegrDialog
 * installs the factory that the marker segregation window uses for kind 0.
 */
#include "models/ui/markersegrdlg.h"

#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "models/ui/factorizemarkerdlg.h"
#include "models/ui/marsegchild.h"

namespace orv {

using namespace segr_ids;
using namespace marseg_ids;

namespace {
// The window's help context (the host's kind 0).
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(30, "marker segregation window");
}  // namespace

CMarkerSegrDlg::CMarkerSegrDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent)
    : CMarkerSegrT<CSegrModelDlg>(doc, staging, parent) {
    setObjectName("CMarkerSegrDlg");
}

bool CMarkerSegrDlg::OnInitDialog() {
    // Order matters: the base places the controls, the marker is set up, then the columns move
    // what the base placed.
    CSegrModelDlg::OnInitDialog();
    InitMarker();
    LayOutTraitColumns();
    return true;
}

// The traits' labels side by side above their lists: the covariate's label is first put at
// the group's right, then the three columns share the width from the trait's label to it.
void CMarkerSegrDlg::LayOutTraitColumns() {
    QWidget* traitLabel = GetDlgItem(kTraitLabel);
    QWidget* covariateLabel = GetDlgItem(kCovariateLabel);
    QWidget* markerLabel = GetDlgItem(kMarkerLabel);
    QWidget* trait = GetDlgItem(kTrait);
    QWidget* covariate = GetDlgItem(kCovariate);
    QWidget* marker = GetDlgItem(kMarker);
    QWidget* factorize = GetDlgItem(kFactorize);
    // If any of the seven controls is missing, nothing is moved.
    if (!traitLabel || !covariateLabel || !markerLabel || !trait || !covariate || !marker || !factorize) return;
    const int labelTop = 24, labelHeight = 20, listTop = 48, listHeight = 24;
    traitLabel->setGeometry(16, labelTop, 96, labelHeight);
    covariateLabel->setGeometry(196, labelTop, 96, labelHeight);
    trait->setGeometry(16, listTop, trait->width(), listHeight);
    // Example: the covariate label at 196, 96 wide, has right() 291, so w = (292 - 16 - 4) / 3 =
    // 90 by integer division, and the columns start at 16, 108 and 200 with 2-pixel gaps.
    const int w = (covariateLabel->geometry().right() + 1 - traitLabel->geometry().left() - 4) / 3;
    int x = traitLabel->geometry().left();
    for (QWidget* l : {traitLabel, covariateLabel, markerLabel}) {
        l->setGeometry(x, labelTop, w, labelHeight);
        x += w + 2;
    }
    // The lists start where the trait list was put, at 16, so each list sits under its label.
    x = trait->geometry().left();
    for (QWidget* l : {trait, covariate, marker}) {
        l->setGeometry(x, listTop, w, listHeight);
        x += w + 2;
    }
    // Factorize Marker under the covariate's and the marker's lists, wide enough for its text.
    factorize->setGeometry(covariate->geometry().left(), 86, marker->geometry().right() + 1 - covariate->geometry().left(), 26);
    // The marker's label, list and Factorize button are shown explicitly.
    markerLabel->setVisible(true);
    marker->setVisible(true);
    factorize->setVisible(true);
}

bool CMarkerSegrDlg::RunFactorizeDialog(FactorizeRequest& request) {
    CFactorizeMarkerDlg dlg(this);
    dlg.m_logic.alleleGroups = request.groups;
    dlg.m_logic.alleleNames = request.names;
    dlg.m_logic.alleleCount = request.count;
    // Cancel leaves the request untouched; on OK only the groups are copied back, while names and
    // count are inputs only.
    if (RunModal(dlg) != IDOK) return false;
    request.groups = dlg.m_logic.alleleGroups;
    return true;
}

void RegisterMarkerSegrDialog(std::function<bool(CDialog& dialog, const TraitChar& factorised)> preview) {
    RegisterMarSegDialog(0, [preview](const MarSegDialogArgs& a, QWidget* parent) -> CDialog* {
        // Without a host, document or staging, no dialog is made.
        if (a.host == nullptr || a.host->m_pDoc == nullptr || a.host->m_pStaging == nullptr) return nullptr;
        auto* d = new CMarkerSegrDlg(*a.host->m_pDoc, *a.host->m_pStaging);
        d->m_pComputeModel = a.host->m_pComputeModel;
        // The preview is handed this dialog and the factorised trait.
        if (preview) d->m_preview = [preview, d](const TraitChar& t) { return preview(*d, t); };
        // A dialog that cannot be set up is deleted, and the window gets null.
        if (!d->CreateModeless(parent)) {
            delete d;
            return nullptr;
        }
        return d;
    });
}

}  // namespace orv
