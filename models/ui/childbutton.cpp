#include "models/ui/childbutton.h"

#include <QFile>
#include <algorithm>
#include <QScrollArea>
#include <cstdio>

#include "framework/core/msgbox.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/help.h"
#include "models/fixedcolumn.h"
#include "models/ui/segrmodeldlg.h"
#include "optim/ui/paramtabledlg.h"
#include "res/appres.h"
#include "res/resource.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

ParamClipboard g_ParamClipboard;

BEGIN_COMMAND_MAP(CChildButton, CMDIChildWnd)
    ON_COMMAND(res::ID_SEGREGATION_CONVENTIONAL, OnSegregationConventional)
    ON_UPDATE_COMMAND_UI(res::ID_SEGREGATION_CONVENTIONAL, OnUpdateSegregationConventional)
    ON_COMMAND(res::ID_EXPORT_FIXED_COLUMNS, OnExportFixedColumns)
    ON_COMMAND(res::ID_EDIT_COPY_PICTURE, OnEditCopy)
    ON_COMMAND(res::ID_EDIT_PASTE_PROGRAM, OnEditPaste)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_PASTE_PROGRAM, OnUpdateEditPaste)
    ON_COMMAND(res::ID_EDIT_PASTE, OnEditPaste)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_COMMAND(res::ID_ADD_TRAIT_PEDIGREE_LH, OnAddPedigreeLH)
    ON_COMMAND(res::ID_ADD_TRAIT_PREDICTION, OnAddPrediction)
    ON_COMMAND(res::ID_ADD_TRAIT_PREDICTION_GT, OnAddPredictionGT)
END_COMMAND_MAP()

CChildButton::CChildButton() { setObjectName("CChildButton"); }

CChildButton::~CChildButton() { LeaveDocument(); }

bool CChildButton::OnCreateClient(CCreateContext*) {
    setWindowIcon(res::LoadIcon(kIconId));
    m_pScroll = new QScrollArea(this);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pDlg = new CSegrModelDlg();
    m_pDlg->m_pView = m_pStaging;
    m_pDlg->m_pDoc = m_pDoc;
    m_pDlg->m_pComputeModel = m_pComputeModel;
    m_pDlg->m_onHelp = [this] { OnHelpInfo(); };
    if (!m_pDlg->CreateModeless(m_pScroll)) {
        delete m_pDlg;
        m_pDlg = nullptr;
        return false;
    }
    m_pScroll->setWidget(m_pDlg);
    setWidget(m_pScroll);
    return true;
}

void CChildButton::OnCreated(const CRect&) {
    // The launch sequence counts the window after it is made: the first carries number 1.
    char number[32];
    std::snprintf(number, sizeof number, kTitleFormat, (m_pDoc != nullptr ? m_pDoc->m_nModelWindows : 0) + 1);
    const std::string title = (m_pDoc != nullptr ? m_pDoc->GetTitle() : std::string()) + number;
    setWindowTitle(QString::fromStdString(title));
}

void CChildButton::Repaint() {
    if (m_pDlg != nullptr) m_pDlg->update();
}

// The window's creator appended it to the document's list; it takes the first entry that
// is itself off again when it goes.
void CChildButton::LeaveDocument() {
    if (m_pDoc == nullptr) return;
    auto& list = m_pDoc->childWindows;
    auto it = std::find(list.begin(), list.end(), static_cast<CSampleChildWindow*>(this));
    if (it != list.end()) list.erase(it);
}

void CChildButton::OnClose() {
    if (m_pDlg != nullptr && m_pDlg->Panel() != nullptr && m_pDlg->Panel()->IsRunning()) {
        MessageBox(CVesku1Doc::kMsgMaximizing, CSegrModel::kCaption, MB_OK);
        return;
    }
    LeaveDocument();
    CMDIChildWnd::OnClose();
}

bool CChildButton::OnHelpInfo() {
    ShowHelp("vesku1.chm", kHelpContext);
    return true;
}

// ---------------------------------------------------------------------------------------
// Commands

void CChildButton::OnSegregationConventional() {
    if (m_launchFurther) m_launchFurther();
}

void CChildButton::OnUpdateSegregationConventional(CCmdUI* ui) {
    ui->Enable(m_pDoc != nullptr && (m_pDoc->m_nIntColumns > 0 || m_pDoc->m_nRealColumns > 0));
}

void CChildButton::OnEditCopy() {
    if (m_pDlg == nullptr || m_pDlg->Panel() == nullptr) return;
    const CParamTableDlg* panel = m_pDlg->Panel();
    for (int r = 0; r <= 48; ++r) g_ParamClipboard.values[static_cast<size_t>(r)] = panel->m_rows[r].value;
    g_ParamClipboard.valid = 1;
}

void CChildButton::OnEditPaste() {
    if (m_pDlg == nullptr || m_pDlg->Panel() == nullptr || g_ParamClipboard.valid != 1) return;
    CParamTableDlg* panel = m_pDlg->Panel();
    for (int r = 0; r <= 48; ++r) panel->m_rows[r].value = g_ParamClipboard.values[static_cast<size_t>(r)];
    panel->Repaint();
}

void CChildButton::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(g_ParamClipboard.valid == 1); }

void CChildButton::AddTrait(AddTraitKind kind) {
    if (m_pDlg == nullptr) return;
    if (!m_pDlg->PrepareAddTrait(kind)) return;
    m_pDlg->SendCommand(segr_ids::kRun);
}

void CChildButton::OnExportFixedColumns() {
    if (m_pDlg == nullptr || m_pDoc == nullptr || m_pDlg->Panel() == nullptr) return;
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
    if (path != chosen && QFile::exists(QString::fromStdString(path)) &&
        MessageBox(path + " already exists.\nDo you want to replace it?", CSegrModel::kCaption,
                   MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    std::string text;
    if (parameters) {
        const CParamTableDlg* panel = m_pDlg->Panel();
        text = FormatParameterFile(BuildFixedColumnSlots(panel->m_rows.data(), panel->m_settings.W(8),
                                                         panel->m_settings.W(5)));
    } else {
        const std::vector<float> empty;
        const std::vector<float>& dat = m_pDlg->m_pWork ? m_pDlg->m_pWork->dat : empty;
        text = FormatDataFile(m_pDlg->m_strTrait, FixedColumnPeople(*m_pDoc, dat));
    }
    const std::string failure = WriteFixedColumnFile(path, text);
    if (!failure.empty()) MessageBox(failure, CSegrModel::kCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace orv
