/*
 * Implements the marker-set navigator tree. Its command map extends the Simulation tree's:
 * commands in MarkerSetTreeForwarded are sent to the view, and those commands plus six Simulation
 * commands take the marker-set enable rule. Edit/Delete and the Delete key remove a trait or
 * marker entry, and Up/Down reorder markers. Both act on the document's traitEntries and
 * markerList and are refused while either seance holds iterations.
 */
#include "app/marsettree.h"

#include <QKeyEvent>
#include <QTreeWidget>
#include <algorithm>

#include "app/markersetview.h"
#include "app/vesku1app.h"
#include "framework/core/msgbox.h"
#include "res/resource.h"
#include "simul/markersetdoc.h"
#include "simul/simcommands.h"

namespace orv {

const CommandMap* CMarSetTree::GetCommandMap() const { return GetThisCommandMap(); }

const CommandMap* CMarSetTree::GetThisCommandMap() {
    // Built once on first use and chained to CSimulTree's map, so any command not listed here is
    // handled there.
    static const CommandMap s_map = [] {
        CommandMap map{CSimulTree::GetThisCommandMap(), {}};
        auto& rows = map.entries;
        auto rule = [](uint32_t id) {
            return CommandMapEntry{id, id, CN_UPDATE_COMMAND_UI, [](CCmdTarget& t, uint32_t, CCmdUI* ui) {
                                       static_cast<CMarSetTree&>(t).OnUpdateMarkerSetTreeCommand(ui);
                                   }};
        };
        // Each forwarded id gets two rows: a command row that hands it to ForwardToView and an
        // update row with the marker-set rule.
        for (uint32_t id : MarkerSetTreeForwarded()) {
            rows.push_back({id, id, CN_COMMAND,
                            [](CCmdTarget& t, uint32_t cmd, CCmdUI*) { static_cast<CMarSetTree&>(t).ForwardToView(cmd); }});
            rows.push_back(rule(id));
        }
        // These ids only gain the marker-set update rule; their command handlers stay the
        // Simulation tree's.
        for (uint32_t id : {res::ID_SIMUL_ANALOG, res::ID_CORRELATIONS, res::ID_SERIAL_ANALYSIS,
                            res::ID_NEW_JOINT_DISTRIBUTION, res::ID_TRAIT_MODEL, res::ID_SERIAL_RUN})
            rows.push_back(rule(id));
        rows.push_back(CommandMapEntry::Command<CMarSetTree>(res::ID_EDIT_DELETE, &CMarSetTree::OnMarkerSetDelete));
        return map;
    }();
    return &s_map;
}

CMarSetTree::CMarSetTree() {
    setObjectName("CMarSetTree");
    model.markerSetTree = true;
}

CMarkerSetDoc* CMarSetTree::MarkerSet() const { return dynamic_cast<CMarkerSetDoc*>(document); }

void CMarSetTree::OnUpdateMarkerSetTreeCommand(CCmdUI* pCmdUI) {
    CMarkerSetDoc* doc = MarkerSet();
    if (doc == nullptr || pCmdUI == nullptr) return;
    // The set's commands that the tree passes on to the view read as the view shows them.
    const auto& forwarded = MarkerSetTreeForwarded();
    // If UpdateAsView settles a forwarded command, that ends it; otherwise it falls through to the
    // tree rule below.
    if (std::find(forwarded.begin(), forwarded.end(), pCmdUI->m_nID) != forwarded.end() && UpdateAsView(pCmdUI))
        return;
    const std::optional<bool> rule = MarkerSetTreeRule(pCmdUI->m_nID, ReadMarkerSetFacts(*doc));
    // nullopt from MarkerSetTreeRule means the Simulation tree's own update applies.
    if (!rule.has_value()) {
        OnUpdateTreeCommand(pCmdUI);
        return;
    }
    // A command the rule allows is still disabled while the document is busy.
    pCmdUI->Enable(*rule && !SimDocumentBusy(*doc));
}

void CMarSetTree::OnMarkerSetDelete() {
    CMarkerSetDoc* doc = MarkerSet();
    QTreeWidgetItem* item = Tree()->currentItem();
    const SimNode* node = NodeOf(item);
    // A missing document, an empty selection, or any node other than a trait or marker entry gets
    // the Simulation tree's delete.
    if (doc == nullptr || node == nullptr ||
        (node->kind != SimNodeKind::TraitEntry && node->kind != SimNodeKind::MarkerEntry)) {
        OnEditDelete();
        return;
    }
    // Iterations in either the marker seance or the trait seance block every deletion.
    if (!doc->seance.iterations.empty() || !doc->traitSeance.iterations.empty()) {
        MessageBox(kMsgAnalysesDone, kProgramCaption, MB_OK);
        return;
    }
    if (node->kind == SimNodeKind::TraitEntry) {
        auto& list = doc->traitEntries;
        if (list.size() == 1) {
            MessageBox(kMsgLastTrait, kProgramCaption, MB_OK);
            return;
        }
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == node->object; });
        if (it == list.end()) return;
        const bool first = it == list.begin();
        // The tree item goes first, then the entry; the tree is not refilled afterwards.
        delete item;
        list.erase(it);
        doc->SetModifiedFlag(true);
        if (first) {
            // The sample part's "Trait" copies the first trait: the source is needed again.
            doc->RelinkSample();
            if (auto* view = dynamic_cast<CMarkerSetView*>(View())) view->Invalidate();
        }
        return;
    }
    auto& list = doc->markerList;
    if (list.size() == 1) {
        MessageBox(kMsgLastMarker, kProgramCaption, MB_OK);
        return;
    }
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.get() == node->object; });
    if (it == list.end()) return;
    delete item;
    list.erase(it);
    doc->SetModifiedFlag(true);
}

// Returns true whenever the key was consumed, even if refused with a message or at a list end.
// False lets the Simulation tree handle the key.
bool CMarSetTree::MoveSelectedMarker(int step) {
    CMarkerSetDoc* doc = MarkerSet();
    if (doc == nullptr) return false;
    if (!doc->seance.iterations.empty() || !doc->traitSeance.iterations.empty()) {
        MessageBox(kMsgIterationsOrder, kProgramCaption, MB_OK);
        return true;
    }
    const SimNode* node = NodeOf(Tree()->currentItem());
    if (node == nullptr || node->kind != SimNodeKind::MarkerEntry) return false;
    const auto* marker = dynamic_cast<const CMarker*>(node->object);
    if (marker == nullptr) return false;
    // Only a position above zero blocks the move; zero or a negative position allows it.
    if (marker->m_dPosition > 0) {
        MessageBox(kMsgPositionsOrder, kProgramCaption, MB_OK);
        return true;
    }
    auto& list = doc->markerList;
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m.get() == marker; });
    if (it == list.end()) return true;
    const auto index = static_cast<size_t>(it - list.begin());
    // With three markers at index 2, Down gives 2+1 >= 3, so the key is taken and nothing moves.
    // Index 0 with Up also stops.
    const bool atEnd = step < 0 ? index == 0 : index + 1 >= list.size();
    if (atEnd) return true;
    doc->SwapMarkers(index, step < 0 ? index - 1 : index + 1);
    // The tree follows; the moved marker stays selected.
    FillTree();
    return true;
}

bool CMarSetTree::eventFilter(QObject* watched, QEvent* event) {
    // Keys are handled here only for the tree widget, and only while the document is a marker set.
    if (watched == Tree() && event->type() == QEvent::KeyPress && MarkerSet() != nullptr) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsDeleteKey(key)) {
            OnMarkerSetDelete();
            return true;
        }
        // Up maps to -1 and Down to +1. When MoveSelectedMarker returns false, the key goes on to
        // the base filter.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            MoveSelectedMarker(key->key() == Qt::Key_Up ? -1 : 1))
            return true;
    }
    return CSimulTree::eventFilter(watched, event);
}

}  // namespace orv
