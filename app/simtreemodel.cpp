/*
 * Builds the Simulation navigator's tree of nodes from a CSimulDoc and searches it. Build clears
 * the roots and, while holding the document's records lock, creates three top nodes in order. They
 * are the document root (pedigrees, then either a MarkerSet's traits and markers or the fixed
 * trait and marker model sections), Analysis (models and tests) and Statistics. The image helpers
 * map model, test and statistic kinds to image indices. Find and FindText walk the tree depth
 * first and return the first match.
 */
#include "app/simtreemodel.h"

#include <functional>

#include "app/navtree.h"
#include "framework/core/text.h"
#include "sample/workarrays.h"
#include "serial/jointdistrib.h"
#include "serial/statvalue.h"
#include "simul/markersetdoc.h"
#include "simul/simcommands.h"
#include "simul/simuldoc.h"

namespace orv {

SimNode* SimNode::Add(std::string t, int img, SimNodeKind k, const CObject* obj) {
    // Children are held by unique_ptr, so the pointer returned stays valid when later calls to Add
    // grow the vector.
    auto node = std::make_unique<SimNode>();
    node->text = std::move(t);
    node->image = img;
    node->kind = k;
    node->object = obj;
    node->parent = this;
    children.push_back(std::move(node));
    return children.back().get();
}

// Kinds 0, 1, 2, 3, 5 and 9 have their own images; any other kind is used as the image index
// itself, so kind 4 gives image 4.
int SimModelImage(int32_t kind) {
    switch (kind) {
        case 0: return 10;
        case 1: return 9;
        case 2: return 8;
        case 3: return 11;
        case 5: return 19;
        case 9: return 27;
        default: return kind;
    }
}

// -1 means the kind has no active image (kind 5 has none); callers test for >= 0.
int SimModelActiveImage(int32_t kind) {
    switch (kind) {
        case 0: return 21;
        case 1: return 22;
        case 2: return 23;
        case 3: return 24;
        case 9: return 28;
        default: return -1;
    }
}

// A test of kind 9 uses image 9 rather than the model image 27; every other kind uses its model
// image.
int SimTestImage(int32_t kind) { return kind == 9 ? 9 : SimModelImage(kind); }

int SimSelectedModelImage(int32_t kind) {
    const int active = SimModelActiveImage(kind);
    // The fallback is the kind itself, not SimModelImage: kind 5 gives 5, not 19.
    return active >= 0 ? active : kind;
}

// A filter-only statistic gets 25 and a joint distribution 26; anything else, including null, gets
// 5.
int SimStatisticImage(const CObject* statistic) {
    const auto* s = dynamic_cast<const CStatValue*>(statistic);
    if (s != nullptr && s->mode == CStatValue::kFilterOnly) return 25;
    if (dynamic_cast<const CJointDistrib*>(statistic) != nullptr) return 26;
    return 5;
}

std::string SimPedigreeText(int32_t oneBased, int32_t members) {
    return PedigreeNodeText(std::to_string(oneBased), members);
}

void CSimTreeModel::Build(const CSimulDoc& doc) {
    roots.clear();
    auto top = [this](const char* text, int image) {
        auto node = std::make_unique<SimNode>();
        node->text = text;
        node->image = image;
        roots.push_back(std::move(node));
        return roots.back().get();
    };
    // The lock object lives until Build returns, so everything below is read while it is held.
    auto lock = LockRecords(doc);

    // This is null unless doc is a CMarkerSetDoc; markerSetTree chooses the layout on its own, so
    // with the flag set but no MarkerSet the trait and marker sections stay empty.
    const auto* markerSet = dynamic_cast<const CMarkerSetDoc*>(&doc);
    SimNode* root = top(markerSetTree ? kMarkerSetRoot : kSimRoot, 5);
    root->expanded = true;
    SimNode* pedigrees = root->Add(kSimPedigrees, 6, SimNodeKind::Section);
    if (const CWorkArrays* wa = doc.Work_Array.get()) {
        const size_t count = doc.sampleList.size();
        // Pedigree i has ins[i+2] - ins[i+1] members, and the loop stops when ins has no entry
        // i+2; ins = {a, 0, 5, 9} gives pedigree 1 with 5 members and pedigree 2 with 4.
        for (size_t i = 0; i < count && i + 2 < wa->ins.size(); ++i) {
            SimNode* n = pedigrees->Add(SimPedigreeText(static_cast<int32_t>(i + 1), wa->ins[i + 2] - wa->ins[i + 1]), 6,
                                        SimNodeKind::Pedigree);
            // The node keeps the 0-based index, while its text shows the 1-based number.
            n->pedigree = static_cast<int32_t>(i);
        }
    }
    if (markerSetTree) {
        SimNode* traits = root->Add(kMarkerSetTraits, 2, SimNodeKind::Section);
        SimNode* markers = root->Add(kMarkerSetMarkers, 7, SimNodeKind::Section);
        if (markerSet != nullptr) {
            for (const auto& t : markerSet->traitEntries)
                traits->Add(DisplayText(t->m_strName), 16, SimNodeKind::TraitEntry, t.get());
            for (const auto& m : markerSet->markerList)
                markers->Add(DisplayText(m->m_strName), 7, SimNodeKind::MarkerEntry, m.get());
        }
    } else {
        root->Add(kSimTraitModel, 2, SimNodeKind::Section);
        root->Add(kSimMarkerModel, 7, SimNodeKind::Section);
    }

    SimNode* analysis = top(kSimAnalysis, 1);
    analysis->expanded = true;
    if (markerSet != nullptr)
        for (const auto& m : markerSet->traitModelList) {
            // The active image is used only for the active model when its kind has one; otherwise
            // the MarkerSet's trait models take the test image.
            const bool active = m.get() == doc.activeModel && SimModelActiveImage(m->kind) >= 0;
            analysis->Add(DisplayText(m->GetName()), active ? SimModelActiveImage(m->kind) : SimTestImage(m->kind),
                          SimNodeKind::Model, m.get());
        }
    for (const auto& m : doc.computeModels) {
        const bool active = m.get() == doc.activeModel && SimModelActiveImage(m->kind) >= 0;
        analysis->Add(DisplayText(m->GetName()), active ? SimModelActiveImage(m->kind) : SimModelImage(m->kind),
                      SimNodeKind::Model, m.get());
    }
    for (const auto& t : doc.lhRatioTests)
        analysis->Add(DisplayText(t->name), SimTestImage(t->kind), SimNodeKind::Test, t.get());

    SimNode* statistics = top(kSimStatistics, 4);
    statistics->expanded = true;
    for (const auto& s : doc.statValues) {
        const bool joint = dynamic_cast<const CJointDistrib*>(s.get()) != nullptr;
        // The MarkerSet's current filter shows kActiveFilterImage instead of its statistic image;
        // joint distributions get their own node kind.
        const bool filter = markerSet != nullptr && s.get() == markerSet->markerFilter;
        statistics->Add(DisplayText(s->name), filter ? kActiveFilterImage : SimStatisticImage(s.get()),
                        joint ? SimNodeKind::JointDistribution : SimNodeKind::Statistic, s.get());
    }
}

SimNode* CSimTreeModel::Find(const CObject* object) const {
    // std::function lets the lambda call itself for the recursion.
    std::function<SimNode*(SimNode&)> find = [&](SimNode& n) -> SimNode* {
        if (n.object == object) return &n;
        for (auto& c : n.children)
            if (SimNode* f = find(*c)) return f;
        return nullptr;
    };
    // Section and root nodes carry a null object, so a null search would match the first root;
    // returning at once avoids that.
    if (object == nullptr) return nullptr;
    for (auto& r : roots)
        if (SimNode* f = find(*r)) return f;
    return nullptr;
}

// Compares the stored display text exactly; a later node with the same text is never reached.
SimNode* CSimTreeModel::FindText(const std::string& text) const {
    std::function<SimNode*(SimNode&)> find = [&](SimNode& n) -> SimNode* {
        if (n.text == text) return &n;
        for (auto& c : n.children)
            if (SimNode* f = find(*c)) return f;
        return nullptr;
    };
    for (auto& r : roots)
        if (SimNode* f = find(*r)) return f;
    return nullptr;
}

}  // namespace orv
