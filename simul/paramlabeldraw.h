// The drawing of parameter symbols in the two owner-drawn controls of the serial analysis:
// an item of a parameter list (a key in a small push button, the symbol beside it) and an
// item of the parameter header above the iterations table (centred, red when marked, left
// out when wider than its column). Both draw a ParamLabel on any drawing context: a label
// of a non-zero kind shows its letters as the Greek letters of the symbol font.
#pragma once
#include <string>

#include "framework/core/dc.h"
#include "optim/records.h"

namespace orv {

// The fonts: the list's and the header's text faces, the Greek face (drawn in a serif face
// that has the Greek letters, at the symbol font's size) and the small face of indices and
// tags.
LogFont ParamListTextFont();    // "Courier New" 18
LogFont ParamListGreekFont();   // 18
LogFont ParamHeaderTextFont();  // "Courier New" 20 x 8
LogFont ParamHeaderGreekFont(); // 18 x 8
LogFont ParamSmallFont();       // "Courier New" 15 x 5

inline constexpr COLORREF kParamMarkColour = RGB(255, 0, 0);

// One item of a parameter list: key (the reference's number) and label; selected and
// focused draws the key pushed and the symbol area framed grey, else white. The label is
// always drawn.
void DrawParamListItem(CDC& dc, const CRect& item, const std::string& key, const ParamLabel& label, bool selectedWithFocus);
// The width an item of a parameter list needs to show its key and its whole label: the key's
// box, the symbol with the wider of its index and tag, and the margins the drawing leaves.
int ParamListItemWidth(CDC& dc, const ParamLabel& label);
// One item of the parameter header; nothing when the symbol is not narrower than the item.
// A label whose mark (pressed) is 1 is drawn in red.
void DrawParamHeaderItem(CDC& dc, const CRect& item, const ParamLabel& label);

}  // namespace orv
