#include "serial/pedigree_canvas.h"

#include <algorithm>

#include "framework/core/msgbox.h"

namespace orv {

CPedigreeCanvas::CPedigreeCanvas() { ResetToNuclearFamily(); }

void CPedigreeCanvas::ResetToNuclearFamily() {
    for (auto& m : members) m = CanvasMember{};
    for (auto& f : families) f = CanvasFamily{};
    memberCount = 0;
    familyCount = 0;
    const int father = NewMember(1, 0, 0);
    const int mother = NewMember(2, 2, 0);
    const int family = NewFamily(father, mother, 1, 0);
    AddChild(family, NewMember(1, 1, 1));
    selKind = 0;
    selIndex = -1;
}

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
        for (int guard = 0; families[last].*next >= 0 && guard < kRecords; ++guard) last = families[last].*next;
        families[last].*next = f;
        fam.*prev = last;
    };
    link(husband, &CanvasFamily::prevHusbandFamily, &CanvasFamily::nextHusbandFamily);
    link(wife, &CanvasFamily::prevWifeFamily, &CanvasFamily::nextWifeFamily);
    return f;
}

void CPedigreeCanvas::AddChild(int family, int child) {
    CanvasFamily& fam = families[family];
    CanvasMember& c = members[child];
    c.childOf = family;
    c.father = fam.husband;
    c.mother = fam.wife;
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

bool CPedigreeCanvas::CellIsFree(int gen, int col) const {
    for (int i = 0; i < memberCount; ++i)
        if (members[i].gen == gen && members[i].col == col) return false;
    for (int f = 0; f < familyCount; ++f)
        if (families[f].gen == gen && families[f].col == col) return false;
    return true;
}

void CPedigreeCanvas::ShiftRight(int gen, int col, int n) {
    for (int i = 0; i < memberCount; ++i)
        if (members[i].gen == gen && members[i].col >= col) members[i].col += n;
    for (int f = 0; f < familyCount; ++f)
        if (families[f].gen == gen && families[f].col >= col) families[f].col += n;
}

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

void CPedigreeCanvas::CloseEmptyColumns() {
    int grid[2];
    GetGridSize(grid);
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
    ComputeCellSize(0);
}

bool CPedigreeCanvas::Refuse() {
    MessageBox("Too many members !", kProgramCaption);
    return false;
}

bool CPedigreeCanvas::AddOffspring(int family) {
    if (family < 0 || family >= familyCount) return false;
    if (memberCount >= kMaxMembers) return Refuse();
    const CanvasFamily& fam = families[family];
    const int gen = fam.gen + 1;
    int col = fam.col;
    int first = -1;
    for (int c = fam.firstChild, guard = 0; c >= 0 && guard < kRecords; c = members[c].nextSib, ++guard) {
        col = std::max(col, members[c].col + 1);
        first = first < 0 ? members[c].col : std::min(first, members[c].col);
    }
    // The sibship grows to the left while the cell before its first child is free, so that
    // it stays under its parents; otherwise right of its last child.
    if (first >= 1 && CellIsFree(gen, first - 1)) {
        col = first - 1;
    } else {
        ShiftRight(gen, col, 1);
    }
    AddChild(family, NewMember(1, col, gen));
    SelectFamily(family);
    AfterEdit();
    return true;
}

bool CPedigreeCanvas::AddSpouse(int member) {
    if (member < 0 || member >= memberCount) return false;
    if (memberCount > kMaxMembers - 2 || familyCount >= kMaxFamilies) return Refuse();
    const int gen = members[member].gen;
    int family;
    if (members[member].sex == 2) {
        const int col = members[member].col;
        ShiftRight(gen, col, 2);
        const int husband = NewMember(1, col, gen);
        family = NewFamily(husband, member, col + 1, gen);
    } else {
        const int col = members[member].col + 1;
        ShiftRight(gen, col, 2);
        const int wife = NewMember(2, col + 1, gen);
        family = NewFamily(member, wife, col, gen);
    }
    const int col = families[family].col;
    ShiftRight(gen + 1, col, 1);
    AddChild(family, NewMember(1, col, gen + 1));
    SelectFamily(family);
    AfterEdit();
    return true;
}

bool CPedigreeCanvas::AddParents(int member) {
    if (member < 0 || member >= memberCount || members[member].childOf >= 0) return false;
    if (memberCount > kMaxMembers - 2 || familyCount > kMaxFamilies - 1) return Refuse();
    if (members[member].gen == 0) {
        for (int i = 0; i < memberCount; ++i) ++members[i].gen;
        for (int f = 0; f < familyCount; ++f) ++families[f].gen;
    }
    const int gen = members[member].gen - 1;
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

void CPedigreeCanvas::OnChangeSex() {
    if (selKind != 0 || selIndex < 0 || selIndex >= memberCount) return;
    CanvasMember& m = members[selIndex];
    if (m.marriages == 0) m.sex = m.sex == 2 ? 1 : 2;
}

void CPedigreeCanvas::GetGridSize(int out[2]) const {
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
    if (reset) selIndex = -1;
    if (m_clientWidth <= 0 || m_clientHeight <= 0) return;  // no client area yet
    int grid[2];
    GetGridSize(grid);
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
