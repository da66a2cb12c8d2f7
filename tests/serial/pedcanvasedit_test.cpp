// The pedigree-structure editor without a screen: the deletion rules with their texts and
// captions, Rotate Spouses, the move of a release, the mouse grammar, the "Add" writer and
// a long seeded random sequence of edits that must keep the layout sound after every step.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "sample/obind.h"
#include "serial/pedigree_canvas.h"
#include "serial/pedigree_edit.h"
#include "tests/serial/canvas_checks.h"

using namespace orv;
using namespace orv_canvastest;

namespace {

// Beyond the layout rules: the pedigree is one connected piece, every family has a child,
// the chains run both ways, indices are in range.
void ExpectWhole(const CPedigreeCanvas& c, const std::string& where) {
    ExpectSound(c, where);
    SCOPED_TRACE(where);
    ASSERT_GE(c.memberCount, 3);
    ASSERT_LE(c.memberCount, CPedigreeCanvas::kMaxMembers);
    ASSERT_GE(c.familyCount, 1);
    ASSERT_LE(c.familyCount, CPedigreeCanvas::kMaxFamilies);
    for (int i = 0; i < c.memberCount; ++i) {
        const CanvasMember& m = c.members[i];
        EXPECT_EQ(m.id, i);
        if (m.nextSib >= 0) {
            EXPECT_EQ(c.members[m.nextSib].prevSib, i);
        }
        if (m.prevSib >= 0) {
            EXPECT_EQ(c.members[m.prevSib].nextSib, i);
        }
        EXPECT_TRUE(m.marriages > 0 || m.childOf >= 0) << "member " << i << " stands alone";
        // Its families as a parent, through the chain that starts at firstFamily.
        int n = 0;
        for (int f = m.firstFamily; f >= 0 && n <= c.familyCount; ++n) {
            const CanvasFamily& fam = c.families[f];
            ASSERT_TRUE(fam.husband == i || fam.wife == i) << "member " << i << " family " << f;
            const int next = fam.husband == i ? fam.nextHusbandFamily : fam.nextWifeFamily;
            if (next >= 0) {
                EXPECT_EQ(fam.husband == i ? c.families[next].prevHusbandFamily : c.families[next].prevWifeFamily, f);
            }
            f = next;
        }
        EXPECT_EQ(n, m.marriages) << "member " << i;
    }
    for (int f = 0; f < c.familyCount; ++f) EXPECT_GE(c.families[f].childCount, 1) << "family " << f;
    // Connected: every member is reached from member 0 through parents, children, spouses.
    std::vector<bool> seen(static_cast<size_t>(c.memberCount));
    std::vector<int> todo{0};
    seen[0] = true;
    while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        auto visit = [&](int j) {
            if (j >= 0 && !seen[static_cast<size_t>(j)]) seen[static_cast<size_t>(j)] = true, todo.push_back(j);
        };
        visit(c.members[i].father);
        visit(c.members[i].mother);
        for (int f = 0; f < c.familyCount; ++f) {
            const CanvasFamily& fam = c.families[f];
            if (fam.husband != i && fam.wife != i) continue;
            visit(fam.husband);
            visit(fam.wife);
            for (int k = fam.firstChild, g = 0; k >= 0 && g < 60; k = c.members[k].nextSib, ++g) visit(k);
        }
    }
    for (int i = 0; i < c.memberCount; ++i) EXPECT_TRUE(seen[static_cast<size_t>(i)]) << "member " << i << " cut off";
}

// Every field of every member and family.
std::vector<int> Fields(const CPedigreeCanvas& c) {
    std::vector<int> v{c.memberCount, c.familyCount};
    for (int i = 0; i < c.memberCount; ++i) {
        const CanvasMember& m = c.members[i];
        v.insert(v.end(), {m.id, m.sex, m.mother, m.father, m.marriages, m.childOf, m.firstFamily, m.prevSib,
                           m.nextSib, m.col, m.gen});
    }
    for (int f = 0; f < c.familyCount; ++f) {
        const CanvasFamily& m = c.families[f];
        v.insert(v.end(), {m.wife, m.husband, m.childCount, m.firstChild, m.prevHusbandFamily, m.nextHusbandFamily,
                           m.prevWifeFamily, m.nextWifeFamily, m.col, m.gen});
    }
    return v;
}

using Build = std::function<void(CPedigreeCanvas&)>;

}  // namespace

// The start family: father 0 (column 0), mother 1 (column 2), son 2 (column 1 below), node 0.
TEST(PedCanvasEdit, DeletionRules) {
    const struct {
        const char* name;
        Build setup;
        int kind, index;       // the selection deleted
        const char* text;      // the refusal, or null when the deletion is made
        const char* caption;   // "vesku1": no caption of its own (the program's title shows)
        int members = 0, families = 0;  // after a deletion
    } cases[] = {
        {"member 0, the only family", [](CPedigreeCanvas&) {}, 0, 0, "This is the last Family!", "ORV"},
        {"family 0, the only family", [](CPedigreeCanvas&) {}, 1, 0, "This is the last Family!", "vesku1"},
        {"only child, the only family", [](CPedigreeCanvas&) {}, 0, 2, "This is the last Family!", "ORV"},
        {"member 0, the son married", [](CPedigreeCanvas& c) { c.AddSpouse(2); }, 0, 0, nullptr, nullptr, 3, 1},
        {"family 0, the son married", [](CPedigreeCanvas& c) { c.AddSpouse(2); }, 1, 0, nullptr, nullptr, 3, 1},
        {"member with two spouses", [](CPedigreeCanvas& c) { c.AddSpouse(0); }, 0, 0,
         "This Member has more then one Spouse !", "ORV"},
        {"founder with two children", [](CPedigreeCanvas& c) { c.AddOffspring(0); }, 0, 0,
         "This Member has more then one Offspring !", "ORV"},
        {"family with two children", [](CPedigreeCanvas& c) { c.AddOffspring(0); }, 1, 0,
         "This Family has more then one Offspring !", "vesku1"},
        {"one of two sibs", [](CPedigreeCanvas& c) { c.AddOffspring(0); }, 0, 3, nullptr, nullptr, 3, 1},
        {"married son with parents", [](CPedigreeCanvas& c) { c.AddSpouse(2); }, 0, 2,
         "This Member has Spouse and Parents !", "ORV"},
        {"only child, no founder parent (member)",
         [](CPedigreeCanvas& c) {
             c.AddParents(0);
             c.AddParents(1);
         },
         0, 2, "Both parents are not Founders !", "ORV"},
        {"no founder parent (family)",
         [](CPedigreeCanvas& c) {
             c.AddParents(0);
             c.AddParents(1);
         },
         1, 0, "Both parents are not Founders !", "vesku1"},
        {"one founder, the child married",
         [](CPedigreeCanvas& c) {
             c.AddParents(0);
             c.AddSpouse(2);
         },
         1, 0, "Offspring is married !", "vesku1"},
        {"one founder, the child unmarried", [](CPedigreeCanvas& c) { c.AddParents(0); }, 1, 0, nullptr, nullptr, 3, 1},
        {"only child of a founder mother (member)", [](CPedigreeCanvas& c) { c.AddParents(0); }, 0, 2, nullptr,
         nullptr, 3, 1},
        {"one founder with a second marriage",
         [](CPedigreeCanvas& c) {
             c.AddParents(0);
             c.AddSpouse(1);
         },
         1, 0, "This Member has more then one Spouse !", "vesku1"},
        {"both founders with two marriages",
         [](CPedigreeCanvas& c) {
             c.AddSpouse(0);
             c.AddSpouse(1);
         },
         1, 0, "Both parents are more then one Spouse !", "vesku1"},
        // The father has this marriage only: he and the unmarried son go; the mother keeps
        // her second family.
        {"founders of one and two marriages", [](CPedigreeCanvas& c) { c.AddSpouse(1); }, 1, 0, nullptr, nullptr, 3,
         1},
        {"married founder of one marriage, the spouse married twice", [](CPedigreeCanvas& c) { c.AddSpouse(1); }, 0,
         0, nullptr, nullptr, 3, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CPedigreeCanvas c;
        c.SetClientSize(600, 400);
        k.setup(c);
        ExpectWhole(c, "before");
        const std::vector<int> before = Fields(c);
        MessageBoxRecorder boxes;
        k.kind == 0 ? c.SelectMember(k.index) : c.SelectFamily(k.index);
        const bool done = c.DeleteSelected();
        const auto shown = boxes.Boxes();
        if (k.text != nullptr) {
            EXPECT_FALSE(done);
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, k.text);
            EXPECT_EQ(shown[0].caption, k.caption);
            EXPECT_EQ(Fields(c), before);
        } else {
            EXPECT_TRUE(done);
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(c.memberCount, k.members);
            EXPECT_EQ(c.familyCount, k.families);
            EXPECT_EQ(c.selIndex, -1);
            ExpectWhole(c, "after");
        }
    }
}

// Deleting the family that AddParents made (its child the only child of two founders of one
// marriage each) gives back the canvas as it was, the child a founder again.
TEST(PedCanvasEdit, DeletingNewParentsUndoesAddParents) {
    const struct {
        const char* name;
        Build setup;
        int member;  // who gets parents
    } cases[] = {
        {"the start father", [](CPedigreeCanvas&) {}, 0},
        {"the start mother", [](CPedigreeCanvas&) {}, 1},
        {"a married-in wife", [](CPedigreeCanvas& c) { c.AddSpouse(2); }, 3},
        {"a second husband", [](CPedigreeCanvas& c) { c.AddSpouse(1); }, 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CPedigreeCanvas c;
        k.setup(c);
        const std::vector<int> before = Fields(c);
        ASSERT_TRUE(c.AddParents(k.member));
        const int family = c.familyCount - 1;
        EXPECT_EQ(c.members[k.member].childOf, family);
        c.SelectFamily(family);
        MessageBoxRecorder boxes;
        ASSERT_TRUE(c.DeleteSelected());
        EXPECT_EQ(Fields(c), before);
    }
}

// Worked by hand from the start family (father 0 at column 0, node at 1, mother at 2, son
// at column 1 below).
TEST(PedCanvasEdit, SpousesRotateAndSelectionsMove) {
    {
        CPedigreeCanvas c;
        c.SelectFamily(0);
        EXPECT_TRUE(c.RotateSpouses());
        EXPECT_EQ((std::vector<int>{c.members[0].col, c.members[1].col, c.families[0].col}),
                  (std::vector<int>{2, 0, 1}));
        ExpectWhole(c, "rotated");
        c.AddSpouse(0);  // a second wife: the father is married twice, nothing rotates
        c.SelectFamily(0);
        const std::vector<int> before = Fields(c);
        EXPECT_FALSE(c.RotateSpouses());
        EXPECT_EQ(Fields(c), before);
    }
    {
        // The node released over column 3 moves by two with both parents (one marriage
        // each): father 2, node 3, mother 4; column 0 is then empty and closes up.
        CPedigreeCanvas c;
        CanvasLeftDown(c, 1, 0);
        EXPECT_EQ(c.selKind, 1);
        EXPECT_EQ(c.selIndex, 0);
        EXPECT_TRUE(CanvasLeftUp(c, 3));
        EXPECT_EQ((std::vector<int>{c.members[0].col, c.families[0].col, c.members[1].col, c.members[2].col}),
                  (std::vector<int>{1, 2, 3, 0}));
        ExpectWhole(c, "node moved");
    }
    {
        // A node moves without a parent of two marriages: the father (two wives) stays.
        // Layout: father 0, node 1, second wife 2, node 3 (first family), mother 4.
        CPedigreeCanvas c;
        c.AddSpouse(0);
        ASSERT_EQ((std::vector<int>{c.members[0].col, c.families[1].col, c.members[3].col, c.families[0].col,
                                    c.members[1].col}),
                  (std::vector<int>{0, 1, 2, 3, 4}));
        // The second family's node (with its wife) to column 0 would put it left of the
        // father, who stays: refused.
        c.SelectFamily(1);
        const std::vector<int> before = Fields(c);
        EXPECT_FALSE(c.MoveSelection(0));
        EXPECT_EQ(Fields(c), before);
        // The father of two marriages to column 5 would pass both his nodes: refused.
        c.SelectMember(0);
        EXPECT_FALSE(c.MoveSelection(5));
        EXPECT_EQ(Fields(c), before);
        // A member of one marriage moves only with its node.
        c.SelectMember(1);
        EXPECT_FALSE(c.MoveSelection(7));
        EXPECT_EQ(Fields(c), before);
    }
    {
        // An unmarried member moves to the column: the second son (column 0) to column 2.
        CPedigreeCanvas c;
        c.AddOffspring(0);
        ASSERT_EQ((std::vector<int>{c.members[3].col, c.members[2].col}), (std::vector<int>{0, 1}));
        c.SelectMember(3);
        EXPECT_TRUE(c.MoveSelection(2));
        EXPECT_EQ((std::vector<int>{c.members[3].col, c.members[2].col}), (std::vector<int>{2, 1}));
        ExpectWhole(c, "member moved");
        // Onto an occupied cell: the others make way to the right, the order stays.
        EXPECT_TRUE(c.MoveSelection(1));
        EXPECT_EQ((std::vector<int>{c.members[3].col, c.members[2].col}), (std::vector<int>{1, 2}));
        ExpectWhole(c, "member moved onto another");
    }
}

TEST(PedCanvasEdit, MouseGrammar) {
    MessageBoxRecorder boxes;
    CPedigreeCanvas c;
    // A left press on an empty cell selects nothing.
    CanvasLeftDown(c, 0, 1);
    EXPECT_EQ(c.selIndex, -1);
    // A double click on the node adds a son; its release moves nothing.
    CanvasLeftDown(c, 1, 0);
    EXPECT_FALSE(CanvasLeftUp(c, 1));
    CanvasLeftDoubleClick(c, 1, 0);
    EXPECT_EQ(c.memberCount, 4);
    EXPECT_EQ(c.members[3].childOf, 0);
    const std::vector<int> afterSon = Fields(c);
    EXPECT_FALSE(CanvasLeftUp(c, 3));
    EXPECT_EQ(Fields(c), afterSon);
    // A double click on a member adds a spouse (and their son).
    CanvasLeftDoubleClick(c, c.members[2].col, c.members[2].gen);
    EXPECT_EQ(c.memberCount, 6);
    EXPECT_EQ(c.families[1].husband, 2);
    CanvasLeftUp(c, 0);
    // A right click on an unmarried member toggles the sex; on a married one, nothing
    // happens to the sex (Change Sex is for the unmarried).
    const int son = 3;
    CanvasRightDown(c, c.members[son].col, c.members[son].gen, false);
    EXPECT_EQ(c.members[son].sex, 2);
    c.SelectMember(0);
    c.OnChangeSex();
    EXPECT_EQ(c.members[0].sex, 1);
    // A right click on a married member without parents adds them: the new family is then
    // selected and, as after every right click, its spouses rotate.
    CanvasRightDown(c, c.members[0].col, c.members[0].gen, false);
    ASSERT_EQ(c.familyCount, 3);
    EXPECT_EQ(c.members[0].childOf, 2);
    EXPECT_GT(c.members[c.families[2].husband].col, c.members[c.families[2].wife].col);
    ExpectWhole(c, "parents by the mouse");
    // Shift + right click deletes: the new parents go again.
    const CanvasFamily& fam = c.families[2];
    CanvasRightDown(c, fam.col, fam.gen, true);
    EXPECT_EQ(c.familyCount, 2);
    EXPECT_EQ(c.members[0].childOf, -1);
    EXPECT_TRUE(boxes.Boxes().empty());
    // A right double click adopts the client area's cell size.
    c.SetClientSize(500, 300);
    CanvasRightDoubleClick(c);
    int grid[2];
    c.GetGridSize(grid);
    EXPECT_EQ((std::vector<int>{c.cellWidth, c.cellHeight}), (std::vector<int>{500 / (grid[0] + 1), 300 / (grid[1] + 1)}));
}

// The editor's additions stop where the pedigree builder would refuse the drawing: the 16th
// child of a family, and a family beyond the 15th (by a spouse or by parents), are refused
// with the canvas's box and change nothing; one short of each is drawn.
TEST(PedCanvasEdit, EditorRefusesWhatTheBuilderRefuses) {
    const struct {
        const char* name;
        int children;  // of family 0 before the call (-1: grown by marriages instead)
        int families;  // grown to by a chain of marriages
        int op;        // 0 offspring, 1 spouse, 2 parents
        bool accepted;
    } cases[] = {
        {"15th child", 14, 1, 0, true},
        {"16th child", 15, 1, 0, false},
        {"spouse at 14 families", -1, 14, 1, true},
        {"spouse at 15 families", -1, 15, 1, false},
        {"parents at 14 families", -1, 14, 2, true},
        {"parents at 15 families", -1, 15, 2, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CPedigreeCanvas c;
        while (k.children > 0 && c.families[0].childCount < k.children) ASSERT_TRUE(c.AddOffspring(0));
        while (c.familyCount < k.families) ASSERT_TRUE(c.AddSpouse(c.memberCount - 1));
        ASSERT_EQ(c.familyCount, k.families);
        const Snapshot before(c);
        MessageBoxRecorder boxes;
        bool done = false;
        switch (k.op) {
            case 0: done = EditorAddOffspring(c, 0); break;
            case 1: done = EditorAddSpouse(c, 0); break;
            default: done = EditorAddParents(c, 0); break;  // member 0 is a married founder
        }
        EXPECT_EQ(done, k.accepted);
        if (k.accepted) {
            EXPECT_EQ(c.memberCount, before.members + (k.op == 0 ? 1 : 2));
            EXPECT_TRUE(boxes.Boxes().empty());
            ExpectSound(c, k.name);
        } else {
            EXPECT_TRUE(Snapshot(c) == before);
            ASSERT_EQ(boxes.Boxes().size(), 1u);
            EXPECT_EQ(boxes.Boxes()[0].text, "Too many members !");
            EXPECT_EQ(boxes.Boxes()[0].caption, "ORV");
        }
    }
    // The mouse takes the same way: a double click on a family of 15 children adds none.
    CPedigreeCanvas c;
    while (c.families[0].childCount < 15) ASSERT_TRUE(c.AddOffspring(0));
    MessageBoxRecorder boxes;
    CanvasLeftDoubleClick(c, c.families[0].col, c.families[0].gen);
    EXPECT_EQ(c.families[0].childCount, 15);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Too many members !"});
}

TEST(PedCanvasEdit, AddWritesNumberedPedigrees) {
    // Start family with a daughter: father "1", mother "2", son "3", daughter "4".
    CPedigreeCanvas c;
    c.AddOffspring(0);
    c.SelectMember(3);
    c.OnChangeSex();
    std::vector<std::unique_ptr<CObInd>> out;
    EXPECT_EQ(AppendCanvasPedigrees(c, 0, 2, out), 2);
    EXPECT_EQ(AppendCanvasPedigrees(c, 2, 3, out), 3);
    EXPECT_EQ(AppendCanvasPedigrees(c, 5, 0, out), 0);
    ASSERT_EQ(out.size(), 20u);
    const struct {
        const char *code, *father, *mother;
        int sex, fatherNo, motherNo;
    } want[] = {{"1", "0", "0", 1, 0, 0}, {"2", "0", "0", 2, 0, 0}, {"3", "1", "2", 1, 1, 2}, {"4", "1", "2", 2, 1, 2}};
    for (size_t k = 0; k < out.size(); ++k) {
        SCOPED_TRACE(k);
        const CObInd& ind = *out[k];
        const int p = static_cast<int>(k / 4) + 1;
        const auto& w = want[k % 4];
        EXPECT_EQ(ind.GetPedigreeCode(), std::to_string(p));
        EXPECT_EQ(ind.GetPedigreeNumber(), p);
        EXPECT_EQ(ind.GetMemberNumber(), static_cast<int>(k % 4) + 1);
        EXPECT_EQ(ind.GetIndividualCode(), w.code);
        EXPECT_EQ(ind.GetFatherCode(), w.father);
        EXPECT_EQ(ind.GetMotherCode(), w.mother);
        EXPECT_EQ(ind.GetSex(), w.sex);
        EXPECT_EQ(ind.GetProband(), 2);
        EXPECT_EQ(ind.GetFatherNumber(), w.fatherNo);
        EXPECT_EQ(ind.GetMotherNumber(), w.motherNo);
    }
}

// Ten thousand edits drawn from a seeded stream, the mouse's and the buttons', each followed
// by the full check.
TEST(PedCanvasEdit, RandomEditsKeepTheLayoutSound) {
    MessageBoxRecorder boxes;
    std::mt19937 rng(4290111);
    CPedigreeCanvas c;
    c.SetClientSize(640, 480);
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    std::map<std::string, int> made;
    for (int step = 0; step < 10000; ++step) {
        int grid[2];
        c.GetGridSize(grid);
        const int col = pick(grid[0] + 3) - 1, gen = pick(grid[1] + 2);
        const int members = c.memberCount;
        const std::vector<int> before = Fields(c);
        std::string op;
        switch (pick(12)) {
            case 0: op = "offspring", c.AddOffspring(pick(c.familyCount)); break;
            case 1: op = "spouse", c.AddSpouse(pick(c.memberCount)); break;
            case 2: op = "parents", c.AddParents(pick(c.memberCount)); break;
            case 3: op = "sex", c.SelectMember(pick(c.memberCount)), c.OnChangeSex(); break;
            case 4: op = "rotate", c.SelectFamily(pick(c.familyCount)), c.RotateSpouses(); break;
            case 5: case 6:
                op = "delete";
                pick(2) ? c.SelectMember(pick(c.memberCount)) : c.SelectFamily(pick(c.familyCount));
                c.DeleteSelected();
                break;
            case 7: case 8:
                op = "move";
                pick(2) ? c.SelectMember(pick(c.memberCount)) : c.SelectFamily(pick(c.familyCount));
                c.MoveSelection(col);
                break;
            case 9: op = "left", CanvasLeftDown(c, col, gen), CanvasLeftUp(c, pick(grid[0] + 3) - 1); break;
            case 10: op = "double", CanvasLeftDoubleClick(c, col, gen), CanvasLeftUp(c, col); break;
            default: op = "right", CanvasRightDown(c, col, gen, pick(2) == 0); break;
        }
        if (Fields(c) != before) ++made[op];
        if (c.memberCount < members) ++made["shrunk"];
        ExpectWhole(c, "step " + std::to_string(step) + " " + op);
        if (HasFailure()) break;
        // Start again now and then, so that both small and full canvases are edited.
        if (pick(400) == 0) c.ResetToNuclearFamily();
    }
    // The sequence reached every kind of change.
    for (const char* op : {"offspring", "spouse", "parents", "sex", "rotate", "delete", "move", "left", "double",
                           "right", "shrunk"})
        EXPECT_GT(made[op], 20) << op;
}
