#include "app/childfrm.h"

#include "app/strviev.h"

#include "app/vesku1app.h"
#include "app/vesku1view.h"
#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "sample/import_assignment.h"
#include "sample/import_session.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(1, "sample window") &&
    RegisterHelpTopic(2, "empty sample window") &&
    RegisterHelpTopic(CChildFrame1::kHelpImportPanel, "sample window during an import");
}  // namespace

ViewFactory CChildFrame1::s_navigatorViewClass = [] { return static_cast<CView*>(new CSTrViev()); };

CChildFrame1::CChildFrame1() { setObjectName("CChildFrame1"); }

CChildFrame1::~CChildFrame1() {
    if (m_pDocument != nullptr && m_pDocument->m_pFrame == this) m_pDocument->m_pFrame = nullptr;
}

bool CChildFrame1::OnCreateClient(CCreateContext* context) {
    if (context == nullptr) return false;
    const bool withNavigator = static_cast<bool>(s_navigatorViewClass);
    m_wndSplitter = new CSplitterWnd(this);
    if (!m_wndSplitter->CreateStatic(this, 1, withNavigator ? 2 : 1)) return false;
    setWidget(m_wndSplitter);
    const QSize size = this->size();
    // The spreadsheet first (right pane), then the navigator (left pane).
    const int sheetColumn = withNavigator ? 1 : 0;
    const int sheetWidth = withNavigator ? size.width() * 2 / 3 : size.width();
    if (!m_wndSplitter->CreateView(0, sheetColumn, context->m_pNewViewClass, CSize{sheetWidth, size.height()},
                                   context))
        return false;
    if (withNavigator &&
        !m_wndSplitter->CreateView(0, 0, s_navigatorViewClass, CSize{size.width() / 3, size.height()}, context))
        return false;
    auto* sheet = dynamic_cast<CView*>(m_wndSplitter->GetPane(0, sheetColumn));
    if (sheet == nullptr) return false;
    SetActiveView(sheet);
    // The sheet answers for every command that the navigator does not take.
    SetMainView(sheet);
    m_pDocument = dynamic_cast<CVesku1Doc*>(GetActiveDocument());
    if (m_pDocument != nullptr) m_pDocument->m_pFrame = this;
    return true;
}

void CChildFrame1::OnClose() {
    CVesku1Doc* doc = m_pDocument;
    if (doc != nullptr && KeepsWindowOpen(*doc)) return;
    CMDIChildWnd::OnClose();
}

bool KeepsWindowOpen(CVesku1Doc& doc) {
    // A run on the document refuses first (the document says which).
    if (!doc.CanClose()) return true;
    if (doc.m_pImport != nullptr) {
        // Closing during an import cancels the import and hides its panel; the window stays.
        CImportAssignment::Cancel(doc);
        if (doc.m_pImportPanel != nullptr) doc.m_pImportPanel->HidePanel();
        return true;
    }
    return false;
}

bool CChildFrame1::OnHelpInfo() {
    CVesku1Doc* doc = dynamic_cast<CVesku1Doc*>(GetActiveDocument());
    uint32_t context = 2;
    if (doc != nullptr) {
        if (doc->m_pImport != nullptr)
            context = kHelpImportPanel;
        else if (doc->m_nIndividuals > 0)
            context = 1;
    }
    ShowHelp(g_strProgramDir + kHelpFile, context);
    return true;
}

}  // namespace orv
