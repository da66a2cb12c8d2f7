// The bivariate model windows: CBivarFrame, the bivariate segregation model's window of four
// panes stacked in a static splitter (first trait, second trait, two-locus, run), and
// VCBivarFrame, the bivariate variance-component window (or its quasi variant) of two panes
// (trait, model). Every pane is a CBivarView that makes and owns one pane dialog and keeps it
// filling the pane; the dialogs find one another through g_BivarPanes, which the frames fill
// and clear. One window of each sort exists at a time.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/mdichild.h"
#include "framework/ui/view.h"
#include "models/ui/bivarpanes.h"
#include "models/ui/modelwindow.h"

namespace orv {

class CSplitterWnd;

class CBivarView : public CView {
    Q_OBJECT
public:
    CBivarView();
    ~CBivarView() override;

    // Makes the pane dialog of g_BivarPanes' next kind (nothing when it exists, or for a
    // kind without one), filling the view.
    void CreatePaneDialog();
    void OnInitialUpdate() override;
    void OnUpdate(CViewBase* sender, intptr_t hint, CObject* hintObject) override;
    void OnDraw(CDC* pDC) override;

    IBivarPane* Pane() const { return m_pDlg; }
    // The results tables' re-making of a trait pane: the dialog goes first.
    void DeletePaneDialog();

    CSampleChildWindow* m_pContextView = nullptr;
    int m_nKind = 0;

protected:
    void OnSize(unsigned type, int cx, int cy) override;
    void showEvent(QShowEvent* event) override;
    void OnHScroll(unsigned code, int pos) override;
    void OnVScroll(unsigned code, int pos) override;

private:
    static constexpr int kLineX = 20;
    static constexpr int kLineY = 26;
    void FitPane();
    void ScrollPane(int bar, unsigned code, int pos);
    IBivarPane* m_pDlg = nullptr;  // owned (its widget is a child of the viewport)
    bool m_bFitting = false;
    bool m_bRefit = false;
};

// Shared by the two frames: the splitter, the panes' sizes, close and help.
class CBivarFrameBase : public CMDIChildWnd, public IModelWindow {
    Q_OBJECT
public:
    // Set by the creator before the window is made.
    CSampleChildWindow* m_pView = nullptr;
    CModelStaging* m_pStaging = nullptr;
    CVesku1Doc* m_pDoc = nullptr;

    ~CBivarFrameBase() override;

    CSplitterWnd* Splitter() const { return m_wndSplitter; }
    CBivarView* PaneView(int row) const;

    // IModelWindow
    CMDIChildWnd* Frame() override { return this; }
    void ShowSplitter() override;
    void OnCreated(const CRect& rect) override;
    void Repaint() override { update(); }

    void OnClose() override;
    bool OnHelpInfo() override;
    CDocument* GetFrameDocument() const override;
    // The rows' ideal heights after a resize of the client (the last row takes the rest).
    void OnSize(int cx, int cy);

protected:
    // The panes' kinds from the top, their heights at creation for a client of height,
    // the ideal heights of all rows but the last for h = (client height - 100) / 19, the
    // title's format, the help context and the running pane.
    virtual std::vector<int> Kinds() const = 0;
    virtual std::vector<int> CreationHeights(int height) const = 0;
    virtual std::vector<int> IdealHeights(int h) const = 0;
    virtual std::string TitleFormat() const = 0;
    virtual uint32_t HelpContext() const = 0;
    virtual IBivarPane* RunningPane() const = 0;
    virtual int32_t& OpenFlag() const = 0;
    // The table's entries of this window's panes.
    virtual std::vector<IBivarPane**> Entries() const = 0;
    virtual int ActiveRow() const = 0;

    bool OnCreateClient(CCreateContext* context) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LeaveTable();
    CSplitterWnd* m_wndSplitter = nullptr;
    // Taken at creation (the destructor cannot ask the derived frame any more).
    std::vector<IBivarPane**> m_entries;
    std::vector<IBivarPane*> m_panes;
    int32_t* m_pOpenFlag = nullptr;
};

class CBivarFrame : public CBivarFrameBase {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kHelpContext = 29;
    static constexpr const char* kTitle = "Bivariate Segregation";
    static constexpr const char* kTitleFormat = " -Bivariate Model %i";

    CBivarFrame();

    static std::vector<int> RowsAtCreation(int height) { return {height / 3 + 7, height / 3 + 7, height / 6 - 10, height / 6}; }
    static std::vector<int> IdealRows(int h) { return {8 * h, 8 * h, 3 * h}; }

    // Serial/Add analysis: the run pane's bivariate model (kind 5) joins the serial analysis
    // of a Simulation document without iterations, and the window closes.
    void OnSerialAdd();
    void OnUpdateSerialAdd(CCmdUI* pCmdUI);

protected:
    std::vector<int> Kinds() const override { return {1, 1, 2, 3}; }
    std::vector<int> CreationHeights(int height) const override { return RowsAtCreation(height); }
    std::vector<int> IdealHeights(int h) const override { return IdealRows(h); }
    std::string TitleFormat() const override { return kTitleFormat; }
    uint32_t HelpContext() const override { return kHelpContext; }
    IBivarPane* RunningPane() const override { return g_BivarPanes.pSegrPanes[3]; }
    int32_t& OpenFlag() const override { return g_bBivarWindowOpen; }
    std::vector<IBivarPane**> Entries() const override;
    int ActiveRow() const override { return 3; }
};

class VCBivarFrame : public CBivarFrameBase {
    Q_OBJECT
public:
    static constexpr uint32_t kHelpContext = 32;
    static constexpr const char* kTitle = "Bivariate Variance Component";

    VCBivarFrame();
    int m_bQuasi = 0;  // 1: the quasi-variance-component variant

    static std::vector<int> RowsAtCreation(int height) { return {height / 5 + 7, height}; }
    static std::vector<int> IdealRows(int h) { return {7 * h, 8 * h}; }

protected:
    std::vector<int> Kinds() const override { return m_bQuasi != 0 ? std::vector<int>{6, 7} : std::vector<int>{4, 5}; }
    std::vector<int> CreationHeights(int height) const override { return RowsAtCreation(height); }
    std::vector<int> IdealHeights(int h) const override { return IdealRows(h); }
    std::string TitleFormat() const override {
        return m_bQuasi != 0 ? " -QVCBivariate Model %i" : " -VCBivariate Model %i";
    }
    uint32_t HelpContext() const override { return kHelpContext; }
    IBivarPane* RunningPane() const override {
        return m_bQuasi != 0 ? g_BivarPanes.pQVCPanes[1] : g_BivarPanes.pVCPanes[1];
    }
    int32_t& OpenFlag() const override { return m_bQuasi != 0 ? g_bQVCBivarWindowOpen : g_bVCBivarWindowOpen; }
    std::vector<IBivarPane**> Entries() const override;
    int ActiveRow() const override { return 1; }
};

}  // namespace orv
