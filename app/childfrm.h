// The MDI child window of a Sample document: the navigator pane on the left and the
// spreadsheet on the right, help by the document's state, and the close rules while the
// document is busy (an import in progress is cancelled instead of closing).
#pragma once
#include "framework/ui/mdi.h"
#include "sample/vesku1doc.h"

namespace orv {

class CVesku1Doc;

class CChildFrame1 : public CMDIChildWnd, public CSampleChildWindow {
    Q_OBJECT
public:
    CChildFrame1();
    ~CChildFrame1() override;

    bool OnCreateClient(CCreateContext* context) override;
    void OnClose() override;
    bool OnHelpInfo() override;
    void OnDocumentGone() override { m_pDocument = nullptr; }

    // The navigator pane's view class; until the navigator exists the spreadsheet is the
    // frame's only pane.
    static ViewFactory s_navigatorViewClass;

    CSplitterWnd* m_wndSplitter = nullptr;
    CVesku1Doc* m_pDocument = nullptr;

    static constexpr const char* kMsgMaximizing = CVesku1Doc::kMsgMaximizing;
    static constexpr const char* kMsgSerialRunning = CVesku1Doc::kMsgSerialRunning;
    static constexpr uint32_t kHelpImportPanel = 0x201D7;
};

// What a sample's window (the sample window, the Simulation window) refuses at its closing:
// a run working on its document (CVesku1Doc::CanClose, which shows the message), or an
// import under way, which ends instead (its panel hidden). True: the window stays.
bool KeepsWindowOpen(CVesku1Doc& doc);

}  // namespace orv
