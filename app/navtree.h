// What the navigator tree shows of a sample, as a plain tree of nodes that each build
// brings in line with the sample: its pedigrees, its traits, the fitted curves and the
// results tables. The window (CSTrViev) mirrors these nodes; the build itself needs no
// screen.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orv {

class CVesku1Doc;

// One fitted curve as the tree reads it.
struct NavCurve {
    int32_t id = 0;
    int32_t xKey = 0, yKey = 0, thirdKey = -1;  // -1: no third trait
    std::string xName, yName, thirdName;         // stored bytes
    int32_t type = 0;
    std::string typeName;
    std::string text;
};

// The sample's curves, through whatever keeps them (the graph windows' subsystem).
class ISampleCurves {
public:
    virtual ~ISampleCurves() = default;
    virtual std::vector<NavCurve> Curves() const = 0;
    // Takes the curve out of the sample and frees it; an unknown id changes nothing.
    virtual void RemoveCurve(int32_t id) = 0;
    // Opens a graph window of the curve in rect (main-window client coordinates).
    virtual void OpenCurve(int32_t id, int left, int top, int right, int bottom) { (void)id, (void)left, (void)top, (void)right, (void)bottom; }
};

// One results table as the tree reads it.
struct NavTable {
    intptr_t id = 0;                 // the table's identity while it is listed
    int32_t traitColumn = 0, covariateColumn = 0, secondColumn = 0, secondCovariateColumn = 0;
    int32_t type = 0;                // analysis type
    std::string traitName, covariateName, secondName, secondCovariateName, typeName;
    std::string name, covariateList;
};

// The sample's results tables, through whatever keeps them (the results subsystem).
class ISampleTables {
public:
    virtual ~ISampleTables() = default;
    virtual std::vector<NavTable> Tables() const = 0;  // in list order
    virtual void RemoveTable(intptr_t id) = 0;          // removes and frees it
    // Opens the table's window (its position in the list becomes the sample's current one).
    virtual void OpenTable(intptr_t id, int left, int top, int right, int bottom) { (void)id, (void)left, (void)top, (void)right, (void)bottom; }
};

enum class NavKind { Top, Pedigree, Trait, CurveGroup, Curve, TableGroup, Table };

struct NavNode {
    std::string text;   // as shown (UTF-8)
    int image = 0;      // index in the application's image list
    NavKind kind = NavKind::Top;
    int64_t data = 0;   // pedigree index, trait key, group key, curve id or table id
    bool expanded = false;
    NavNode* parent = nullptr;
    std::vector<std::unique_ptr<NavNode>> children;

    NavNode* Add(std::string text, int image, NavKind kind, int64_t data);
    NavNode* Insert(size_t at, std::string text, int image, NavKind kind, int64_t data);
    // Removes a child (and its branch).
    void Remove(const NavNode* child);
    // Depth-first search; null when none matches.
    template <class Pred>
    NavNode* Find(Pred pred) {
        for (auto& c : children) {
            if (pred(*c)) return c.get();
            if (NavNode* n = c->Find(pred)) return n;
        }
        return nullptr;
    }
};

inline constexpr const char* kNavPedigrees = "PEDIGREE SAMPLE";
inline constexpr const char* kNavTraits = "TRAITS";
inline constexpr const char* kNavCurves = "CURVES";
inline constexpr const char* kNavResults = "RESULTS OF ANALYSIS";

// Image of a trait node by the trait's type.
int TraitImage(int32_t type);
// Text of a pedigree node: " code " and one degree sign per member, at most 28.
std::string PedigreeNodeText(const std::string& codeBytes, int32_t members);
// Text of a curve node (the curve's name, whole) and of a table node (cut to 49
// characters).
std::string CurveNodeText(const std::string& textBytes);
std::string TableNodeText(const NavTable& t);

class CNavTreeModel {
public:
    // Brings the nodes in line with the sample: one node per pedigree (made once), one per
    // trait in the list's order, the curves in their groups (after purging those whose
    // traits are gone; no CURVES node without curves) and the tables in theirs. Nodes
    // that stay keep their expanded state. Returns whether a trait or curve node changed.
    bool Build(const CVesku1Doc& doc, ISampleCurves* curves, ISampleTables* tables);

    NavNode root;
    int32_t m_nCurveCount = 0;
    int32_t m_nTableCount = 0;

    NavNode* TopNode(const char* text);
    // Removes node and then every ancestor left without children, up to (stop excluded)
    // the first ancestor for which stop holds, or up to the top level.
    template <class Stop>
    void RemoveWithEmptyAncestors(NavNode* node, Stop stop);

private:
    void BuildTraits(const CVesku1Doc& doc, NavNode* traits, bool& changed);
    void BuildCurves(const CVesku1Doc& doc, ISampleCurves* curves, NavNode* traitsNode, bool& changed);
    void BuildTables(ISampleTables* tables);
};

template <class Stop>
void CNavTreeModel::RemoveWithEmptyAncestors(NavNode* node, Stop stop) {
    while (node != nullptr && node->parent != nullptr) {
        NavNode* parent = node->parent;
        parent->Remove(node);
        if (parent == &root || stop(*parent) || !parent->children.empty()) return;
        node = parent;
    }
}

}  // namespace orv
