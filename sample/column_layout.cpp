/*
 * Holds the fixed-width layout that the import edits, as preview lines copied from the import
 * session plus column widths kept both in characters and in pixels. Fill must run before Measure,
 * which turns the character widths into pixels. EndTrack then changes both arrays together, and
 * DrawPreview reads them. The drawing, FindLayoutCuts and FindLayoutMisfits share the same helpers
 * that count characters and find cut values, so the preview tints exactly the values that the
 * misfit notice names.
 */
#include "sample/column_layout.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "framework/core/text.h"
#include "sample/import_fields.h"

namespace orv {

std::string CFixedColumnsLayout::ColumnLetter(int i) { return std::string(1, static_cast<char>('A' + i)); }

void CFixedColumnsLayout::Fill(const FixedWidthLayout& layout) {
    // Clearing first leaves empty any row past the window or past the session's lines, and
    // DrawPreview skips empty rows.
    lines.fill(std::string());
    utf8 = layout.session != nullptr && layout.session->parser.utf8;
    if (layout.session != nullptr) {
        const std::vector<std::string>& all = layout.session->lines;
        for (int32_t r = 0; r < layout.window.count && r < kPreviewLines; ++r) {
            const size_t at = static_cast<size_t>(layout.window.first + r);
            if (at < all.size()) lines[static_cast<size_t>(r)] = all[at];
        }
    }
    sampleRow = std::clamp<int32_t>(layout.window.sampleRow, 0, kPreviewLines - 1);
    // The character width divides by the length: a sample line is never empty.
    lineLength = std::max<int32_t>(layout.sampleLength, 1);
    // Negative widths become 0, so the pixel widths and the column starts never run backwards.
    charWidths = layout.widths;
    for (int32_t& w : charWidths) w = std::max<int32_t>(w, 0);
}

std::string CFixedColumnsLayout::DisplayLine(int row) const {
    if (row < 0 || row >= kPreviewLines) return std::string();
    return DisplayTextAs(lines[static_cast<size_t>(row)], utf8);
}

void CFixedColumnsLayout::Measure(int extentWidth, int extentHeight) {
    lineHeight = std::max(1, extentHeight);
    totalWidth = std::max(0, extentWidth);
    // For example, a 239-pixel extent for a 30-character line gives 240 / 30 = 8 pixels per
    // character. The floor of 1 keeps EndTrack's divisions defined.
    charWidth = std::max(1, (totalWidth + 1) / std::max<int32_t>(lineLength, 1));
    int32_t sum = 0;
    for (int i = 0; i < kColumns; ++i) {
        pixelWidths[i] = charWidths[i] * charWidth;
        sum += pixelWidths[i];
    }
    // The total grows to the columns' sum when they reach past the line, so the horizontal scroll
    // range covers the last divider.
    if (sum >= totalWidth) totalWidth = sum;
    textTop = kHeaderHeight;
}

void CFixedColumnsLayout::EndTrack(int i, int w) {
    if (i < 0 || i >= kColumns) return;
    w = std::max(0, w);
    // Snapping example with charWidth 8: a width of 21 leaves a remainder of 5, which is above 4,
    // so the column gets 3 characters (24 pixels). A width of 20 leaves exactly 4 and keeps 2
    // characters (16 pixels).
    int chars = w / charWidth;
    if (w % charWidth > charWidth / 2) ++chars;
    w = chars * charWidth;
    int before = 0;
    for (int k = 0; k < i; ++k) before += pixelWidths[k];
    if (before + w > totalWidth) w = std::max(0, totalWidth - before);  // ends at the line's end
    int dw = w - pixelWidths[i];
    int dc = chars - charWidths[i];
    pixelWidths[i] = w;
    charWidths[i] = chars;
    if (i + 1 >= kColumns) return;
    // A shrinking column hands its characters and pixels to its right neighbour, so the sum of the
    // columns stays the same.
    if (dc < 0) {
        charWidths[i + 1] -= dc;
        pixelWidths[i + 1] -= dw;
        return;
    }
    // A growing column takes dc characters from its right. For example, widths 5, 3, 4 with column
    // 0 growing by 5: the 3-wide neighbour is swallowed, dc becomes 2, and the next column drops
    // from 4 to 2.
    while (dc > 0) {
        if (dc < charWidths[i + 1]) {
            charWidths[i + 1] -= dc;
            pixelWidths[i + 1] -= dw;
            break;
        }
        // The neighbour is swallowed: the columns after it move one place left.
        dc -= charWidths[i + 1];
        dw -= pixelWidths[i + 1];
        for (int k = i + 1; k < kColumns - 1; ++k) {
            charWidths[k] = charWidths[k + 1];
            pixelWidths[k] = pixelWidths[k + 1];
        }
        // After the shift the last slot is emptied, so no column is counted twice.
        charWidths[kColumns - 1] = 0;
        pixelWidths[kColumns - 1] = 0;
        bool anyLeft = false;
        // When no column to the right has any width left, the remaining growth is not taken from
        // anywhere.
        for (int k = i + 1; k < kColumns; ++k) anyLeft = anyLeft || charWidths[k] > 0;
        if (!anyLeft) break;
    }
}

namespace {

// Byte offset of every character of a line as the parser counts them, then the line's end.
std::vector<size_t> CharacterStarts(const std::string& line, bool utf8) {
    // In UTF-8, bytes of the form 10xxxxxx continue a character and start none. For example, "Mü"
    // (3 bytes) gives {0, 1, 3}, so at.size() - 1 is the character count.
    std::vector<size_t> at;
    at.reserve(line.size() + 1);
    for (size_t i = 0; i < line.size(); ++i)
        if (!utf8 || (static_cast<uint8_t>(line[i]) & 0xC0) != 0x80) at.push_back(i);
    at.push_back(line.size());
    return at;
}

// A value as the notice quotes it: at most kQuotedMisfitLength characters.
std::string Quote(const std::string& line, const std::vector<size_t>& at, size_t from, size_t to) {
    // Quotes at most kQuotedMisfitLength characters from `from`; a longer run gets "..." appended.
    std::string text = line.substr(at[from], at[std::min(to, from + kQuotedMisfitLength)] - at[from]);
    if (to - from > kQuotedMisfitLength) text += "...";
    return "\"" + text + "\"";
}

using ColumnStarts = std::array<size_t, CFixedColumnsLayout::kColumns + 1>;

// Where each header column begins (in characters), then where the last one ends; a column
// without width holds nothing.
ColumnStarts StartsOf(const std::array<int32_t, kMaxLayoutFields>& widths) {
    // Running sums from start[0] = 0. For example, widths 3, 0, 4 give starts 0, 3, 3, 7, so a
    // zero-width column begins and ends at the same place.
    ColumnStarts start{};
    for (int k = 0; k < CFixedColumnsLayout::kColumns; ++k)
        start[k + 1] = start[k] + static_cast<size_t>(std::max<int32_t>(widths[static_cast<size_t>(k)], 0));
    return start;
}

// The column that holds character c (the last one for a character past the columns).
int ColumnOf(const ColumnStarts& start, size_t c) {
    for (int k = 0; k < CFixedColumnsLayout::kColumns; ++k)
        if (c < start[k + 1]) return k;
    return CFixedColumnsLayout::kColumns - 1;
}

std::vector<CLayoutCut> CutsOf(const std::string& line, const std::vector<size_t>& at, const ColumnStarts& start) {
    std::vector<CLayoutCut> cuts;
    // n is the line's length in characters, not in bytes.
    const size_t n = at.size() - 1;
    const size_t end = start[CFixedColumnsLayout::kColumns];
    auto blank = [&](size_t c) { return IsImportSpace(line[at[c]]); };
    // Each run of non-blank characters that a boundary inside the columns splits.
    for (int k = 1; k < CFixedColumnsLayout::kColumns; ++k) {
        const size_t b = start[k];
        // Skips a boundary at the line's start, at or past the columns' end or the line's end, or
        // one left by a zero-width column (same start as the one before).
        if (b == 0 || b >= end || b >= n || b == start[k - 1]) continue;
        // Only a boundary with a non-blank character on both sides splits a value.
        if (blank(b - 1) || blank(b)) continue;
        CLayoutCut cut;
        cut.from = b - 1;
        while (cut.from > 0 && !blank(cut.from - 1)) --cut.from;
        cut.to = b + 1;
        while (cut.to < n && !blank(cut.to)) ++cut.to;
        cut.firstColumn = ColumnOf(start, cut.from);
        // A run that reaches past the last column is counted in the last column.
        cut.lastColumn = ColumnOf(start, std::min(cut.to, end) - 1);
        cuts.push_back(cut);
        // The rest of the run is the same value.
        while (k + 1 < CFixedColumnsLayout::kColumns && start[k + 1] < cut.to) ++k;
    }
    return cuts;
}

}  // namespace

std::vector<CLayoutCut> FindLayoutCuts(const std::string& line, const std::array<int32_t, kMaxLayoutFields>& widths,
                                       bool utf8) {
    return CutsOf(line, CharacterStarts(line, utf8), StartsOf(widths));
}

void CFixedColumnsLayout::DrawPreview(CDC& dc, int left, int headerBottom, int viewRight) const {
    const ColumnStarts start = StartsOf(charWidths);
    const size_t end = start[kColumns];
    // Where each divider is drawn: one pixel left of the next column's first pixel.
    std::array<int, kColumns> divider{};
    // Starting at left - 1 puts divider k on the last pixel of column k.
    int x = left - 1;
    for (int k = 0; k < kColumns; ++k) {
        x += pixelWidths[static_cast<size_t>(k)];
        divider[static_cast<size_t>(k)] = x;
    }
    const int cw = charWidth;
    const int lh = lineHeight;
    dc.SetBkMode(TRANSPARENT);
    std::vector<std::pair<int, int>> marks;  // (divider, row) of each boundary that cuts a value
    for (int r = 0; r < kPreviewLines; ++r) {
        const std::string& line = lines[static_cast<size_t>(r)];
        if (line.empty()) continue;
        const int top = textTop + r * lh;
        const std::vector<size_t> at = CharacterStarts(line, utf8);
        const size_t n = at.size() - 1;
        for (const CLayoutCut& cut : CutsOf(line, at, start)) {
            // The tint covers every character cell of the run, on both sides of each boundary it
            // crosses.
            dc.FillSolidRect({left + static_cast<int>(cut.from) * cw, top, left + static_cast<int>(cut.to) * cw, top + lh},
                             kCutTint);
            // Only boundaries strictly inside the run, and of columns with width, are marked. The
            // marks are drawn after the dividers so that they stay visible.
            for (int k = cut.firstColumn; k < cut.lastColumn; ++k)
                if (start[k + 1] > cut.from && start[k + 1] < cut.to && charWidths[static_cast<size_t>(k)] > 0)
                    marks.emplace_back(divider[static_cast<size_t>(k)], r);
        }
        int column = 0;
        for (size_t i = 0; i < n; ++i) {
            const int cx = left + static_cast<int>(i) * cw;
            // Characters go left to right, so once one starts past viewRight, none after it can
            // show.
            if (cx > viewRight) break;
            while (column < kColumns - 1 && i >= start[column + 1]) ++column;
            if (cx + cw < 0 || line[at[i]] == ' ') continue;
            const std::string ch = DisplayTextAs(std::string_view(line).substr(at[i], at[i + 1] - at[i]), utf8);
            if (i < end) {
                // The character may reach into its right neighbour's cell, never across the divider.
                CRect cell{cx, top, std::max(divider[static_cast<size_t>(column)], cx), top + lh};
                dc.SetTextColor(kTextColor);
                dc.DrawText(ch, cell, kTextFormat);
            } else {
                CRect cell{cx, top, cx + cw, top + lh};
                dc.SetTextColor(kBeyondColor);
                dc.DrawText(ch, cell, kTextFormat | DT_NOCLIP);
            }
        }
    }
    // The old pen is kept so that it can be selected back after the dividers are drawn.
    const LogPen old = dc.SelectPen(LogPen{PS_SOLID, 1, kTextColor});
    for (int k = 0; k < kColumns; ++k) {
        dc.MoveTo(divider[static_cast<size_t>(k)], headerBottom);
        dc.LineTo(divider[static_cast<size_t>(k)], headerBottom + kPreviewLines * lh);
    }
    dc.SelectPen(old);
    // Over the divider, on the cut value's line: a bar three pixels wide.
    for (const auto& [d, r] : marks) {
        const int top = textTop + r * lh;
        // The bar spans d - 1 .. d + 1.
        dc.FillSolidRect({d - 1, top, d + 2, top + lh}, kCutMark);
    }
}

std::vector<CLayoutMisfit> FindLayoutMisfits(const CImportSession& session, const FixedWidthLayout& layout) {
    std::vector<CLayoutMisfit> out;
    const std::vector<std::string>& lines = session.lines;
    // The last line is never examined (count is size - 1), so a session with fewer than two lines
    // yields nothing.
    if (lines.size() < 2) return out;
    const bool utf8 = session.parser.utf8;
    const ColumnStarts start = StartsOf(layout.widths);
    const size_t end = start[CFixedColumnsLayout::kColumns];
    const int32_t count = static_cast<int32_t>(lines.size()) - 1;
    for (int32_t l = 0; l < count; ++l) {
        const std::string& line = lines[static_cast<size_t>(l)];
        CLayoutMisfit misfit;
        misfit.line = l;
        // A tab anywhere in the line marks it, whether or not any value is cut.
        misfit.tab = line.find('\t') != std::string::npos;
        const std::vector<size_t> at = CharacterStarts(line, utf8);
        const size_t n = at.size() - 1;
        auto blank = [&](size_t c) { return IsImportSpace(line[at[c]]); };
        for (const CLayoutCut& cut : CutsOf(line, at, start)) {
            const std::string first = CFixedColumnsLayout::ColumnLetter(cut.firstColumn);
            const std::string last = CFixedColumnsLayout::ColumnLetter(cut.lastColumn);
            misfit.cuts.push_back(Quote(line, at, cut.from, cut.to) + " is cut " +
                                  (cut.lastColumn == cut.firstColumn + 1 ? "between columns " + first + " and " + last
                                                                         : "across columns " + first + " to " + last));
        }
        // Blanks are trimmed from both ends of the text past the last column; beyond is set only
        // when non-blank text remains.
        size_t from = end;
        while (from < n && blank(from)) ++from;
        size_t to = n;
        while (to > from && blank(to - 1)) --to;
        if (from < to) misfit.beyond = Quote(line, at, from, to);
        // A line is reported only when it has a tab, a cut or text past the last column.
        if (misfit.tab || !misfit.cuts.empty() || !misfit.beyond.empty()) out.push_back(std::move(misfit));
    }
    return out;
}

std::string LayoutMisfitNotice(const std::vector<CLayoutMisfit>& misfits) {
    if (misfits.empty()) return std::string();
    std::string out = "These lines of the file do not fit the column layout (" + std::to_string(misfits.size()) + "):";
    // At most kListedMisfits lines are written out; the count of the rest follows them.
    const size_t listed = std::min(misfits.size(), kListedMisfits);
    for (size_t i = 0; i < listed; ++i) {
        const CLayoutMisfit& m = misfits[i];
        std::vector<std::string> why;
        if (m.tab) why.push_back("it holds a tab, which counts as one character, so its fields may be shifted out of their columns");
        why.insert(why.end(), m.cuts.begin(), m.cuts.end());
        if (!m.beyond.empty()) why.push_back(m.beyond + " lies past the last column and is left out");
        // The stored line index is 0-based, so 1 is added for display.
        out += "\r\nline " + std::to_string(m.line + 1) + ": ";
        for (size_t w = 0; w < why.size(); ++w) out += (w > 0 ? "; " : "") + why[w];
    }
    if (misfits.size() > listed) out += "\r\n... and " + std::to_string(misfits.size() - listed) + " more.";
    out += "\r\n\r\nGo back to the column layout? No imports the lines as the columns cut them; Cancel imports "
           "nothing.";
    return out;
}

}  // namespace orv
