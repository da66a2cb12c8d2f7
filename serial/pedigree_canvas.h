// The pedigree canvas: one pedigree laid out on a grid of columns and generations, built
// by editing operations (reset to one nuclear family, add an offspring, a spouse, parents,
// change a sex). The sample window replays each pedigree into it and draws from its grid;
// the pedigree-structure editor edits it with the mouse. This class holds no window.
//
// Placement. Every edit keeps three rules: each member and each family node has a cell of
// its own; a family node lies in its parents' generation, strictly between them; its
// children lie one generation below. Within the generation that receives new cells, every
// cell at or right of the insertion column moves right (so the order of a generation never
// changes and nodes stay between their spouses). The tie-breaks:
// - a new child goes left of the family's first child when that cell is free, else right of
//   its last child (at least under the family node): so a couple's children fill the three
//   columns under father, node and mother first (three children span columns 0..2, four
//   0..3), which the structure overview's family types rely on;
// - a new spouse goes beside the member on the side of its sex: a wife to the right
//   (node, then wife), a husband to the left (husband, then node); their son goes under the
//   new node;
// - new parents go above the member (father, node, mother starting one column left of it),
//   moved right past any marriage they would fall inside; when the member is in the top
//   generation, every generation moves down one first;
// - the columns that no generation uses are then closed up.
//
// Deleting keeps the same rules and one more: the pedigree stays one connected piece (no
// member is left without parents and marriages, no part is cut off from the rest); a
// deletion that would break it is refused with the rule's message. The freed cells are
// closed up inside their own generation, then empty generations and columns go.
#pragma once
#include <string>

namespace orv {

struct CanvasMember {
    std::string name;  // the label drawn (an individual's code when a sample is shown)
    int id = 0;        // its own index
    int sex = 1;       // 1 male, 2 female
    int mother = -1, father = -1;
    int marriages = 0;     // families in which it is a parent
    int childOf = -1;      // its parental family
    int firstFamily = -1;  // its first family as a parent
    int prevSib = -1, nextSib = -1;
    int col = 0, gen = 0;
};

struct CanvasFamily {
    int wife = -1, husband = -1;
    int childCount = 0;
    int firstChild = -1;
    int prevHusbandFamily = -1, nextHusbandFamily = -1;
    int prevWifeFamily = -1, nextWifeFamily = -1;
    int col = 0, gen = 0;
    int lineOffset = 0;  // height offset of the family's lines; always 0 here
};

class CPedigreeCanvas {
public:
    static constexpr int kRecords = 60;
    static constexpr int kMaxMembers = 40;
    static constexpr int kMaxFamilies = 30;

    CPedigreeCanvas();

    // "Erase all": father (member 0, column 0), mother (member 1, column 2), their son
    // (member 2, column 1, generation 1), the family node at column 1, generation 0.
    void ResetToNuclearFamily();
    // Each refuses with "Too many members !" (caption "ORV") past the limits and then
    // changes nothing; false when refused or when the argument is no member or family.
    bool AddOffspring(int family);
    bool AddSpouse(int member);
    bool AddParents(int member);  // only for a member without parents
    // Swaps 1 and 2 for the selected member when it is a parent in no family.
    void OnChangeSex();
    // With a family selected whose husband and wife have one marriage each, swaps their
    // columns; false when nothing changed.
    bool RotateSpouses();
    // Deletes the selected member or family under the editing rules; a refusal shows its
    // message (member rules with the caption "ORV", family rules with none) and changes
    // nothing. True when something was deleted; the selection is then cleared.
    bool DeleteSelected();
    // Moves the selection to column col of its generation (a button released over another
    // column): a family node with each of its parents who has one marriage, or a member
    // with no marriage or with several. A move the layout cannot take (a node would leave
    // the place between its spouses) is not made. True when something moved.
    bool MoveSelection(int col);
    // The member, else the family node, whose cell is (col, gen): kind 0 member, 1 family;
    // false when the cell is empty.
    bool HitTest(int col, int gen, int& kind, int& index) const;
    // True when no member and no family node has the cell (col, gen).
    bool CellIsFree(int gen, int col) const;

    void GetGridSize(int out[2]) const;  // largest column, largest generation
    void GetFamilyExtent(int family, int out[2]) const;  // leftmost, rightmost column
    // Cell size from the client area; with reset the cell takes the values and the
    // selection is cleared, otherwise each side only shrinks.
    void ComputeCellSize(int reset);
    void SetClientSize(int width, int height) { m_clientWidth = width, m_clientHeight = height; }

    void SelectMember(int index) { selKind = 0, selIndex = index; }
    void SelectFamily(int index) { selKind = 1, selIndex = index; }

    int memberCount = 0;
    int familyCount = 0;
    CanvasMember members[kRecords];
    CanvasFamily families[kRecords];
    int cellWidth = 30, cellHeight = 40;
    int bigSymbol = 10, smallSymbol = 5;
    int selKind = 0;
    int selIndex = -1;
    int noDrag = 0;  // set by a double click: the next button release moves nothing

private:
    int NewMember(int sex, int col, int gen);
    int NewFamily(int husband, int wife, int col, int gen);
    void AddChild(int family, int child);
    // Family deletion under its rules; child too when set (the selected member who is the
    // family's only child). caption: the refusal's caption.
    bool DeleteFamily(int family, bool withChild, const char* caption);
    // Removes the members and families flagged, unlinks what stays from them, compacts the
    // arrays and closes the freed cells up.
    void Remove(const bool* memberGone, const bool* familyGone);
    void CloseEmptyGenerations();
    // True when every family node lies strictly between its spouses.
    bool NodesBetweenSpouses() const;
    // Moves every cell of generation gen at or right of col right by n.
    void ShiftRight(int gen, int col, int n);
    // A column at or right of col in generation gen that is inside no marriage there.
    int OutsideMarriages(int gen, int col) const;
    void CloseEmptyColumns();
    void AfterEdit();
    bool Refuse();

    int m_clientWidth = 0, m_clientHeight = 0;
};

}  // namespace orv
