// The overview of a sample's pedigree structures that the navigator tree prints and copies:
// every large pedigree as a picture of its own (tallest first), and the small nuclear
// families gathered into one picture per family type with the number of such pedigrees.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "framework/core/metafile.h"
#include "serial/pedigree_canvas.h"

namespace orv {

class CVesku1Doc;

class CStructureOverview {
public:
    static constexpr int kTypes = 14;
    // The small types: 0..4 parents and four children with 0..4 daughters, 5..8 three
    // children, 9..11 two, 12 and 13 a son or a daughter.
    // Classifies the sample's pedigrees (the large list sorted by height, then members,
    // then pedigree order). A pedigree with a sex code other than 1 or 2 among the members
    // that decide its type is large.
    void Classify(const CVesku1Doc& doc, CPedigreeCanvas& canvas);
    // Closes the rows of the large list within rowWidth (pixels): each block of a row that
    // is closed because the next block does not fit grows by whole cells of the row's
    // leftover; the last row is not widened.
    void WidenRows(int rowWidth);
    // Page starts for pages of usableHeight x usableWidth (the first page begins 2 R lower
    // for its title); the widths grow as WidenRows does. Returns the number of pages.
    int Paginate(int usableHeight, int usableWidth);
    // Page k (1-based) on a printer context; title is the document's title.
    void PrintPage(CDC& dc, int page, const CVesku1Doc& doc, CPedigreeCanvas& canvas, int usableHeight,
                   int usableWidth) const;
    // The overview as one metafile laid out for the screen context.
    CEnhMetaFile Copy(const CDC& screen, const CVesku1Doc& doc, CPedigreeCanvas& canvas);
    // Sum of the block widths in cells (large blocks and small types with pedigrees), and the
    // copy's picture width in cells: (int)(sqrt(5 x sum) + 1).
    int WidthSum() const;
    static int CopyWidthCells(int widthSum);
    void Free();

    std::vector<int32_t> m_pnLargePedigree;
    std::vector<int32_t> m_pnLargeHeight;
    std::vector<int32_t> m_pnLargeWidth;
    std::vector<int32_t> m_pnLargeMembers;
    // First block of each page: an index into the large list, or -(t + 1) for small type t.
    // Grows as the pages need.
    std::vector<int32_t> m_nPageStart;
    int32_t m_nStructRowHeight = 0;
    int32_t m_nStructCellWidth = 0;
    std::array<int32_t, kTypes> m_nTypeFirstPedigree{};
    std::array<int32_t, kTypes> m_nTypeCount{};
    std::array<int32_t, kTypes> m_nTypeWidth{};
    int32_t m_nLargeCount = 0;

private:
    void DrawBlock(CDC& dc, const CVesku1Doc& doc, CPedigreeCanvas& canvas, int32_t pedigree, const std::string& label,
                   CPoint labelAt, CPoint origin) const;
};

}  // namespace orv
