// The parameter panel of a modeless model dialog, and the dialog's layout around it. The panel
// is made hidden with the dialog, becomes a window the first time the model session asks for
// it, and sits 2 pixels inside the dialog's panel frame. A window larger than the dialog's
// design gives the frame the room, the read-outs of the bottom line following the lower edge;
// a smaller one keeps the design size (the hosting window scrolls it).
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "framework/core/dc.h"

namespace orv {

class CDialog;
class CParamTableDlg;

class CModelPanelSlot {
public:
    explicit CModelPanelSlot(CDialog& dlg);
    ~CModelPanelSlot();
    CModelPanelSlot(const CModelPanelSlot&) = delete;
    CModelPanelSlot& operator=(const CModelPanelSlot&) = delete;

    CParamTableDlg* Panel() const { return m_panel; }
    bool WindowExists() const { return m_window; }
    // Makes the panel's window once, places it in frame frameId and shows it unless hidden.
    void Show(int frameId, bool visible);
    void Repaint();
    // Deletes the panel now: a dialog lets it go before the logic it calls back into.
    void Release();
    // Lays the dialog out for a client of width x height: the controls of bottomIds on the
    // bottom line, the panel frame widened and reaching down to 13 pixels above iterationId.
    void LayOut(int width, int height, const CRect& design, int frameId, int iterationId,
                std::initializer_list<int> bottomIds);

private:
    CDialog& m_dlg;
    CParamTableDlg* m_panel = nullptr;  // child window of the dialog
    bool m_window = false;
};

// The controls of a model dialog's pedigree data laid out in rows.
struct PedigreeCountIds {
    int list = 0;
    int maskedPedigrees = 0;
    int includedPedigrees = 0;
    int maskedIndividuals = 0;
    int includedIndividuals = 0;
};
// The pedigree data in rows: the group, the List of pedigrees button, and the excluded and
// analysed counts of pedigrees in the row at top and of observed individuals 26 pixels below.
void AddPedigreeCountRows(CDialog& dlg, const PedigreeCountIds& ids, const CRect& group, int top);

// F1 in a model dialog: the hosting window answers when it has said how, else the dialog's
// own help context.
bool AnswerModelHelp(const std::function<void()>& hostHelp, uint32_t context);

}  // namespace orv
