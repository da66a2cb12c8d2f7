// The formula strip: a formula typeset on one line, each term a symbol (a Latin letter, or
// a letter of the symbol font drawn as its Greek letter) followed by a small index below
// and a small tag above, as a parameter's label is written. The line scrolls sideways in
// fixed steps when it is wider than its panel. This is the strip's state, measure,
// scrolling and drawing on any drawing context; its window is traits/ui/formulaviewdlg.h.
#pragma once
#include <vector>

#include "framework/core/dc.h"
#include "optim/records.h"

namespace orv {

// The strip's fonts, made for every measure and every painting.
LogFont FormulaPlainFont();  // "Arial" 17: symbols of kind 0
LogFont FormulaGreekFont();  // serif 19: symbols of kind 1, through SymbolFontText
LogFont FormulaSmallFont();  // "Courier New" 15 x 5: indices and tags

class CFormulaStrip {
public:
    // Pixels the line moves for one arrow of the scroll bar.
    static constexpr int kScrollStep = 18;
    // The line starts this far right of the client's left edge and ends this far before
    // the measured width.
    static constexpr int kLeftMargin = 4;
    static constexpr int kRightMargin = 10;

    // The horizontal scroll bar's requests.
    enum class HScroll { LineLeft, LineRight, PageLeft, PageRight, Thumb };

    virtual ~CFormulaStrip() = default;

    // The line, in order; written by the owner, never changed by the strip. Of each label
    // the strip draws the kind, symbol, index (subscript) and tag (superscript); the
    // pressed flag means nothing here. Any number of terms is measured and drawn.
    std::vector<ParamLabel> terms;
    // The width of the typeset line with its margins, in pixels (0 until measured).
    int totalWidth = 0;
    int scrollStep = kScrollStep;
    // The line's horizontal offset: 0 or negative.
    int scrollOffset = 0;

    // Measures the terms on dc for a panel windowWidth pixels wide, sets the scroll range
    // (a bar only when the line is wider than the panel) and returns the line to its start.
    void MeasureOn(CDC& dc, int windowWidth);
    // The panel now is windowWidth pixels wide: the same range rule, back to the start.
    void ResetScroll(int windowWidth);
    // One request of the scroll bar on a client clientWidth pixels wide. Returns how far the
    // line moved (positive: to the right), 0 when the request changed nothing.
    int OnHScroll(HScroll request, int clientWidth);
    // Draws the frame and the line into client (the panel's client rectangle).
    void Paint(CDC& dc, const CRect& client) const;

    // The scroll bar: its position and the top of its range (0: no bar).
    int ScrollPosition() const { return m_nScrollPos; }
    int ScrollRangeMax() const { return m_nScrollMax; }

    // The width one term takes on the line: its symbol in its own font plus the wider of
    // its index and tag in the small font. Leaves dc's font as it was.
    static int TermWidth(CDC& dc, const ParamLabel& term);

private:
    int m_nScrollPos = 0;
    int m_nScrollMax = 0;
};

}  // namespace orv
