// The model host window: one MDI child class that hosts the model dialog of a kind —
// marker segregation (0), TDT (1), bi-cross-sectional segregation (2), variance components
// (3), interval linkage (4), principal phenotype (5), quasi-variance components (6) and the
// triangle matrix (7). The dialogs come from a factory per kind that the dialogs register
// when they exist; a kind without one opens nothing. The window keeps its dialog filling its
// client area, titles itself after the kind, refuses to close while the dialog maximises and
// copies and pastes parameter values with the segregation window.
#pragma once
#include <array>
#include <functional>
#include <string>

#include "framework/ui/mdichild.h"
#include "models/segrmodel.h"
#include "models/ui/modelwindow.h"

class QScrollArea;

namespace orv {

class CDialog;
class CParamTable;
class CSegrModelDlg;
class CMarSegChild;

// What a kind's dialog factory is given: the window (as parent and for its view, document
// and edited model) and the analysis code the kind presets (-1 none).
struct MarSegDialogArgs {
    CMarSegChild* host = nullptr;
    int32_t presetCode = -1;
};
// Makes the kind's dialog, created modeless as a child of parent; null when it cannot be
// made. A segregation-family dialog (kinds 0 to 2) is a CSegrModelDlg.
using MarSegDialogFactory = std::function<CDialog*(const MarSegDialogArgs& args, QWidget* parent)>;
void RegisterMarSegDialog(int kind, MarSegDialogFactory factory);  // null removes it
bool HasMarSegDialog(int kind);

class CMarSegChild : public CMDIChildWnd, public IModelWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kIconId = 128;
    static constexpr int kKinds = 8;
    // Title after the document's title, help context (0: none) and analysis-code preset.
    struct KindInfo {
        const char* title;
        uint32_t helpContext;
        int32_t presetCode;
    };
    static const std::array<KindInfo, kKinds>& Kinds();

    CMarSegChild();
    ~CMarSegChild() override;

    // Set by the creator before the window is made.
    CVesku1View* m_pView = nullptr;
    CModelStaging* m_pStaging = nullptr;
    CVesku1Doc* m_pDoc = nullptr;
    int m_nKind = 0;
    CComputeModel* m_pComputeModel = nullptr;

    CSegrModelDlg* SegrDialog() const { return m_pSegrDlg; }
    CDialog* Dialog() const { return m_pDlg; }
    // The hosted dialog's parameter panel, when it has one.
    std::function<CParamTable*()> m_panelOf;

    // IModelWindow
    CMDIChildWnd* Frame() override { return this; }
    void OnCreated(const CRect& rect) override;
    void Repaint() override;

    bool OnCreateClient(CCreateContext* context) override;
    void OnClose() override;
    bool OnHelpInfo() override;

    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* pCmdUI);
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* pCmdUI);

private:
    CParamTable* Panel() const;
    void LeaveDocument();
    QScrollArea* m_pScroll = nullptr;
    CSegrModelDlg* m_pSegrDlg = nullptr;  // kinds 0 to 2; the same object as m_pDlg
    CDialog* m_pDlg = nullptr;             // child window; deleted with the frame
};

}  // namespace orv
