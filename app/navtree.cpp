/*
 * Builds and refreshes the navigator's model, a tree of owned NavNode objects under a root with up
 * to four top-level branches: pedigrees, traits, curves and results tables. Build runs the
 * branches in a fixed order, and the results node must exist before BuildTables searches it. Trait
 * nodes are matched one by one, so nodes that stay keep their state. The curve and table branches
 * are rebuilt whole from a sorted list when a new id appears; otherwise they only lose the nodes
 * of ids that left. Parent pointers set by Insert let RemoveWithEmptyAncestors climb up and prune
 * groups left empty.
 */
#include "app/navtree.h"

#include <algorithm>
#include <map>
#include <functional>
#include <set>
#include <tuple>

#include "framework/core/text.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// Upper bound on the degree signs in a pedigree node's text; a larger member count shows only this
// many.
constexpr int kMaxDegreeSigns = 28;
// Byte length a table node's stored text is cut to before DisplayText converts it, so the limit
// counts stored bytes, not shown characters.
constexpr size_t kTableTextMax = 49;

}  // namespace

// Appends by inserting at the current end; the returned pointer stays owned by this node's
// children.
NavNode* NavNode::Add(std::string text, int image, NavKind kind, int64_t data) {
    return Insert(children.size(), std::move(text), image, kind, data);
}

// The new node is owned through unique_ptr and gets this node as its parent. An index past the end
// is clamped, so Insert(99, ...) on a node with two children appends it as the third.
NavNode* NavNode::Insert(size_t at, std::string text, int image, NavKind kind, int64_t data) {
    auto n = std::make_unique<NavNode>();
    n->text = std::move(text);
    n->image = image;
    n->kind = kind;
    n->data = data;
    n->parent = this;
    // The raw pointer is taken before the move, since n is empty afterwards.
    NavNode* raw = n.get();
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(at, children.size())), std::move(n));
    return raw;
}

// Destroys the matching child and its whole branch, so any raw pointer into that branch dangles
// afterwards; a pointer that is not a child changes nothing.
void NavNode::Remove(const NavNode* child) {
    children.erase(std::remove_if(children.begin(), children.end(), [child](const auto& c) { return c.get() == child; }),
                   children.end());
}

// Unknown types fall back to image 2, the same image the TRAITS top node uses.
int TraitImage(int32_t type) {
    switch (type) {
        case TraitChar::kInteger: return 17;
        case TraitChar::kReal: return 16;
        case TraitChar::kText: return 18;
        case TraitChar::kMarker: return 7;
        default: return 2;
    }
}

// The member count is clamped to 0..28: a negative count adds no sign, and 40 members add 28.
std::string PedigreeNodeText(const std::string& codeBytes, int32_t members) {
    std::string text = " " + DisplayText(codeBytes) + " ";
    for (int i = 0; i < std::clamp(members, 0, kMaxDegreeSigns); ++i) text += "\u00B0";
    return text;
}

std::string CurveNodeText(const std::string& textBytes) {
    // The curve's text is its name, which the curve picker shows whole too: nothing is cut.
    return DisplayText(textBytes);
}

// Types 9 and 14 append covariate text after a hyphen, with type 14 adding the trait name too. The
// 49-byte cut comes afterwards, so it trims the end of that suffix first.
std::string TableNodeText(const NavTable& t) {
    std::string text = t.name;
    if (t.type == 9) text += "-" + t.covariateList;
    if (t.type == 14) text += "-" + t.traitName + t.covariateList;
    if (text.size() > kTableTextMax) text.resize(kTableTextMax);
    return DisplayText(text);
}

// Searches only the direct children of root, by exact text; null means the branch is not made yet.
NavNode* CNavTreeModel::TopNode(const char* text) {
    for (auto& c : root.children)
        if (c->text == text) return c.get();
    return nullptr;
}

bool CNavTreeModel::Build(const CVesku1Doc& doc, ISampleCurves* curves, ISampleTables* tables) {
    bool changed = false;
    // 1. Pedigrees: made once, when the sample has its pedigree structure.
    NavNode* pedigrees = TopNode(kNavPedigrees);
    // Inserted at index 0, so the pedigree branch leads the tree.
    if (pedigrees == nullptr) pedigrees = root.Insert(0, kNavPedigrees, 6, NavKind::Top, 0);
    const CWorkArrays* wa = doc.Work_Array.get();
    // Only an empty branch is filled, so later builds leave pedigree nodes untouched. The count is
    // capped so that ins[i + 2] stays in range. With ins = {2, 0, 3, 5}, count is min(2, 2) = 2;
    // the first pedigree gets 3 - 0 = 3 degree signs and the second 5 - 3 = 2. Node data is the
    // zero-based i, while the name is looked up with i + 1.
    if (pedigrees->children.empty() && wa != nullptr && wa->ins.size() >= 2) {
        const int32_t count = std::min<int32_t>(wa->ins[0], static_cast<int32_t>(wa->ins.size()) - 2);
        for (int32_t i = 0; i < count; ++i)
            pedigrees->Add(PedigreeNodeText(doc.GetPedigreeName(i + 1), wa->ins[i + 2] - wa->ins[i + 1]), 6,
                           NavKind::Pedigree, i);
    }
    // 2. Traits.
    NavNode* traits = TopNode(kNavTraits);
    // Index 1 places TRAITS right after the pedigree branch, which exists by now.
    if (traits == nullptr) traits = root.Insert(1, kNavTraits, 2, NavKind::Top, 0);
    // Traits go before curves, since BuildCurves places the CURVES node right after the TRAITS
    // node.
    BuildTraits(doc, traits, changed);
    // 3. Curves.
    BuildCurves(doc, curves, traits, changed);
    // 4. Results.
    if (TopNode(kNavResults) == nullptr) root.Add(kNavResults, 0, NavKind::Top, 0);
    BuildTables(tables);
    // Pedigree and table changes never set this flag.
    return changed;
}

void CNavTreeModel::BuildTraits(const CVesku1Doc& doc, NavNode* traits, bool& changed) {
    // One node per trait, in the list's order; a trait's node stays (with its state) while
    // the trait is listed.
    std::map<int64_t, std::unique_ptr<NavNode>> old;
    // Every existing child moves into a map keyed by its data. If two children share a trait
    // number, the later one replaces and destroys the earlier.
    for (auto& c : traits->children) old[c->data] = std::move(c);
    traits->children.clear();
    for (const auto& t : doc.traitList) {
        auto it = old.find(t->m_nNumber);
        // The null check covers a trait number listed twice: the first entry takes the kept node,
        // and the second gets a fresh one.
        if (it != old.end() && it->second) {
            // Text and image are refreshed in place without setting changed, so a renamed trait
            // that keeps its number does not count as a change.
            it->second->text = DisplayText(t->m_strName);
            it->second->image = TraitImage(t->m_nType);
            traits->children.push_back(std::move(it->second));
        } else {
            traits->Add(DisplayText(t->m_strName), TraitImage(t->m_nType), NavKind::Trait, t->m_nNumber);
            changed = true;
        }
    }
    // Any node still held in the map belongs to a trait that left the list; it is destroyed with
    // the map on return.
    for (auto& [key, node] : old)
        if (node) changed = true;  // a trait that left the list
}

void CNavTreeModel::BuildCurves(const CVesku1Doc& doc, ISampleCurves* source, NavNode* traitsNode, bool& changed) {
    NavNode* curvesNode = TopNode(kNavCurves);
    std::vector<NavCurve> list = source != nullptr ? source->Curves() : std::vector<NavCurve>{};
    // Purging calls into the source, so the list is fetched again afterwards to see what the
    // source kept.
    if (!list.empty()) {
        // Curves of traits that no longer exist go with their traits.
        for (const NavCurve& c : list) {
            // A third key of -1 means no third trait, so it is not looked up.
            const bool gone = doc.GetTrait(c.xKey) == nullptr || doc.GetTrait(c.yKey) == nullptr ||
                              (c.thirdKey != -1 && doc.GetTrait(c.thirdKey) == nullptr);
            if (gone) source->RemoveCurve(c.id);
        }
        list = source->Curves();
    }
    // With no curves left, the CURVES branch is removed entirely and the count drops to zero.
    if (list.empty()) {
        if (curvesNode != nullptr) {
            root.Remove(curvesNode);
            changed = true;
        }
        m_nCurveCount = 0;
        return;
    }
    if (curvesNode == nullptr) {
        // The branch goes right after TRAITS. If TRAITS is not found, at + 1 exceeds the size and
        // Insert clamps it to an append.
        size_t at = 0;
        while (at < root.children.size() && root.children[at].get() != traitsNode) ++at;
        curvesNode = root.Insert(at + 1, kNavCurves, 12, NavKind::Top, 0);
    }
    // Sorting by the four keys puts the curves of one group next to each other, which the
    // single-pass grouping below relies on. stable_sort keeps the source order among equal keys.
    std::stable_sort(list.begin(), list.end(), [](const NavCurve& a, const NavCurve& b) {
        return std::tie(a.xKey, a.yKey, a.thirdKey, a.type) < std::tie(b.xKey, b.yKey, b.thirdKey, b.type);
    });
    std::set<int64_t> listed, shown;
    for (const NavCurve& c : list) listed.insert(c.id);
    std::vector<NavNode*> curveNodes;
    // Walks the whole branch, since curve nodes sit at differing depths under their groups.
    std::function<void(NavNode*)> collect = [&](NavNode* n) {
        for (auto& ch : n->children) {
            if (ch->kind == NavKind::Curve) curveNodes.push_back(ch.get()), shown.insert(ch->data);
            collect(ch.get());
        }
    };
    collect(curvesNode);
    bool added = false;
    for (int64_t id : listed) added |= shown.count(id) == 0;
    // A rebuild is also forced when one curve id is shown more than once, which makes the node
    // count exceed the number of distinct ids.
    if (added || curveNodes.size() != shown.size()) {
        // New curves: the branch is made anew from the sorted list.
        curvesNode->children.clear();
        changed = true;
        // Previous keys start at 0, the value meaning no group at a level, so the first curve
        // opens a group at every level whose key is nonzero.
        int32_t px = 0, py = 0, pt = 0, ptype = 0;
        NavNode *gx = nullptr, *gy = nullptr, *gt = nullptr, *gtype = nullptr;
        for (const NavCurve& c : list) {
            bool made = false;
            // When a level's key changes, a new group is made at that level and the lower previous
            // keys reset to 0. Lower groups are then remade under the new parent even when their
            // keys repeat. A level whose key is 0 gets no group, and its pointer becomes null.
            if (c.xKey != px) {
                gx = c.xKey != 0 ? curvesNode->Add(DisplayText(c.xName), 2, NavKind::CurveGroup, c.xKey) : nullptr;
                made = true;
            }
            if (made) py = pt = ptype = 0;
            if (c.yKey != py) {
                gy = c.yKey != 0 && gx != nullptr ? gx->Add(DisplayText(c.yName), 3, NavKind::CurveGroup, c.yKey) : nullptr;
                made = true;
                pt = ptype = 0;
            } else if (made) {
                gy = nullptr;
            }
            if (c.thirdKey != pt) {
                // With no y trait, the third-trait group hangs directly under the x group.
                NavNode* parent = c.yKey == 0 ? gx : gy;
                gt = c.thirdKey != 0 && parent != nullptr
                         ? parent->Add(DisplayText(c.thirdName), 14, NavKind::CurveGroup, c.thirdKey)
                         : nullptr;
                made = true;
                ptype = 0;
            } else if (made) {
                gt = nullptr;
            }
            if (c.type != ptype) {
                NavNode* parent = gt != nullptr ? gt : (gy != nullptr ? gy : gx);
                gtype = c.type != 0 && parent != nullptr
                            ? parent->Add(DisplayText(c.typeName), 15, NavKind::CurveGroup, c.type)
                            : nullptr;
            } else if (made) {
                gtype = nullptr;
            }
            // Each curve hangs on the deepest group made for it, or straight on CURVES when every
            // level is null.
            NavNode* parent = gtype != nullptr ? gtype : (gt != nullptr ? gt : (gy != nullptr ? gy : gx));
            if (parent == nullptr) parent = curvesNode;
            parent->Add(CurveNodeText(c.text), 13, NavKind::Curve, c.id);
            // Keys are remembered after the node is placed, so the next curve compares against
            // this one.
            px = c.xKey, py = c.yKey, pt = c.thirdKey, ptype = c.type;
        }
        // A fresh branch has lost its earlier expanded state, so every node with children is
        // opened.
        std::function<void(NavNode*)> expand = [&](NavNode* n) {
            if (!n->children.empty()) n->expanded = true;
            for (auto& ch : n->children) expand(ch.get());
        };
        expand(curvesNode);
    } else {
        // Only removals: the vanished curves' nodes go, and the groups they leave empty.
        for (NavNode* n : curveNodes)
            if (listed.count(n->data) == 0) {
                // Pruning stops at CURVES, which stays because the list still holds curves.
                RemoveWithEmptyAncestors(n, [curvesNode](const NavNode& a) { return &a == curvesNode; });
                changed = true;
            }
    }
    // Counts the curves left after purging, not the nodes shown.
    m_nCurveCount = static_cast<int32_t>(list.size());
}

void CNavTreeModel::BuildTables(ISampleTables* source) {
    // Relies on Build having made RESULTS; collect dereferences this pointer.
    NavNode* results = TopNode(kNavResults);
    std::vector<NavTable> list = source != nullptr ? source->Tables() : std::vector<NavTable>{};
    std::stable_sort(list.begin(), list.end(), [](const NavTable& a, const NavTable& b) {
        return std::tie(a.traitColumn, a.covariateColumn, a.secondColumn, a.secondCovariateColumn, a.type) <
               std::tie(b.traitColumn, b.covariateColumn, b.secondColumn, b.secondCovariateColumn, b.type);
    });
    std::set<int64_t> listed, shown;
    for (const NavTable& t : list) listed.insert(static_cast<int64_t>(t.id));
    std::vector<NavNode*> tableNodes;
    std::function<void(NavNode*)> collect = [&](NavNode* n) {
        for (auto& ch : n->children) {
            if (ch->kind == NavKind::Table) tableNodes.push_back(ch.get()), shown.insert(ch->data);
            collect(ch.get());
        }
    };
    collect(results);
    bool added = false;
    for (int64_t id : listed) added |= shown.count(id) == 0;
    // Unlike the curve branch, only a new id triggers a rebuild; a table id shown twice leaves the
    // branch as it is.
    if (added) {
        results->children.clear();
        // ptype starts at -1, not 0, because type 0 still gets a group. Every table therefore gets
        // a type group, and ptype returns to -1 whenever a higher group is made.
        int32_t pt = 0, pc = 0, ps = 0, psc = 0, ptype = -1;
        NavNode *gt = nullptr, *gc = nullptr, *gs = nullptr, *gsc = nullptr, *gtype = nullptr;
        // A missing parent falls back to RESULTS, so a table with every column 0 hangs under a
        // type group directly below RESULTS.
        auto orRoot = [results](NavNode* n) { return n != nullptr ? n : results; };
        for (const NavTable& t : list) {
            bool made = false;
            if (t.traitColumn != pt) {
                // Trait groups use image 7 when the table's type is 4 and image 2 otherwise.
                gt = t.traitColumn != 0 ? results->Add(DisplayText(t.traitName), t.type == 4 ? 7 : 2,
                                                       NavKind::TableGroup, t.traitColumn)
                                        : nullptr;
                made = true;
            }
            if (made) pc = ps = psc = 0;
            if (t.covariateColumn != pc) {
                gc = t.covariateColumn != 0
                         ? orRoot(gt)->Add(DisplayText(t.covariateName), 3, NavKind::TableGroup, t.covariateColumn)
                         : nullptr;
                made = true;
                ps = psc = 0;
            } else if (made) {
                gc = nullptr;
            }
            if (t.secondColumn != ps) {
                // The second group's image depends on the type: 2 for types 5 and 8, 3 for type 9,
                // and 7 for the rest.
                const int image = t.type == 5 || t.type == 8 ? 2 : (t.type == 9 ? 3 : 7);
                NavNode* parent = t.covariateColumn != 0 ? gc : gt;
                gs = t.secondColumn != 0
                         ? orRoot(parent)->Add(DisplayText(t.secondName), image, NavKind::TableGroup, t.secondColumn)
                         : nullptr;
                made = true;
                psc = 0;
            } else if (made) {
                gs = nullptr;
            }
            if (t.secondCovariateColumn != psc) {
                // The second covariate hangs under the deepest column group of its own table,
                // found by testing each column for zero.
                NavNode* parent = t.secondColumn != 0 ? gs : (t.covariateColumn != 0 ? gc : gt);
                gsc = t.secondCovariateColumn != 0 ? orRoot(parent)->Add(DisplayText(t.secondCovariateName), 3,
                                                                         NavKind::TableGroup, t.secondCovariateColumn)
                                                   : nullptr;
                made = true;
            } else if (made) {
                gsc = nullptr;
            }
            if (made) ptype = -1;
            if (t.type != ptype) {
                NavNode* parent = gsc != nullptr ? gsc : (gs != nullptr ? gs : (gc != nullptr ? gc : gt));
                gtype = orRoot(parent)->Add(DisplayText(t.typeName), 1, NavKind::TableGroup, t.type);
            }
            orRoot(gtype)->Add(TableNodeText(t), 4, NavKind::Table, static_cast<int64_t>(t.id));
            pt = t.traitColumn, pc = t.covariateColumn, ps = t.secondColumn, psc = t.secondCovariateColumn;
            ptype = t.type;
        }
        std::function<void(NavNode*)> expand = [&](NavNode* n) {
            if (!n->children.empty()) n->expanded = true;
            for (auto& ch : n->children) expand(ch.get());
        };
        expand(results);
    } else {
        // Every table that left the list loses its node, and the groups left empty go too.
        for (NavNode* n : tableNodes)
            if (listed.count(n->data) == 0)
                RemoveWithEmptyAncestors(n, [results](const NavNode& a) { return &a == results; });
    }
    // Counted from the list, so it matches the source even when no node was touched.
    m_nTableCount = static_cast<int32_t>(list.size());
}

}  // namespace orv
