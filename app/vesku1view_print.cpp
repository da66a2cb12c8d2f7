// The sample view's printing (the spreadsheet in table mode, nuclear families in pedigree-
// list mode), Save As Metafile and Edit/Copy of the marked pedigree, and the pictures.
#include <algorithm>
#include <cstdio>

#include "app/vesku1view.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/writefailure.h"
#include "framework/ui/clipboard.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/print.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "serial/pedigreesets.h"
#include "stats/kernel.h"

namespace orv {

namespace {

constexpr const char* kPrintFace = "Times New Roman";

// Formats into a 64-byte buffer, so any longer result is cut to its first 63 characters.
std::string Format(const char* format, int a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}
std::string Format(const char* format, int a, int b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// The font's height is the row height in device units, so one line of text fills one printed row.
LogFont PrintFont(int height, int weight) {
    LogFont f;
    f.height = height;
    f.weight = weight;
    f.faceName = kPrintFace;
    return f;
}

// A device's resolution and size; a side that reports no pixels or no millimetres takes
// the reference display's 768 pixels over 162 mm.
struct DeviceUnits {
    // Pixels across and down, then the printable width and height in millimetres.
    int horzRes, vertRes, horzSize, vertSize;
};
DeviceUnits UnitsOf(const CDC& dc) {
    DeviceUnits u{dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES), dc.GetDeviceCaps(HORZSIZE),
                  dc.GetDeviceCaps(VERTSIZE)};
    // The comma operator sets both values, so pixels and millimetres stay a matching pair.
    if (u.horzRes <= 0 || u.horzSize <= 0) u.horzRes = 768, u.horzSize = 162;
    if (u.vertRes <= 0 || u.vertSize <= 0) u.vertRes = 768, u.vertSize = 162;
    return u;
}

// The page units of both print modes: a row is 5 mm.
struct PageUnits {
    int rowH, cellW, width, rows;
};
// Worked example: 3300×4800 pixels over 200×270 mm gives rowH 5·4800/270 = 88, cellW
// 1.5·(16500/200 = 82) = 123, width 3300 − 246 = 3054 and rows 54 − 2 = 52. All divisions are
// integer divisions taken before the factor 1.5.
PageUnits PageUnitsOf(const CDC& dc) {
    const DeviceUnits u = UnitsOf(dc);
    PageUnits p;
    p.rowH = 5 * u.vertRes / u.vertSize;
    p.cellW = static_cast<int>(1.5 * (5 * u.horzRes / u.horzSize));
    p.width = u.horzRes - 2 * p.cellW;
    p.rows = u.vertSize / 5 - 2;
    return p;
}

// The rows of pedigree p are ins[p+1] up to, but not including, ins[p+2]. For example, ins {x, 0,
// 3, 7} gives pedigree 0 three members and pedigree 1 four members. Callers keep p below
// ins.size() − 2.
int32_t MemberCount(const CWorkArrays& wa, int32_t p) {
    return wa.ins[static_cast<size_t>(p) + 2] - wa.ins[static_cast<size_t>(p) + 1];
}

// The value of a trait in a printed cell: " %i", " %+8.4f" or " " and the code's name;
// empty for a missing value.
std::string PrintedValue(const CVesku1Doc& doc, const TraitChar& t, int32_t row) {
    // The slot indexes the document's per-column arrays, so it is checked before any of them is
    // read.
    const int32_t slot = t.m_nSlot;
    if (slot < 0 || slot >= kMaxTraitColumns) return std::string();
    switch (t.m_nType) {
        case TraitChar::kInteger: {
            if (doc.pmas[slot] == nullptr) return std::string();
            const int32_t v = doc.pmas[slot][row];
            return IsMissing(v) ? std::string() : Format(" %i", v);
        }
        case TraitChar::kReal: {
            if (doc.pxmas[slot] == nullptr) return std::string();
            const float v = doc.pxmas[slot][row];
            if (IsMissing(v)) return std::string();
            char buf[64];
            std::snprintf(buf, sizeof buf, " %+8.4f", static_cast<double>(v));
            return buf;
        }
        // Text and marker traits both store a code per row, and the code's name comes from the
        // trait's phenotype list.
        case TraitChar::kText:
        case TraitChar::kMarker: {
            if (doc.ptextmas[slot] == nullptr) return std::string();
            const int32_t c = doc.ptextmas[slot][row];
            if (IsMissingCode(c) || !t.Phenotypes) return std::string();
            return " " + t.Phenotypes->GetName(c);
        }
        default: return std::string();
    }
}

}  // namespace

// Fills the canvas with the pedigree's picture, labelled by the current label trait. A true result
// is what allows GetGridSize and DrawPedigreePicture to be called afterwards.
bool CVesku1View::PreparePedigreePicture(int32_t pedigree) {
    const CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return false;
    return orv::PreparePedigreePicture(*m_pPedigreeCanvas, *doc, pedigree, m_pLabelTrait, m_strValueLabels);
}

std::string CVesku1View::PedigreeColumnTitle() const {
    std::string title = "Pedigree";
    if (m_pLabelTrait != nullptr) title += " - " + m_pLabelTrait->m_strName;
    return title;
}

// Pairs the father and mother entries of the kernel's error list, which the Mendelian-error test
// rebuilds. Callers treat both numbers as 1-based rows.
std::vector<std::pair<int32_t, int32_t>> CVesku1View::ListedFamilies() {
    std::vector<std::pair<int32_t, int32_t>> out;
    if (g_pErrorFathers == nullptr || g_pErrorMothers == nullptr || g_nErrorCount <= 0) return out;
    for (int32_t e = 0; e < g_nErrorCount; ++e) out.emplace_back(g_pErrorFathers[e], g_pErrorMothers[e]);
    return out;
}

// ---------------------------------------------------------------------------------------
// Commands

void CVesku1View::OnPrint32842() {
    // Mode 0 is table printing. The error test sets mode 1 before its preview, so this command
    // switches back first.
    m_nPrintMode = 0;
    OnFilePrint();
}

void CVesku1View::OnPrintPreview32843() {
    m_nPrintMode = 0;
    OnFilePrintPreview();
}

// ---------------------------------------------------------------------------------------
// Table mode

void CVesku1View::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || pDC == nullptr || pInfo == nullptr || doc->sampleList.empty() || !doc->Work_Array) return;
    // Pedigree-list mode has its own page layout, but it still reuses the same page vectors and
    // counters.
    if (m_nPrintMode == 1) {
        BeginPedigreeListPrinting(pDC, pInfo);
        return;
    }
    const CWorkArrays& wa = *doc->Work_Array;
    const PageUnits u = PageUnitsOf(*pDC);
    m_nPrintRowHeight = u.rowH;
    m_nPrintCellWidth = u.cellW;
    const int traits = static_cast<int>(doc->traitList.size());
    // The clamp keeps MemberCount's ins[p+2] within the array.
    const int32_t P = std::min<int32_t>(wa.m_nPedigrees, static_cast<int32_t>(wa.ins.size()) - 2);
    const int32_t N = std::min<int32_t>(doc->m_nIndividuals, static_cast<int32_t>(doc->indList.size()));

    // Column widths from the titles, in bold.
    const LogFont old = pDC->SelectFont(PrintFont(u.rowH, FW_BOLD));
    // Column 0 holds row numbers, 1 the pedigree, 2 the member index, and columns 3 onwards one
    // trait each.
    m_nPrintColumnWidth.assign(static_cast<size_t>(3 + traits), 0);
    // The numbers' column is at least as wide as its title and a blank, or " No." would run
    // into the next title whenever the numbers are shorter than it.
    m_nPrintColumnWidth[0] = std::max(pDC->GetTextExtent(Format(" %i", N)).cx, pDC->GetTextExtent(" No. ").cx);
    // This starting width is widened later to the widest pedigree picture.
    m_nPrintColumnWidth[1] = pDC->GetTextExtent(" " + PedigreeColumnTitle()).cx;
    m_nPrintColumnWidth[2] = pDC->GetTextExtent(" Ind ").cx;
    for (int k = 0; k < traits; ++k)
        m_nPrintColumnWidth[static_cast<size_t>(3 + k)] = pDC->GetTextExtent(" " + doc->traitList[k]->m_strName + " ").cx;

    // Pictures and the pages down. A page never starts past the last pedigree nor twice at
    // the same place (no blank pages).
    m_nPageFirstPedigree.assign(1, 0);
    // Parallel to m_nPageFirstPedigree: page k starts at row m_nPageFirstRow[k] of that pedigree.
    m_nPageFirstRow.assign(1, 0);
    auto newPage = [this, P](int32_t pedigree, int32_t row) {
        if (pedigree >= P) return;
        if (m_nPageFirstPedigree.back() == pedigree && m_nPageFirstRow.back() == row) return;
        m_nPageFirstPedigree.push_back(pedigree);
        m_nPageFirstRow.push_back(row);
    };
    // The number of rows already filled on the current page.
    int32_t used = 0;
    for (int32_t p = 0; p < P; ++p) {
        const int32_t n = MemberCount(wa, p);
        // w is the picture's width in cells and h the rows its picture needs. Trios take 3×3 and
        // four-member pedigrees 3×4. For grid {4,2}, w = 5, t = 4 and h = 6, and w becomes 7 when
        // h exceeds the member count.
        int w = 3, h = n == 3 ? 3 : 4;
        if (n != 3 && n != 4) {
            int grid[2] = {0, 0};
            if (PreparePedigreePicture(p)) m_pPedigreeCanvas->GetGridSize(grid);
            w = grid[0] + 1;
            const int t = grid[1] + 2;
            h = t + t / 2;
            if (h > n) w += 2;
        }
        // The pedigree column must hold the widest picture of any pedigree.
        m_nPrintColumnWidth[1] = std::max(m_nPrintColumnWidth[1], w * u.cellW);
        // Example with rows 52 and used 48 (left 4). n = 3 fits. n = 4 fills the page exactly, so
        // the next pedigree opens a page. n = 10 with h = 3 splits at row 4, and the rest takes 6
        // rows. n = 10 with h = 6 moves the whole pedigree to a new page, because its picture is
        // drawn only where the pedigree starts.
        const int32_t left = u.rows - used;
        if (left > n) {
            used += n;
        } else if (left == n) {
            newPage(p + 1, 0);
            used = 0;
        } else if (left >= h) {
            newPage(p, left);
            used = n - left;
        } else {
            newPage(p, 0);
            used = n;
        }
    }
    // Each stored start is one band of rows down the sheet.
    m_nPagesDown = static_cast<int32_t>(m_nPageFirstPedigree.size());

    // Trait columns as wide as their widest value.
    pDC->SelectFont(PrintFont(u.rowH, FW_NORMAL));
    // Values are measured in the normal font that OnPrint draws them in. Every row is checked for
    // every trait.
    for (int k = 0; k < traits; ++k) {
        int& width = m_nPrintColumnWidth[static_cast<size_t>(3 + k)];
        for (int32_t row = 0; row < N; ++row)
            width = std::max(width, pDC->GetTextExtent(PrintedValue(*doc, *doc->traitList[k], row)).cx);
    }
    pDC->SelectFont(old);

    // Pages across; a page holds at least one column.
    m_nPageFirstColumn.assign(1, 0);
    // Columns fill pages across greedily. The test i > back() puts a column wider than the page
    // alone on a page instead of looping. With width 3054 and widths 200, 700, 150, 2500, the last
    // column starts the second page.
    int left = u.width;
    for (int i = 0; i < 3 + traits; ++i) {
        const int width = m_nPrintColumnWidth[static_cast<size_t>(i)];
        if (left < width && i > m_nPageFirstColumn.back()) {
            m_nPageFirstColumn.push_back(i);
            left = u.width;
        }
        left -= width;
    }
    m_nPagesAcross = static_cast<int32_t>(m_nPageFirstColumn.size());
    // OnPrint numbers pages band by band: page − 1 = v·across + u.
    pInfo->SetMaxPage(static_cast<unsigned>(m_nPagesDown) * static_cast<unsigned>(m_nPagesAcross));
}

void CVesku1View::OnPrint(CDC* pDC, CPrintInfo* pInfo) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || pDC == nullptr || pInfo == nullptr || doc->sampleList.empty() || !doc->Work_Array) return;
    if (m_nPrintMode == 1) {
        PrintPedigreeListPage(pDC, pInfo);
        return;
    }
    // These vectors come from OnBeginPrinting, so without them there is nothing to lay out.
    if (m_nPageFirstPedigree.empty() || m_nPageFirstColumn.empty() || m_nPrintColumnWidth.size() < 3) return;
    const CWorkArrays& wa = *doc->Work_Array;
    const int32_t P = std::min<int32_t>(wa.m_nPedigrees, static_cast<int32_t>(wa.ins.size()) - 2);
    const int rowH = m_nPrintRowHeight;
    const int across = m_nPagesAcross, down = m_nPagesDown;
    const int page = static_cast<int>(pInfo->m_nCurPage) - 1;
    // With across 2, page 3 is index 2, which gives band v = 1 and column page u = 0.
    const int v = page / std::max(1, across), u = page % std::max(1, across);
    if (v >= down || v >= static_cast<int>(m_nPageFirstPedigree.size()) ||
        u >= static_cast<int>(m_nPageFirstColumn.size()))
        return;
    const int columns = static_cast<int>(m_nPrintColumnWidth.size());
    const int firstColumn = m_nPageFirstColumn[static_cast<size_t>(u)];
    // The last column page runs to the final column.
    const int endColumn = u + 1 < across ? m_nPageFirstColumn[static_cast<size_t>(u + 1)] : columns;

    pDC->SetBkMode(TRANSPARENT);
    const LogPen oldPen = pDC->SelectPen({PS_SOLID, 6, RGB(0, 0, 0)});
    const LogFont oldFont = pDC->SelectFont(PrintFont(rowH, FW_BOLD));
    // The page label is the band, and also the column page when the sheet is more than one page
    // wide.
    pDC->TextOut(3 * rowH, 0, across == 1 ? Format("%i ", v + 1) : Format("%i - %i", v + 1, u + 1));
    std::vector<int> xs;  // left edge of each column of the page
    // Three row heights form the left margin, and the grid starts there too.
    int x = 3 * rowH;
    for (int c = firstColumn; c < endColumn; ++c) {
        xs.push_back(x);
        std::string title = c == 0 ? " No." : c == 1 ? " Pedigree" : c == 2 ? " Ind" : " " + doc->traitList[c - 3]->m_strName;
        pDC->TextOut(x, rowH, title);
        x += m_nPrintColumnWidth[static_cast<size_t>(c)];
    }
    const int right = x;

    pDC->SelectFont(PrintFont(rowH, FW_NORMAL));
    // If the next band starts inside a pedigree (nextRow > 0), that pedigree also belongs here.
    // For example, a next start at pedigree 7, row 4 gives endPed 8, and pedigree 7 prints its
    // rows 0 to 3.
    const int32_t firstPed = m_nPageFirstPedigree[static_cast<size_t>(v)];
    int32_t endPed = P;
    int32_t nextRow = 0;
    if (v + 1 < down) {
        endPed = m_nPageFirstPedigree[static_cast<size_t>(v + 1)];
        nextRow = m_nPageFirstRow[static_cast<size_t>(v + 1)];
        if (nextRow > 0) ++endPed;
    }
    endPed = std::min(endPed, P);
    // G is the picture's grid unit, 1.5 rows. The symbol and node half-sizes are 0.35 and 0.2 of
    // it.
    const int G = static_cast<int>(1.5 * rowH);
    int y = 2 * rowH;
    std::vector<int> bottoms;
    for (int32_t q = firstPed; q < endPed; ++q) {
        const int32_t n = MemberCount(wa, q);
        const int32_t base = wa.ins[static_cast<size_t>(q) + 1];
        // Only the band's first pedigree can start mid-way, at the row stored for this band.
        const int32_t first = q == firstPed ? m_nPageFirstRow[static_cast<size_t>(v)] : 0;
        int32_t last = n;
        if (q == endPed - 1 && v + 1 < down && nextRow > 0) last = nextRow;
        for (int c = firstColumn; c < endColumn; ++c) {
            const int cx = xs[static_cast<size_t>(c - firstColumn)];
            // A trio's code goes two rows down and its picture at the top. Other pedigrees place
            // the picture one row below the code. A five-member pedigree whose picture is taller
            // than five rows moves the picture right of the code and up a row.
            if (c == 1) {
                const bool pictured = PreparePedigreePicture(q);
                const std::string code = " " + doc->sampleList[static_cast<size_t>(q)]->GetCode();
                pDC->TextOut(cx, n == 3 ? y + 2 * rowH : y, code);
                CRect origin{cx, n == 3 ? y : y + rowH, 0, 0};
                if (n == 5 && pictured) {
                    int grid[2];
                    m_pPedigreeCanvas->GetGridSize(grid);
                    const int t = grid[1] + 2;
                    if (t + t / 2 > 5) origin.OffsetRect(pDC->GetTextExtent(code).cx, -rowH);
                }
                // The picture appears only on the band holding the pedigree's first row, the one
                // its height was reserved on.
                if (pictured && first == 0)
                    DrawPedigreePicture(origin, *m_pPedigreeCanvas, *pDC, m_nPrintCellWidth, G,
                                        static_cast<int>(0.35 * G), static_cast<int>(0.2 * G), false, m_strValueLabels,
                                        std::string(), std::string());
                continue;
            }
            for (int32_t r = first; r < last; ++r) {
                const int ry = y + (r - first) * rowH;
                // Column 0 shows the 1-based row in the whole sample, and column 2 the 1-based
                // member within the pedigree.
                const int32_t row = base + r;
                if (c == 0)
                    pDC->TextOut(cx, ry, Format(" %i", row + 1));
                else if (c == 2)
                    pDC->TextOut(cx, ry, Format(" %i", r + 1));
                else
                    pDC->TextOut(cx, ry,
                                 " " + doc->traitList[c - 3]->FormatValue(row, doc->pmas, doc->pxmas, doc->ptextmas));
            }
        }
        // Each pedigree's lower edge gets a horizontal rule.
        y += (last - first) * rowH;
        bottoms.push_back(y);
    }

    // The grid.
    auto hline = [&](int yy) {
        pDC->MoveTo(3 * rowH, yy);
        pDC->LineTo(right, yy);
    };
    // These rules are the top and bottom of the title row.
    hline(rowH);
    hline(2 * rowH);
    for (int b : bottoms) hline(b);
    const int bottom = bottoms.empty() ? 2 * rowH : bottoms.back();
    // The vertical rules run from the title row to the last pedigree's bottom: first the margin
    // line, then each column's right edge.
    pDC->MoveTo(3 * rowH, rowH);
    pDC->LineTo(3 * rowH, bottom);
    for (size_t i = 0; i < xs.size(); ++i) {
        const int edge = xs[i] + m_nPrintColumnWidth[static_cast<size_t>(firstColumn) + i];
        pDC->MoveTo(edge, rowH);
        pDC->LineTo(edge, bottom);
    }
    pDC->SelectFont(oldFont);
    pDC->SelectPen(oldPen);
}

// No printing state needs releasing. The vectors are rebuilt on every OnBeginPrinting.
void CVesku1View::OnEndPrinting(CDC*, CPrintInfo*) {}

// ---------------------------------------------------------------------------------------
// Pedigree-list mode

namespace {

// The size of one list entry's pedigree: w cells, h rows; stacked pictures take 2 h.
struct EntrySize {
    int32_t pedigree = -1;
    int w = 0, h = 0;
    bool stacked = false;
};

}  // namespace

// Each page holds whole entries only. m_nPageFirstPedigree stores entry indices here, not pedigree
// numbers, and every stored row is 0.
void CVesku1View::BeginPedigreeListPrinting(CDC* pDC, CPrintInfo* pInfo) {
    CVesku1Doc* doc = GetDocument();
    const auto entries = ListedFamilies();
    if (doc == nullptr || entries.empty()) return;
    const CWorkArrays& wa = *doc->Work_Array;
    const PageUnits u = PageUnitsOf(*pDC);
    m_nPrintRowHeight = u.rowH;
    m_nPrintCellWidth = u.cellW;
    TraitChar* label = std::exchange(m_pLabelTrait, nullptr);  // measured without values
    m_nPageFirstPedigree.assign(1, 0);
    m_nPageFirstRow.assign(1, 0);
    const auto E = static_cast<int32_t>(entries.size());
    // Ignores starts past the last entry and repeated starts, so no blank page can appear.
    auto newPage = [&](int32_t entry) {
        if (entry >= E || m_nPageFirstPedigree.back() == entry) return;
        m_nPageFirstPedigree.push_back(entry);
        m_nPageFirstRow.push_back(0);
    };
    int32_t used = 0;
    for (int32_t e = 0; e < E; ++e) {
        // The entry's second number is a 1-based row, and its pedigree is looked up from it. Rows
        // outside every pedigree are skipped.
        const int32_t p = PedigreeOfRow(wa, entries[static_cast<size_t>(e)].second - 1);
        if (p < 0) continue;
        const int32_t n = MemberCount(wa, p);
        // Trios and four-member pedigrees take 4×5. Otherwise, grid {5,2} gives w = 7, t = 5 and h
        // = 7.
        int w = 4, h = 5;
        if (n != 3 && n != 4) {
            int grid[2] = {0, 0};
            if (PreparePedigreePicture(p)) m_pPedigreeCanvas->GetGridSize(grid);
            w = grid[0] + 2;
            const int t = grid[1] + 3;
            h = t + t / 2;
        }
        // The two pictures stack when the page is narrower than 3.4 picture widths. With width
        // 3054 and cellW 123, w = 7 needs 2927.4 and stays side by side, while w = 8 needs 3345.6
        // and stacks, taking 2h rows.
        const int H = u.width < 3.4 * w * u.cellW ? 2 * h : h;
        const int32_t left = u.rows - used;
        if (left > H) {
            used += H;
        } else if (left == H) {
            newPage(e + 1);
            used = 0;
        } else {
            newPage(e);
            used = H;
        }
    }
    m_nPagesDown = static_cast<int32_t>(m_nPageFirstPedigree.size());
    // List pages never split across, so the page count is the number of bands.
    m_nPagesAcross = 1;
    // The label trait, cleared while measuring, is put back here so the second picture shows its
    // values.
    m_pLabelTrait = label;
    pInfo->SetMaxPage(static_cast<unsigned>(m_nPagesDown));
}

void CVesku1View::PrintPedigreeListPage(CDC* pDC, CPrintInfo* pInfo) {
    CVesku1Doc* doc = GetDocument();
    const auto entries = ListedFamilies();
    // m_nCurPage counts from 1.
    const size_t page = pInfo->m_nCurPage - 1;
    if (doc == nullptr || entries.empty() || page >= m_nPageFirstPedigree.size()) return;
    const CWorkArrays& wa = *doc->Work_Array;
    // The page rows and width are recomputed for the break test. Row height and cell width come
    // from the measuring pass.
    const PageUnits u = PageUnitsOf(*pDC);
    const int rowH = m_nPrintRowHeight, cellW = m_nPrintCellWidth;
    const int G = static_cast<int>(1.5 * rowH);
    const int symbolHalf = static_cast<int>(0.35 * G), nodeHalf = static_cast<int>(0.2 * G);

    pDC->SetBkMode(TRANSPARENT);
    const LogPen oldPen = pDC->SelectPen({PS_SOLID, 6, RGB(0, 0, 0)});
    const LogFont oldFont = pDC->SelectFont(PrintFont(rowH, FW_BOLD));
    pDC->TextOut(3 * rowH, 0, Format("%i ", static_cast<int>(pInfo->m_nCurPage)));
    // A title longer than the buffer is cut.
    char title[512];
    std::snprintf(title, sizeof title, "Sample %s   Trait %s", doc->GetTitle().c_str(),
                  m_pLabelTrait != nullptr ? m_pLabelTrait->m_strName.c_str() : "");
    pDC->TextOut(13 * rowH, rowH, title);
    pDC->SelectFont(PrintFont(rowH, FW_NORMAL));
    int y = 2 * rowH;
    int used = 0;
    // Sizes are recomputed exactly as in BeginPedigreeListPrinting, so the break below falls at
    // the next page's first entry.
    for (size_t e = static_cast<size_t>(m_nPageFirstPedigree[page]); e < entries.size(); ++e) {
        const int32_t p = PedigreeOfRow(wa, entries[e].second - 1);
        if (p < 0) continue;
        const int32_t n = MemberCount(wa, p);
        // The first picture, with the individuals' codes.
        const bool pictured = orv::PreparePedigreePicture(*m_pPedigreeCanvas, *doc, p, nullptr, m_strValueLabels);
        int w = 4, h = 5;
        if (n != 3 && n != 4) {
            int grid[2] = {0, 0};
            if (pictured) m_pPedigreeCanvas->GetGridSize(grid);
            w = grid[0] + 2;
            const int t = grid[1] + 3;
            h = t + t / 2;
        }
        const bool stacked = u.width < 3.4 * w * cellW;
        // An entry that does not fit ends the page. It is printed at the top of the next page.
        if ((stacked && u.rows - used < 2 * h) || u.rows - used < h) break;
        int x = 3 * rowH;
        pDC->TextOut(x, y, "Ped. " + doc->sampleList[static_cast<size_t>(p)]->GetCode());
        if (pictured)
            DrawPedigreePicture({x, y + rowH, 0, 0}, *m_pPedigreeCanvas, *pDC, cellW, G, symbolHalf, nodeHalf, false,
                                m_strValueLabels, std::string(), std::string());
        // The second picture goes h rows lower when stacked, and otherwise w cells to the right.
        if (stacked) {
            y += h * rowH;
            used += h;
        } else {
            x += w * cellW;
        }
        // The second, with the label trait's values and the listed family's node black.
        auto codeOf = [&](int32_t row1) {
            // Turns a 1-based row into its individual's code, or an empty string when the row is
            // out of range.
            return row1 >= 1 && static_cast<size_t>(row1) <= doc->indList.size()
                       ? doc->indList[static_cast<size_t>(row1) - 1]->GetIndividualCode()
                       : std::string();
        };
        // The second picture uses the label trait, with cells 2.4 wide so the values fit. The
        // error entry's two codes are passed for marking.
        if (PreparePedigreePicture(p))
            DrawPedigreePicture({x, y + rowH, 0, 0}, *m_pPedigreeCanvas, *pDC, static_cast<int>(2.4 * cellW), G,
                                symbolHalf, nodeHalf, true, m_strValueLabels, codeOf(entries[e].first),
                                codeOf(entries[e].second));
        y += h * rowH;
        used += h;
    }
    pDC->SelectFont(oldFont);
    pDC->SelectPen(oldPen);
}

// ---------------------------------------------------------------------------------------
// Metafile and clipboard

CEnhMetaFile CVesku1View::MakePedigreeMetafile(const CDC& screen) {
    // Sizes are scaled from the screen, with the same fallback as printing.
    const DeviceUnits du = UnitsOf(screen);
    // rH is 50 scaled by the screen's pixel density over the reference density. hm is the
    // hundredths of a millimetre per pixel. On the reference display, rH = 50, hm = 21, and cW =
    // 75, or 165 with a label trait.
    const double a = du.vertSize / 162.0, b = du.vertRes / 768.0;
    const int hm = 100 * du.vertSize / du.vertRes;
    const int rH = static_cast<int>(50 * b / a);
    int cW = static_cast<int>(1.5 * rH);
    if (m_pLabelTrait != nullptr) cW = static_cast<int>(2.2 * cW);
    m_nPrintRowHeight = rH;
    m_nPrintCellWidth = cW;

    // The marked pedigree is 1-based, and 0 means none is marked.
    const int32_t p = m_nMarkedPedigree - 1;
    const bool pictured = PreparePedigreePicture(p);
    int grid[2] = {0, 0};
    if (pictured) m_pPedigreeCanvas->GetGridSize(grid);
    // For grid {4,2}, w = 6, t = 4 and h = 7, so PW = 450 and PH = 400 at rH 50. The bounds then
    // become 9450 × 8400.
    const int w = grid[0] + 2, t = grid[1] + 2, h = t + t / 2 + 1;
    const int PW = cW * w, PH = (h + 1) * rH;
    CMetaFileDC dc(&screen, CRect{0, 0, PW * hm, PH * hm}, "Structure");
    // Text takes four fifths of a row, and the pen is a tenth of a row wide, at least 1.
    const LogFont oldFont = dc.SelectFont(PrintFont(rH * 4 / 5, FW_NORMAL));
    const LogPen oldPen = dc.SelectPen({PS_SOLID, std::max(1, rH / 10), RGB(0, 0, 0)});
    const CVesku1Doc* doc = GetDocument();
    // An out-of-range pedigree leaves the caption without a code.
    const std::string code = doc != nullptr && p >= 0 && static_cast<size_t>(p) < doc->sampleList.size()
                                 ? doc->sampleList[static_cast<size_t>(p)]->GetCode()
                                 : std::string();
    dc.TextOut(0, rH, "Pedigree " + code);
    dc.SetBkMode(TRANSPARENT);
    const int G = static_cast<int>(1.5 * rH);
    // Values are drawn only when a label trait is chosen.
    if (pictured)
        DrawPedigreePicture({0, 2 * rH, 0, 0}, *m_pPedigreeCanvas, dc, cW, G, static_cast<int>(0.35 * G),
                            static_cast<int>(0.2 * G), m_pLabelTrait != nullptr, m_strValueLabels, std::string(),
                            std::string());
    dc.SelectFont(oldFont);
    dc.SelectPen(oldPen);
    // Closing gives the finished metafile to the caller, which saves it or puts it on the
    // clipboard.
    return dc.Close();
}

void CVesku1View::OnSaveAsMetafile() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || m_nMarkedPedigree < 1) return;
    const std::string& title = doc->GetTitle();
    const size_t dot = title.find('.');
    FileDialogRequest request;
    request.open = false;
    // The suggested name is the title up to its first dot. A title starting with a dot is kept
    // whole.
    request.initialPath = dot != std::string::npos && dot > 0 ? title.substr(0, dot) : title;
    request.filters = {{"Windows Metafiles (*.emf)", "*.emf"}};
    std::string path = GetFileDialogs().GetFileName(request, this);
    if (path.empty()) return;
    // The extension of the file name becomes ".emf" (a dot in a folder name is no extension).
    const size_t slash = path.find_last_of('/');
    const size_t ext = path.find_last_of('.');
    // Only '/' separates folders. A dot directly after the slash is not an extension, so
    // "/a.b/c.txt" becomes "/a.b/c.emf" and "/d/.x" becomes "/d/.x.emf".
    if (ext != std::string::npos && (slash == std::string::npos || ext > slash) && ext > (slash == std::string::npos ? 0 : slash + 1))
        path.erase(ext);
    path += ".emf";
    // The screen's device context provides the units that MakePedigreeMetafile scales by.
    CClientDC screen(viewport());
    // A nonzero result is the failure code that the message explains.
    if (const int err = SaveEnhMetaFile(MakePedigreeMetafile(screen), path); err != 0)
        MessageBox(WriteFailureMessage("Cannot write the file " + path + " !", err, path), kProgramCaption,
                   MB_OK | MB_ICONEXCLAMATION);
}

void CVesku1View::OnEditCopy() {
    // Copying needs a marked pedigree, just like saving.
    if (GetDocument() == nullptr || m_nMarkedPedigree < 1) return;
    CClientDC screen(viewport());
    SetClipboardMetaFile(MakePedigreeMetafile(screen));
}

// Both commands need a marked pedigree, numbered from 1.
void CVesku1View::OnUpdateSaveAsMetafile(CCmdUI* pCmdUI) const { pCmdUI->Enable(m_nMarkedPedigree >= 1); }
void CVesku1View::OnUpdateEditCopy(CCmdUI* pCmdUI) const { pCmdUI->Enable(m_nMarkedPedigree >= 1); }

}  // namespace orv
