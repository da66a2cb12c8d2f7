// The fixed-width layout of an import as the "Column Adjustment" dialog edits it, without
// the window: up to 20 preview lines under a header of 30 columns whose widths are whole
// characters of a fixed-pitch font. A dragged divider snaps to whole characters; a column
// that grows takes its characters from the columns to its right (swallowing a neighbour
// it passes), one that shrinks gives them to its right neighbour, so the line stays covered.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "sample/import_reader.h"

namespace orv {

class CFixedColumnsLayout {
public:
    static constexpr int kColumns = kMaxLayoutFields;  // header items
    static constexpr int kPreviewLines = 20;
    static constexpr int kHeaderHeight = 20;
    static constexpr int kScrollSlack = 20;  // the scroll ranges reach this far past the text

    // Letter of header item i: "A" .. "Z", then the four characters after "Z".
    static std::string ColumnLetter(int i);

    // Takes the preview lines, the sample row, the sample line's length and the first
    // character widths from what the import hands the dialog.
    void Fill(const FixedWidthLayout& layout);

    // The sample line measured in the dialog's font is extentWidth x extentHeight pixels:
    // the line height, the total width and the pixels per character ((width + 1) / length),
    // the pixel widths, and the header rectangle (total width x 20) with the text below it.
    void Measure(int extentWidth, int extentHeight);

    // End of a drag of header item i at newWidth pixels: the width snaps to whole
    // characters (a remainder above half a character rounds up), stops at the line's end,
    // and the columns to the right give or take the difference.
    void EndTrack(int item, int newWidth);

    // Arrow scrolling: whether a step from pos is allowed (the client is clientWidth or
    // clientHeight pixels; headerBottom is the header's bottom in client coordinates).
    bool CanScrollLeft(int pos) const { return pos - charWidth >= 0; }
    bool CanScrollRight(int pos, int clientWidth) const {
        return pos + charWidth <= totalWidth - clientWidth + kScrollSlack;
    }
    bool CanScrollUp(int pos) const { return pos - lineHeight >= 0; }
    bool CanScrollDown(int pos, int headerBottom, int clientHeight) const {
        return pos + lineHeight <= kPreviewLines * lineHeight + headerBottom - clientHeight + kScrollSlack;
    }
    int VScrollMax() const { return kPreviewLines * lineHeight + kScrollSlack; }
    int HScrollMax() const { return totalWidth; }

    // Preview line `row` as the dialog shows it (UTF-8), one cell for each character that
    // the import's parser counts: the file's encoding decides, not the line's own bytes.
    std::string DisplayLine(int row) const;

    // The 30 character widths as the import takes them.
    std::array<int32_t, kColumns> Widths() const { return charWidths; }

    // Draws the preview lines under the header, whose left edge is at x = left and whose
    // bottom is at headerBottom, and the column dividers; characters that begin right of
    // viewRight are not drawn. The text is drawn in the font the dc holds, one cell of
    // charWidth pixels a character, as the import counts them. So that a line shows where
    // its columns end, each column's characters are clipped at the column's divider (the
    // divider's pixel holds no text), a value the dividers cut is tinted and, on its line,
    // the divider that cuts it is marked; text past the last column, which the import
    // leaves out, is grey.
    void DrawPreview(CDC& dc, int left, int headerBottom, int viewRight) const;
    static constexpr COLORREF kTextColor = RGB(0, 0, 0);
    static constexpr COLORREF kBeyondColor = RGB(128, 128, 128);
    static constexpr COLORREF kCutTint = RGB(255, 214, 214);
    static constexpr COLORREF kCutMark = RGB(220, 0, 0);
    static constexpr unsigned kTextFormat = DT_SINGLELINE | DT_LEFT | DT_TOP;

    std::array<std::string, kPreviewLines> lines{};
    std::array<int32_t, kColumns> pixelWidths{};
    std::array<int32_t, kColumns> charWidths{};
    bool utf8 = false;       // the file is UTF-8 text (the parser's decision)
    int32_t lineLength = 0;  // characters of the sample line
    int32_t sampleRow = 0;
    int32_t totalWidth = 0;
    int32_t charWidth = 1;
    int32_t lineHeight = 1;
    int32_t textTop = kHeaderHeight;
};

// A value that the column boundaries cut on one line: the run of non-blank characters
// [from, to) (characters as the parser counts them) that a boundary inside the columns
// splits, and the first and last column it falls in. Its parts become fields of their own:
// "Müller" becomes "Müll" and "er" joins the next column's value.
struct CLayoutCut {
    size_t from = 0;
    size_t to = 0;
    int firstColumn = 0;
    int lastColumn = 0;
};

// The values that the 30 widths cut on a line, in line order, each once however many
// boundaries split it. The end of the last column is no cut: what lies past it is left out.
std::vector<CLayoutCut> FindLayoutCuts(const std::string& line, const std::array<int32_t, kMaxLayoutFields>& widths,
                                       bool utf8);

// Where an accepted fixed-width layout does not fit a line of the file. Every line is cut at
// the same places, the preview's too: a boundary that falls between two non-blank
// characters of a line cuts a value (its characters move into the next column), whether the
// user set the boundary or accepted it as proposed; the preview shows only some ten lines,
// a short stretch of each. Non-blank text past the last column is left out, shown or not;
// and a tab takes one character's place, so the fields of a line holding one stand out of
// the columns the other lines fit.
struct CLayoutMisfit {
    int32_t line = 0;                // 0-based import line
    bool tab = false;                // the line holds a tab
    std::vector<std::string> cuts;   // "\"183.486\" is cut between columns G and H", ...
    std::string beyond;              // the text past the last column ("" none)
};

// The misfits of every import line (not the closing copy) under the 30 widths, in line order.
std::vector<CLayoutMisfit> FindLayoutMisfits(const CImportSession& session, const FixedWidthLayout& layout);

// The lines listed in the notice; the rest are counted.
inline constexpr size_t kListedMisfits = 10;
// Characters of a value quoted in the notice; a longer one is shortened with "...".
inline constexpr size_t kQuotedMisfitLength = 20;

// The question put after the layout is accepted, naming the lines it does not fit; "" when
// every line fits. Yes goes back to the layout, No imports the lines as cut, Cancel
// imports nothing.
std::string LayoutMisfitNotice(const std::vector<CLayoutMisfit>& misfits);

}  // namespace orv
