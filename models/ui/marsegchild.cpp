#include "models/ui/marsegchild.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>
#include <map>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "models/ui/childbutton.h"
#include "models/ui/segrmodeldlg.h"
#include "optim/paramtable.h"
#include "optim/ui/paramtabledlg.h"
#include "res/appres.h"
#include "res/resource.h"

namespace orv {

namespace {

std::map<int, MarSegDialogFactory>& Factories() {
    static std::map<int, MarSegDialogFactory> f;
    return f;
}

}  // namespace

void RegisterMarSegDialog(int kind, MarSegDialogFactory factory) {
    if (factory) {
        Factories()[kind] = std::move(factory);
    } else {
        Factories().erase(kind);
    }
}

bool HasMarSegDialog(int kind) { return Factories().count(kind) != 0; }

const std::array<CMarSegChild::KindInfo, CMarSegChild::kKinds>& CMarSegChild::Kinds() {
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

BEGIN_COMMAND_MAP(CMarSegChild, CMDIChildWnd)
    ON_COMMAND(res::ID_EDIT_COPY_PICTURE, OnEditCopy)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_COPY_PICTURE, OnUpdateEditCopy)
    ON_COMMAND(res::ID_EDIT_PASTE_PROGRAM, OnEditPaste)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_PASTE_PROGRAM, OnUpdateEditPaste)
    ON_COMMAND(res::ID_EDIT_PASTE, OnEditPaste)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_PASTE, OnUpdateEditPaste)
END_COMMAND_MAP()

CMarSegChild::CMarSegChild() { setObjectName("CMarSegChild"); }

CMarSegChild::~CMarSegChild() { LeaveDocument(); }

bool CMarSegChild::OnCreateClient(CCreateContext*) {
    setWindowIcon(res::LoadIcon(kIconId));
    if (m_nKind < 0 || m_nKind >= kKinds) return false;
    auto it = Factories().find(m_nKind);
    if (it == Factories().end()) return false;
    m_pScroll = new QScrollArea(this);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pDlg = it->second(MarSegDialogArgs{this, Kinds()[static_cast<size_t>(m_nKind)].presetCode}, m_pScroll);
    if (m_pDlg == nullptr) return false;
    if (m_nKind <= 2) m_pSegrDlg = dynamic_cast<CSegrModelDlg*>(m_pDlg);
    if (m_pSegrDlg != nullptr) m_pSegrDlg->m_onHelp = [this] { OnHelpInfo(); };
    m_pScroll->setWidget(m_pDlg);
    setWidget(m_pScroll);
    return true;
}

void CMarSegChild::OnCreated(const CRect&) {
    char text[96];
    std::snprintf(text, sizeof text, Kinds()[static_cast<size_t>(m_nKind)].title,
                  (m_pDoc != nullptr ? m_pDoc->m_nModelWindows : 0) + 1);
    setWindowTitle(QString::fromStdString((m_pDoc != nullptr ? m_pDoc->GetTitle() : std::string()) + text));
}

void CMarSegChild::Repaint() {
    if (m_pDlg != nullptr) m_pDlg->update();
}

CParamTable* CMarSegChild::Panel() const {
    if (m_pSegrDlg != nullptr) return m_pSegrDlg->Panel();
    return m_panelOf ? m_panelOf() : nullptr;
}

void CMarSegChild::LeaveDocument() {
    if (m_pDoc == nullptr) return;
    auto& list = m_pDoc->childWindows;
    auto it = std::find(list.begin(), list.end(), static_cast<CSampleChildWindow*>(this));
    if (it != list.end()) list.erase(it);
}

void CMarSegChild::OnClose() {
    const CParamTable* panel = Panel();
    if (panel != nullptr && panel->IsRunning()) {
        MessageBox(CVesku1Doc::kMsgMaximizing, CSegrModel::kCaption, MB_OK);
        return;
    }
    LeaveDocument();
    CMDIChildWnd::OnClose();
}

bool CMarSegChild::OnHelpInfo() {
    const uint32_t context = Kinds()[static_cast<size_t>(m_nKind)].helpContext;
    if (context != 0) ShowHelp("vesku1.chm", context);
    return true;
}

void CMarSegChild::OnUpdateEditCopy(CCmdUI* ui) { ui->Enable(m_nKind == 0); }

void CMarSegChild::OnEditCopy() {
    if (m_nKind != 0) return;
    const CParamTable* panel = Panel();
    if (panel == nullptr) return;
    std::string text;
    for (int r = 0; r < kSegregationRows; ++r) {
        const double v = panel->m_rows[r].value;
        g_ParamClipboard.values[static_cast<size_t>(r)] = v;
        text += FormatNumber(r) + "\t" + FormatNumber(v) + "\r\n";
    }
    g_ParamClipboard.valid = 1;
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

void CMarSegChild::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(g_ParamClipboard.valid == 1 && m_pSegrDlg != nullptr); }

void CMarSegChild::OnEditPaste() {
    if (g_ParamClipboard.valid != 1 || m_pSegrDlg == nullptr) return;
    CParamTable* panel = Panel();
    if (panel == nullptr) return;
    for (int r = 0; r < kSegregationRows; ++r) panel->m_rows[r].value = g_ParamClipboard.values[static_cast<size_t>(r)];
    panel->Repaint();
}

}  // namespace orv
