// The base of every model window: an MDI child of a sample that hosts one model dialog
// filling its client area (scrolled when the window is smaller than the dialog). It titles
// itself with the document's title and its kind's format, shows its help context, refuses
// to close while its dialog maximises, takes itself off the document's window list when it
// goes, and copies and pastes parameter values with the other model windows. A host kind
// says only which dialog it makes and how it differs in those few points.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "framework/ui/mdichild.h"
#include "models/serialadd.h"
#include "models/ui/modelwindow.h"
#include "optim/records.h"

class QScrollArea;
class QWidget;

namespace orv {

class CDialog;
class CParamTable;
class CComputeModel;
struct CModelStaging;

// The copy buffer of parameter values that every segregation-family window shares: values by
// row 0-49, valid once something was copied (never cleared).
struct ParamClipboard {
    std::array<double, kSegregationRows> values{};
    int32_t valid = 0;
};
extern ParamClipboard g_ParamClipboard;

class CModelHostWindow : public CMDIChildWnd, public IModelWindow {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kIconId = 128;

    CModelHostWindow();
    ~CModelHostWindow() override;

    // Set by the creator before the window is made.
    CSampleChildWindow* m_pSampleView = nullptr;  // the launching sample view (not owned)
    CModelStaging* m_pStaging = nullptr;          // its staged model
    CVesku1Doc* m_pDoc = nullptr;                 // not owned
    CComputeModel* m_pComputeModel = nullptr;     // not owned

    CDialog* HostedDialog() const { return m_pDlg; }

    // IModelWindow
    CMDIChildWnd* Frame() override { return this; }
    void OnCreated(const CRect& rect) override;
    void RunWithErrors(int32_t runType, bool hideRun) override;
    void Repaint() override;

    // CMDIChildWnd
    bool OnCreateClient(CCreateContext* context) override;
    void OnClose() override;
    bool OnHelpInfo() override;
    CDocument* GetFrameDocument() const override;

    void OnEditCopy();
    void OnUpdateEditCopy(CCmdUI* pCmdUI);
    // Serial/Add analysis: the window's model becomes a model of the Simulation document's
    // serial analysis, and the window closes. Offered on a Simulation document without
    // iterations, for a model that a serial run can fit.
    void OnSerialAdd();
    void OnUpdateSerialAdd(CCmdUI* pCmdUI);
    void OnEditPaste();
    void OnUpdateEditPaste(CCmdUI* pCmdUI);

protected:
    // ---- What a host kind says
    // Makes its dialog, created modeless as a child of parent; null when it cannot be made.
    virtual CDialog* CreateHostedDialog(QWidget* parent) = 0;
    // The title's format after the document's title ("%i": the window's number).
    virtual std::string TitleFormat() const = 0;
    // Its help context (0: none).
    virtual uint32_t HelpContext() const = 0;
    // The hosted dialog's parameter panel, when it has one.
    virtual CParamTable* Panel() const = 0;
    // Copy and Paste of the parameter values: rows 0 to CopiedRows() - 1; whether Copy is
    // offered and also puts the values as text ("row\tvalue" lines) on the system clipboard;
    // whether Paste is offered with something copied.
    virtual int CopiedRows() const { return kSegregationRows; }
    virtual bool CanCopy() const { return true; }
    virtual bool CopiesAsText() const { return true; }
    virtual bool CanPaste() const { return Panel() != nullptr; }
    // Whether the hosted model can go to a serial analysis, and its adding (the default:
    // none). The window closes when the result is Added or Replaced.
    virtual bool CanAddToSerial() const { return false; }
    virtual SerialAddResult AddToSerial() { return SerialAddResult::NotAvailable; }
    // Whether the hosted dialog is running its model (the window then refuses to close);
    // the default asks the parameter panel.
    virtual bool DialogRunning() const;

    void LeaveDocument();

private:
    QScrollArea* m_pScroll = nullptr;
    CDialog* m_pDlg = nullptr;  // child window; deleted with the frame
};

}  // namespace orv
