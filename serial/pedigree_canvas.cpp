/*
 * Keeps one pedigree as fixed arrays of member and family records, linked by index: each family
 * has a sibling chain of children, and each parent has a chain of families, one through the
 * husband links and one through the wife links. Additions first shift the cells of one generation
 * right to open room, then create records through NewMember, NewFamily and AddChild. Deletions
 * flag records and hand them to Remove, which unlinks, compacts and renumbers them and closes the
 * freed cells up. Most edits end in AfterEdit, which drops unused columns and lets the cell size
 * shrink to fit. selKind and selIndex hold the selection that the editing calls act on.
 */
#include "serial/pedigree_canvas.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/core/msgbox.h"

namespace orv {

// Every canvas starts as the three-member nuclear family, so members 0 to 2 and family 0 exist
// right after construction.
CPedigreeCanvas::CPedigreeCanvas() { ResetToNuclearFamily(); }

void CPedigreeCanvas::ResetToNuclearFamily() {
    // All kRecords slots are cleared, not only the used ones, so no link from an earlier pedigree
    // survives in a slot that is reused later.
    for (auto& m : members) m = CanvasMember{};
    for (auto& f : families) f = CanvasFamily{};
    memberCount = 0;
    familyCount = 0;
    // Father at column 0 and mother at column 2 leave column 1 of generation 0 for the family
    // node, strictly between the spouses.
    const int father = NewMember(1, 0, 0);
    const int mother = NewMember(2, 2, 0);
    const int family = NewFamily(father, mother, 1, 0);
    AddChild(family, NewMember(1, 1, 1));
    // The old selection indexed the previous pedigree, so it is dropped.
    selKind = 0;
    selIndex = -1;
}

// Precondition: memberCount is below kRecords; the Add methods check their limits before calling.
// The new index is also stored as the member's id.
int CPedigreeCanvas::NewMember(int sex, int col, int gen) {
    const int i = memberCount++;
    members[i] = CanvasMember{};
    members[i].id = i;
    members[i].sex = sex;
    members[i].col = col;
    members[i].gen = gen;
    return i;
}

int CPedigreeCanvas::NewFamily(int husband, int wife, int col, int gen) {
    const int f = familyCount++;
    CanvasFamily& fam = families[f];
    fam = CanvasFamily{};
    fam.husband = husband;
    fam.wife = wife;
    fam.col = col;
    fam.gen = gen;
    // Append to the husband's and the wife's chains of families.
    auto link = [&](int person, int CanvasFamily::*prev, int CanvasFamily::*next) {
        CanvasMember& p = members[person];
        ++p.marriages;
        if (p.firstFamily < 0) {
            p.firstFamily = f;
            return;
        }
        int last = p.firstFamily;
        // Walks to the last family in the person's chain; guard stops the walk after kRecords
        // steps even if the links form a cycle.
        for (int guard = 0; families[last].*next >= 0 && guard < kRecords; ++guard) last = families[last].*next;
        families[last].*next = f;
        // The new family links back to the old tail; its own next link is still -1 from the reset
        // above, which makes it the new tail.
        fam.*prev = last;
    };
    link(husband, &CanvasFamily::prevHusbandFamily, &CanvasFamily::nextHusbandFamily);
    link(wife, &CanvasFamily::prevWifeFamily, &CanvasFamily::nextWifeFamily);
    return f;
}

// Appends child at the end of the family's sibling chain and copies the parents from the family;
// the child's column and generation are left as they are, so callers place it first.
void CPedigreeCanvas::AddChild(int family, int child) {
    CanvasFamily& fam = families[family];
    CanvasMember& c = members[child];
    c.childOf = family;
    c.father = fam.husband;
    c.mother = fam.wife;
    // The child starts with no sibling links before being attached at the tail.
    c.prevSib = c.nextSib = -1;
    if (fam.firstChild < 0) {
        fam.firstChild = child;
    } else {
        int last = fam.firstChild;
        for (int guard = 0; members[last].nextSib >= 0 && guard < kRecords; ++guard) last = members[last].nextSib;
        members[last].nextSib = child;
        c.prevSib = last;
    }
    ++fam.childCount;
}

// Argument order is (gen, col), the reverse of HitTest's (col, gen). Family nodes occupy cells
// just as members do.
bool CPedigreeCanvas::CellIsFree(int gen, int col) const {
    for (int i = 0; i < memberCount; ++i)
        if (members[i].gen == gen && members[i].col == col) return false;
    for (int f = 0; f < familyCount; ++f)
        if (families[f].gen == gen && families[f].col == col) return false;
    return true;
}

// Only generation gen moves, so the left-to-right order inside every generation stays the same.
void CPedigreeCanvas::ShiftRight(int gen, int col, int n) {
    for (int i = 0; i < memberCount; ++i)
        if (members[i].gen == gen && members[i].col >= col) members[i].col += n;
    for (int f = 0; f < familyCount; ++f)
        if (families[f].gen == gen && families[f].col >= col) families[f].col += n;
}

// Repeats until a whole pass moves nothing, because jumping past one marriage can land inside
// another. Example: marriages spanning columns 0..4 and 2..6, col 1: the first gives col 5, the
// second gives col 7, the next pass changes nothing, so 7 is returned. A column equal to a
// marriage's left end counts as outside it.
int CPedigreeCanvas::OutsideMarriages(int gen, int col) const {
    for (bool moved = true; moved;) {
        moved = false;
        for (int f = 0; f < familyCount; ++f) {
            const CanvasFamily& fam = families[f];
            if (fam.gen != gen) continue;
            const int a = members[fam.husband].col, b = members[fam.wife].col;
            const int left = std::min(a, b), right = std::max(a, b);
            if (left < col && col <= right) {
                col = right + 1;
                moved = true;
            }
        }
    }
    return col;
}

// A column is empty only when no generation uses it.
void CPedigreeCanvas::CloseEmptyColumns() {
    int grid[2];
    GetGridSize(grid);
    // Scanning from the largest column down means each decrement moves only columns already
    // checked, so the columns still to be checked keep their numbers.
    for (int c = grid[0]; c >= 0; --c) {
        bool used = false;
        for (int i = 0; i < memberCount && !used; ++i) used = members[i].col == c;
        for (int f = 0; f < familyCount && !used; ++f) used = families[f].col == c;
        if (used) continue;
        for (int i = 0; i < memberCount; ++i)
            if (members[i].col > c) --members[i].col;
        for (int f = 0; f < familyCount; ++f)
            if (families[f].col > c) --families[f].col;
    }
}

void CPedigreeCanvas::AfterEdit() {
    CloseEmptyColumns();
    // With reset 0 the cell size can only shrink, so a larger grid still fits, while a smaller one
    // keeps its size until a reset.
    ComputeCellSize(0);
}

bool CPedigreeCanvas::Refuse() {
    // Returns false so that callers can return its result directly.
    MessageBox("Too many members !", kProgramCaption);
    return false;
}

bool CPedigreeCanvas::AddOffspring(int family) {
    if (family < 0 || family >= familyCount) return false;
    // The limit is checked before anything changes, so a refusal leaves the pedigree untouched.
    if (memberCount >= kMaxMembers) return Refuse();
    const CanvasFamily& fam = families[family];
    const int gen = fam.gen + 1;
    int col = fam.col;
    int first = -1;
    // col ends up one right of the rightmost child, or at the node's column when there are no
    // children; first is the leftmost child's column.
    for (int c = fam.firstChild, guard = 0; c >= 0 && guard < kRecords; c = members[c].nextSib, ++guard) {
        col = std::max(col, members[c].col + 1);
        first = first < 0 ? members[c].col : std::min(first, members[c].col);
    }
    // The sibship grows to the left while the cell before its first child is free, so that
    // it stays under its parents; otherwise right of its last child.
    if (first >= 1 && CellIsFree(gen, first - 1)) {
        // Example: the reset family has its node at column 1 and a son at column 1. The second
        // child finds column 0 free and goes there. The third has first 0, so it goes to column 2.
        // The fourth goes to column 3.
        col = first - 1;
    } else {
        // Opens the target cell: every cell of the child generation at or right of col moves one
        // right.
        ShiftRight(gen, col, 1);
    }
    AddChild(family, NewMember(1, col, gen));
    // The family stays selected, so repeated additions go to the same sibship.
    SelectFamily(family);
    AfterEdit();
    return true;
}

bool CPedigreeCanvas::AddSpouse(int member) {
    if (member < 0 || member >= memberCount) return false;
    // Needs two member slots (the spouse and their son) and one family slot.
    if (memberCount > kMaxMembers - 2 || familyCount >= kMaxFamilies) return Refuse();
    const int gen = members[member].gen;
    int family;
    if (members[member].sex == 2) {
        const int col = members[member].col;
        // Example: a wife at column 4. Cells from 4 move two right, which puts her at 6; the new
        // husband takes 4 and the node takes 5.
        ShiftRight(gen, col, 2);
        const int husband = NewMember(1, col, gen);
        family = NewFamily(husband, member, col + 1, gen);
    } else {
        // Example: a husband at column 4. Cells from 5 move two right; the node takes 5 and the
        // new wife takes 6.
        const int col = members[member].col + 1;
        ShiftRight(gen, col, 2);
        const int wife = NewMember(2, col + 1, gen);
        family = NewFamily(member, wife, col, gen);
    }
    const int col = families[family].col;
    // The son goes under the new node; the next generation opens that column first.
    ShiftRight(gen + 1, col, 1);
    AddChild(family, NewMember(1, col, gen + 1));
    SelectFamily(family);
    AfterEdit();
    return true;
}

bool CPedigreeCanvas::AddParents(int member) {
    // Only a member without parents can receive them; the member's own generation does not change
    // unless it is generation 0.
    if (member < 0 || member >= memberCount || members[member].childOf >= 0) return false;
    if (memberCount > kMaxMembers - 2 || familyCount > kMaxFamilies - 1) return Refuse();
    // There is no row above the top generation, so every member and node moves down one; all move
    // together, so no link changes.
    if (members[member].gen == 0) {
        for (int i = 0; i < memberCount; ++i) ++members[i].gen;
        for (int f = 0; f < familyCount; ++f) ++families[f].gen;
    }
    const int gen = members[member].gen - 1;
    // Example: the member is at column 3 and no marriage in the generation above spans column 2.
    // col is 2, cells from 2 move three right, the father takes 2, the node 3 and the mother 4.
    // The start column is clamped to 0.
    const int col = OutsideMarriages(gen, std::max(0, members[member].col - 1));
    ShiftRight(gen, col, 3);
    const int father = NewMember(1, col, gen);
    const int mother = NewMember(2, col + 2, gen);
    const int family = NewFamily(father, mother, col + 1, gen);
    AddChild(family, member);
    SelectFamily(family);
    AfterEdit();
    return true;
}

// Only a member who is a parent in no family changes sex; a parent's sex must keep matching its
// husband or wife slot.
void CPedigreeCanvas::OnChangeSex() {
    if (selKind != 0 || selIndex < 0 || selIndex >= memberCount) return;
    CanvasMember& m = members[selIndex];
    if (m.marriages == 0) m.sex = m.sex == 2 ? 1 : 2;
}

bool CPedigreeCanvas::RotateSpouses() {
    if (selKind != 1 || selIndex < 0 || selIndex >= familyCount) return false;
    const CanvasFamily& fam = families[selIndex];
    CanvasMember& h = members[fam.husband];
    CanvasMember& w = members[fam.wife];
    // A spouse with other marriages would be pulled away from the nodes of those families, so only
    // one-marriage couples swap.
    if (h.marriages != 1 || w.marriages != 1) return false;
    // Only the two spouse columns trade places, so the node stays strictly between them.
    std::swap(h.col, w.col);
    return true;
}

// Cells are unique, so at most one record matches; members are searched before family nodes.
bool CPedigreeCanvas::HitTest(int col, int gen, int& kind, int& index) const {
    for (int i = 0; i < memberCount; ++i)
        if (members[i].col == col && members[i].gen == gen) {
            kind = 0, index = i;
            return true;
        }
    for (int f = 0; f < familyCount; ++f)
        if (families[f].col == col && families[f].gen == gen) {
            kind = 1, index = f;
            return true;
        }
    return false;
}

bool CPedigreeCanvas::NodesBetweenSpouses() const {
    for (int f = 0; f < familyCount; ++f) {
        const CanvasFamily& fam = families[f];
        const CanvasMember& h = members[fam.husband];
        const CanvasMember& w = members[fam.wife];
        // Also fails when a spouse is not in the family's own generation.
        if (h.gen != fam.gen || w.gen != fam.gen) return false;
        const int left = std::min(h.col, w.col), right = std::max(h.col, w.col);
        if (!(left < fam.col && fam.col < right)) return false;
    }
    return true;
}

void CPedigreeCanvas::CloseEmptyGenerations() {
    int grid[2];
    GetGridSize(grid);
    // Same downward scan as for columns, so generations still to be checked keep their numbers.
    for (int g = grid[1]; g >= 0; --g) {
        bool used = false;
        for (int i = 0; i < memberCount && !used; ++i) used = members[i].gen == g;
        for (int f = 0; f < familyCount && !used; ++f) used = families[f].gen == g;
        if (used) continue;
        // No family lies in an empty generation, so no child hangs below it: the
        // generations under it move up without breaking a link.
        for (int i = 0; i < memberCount; ++i)
            if (members[i].gen > g) --members[i].gen;
        for (int f = 0; f < familyCount; ++f)
            if (families[f].gen > g) --families[f].gen;
    }
}

// Precondition: both flag arrays cover at least memberCount and familyCount entries. All links and
// indices are rewritten, so indices held by callers are invalid afterwards.
void CPedigreeCanvas::Remove(const bool* memberGone, const bool* familyGone) {
    // Positions are recorded before compaction, because the record indices change below.
    std::vector<std::pair<int, int>> freed;  // column, generation
    for (int i = 0; i < memberCount; ++i)
        if (memberGone[i]) freed.push_back({members[i].col, members[i].gen});
    for (int f = 0; f < familyCount; ++f)
        if (familyGone[f]) freed.push_back({families[f].col, families[f].gen});

    // Families that go leave the chains of their parents; their children who stay become
    // founders.
    for (int f = 0; f < familyCount; ++f) {
        if (!familyGone[f]) continue;
        CanvasFamily& fam = families[f];
        // Takes the family out of one parent's doubly linked chain; when it was first in the
        // chain, the parent's firstFamily moves to the next family.
        auto unlink = [&](int person, int CanvasFamily::*prev, int CanvasFamily::*next) {
            const int p = fam.*prev, n = fam.*next;
            if (p >= 0)
                families[p].*next = n;
            else
                members[person].firstFamily = n;
            if (n >= 0) families[n].*prev = p;
            --members[person].marriages;
        };
        unlink(fam.husband, &CanvasFamily::prevHusbandFamily, &CanvasFamily::nextHusbandFamily);
        unlink(fam.wife, &CanvasFamily::prevWifeFamily, &CanvasFamily::nextWifeFamily);
        // Children are collected first, because clearing their sibling links would end the walk
        // early.
        std::vector<int> children;
        for (int c = fam.firstChild, guard = 0; c >= 0 && guard < kRecords; c = members[c].nextSib, ++guard)
            children.push_back(c);
        for (int c : children) {
            CanvasMember& m = members[c];
            m.childOf = m.father = m.mother = m.prevSib = m.nextSib = -1;
        }
        fam.firstChild = -1;
        fam.childCount = 0;
    }
    // Members that go leave the sibships of families that stay.
    for (int i = 0; i < memberCount; ++i) {
        // A leaving member whose parental family also leaves already had childOf cleared by the
        // loop above, so it is skipped here.
        if (!memberGone[i] || members[i].childOf < 0) continue;
        CanvasMember& m = members[i];
        CanvasFamily& fam = families[m.childOf];
        if (m.prevSib >= 0)
            members[m.prevSib].nextSib = m.nextSib;
        else
            fam.firstChild = m.nextSib;
        if (m.nextSib >= 0) members[m.nextSib].prevSib = m.prevSib;
        --fam.childCount;
        m.childOf = m.father = m.mother = m.prevSib = m.nextSib = -1;
    }

    // Compaction: every index is renumbered.
    int memberMap[kRecords], familyMap[kRecords];
    int nm = 0, nf = 0;
    // Kept records get consecutive new indices in their old order; removed records map to -1.
    for (int i = 0; i < memberCount; ++i) memberMap[i] = memberGone[i] ? -1 : nm++;
    for (int f = 0; f < familyCount; ++f) familyMap[f] = familyGone[f] ? -1 : nf++;
    // A link to a removed record or to -1 maps to -1, so links to removed records are cut.
    auto M = [&](int i) { return i >= 0 && i < memberCount ? memberMap[i] : -1; };
    auto F = [&](int f) { return f >= 0 && f < familyCount ? familyMap[f] : -1; };
    // Each kept record moves to a slot at or below its old one, and the loop runs in ascending
    // order, so no record is overwritten before it is read.
    for (int i = 0; i < memberCount; ++i) {
        if (memberGone[i]) continue;
        CanvasMember m = members[i];
        m.id = memberMap[i];
        m.mother = M(m.mother);
        m.father = M(m.father);
        m.prevSib = M(m.prevSib);
        m.nextSib = M(m.nextSib);
        m.childOf = F(m.childOf);
        m.firstFamily = F(m.firstFamily);
        members[memberMap[i]] = std::move(m);
    }
    for (int f = 0; f < familyCount; ++f) {
        if (familyGone[f]) continue;
        CanvasFamily fam = families[f];
        fam.wife = M(fam.wife);
        fam.husband = M(fam.husband);
        fam.firstChild = M(fam.firstChild);
        fam.prevHusbandFamily = F(fam.prevHusbandFamily);
        fam.nextHusbandFamily = F(fam.nextHusbandFamily);
        fam.prevWifeFamily = F(fam.prevWifeFamily);
        fam.nextWifeFamily = F(fam.nextWifeFamily);
        families[familyMap[f]] = fam;
    }
    // The slots freed at the tail are reset so stale data does not reappear when they are reused.
    for (int i = nm; i < memberCount; ++i) members[i] = CanvasMember{};
    for (int f = nf; f < familyCount; ++f) families[f] = CanvasFamily{};
    memberCount = nm;
    familyCount = nf;

    // The freed cells close up inside their generation, rightmost first, so each one is
    // still free when its turn comes; the order within a generation never changes.
    std::sort(freed.begin(), freed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& [col, gen] : freed) {
        if (!CellIsFree(gen, col)) continue;
        for (int i = 0; i < memberCount; ++i)
            if (members[i].gen == gen && members[i].col > col) --members[i].col;
        for (int f = 0; f < familyCount; ++f)
            if (families[f].gen == gen && families[f].col > col) --families[f].col;
    }
    // After the cells close up, empty generations go here and empty columns go in AfterEdit.
    CloseEmptyGenerations();
    // Indices were renumbered, so the selection is cleared.
    selKind = 0;
    selIndex = -1;
    AfterEdit();
}

bool CPedigreeCanvas::DeleteFamily(int family, bool withChild, const char* caption) {
    auto refuse = [&](const char* text) {
        MessageBox(text, caption);
        return false;
    };
    // Precondition: family is a valid index; the callers check it first.
    const CanvasFamily& fam = families[family];
    if (fam.childCount >= 2) return refuse("This Family has more then one Offspring !");
    if (familyCount == 1) return refuse("This is the last Family!");
    const int h = fam.husband, w = fam.wife, child = fam.firstChild;
    const bool hFounder = members[h].childOf < 0, wFounder = members[w].childOf < 0;
    if (!hFounder && !wFounder) return refuse("Both parents are not Founders !");
    const bool childMarried = child >= 0 && members[child].marriages > 0;
    // Both arrays start all false and have room for every slot.
    bool memberGone[kRecords] = {}, familyGone[kRecords] = {};
    familyGone[family] = true;
    if (withChild && child >= 0) memberGone[child] = true;
    // Example: after AddParents on the reset father, DeleteFamily(0) finds father not a founder
    // and mother a founder with one marriage and an unmarried son. It takes the other branch:
    // mother and son go, and the father stays as the child of the new family.
    if (hFounder && wFounder) {
        const bool h1 = members[h].marriages == 1, w1 = members[w].marriages == 1;
        if (!h1 && !w1) return refuse("Both parents are more then one Spouse !");
        if (h1 && w1) {
            // Both go; the child (married, or the family would be the last) is a founder.
            memberGone[h] = memberGone[w] = true;
        } else {
            // The parent of this one marriage goes; the other keeps its other families.
            // The child has no link left but this family: it goes too, unless married.
            if (childMarried) return refuse("Offspring is married !");
            // The parent with one marriage leaves; the other parent stays with its other families.
            memberGone[h1 ? h : w] = true;
            if (child >= 0) memberGone[child] = true;
        }
    } else {
        const int founder = hFounder ? h : w;
        if (childMarried) return refuse("Offspring is married !");
        // A founder parent with further marriages would be cut off from the other
        // parent's line with them.
        if (members[founder].marriages > 1) return refuse("This Member has more then one Spouse !");
        memberGone[founder] = true;
        if (child >= 0) memberGone[child] = true;
    }
    // Every refusal above returns before Remove, so a refused deletion changes nothing.
    Remove(memberGone, familyGone);
    return true;
}

bool CPedigreeCanvas::DeleteSelected() {
    if (selIndex < 0) return false;
    if (selKind == 1) {
        if (selIndex >= familyCount) return false;
        // Family rules are reported with an empty caption.
        return DeleteFamily(selIndex, false, "");
    }
    if (selIndex >= memberCount) return false;
    const int i = selIndex;
    const CanvasMember& m = members[i];
    auto refuse = [&](const char* text) {
        MessageBox(text, kProgramCaption);
        return false;
    };
    if (m.marriages == 0) {
        if (m.childOf < 0) return false;  // no such member in a connected pedigree
        // An unmarried child with siblings goes alone, and its family keeps its other children.
        if (families[m.childOf].childCount > 1) {
            bool memberGone[kRecords] = {}, familyGone[kRecords] = {};
            memberGone[i] = true;
            Remove(memberGone, familyGone);
            return true;
        }
        // An only child is deleted together with its parental family, so that family is not left
        // without children.
        return DeleteFamily(m.childOf, true, kProgramCaption);
    }
    if (m.marriages > 1) return refuse("This Member has more then one Spouse !");
    if (m.childOf >= 0) return refuse("This Member has Spouse and Parents !");
    // A married founder with one marriage and one child goes through the deletion of that family.
    if (families[m.firstFamily].childCount != 1) return refuse("This Member has more then one Offspring !");
    return DeleteFamily(m.firstFamily, false, kProgramCaption);
}

bool CPedigreeCanvas::MoveSelection(int col) {
    if (selIndex < 0) return false;
    std::vector<int*> moving;  // the columns that move
    int gen, from;
    if (selKind == 1) {
        if (selIndex >= familyCount) return false;
        CanvasFamily& fam = families[selIndex];
        gen = fam.gen, from = fam.col;
        moving.push_back(&fam.col);
        // A parent with one marriage moves with the node; a parent with several stays where it is,
        // so the move may be rolled back below.
        if (members[fam.husband].marriages == 1) moving.push_back(&members[fam.husband].col);
        if (members[fam.wife].marriages == 1) moving.push_back(&members[fam.wife].col);
    } else {
        if (selIndex >= memberCount) return false;
        CanvasMember& m = members[selIndex];
        if (m.marriages == 1) return false;  // it moves with its family node
        gen = m.gen, from = m.col;
        moving.push_back(&m.col);
    }
    const int d = col - from;
    if (d == 0) return false;

    // A snapshot of all slots allows the whole move to be undone if the layout breaks.
    CanvasMember savedMembers[kRecords];
    CanvasFamily savedFamilies[kRecords];
    std::copy(std::begin(members), std::end(members), std::begin(savedMembers));
    std::copy(std::begin(families), std::end(families), std::begin(savedFamilies));

    std::vector<int> targets;
    for (int* c : moving) targets.push_back(*c + d);
    const int low = *std::min_element(targets.begin(), targets.end());
    // Example: targets of -2 and -1 give low -2. Every cell of every generation moves two right,
    // and the targets become 0 and 1.
    if (low < 0) {
        // Left of the first column: everything else moves right to make the room.
        for (int i = 0; i < memberCount; ++i) members[i].col -= low;
        for (int f = 0; f < familyCount; ++f) families[f].col -= low;
        for (int& t : targets) t -= low;
    }
    // The moving cells step out of the grid; the cells they land on make way to the right,
    // so the order of everything else in the generation stays.
    constexpr int kAside = -1000;
    // -1000 is left of any target, so CellIsFree and ShiftRight ignore the moving cells while room
    // is made.
    for (int* c : moving) *c = kAside;
    std::vector<int> sorted = targets;
    std::sort(sorted.begin(), sorted.end());
    // In ascending order, each shift frees its own target and only pushes cells to the right of
    // it, which are examined later.
    for (int t : sorted)
        if (!CellIsFree(gen, t)) ShiftRight(gen, t, 1);
    for (size_t k = 0; k < moving.size(); ++k) *moving[k] = targets[k];
    // Checked across all families: if any node is no longer strictly between its spouses, the
    // snapshot is restored and nothing moves.
    if (!NodesBetweenSpouses()) {
        std::copy(std::begin(savedMembers), std::end(savedMembers), std::begin(members));
        std::copy(std::begin(savedFamilies), std::end(savedFamilies), std::begin(families));
        return false;
    }
    AfterEdit();
    return true;
}

void CPedigreeCanvas::GetGridSize(int out[2]) const {
    // Both values are 0 when the canvas has no records.
    out[0] = out[1] = 0;
    for (int i = 0; i < memberCount; ++i) {
        out[0] = std::max(out[0], members[i].col);
        out[1] = std::max(out[1], members[i].gen);
    }
    for (int f = 0; f < familyCount; ++f) {
        out[0] = std::max(out[0], families[f].col);
        out[1] = std::max(out[1], families[f].gen);
    }
}

void CPedigreeCanvas::GetFamilyExtent(int family, int out[2]) const {
    // The result stays 0,0 for an invalid family; otherwise it spans the node and all its
    // children.
    out[0] = out[1] = 0;
    if (family < 0 || family >= familyCount) return;
    const CanvasFamily& fam = families[family];
    out[0] = out[1] = fam.col;
    for (int c = fam.firstChild, guard = 0; c >= 0 && c < memberCount && guard < kRecords;
         c = members[c].nextSib, ++guard) {
        out[0] = std::min(out[0], members[c].col);
        out[1] = std::max(out[1], members[c].col);
    }
}

void CPedigreeCanvas::ComputeCellSize(int reset) {
    // The selection is cleared even when there is no client area yet.
    if (reset) selIndex = -1;
    if (m_clientWidth <= 0 || m_clientHeight <= 0) return;  // no client area yet
    int grid[2];
    GetGridSize(grid);
    // Example: a 300 by 200 client area with largest column 4 and largest generation 1 gives w 60
    // and h 100. With reset the side is 60, which makes bigSymbol 21 and smallSymbol 12.
    const int w = m_clientWidth / (grid[0] + 1), h = m_clientHeight / (grid[1] + 1);
    if (reset) {
        cellWidth = w;
        cellHeight = h;
    } else {
        cellWidth = std::min(cellWidth, w);
        cellHeight = std::min(cellHeight, h);
    }
    const int side = std::min(cellWidth, cellHeight);
    bigSymbol = static_cast<int>(0.35 * side);
    smallSymbol = static_cast<int>(0.2 * side);
}

}  // namespace orv
