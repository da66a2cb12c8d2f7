// The navigator tree: the left pane of every sample window. It lists the sample's
// pedigrees, traits, fitted curves and results tables; a double click opens what a node
// stands for, Delete removes a curve, a trait or a table, and a right click on a trait
// opens the spreadsheet's column menu. While it has the focus it answers the sample
// window's commands, most of them by passing them on to the spreadsheet.
#pragma once
#include <functional>

#include "app/navtree.h"
#include "app/structureprint.h"
#include "framework/ui/view.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace orv {

class CVesku1Doc;
class CVesku1View;
class CImportColumnsDlg;

class CSplitterWnd;

// The import's column panel of a document while an import is under way, made once in the
// navigator pane (over the whole pane, the splitter's first column widened to it); when
// the import has ended the panel goes. Returns whether an import is under way (the pane
// then shows the panel instead of its tree). Shared by the sample and Simulation windows.
bool HostImportPanel(QWidget& pane, CVesku1Doc& doc, CSplitterWnd* splitter);
// The panel when this pane hosts it, else null.
CImportColumnsDlg* HostedImportPanel(const QWidget& pane, const CVesku1Doc* doc);

class CSTrViev : public CView {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    CSTrViev();
    ~CSTrViev() override;

    void OnInitialUpdate() override;
    // During an import the pane hosts the import's column panel (made once, laid over the
    // whole pane, the frame's splitter widened to it); after the import the panel goes and
    // the tree is brought up to date.
    void OnUpdate(CViewBase* sender, intptr_t hint, CObject* hintObject) override;
    void OnSize(unsigned type, int cx, int cy) override;
    // The import's column panel while an import is under way, else null.
    CImportColumnsDlg* ImportPanel() const;
    // Brings the tree in line with the document.
    void BuildTree();

    // Opens what a node stands for (the double click).
    void OpenNode(const NavNode* node);
    // Edit/Delete and the Delete key: on the selected node.
    void OnEditDelete();
    // The Delete key counts only as the editing block's key, first press.
    bool IsDeleteKey(const QKeyEvent* e) const;
    // Right click on a node: a trait's column menu.
    void ContextMenuAt(const NavNode* node, CPoint screen);

    // The commands while the tree has the focus: passed on to the spreadsheet (and waited
    // for), and their enable rules.
    void ForwardToView(uint32_t id);
    void OnUpdateTreeCommand(CCmdUI* pCmdUI);
    void OnImport();
    void OnTriangleMatrix();
    // The tree's own Segregation/Conventional: a staged model is the one that opens.
    void OnSegregationConventional();

    // The pedigree-structure overview (app/structureprint.h): printed and previewed with the
    // framework's page loop, copied to the clipboard as one picture.
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEditCopy();
    void OnPrint32842();
    void OnPrintPreview32843();
    CStructureOverview m_structure;

    CVesku1View* SampleView() const;
    QTreeWidget* Tree() const { return m_tree; }
    // The node an item shows.
    static NavNode* NodeOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* ItemOf(const NavNode* node) const;
    void SelectNode(const NavNode* node);

    // Where the sample's curves and results tables are found (curves: set by the graph
    // windows' subsystem, until then none are shown; tables: the document's own list).
    static std::function<ISampleCurves*(CVesku1Doc&)> s_curvesOf;
    static std::function<ISampleTables*(CVesku1Doc&)> s_tablesOf;

    CVesku1Doc* m_pDoc = nullptr;
    CNavTreeModel m_model;

    static constexpr const char* kMsgDeleteTable = "Delete the table <%s>, are you sure ?";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ISampleCurves* Curves() const;
    ISampleTables* Tables() const;
    void Sync();
    QTreeWidget* m_tree = nullptr;
};

}  // namespace orv
