/*
 * Replays one pedigree of a sample into a CPedigreeCanvas, and draws a laid-out canvas.
 * PreparePedigreePicture first walks the pedigree's records in the work arrays' ncv array and
 * checks every offset and member number. Only then does it reset the canvas and replay the records
 * as spouse, parents and offspring edits, keeping a map from member numbers to canvas indices.
 * DrawPedigreePicture reads only the canvas's members and families, and PictureLabel chooses the
 * text under each symbol. It needs a canvas that is already laid out, either by the replay or by
 * the editor.
 */
#include "serial/pedigree_picture.h"

#include <algorithm>

#include "sample/traitchar.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// Member numbers index map without an offset, so the validation below rejects any number of 60 or
// more.
constexpr int kMapEntries = 60;   // member numbers 1..59
// Upper bound on records per pedigree: a 64th record makes the preparation fail before the canvas
// is touched.
constexpr int kMaxRecords = 63;

// Strips only the space character, not tabs: trailing spaces always, leading ones only when
// leading is true. A string of spaces alone gives an empty result.
std::string Trim(const std::string& s, bool leading) {
    size_t b = 0, e = s.size();
    if (leading)
        while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

}  // namespace

std::string PictureLabel(const std::string& text, bool isValue) {
    if (!isValue) return Trim(text, true);
    std::string s = Trim(text, false);
    // Example: "A/B|C/D" becomes "A/BC/D" at full length, while "12.3456789", which lacks both
    // marks, is cut to "12.3456".
    const size_t slash = s.find('/', 1), bar = s.find('|', 1);
    if (slash != std::string::npos && bar != std::string::npos) {
        s.erase(std::remove(s.begin(), s.end(), '|'), s.end());
        return s;
    }
    return s.substr(0, 7);
}

bool PreparePedigreePicture(CPedigreeCanvas& canvas, const CVesku1Doc& doc, int32_t p, const TraitChar* labelTrait,
                            ValueLabels& valueLabels) {
    // The canvas is emptied first so that every early false return below leaves it empty, just as
    // refuse does later.
    canvas.memberCount = 0;
    canvas.familyCount = 0;
    canvas.selIndex = -1;
    const CWorkArrays* wa = doc.Work_Array.get();
    if (wa == nullptr || p < 0 || p >= wa->m_nPedigrees) return false;
    const auto P = static_cast<size_t>(p);
    // ins gives the pedigree's first row (base) and the next pedigree's first row; icvl gives the
    // range of its records in ncv. Example: ins[P+1] = 40 and ins[P+2] = 52 give member numbers
    // 1..12 on rows 40..51.
    if (wa->ins.size() < P + 3 || wa->icvl.size() < P + 3) return false;
    const int32_t base = wa->ins[P + 1];
    const int32_t size = wa->ins[P + 2] - base;
    const auto& ncv = wa->ncv;
    if (base < 0 || size <= 0 || base + size > static_cast<int32_t>(doc.indList.size())) return false;

    // The pedigree's records; everything is checked before the canvas is touched.
    std::vector<int32_t> offsets;
    const int32_t end = wa->icvl[P + 2];
    int32_t off = wa->icvl[P + 1];
    // Each record is words + 2 ints: the word count, the pivot, father, mother, then words - 2
    // children, so words of at least 3 means at least one child. Example: words 4 at offset 10
    // fills ncv[10..15], and the next record starts at 16.
    do {
        if (off < 0 || static_cast<size_t>(off) >= ncv.size()) return false;
        const int32_t words = ncv[static_cast<size_t>(off)];
        if (words < 3 || static_cast<size_t>(off) + static_cast<size_t>(words) + 2 > ncv.size()) return false;
        if (static_cast<int>(offsets.size()) == kMaxRecords) return false;
        offsets.push_back(off);
        for (int32_t k = 1; k < words + 2; ++k) {
            const int32_t v = ncv[static_cast<size_t>(off + k)];
            const int32_t number = k == 1 ? (v < 0 ? -v : v) : v;
            if (k == 1 && v <= 0 && number == 0) continue;  // a root's pivot may be 0
            // A number above size would point past the pedigree's rows in indList; the bound of 60
            // keeps map indices in range.
            if (number < 1 || number >= kMapEntries || number > size) return false;
        }
        off += words + 2;
    } while (off < end);

    // Sex comes from iProbStat when the row lies within it and within m_nIndividuals, and
    // otherwise from the individual itself; a value of 2 is drawn as a circle.
    auto sexOf = [&](int32_t number) {
        const auto row = static_cast<size_t>(base + number - 1);
        if (row < wa->iProbStat.size() && static_cast<int32_t>(row) < wa->m_nIndividuals) return wa->iProbStat[row];
        return doc.indList[row]->GetSex();
    };
    auto label = [&](int index, int32_t number) {
        if (index < 0 || index >= canvas.memberCount) return;
        const int32_t row = base + number - 1;
        canvas.members[index].name = doc.indList[static_cast<size_t>(row)]->GetIndividualCode();
        // Value labels exist only for the first kPictureValueLabels canvas indices; later members
        // get their code alone.
        if (labelTrait != nullptr && index < kPictureValueLabels)
            valueLabels[static_cast<size_t>(index)] = labelTrait->FormatValue(row, doc.pmas, doc.pxmas, doc.ptextmas);
    };
    // The canvas's own limits, tested first so that it never shows its refusal.
    auto roomForChild = [&] { return canvas.memberCount < CPedigreeCanvas::kMaxMembers; };
    // A spouse or a pair of parents needs two free members and one free family. Here a failed room
    // check makes the whole preparation fail, with the canvas emptied, instead of ending the
    // picture early.
    auto roomForCouple = [&] {
        return canvas.memberCount <= CPedigreeCanvas::kMaxMembers - 2 &&
               canvas.familyCount <= CPedigreeCanvas::kMaxFamilies - 1;
    };
    auto refuse = [&] {
        canvas.memberCount = 0;
        canvas.familyCount = 0;
        canvas.selIndex = -1;
        return false;
    };

    int map[kMapEntries];
    std::fill(std::begin(map), std::end(map), -1);
    canvas.ResetToNuclearFamily();
    // Records are replayed from the last stored to the first, so the root record is drawn before
    // the records whose pivots refer to it.
    for (auto it = offsets.rbegin(); it != offsets.rend(); ++it) {
        const int32_t* r = ncv.data() + *it;
        const int32_t n = r[0] - 2;
        const int32_t v = r[1], f = r[2], m = r[3];
        int32_t c1 = r[4];
        // A positive pivot ties the record to a member already drawn. As father or mother, it gets
        // a new spouse and so a new family. As a child, it stands in for the first child, and new
        // parents are added only when it is already married.
        if (v > 0) {
            const int s = map[v];
            if (s < 0) break;  // the pivot is not drawn: the picture ends here
            canvas.SelectMember(s);
            if (v == f || v == m) {
                if (!roomForCouple()) return refuse();
                // A failing canvas operation, unlike a failed room check, ends the walk and keeps
                // what is already drawn.
                if (!canvas.AddSpouse(s)) break;
            } else {
                if (canvas.members[s].marriages >= 1) {
                    if (!roomForCouple()) return refuse();
                    if (!canvas.AddParents(s)) break;
                }
                c1 = v;
            }
        }
        // The record's family is taken to be the canvas's last one: the family just added, or the
        // last one already present when nothing was added (the root, or an unmarried child pivot).
        const int F = canvas.familyCount - 1;
        if (F < 0) break;
        map[f] = canvas.families[F].husband;
        map[m] = canvas.families[F].wife;
        map[c1] = canvas.families[F].firstChild;
        label(map[f], f);
        label(map[m], m);
        label(map[c1], c1);
        // OnChangeSex takes no member, so the target is selected first.
        if (sexOf(c1) == 2) {
            canvas.SelectMember(canvas.memberCount - 1);
            canvas.OnChangeSex();
        }
        // For children beyond the first, c1 is skipped because it already has a canvas member;
        // each added child is the canvas's last member, so that index goes into map.
        if (n > 1) {
            canvas.SelectFamily(F);
            for (int32_t k = 0; k < n; ++k) {
                const int32_t c = r[4 + k];
                if (c == c1) continue;
                if (!roomForChild()) return refuse();
                if (!canvas.AddOffspring(F)) break;
                map[c] = canvas.memberCount - 1;
                label(map[c], c);
                if (sexOf(c) == 2) {
                    canvas.SelectMember(map[c]);
                    canvas.OnChangeSex();
                    // Reselects the family after the sex change moved the selection to the child.
                    canvas.SelectFamily(F);
                }
            }
        }
    }
    // The replay's selections are cleared so the finished picture shows none.
    canvas.selIndex = -1;
    return true;
}

void DrawPedigreePicture(const CRect& origin, const CPedigreeCanvas& canvas, CDC& dc, int cellWidth, int cellHeight,
                         int symbolHalf, int nodeHalf, bool useValues, const ValueLabels& valueLabels,
                         const std::string& highlight1, const std::string& highlight2) {
    const int x0 = origin.left, y0 = origin.top;
    // d widens symbols sideways when cells are wider than tall. With cellWidth 40 and cellHeight
    // 30, d is 5 and a square becomes 2 * symbolHalf + 10 wide; a cell taller than wide gives a
    // negative d and a narrower symbol.
    const int d = (cellWidth - cellHeight) / 2;
    const bool measured = dc.HasAttributeContext();
    // Without an attribute context, text is not measured: its size is estimated, and line offsets
    // are scaled by 4 instead of 1.
    const int k = measured ? 1 : 4;
    // The counts are clamped into 0..kRecords before they bound the loops below.
    const int members = std::clamp(canvas.memberCount, 0, CPedigreeCanvas::kRecords);
    const int families = std::clamp(canvas.familyCount, 0, CPedigreeCanvas::kRecords);
    auto centreX = [&](int col) { return x0 + col * cellWidth + cellWidth / 2; };
    auto centreY = [&](int gen) { return y0 + gen * cellHeight + cellHeight / 2; };
    // A member whose childOf is not a valid family gets offset 0.
    auto offsetOf = [&](int family) {
        return family >= 0 && family < families ? canvas.families[family].lineOffset : 0;
    };

    for (int i = 0; i < members; ++i) {
        const CanvasMember& mem = canvas.members[i];
        const int xc = centreX(mem.col), yc = centreY(mem.gen);
        // The stock brush is selected only for the symbol, and the previous brush is restored
        // right after it.
        const LogBrush old = dc.GetCurrentBrush();
        dc.SelectStockObject(mem.name == highlight1 && highlight2.empty() ? LTGRAY_BRUSH : WHITE_BRUSH);
        if (mem.sex == 2)
            dc.Ellipse(xc - symbolHalf - d, yc - symbolHalf, xc + symbolHalf + d, yc + symbolHalf);
        else
            dc.Rectangle(xc - symbolHalf - d, yc - symbolHalf, xc + symbolHalf + d, yc + symbolHalf);
        dc.SelectBrush(old);

        const std::string text =
            useValues ? PictureLabel(i < kPictureValueLabels ? valueLabels[static_cast<size_t>(i)] : std::string(), true)
                      : PictureLabel(mem.name, false);
        CSize size;
        if (measured)
            size = dc.GetTextExtent(text);
        else
            size = {static_cast<int>(symbolHalf * static_cast<double>(text.size()) * 0.7),
                    static_cast<int>(symbolHalf * 1.8)};
        dc.TextOut(xc - size.cx / 2, yc - size.cy / 2, text);

        // The line runs from the top of the symbol up to its cell's top plus lineOffset * k, the
        // height at which the family loop draws the sibship line for children one generation below
        // the node.
        if (mem.father >= 0) {
            dc.MoveTo(xc, yc - symbolHalf);
            dc.LineTo(xc, y0 + mem.gen * cellHeight + offsetOf(mem.childOf) * k);
        }
    }

    for (int f = 0; f < families; ++f) {
        const CanvasFamily& fam = canvas.families[f];
        const int xf = centreX(fam.col), yf = centreY(fam.gen);
        const bool hasFather = fam.husband >= 0 && fam.husband < members;
        const bool hasMother = fam.wife >= 0 && fam.wife < members;
        // Both parents must be valid indices before their names are read; the node is black only
        // for the exact pair highlight1 as father and highlight2 as mother.
        const bool black = hasFather && hasMother && canvas.members[fam.husband].name == highlight1 &&
                           canvas.members[fam.wife].name == highlight2;
        const LogBrush old = dc.GetCurrentBrush();
        dc.SelectStockObject(black ? BLACK_BRUSH : WHITE_BRUSH);
        dc.Ellipse(xf - nodeHalf, yf - nodeHalf, xf + nodeHalf, yf + nodeHalf);
        dc.SelectBrush(old);

        // The sibship line hangs from the node at the top of the next generation's cell, shifted
        // by lineOffset * k, and runs between the columns GetFamilyExtent returns.
        const int ys = y0 + (fam.gen + 1) * cellHeight + fam.lineOffset * k;
        dc.MoveTo(xf, yf + nodeHalf);
        dc.LineTo(xf, ys);
        int extent[2];
        canvas.GetFamilyExtent(f, extent);
        dc.MoveTo(centreX(extent[0]), ys);
        dc.LineTo(centreX(extent[1]), ys);

        if (!hasFather || !hasMother) continue;
        // A parent's later marriages lie lower (and, for a mother, alternately higher):
        // n is the marriage's place in the parent's list of families. The lists end at -1.
        auto place = [&](int first, const int CanvasFamily::*next) {
            // guard caps the walk at families steps, so a list that cycles stops after that many;
            // if f is not found, the result is the number of steps taken.
            int n = 0;
            for (int g = first, guard = 0; g != f && g >= 0 && g < families && guard < families;
                 g = canvas.families[g].*next, ++guard)
                ++n;
            return n;
        };
        const CanvasMember& father = canvas.members[fam.husband];
        const CanvasMember& mother = canvas.members[fam.wife];
        int fatherOffset = 0, motherOffset = 0;
        // For the father, 2 * ((n + 1) / 2) gives 0, 2, 2, 4 for n = 0..3, so the offset is never
        // negative.
        if (father.marriages > 1) fatherOffset = 2 * ((place(father.firstFamily, &CanvasFamily::nextHusbandFamily) + 1) / 2);
        if (mother.marriages > 1) {
            // For the mother, n = 0, 1, 2, 3, 4 gives offsets 0, +2, -2, +4, -4.
            const int n = place(mother.firstFamily, &CanvasFamily::nextWifeFamily);
            const int h = (n + 1) / 2;
            motherOffset = 2 * (n % 2 == 0 ? -h : h);
        }
        int leftCol = father.col, rightCol = mother.col, leftOffset = fatherOffset, rightOffset = motherOffset;
        // The marriage line leaves the left spouse's right edge and the right spouse's left edge,
        // so the spouses are ordered by column and each keeps its own offset.
        if (father.col > mother.col) {
            std::swap(leftCol, rightCol);
            std::swap(leftOffset, rightOffset);
        }
        dc.MoveTo(centreX(leftCol) + symbolHalf + d, yf + leftOffset);
        dc.LineTo(xf - nodeHalf, yf + leftOffset);
        dc.MoveTo(xf + nodeHalf, yf + rightOffset);
        dc.LineTo(centreX(rightCol) - symbolHalf - d, yf + rightOffset);
    }
}

}  // namespace orv
