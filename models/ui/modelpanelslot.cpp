/*
 * Implements the panel slot and two helpers for model dialogs. The slot owns a CParamTableDlg made
 * as a hidden child of the dialog. Show creates its window on first use and fits it 2 pixels
 * inside the frame control. LayOut stretches that frame to the client area and, once the window
 * exists, keeps the panel inside it.
 */
#include "models/ui/modelpanelslot.h"

#include <QLineEdit>
#include <QRect>
#include <QWidget>

#include "framework/ui/dialog.h"
#include "framework/ui/help.h"
#include "optim/ui/paramtabledlg.h"

namespace orv {

CModelPanelSlot::CModelPanelSlot(CDialog& dlg) : m_dlg(dlg), m_panel(new CParamTableDlg(&dlg)) { m_panel->hide(); }

CModelPanelSlot::~CModelPanelSlot() { Release(); }

void CModelPanelSlot::Release() {
    // A second Release, or the destructor after Release, deletes null and does nothing.
    delete m_panel;
    m_panel = nullptr;
}

void CModelPanelSlot::Show(int frameId, bool visible) {
    if (m_panel == nullptr) return;
    // CreatePanel runs once; later calls only place the panel and show or hide it.
    if (!m_window) {
        m_panel->CreatePanel(&m_dlg);
        m_window = true;
    }
    QWidget* frame = m_dlg.GetDlgItem(frameId);
    if (frame != nullptr) m_panel->setGeometry(frame->geometry().adjusted(2, 2, -2, -2));
    m_panel->setVisible(visible);
}

void CModelPanelSlot::Repaint() {
    if (m_panel != nullptr) m_panel->Repaint();
}

void CModelPanelSlot::LayOut(int width, int height, const CRect& design, int frameId, int iterationId,
                             std::initializer_list<int> bottomIds) {
    QWidget* frame = m_dlg.GetDlgItem(frameId);
    QWidget* iteration = m_dlg.GetDlgItem(iterationId);
    if (frame == nullptr || iteration == nullptr) return;
    const int right = width > design.Width() ? width - 12 : design.right - 12;
    const int bottomLine = height > design.Height() ? height - 20 : design.bottom - 20;
    for (int id : bottomIds) {
        QWidget* w = m_dlg.GetDlgItem(id);
        if (w == nullptr) continue;
        QRect r = w->geometry();
        // QRect's bottom is inclusive, so each control ends on the row just above bottomLine.
        r.moveBottom(bottomLine - 1);
        w->setGeometry(r);
    }
    QRect f = frame->geometry();
    f.setRight(right - 1);
    f.setBottom(iteration->geometry().top() - 13 - 1);
    frame->setGeometry(f);
    // Before the panel has a window, only the frame moves; Show later places the panel from it.
    if (m_window && m_panel != nullptr) m_panel->setGeometry(f.adjusted(2, 2, -2, -2));
}

void AddPedigreeCountRows(CDialog& dlg, const PedigreeCountIds& ids, const CRect& group, int top) {
    dlg.AddGroup("PEDIGREE DATA :", group);
    dlg.AddButton(ids.list, "  List of pedigrees", CRect{16, top + 2, 150, top + 30});
    const struct {
        const char* title;
        int masked, included, y;
    } rows[] = {{"Pedigrees ", ids.maskedPedigrees, ids.includedPedigrees, top},
                {"Observed Individuals", ids.maskedIndividuals, ids.includedIndividuals, top + 26}};
    for (const auto& r : rows) {
        dlg.AddStatic(r.title, CRect{164, r.y, 300, r.y + 20});
        dlg.AddStatic("Excluded", CRect{300, r.y, 356, r.y + 20});
        dlg.AddEdit(r.masked, CRect{356, r.y - 2, 406, r.y + 20})->setReadOnly(true);
        dlg.AddStatic("Analized", CRect{414, r.y, 470, r.y + 20});
        dlg.AddEdit(r.included, CRect{470, r.y - 2, 520, r.y + 20})->setReadOnly(true);
    }
}

bool AnswerModelHelp(const std::function<void()>& hostHelp, uint32_t context) {
    if (hostHelp) {
        hostHelp();
    } else {
        ShowHelp("vesku1.chm", context);
    }
    return true;
}

}  // namespace orv
