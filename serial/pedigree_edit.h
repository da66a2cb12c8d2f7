// The pedigree-structure editor without its window: the mouse on the canvas as operations on
// grid cells, and the writer that turns the drawn pedigree into individuals of a sample.
#pragma once
#include <memory>
#include <vector>

#include "sample/pedigree_checker.h"
#include "serial/pedigree_canvas.h"

namespace orv {

class CObInd;

// The mouse grammar of the canvas, in grid cells (a pixel's cell is x / cellWidth,
// y / cellHeight).
// Left press: selects the member, else the family node, in the cell, or nothing.
void CanvasLeftDown(CPedigreeCanvas& canvas, int col, int gen);
// Left double click: selects, then adds an offspring to a family or a spouse to a member
// (within the editor's limits); the release that follows moves nothing.
void CanvasLeftDoubleClick(CPedigreeCanvas& canvas, int col, int gen);
// Left release over column col: after a plain press, a selection elsewhere moves there.
// True when the canvas changed.
bool CanvasLeftUp(CPedigreeCanvas& canvas, int col);
// Right press: selects; with Shift the selection is deleted; otherwise a married member
// gets parents and an unmarried one changes its sex; then the spouses of a selected family
// rotate.
void CanvasRightDown(CPedigreeCanvas& canvas, int col, int gen, bool shift);
// Right double click: "Adopt Size", the cells take the client area again.
void CanvasRightDoubleClick(CPedigreeCanvas& canvas);

// What the pedigree builder takes: children of one nuclear family and nuclear families of
// one pedigree. A drawing beyond them could be added but never built into a sample (OK would
// lose it), so the editor refuses it while it is drawn.
inline constexpr int kEditorMaxSibs = CPedigreeChecker::kMaxChildren;
inline constexpr int kEditorMaxFamilies = CPedigreeChecker::kMaxFamilies;

// The editor's additions (its buttons and its mouse): a 16th child of the family, or a new
// family beyond the 15th, is refused with the canvas's own box, "Too many members !" (caption
// "ORV"), and changes nothing; otherwise the canvas's operation with its own limits.
bool EditorAddOffspring(CPedigreeCanvas& canvas, int family);
bool EditorAddSpouse(CPedigreeCanvas& canvas, int member);
bool EditorAddParents(CPedigreeCanvas& canvas, int member);

// Labels every member with its member number (index + 1): the individual code "Add" gives
// it. The editor numbers the drawing again after every edit, so a deletion, which closes the
// indices up, shows the numbers the members now have.
void NumberCanvasMembers(CPedigreeCanvas& canvas);

// "Add": repeat copies of the drawn pedigree appended to out as pedigrees added + 1 ...
// added + repeat (pedigree code "%i" of the number), members "1" ... "n" in canvas order
// with the parents' codes and numbers ("0" and 0 for a founder), the members' sexes and
// proband code 2. Returns the number of pedigrees added (0 for a repeat below 1).
int AppendCanvasPedigrees(const CPedigreeCanvas& canvas, int added, int repeat,
                          std::vector<std::unique_ptr<CObInd>>& out);

}  // namespace orv
