// The navigator tree of a Simulation window: the left pane beside the Simulation view. It
// shows the document (app/simtreemodel.h), picks the active analysis model, opens an
// object's editor on a double click, deletes objects, and passes most of the serial
// commands on to the view while it has the focus.
#pragma once
#include "app/simtreemodel.h"
#include "framework/ui/view.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace orv {

class CSimulDoc;
class CSimulView;

class CSimulTree : public CView {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    CSimulTree();
    ~CSimulTree() override;

    void OnInitialUpdate() override;
    // During a text import the pane hosts the import's column panel.
    void OnUpdate(CViewBase* sender, intptr_t hint, CObject* hintObject) override;
    void OnSize(unsigned type, int cx, int cy) override;
    // Rebuilds the whole tree from the document.
    virtual void FillTree();

    // The selection moved to the node (the tree's selection-changed notice).
    void OnSelectionChanged(const SimNode* node);
    // The double click on a node.
    void OnDoubleClick(const SimNode* node);
    // Edit/Delete and the Delete key (not the keypad's) on the selected node.
    void OnEditDelete();
    // A command passed on to the view, and the tree's enable rule.
    void ForwardToView(uint32_t id);
    void OnUpdateTreeCommand(CCmdUI* pCmdUI);
    // The state the view gives a command (enabled, ticked), for a command the tree passes on
    // to it; false without a view.
    bool UpdateAsView(CCmdUI* pCmdUI) const;
    // Whether a key press is the dedicated Delete key.
    static bool IsDeleteKey(const QKeyEvent* e);

    CSimulView* View() const;
    QTreeWidget* Tree() const { return m_tree; }
    static const SimNode* NodeOf(const QTreeWidgetItem* item);
    QTreeWidgetItem* ItemOf(const SimNode* node) const;
    // Selects the node's item (as a click does).
    void SelectNode(const SimNode* node);

    CSimulDoc* document = nullptr;  // set by the frame
    CSimTreeModel model;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* m_tree = nullptr;
    bool m_bFilling = false;
};

}  // namespace orv
