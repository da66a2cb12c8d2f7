#include "serial/pedigree_canvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/msgbox.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "tests/serial/canvas_checks.h"
#include "tests/common/test_files.h"

using namespace orv;
using namespace orv_canvastest;

TEST(PedigreeCanvas, ResetFamily) {
    CPedigreeCanvas c;
    c.AddSpouse(2);
    c.ResetToNuclearFamily();
    ASSERT_EQ(c.memberCount, 3);
    ASSERT_EQ(c.familyCount, 1);
    const struct {
        int sex, col, gen, father, mother, marriages, childOf;
    } want[] = {{1, 0, 0, -1, -1, 1, -1}, {2, 2, 0, -1, -1, 1, -1}, {1, 1, 1, 0, 1, 0, 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CanvasMember& m = c.members[i];
        EXPECT_EQ((std::vector<int>{m.sex, m.col, m.gen, m.father, m.mother, m.marriages, m.childOf}),
                  (std::vector<int>{want[i].sex, want[i].col, want[i].gen, want[i].father, want[i].mother,
                                    want[i].marriages, want[i].childOf}));
    }
    const CanvasFamily& f = c.families[0];
    EXPECT_EQ((std::vector<int>{f.husband, f.wife, f.firstChild, f.childCount, f.col, f.gen}),
              (std::vector<int>{0, 1, 2, 1, 1, 0}));
    EXPECT_EQ(c.selIndex, -1);
    int grid[2], extent[2];
    c.GetGridSize(grid);
    c.GetFamilyExtent(0, extent);
    EXPECT_EQ((std::vector<int>{grid[0], grid[1], extent[0], extent[1]}), (std::vector<int>{2, 1, 1, 1}));
    ExpectSound(c, "reset");
}

TEST(PedCanvasEdit, LimitsRefuseWithTheBoxAndChangeNothing) {
    const struct {
        const char* name;
        int members, families;  // grown to before the call
        int op;                 // 0 offspring, 1 spouse, 2 parents
        bool accepted;
    } cases[] = {
        {"40th member at 39", 39, 0, 0, true},
        {"offspring at 40", 40, 0, 0, false},
        {"spouse at 39 members", 39, 0, 1, false},
        {"spouse at 38 members", 38, 0, 1, true},
        {"spouse at 30 families", 5, 30, 1, false},
        {"parents at 39", 39, 0, 2, false},
        {"parents at 38", 38, 0, 2, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CPedigreeCanvas c;
        ASSERT_NO_FATAL_FAILURE(GrowTo(c, k.members));
        ASSERT_EQ(c.memberCount, k.members);
        if (k.families == 30) {
            // Thirty families need more members than the member limit lets in; stand-ins
            // fill the family table to test the family limit on its own.
            for (int f = c.familyCount; f < 30; ++f) c.families[f] = c.families[0];
            c.familyCount = 30;
        }
        const int before = c.memberCount;
        const Snapshot snap(c);
        // The member for spouse and parents: member 0's line has no parents in this growth.
        const int founder = 0;
        MessageBoxRecorder boxes;
        bool done = false;
        switch (k.op) {
            case 0: done = c.AddOffspring(0); break;
            case 1: done = c.AddSpouse(founder); break;
            default: done = c.AddParents(founder); break;
        }
        EXPECT_EQ(done, k.accepted);
        if (k.accepted) {
            EXPECT_EQ(c.memberCount, before + (k.op == 0 ? 1 : 2));
            EXPECT_TRUE(boxes.Boxes().empty());
            ExpectSound(c, k.name);
        } else {
            EXPECT_TRUE(Snapshot(c) == snap);
            const auto shown = boxes.Boxes();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, "Too many members !");
            EXPECT_EQ(shown[0].caption, "ORV");
        }
    }
}

TEST(PedigreeCanvas, SexChangesOnlyWithoutMarriage) {
    CPedigreeCanvas c;
    c.SelectMember(2);
    c.OnChangeSex();
    EXPECT_EQ(c.members[2].sex, 2);
    c.OnChangeSex();
    EXPECT_EQ(c.members[2].sex, 1);
    for (int married : {0, 1}) {
        c.SelectMember(married);
        const int sex = c.members[married].sex;
        c.OnChangeSex();
        EXPECT_EQ(c.members[married].sex, sex);
    }
    c.SelectFamily(0);  // a family selected: nothing
    c.OnChangeSex();
    EXPECT_EQ((std::vector<int>{c.members[0].sex, c.members[1].sex, c.members[2].sex}), (std::vector<int>{1, 2, 1}));
}

TEST(PedigreeCanvas, EditsPlaceNewMembers) {
    CPedigreeCanvas c;
    // A daughter marries: her husband comes to her left, their son under the new node.
    c.SelectMember(2);
    c.OnChangeSex();
    ASSERT_TRUE(c.AddSpouse(2));
    EXPECT_EQ(c.members[3].sex, 1);
    EXPECT_EQ(c.families[1].husband, 3);
    EXPECT_EQ(c.families[1].wife, 2);
    EXPECT_EQ(c.members[4].childOf, 1);
    EXPECT_EQ(c.members[4].gen, 2);
    EXPECT_EQ(c.selKind, 1);
    EXPECT_EQ(c.selIndex, 1);
    ExpectSound(c, "spouse of a daughter");
    // Parents above the new husband, in the top generation.
    ASSERT_TRUE(c.AddParents(3));
    EXPECT_EQ(c.members[3].childOf, 2);
    EXPECT_EQ((std::vector<int>{c.members[5].sex, c.members[5].gen, c.members[6].sex, c.members[6].gen}),
              (std::vector<int>{1, 0, 2, 0}));
    ExpectSound(c, "parents");
    // Parents above a member of the top generation: every generation moves down one.
    ASSERT_TRUE(c.AddParents(0));
    EXPECT_EQ((std::vector<int>{c.members[0].gen, c.members[4].gen, c.members[7].gen, c.families[0].gen}),
              (std::vector<int>{1, 3, 0, 1}));
    ExpectSound(c, "parents on top");
    EXPECT_FALSE(c.AddParents(3));  // has parents already
    EXPECT_FALSE(c.AddOffspring(4));
    EXPECT_FALSE(c.AddSpouse(-1));
    ASSERT_TRUE(c.AddOffspring(1));
    EXPECT_EQ(c.members[4].nextSib, 9);
    EXPECT_EQ(c.members[9].prevSib, 4);
    ExpectSound(c, "offspring");
}

TEST(PedigreeCanvas, CellSizeFromTheClientArea) {
    CPedigreeCanvas c;
    c.SetClientSize(300, 200);  // 3 columns, 2 generations
    c.SelectMember(1);
    c.ComputeCellSize(0);  // only shrinks: 30 x 40 stay
    EXPECT_EQ((std::vector<int>{c.cellWidth, c.cellHeight, c.selIndex}), (std::vector<int>{30, 40, 1}));
    c.ComputeCellSize(1);  // takes 100 x 100; symbols 35 and 20; selection cleared
    EXPECT_EQ((std::vector<int>{c.cellWidth, c.cellHeight, c.bigSymbol, c.smallSymbol, c.selIndex}),
              (std::vector<int>{100, 100, 35, 20, -1}));
    c.AddSpouse(1);  // a husband left of the mother: 5 columns, 300 / 5 = 60
    EXPECT_EQ((std::vector<int>{c.cellWidth, c.cellHeight, c.bigSymbol}), (std::vector<int>{60, 100, 21}));
}

// The sample window's replay of one pedigree's records, root first, as the canvas's
// editing calls; returns the member map (member number -> canvas index) or an empty map
// when the replay stopped early.
std::map<int, int> Replay(CPedigreeCanvas& c, const std::vector<std::vector<int>>& records,
                          const std::map<int, int>& sexOf) {
    std::map<int, int> map;
    c.ResetToNuclearFamily();
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        const int v = (*r)[1], f = (*r)[2], m = (*r)[3];
        int c1 = (*r)[4];
        const std::vector<int> children(r->begin() + 4, r->end());
        if (v > 0) {
            if (!map.count(v)) return {};
            const int s = map[v];
            c.SelectMember(s);
            if (v == f || v == m) {
                if (!c.AddSpouse(s)) return {};
            } else {
                if (c.members[s].marriages >= 1 && !c.AddParents(s)) return {};
                c1 = v;
            }
        }
        const int F = c.familyCount - 1;
        map[f] = c.families[F].husband;
        map[m] = c.families[F].wife;
        map[c1] = c.families[F].firstChild;
        if (sexOf.at(c1) == 2) {
            c.SelectMember(c.memberCount - 1);
            c.OnChangeSex();
        }
        for (int ch : children) {
            if (ch == c1) continue;
            if (!c.AddOffspring(F)) return {};
            map[ch] = c.memberCount - 1;
            if (sexOf.at(ch) == 2) {
                c.SelectMember(c.memberCount - 1);
                c.OnChangeSex();
            }
        }
    }
    return map;
}

std::string Dump(const std::vector<std::vector<int>>& records) {
    std::string s;
    for (const auto& r : records) {
        for (int v : r) s += std::to_string(v) + " ";
        s += "\n";
    }
    return s;
}

void ExpectReplayAgrees(const std::vector<std::vector<int>>& records, const std::map<int, int>& sexOf,
                        const std::string& where) {
    SCOPED_TRACE(where);
    CPedigreeCanvas c;
    const std::map<int, int> map = Replay(c, records, sexOf);
    ASSERT_FALSE(map.empty()) << Dump(records);
    ExpectSound(c, where);
    std::set<int> canvasMembers;
    for (auto& [number, index] : map) canvasMembers.insert(index);
    EXPECT_EQ(static_cast<int>(canvasMembers.size()), c.memberCount) << "a member mapped twice or left over";
    for (const auto& rec : records)
        for (size_t k = 4; k < rec.size(); ++k) {
            const CanvasMember& child = c.members[map.at(rec[k])];
            EXPECT_EQ(child.father, map.at(rec[2])) << "child " << rec[k];
            EXPECT_EQ(child.mother, map.at(rec[3])) << "child " << rec[k];
        }
    for (auto& [number, index] : map) {
        const int sex = sexOf.at(number);
        if (sex == 1 || sex == 2) {
            EXPECT_EQ(c.members[index].sex, sex) << "member " << number;
        }
    }
}

TEST(PedigreeCanvas, ReplayOfTheExampleSample) {
    MessageBoxRecorder boxes;
    CVesku1Doc doc;
    const std::string path = orv_test::ExampleCopy("example.smp");
    ASSERT_TRUE(doc.OnOpenDocument(path)) << path;
    ASSERT_TRUE(doc.Work_Array);
    const CWorkArrays& wa = *doc.Work_Array;
    ASSERT_GT(wa.m_nPedigrees, 0);
    for (int p = 0; p < wa.m_nPedigrees; ++p) {
        std::vector<std::vector<int>> records;
        for (int at = wa.icvl[p + 1]; at < wa.icvl[p + 2]; at += wa.ncv[at] + 2)
            records.emplace_back(wa.ncv.begin() + at, wa.ncv.begin() + at + wa.ncv[at] + 2);
        std::map<int, int> sexOf;
        const int base = wa.ins[p + 1];
        for (int row = base; row < wa.ins[p + 2]; ++row) sexOf[row - base + 1] = doc.indList[row]->GetSex();
        ExpectReplayAgrees(records, sexOf, "pedigree " + std::to_string(p));
    }
}

// Random pedigrees of up to 30 members, written as records root first in the order the
// sample's peeling would list them (last record the root, each earlier one joined to a
// later one through its pivot).
TEST(PedigreeCanvas, ReplayOfRandomPedigrees) {
    std::mt19937 rng(20261213);
    for (int trial = 0; trial < 200; ++trial) {
        // Built outward from a root family; each new family joins an existing member.
        std::vector<std::vector<int>> built;  // in the order of joining: root first
        std::map<int, int> sexOf;
        std::map<int, int> parentOf;  // member -> families as a parent
        std::set<int> isChild;
        int next = 1;
        auto member = [&](int sex) { sexOf[next] = sex; return next++; };
        auto sex = [&] { return std::uniform_int_distribution<int>(1, 2)(rng); };
        {
            const int f = member(1), m = member(2);
            std::vector<int> rec{0, -f, f, m};
            const int n = std::uniform_int_distribution<int>(1, 3)(rng);
            for (int i = 0; i < n; ++i) rec.push_back(member(sex()));
            rec[0] = static_cast<int>(rec.size()) - 2;
            for (size_t k = 4; k < rec.size(); ++k) isChild.insert(rec[k]);
            ++parentOf[f], ++parentOf[m];
            built.push_back(rec);
        }
        const int target = std::uniform_int_distribution<int>(3, 30)(rng);
        while (next - 1 < target - 2) {
            const int pivot = std::uniform_int_distribution<int>(1, next - 1)(rng);
            const int n = std::uniform_int_distribution<int>(1, std::min(3, target - (next - 1) - 1))(rng);
            std::vector<int> rec{0, pivot, 0, 0};
            const bool married = parentOf.count(pivot) > 0;
            if (!isChild.count(pivot) && married && std::uniform_int_distribution<int>(0, 1)(rng) == 0) {
                // Parents of a married-in member (one without parents): the pivot is a child.
                rec[2] = member(1);
                rec[3] = member(2);
                rec.push_back(pivot);
                for (int i = 1; i < n; ++i) rec.push_back(member(sex()));
            } else {
                // A new marriage of the pivot.
                const int partner = member(sexOf[pivot] == 2 ? 1 : 2);
                rec[2] = sexOf[pivot] == 2 ? partner : pivot;
                rec[3] = sexOf[pivot] == 2 ? pivot : partner;
                for (int i = 0; i < n; ++i) rec.push_back(member(sex()));
            }
            rec[0] = static_cast<int>(rec.size()) - 2;
            for (size_t k = 4; k < rec.size(); ++k) isChild.insert(rec[k]);
            ++parentOf[rec[2]], ++parentOf[rec[3]];
            built.push_back(rec);
        }
        // The replay walks from the last record to the first: the root goes last.
        std::vector<std::vector<int>> records(built.rbegin(), built.rend());
        ExpectReplayAgrees(records, sexOf, "trial " + std::to_string(trial));
        if (HasFatalFailure() || HasNonfatalFailure()) break;
    }
}
