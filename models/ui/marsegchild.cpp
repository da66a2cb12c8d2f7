/*
 * Implements the host window for the eight other analysis kinds. A table indexed by kind gives the
 * title format, help context and preset analysis code. A registry for the whole process maps a
 * kind to the factory that builds its dialog, and CreateHostedDialog looks it up when the frame is
 * made. For kinds 0 to 2 the dialog is also kept as a CSegrModelDlg, which supplies the panel,
 * paste, help and the serial add. Other kinds answer through the std::function hooks their factory
 * sets.
 */
#include "models/ui/marsegchild.h"

#include <map>

#include "models/markerfactor.h"
#include "models/tdtbridges.h"
#include "models/ui/segrmodeldlg.h"
#include "optim/ui/paramtabledlg.h"
#include "res/resource.h"

namespace orv {

BEGIN_COMMAND_MAP(CMarSegChild, CModelHostWindow)
    ON_COMMAND(res::ID_ADD_TRAIT_ADJUSTED, OnAddTraitAdjusted)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_ADJUSTED, OnUpdateAddTraitAdjusted)
    ON_COMMAND(res::ID_ADD_TRAIT_TRANSMISSION_STATUS, OnAddTransmissionStatus)
    ON_UPDATE_COMMAND_UI(res::ID_ADD_TRAIT_TRANSMISSION_STATUS, OnUpdateAddTransmissionStatus)
    ON_COMMAND(res::ID_EXTERNAL_FBAT, OnExternalFbat)
    ON_UPDATE_COMMAND_UI(res::ID_EXTERNAL_FBAT, OnUpdateExternalFbat)
    ON_COMMAND(res::ID_EXTERNAL_QTDT, OnExternalQtdt)
    ON_UPDATE_COMMAND_UI(res::ID_EXTERNAL_QTDT, OnUpdateExternalQtdt)
END_COMMAND_MAP()

namespace {
// The command goes on to the launching sample view, which switches the program.
void SendToView(CSampleChildWindow* view, uint32_t id) {
    // A null view, or one that is not a CCmdTarget, receives nothing.
    if (auto* target = dynamic_cast<CCmdTarget*>(view)) target->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}
}  // namespace

void CMarSegChild::OnExternalFbat() {
    // Only the TDT kind (1) is told before the view handles the command; the done hook runs for
    // any kind that set it, afterwards.
    if (m_nKind == 1 && m_onExternalProgram) m_onExternalProgram();
    SendToView(m_pSampleView, res::ID_EXTERNAL_FBAT);
    if (m_onExternalProgramDone) m_onExternalProgramDone();
}

void CMarSegChild::OnExternalQtdt() {
    if (m_nKind == 1 && m_onExternalProgram) m_onExternalProgram();
    SendToView(m_pSampleView, res::ID_EXTERNAL_QTDT);
    if (m_onExternalProgramDone) m_onExternalProgramDone();
}

void CMarSegChild::OnUpdateExternalFbat(CCmdUI* pCmdUI) {
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(g_bFbatEnabled.load() != 0 ? 1 : 0);
}

void CMarSegChild::OnUpdateExternalQtdt(CCmdUI* pCmdUI) {
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(g_bQtdtEnabled.load() != 0 ? 1 : 0);
}

void CMarSegChild::OnUpdateAddTraitAdjusted(CCmdUI* pCmdUI) { pCmdUI->Enable(true); }

namespace {

// Function-local static, so the map exists before the first registration whatever static
// initialiser makes it.
std::map<int, MarSegDialogFactory>& Factories() {
    static std::map<int, MarSegDialogFactory> f;
    return f;
}

}  // namespace

// A later registration for a kind replaces the earlier one.
void RegisterMarSegDialog(int kind, MarSegDialogFactory factory) {
    if (factory) {
        Factories()[kind] = std::move(factory);
    } else {
        Factories().erase(kind);
    }
}

bool HasMarSegDialog(int kind) { return Factories().count(kind) != 0; }

const std::array<CMarSegChild::KindInfo, CMarSegChild::kKinds>& CMarSegChild::Kinds() {
    // Entries are in kind order, so the index equals m_nKind; interval linkage has help context 0,
    // so F1 in the host shows nothing for it.
    static const std::array<KindInfo, kKinds> kinds = {{
        {" - Marker Segregation Model %i", 30, -1},
        {" - TDT Model %i", 13, -1},
        {" - Segregation Bi-Crossectional Model %i", 18, -1},
        {" - Variance Component Model %i", 31, 9},
        {" - Interval Linkage Model %i", 0, -1},
        {" - Principal Phenotype Model %i", 33, 14},
        {" - Quasi-VCModel %i", 46, 9},
        {" - Triangle Matrix %i", 47, 17},
    }};
    return kinds;
}

CMarSegChild::CMarSegChild() { setObjectName("CMarSegChild"); }

CMarSegChild::~CMarSegChild() = default;

CDialog* CMarSegChild::CreateHostedDialog(QWidget* parent) {
    // An out-of-range kind, or one with no factory, makes OnCreateClient fail.
    if (m_nKind < 0 || m_nKind >= kKinds) return nullptr;
    auto it = Factories().find(m_nKind);
    if (it == Factories().end()) return nullptr;
    CDialog* dlg = it->second(MarSegDialogArgs{this, Kinds()[static_cast<size_t>(m_nKind)].presetCode}, parent);
    if (dlg == nullptr) return nullptr;
    // If the cast fails, m_pSegrDlg stays null and the dialog is hosted like any other kind.
    if (m_nKind <= 2) m_pSegrDlg = dynamic_cast<CSegrModelDlg*>(dlg);
    if (m_pSegrDlg != nullptr) {
        m_pSegrDlg->m_onHelp = [this] { OnHelpInfo(); };
        // The template rectangle becomes DialogRect, from which the launch sizes the window.
        m_rcDialog = m_pSegrDlg->TemplateRect();
    }
    return dlg;
}

void CMarSegChild::CopyMarkerPairs(const std::array<int32_t, 100>& pairs) {
    // Only kinds 0 and 1 take allele groups, and only when their dialog implements
    // IFactorGroupsOwner.
    if (m_nKind > 1) return;
    if (auto* owner = dynamic_cast<IFactorGroupsOwner*>(HostedDialog())) owner->SetFactorGroups(pairs);
}

void CMarSegChild::OnTraitDeleted(const TraitChar& trait) {
    if (m_onTraitDeleted) m_onTraitDeleted(trait);
    if (auto* owner = dynamic_cast<IFactorGroupsOwner*>(HostedDialog())) owner->OnSampleTraitDeleted(trait);
}

bool CMarSegChild::DialogRunning() const {
    // A set hook replaces the panel-based check entirely.
    if (m_runningOf) return m_runningOf();
    return CModelHostWindow::DialogRunning();
}

// Indexed without a check; m_nKind must lie in 0 to 7 here.
std::string CMarSegChild::TitleFormat() const { return Kinds()[static_cast<size_t>(m_nKind)].title; }

uint32_t CMarSegChild::HelpContext() const { return Kinds()[static_cast<size_t>(m_nKind)].helpContext; }

CParamTable* CMarSegChild::Panel() const {
    if (m_pSegrDlg != nullptr) return m_pSegrDlg->Panel();
    return m_panelOf ? m_panelOf() : nullptr;
}


bool CMarSegChild::CanAddToSerial() const {
    if (SerialKindOfHost(m_nKind) < 0) return false;
    return m_pSegrDlg != nullptr || static_cast<bool>(m_serialAdd);
}

SerialAddResult CMarSegChild::AddToSerial() {
    const int32_t kind = SerialKindOfHost(m_nKind);
    if (kind < 0) return SerialAddResult::NotAvailable;
    SerialAddResult result = SerialAddResult::NotAvailable;
    if (m_pSegrDlg != nullptr) {
        result = m_pSegrDlg->AddToSerial(SerialAddWindow::ModelHost, kind);
        // The window takes over the compute model the segregation dialog used.
        m_pComputeModel = m_pSegrDlg->m_pComputeModel;
    } else if (m_serialAdd) {
        result = m_serialAdd(SerialAddWindow::ModelHost, kind);
    }
    return result;
}

}  // namespace orv
