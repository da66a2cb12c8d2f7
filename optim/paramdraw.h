// The drawing of the parameter panel through the drawing interface: its rows with their
// symbol and constraint cells drawn as push buttons and the four number cells, and one
// ParamLabel as a grid cell shows it (also what the constraint menu's items show).
#pragma once
#include <string>

#include "framework/core/dc.h"
#include "optim/records.h"

namespace orv {

class CParamTable;

// The panel's four fonts.
LogFont PanelSerifFont();   // "Times New Roman" 19, italic: labels of kind 0
LogFont PanelSymbolFont();  // serif 21, italic: labels of kind 1 (Greek letters)
LogFont PanelSmallFont();   // "Arial" 13 x 5: subscripts and superscripts
LogFont PanelNumberFont();  // "MS Sans Serif" 19 x 7: numbers and the edit control

inline constexpr COLORREF kPanelButtonFace = RGB(212, 208, 200);
inline constexpr COLORREF kPanelWhite = RGB(255, 255, 255);

// Where a label's parts go in its cell: centred (never left of the cell), 3 pixels above the
// middle, its subscript and superscript 2 pixels to the right of the text in the small font.
// Empty rectangles for parts the label lacks.
struct ParamLabelLayout {
    CRect text, subscript, superscript;
};
ParamLabelLayout LayOutParamLabel(CDC& dc, const ParamLabel& label, const CRect& cell);
// The width of the whole label as drawn: text, gap, and the wider of its two small parts.
int ParamLabelWidth(CDC& dc, const ParamLabel& label);
void DrawParamLabel(CDC& dc, const ParamLabel& label, const CRect& cell);
// The label as plain text (UTF-8): the symbol font's letters as Greek, a subscript or
// superscript of digits in the Unicode sub- and superscript digits ("=\u03bc\u2082"), any
// other as "_" or "^" followed by it ("=\u03bc_f1").
std::string ParamLabelText(const ParamLabel& label);

// The shown rows from the panel's first-row offset on, within the client height.
void DrawPanelRows(CDC& dc, const CParamTable& panel, const CRect& client);

}  // namespace orv
