/*
 * Hosts one segregation model dialog and carries out the window's own commands on it.
 * CreateHostedDialog makes the dialog, hands it the compute model and a help callback, and keeps
 * it in m_pSegrDlg. Every command after that returns early while that pointer is null. Adding to
 * the serial list and adding a trait both go through the dialog. The fixed-column export writes
 * either the panel's parameters or the trait's data, chosen by the file's extension.
 */
#include "models/ui/childbutton.h"

#include <QFile>

#include "framework/core/msgbox.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/help.h"
#include "models/fixedcolumn.h"
#include "models/ui/segrmodeldlg.h"
#include "optim/ui/paramtabledlg.h"
#include "res/resource.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/models.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CChildButton::kHelpContext, "segregation model window");
}  // namespace

BEGIN_COMMAND_MAP(CChildButton, CModelHostWindow)
    ON_COMMAND(res::ID_SEGREGATION_CONVENTIONAL, OnSegregationConventional)
    ON_UPDATE_COMMAND_UI(res::ID_SEGREGATION_CONVENTIONAL, OnUpdateSegregationConventional)
    ON_COMMAND(res::ID_EXPORT_FIXED_COLUMNS, OnExportFixedColumns)
    ON_COMMAND(res::ID_ADD_TRAIT_PEDIGREE_LH, OnAddPedigreeLH)
    ON_COMMAND(res::ID_ADD_TRAIT_PREDICTION, OnAddPrediction)
    ON_COMMAND(res::ID_ADD_TRAIT_PREDICTION_GT, OnAddPredictionGT)
END_COMMAND_MAP()

CChildButton::CChildButton() { setObjectName("CChildButton"); }

CChildButton::~CChildButton() = default;

CDialog* CChildButton::CreateHostedDialog(QWidget* parent) {
    // Without a document and a staging area, no dialog is made and the host gets null.
    if (m_pDoc == nullptr || m_pStaging == nullptr) return nullptr;
    auto* dlg = new CSegrModelDlg(*m_pDoc, *m_pStaging);
    dlg->m_pComputeModel = m_pComputeModel;
    dlg->m_onHelp = [this] { OnHelpInfo(); };
    if (!dlg->CreateModeless(parent)) {
        delete dlg;
        return nullptr;
    }
    // The pointer is set only after creation succeeds; a failed dialog is deleted and never
    // reaches the commands.
    m_pSegrDlg = dlg;
    return dlg;
}

CParamTable* CChildButton::Panel() const { return m_pSegrDlg != nullptr ? m_pSegrDlg->Panel() : nullptr; }

// ---------------------------------------------------------------------------------------
// Commands

void CChildButton::OnSegregationConventional() {
    if (m_launchFurther) m_launchFurther();
}

void CChildButton::OnUpdateSegregationConventional(CCmdUI* ui) {
    // The command is enabled only when the sample has at least one integer or real column.
    ui->Enable(m_pDoc != nullptr && (m_pDoc->m_nIntColumns > 0 || m_pDoc->m_nRealColumns > 0));
}

SerialAddResult CChildButton::AddToSerial() {
    if (m_pSegrDlg == nullptr) return SerialAddResult::NotAvailable;
    const SerialAddResult result = m_pSegrDlg->AddToSerial(SerialAddWindow::Segregation, kSerialSegregation);
    // The dialog may replace its compute model while adding, so the host copies it back to keep
    // its own pointer matching.
    m_pComputeModel = m_pSegrDlg->m_pComputeModel;
    return result;
}

void CChildButton::AddTrait(AddTraitKind kind) {
    if (m_pSegrDlg == nullptr) return;
    if (!m_pSegrDlg->PrepareAddTrait(kind)) return;
    // The trait is added by sending the dialog its Run command, and only once PrepareAddTrait
    // accepts the kind.
    m_pSegrDlg->SendCommand(segr_ids::kRun);
}

void CChildButton::OnExportFixedColumns() {
    if (m_pSegrDlg == nullptr || m_pDoc == nullptr || m_pSegrDlg->Panel() == nullptr) return;
    FileDialogRequest request;
    request.open = false;
    request.initialPath = FixedColumnDefaultName(m_pDoc->GetTitle());
    request.filters = {{kExportFilterData, "*.txt"}, {kExportFilterParameters, "*.par"}};
    const std::string chosen = GetFileDialogs().GetFileName(request, this);
    if (chosen.empty()) return;
    // The file's kind follows its extension (".par" the parameters, else the data); a name
    // without any "." gets ".txt".
    const bool parameters = chosen.size() >= 4 && chosen.compare(chosen.size() - 4, 4, ".par") == 0;
    const std::string path = FixedColumnPath(chosen, parameters ? 1 : 0);
    // The overwrite question is asked only when FixedColumnPath changed the chosen name; answering
    // anything but Yes writes nothing.
    if (path != chosen && QFile::exists(QString::fromStdString(path)) &&
        MessageBox(path + " already exists.\nDo you want to replace it?", CModelSession::kCaption,
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    std::string text;
    if (parameters) {
        const CParamTableDlg* panel = m_pSegrDlg->Panel();
        text = FormatParameterFile(BuildFixedColumnSlots(panel->m_rows.data(), panel->m_settings.Segr().transmission,
                                                         panel->m_settings.Segr().sexEffect));
    } else {
        const CTraitSelection& trait = m_pSegrDlg->m_trait;
        // A trait without work arrays is exported against an empty value list instead of reading
        // through a null pointer.
        const std::vector<float> empty;
        const std::vector<float>& dat = trait.m_pWork ? trait.m_pWork->dat : empty;
        text = FormatDataFile(trait.m_strTrait, FixedColumnPeople(*m_pDoc, dat));
    }
    const std::string failure = WriteFixedColumnFile(path, text);
    // An empty string from WriteFixedColumnFile means success; any other text is shown as the
    // error.
    if (!failure.empty()) MessageBox(failure, CModelSession::kCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace orv
