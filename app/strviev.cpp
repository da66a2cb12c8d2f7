/*
 * Shows a sample as a navigator tree beside its spreadsheet and acts on the tree's nodes.
 * BuildTree fills m_model from the document and its curve and table providers. Sync then mirrors
 * the model into QTreeWidget items that carry their node's address, keeping each item whose node
 * survives. Double click, Delete and the context menu act on leaf nodes through the spreadsheet
 * view or the providers, and most menu commands are passed to the spreadsheet, which also gives
 * their state. While the document imports, the pane holds the import column panel instead of the
 * tree; the print and copy commands lay out the pedigree-structure overview in m_structure.
 */
#include "app/strviev.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QTreeWidget>
#include <cstdint>
#include <map>

#include "app/childfrm.h"
#include "app/enablerules.h"
#include "app/launchers.h"
#include "app/samplecurves.h"
#include "app/sampletables.h"
#include "app/vesku1app.h"
#include "app/vesku1view.h"
#include "framework/core/msgbox.h"
#include "framework/ui/clipboard.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/mdichild.h"
#include "framework/ui/print.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/services.h"
#include "framework/ui/winapp.h"
#include "res/resource.h"
#include "framework/ui/splitter.h"
#include "framework/ui/treeitems.h"
#include "sample/import_session.h"
#include "sample/ui/importcolumnsdlg.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "simul/markersetdoc.h"

namespace orv {

// These providers can be replaced; an empty one makes Curves or Tables return null.
std::function<ISampleCurves*(CVesku1Doc&)> CSTrViev::s_curvesOf = SampleCurvesOf;
std::function<ISampleTables*(CVesku1Doc&)> CSTrViev::s_tablesOf = SampleTablesOf;

namespace {

// The commands the tree passes on to the spreadsheet, in the order of its map. A row
// joins the map once the spreadsheet handles the command.
constexpr uint32_t kForwarded[] = {
    res::ID_PEDIGREES_CONSTRUCT, res::ID_MARKER_SEGREGATION, res::ID_TDT, res::ID_SAVE_AS_METAFILE,
    res::ID_VIEW_STATISTICS, res::ID_ADD_TRAIT_FORMULA, res::ID_ADD_TRAIT_STANDARDIZED, res::ID_ADD_TRAIT_ADJUSTED,
    res::ID_ADD_TRAIT_SEX, res::ID_CURVES_NEW, res::ID_CURVES_LOAD, res::ID_EDIT_TRAIT_ADJUSTED,
    res::ID_ADD_TRAIT_MISSING_MEAN, res::ID_ADD_TRAIT_FACTORIZED, res::ID_SAVE_AS_TEXT, res::ID_INTERNAL_PARAMETERS,
    res::ID_LINKAGE_MARKERS, res::ID_BIVARIATE, res::ID_GENETIC_CORRELATION, res::ID_ADD_TRAIT_FROM_TEXT,
    res::ID_EDIT_TRAIT_LIST_SELECTED, res::ID_BI_CROSS_SECTIONAL, res::ID_MARKER_FROM_ALLELES,
    res::ID_HAPLOTYPE_RECOVER, res::ID_VC_UNIVARIATE, res::ID_VC_BIVARIATE, res::ID_PRINCIPAL_PHENOTYPE,
    res::ID_ADD_TRAIT_FROM_TABLE, res::ID_QUASI_UNIVARIATE, res::ID_QUASI_BIVARIATE,
};

// Walks the spreadsheet's command map and each of its base maps, looking for a command entry whose
// id range covers id.
bool ViewHandles(uint32_t id) {
    for (const CommandMap* m = CVesku1View::GetThisCommandMap(); m != nullptr; m = m->base)
        for (const CommandMapEntry& e : m->entries)
            if (e.code == CN_COMMAND && id >= e.firstId && id <= e.lastId) return true;
    return false;
}

CommandMapEntry ForwardRow(uint32_t id) {
    // The row's handler casts its target to the tree and passes the command on to the spreadsheet.
    return {id, id, CN_COMMAND, [](CCmdTarget& t, uint32_t cmd, CCmdUI*) { static_cast<CSTrViev&>(t).ForwardToView(cmd); }};
}

CommandMapEntry RuleRow(uint32_t id) {
    // The command's enabled and checked state comes from OnUpdateTreeCommand.
    return {id, id, CN_UPDATE_COMMAND_UI,
            [](CCmdTarget& t, uint32_t, CCmdUI* ui) { static_cast<CSTrViev&>(t).OnUpdateTreeCommand(ui); }};
}

}  // namespace

const CommandMap* CSTrViev::GetCommandMap() const { return GetThisCommandMap(); }

const CommandMap* CSTrViev::GetThisCommandMap() {
    // The map is built once, on the first call, so the commands the tree carries are fixed by the
    // spreadsheet's map at that time.
    static const CommandMap s_map = [] {
        CommandMap map{CView::GetThisCommandMap(), {}};
        auto& rows = map.entries;
        if (ViewHandles(res::ID_SAMPLE_IMPORT)) {
            rows.push_back(CommandMapEntry::Command<CSTrViev>(res::ID_SAMPLE_IMPORT, &CSTrViev::OnImport));
            rows.push_back(RuleRow(res::ID_SAMPLE_IMPORT));
        }
        for (uint32_t id : kForwarded) {
            // Copy Picture stays the tree's own command, added below.
            if (id == res::ID_EDIT_COPY_PICTURE) continue;
            if (!ViewHandles(id)) continue;
            rows.push_back(ForwardRow(id));
            rows.push_back(RuleRow(id));
        }
        // Delete gets no rule row; the tree always handles it itself.
        rows.push_back(CommandMapEntry::Command<CSTrViev>(res::ID_EDIT_DELETE, &CSTrViev::OnEditDelete));
        // The tree's own launcher keeps a staged model (the spreadsheet's lets it go).
        if (ViewHandles(res::ID_SEGREGATION_CONVENTIONAL)) {
            rows.push_back(CommandMapEntry::Command<CSTrViev>(res::ID_SEGREGATION_CONVENTIONAL,
                                                              &CSTrViev::OnSegregationConventional));
            rows.push_back(RuleRow(res::ID_SEGREGATION_CONVENTIONAL));
        }
        if (ViewHandles(res::ID_TRIANGLE_MATRIX)) {
            rows.push_back(CommandMapEntry::Command<CSTrViev>(res::ID_TRIANGLE_MATRIX, &CSTrViev::OnTriangleMatrix));
            rows.push_back(RuleRow(res::ID_TRIANGLE_MATRIX));
        }
        // The Save commands get only a rule here: the tree sets their state but does not handle
        // them.
        rows.push_back(RuleRow(res::ID_FILE_SAVE));
        rows.push_back(RuleRow(res::ID_FILE_SAVE_AS));
        // The tree's own picture commands: the pedigree-structure overview.
        rows.push_back(CommandMapEntry::Command<CSTrViev>(res::ID_EDIT_COPY_PICTURE, &CSTrViev::OnEditCopy));
        rows.push_back(CommandMapEntry::Command<CSTrViev>(res::ID_SAMPLE_PRINT, &CSTrViev::OnPrint32842));
        rows.push_back(CommandMapEntry::Command<CSTrViev>(res::ID_SAMPLE_PRINT_PREVIEW, &CSTrViev::OnPrintPreview32843));
        rows.push_back(CommandMapEntry::Command<CSTrViev>(res::ID_FILE_PRINT, &CSTrViev::OnFilePrint));
        rows.push_back(CommandMapEntry::Command<CSTrViev>(res::ID_FILE_PRINT_DIRECT, &CSTrViev::OnFilePrintDirect));
        rows.push_back(CommandMapEntry::Command<CSTrViev>(res::ID_FILE_PRINT_PREVIEW, &CSTrViev::OnFilePrintPreview));
        return map;
    }();
    return &s_map;
}

CSTrViev::CSTrViev() {
    setObjectName("CSTrViev");
    m_tree = new QTreeWidget();
    m_tree->setObjectName("NavigatorTree");
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);  // buttons and lines at the root
    m_tree->setColumnCount(1);
    // The column is as wide as its longest name (a narrow pane scrolls it), never cut short.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter sees the tree's key presses first, to catch the Delete key.
    m_tree->installEventFilter(this);
    SetContentWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { OpenNode(NodeOf(item)); });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QTreeWidgetItem* item = m_tree->itemAt(p);
        if (item == nullptr) return;
        // The point arrives in viewport coordinates, and the menu needs screen coordinates.
        const QPoint g = m_tree->viewport()->mapToGlobal(p);
        ContextMenuAt(NodeOf(item), {g.x(), g.y()});
    });
}

CSTrViev::~CSTrViev() {
    // The panel is the pane's child and goes with it; the document must not keep it.
    if (CImportColumnsDlg* panel = ImportPanel()) {
        m_pDoc->m_pImportPanel = nullptr;
        panel->m_pDoc = nullptr;
    }
}

// Only a panel that is a child of this pane counts.
CImportColumnsDlg* CSTrViev::ImportPanel() const { return HostedImportPanel(*this, m_pDoc); }

void CSTrViev::OnSize(unsigned type, int cx, int cy) {
    CView::OnSize(type, cx, cy);
    // A hosted panel covers the whole pane.
    if (CImportColumnsDlg* panel = ImportPanel()) panel->setGeometry(rect());
}

ISampleCurves* CSTrViev::Curves() const { return m_pDoc != nullptr && s_curvesOf ? s_curvesOf(*m_pDoc) : nullptr; }
ISampleTables* CSTrViev::Tables() const { return m_pDoc != nullptr && s_tablesOf ? s_tablesOf(*m_pDoc) : nullptr; }

CVesku1View* CSTrViev::SampleView() const {
    // Null when the document's view is not a spreadsheet.
    return m_pDoc != nullptr ? dynamic_cast<CVesku1View*>(m_pDoc->m_pView) : nullptr;
}

void CSTrViev::OnInitialUpdate() {
    m_pDoc = dynamic_cast<CVesku1Doc*>(GetDocument());
    BuildTree();
}

CImportColumnsDlg* HostedImportPanel(const QWidget& pane, const CVesku1Doc* doc) {
    if (doc == nullptr) return nullptr;
    auto* panel = dynamic_cast<CImportColumnsDlg*>(doc->m_pImportPanel);
    // A panel of another class, or one parented to another pane, yields null.
    return panel != nullptr && panel->parentWidget() == &pane ? panel : nullptr;
}

// The splitter's widths before an import's panel widened its first pane.
constexpr const char* kWidthsBeforePanel = "orvWidthsBeforeImportPanel";

// Returns true while the pane belongs to an import, so the caller leaves the tree alone. Returns
// false otherwise, after putting the panes back if the import has ended, so the caller rebuilds
// the tree.
bool HostImportPanel(QWidget& pane, CVesku1Doc& doc, CSplitterWnd* splitter) {
    if (doc.m_pImport != nullptr) {
        // During an import the pane belongs to the import's column panel.
        CImportColumnsDlg* panel = HostedImportPanel(pane, &doc);
        // One panel a sample: another window's pane may already host it.
        if (panel == nullptr && doc.m_pImportPanel != nullptr) return true;
        // A panel already hosted here is reused.
        const bool created = panel == nullptr;
        if (created) {
            panel = new CImportColumnsDlg(doc);
            // A marker set's own sample offers no "Marker" type to a table without traits.
            panel->m_bMarkerSet = dynamic_cast<CMarkerSetDoc*>(&doc) != nullptr;
            doc.m_pImportPanel = panel;
            panel->CreateAsChild(&pane, true);
        }
        panel->show();
        panel->raise();
        // The pane is made as wide as the panel; the widths it had come back with the end of
        // the import (they are kept on the splitter once, at the first widening).
        if (splitter != nullptr) {
            const QList<int> sizes = splitter->sizes();
            if (sizes.size() == 2) {
                // The widths are saved only at the first widening, so later updates during the
                // import do not overwrite the widths that will be restored.
                if (!splitter->property(kWidthsBeforePanel).isValid())
                    splitter->setProperty(kWidthsBeforePanel, QVariant::fromValue(sizes));
                const int total = sizes[0] + sizes[1];
                // Example: panes of 300 and 500 with a 1000-pixel panel become 800 and 0.
                const int left = std::min(std::max(0, panel->width()), total);
                splitter->setSizes({left, total - left});
            }
        }
        panel->setGeometry(pane.rect());
        // Only a new panel takes the keys, so a later update during the import does not take them
        // again.
        if (created) panel->TakeTheKeys();
        return true;
    }
    if (CImportColumnsDlg* panel = HostedImportPanel(pane, &doc)) {
        // The import ended (the panel's own OK or Cancel may still be running): the panel
        // goes once control is back in the event loop, and the panes get their widths back.
        doc.m_pImportPanel = nullptr;
        panel->hide();
        panel->deleteLater();
        if (splitter != nullptr) {
            const QVariant before = splitter->property(kWidthsBeforePanel);
            // Cleared so that the next import saves the widths afresh.
            splitter->setProperty(kWidthsBeforePanel, QVariant());
            const QList<int> widths = before.value<QList<int>>();
            const QList<int> now = splitter->sizes();
            if (widths.size() == 2 && now.size() == 2) {
                // The same split of what the panes have now (the window may have been resized).
                const int total = now[0] + now[1], was = widths[0] + widths[1];
                // Example: 200 and 600 before, 1000 now, so the left pane gets 200 * 1000 / 800 =
                // 250, with the product taken in 64 bits. With no saved total, the left width
                // stays as it is.
                const int left = was > 0 ? static_cast<int>(static_cast<int64_t>(widths[0]) * total / was) : now[0];
                splitter->setSizes({left, total - left});
            }
        }
    }
    return false;
}

void CSTrViev::OnUpdate(CViewBase*, intptr_t, CObject*) {
    // OnUpdate can come before OnInitialUpdate has set the document.
    if (m_pDoc == nullptr) m_pDoc = dynamic_cast<CVesku1Doc*>(GetDocument());
    if (m_pDoc == nullptr) return;
    CSplitterWnd* splitter = nullptr;
    // Only a CChildFrame1 gives a splitter; otherwise the pane widths are not touched.
    if (auto* frame1 = dynamic_cast<CChildFrame1*>(GetParentFrame())) splitter = frame1->m_wndSplitter;
    if (!HostImportPanel(*this, *m_pDoc, splitter)) BuildTree();
    Invalidate();
}

void CSTrViev::BuildTree() {
    if (m_pDoc == nullptr) return;
    // The model is rebuilt from scratch, and Sync then updates the items in place.
    m_model.Build(*m_pDoc, Curves(), Tables());
    Sync();
}

NavNode* CSTrViev::NodeOf(const QTreeWidgetItem* item) {
    // The node's address is kept in the item's user data as an integer; a null item reads as a
    // null node.
    return item != nullptr ? reinterpret_cast<NavNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

void CSTrViev::Sync() {
    auto* app = dynamic_cast<CVesku1App*>(AfxGetApp());
    std::function<void(QTreeWidgetItem*, const NavNode&)> sync = [&](QTreeWidgetItem* parent, const NavNode& node) {
        auto childCount = [&] { return parent != nullptr ? parent->childCount() : m_tree->topLevelItemCount(); };
        auto childAt = [&](int i) { return parent != nullptr ? parent->child(i) : m_tree->topLevelItem(i); };
        auto take = [&](int i) { return parent != nullptr ? parent->takeChild(i) : m_tree->takeTopLevelItem(i); };
        auto insert = [&](int i, QTreeWidgetItem* it) {
            if (parent != nullptr)
                parent->insertChild(i, it);
            else
                m_tree->insertTopLevelItem(i, it);
        };
        // Items whose node is gone go; the others are kept (with their state).
        std::map<const NavNode*, QTreeWidgetItem*> kept;
        // Walks from the last item so that taking one does not shift the items not yet visited. A
        // second item for a node already kept is deleted.
        for (int i = childCount() - 1; i >= 0; --i) {
            QTreeWidgetItem* it = childAt(i);
            const NavNode* n = NodeOf(it);
            bool listed = false;
            for (const auto& c : node.children) listed |= c.get() == n;
            if (listed && kept.count(n) == 0)
                kept[n] = take(i);
            else
                delete take(i);
        }
        for (size_t i = 0; i < node.children.size(); ++i) {
            const NavNode& c = *node.children[i];
            QTreeWidgetItem* it = kept.count(&c) != 0 ? kept[&c] : nullptr;
            const bool fresh = it == nullptr;
            if (fresh) {
                it = new QTreeWidgetItem();
                // Only a new item stores the node's address; a kept item already holds it.
                it->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(&c)));
            }
            it->setText(0, QString::fromStdString(c.text));
            if (app != nullptr) it->setIcon(0, app->m_imageList.GetIcon(c.image));
            // Reinserting at i puts the items in the model's order.
            insert(static_cast<int>(i), it);
            sync(it, c);
            // A new item opens as its node asks. A kept item opens only when its node asks, and
            // otherwise keeps the state the user left it in.
            if (fresh || c.expanded) it->setExpanded(c.expanded || it->isExpanded());
        }
    };
    sync(nullptr, m_model.root);
    // The expansions asked for by this build are done.
    std::function<void(NavNode&)> clear = [&](NavNode& n) {
        // Clearing the flags keeps a later Sync from reopening items the user has closed.
        n.expanded = false;
        for (auto& c : n.children) clear(*c);
    };
    clear(m_model.root);
}

QTreeWidgetItem* CSTrViev::ItemOf(const NavNode* node) const {
    // Searches every item of the tree and returns null when none carries the node.
    return FindTreeItem(*m_tree, [node](const QTreeWidgetItem* it) { return NodeOf(it) == node; });
}

void CSTrViev::SelectNode(const NavNode* node) {
    // When no item carries the node, the selection is left as it is.
    if (QTreeWidgetItem* it = ItemOf(node)) m_tree->setCurrentItem(it);
}

// ---------------------------------------------------------------------------------------
// Double click, Delete, right click

void CSTrViev::OpenNode(const NavNode* node) {
    // Only leaves act, and only when the sample has individuals.
    if (node == nullptr || m_pDoc == nullptr || m_pDoc->m_nIndividuals == 0 || !node->children.empty()) return;
    CVesku1View* view = SampleView();
    CMDIFrameWnd* main = AfxGetApp() != nullptr ? AfxGetApp()->m_pMainWnd : nullptr;
    QWidget* client = main != nullptr ? static_cast<QWidget*>(main->MdiArea()) : nullptr;
    switch (node->kind) {
        case NavKind::Pedigree:
            if (view != nullptr) view->ScrollToPedigree(static_cast<int32_t>(node->data));
            break;
        case NavKind::Curve:
            if (ISampleCurves* curves = Curves(); curves != nullptr && client != nullptr) {
                // Right of the tree, from its top; four fifths of the client's size.
                const QPoint topRight = mapTo(main, rect().topRight());
                // The top left is the tree's right edge and top, in the main window's coordinates.
                // Example: a client of 1000 by 600 gives a curve window of 800 by 480.
                curves->OpenCurve(static_cast<int32_t>(node->data), topRight.x(), mapTo(main, QPoint(0, 0)).y(),
                                  static_cast<int>(client->width() * 0.8), static_cast<int>(client->height() * 0.8));
            }
            break;
        case NavKind::Trait:
            if (view != nullptr) {
                // Makes this trait the one named in the pedigree column's title.
                view->m_pLabelTrait = m_pDoc->GetTrait(static_cast<int32_t>(node->data));
                view->UpdatePedigreeColumnTitle();
            }
            break;
        case NavKind::Table:
            if (ISampleTables* tables = Tables(); tables != nullptr && client != nullptr)
                tables->OpenTable(static_cast<intptr_t>(node->data), 0, 0, client->width() - 75, client->height() - 50);
            break;
        default: break;
    }
}

bool CSTrViev::IsDeleteKey(const QKeyEvent* e) const {
    // Keypad Delete and auto-repeats are ignored, so holding the key down deletes one node.
    return e->key() == Qt::Key_Delete && !(e->modifiers() & Qt::KeypadModifier) && !e->isAutoRepeat();
}

bool CSTrViev::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree && event->type() == QEvent::KeyPress && IsDeleteKey(static_cast<QKeyEvent*>(event)))
        OnEditDelete();
    // The key press is not consumed; it still goes on to the base filter.
    return CView::eventFilter(watched, event);
}

void CSTrViev::OnEditDelete() {
    NavNode* node = NodeOf(m_tree->currentItem());
    // Only leaves can be deleted; a parent node or an empty item does nothing.
    if (node == nullptr || m_pDoc == nullptr || !node->children.empty()) return;
    switch (node->kind) {
        case NavKind::Curve: {
            if (ISampleCurves* curves = Curves()) curves->RemoveCurve(static_cast<int32_t>(node->data));
            // Here the predicate matches no node, where the table case matches texts beginning
            // with RESULTS.
            m_model.RemoveWithEmptyAncestors(node, [](const NavNode&) { return false; });
            m_pDoc->SetModifiedFlag();
            // The model's curve count follows the removal.
            --m_model.m_nCurveCount;
            Sync();
            break;
        }
        case NavKind::Trait: {
            CVesku1View* view = SampleView();
            const int32_t key = static_cast<int32_t>(node->data);
            if (view != nullptr) {
                view->m_pLabelTrait = m_pDoc->GetTrait(key);
                view->UpdatePedigreeColumnTitle();
                // The column menu's Delete asks before it deletes.
                view->OnCmdMsg(res::ID_COLUMN_DELETE, CN_COMMAND, nullptr, nullptr);
            }
            // The node goes with its trait only: a cancelled deletion keeps both.
            if (m_pDoc->GetTrait(key) == nullptr) {
                m_model.root.Find([node](const NavNode& n) { return &n == node; });
                // The node is unlinked from its parent, and Sync then removes its item.
                if (node->parent != nullptr) node->parent->Remove(node);
                Sync();
            }
            break;
        }
        case NavKind::Table: {
            std::string text = kMsgDeleteTable;
            // The table's name replaces the first %s of the message.
            text.replace(text.find("%s"), 2, FromQt(QString::fromStdString(node->text)));
            // Cancel returns before anything is removed.
            if (MessageBox(text, std::string(), MB_OKCANCEL) != IDOK) return;
            if (ISampleTables* tables = Tables()) tables->RemoveTable(static_cast<intptr_t>(node->data));
            m_model.RemoveWithEmptyAncestors(node, [](const NavNode& n) { return n.text.rfind("RESULTS", 0) == 0; });
            --m_model.m_nTableCount;
            m_pDoc->SetModifiedFlag();
            Sync();
            break;
        }
        default: break;  // pedigrees and empty top nodes
    }
}

void CSTrViev::ContextMenuAt(const NavNode* node, CPoint screen) {
    // Only traits listed directly under the traits node get the column menu.
    if (node == nullptr || node->kind != NavKind::Trait || node->parent == nullptr || node->parent->text != kNavTraits)
        return;
    TraitChar* trait = m_pDoc != nullptr ? m_pDoc->GetTrait(static_cast<int32_t>(node->data)) : nullptr;
    CVesku1View* view = SampleView();
    if (trait == nullptr || view == nullptr) return;
    view->m_pLabelTrait = trait;
    view->UpdatePedigreeColumnTitle();
    // The spreadsheet becomes the active view before its column menu opens.
    if (CMDIChildWnd* frame = view->GetParentFrame()) frame->SetActiveView(view);
    CVesku1View::ShowColumnMenu(trait, screen.x, screen.y, false);
}

// ---------------------------------------------------------------------------------------
// Commands

void CSTrViev::ForwardToView(uint32_t id) {
    // Runs the command through the spreadsheet's own command routing; without a spreadsheet
    // nothing happens.
    if (CVesku1View* view = SampleView()) view->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
}

void CSTrViev::OnImport() {
    if (CVesku1View* view = SampleView()) view->DoImport();
}

void CSTrViev::OnSegregationConventional() {
    if (CVesku1View* view = SampleView()) LaunchModelWindow(*view, ModelWindowClass::ChildButton, 0, LaunchSpec{});
}

void CSTrViev::OnTriangleMatrix() { ForwardToView(res::ID_TRIANGLE_MATRIX); }

// ---------------------------------------------------------------------------------------
// The pedigree-structure overview

void CSTrViev::OnPrint32842() { OnCmdMsg(res::ID_FILE_PRINT, CN_COMMAND, nullptr, nullptr); }
// Both Sample print commands run the File ones, so they share the print path below.
void CSTrViev::OnPrintPreview32843() { OnCmdMsg(res::ID_FILE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr); }

namespace {
// Pixels and millimetres of a printer page (a side reporting none: 768 pixels over 162 mm).
void PageOf(const CDC& dc, int& horzRes, int& vertRes, int& horzSize, int& vertSize) {
    horzRes = dc.GetDeviceCaps(HORZRES), vertRes = dc.GetDeviceCaps(VERTRES);
    horzSize = dc.GetDeviceCaps(HORZSIZE), vertSize = dc.GetDeviceCaps(VERTSIZE);
    // Each axis falls back to the reference on its own.
    if (horzRes <= 0 || horzSize <= 0) horzRes = 768, horzSize = 162;
    if (vertRes <= 0 || vertSize <= 0) vertRes = 768, vertSize = 162;
}
}  // namespace

void CSTrViev::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
    CVesku1View* view = SampleView();
    if (m_pDoc == nullptr || view == nullptr || pDC == nullptr || m_pDoc->sampleList.empty()) return;
    int HR, VR, HS, VS;
    PageOf(*pDC, HR, VR, HS, VS);
    // R is 4 mm in pixels, rounded down: at 3300 pixels over 279 mm, 4 * 3300 / 279 = 47. C is 1.5
    // times the same 4 mm measured across the page.
    m_structure.m_nStructRowHeight = 4 * VR / VS;
    m_structure.m_nStructCellWidth = static_cast<int>(1.5 * (4 * HR / HS));
    m_structure.Classify(*m_pDoc, *view->m_pPedigreeCanvas);
    // One row height is kept free down the page and two cells across it.
    const int pages = m_structure.Paginate(VR - m_structure.m_nStructRowHeight, HR - 2 * m_structure.m_nStructCellWidth);
    // Without a document, a spreadsheet, a context or a sample, the maximum page is never set
    // here.
    pInfo->SetMaxPage(static_cast<unsigned>(pages));
}

void CSTrViev::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
    CVesku1View* view = SampleView();
    if (m_pDoc == nullptr || view == nullptr || pDC == nullptr || m_pDoc->sampleList.empty()) return;
    int HR, VR, HS, VS;
    PageOf(*pDC, HR, VR, HS, VS);
    // The usable size matches OnBeginPrinting, so each page draws what Paginate put on it.
    m_structure.PrintPage(*pDC, static_cast<int>(pInfo->m_nCurPage), *m_pDoc, *view->m_pPedigreeCanvas,
                          VR - m_structure.m_nStructRowHeight, HR - 2 * m_structure.m_nStructCellWidth);
}

// Drops the large lists the print laid out.
void CSTrViev::OnEndPrinting(CDC*, CPrintInfo*) { m_structure.Free(); }

void CSTrViev::OnEditCopy() {
    CVesku1View* view = SampleView();
    if (m_pDoc == nullptr || view == nullptr || m_pDoc->sampleList.empty()) return;
    CClientDC screen(m_tree);
    // Copy sets the row and cell sizes from the screen, replacing any sizes a print left.
    SetClipboardMetaFile(m_structure.Copy(screen, *m_pDoc, *view->m_pPedigreeCanvas));
}

void CSTrViev::OnUpdateTreeCommand(CCmdUI* ui) {
    if (m_pDoc == nullptr) return;
    CVesku1View* view = SampleView();
    // Every command the tree has a rule for is the spreadsheet's too (the tree passes it on
    // or launches it as the spreadsheet does): it reads as the spreadsheet shows it, so the
    // menu is the same whichever pane has the focus.
    if (view != nullptr && HasCommandHandler(view, ui->m_nID)) {
        ui->UpdateAs(view);
        return;
    }
    // Otherwise the rule comes from the sample's counts, together with the spreadsheet's marked
    // pedigree and internal-column switch.
    SampleCounts c = CountSample(*m_pDoc);
    if (view != nullptr) {
        c.markedPedigree = view->m_nMarkedPedigree;
        c.showInternal = view->m_bShowInternal;
    }
    const std::optional<TreeRule> rule = TreeCommandRule(ui->m_nID, c);
    // A command without a rule is left as it is.
    if (!rule) return;
    ui->Enable(rule->enabled);
    if (rule->check) ui->SetCheck(*rule->check);
    // During an import the internal columns are shown again.
    if (ui->m_nID == res::ID_INTERNAL_PARAMETERS && c.importing && view != nullptr) view->m_bShowInternal = 1;
}

}  // namespace orv
