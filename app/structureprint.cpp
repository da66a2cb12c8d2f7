/*
 * Lays out an overview of a sample's pedigree structures, both for printing and as a clipboard
 * metafile. Classify puts each pedigree either into one of kTypes small family types, kept as a
 * count, a first pedigree and a block width, or into the large lists: four parallel vectors of
 * pedigree, height, width and members, tallest first. Paginate or WidenRows then fill rows left to
 * right, large blocks before small types, and widen the blocks of each full row. PrintPage and
 * Copy repeat the same row breaking to draw. The row height R and the cell width C must be set
 * before Classify, and Free empties the large lists once a print or copy is done.
 */
#include "app/structureprint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "serial/pedigree_picture.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

// Every font made here uses this face.
constexpr const char* kFace = "Times New Roman";

LogFont Font(int height, int weight) {
    LogFont f;
    f.height = height;
    f.weight = weight;
    f.faceName = kFace;
    return f;
}

// Formats one integer into a 64-byte buffer; snprintf cuts any longer output.
std::string Format(const char* format, int v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

// Empties only the large lists; the small-type arrays and the page starts stay until the next
// Classify or Paginate.
void CStructureOverview::Free() {
    m_pnLargePedigree.clear();
    m_pnLargeHeight.clear();
    m_pnLargeWidth.clear();
    m_pnLargeMembers.clear();
    m_nLargeCount = 0;
}

void CStructureOverview::Classify(const CVesku1Doc& doc, CPedigreeCanvas& canvas) {
    Free();
    // The small-type tables restart at zero, so a type counts only the pedigrees of this call.
    m_nTypeFirstPedigree.fill(0);
    m_nTypeCount.fill(0);
    m_nTypeWidth.fill(0);
    const CWorkArrays* wa = doc.Work_Array.get();
    // Without work arrays every small type stays empty and the large list stays empty.
    if (wa == nullptr) return;
    // Pedigree p runs from ins[p+1] to ins[p+2], so at most ins.size() - 2 pedigrees can be read,
    // however many m_nPedigrees says.
    const int32_t P = std::min<int32_t>(wa->m_nPedigrees, static_cast<int32_t>(wa->ins.size()) - 2);
    ValueLabels unused;
    for (int32_t p = 0; p < P; ++p) {
        const int32_t first = wa->ins[static_cast<size_t>(p) + 1], end = wa->ins[static_cast<size_t>(p) + 2];
        const int32_t n = end - first;
        // Sum of the sexes of the last k members; -1 when one of them is neither 1 nor 2.
        auto lastSexes = [&](int k) {
            int sum = 0;
            for (int32_t row = end - k; row < end; ++row) {
                // A row outside iProbStat reads as 0 and so makes the result -1.
                const int32_t sex = row >= 0 && static_cast<size_t>(row) < wa->iProbStat.size() ? wa->iProbStat[static_cast<size_t>(row)] : 0;
                if (sex != 1 && sex != 2) return -1;
                sum += sex;
            }
            return sum;
        };
        // The defaults are the block width and height, in cells and rows, of the one- and
        // two-child families, which are typed without drawing them.
        int type = -1, w = 4, h = 5;
        if (n == 3 && lastSexes(1) >= 0) {
            // A three-member family with a son (sex 1) gets type 12; with a daughter (sex 2) it
            // gets 13.
            type = 12 + (lastSexes(1) - 1);
        } else if (n == 4 && lastSexes(2) >= 0) {
            // With two children the sex sum of 2..4 is 2 plus the number of daughters, so types 9,
            // 10 and 11 hold 0, 1 and 2 daughters.
            type = 9 + (lastSexes(2) - 2);
        } else {
            int grid[2] = {0, 0};
            // Other sizes are measured from their picture grid. If the picture cannot be prepared,
            // the grid stays 0 x 0, giving w = 2 and h = 4, which no small type matches.
            if (PreparePedigreePicture(canvas, doc, p, nullptr, unused)) canvas.GetGridSize(grid);
            w = grid[0] + 2;
            const int t = grid[1] + 2;
            // Height in rows is grid rows plus 2, half of that again, plus 1: a one-row grid gives
            // t = 3 and h = 3 + 1 + 1 = 5.
            h = t + t / 2 + 1;
            // Only a one-row grid that is two columns wide with five members (three children), or
            // three columns wide with six (four children), is small. The daughter count then picks
            // type 5..8 or 0..4.
            if (h == 5 && n == 5 && w == 4 && lastSexes(3) >= 0)
                type = 5 + (lastSexes(3) - 3);
            else if (h == 5 && n == 6 && w == 5 && lastSexes(4) >= 0)
                type = lastSexes(4) - 4;
        }
        if (type >= 0 && type < kTypes) {
            // The first pedigree of a type stands for all of them and sets the width of its block.
            if (m_nTypeCount[static_cast<size_t>(type)] == 0) {
                m_nTypeFirstPedigree[static_cast<size_t>(type)] = p;
                m_nTypeWidth[static_cast<size_t>(type)] = w;
            }
            ++m_nTypeCount[static_cast<size_t>(type)];
            continue;
        }
        // Into the large list, past every entry that is lower, or as high with fewer members.
        size_t at = m_pnLargePedigree.size();
        while (at > 0 && (m_pnLargeHeight[at - 1] < h || (m_pnLargeHeight[at - 1] == h && m_pnLargeMembers[at - 1] < n))) --at;
        // Example: the list holds heights 9, 7, 7 with members 8 and 6 on the 7s. A new height-7
        // block with 6 members stops behind the last 7, so equal entries keep pedigree order.
        m_pnLargePedigree.insert(m_pnLargePedigree.begin() + static_cast<long>(at), p);
        m_pnLargeHeight.insert(m_pnLargeHeight.begin() + static_cast<long>(at), h);
        m_pnLargeWidth.insert(m_pnLargeWidth.begin() + static_cast<long>(at), w);
        m_pnLargeMembers.insert(m_pnLargeMembers.begin() + static_cast<long>(at), n);
    }
    // Counts the large list after the last insertion.
    m_nLargeCount = static_cast<int32_t>(m_pnLargePedigree.size());
}

// Example: rowWidth 100, C 10, widths 4, 4, 3. The third block would reach 110, so the 20 pixels
// left give 20 / 2 / 10 = 1 cell to each of the first two, which become 5 and 5.
void CStructureOverview::WidenRows(int rowWidth) {
    // A C of at least 1 keeps the divisions below from dividing by zero before any cell width is
    // set.
    const int C = std::max(1, m_nStructCellWidth);
    size_t rowStart = 0;
    int x = 0;
    for (size_t i = 0; i < m_pnLargeWidth.size(); ++i) {
        const int bw = m_pnLargeWidth[i] * C;
        if (x > 0 && x + bw > rowWidth) {
            // i - rowStart is at least 1 here, because x > 0 means a block was placed since
            // rowStart.
            const int grow = std::max(0, rowWidth - x) / static_cast<int>(i - rowStart) / C;
            for (size_t j = rowStart; j < i; ++j) m_pnLargeWidth[j] += grow;
            rowStart = i;
            x = 0;
        }
        x += bw;
    }
}

// Walks the rows as PrintPage will. A row is as tall as its first block, which the sort makes the
// tallest, and a small-type row is 5 R.
int CStructureOverview::Paginate(int usableHeight, int usableWidth) {
    const int R = m_nStructRowHeight, C = std::max(1, m_nStructCellWidth);
    // Page 1 starts at entry 0. With an empty large list, PrintPage finds no large blocks there
    // and goes on to the small types from type 0.
    m_nPageStart.assign(1, 0);
    // The title of the first page takes 2 R.
    int used = 2 * R;
    int x = 0;
    size_t rowStart = 0;
    auto startRow = [&](int rowHeight, int32_t start) {
        // A row taller than what is left starts a new page, unless the page already starts with
        // this block, as when one row is taller than a whole page; such a row stays on its page.
        if (rowHeight > usableHeight - used && m_nPageStart.back() != start) {
            m_nPageStart.push_back(start);
            used = 0;
        }
        used += rowHeight;
    };
    for (size_t i = 0; i < m_pnLargeWidth.size(); ++i) {
        const int bw = m_pnLargeWidth[i] * C;
        if (x > 0 && x + bw > usableWidth) {
            // The widths grow here as in WidenRows, so the widths printed are the ones paginated;
            // running both on one Classify widens the list twice.
            const int grow = std::max(0, usableWidth - x) / static_cast<int>(i - rowStart) / C;
            for (size_t j = rowStart; j < i; ++j) m_pnLargeWidth[j] += grow;
            x = 0;
        }
        if (x == 0) {
            rowStart = i;
            startRow(m_pnLargeHeight[i] * R, static_cast<int32_t>(i));
        }
        x += bw;
    }
    for (int t = 0; t < kTypes; ++t) {
        if (m_nTypeCount[static_cast<size_t>(t)] == 0) continue;
        const int bw = m_nTypeWidth[static_cast<size_t>(t)] * C;
        // Small-type blocks are never widened, but their rows wrap the same way.
        if (x > 0 && x + bw > usableWidth) x = 0;
        // A small type that opens a row is recorded as -(t + 1), so type 0 is -1 and never clashes
        // with a large index.
        if (x == 0) startRow(5 * R, -(t + 1));
        x += bw;
    }
    return static_cast<int>(m_nPageStart.size());
}

int CStructureOverview::WidthSum() const {
    int sum = 0;
    for (int32_t w : m_pnLargeWidth) sum += w;
    for (int t = 0; t < kTypes; ++t)
        if (m_nTypeCount[static_cast<size_t>(t)] > 0) sum += m_nTypeWidth[static_cast<size_t>(t)];
    return sum;
}

// Example: a width sum of 20 cells gives (int)(sqrt(100) + 1) = 11 cells per row.
int CStructureOverview::CopyWidthCells(int widthSum) { return static_cast<int>(std::sqrt(5.0 * widthSum) + 1); }

void CStructureOverview::DrawBlock(CDC& dc, const CVesku1Doc& doc, CPedigreeCanvas& canvas, int32_t pedigree,
                                   const std::string& label, CPoint labelAt, CPoint origin) const {
    dc.TextOut(labelAt, label);
    ValueLabels unused;
    if (!PreparePedigreePicture(canvas, doc, pedigree, nullptr, unused)) return;
    // The grid height G is 1.5 row heights; the other two sizes passed are fixed fractions of it.
    const int G = static_cast<int>(1.5 * m_nStructRowHeight);
    DrawPedigreePicture({origin.x, origin.y, 0, 0}, canvas, dc, m_nStructCellWidth, G, static_cast<int>(0.35 * G),
                        static_cast<int>(0.2 * G), false, unused, std::string(), std::string());
}

void CStructureOverview::PrintPage(CDC& dc, int page, const CVesku1Doc& doc, CPedigreeCanvas& canvas,
                                   int usableHeight, int usableWidth) const {
    // Nothing is drawn when the sample is empty or for a page that Paginate did not count.
    if (doc.sampleList.empty() || page < 1 || static_cast<size_t>(page) > m_nPageStart.size()) return;
    const int R = m_nStructRowHeight, C = m_nStructCellWidth;
    const int pages = static_cast<int>(m_nPageStart.size());
    const int32_t start = m_nPageStart[static_cast<size_t>(page) - 1];
    size_t from = 0, to = 0;  // the large blocks of the page
    if (start >= 0) {
        from = static_cast<size_t>(start);
        to = m_pnLargePedigree.size();
        // The large blocks end where the next page begins, if that page starts with one; otherwise
        // the large list runs to its end on this page.
        if (page < pages && m_nPageStart[static_cast<size_t>(page)] >= 0) to = static_cast<size_t>(m_nPageStart[static_cast<size_t>(page)]);
    }
    const LogFont normal = Font(R, FW_DONTCARE), bold = Font(2 * R, FW_BOLD);
    const LogPen oldPen = dc.SelectPen({PS_SOLID, 6, RGB(0, 0, 0)});
    dc.SetBkMode(TRANSPARENT);
    const LogFont oldFont = dc.SelectFont(normal);
    dc.TextOut(3 * R, 0, Format("%i", page));
    int y = 0;
    if (page == 1) {
        dc.SelectFont(bold);
        dc.TextOut(7 * R, R, "Pedigree structure of sample " + doc.GetTitle());
        dc.SelectFont(normal);
        y = 2 * R;
    }
    int x = 0, rowHeight = 0;
    for (size_t i = from; i < to; ++i) {
        const int bw = m_pnLargeWidth[i] * C;
        if (x > 0 && x + bw > usableWidth) {
            x = 0;
            y += rowHeight;
        }
        if (x == 0) rowHeight = m_pnLargeHeight[i] * R;
        const int32_t p = m_pnLargePedigree[i];
        // Labels sit 2 R below the row top and pictures 3 R below it, both inset 2 R from the
        // left.
        DrawBlock(dc, doc, canvas, p, "Ped. " + doc.sampleList[static_cast<size_t>(p)]->GetCode(), {x + 2 * R, y + 2 * R},
                  {x + 2 * R, y + 3 * R});
        x += bw;
    }
    // Small types follow on a page that starts with one, or on the page where the large list ends.
    // A page starting with type t resumes at t.
    if (start < 0 || to == m_pnLargePedigree.size()) {
        for (int t = start < 0 ? -(start + 1) : 0; t < kTypes; ++t) {
            const auto ti = static_cast<size_t>(t);
            if (m_nTypeCount[ti] == 0) continue;
            const int bw = m_nTypeWidth[ti] * C;
            if (x > 0 && x + bw > usableWidth) {
                x = 0;
                y += rowHeight;
            }
            if (x == 0) {
                rowHeight = 5 * R;
                // A small row that does not fit ends the page here, and Paginate started the next
                // page at this type.
                if (rowHeight > usableHeight - y) break;
            }
            const int32_t p = m_nTypeFirstPedigree[ti];
            const std::string label = m_nTypeCount[ti] == 1 ? "Ped. " + doc.sampleList[static_cast<size_t>(p)]->GetCode()
                                                          : Format("%i pedigrees", m_nTypeCount[ti]);
            DrawBlock(dc, doc, canvas, p, label, {x + 2 * R, y + 2 * R}, {x + 2 * R, y + 3 * R});
            x += bw;
        }
    }
    dc.SelectFont(oldFont);
    dc.SelectPen(oldPen);
}

CEnhMetaFile CStructureOverview::Copy(const CDC& screen, const CVesku1Doc& doc, CPedigreeCanvas& canvas) {
    int VS = screen.GetDeviceCaps(VERTSIZE), VR = screen.GetDeviceCaps(VERTRES);
    if (VS <= 0 || VR <= 0) VS = 162, VR = 768;  // the reference display
    // toMm scales the frame by the screen's millimetres per pixel relative to the reference; it is
    // 1 at 162 mm over 768 pixels.
    const double toMm = (VS / 162.0) / (VR / 768.0);
    // At the reference, 4 * 768 / 162 is 18 by integer division, so R = 18 and C = 27.
    const int R = static_cast<int>((4 * VR / VS) * (VR / 768.0) / (VS / 162.0));
    const int C = static_cast<int>(1.5 * R);
    m_nStructRowHeight = R;
    m_nStructCellWidth = C;
    Classify(doc, canvas);
    // The picture width in pixels, used both to widen the rows and to break them below.
    const int W = CopyWidthCells(WidthSum()) * C;
    WidenRows(W);
    // The frame is 21 W by 23 W, scaled by toMm.
    CMetaFileDC dc(&screen, CRect{0, 0, static_cast<int>(21 * W * toMm), static_cast<int>(23 * W * toMm)}, "Structure");
    const LogFont normal = Font(R * 4 / 5, FW_DONTCARE), bold = Font(2 * R, FW_BOLD);
    const LogPen oldPen = dc.SelectPen({PS_SOLID, std::max(1, R / 10), RGB(0, 0, 0)});
    dc.SetBkMode(TRANSPARENT);
    const LogFont oldFont = dc.SelectFont(bold);
    dc.TextOut(7 * R, R, "Pedigree structure of sample " + doc.GetTitle());
    dc.SelectFont(normal);
    int x = 0, y = 2 * R, rowHeight = 0;
    auto place = [&](int bw, int height) {
        if (x > 0 && x + bw > W) {
            x = 0;
            y += rowHeight;
        }
        if (x == 0) rowHeight = height;
    };
    for (size_t i = 0; i < m_pnLargePedigree.size(); ++i) {
        const int bw = m_pnLargeWidth[i] * C;
        place(bw, m_pnLargeHeight[i] * R);
        const int32_t p = m_pnLargePedigree[i];
        // The copy labels pedigrees by their 1-based number, where PrintPage uses the sample's
        // code.
        DrawBlock(dc, doc, canvas, p, Format("Ped. %i", p + 1), {x, y + R}, {x, y + 2 * R});
        x += bw;
    }
    for (int t = 0; t < kTypes; ++t) {
        const auto ti = static_cast<size_t>(t);
        if (m_nTypeCount[ti] == 0) continue;
        const int bw = m_nTypeWidth[ti] * C;
        place(bw, 5 * R);
        const int32_t p = m_nTypeFirstPedigree[ti];
        const std::string label = m_nTypeCount[ti] == 1 ? Format("Ped. %i ", p + 1) : Format("%i pedigrees", m_nTypeCount[ti]);
        DrawBlock(dc, doc, canvas, p, label, {x, y + R}, {x, y + 2 * R});
        x += bw;
    }
    dc.SelectFont(oldFont);
    dc.SelectPen(oldPen);
    // The large lists are dropped once drawn; the small-type arrays stay until the next Classify.
    Free();
    return dc.Close();
}

}  // namespace orv
