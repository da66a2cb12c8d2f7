/*
 * Sets up the Simulation window's MDI child frame: OnCreateClient splits it into a navigator tree
 * on the left and the document's own view on the right, and links the frame, the tree and the
 * document to each other. The frame keeps `document` and the document keeps `m_pFrame` back to the
 * frame; the destructor and OnDocumentGone undo these links. OnClose refuses while the document
 * still needs its window, and OnHelpInfo picks a help context from the kind of document and its
 * state.
 */
#include "app/simulframe.h"

#include "app/childfrm.h"
#include "app/marsettree.h"
#include "app/simultree.h"
#include "app/simulview.h"
#include "app/vesku1app.h"
#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "sample/import_session.h"
#include "simul/markersetdoc.h"
#include "simul/simuldoc.h"

namespace orv {

namespace {
// Registered once during static initialization; the chained && stops at the first registration
// that returns false, so later topics are then left out.
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CSimulFrame::kHelpNoTraits, "simulation window without a trait model") &&
    RegisterHelpTopic(CSimulFrame::kHelpImport, "simulation window during an import") &&
    RegisterHelpTopic(CSimulFrame::kHelpSimulation, "simulation window") &&
    RegisterHelpTopic(CSimulFrame::kHelpMarkerSetImport, "marker set window during an import") &&
    RegisterHelpTopic(CSimulFrame::kHelpMarkerSet, "marker set window");
}  // namespace

CSimulFrame::CSimulFrame() { setObjectName("CSimulFrame"); }

CSimulFrame::~CSimulFrame() {
    // The back pointer is cleared only while it still names this frame, so a document already
    // linked to another frame keeps that link.
    if (document != nullptr && document->m_pFrame == this) document->m_pFrame = nullptr;
}

bool CSimulFrame::OnCreateClient(CCreateContext* context) {
    if (context == nullptr) return false;
    splitter = new CSplitterWnd(this);
    // One row of two panes: column 0 gets the tree, column 1 the view.
    if (!splitter->CreateStatic(this, 1, 2)) return false;
    setWidget(splitter);
    const QSize size = this->size();
    const int cx = size.width(), cy = size.height();
    // The view takes two thirds of the width and the tree one third; at a width of 900 that is 600
    // and 300.
    if (!splitter->CreateView(0, 1, context->m_pNewViewClass, CSize{cx * 2 / 3, cy}, context)) return false;
    // A marker set's window has the marker-set tree (told by its document: the view class
    // is a factory here).
    const bool markerSet = dynamic_cast<CMarkerSetDoc*>(context->m_pCurrentDoc) != nullptr;
    const auto treeClass = markerSet ? ViewFactory([] { return static_cast<CView*>(new CMarSetTree()); })
                                     : ViewFactory([] { return static_cast<CView*>(new CSimulTree()); });
    if (!splitter->CreateView(0, 0, treeClass, CSize{cx / 3, cy}, context)) return false;
    // The tree's document link is set only when the pane is a CSimulTree, and it stays null when
    // the document is not a CSimulDoc.
    auto* tree = dynamic_cast<CSimulTree*>(splitter->GetPane(0, 0));
    auto* doc = dynamic_cast<CVesku1Doc*>(context->m_pCurrentDoc);
    if (tree != nullptr) tree->document = dynamic_cast<CSimulDoc*>(doc);
    if (doc != nullptr) doc->m_pFrame = this;
    document = doc;
    if (auto* view = dynamic_cast<CView*>(splitter->GetPane(0, 1))) {
        SetActiveView(view);
        // The view answers for every command that the tree does not take.
        SetMainView(view);
    }
    return true;
}

void CSimulFrame::OnClose() {
    // A run on the document ("Simulation in progress !", then the sample's refusals), or an
    // import, which ends instead.
    if (CVesku1Doc* doc = document; doc != nullptr && KeepsWindowOpen(*doc)) return;
    CMDIChildWnd::OnClose();
}

bool CSimulFrame::OnHelpInfo() {
    // Without a document the context stays 27. A marker-set document gets 43 during an import and
    // 26 otherwise. A simulation document without traits gets 16 even during an import, because
    // the trait test comes first; otherwise an import gives 42.
    uint32_t context = kHelpSimulation;
    if (dynamic_cast<CMarkerSetDoc*>(document) != nullptr) {
        context = document->m_pImport != nullptr ? kHelpMarkerSetImport : kHelpMarkerSet;
    } else if (document != nullptr) {
        if (document->traitList.empty())
            context = kHelpNoTraits;
        else if (document->m_pImport != nullptr)
            context = kHelpImport;
    }
    ShowHelp(g_strProgramDir + kHelpFile, context);
    return true;
}

}  // namespace orv
