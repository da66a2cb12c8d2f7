// The MDI child window of a Simulation document: its navigator tree on the left (a third
// of the width) and the Simulation view on the right, the close refusals while a run works
// on the document, the end of a text import instead of a close, and help by the document's
// state.
#pragma once
#include "framework/ui/mdi.h"
#include "sample/vesku1doc.h"
#include "simul/simuldoc.h"

namespace orv {

class CSimulFrame : public CMDIChildWnd, public CSampleChildWindow {
    Q_OBJECT
public:
    CSimulFrame();
    ~CSimulFrame() override;

    bool OnCreateClient(CCreateContext* context) override;
    void OnClose() override;
    bool OnHelpInfo() override;
    void OnDocumentGone() override { document = nullptr; }

    CSplitterWnd* splitter = nullptr;
    CVesku1Doc* document = nullptr;  // a CSimulDoc (or a marker-set document)

    static constexpr const char* kMsgSimulationRunning = CSimulDoc::kMsgSimulationRunning;
    // Help contexts: a simulation document without traits, during an import, otherwise.
    static constexpr uint32_t kHelpNoTraits = 16;
    static constexpr uint32_t kHelpImport = 42;
    static constexpr uint32_t kHelpSimulation = 27;
    // A marker set's window during an import, otherwise.
    static constexpr uint32_t kHelpMarkerSetImport = 43;
    static constexpr uint32_t kHelpMarkerSet = 26;
};

}  // namespace orv
