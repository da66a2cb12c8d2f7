// Checks of a pedigree canvas that the canvas tests share: the layout rules and the links
// that must agree, a picture of the cells, and a growth to a given member count.
#pragma once
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "serial/pedigree_canvas.h"

namespace orv_canvastest {

using orv::CanvasFamily;
using orv::CanvasMember;
using orv::CPedigreeCanvas;


// The rules every layout keeps, and the links that must agree with each other.
inline void ExpectSound(const CPedigreeCanvas& c, const std::string& where) {
    SCOPED_TRACE(where);
    std::set<std::pair<int, int>> cells;
    for (int i = 0; i < c.memberCount; ++i) {
        const CanvasMember& m = c.members[i];
        EXPECT_GE(m.col, 0);
        EXPECT_GE(m.gen, 0);
        EXPECT_TRUE(cells.insert({m.col, m.gen}).second) << "member " << i << " shares a cell";
        EXPECT_TRUE(m.sex == 1 || m.sex == 2);
        int marriages = 0;
        for (int f = 0; f < c.familyCount; ++f)
            if (c.families[f].husband == i || c.families[f].wife == i) ++marriages;
        EXPECT_EQ(m.marriages, marriages) << "member " << i;
        if (m.childOf >= 0) {
            const CanvasFamily& f = c.families[m.childOf];
            EXPECT_EQ(m.father, f.husband);
            EXPECT_EQ(m.mother, f.wife);
            EXPECT_EQ(m.gen, f.gen + 1) << "member " << i << " not one below its family";
        } else {
            EXPECT_EQ(m.father, -1);
            EXPECT_EQ(m.mother, -1);
        }
    }
    for (int f = 0; f < c.familyCount; ++f) {
        const CanvasFamily& fam = c.families[f];
        EXPECT_TRUE(cells.insert({fam.col, fam.gen}).second) << "family " << f << " shares a cell";
        const CanvasMember& h = c.members[fam.husband];
        const CanvasMember& w = c.members[fam.wife];
        EXPECT_EQ(h.sex, 1);
        EXPECT_EQ(w.sex, 2);
        EXPECT_EQ(h.gen, fam.gen);
        EXPECT_EQ(w.gen, fam.gen);
        EXPECT_TRUE((h.col < fam.col && fam.col < w.col) || (w.col < fam.col && fam.col < h.col))
            << "family " << f << " not between its parents";
        int children = 0;
        for (int k = fam.firstChild; k >= 0 && children <= c.memberCount; k = c.members[k].nextSib) {
            EXPECT_EQ(c.members[k].childOf, f);
            ++children;
        }
        EXPECT_EQ(children, fam.childCount);
        int extent[2];
        c.GetFamilyExtent(f, extent);
        EXPECT_LE(extent[0], fam.col);
        EXPECT_GE(extent[1], fam.col);
    }
    // Every column in use (the layout is closed up).
    int grid[2];
    c.GetGridSize(grid);
    std::set<int> cols;
    for (auto& [col, gen] : cells) cols.insert(col);
    EXPECT_EQ(static_cast<int>(cols.size()), grid[0] + 1);
}

struct Snapshot {
    int members, families;
    std::vector<std::pair<int, int>> cells;
    explicit Snapshot(const CPedigreeCanvas& c) : members(c.memberCount), families(c.familyCount) {
        for (int i = 0; i < c.memberCount; ++i) cells.push_back({c.members[i].col, c.members[i].gen});
        for (int f = 0; f < c.familyCount; ++f) cells.push_back({c.families[f].col, c.families[f].gen});
    }
    bool operator==(const Snapshot&) const = default;
};

// Grows the canvas by spouses of the youngest member until it holds `members` members
// (even counts by one offspring more).
inline void GrowTo(CPedigreeCanvas& c, int members) {
    while (c.memberCount + 2 <= members && c.familyCount < CPedigreeCanvas::kMaxFamilies)
        ASSERT_TRUE(c.AddSpouse(c.memberCount - 1));
    while (c.memberCount < members) ASSERT_TRUE(c.AddOffspring(0));
}


}  // namespace orv_canvastest
