/*
 * Turns mouse actions in the pedigree-structure editor into canvas edits, and writes the finished
 * canvas out as sample individuals. Each handler first selects the cell under the pointer. A
 * double click sets noDrag so that the following button release does not move the selection. The
 * editor wrappers apply their own sibship and family limits before the canvas's own checks.
 */
#include "serial/pedigree_edit.h"

#include <string>

#include "framework/core/msgbox.h"
#include "sample/obind.h"

namespace orv {

namespace {

// An empty cell clears the selection, so the handlers that follow do nothing.
void SelectAt(CPedigreeCanvas& canvas, int col, int gen) {
    int kind = 0, index = -1;
    if (canvas.HitTest(col, gen, kind, index)) {
        canvas.selKind = kind;
        canvas.selIndex = index;
    } else {
        canvas.selKind = 0;
        canvas.selIndex = -1;
    }
}

bool RefuseAddition() {
    MessageBox("Too many members !", kProgramCaption);
    return false;
}

}  // namespace

bool EditorAddOffspring(CPedigreeCanvas& canvas, int family) {
    // The editor's sibship limit applies only to a valid family; an invalid index falls through to
    // AddOffspring, which returns false.
    if (family >= 0 && family < canvas.familyCount && canvas.families[family].childCount >= kEditorMaxSibs)
        return RefuseAddition();
    return canvas.AddOffspring(family);
}

bool EditorAddSpouse(CPedigreeCanvas& canvas, int member) {
    if (member >= 0 && member < canvas.memberCount && canvas.familyCount >= kEditorMaxFamilies) return RefuseAddition();
    return canvas.AddSpouse(member);
}

bool EditorAddParents(CPedigreeCanvas& canvas, int member) {
    // The check matches AddParents' own condition, so only a call that AddParents would accept is
    // refused here for the family limit.
    if (member >= 0 && member < canvas.memberCount && canvas.members[member].childOf < 0 &&
        canvas.familyCount >= kEditorMaxFamilies)
        return RefuseAddition();
    return canvas.AddParents(member);
}

void CanvasLeftDown(CPedigreeCanvas& canvas, int col, int gen) {
    canvas.noDrag = 0;
    SelectAt(canvas, col, gen);
}

void CanvasLeftDoubleClick(CPedigreeCanvas& canvas, int col, int gen) {
    SelectAt(canvas, col, gen);
    canvas.noDrag = 1;
    if (canvas.selIndex < 0) return;
    if (canvas.selKind == 1)
        EditorAddOffspring(canvas, canvas.selIndex);
    else
        EditorAddSpouse(canvas, canvas.selIndex);
}

// A release right after a double click only clears the flag, so the addition just made is not
// followed by a move.
bool CanvasLeftUp(CPedigreeCanvas& canvas, int col) {
    if (canvas.noDrag) {
        canvas.noDrag = 0;
        return false;
    }
    if (canvas.selIndex < 0) return false;
    return canvas.MoveSelection(col);
}

void CanvasRightDown(CPedigreeCanvas& canvas, int col, int gen, bool shift) {
    SelectAt(canvas, col, gen);
    if (canvas.selIndex < 0) return;
    if (shift) {
        canvas.DeleteSelected();
    } else if (canvas.selKind == 0) {
        if (canvas.members[canvas.selIndex].marriages > 0)
            EditorAddParents(canvas, canvas.selIndex);
        else
            canvas.OnChangeSex();
    }
    // Runs after every right click, but acts only when a family is selected: a deletion clears the
    // selection, and a member selection has selKind 0.
    canvas.RotateSpouses();
}

void CanvasRightDoubleClick(CPedigreeCanvas& canvas) { canvas.ComputeCellSize(1); }

void NumberCanvasMembers(CPedigreeCanvas& canvas) {
    // Names are 1-based, matching the codes that AppendCanvasPedigrees writes.
    for (int i = 0; i < canvas.memberCount; ++i) canvas.members[i].name = std::to_string(i + 1);
}

// Appends repeat copies of the canvas. Example: added 2 and repeat 3 give pedigrees 3, 4 and 5.
// Member index 0 becomes individual 1, and a missing parent is written as 0. Returns the number of
// copies, or 0 when repeat is below 1.
int AppendCanvasPedigrees(const CPedigreeCanvas& canvas, int added, int repeat,
                          std::vector<std::unique_ptr<CObInd>>& out) {
    if (repeat < 1) return 0;
    for (int r = 1; r <= repeat; ++r) {
        const int p = added + r;
        const std::string pedigree = std::to_string(p);
        for (int i = 0; i < canvas.memberCount; ++i) {
            const CanvasMember& m = canvas.members[i];
            const int father = m.father >= 0 ? m.father + 1 : 0;
            const int mother = m.mother >= 0 ? m.mother + 1 : 0;
            out.push_back(std::make_unique<CObInd>(pedigree, std::to_string(i + 1), std::to_string(father),
                                                   std::to_string(mother), m.sex, 2, p, i + 1, father, mother));
        }
    }
    return repeat;
}

}  // namespace orv
