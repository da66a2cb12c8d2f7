/*
 * Hosts one of the two linkage dialogs in a model window. When the host asks, it picks the dialog
 * class by m_nKind and wires the host's help, compute model and error preview into the dialog.
 * Title, help context, panel and Serial/Add answers all come from the kind and the hosted dialog,
 * which stays null when creation fails.
 */
#include "models/ui/linkchild.h"

#include "framework/ui/help.h"
#include "models/ui/linkagemodeldlg.h"
#include "models/ui/markerslinkagedlg.h"
#include "optim/ui/paramtabledlg.h"
#include "res/resource.h"
#include "sample/vesku1doc.h"
#include "serial/models.h"

namespace orv {

namespace {
// Both help topics are registered during static initialisation; the flag only forces the calls.
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CLinkChild::kHelpModelBased, "model-based linkage window") &&
    RegisterHelpTopic(CLinkChild::kHelpMarkers, "markers linkage window");
}  // namespace

BEGIN_COMMAND_MAP(CLinkChild, CModelHostWindow)
    ON_COMMAND(res::ID_SEGREGATION_CONVENTIONAL, OnSegregationConventional)
    ON_UPDATE_COMMAND_UI(res::ID_SEGREGATION_CONVENTIONAL, OnUpdateSegregationConventional)
END_COMMAND_MAP()

CLinkChild::CLinkChild() { setObjectName("CLinkChild"); }

CLinkChild::~CLinkChild() = default;

CDialog* CLinkChild::CreateHostedDialog(QWidget* parent) {
    if (m_pDoc == nullptr || m_pStaging == nullptr) return nullptr;
    // Any kind other than kMarkers gives the model-based dialog.
    CLinkageModelDlg* dlg = m_nKind == kMarkers ? new CMarkersLinkageDlg(*m_pDoc, *m_pStaging)
                                                : new CLinkageModelDlg(*m_pDoc, *m_pStaging);
    dlg->m_pComputeModel = m_pComputeModel;
    dlg->m_onHelp = [this] { OnHelpInfo(); };
    if (m_errorPreview)
        dlg->m_errorPreview = [this](const TraitChar& marker) {
            const bool shown = m_errorPreview(marker);
            show();
            MDIActivate();
            return shown;
        };
    // A dialog that cannot be set up (no marker to link) has said why: no window.
    if (!dlg->CreateModeless(parent)) {
        // The failed dialog is deleted and m_pLinkDlg stays null, so Panel answers null and
        // Serial/Add is off.
        delete dlg;
        return nullptr;
    }
    m_pLinkDlg = dlg;
    return dlg;
}

std::string CLinkChild::TitleFormat() const { return m_nKind == kMarkers ? kTitleMarkers : kTitleModelBased; }

uint32_t CLinkChild::HelpContext() const { return m_nKind == kMarkers ? kHelpMarkers : kHelpModelBased; }

CParamTable* CLinkChild::Panel() const { return m_pLinkDlg != nullptr ? m_pLinkDlg->Panel() : nullptr; }

SerialAddResult CLinkChild::AddToSerial() {
    if (m_pLinkDlg == nullptr) return SerialAddResult::NotAvailable;
    return m_pLinkDlg->AddToSerial(SerialAddWindow::Linkage, kSerialLinkage);
}

void CLinkChild::OnSegregationConventional() {
    if (m_launchSegregation) m_launchSegregation();
}

void CLinkChild::OnUpdateSegregationConventional(CCmdUI* ui) {
    // Enabled only when the document has at least one integer or real column.
    ui->Enable(m_pDoc != nullptr && (m_pDoc->m_nIntColumns > 0 || m_pDoc->m_nRealColumns > 0));
}

}  // namespace orv
