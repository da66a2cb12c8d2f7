// The navigator's CURVES branch over the document's own curve list: the levels and texts of
// stored curves, a double click opening the curve with its fit, the purge of a curve whose
// trait was deleted (the document then modified) and Delete.
#include <QTreeWidget>

#include "app/samplecurves.h"
#include "app/strviev.h"
#include "framework/core/text.h"
#include "graph_fixture.h"

namespace {

using orv_apptest::Pump;

using orv::NavKind;
using orv::NavNode;

class NavTreeCurves : public orv_graphtest::GraphAppTest {
protected:
    orv::CSTrViev* Tree(orv::CVesku1Doc* doc) {
        for (auto* v : doc->GetViews())
            if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) return t;
        return nullptr;
    }
    static const NavNode* Child(const NavNode* n, size_t i) {
        return n != nullptr && i < n->children.size() ? n->children[i].get() : nullptr;
    }
    struct Row {
        std::string text;
        int image;
        int64_t data;
        NavKind kind;
        bool operator==(const Row&) const = default;
    };
    static Row RowOf(const NavNode* n) { return n != nullptr ? Row{n->text, n->image, n->data, n->kind} : Row{}; }
};

TEST(NavTreeCurvesTypeNames, EveryTypeAndNone) {
    const char* names[] = {"Polynomial on intervals", "Exponent", "Logarithm", "Logistic", "Linear-Constant",
                           "Constant-Linear", "Linear-Constant-Linear", "Normal", "Stochastic", "Growth"};
    for (int t = 0; t < 10; ++t) EXPECT_EQ(orv::CurveTypeName(t), names[t]) << t;
    EXPECT_EQ(orv::CurveTypeName(-1), "No curve");
    EXPECT_EQ(orv::CurveTypeName(10), "No curve");
}

TEST_F(NavTreeCurves, LevelsOpenPurgeAndDelete) {
    ASSERT_TRUE(Start());
    orv::CVesku1Doc* doc = OpenTraitSample();
    ASSERT_NE(doc, nullptr);
    // Two stored curves of Height against Age: a polynomial and a growth curve.
    NewCurve("Height", "Age", 0, -1, "Height by age, a long curve name");
    orv::CChildGraph* graph = ActiveGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_APPROX_POLYNOMIAL));
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_CURVE));
    graph->plot.title = "Grown";
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_APPROX_GROWTH));
    ASSERT_EQ(graph->plot.type, 9);
    ASSERT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_CURVE));
    ASSERT_EQ(doc->m_curves.list.size(), 2u);
    const orv::CGraphDat stored = *doc->m_curves.list[0];
    graph->close();
    Pump();

    orv::CSTrViev* tree = Tree(doc);
    ASSERT_NE(tree, nullptr);
    tree->BuildTree();
    const NavNode* curves = tree->m_model.TopNode(orv::kNavCurves);
    ASSERT_NE(curves, nullptr);
    // X trait, Y trait, third trait (none: key -1, with the name the curve stored), then
    // the type group (type 0 counts as no key and makes none) and the curve by its name.
    const NavNode* x = Child(curves, 0);
    EXPECT_EQ(RowOf(x), (Row{"Age", 2, 1, NavKind::CurveGroup}));
    const NavNode* y = Child(x, 0);
    EXPECT_EQ(RowOf(y), (Row{"Height", 3, 2, NavKind::CurveGroup}));
    const NavNode* third = Child(y, 0);
    EXPECT_EQ(RowOf(third), (Row{orv::DisplayText(stored.groupName), 14, -1, NavKind::CurveGroup}));
    ASSERT_EQ(third->children.size(), 2u);
    const NavNode* poly = Child(third, 0);
    ASSERT_GT(stored.name.size(), 15u);
    EXPECT_EQ(RowOf(poly), (Row{orv::DisplayText(stored.name), 13, stored.id, NavKind::Curve}));  // whole
    const NavNode* growth = Child(third, 1);
    EXPECT_EQ(RowOf(growth), (Row{"Growth", 15, 9, NavKind::CurveGroup}));
    EXPECT_EQ(RowOf(Child(growth, 0)), (Row{"Grown", 13, doc->m_curves.list[1]->id, NavKind::Curve}));
    Tree(doc)->Tree()->expandAll();
    EXPECT_TRUE(Tree(doc)->Tree()->grab().save(QString(ORV_TEST_ARTIFACT_DIR) + "/nav_tree_curves.png"));

    // A double click opens the curve with its fit.
    tree->OpenNode(poly);
    Pump();
    orv::CChildGraph* opened = ActiveGraph();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->plot.title, stored.name);
    EXPECT_EQ(opened->plot.type, 0);
    EXPECT_EQ(opened->plot.mode, 1);
    EXPECT_EQ(opened->plot.nCoef, stored.nCoef);
    for (int k = 1; k <= stored.nCoef; ++k) EXPECT_EQ(opened->plot.coef[k], stored.coef[k]) << k;
    opened->close();
    Pump();

    // Delete: the curve leaves the document, which is then modified.
    doc->SetModifiedFlag(false);
    tree->SelectNode(Child(Child(third, 1), 0));
    tree->OnEditDelete();
    ASSERT_EQ(doc->m_curves.list.size(), 1u);
    EXPECT_EQ(doc->m_curves.list[0]->name, stored.name);
    EXPECT_TRUE(doc->IsModified());

    // A curve whose grouping trait was deleted goes at the next build, the document modified.
    doc->m_curves.list[0]->groupKey = 5;  // Plain
    tree->BuildTree();
    ASSERT_EQ(doc->m_curves.list.size(), 1u);
    doc->SetModifiedFlag(false);
    ASSERT_EQ(doc->traitList.back()->m_nNumber, 5);
    doc->traitList.pop_back();
    tree->BuildTree();
    EXPECT_TRUE(doc->m_curves.list.empty());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(tree->m_model.TopNode(orv::kNavCurves), nullptr);
}

}  // namespace
