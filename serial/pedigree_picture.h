// Pedigree pictures: one pedigree of a sample replayed into the pedigree canvas (which lays
// it out on a grid of columns and generations), and the laid-out canvas drawn into any
// device context: squares for men, circles for women, a small node for each mating, the
// lines of descent and a label under every symbol (the individual's code or the value of
// the label trait).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "framework/core/dc.h"
#include "serial/pedigree_canvas.h"

namespace orv {

class CVesku1Doc;
class TraitChar;

inline constexpr int kPictureValueLabels = 50;
using ValueLabels = std::array<std::string, kPictureValueLabels>;

// Lays pedigree (0-based position in the pedigree list) out in canvas: its nuclear families
// from the work arrays, root first, as reset, spouse, parents and offspring edits. Every
// canvas member gets its individual's code as label and, with a label trait, its value in
// valueLabels. A record whose pivot is not drawn yet ends the walk (what is drawn stays).
// False, with the canvas left empty and no message, for a pedigree the picture cannot hold:
// member numbers outside 1..59 or past the pedigree, more than 63 records, or more members
// or families than the canvas takes; callers then show the code without a picture.
bool PreparePedigreePicture(CPedigreeCanvas& canvas, const CVesku1Doc& doc, int32_t pedigree,
                            const TraitChar* labelTrait, ValueLabels& valueLabels);

// Draws a laid-out canvas with its top-left corner at (origin.left, origin.top), in the
// context's units, with the context's pen, font and text colour. useValues labels the
// members with valueLabels instead of their codes; a member whose label is highlight1 is
// grey when highlight2 is empty, and the node of father highlight1 and mother highlight2
// is black. An empty canvas draws nothing.
void DrawPedigreePicture(const CRect& origin, const CPedigreeCanvas& canvas, CDC& dc, int cellWidth,
                         int cellHeight, int symbolHalf, int nodeHalf, bool useValues,
                         const ValueLabels& valueLabels, const std::string& highlight1,
                         const std::string& highlight2);

// The text under a member's symbol: the code without surrounding blanks, or the value
// label without trailing blanks cut to 7 characters (a multi-locus genotype, holding "/"
// and "|" after its first character, stays whole without its "|").
std::string PictureLabel(const std::string& text, bool isValue);

}  // namespace orv
