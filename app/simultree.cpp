/*
 * Shows the CSimTreeModel of a Simulation document in a Qt tree widget and turns clicks, keys and
 * commands on it into document and view actions. FillTree rebuilds the whole model from the
 * document and makes one QTreeWidgetItem per SimNode, with the node's address stored in the item;
 * NodeOf reads that address back. Because every fill replaces the nodes, a node pointer stays
 * valid only until the next FillTree. A selected model becomes the document's activeModel, and a
 * double click opens the object's editor through the view. The command map passes most serial
 * commands on to the view and keeps Delete and a few enable rules for the tree itself.
 */
#include "app/simultree.h"

#include <QKeyEvent>
#include <QTreeWidget>
#include <functional>

#include "app/simrules.h"
#include "app/simulframe.h"
#include "app/simulview.h"
#include "app/strviev.h"
#include "sample/ui/importcolumnsdlg.h"
#include "app/vesku1app.h"
#include "framework/core/msgbox.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/services.h"
#include "framework/ui/treeitems.h"
#include "res/resource.h"
#include "serial/jointdistrib.h"
#include "serial/statvalue.h"
#include "simul/simcommands.h"
#include "simul/simuldoc.h"
#include "simul/ui/statvaluedlg.h"

namespace orv {

namespace {

// The target is cast to CSimulTree because these rows are placed only in this class's command map.
CommandMapEntry ForwardRow(uint32_t id) {
    return {id, id, CN_COMMAND, [](CCmdTarget& t, uint32_t cmd, CCmdUI*) { static_cast<CSimulTree&>(t).ForwardToView(cmd); }};
}

// An update-UI row for the id whose handler is OnUpdateTreeCommand, so forwarded commands and the
// tree's own commands share one rule path.
CommandMapEntry RuleRow(uint32_t id) {
    return {id, id, CN_UPDATE_COMMAND_UI,
            [](CCmdTarget& t, uint32_t, CCmdUI* ui) { static_cast<CSimulTree&>(t).OnUpdateTreeCommand(ui); }};
}

// Whether the Simulation view has a handler of the command (a forwarded row joins when it does).
bool ViewHandles(uint32_t id) {
    // Walks the view's map and every base map through `base`, and matches any command row whose id
    // range holds the id.
    for (const CommandMap* m = CSimulView::GetThisCommandMap(); m != nullptr; m = m->base)
        for (const CommandMapEntry& e : m->entries)
            if (e.code == CN_COMMAND && id >= e.firstId && id <= e.lastId) return true;
    return false;
}

}  // namespace

const CommandMap* CSimulTree::GetCommandMap() const { return GetThisCommandMap(); }

const CommandMap* CSimulTree::GetThisCommandMap() {
    // The map is built once, on the first call. An id from the forwarded list gets rows only when
    // the view handles it, so this map neither forwards nor enables a command the view lacks.
    static const CommandMap s_map = [] {
        CommandMap map{CView::GetThisCommandMap(), {}};
        auto& rows = map.entries;
        const SimForwardList forwarded = SimTreeForwarded();
        for (size_t i = 0; i < forwarded.count; ++i) {
            const uint32_t id = forwarded.ids[i];
            if (!ViewHandles(id)) continue;
            rows.push_back(ForwardRow(id));
            rows.push_back(RuleRow(id));
        }
        // Delete is handled by the tree itself, and ID_SERIAL_ANALYSIS gets only a rule row here.
        rows.push_back(CommandMapEntry::Command<CSimulTree>(res::ID_EDIT_DELETE, &CSimulTree::OnEditDelete));
        rows.push_back(RuleRow(res::ID_EDIT_DELETE));
        rows.push_back(RuleRow(res::ID_SERIAL_ANALYSIS));
        // New/Joint Distribution is the view's, with the tree's own rule.
        rows.push_back(ForwardRow(res::ID_NEW_JOINT_DISTRIBUTION));
        // This id is added outside the filtered list, so it is forwarded whether or not
        // ViewHandles finds it.
        rows.push_back(RuleRow(res::ID_NEW_JOINT_DISTRIBUTION));
        return map;
    }();
    return &s_map;
}

CSimulTree::CSimulTree() {
    setObjectName("CSimulTree");
    m_tree = new QTreeWidget();
    m_tree->setObjectName("SimulationTree");
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setColumnCount(1);
    // The filter lets eventFilter see the Delete key before the tree widget handles it.
    m_tree->installEventFilter(this);
    SetContentWidget(m_tree);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        // While FillTree clears and refills the widget, the current item changes many times;
        // m_bFilling keeps those changes from reaching OnSelectionChanged.
        if (!m_bFilling) OnSelectionChanged(NodeOf(item));
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OnDoubleClick(NodeOf(item)); });
}

CSimulTree::~CSimulTree() {
    // The import panel is the pane's child and goes with it; the document must not keep it.
    if (CImportColumnsDlg* panel = HostedImportPanel(*this, document)) {
        // Both links are cut, so neither the document nor the panel keeps a pointer to the other
        // after the pane is gone.
        document->m_pImportPanel = nullptr;
        panel->m_pDoc = nullptr;
    }
}

void CSimulTree::OnSize(unsigned type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // A hosted import panel always covers the whole pane.
    if (CImportColumnsDlg* panel = HostedImportPanel(*this, document)) panel->setGeometry(rect());
}

CSimulView* CSimulTree::View() const {
    return document != nullptr ? dynamic_cast<CSimulView*>(document->m_pView) : nullptr;
}

void CSimulTree::OnInitialUpdate() {
    // The frame normally sets `document`; this falls back to the view's own document when it is
    // still null.
    if (document == nullptr) document = dynamic_cast<CSimulDoc*>(GetDocument());
    FillTree();
}

void CSimulTree::OnUpdate(CViewBase*, intptr_t, CObject*) {
    if (document == nullptr) document = dynamic_cast<CSimulDoc*>(GetDocument());
    if (document == nullptr) return;
    CSplitterWnd* splitter = nullptr;
    // The splitter stays null when the parent frame is not a CSimulFrame.
    if (auto* frame = dynamic_cast<CSimulFrame*>(GetParentFrame())) splitter = frame->splitter;
    HostImportPanel(*this, *document, splitter);
    FillTree();
    Invalidate();
}

const SimNode* CSimulTree::NodeOf(const QTreeWidgetItem* item) {
    // FillTree stores the node's address as a quintptr in column 0's UserRole, and this casts it
    // back. The result points into `model` and is valid only until the next rebuild.
    return item != nullptr ? reinterpret_cast<const SimNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void CSimulTree::FillTree() {
    if (document == nullptr) return;
    // The rebuild happens from the event loop when a selection's own handler asked for it.
    m_bFilling = true;
    // The selection is remembered by object, not by node, because Build replaces every node. A
    // selected model is found again through Find afterwards. A section node has no object, so its
    // selection is not restored.
    const CObject* selected = nullptr;
    if (const SimNode* n = NodeOf(m_tree->currentItem())) selected = n->object;
    // The widget is cleared before Build, so no item is left pointing into nodes that Build
    // replaces.
    m_tree->clear();
    model.Build(*document);
    auto* app = dynamic_cast<CVesku1App*>(AfxGetApp());
    // Recursive through std::function: each node gets its text, its address and its icon, then its
    // children in depth-first order.
    std::function<void(QTreeWidgetItem*, const SimNode&)> add = [&](QTreeWidgetItem* item, const SimNode& node) {
        item->setText(0, QString::fromStdString(node.text));
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&node)));
        // Without a CVesku1App the items get no icons.
        if (app != nullptr) item->setIcon(0, app->m_imageList.GetIcon(node.image));
        for (const auto& c : node.children) add(new QTreeWidgetItem(item), *c);
    };
    for (const auto& r : model.roots) {
        auto* item = new QTreeWidgetItem(m_tree);
        add(item, *r);
    }
    // Expansion runs only after every item exists, and follows each node's `expanded` flag.
    std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* item) {
        if (const SimNode* n = NodeOf(item); n != nullptr && n->expanded) item->setExpanded(true);
        for (int i = 0; i < item->childCount(); ++i) expand(item->child(i));
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) expand(m_tree->topLevelItem(i));
    if (selected != nullptr)
        if (QTreeWidgetItem* it = ItemOf(model.Find(selected))) m_tree->setCurrentItem(it);
    m_bFilling = false;
}

QTreeWidgetItem* CSimulTree::ItemOf(const SimNode* node) const {
    if (node == nullptr) return nullptr;
    // A linear search over all items that compares the stored node pointers.
    return FindTreeItem(*m_tree, [node](const QTreeWidgetItem* it) { return NodeOf(it) == node; });
}

void CSimulTree::SelectNode(const SimNode* node) {
    // Unlike the restore in FillTree, this selection goes through currentItemChanged to
    // OnSelectionChanged unless a fill is under way.
    if (QTreeWidgetItem* it = ItemOf(node)) m_tree->setCurrentItem(it);
}

void CSimulTree::OnSelectionChanged(const SimNode* node) {
    CSimulView* view = View();
    if (node == nullptr || document == nullptr || view == nullptr) return;
    // The icons change in place, without a rebuild: the old active model goes back to its normal
    // image and the new one gets its selected image.
    if (node->kind == SimNodeKind::Model) {
        auto* selected = const_cast<CComputeModel*>(dynamic_cast<const CComputeModel*>(node->object));
        if (selected == nullptr) return;
        auto* app = dynamic_cast<CVesku1App*>(AfxGetApp());
        if (document->activeModel != nullptr)
            if (QTreeWidgetItem* old = ItemOf(model.Find(document->activeModel)); old != nullptr && app != nullptr)
                old->setIcon(0, app->m_imageList.GetIcon(SimModelImage(document->activeModel->kind)));
        document->activeModel = selected;
        if (QTreeWidgetItem* it = ItemOf(node); it != nullptr && app != nullptr)
            it->setIcon(0, app->m_imageList.GetIcon(SimSelectedModelImage(selected->kind)));
        m_tree->viewport()->update();
        // The table follows the model; the tree itself is rebuilt from the event loop.
        if (view->displayMode == kSimShowIterations)
            QMetaObject::invokeMethod(this, [doc = document] { doc->UpdateAllViews(nullptr); }, Qt::QueuedConnection);
        return;
    }
    // The pedigree section asks the view for the sample display through requestedDisplayMode,
    // which the view's OnUpdate applies and resets to -1. An empty sample asks for nothing.
    if (node->text == kSimPedigrees && document->m_nIndividuals > 0) {
        document->requestedDisplayMode = kSimShowSample;
        QMetaObject::invokeMethod(this, [doc = document] { doc->UpdateAllViews(nullptr); }, Qt::QueuedConnection);
    }
}

void CSimulTree::OnDoubleClick(const SimNode* node) {
    CSimulView* view = View();
    // When the sample has no individuals, a double click does nothing on any node, models and
    // statistics included.
    if (node == nullptr || document == nullptr || view == nullptr || document->m_nIndividuals <= 0) return;
    if (node->kind == SimNodeKind::Pedigree) {
        // The node's own index: the text's number is only what it shows.
        view->ScrollToPedigree(node->pedigree);
        return;
    }
    // Both model sections open the same trait-model command of the view.
    if (node->text == kSimTraitModel || node->text == kSimMarkerModel) {
        view->OnCmdMsg(res::ID_TRAIT_MODEL, CN_COMMAND, nullptr, nullptr);
        return;
    }
    if (node->kind == SimNodeKind::JointDistribution) {
        auto* joint = const_cast<CJointDistrib*>(dynamic_cast<const CJointDistrib*>(node->object));
        // An empty report text opens the dialog without a prefilled report.
        if (joint != nullptr) view->OpenPValueDialog(joint, std::string());
        return;
    }
    if (node->kind == SimNodeKind::Statistic) {
        auto* stat = const_cast<CStatValue*>(dynamic_cast<const CStatValue*>(node->object));
        if (stat == nullptr) return;
        // A statistic cannot be edited while SimDocumentBusy reports the document busy.
        if (SimDocumentBusy(*document)) {
            MessageBox(kMsgRunInProgress, std::string(), MB_OK);
            return;
        }
        CStatValueDlg dlg(*document, stat);
        if (RunModal(dlg) == IDOK) document->UpdateAllViews(nullptr);
        return;
    }
    if (node->kind == SimNodeKind::Model) {
        auto* m = const_cast<CComputeModel*>(dynamic_cast<const CComputeModel*>(node->object));
        // The archived model is opened with its own variant, trait names and kind, and the model
        // itself.
        if (m != nullptr) view->OpenArchivedModel(m->variant, m->traitName, m->secondName, m->kind, m);
    }
}

bool CSimulTree::IsDeleteKey(const QKeyEvent* e) {
    // The keypad's Delete also gives Qt::Key_Delete but carries KeypadModifier, so the modifier
    // tells the two keys apart.
    return e->key() == Qt::Key_Delete && !(e->modifiers() & Qt::KeypadModifier);
}

bool CSimulTree::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsDeleteKey(key)) {
            OnEditDelete();
            return true;
        }
        // The keypad's Delete is swallowed, so the tree widget never handles it either.
        if (key->key() == Qt::Key_Delete) return true;  // the keypad's Delete does nothing
    }
    return CView::eventFilter(watched, event);
}

void CSimulTree::OnEditDelete() {
    if (document == nullptr) return;
    const SimNode* node = NodeOf(m_tree->currentItem());
    // A refused deletion returns with nothing marked and nothing updated. A node without an
    // object, such as a section or a pedigree, deletes nothing, yet every view is still refreshed.
    if (node != nullptr && node->object != nullptr && !DeleteSimObject(*document, node->object)) return;
    if (node != nullptr && node->object != nullptr) document->SetModifiedFlag(true);
    document->UpdateAllViews(nullptr);
}

void CSimulTree::ForwardToView(uint32_t id) {
    if (CSimulView* view = View()) view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

void CSimulTree::OnUpdateTreeCommand(CCmdUI* ui) {
    if (document == nullptr || ui == nullptr) return;
    // A forwarded command takes the view's state. The tree's own rule is used only when the
    // command is not forwarded or there is no view.
    if (SimTreeForwards(ui->m_nID) && UpdateAsView(ui)) return;
    const std::optional<bool> rule =
        SimTreeRule(ui->m_nID, ReadSimFacts(*document), SimRuleContext{g_bSimulRunning.load() != 0});
    // When the rule returns no value, the command's state is left as it was.
    if (rule.has_value()) ui->Enable(*rule);
}

bool CSimulTree::UpdateAsView(CCmdUI* ui) const {
    CSimulView* view = View();
    if (view == nullptr || ui == nullptr) return false;
    // A command passed on to the view is the view's: enabled and ticked as the view shows it,
    // so the menu reads the same whichever pane has the focus.
    ui->UpdateAs(view);
    return true;
}

}  // namespace orv
