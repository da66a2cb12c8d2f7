/*
 * Implements the behaviour shared by the model windows. OnCreateClient puts the kind's dialog in a
 * resizable scroll area, and OnCreated builds the numbered title. Copy, Paste and Serial/Add ask
 * the kind's virtual hooks whether they apply. The global g_ParamClipboard carries parameter
 * values from one window's panel to another's. The window takes itself off the document's child
 * list both on close and in its destructor.
 */
#include "models/ui/modelhostwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollArea>
#include <algorithm>
#include <cstdio>

#include "archive/formatnumber.h"
#include "framework/core/msgbox.h"
#include "framework/ui/dialog.h"
#include "framework/ui/help.h"
#include "models/modelcontrolids.h"
#include "models/modelsession.h"
#include "optim/paramtable.h"
#include "res/appres.h"
#include "res/resource.h"
#include "sample/vesku1doc.h"

namespace orv {

// One buffer for the process: Copy in any window overwrites it, and Paste in any other window
// reads it.
ParamClipboard g_ParamClipboard;

BEGIN_COMMAND_MAP(CModelHostWindow, CMDIChildWnd)
    ON_COMMAND(res::ID_EDIT_COPY_PICTURE, OnEditCopy)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_COPY_PICTURE, OnUpdateEditCopy)
    ON_COMMAND(res::ID_EDIT_PASTE_PROGRAM, OnEditPaste)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_PASTE_PROGRAM, OnUpdateEditPaste)
    ON_COMMAND(res::ID_EDIT_PASTE, OnEditPaste)
    ON_UPDATE_COMMAND_UI(res::ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_COMMAND(res::ID_SERIAL_ADD_ANALYSIS, OnSerialAdd)
    ON_UPDATE_COMMAND_UI(res::ID_SERIAL_ADD_ANALYSIS, OnUpdateSerialAdd)
END_COMMAND_MAP()

CModelHostWindow::CModelHostWindow() = default;

CModelHostWindow::~CModelHostWindow() { LeaveDocument(); }

bool CModelHostWindow::OnCreateClient(CCreateContext*) {
    setWindowIcon(res::LoadIcon(kIconId));
    m_pScroll = new QScrollArea(this);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pDlg = CreateHostedDialog(m_pScroll);
    // Without a dialog, the scroll area is deleted and creation reports failure.
    if (m_pDlg == nullptr) {
        delete m_pScroll;
        m_pScroll = nullptr;
        return false;
    }
    m_pScroll->setWidget(m_pDlg);
    setWidget(m_pScroll);
    return true;
}

void CModelHostWindow::OnCreated(const CRect&) {
    // The launch sequence counts the window after it is made: the first carries number 1.
    char number[128];
    // With the format " - TDT Model %i" and 2 windows counted, the title is the document's title
    // followed by " - TDT Model 3"; the format must hold exactly one %i.
    std::snprintf(number, sizeof number, TitleFormat().c_str(), (m_pDoc != nullptr ? m_pDoc->m_nModelWindows : 0) + 1);
    setWindowTitle(QString::fromStdString((m_pDoc != nullptr ? m_pDoc->GetTitle() : std::string()) + number));
}

void CModelHostWindow::RunWithErrors(int32_t runType, bool hideRun) {
    // The Run command of every model dialog starts the run of the panel's run type.
    constexpr int kRunCommand = model_ids::kRun;
    // The run type is set before the Run command is sent, so the run that the command starts uses
    // it; the panel gets it even when there is no dialog.
    if (CParamTable* panel = Panel()) panel->m_nRunType = runType;
    if (m_pDlg == nullptr) return;
    m_pDlg->SendCommand(kRunCommand);
    if (hideRun) m_pDlg->Show(kRunCommand, false);
}

void CModelHostWindow::Repaint() {
    if (m_pDlg != nullptr) m_pDlg->update();
}

// The window's creator appended it to the document's list; it takes the first entry that
// is itself off again when it goes.
void CModelHostWindow::LeaveDocument() {
    if (m_pDoc == nullptr) return;
    auto& list = m_pDoc->childWindows;
    auto it = std::find(list.begin(), list.end(), static_cast<CSampleChildWindow*>(this));
    // Only the first match goes; a second call (OnClose, then the destructor) finds nothing.
    if (it != list.end()) list.erase(it);
}

bool CModelHostWindow::DialogRunning() const {
    const CParamTable* panel = Panel();
    return panel != nullptr && panel->IsRunning();
}

void CModelHostWindow::OnClose() {
    // While the dialog maximises, a message is shown and the window stays open.
    if (DialogRunning()) {
        MessageBox(CVesku1Doc::kMsgMaximizing, CModelSession::kCaption, MB_OK);
        return;
    }
    LeaveDocument();
    CMDIChildWnd::OnClose();
}

bool CModelHostWindow::OnHelpInfo() {
    const uint32_t context = HelpContext();
    if (context != 0) ShowHelp("vesku1.chm", context);
    return true;
}

void CModelHostWindow::OnUpdateEditCopy(CCmdUI* ui) { ui->Enable(CanCopy()); }

void CModelHostWindow::OnEditCopy() {
    if (!CanCopy()) return;
    const CParamTable* panel = Panel();
    if (panel == nullptr) return;
    // Capped at kSegregationRows, so a kind reporting more rows stays inside the buffer.
    const int rows = std::min(CopiedRows(), kSegregationRows);
    std::string text;
    for (int r = 0; r < rows; ++r) {
        const double v = panel->m_rows[r].value;
        g_ParamClipboard.values[static_cast<size_t>(r)] = v;
        text += FormatNumber(r) + "\t" + FormatNumber(v) + "\r\n";
    }
    // The buffer is marked valid even for kinds that do not also copy text.
    g_ParamClipboard.valid = 1;
    if (!CopiesAsText()) return;
    if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

void CModelHostWindow::OnUpdateEditPaste(CCmdUI* ui) { ui->Enable(g_ParamClipboard.valid == 1 && CanPaste()); }

void CModelHostWindow::OnEditPaste() {
    if (g_ParamClipboard.valid != 1 || !CanPaste()) return;
    CParamTable* panel = Panel();
    if (panel == nullptr) return;
    const int rows = std::min(CopiedRows(), kSegregationRows);
    // Rows past CopiedRows keep their own values.
    for (int r = 0; r < rows; ++r) panel->m_rows[r].value = g_ParamClipboard.values[static_cast<size_t>(r)];
    panel->Repaint();
}

void CModelHostWindow::OnUpdateSerialAdd(CCmdUI* ui) { ui->Enable(CanAddToSerialAnalysis(m_pDoc) && CanAddToSerial()); }

void CModelHostWindow::OnSerialAdd() {
    // The menu's rule holds for a command that reaches the window another way too.
    if (!CanAddToSerialAnalysis(m_pDoc) || !CanAddToSerial() || DialogRunning()) return;
    const SerialAddResult result = AddToSerial();
    if (result != SerialAddResult::Added && result != SerialAddResult::Replaced) return;
    // The window has done its work (the frame deletes itself once the command returns).
    OnClose();
}

CDocument* CModelHostWindow::GetFrameDocument() const { return m_pDoc; }

}  // namespace orv
