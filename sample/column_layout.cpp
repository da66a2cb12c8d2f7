#include "sample/column_layout.h"

#include <algorithm>

#include "framework/core/text.h"

namespace orv {

std::string CFixedColumnsLayout::ColumnLetter(int i) { return std::string(1, static_cast<char>('A' + i)); }

void CFixedColumnsLayout::Fill(const FixedWidthLayout& layout) {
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
    charWidth = std::max(1, (totalWidth + 1) / std::max<int32_t>(lineLength, 1));
    int32_t sum = 0;
    for (int i = 0; i < kColumns; ++i) {
        pixelWidths[i] = charWidths[i] * charWidth;
        sum += pixelWidths[i];
    }
    if (sum >= totalWidth) totalWidth = sum;
    textTop = kHeaderHeight;
}

void CFixedColumnsLayout::EndTrack(int i, int w) {
    if (i < 0 || i >= kColumns) return;
    w = std::max(0, w);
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
    if (dc < 0) {
        charWidths[i + 1] -= dc;
        pixelWidths[i + 1] -= dw;
        return;
    }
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
        charWidths[kColumns - 1] = 0;
        pixelWidths[kColumns - 1] = 0;
        bool anyLeft = false;
        for (int k = i + 1; k < kColumns; ++k) anyLeft = anyLeft || charWidths[k] > 0;
        if (!anyLeft) break;
    }
}

}  // namespace orv
