// The navigator tree: its nodes for pedigrees, traits, curves and results tables, brought
// in line with the sample by each build; the deletions from the tree.
#include <QKeyEvent>
#include <QTreeWidget>
#include <algorithm>

#include "app/navtree.h"
#include "app/sampletables.h"
#include "app/strviev.h"
#include "results/archtables.h"
#include "sheet_fixture.h"

namespace {

using namespace orv_apptest;
using orv::CNavTreeModel;
using orv::NavKind;
using orv::NavNode;

// One child node reduced to its text, image and data, so a whole list of children compares in one
// EXPECT_EQ; the defaulted == compares the three fields, and the operator<< below lets a failed
// comparison print each row.
struct Row {
    std::string text;
    int image;
    int64_t data;
    bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Row& r) { return os << "{" << r.text << "," << r.image << "," << r.data << "}"; }

// Children of n in tree order as Rows; a null n gives an empty list, so a top node that Build did
// not make compares as having no children instead of crashing the test.
std::vector<Row> Rows(const NavNode* n) {
    std::vector<Row> rows;
    if (n != nullptr)
        for (const auto& c : n->children) rows.push_back({c->text, c->image, c->data});
    return rows;
}
// Texts of the root's children in order; the tests use it to see which top nodes exist and where
// an optional one such as CURVES falls among them.
std::vector<std::string> TopTexts(const CNavTreeModel& m) {
    std::vector<std::string> t;
    for (const auto& c : m.root.children) t.push_back(c->text);
    return t;
}
// n copies of the degree sign, the suffix expected on a pedigree node; for example Degrees(3) is
// what a three-member pedigree ends with, and n of zero or less gives an empty string.
std::string Degrees(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\u00B0";
    return s;
}

// A man (1) with two wives (2 and 3) and a child of each (4 and 5).
void MakeTwoMarriages(orv::CVesku1Doc& doc) {
    using orv::smptest::AddPerson;
    AddPerson(doc, "M", "1", "", "", 1, 1, 1, 1, 0, 0);
    AddPerson(doc, "M", "2", "", "", 2, 1, 1, 2, 0, 0);
    AddPerson(doc, "M", "3", "", "", 2, 1, 1, 3, 0, 0);
    AddPerson(doc, "M", "4", "1", "2", 1, 1, 1, 4, 1, 2);
    AddPerson(doc, "M", "5", "1", "3", 2, 1, 1, 5, 1, 3);
    // The pedigree M is declared with 5 members, which the case below expects as five degree
    // signs.
    orv::smptest::AddPedigree(doc, "M", 5);
    orv::smptest::BuildStructure(doc);
}

// Keeps the curves in a plain vector: Curves hands back a copy, and RemoveCurve erases every entry
// with that id (none if absent), so after Build the test reads list to see which curves the model
// purged.
class FakeCurves : public orv::ISampleCurves {
public:
    std::vector<orv::NavCurve> list;
    std::vector<orv::NavCurve> Curves() const override { return list; }
    void RemoveCurve(int32_t id) override {
        list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& c) { return c.id == id; }), list.end());
    }
};
// Same as FakeCurves for results tables, keyed by an intptr_t id; the test reads list to see which
// tables were removed.
class FakeTables : public orv::ISampleTables {
public:
    std::vector<orv::NavTable> list;
    std::vector<orv::NavTable> Tables() const override { return list; }
    void RemoveTable(intptr_t id) override {
        list.erase(std::remove_if(list.begin(), list.end(), [id](const auto& t) { return t.id == id; }), list.end());
    }
};

// For each fixture, Build with no curves and no tables gives exactly the three fixed top nodes,
// and the pedigree node has one row per pedigree: " name " plus a degree sign per member, image 6,
// data the pedigree's zero-based index (A is 0, B is 1).
TEST(AppNavTree, PedigreeNodesOfTheFixtures) {
    struct Case {
        const char* name;
        void (*make)(orv::CVesku1Doc&);
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"trio", orv::smptest::MakeTrio, {{" F1 " + Degrees(3), 6, 0}}},
        {"three generations", orv::smptest::MakeFamilies, {{" A " + Degrees(8), 6, 0}, {" B " + Degrees(3), 6, 1}}},
        {"two marriages", MakeTwoMarriages, {{" M " + Degrees(5), 6, 0}}},
    };
    for (const Case& c : cases) {
        orv::CVesku1Doc doc;
        c.make(doc);
        CNavTreeModel m;
        // Null curves and tables: no CURVES node is made, so only three top nodes appear.
        m.Build(doc, nullptr, nullptr);
        EXPECT_EQ(TopTexts(m), (std::vector<std::string>{"PEDIGREE SAMPLE", "TRAITS", "RESULTS OF ANALYSIS"}))
            << c.name;
        EXPECT_EQ(Rows(m.TopNode(orv::kNavPedigrees)), c.rows) << c.name;
    }
    // A new sample: the three top nodes, none with children; the import's first update
    // then adds the pedigrees.
    orv::CVesku1Doc fresh;
    CNavTreeModel m;
    m.Build(fresh, nullptr, nullptr);
    EXPECT_EQ(TopTexts(m), (std::vector<std::string>{"PEDIGREE SAMPLE", "TRAITS", "RESULTS OF ANALYSIS"}));
    for (const auto& top : m.root.children) EXPECT_TRUE(top->children.empty());
    orv::smptest::MakeTrio(fresh);
    // The same model is built again after the sample is filled, so Build must update an existing
    // tree and not only fill a new one.
    m.Build(fresh, nullptr, nullptr);
    EXPECT_EQ(Rows(m.TopNode(orv::kNavPedigrees)).size(), 1u);
    // Degree signs: one per member, at most 28.
    EXPECT_EQ(orv::PedigreeNodeText("P7", 3), " P7 " + Degrees(3));
    // 40 members are capped at 28 signs.
    EXPECT_EQ(orv::PedigreeNodeText("P7", 40), " P7 " + Degrees(28));
    EXPECT_EQ(orv::PedigreeNodeText("\xC4h", 1), " \u00C4h " + Degrees(1));  // Windows-1252 code shown as text
}

// One node per trait in list order: text the name, data the trait's id, image by type (integer 17,
// real 16, text 18, marker 7 in these rows). Build returns true when it changed the tree and false
// when the tree already matches the document.
TEST(AppNavTree, TraitNodesFollowTheList) {
    orv::CVesku1Doc doc;
    orv::smptest::MakeTraitSample(doc);
    CNavTreeModel m;
    EXPECT_TRUE(m.Build(doc, nullptr, nullptr));
    const std::vector<Row> all = {{"Age", 17, 1}, {"Height", 16, 2}, {"Colour", 18, 3}, {"D1S1", 7, 4}, {"Plain", 17, 5}};
    EXPECT_EQ(Rows(m.TopNode(orv::kNavTraits)), all);
    EXPECT_FALSE(m.Build(doc, nullptr, nullptr));  // nothing changed
    // Kept to show that a trait still in the list keeps the same node object through an update,
    // not a rebuilt one.
    const NavNode* ageNode = m.TopNode(orv::kNavTraits)->children[0].get();
    // Removed in the middle and at the end at once; added at the end.
    doc.traitList.erase(doc.traitList.begin() + 1);
    doc.traitList.pop_back();
    // The new trait's id 9 becomes its node's data, and kReal gives it image 16.
    auto t = std::make_unique<orv::TraitChar>(9);
    t->SetName("New");
    t->SetType(orv::TraitChar::kReal);
    doc.traitList.push_back(std::move(t));
    EXPECT_TRUE(m.Build(doc, nullptr, nullptr));
    EXPECT_EQ(Rows(m.TopNode(orv::kNavTraits)),
              (std::vector<Row>{{"Age", 17, 1}, {"Colour", 18, 3}, {"D1S1", 7, 4}, {"New", 16, 9}}));
    EXPECT_EQ(m.TopNode(orv::kNavTraits)->children[0].get(), ageNode);  // kept, with its state
}

// Curves are grouped by first trait, then second trait, then third trait, then curve type, with
// each curve a leaf (image 13, data its id, full name uncut). CURVES sits between TRAITS and
// RESULTS and exists only while at least one curve does.
TEST(AppNavTree, CurvesInGroupsPurgedWithTheirTraits) {
    orv::CVesku1Doc doc;
    orv::smptest::MakeTraitSample(doc);
    FakeCurves curves;
    // Traced from the expectations: curve 1 has id 1, trait ids 1 and 2, third trait -1, names
    // Age, Height, none, type 3 Polynomial; it and curve 2 share every group, so both land under
    // one type node.
    curves.list = {{1, 1, 2, -1, "Age", "Height", "none", 3, "Polynomial", "0123456789ABCDEfirst"},
                   {2, 1, 2, -1, "Age", "Height", "none", 3, "Polynomial", "short"},
                   {3, 2, 1, 5, "Height", "Age", "Plain", 0, "", "third"}};
    CNavTreeModel m;
    m.Build(doc, &curves, nullptr);
    EXPECT_EQ(TopTexts(m), (std::vector<std::string>{"PEDIGREE SAMPLE", "TRAITS", "CURVES", "RESULTS OF ANALYSIS"}));
    const NavNode* cn = m.TopNode(orv::kNavCurves);
    EXPECT_EQ(cn->image, 12);
    // Two top groups: Age from curves 1 and 2, Height from curve 3, each with data its trait id.
    ASSERT_EQ(Rows(cn), (std::vector<Row>{{"Age", 2, 1}, {"Height", 2, 2}}));
    const NavNode* ageY = cn->children[0]->children[0].get();
    EXPECT_EQ((Row{ageY->text, ageY->image, ageY->data}), (Row{"Height", 3, 2}));
    const NavNode* third = ageY->children[0].get();
    EXPECT_EQ((Row{third->text, third->image, third->data}), (Row{"none", 14, -1}));
    const NavNode* type = third->children[0].get();
    EXPECT_EQ((Row{type->text, type->image, type->data}), (Row{"Polynomial", 15, 3}));
    EXPECT_EQ(Rows(type), (std::vector<Row>{{"0123456789ABCDEfirst", 13, 1}, {"short", 13, 2}}));  // whole
    // Type 0 makes no type node: the curve hangs under its third-trait group.
    const NavNode* plain = cn->children[1]->children[0]->children[0].get();
    EXPECT_EQ(Rows(plain), (std::vector<Row>{{"third", 13, 3}}));
    // The count is of curves, not of nodes: three.
    EXPECT_EQ(m.m_nCurveCount, 3);

    // The Plain trait goes: its curve is purged from the sample and from the tree.
    doc.traitList.pop_back();
    m.Build(doc, &curves, nullptr);
    EXPECT_EQ(curves.list.size(), 2u);
    EXPECT_EQ(Rows(m.TopNode(orv::kNavCurves)), (std::vector<Row>{{"Age", 2, 1}}));
    // Age goes: no curve is left, and CURVES goes with the last one.
    doc.traitList.erase(doc.traitList.begin());
    m.Build(doc, &curves, nullptr);
    EXPECT_TRUE(curves.list.empty());
    EXPECT_EQ(m.TopNode(orv::kNavCurves), nullptr);
    // A list that became empty by other means also takes CURVES away.
    curves.list = {{7, 2, 3, -1, "Height", "Colour", "", 1, "Linear", "c"}};
    m.Build(doc, &curves, nullptr);
    ASSERT_NE(m.TopNode(orv::kNavCurves), nullptr);
    curves.list.clear();
    m.Build(doc, &curves, nullptr);
    EXPECT_EQ(m.TopNode(orv::kNavCurves), nullptr);
}

// Tables hang under their trait; one with no covariate goes under a group of its type name, and
// one with a covariate under a group for the covariate. Table text is the name cut to 49
// characters, followed by "-" and the last field when that field is not empty, as T2-H+W shows.
TEST(AppNavTree, ResultsLevelsAndTexts) {
    orv::CVesku1Doc doc;
    orv::smptest::MakeTraitSample(doc);
    FakeTables tables;
    // A 60-character name, longer than the 49 the node keeps.
    const std::string sixty(60, 'n');
    tables.list = {
        {11, 1, 0, 0, 0, 1, "Age", "", "", "", "Segregation", "T1", ""},
        {12, 1, 2, 0, 0, 9, "Age", "Height", "", "", "VC", "T2", "H+W"},
        {13, 1, 0, 0, 0, 1, "Age", "", "", "", "Segregation", sixty, ""},
        {14, 4, 0, 3, 0, 4, "D1S1", "", "Colour", "", "Linkage", "T4", ""},
    };
    CNavTreeModel m;
    m.Build(doc, nullptr, &tables);
    const NavNode* r = m.TopNode(orv::kNavResults);
    ASSERT_EQ(r->children.size(), 2u);
    const NavNode* age = r->children[0].get();
    EXPECT_EQ(age->text, "Age");
    // Under Age: the type group of the two segregation tables, then the covariate group.
    ASSERT_EQ(age->children.size(), 2u);
    EXPECT_EQ((Row{age->children[0]->text, age->children[0]->image, 0}), (Row{"Segregation", 1, 0}));
    EXPECT_EQ(Rows(age->children[0].get()),
              (std::vector<Row>{{"T1", 4, 11}, {std::string(49, 'n'), 4, 13}}));  // cut to 49
    const NavNode* cov = age->children[1].get();
    EXPECT_EQ((Row{cov->text, cov->image, 0}), (Row{"Height", 3, 0}));
    EXPECT_EQ(Rows(cov->children[0].get()), (std::vector<Row>{{"T2-H+W", 4, 12}}));
    const NavNode* marker = r->children[1].get();
    EXPECT_EQ(marker->image, 7);
    // Table 14 is under the marker trait D1S1, and both its group and the Colour node under it
    // take the marker image 7.
    EXPECT_EQ((Row{marker->children[0]->text, marker->children[0]->image, 0}), (Row{"Colour", 7, 0}));
    // Two tables gone at once: both nodes and the groups they leave empty go.
    tables.list.erase(tables.list.begin() + 1);
    tables.list.pop_back();
    m.Build(doc, nullptr, &tables);
    ASSERT_EQ(r->children.size(), 1u);
    EXPECT_EQ(r->children[0]->children.size(), 1u);
    EXPECT_EQ(m.m_nTableCount, 2);
}

class AppNavTreeWindow : public SheetTest {
protected:
    // Puts back the default table source, so a lambda that captured a test's local FakeTables is
    // never called after that test ends.
    void TearDown() override {
        orv::CSTrViev::s_tablesOf = orv::SampleTablesOf;
        SheetTest::TearDown();
    }
    // The first CSTrViev among the views of the frame that holds view, or null when the frame has
    // none.
    orv::CSTrViev* Tree(orv::CVesku1View* view) {
        for (orv::CView* v : view->GetParentFrame()->GetViews())
            if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) return t;
        return nullptr;
    }
};

// Deleting a selected table first asks with its name: Cancel keeps the table and its node, while
// OK removes it through RemoveTable, drops its node, leaves RESULTS in place and marks the
// document modified.
TEST_F(AppNavTreeWindow, TableDeletionAsksAndCancelKeepsIt) {
    FakeTables tables;
    tables.list = {{21, 1, 0, 0, 0, 1, "Age", "", "", "", "Segregation", "Mine", ""}};
    orv::CSTrViev::s_tablesOf = [&](orv::CVesku1Doc&) { return &tables; };
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CSTrViev* tree = Tree(view);
    ASSERT_NE(tree, nullptr);
    // Built after the hook is set, so the tree reads the tables from the local FakeTables.
    tree->BuildTree();
    NavNode* node = tree->m_model.root.Find([](const NavNode& n) { return n.kind == NavKind::Table; });
    ASSERT_NE(node, nullptr);
    tree->SelectNode(node);
    m_boxes->Answer(orv::IDCANCEL);
    tree->OnEditDelete();
    EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Delete the table <Mine>, are you sure ?"}));
    EXPECT_EQ(tables.list.size(), 1u);
    ASSERT_NE(tree->m_model.root.Find([](const NavNode& n) { return n.kind == NavKind::Table; }), nullptr);
    m_boxes->Answer(orv::IDOK);
    tree->OnEditDelete();
    EXPECT_TRUE(tables.list.empty());
    EXPECT_EQ(tree->m_model.root.Find([](const NavNode& n) { return n.kind == NavKind::Table; }), nullptr);
    EXPECT_NE(tree->m_model.TopNode(orv::kNavResults), nullptr);  // the results node stays
    EXPECT_TRUE(view->GetDocument()->IsModified());
    // Pedigree nodes are never deleted, and the keypad's Delete is no Delete.
    tree->SelectNode(tree->m_model.TopNode(orv::kNavPedigrees)->children[0].get());
    tree->OnEditDelete();
    // The trait sample's two pedigrees are both still there.
    EXPECT_EQ(tree->m_model.TopNode(orv::kNavPedigrees)->children.size(), 2u);
    // IsDeleteKey accepts only a plain Delete press; with the keypad modifier or as an auto-repeat
    // it is refused.
    const QKeyEvent plain(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    const QKeyEvent keypad(QEvent::KeyPress, Qt::Key_Delete, Qt::KeypadModifier);
    const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(), true);
    EXPECT_TRUE(tree->IsDeleteKey(&plain));
    EXPECT_FALSE(tree->IsDeleteKey(&keypad));
    EXPECT_FALSE(tree->IsDeleteKey(&repeat));
}

// The sample's own results tables: listed under their trait, deleted from the document.
TEST_F(AppNavTreeWindow, TheSamplesResultsTablesAreListedAndDeleted) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc& doc = *view->GetDocument();
    ASSERT_FALSE(doc.traitList.empty());
    // The table is added to the document itself and s_tablesOf keeps its default, so the tree
    // reads doc.m_tables; the trait name puts the table under the first trait.
    auto table = std::make_unique<orv::Arch_tables>();
    orv::Arch_tables* t = orv::AppendTable(doc, std::move(table));
    t->SetName("Table.1");
    t->SetTraitName(doc.traitList[0]->m_strName);
    t->SetCovariateText("none");
    orv::CSTrViev* tree = Tree(view);
    ASSERT_NE(tree, nullptr);
    tree->BuildTree();
    NavNode* node = tree->m_model.root.Find([](const NavNode& n) { return n.kind == NavKind::Table; });
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->text.find("Table.1"), std::string::npos) << node->text;
    tree->SelectNode(node);
    m_boxes->Answer(orv::IDOK);
    tree->OnEditDelete();
    EXPECT_TRUE(doc.m_tables.empty());
    EXPECT_EQ(tree->m_model.root.Find([](const NavNode& n) { return n.kind == NavKind::Table; }), nullptr);
}

// Opening a pedigree node marks that pedigree by its 1-based number (child index 1 gives 2);
// opening a trait node makes it the label trait, and header column 1 becomes "Pedigree - " plus
// its name.
TEST_F(AppNavTreeWindow, DoubleClicksScrollAndChooseTheLabel) {
    orv::CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::CSTrViev* tree = Tree(view);
    ASSERT_NE(tree, nullptr);
    tree->OpenNode(tree->m_model.TopNode(orv::kNavPedigrees)->children[1].get());
    EXPECT_EQ(view->m_nMarkedPedigree, 2);
    tree->OpenNode(tree->m_model.TopNode(orv::kNavTraits)->children[1].get());
    EXPECT_EQ(view->m_pLabelTrait, view->GetDocument()->traitList[1].get());
    EXPECT_EQ(view->HeaderItemText(1), "Pedigree - Height");
    // The trait deletion goes through the column's Delete, which asks first: Cancel keeps
    // the trait and its node.
    tree->SelectNode(tree->m_model.TopNode(orv::kNavTraits)->children[0].get());
    m_boxes->Answer(orv::IDCANCEL);
    tree->OnEditDelete();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Delete the trait <Age>, are you sure ?"});
    EXPECT_EQ(tree->m_model.TopNode(orv::kNavTraits)->children.size(), 5u);
    // After the Cancel the label trait is Age, the selected trait, and no longer the Height set
    // above.
    EXPECT_EQ(view->m_pLabelTrait, view->GetDocument()->traitList[0].get());
    // The tree widget shows the model.
    EXPECT_EQ(tree->Tree()->topLevelItemCount(), 3);
    EXPECT_EQ(tree->Tree()->topLevelItem(1)->childCount(), 5);
    // OK deletes the trait, and its node goes with it.
    m_boxes->Answer(orv::IDOK);
    tree->OnEditDelete();
    // Age's id 1 now finds no trait, and the label trait, which was Age, is cleared.
    EXPECT_EQ(view->GetDocument()->GetTrait(1), nullptr);
    EXPECT_EQ(view->m_pLabelTrait, nullptr);
    EXPECT_EQ(tree->m_model.TopNode(orv::kNavTraits)->children.size(), 4u);
    EXPECT_EQ(tree->Tree()->topLevelItem(1)->childCount(), 4);
}

}  // namespace
