/*
 * Computes and draws the principal-phenotype diagram from fields the results table supplies.
 * SetFields copies the per-trait texts and shares. Measure takes the text extent W x H from the
 * device. Layout derives the radius, gap, margin and final size from that extent and the client
 * area. DrawDiagram, and Record through CopyFrame, then read those fields, so Measure must come
 * before Layout and Layout before any drawing or recording.
 */
#include "models/tabdiagram.h"

#include <algorithm>
#include <cmath>

#include "framework/core/missing.h"
#include "results/splits.h"
#include "results/tablecommands.h"

namespace orv {

void CTabDiagramLayout::SetFields(const DiagramFields& f) {
    m_strTitle = f.title;
    m_nComponent = f.component;
    // Counts above kMaxTraits become 10 and negative ones 0; only the first m_nTraits slots are
    // rewritten. A vector shorter than the count leaves empty text or 0.0, e.g. 5 traits with 3
    // names leave captions 3 and 4 empty.
    m_nTraits = std::clamp(f.traits, 0, kMaxTraits);
    for (int i = 0; i < m_nTraits; ++i) {
        const size_t k = static_cast<size_t>(i);
        m_strCaption[k] = k < f.names.size() ? f.names[k] : std::string();
        m_dShare[k] = k < f.shares.size() ? f.shares[k] : 0.0;
        m_strShare[k] = k < f.shareLabels.size() ? f.shareLabels[k] : std::string();
        m_dCoefficient[k] = k < f.coefficients.size() ? f.coefficients[k] : 0.0;
        m_strCoefficient[k] = k < f.coefficientTexts.size() ? f.coefficientTexts[k] : std::string();
    }
    m_dMainShare = f.total;
    m_strMainShare = f.totalLabel;
}

LogFont CTabDiagramLayout::HorizontalFont() {
    LogFont f;
    f.height = 16;
    f.width = 7;
    f.escapement = 0;
    f.weight = FW_DONTCARE;
    f.faceName = "Arial";
    return f;
}

LogFont CTabDiagramLayout::VerticalFont() {
    LogFont f = HorizontalFont();
    f.escapement = 900;
    return f;
}

void CTabDiagramLayout::Measure(CDC& dc) {
    const LogFont old = dc.SelectFont(VerticalFont());
    const CSize e = dc.GetTextExtent(m_strCoefficient[0]);
    dc.SelectFont(old);
    m_nTextWidth = e.cx;
    m_nTextHeight = e.cy;
}

void CTabDiagramLayout::Layout(int width, int height) {
    const int W = m_nTextWidth, H = m_nTextHeight;
    m_nWidth = width;
    m_nHeight = height;
    m_nDrop = m_nSpread = W;
    // Vertical budget: 8 H for the text rows and arrow, 2 W for the branch drops, 4 r for the two
    // circle rows. E.g. height 400, H 16, W 60 gives r = (400 - 128 - 120) / 4 = 38; height 250
    // gives 0, floored to r 30 with height raised to 128 + 240 = 368.
    int r = (height - 8 * H - 2 * W) / 4;
    if (r < W / 2) {
        r = W / 2;
        m_nHeight = 8 * H + 4 * W;
    }
    m_nRadius = r;
    m_nGap = r / 2;
    m_nMargin = m_nGap;
    m_nMainRadius = r;
    // The trait row is n circles of 2 r with gaps of r / 2 and a margin each side: 4 traits at r
    // 38 need 4 x 95 - 19 + 38 = 399, and a narrower client area is widened to that.
    const int needed = m_nTraits * (2 * r + m_nGap) - m_nGap + 2 * m_nMargin;
    if (m_nWidth < needed) m_nWidth = needed;
}

double CTabDiagramLayout::DrawnShare(double s) {
    // A missing share (99999999) would ask for 10^10 points, a non-finite one for an
    // undefined count: neither is a share, and nothing is shaded.
    if (!std::isfinite(s) || s >= kMissingDouble) return 0.0;
    return std::clamp(s, 0.0, 1.0);
}

std::vector<CPoint> CTabDiagramLayout::SectorPoints(int xc, int yc, int yt, int r, double s) {
    s = DrawnShare(s);
    // One polygon point per whole hundredth of the share, truncated. Share 0.255 gives 25 steps
    // plus the exact end at 6.28 x 0.255: 28 points with centre and top, as reserved. Share 0
    // gives centre, top and top again.
    const int p = static_cast<int>(s * 100.0);
    std::vector<CPoint> points;
    points.reserve(static_cast<size_t>(p) + 3);
    points.push_back({xc, yc});
    points.push_back({xc, yt});
    for (int k = 1; k <= p; ++k)
        points.push_back({static_cast<int>(xc + r * std::sin(kStep * k)),
                          static_cast<int>(yt + r * (1.0 - std::cos(kStep * k)))});
    points.push_back({static_cast<int>(xc + r * std::sin(kTurn * s)), static_cast<int>(yt + r * (1.0 - std::cos(kTurn * s)))});
    return points;
}

void CTabDiagramLayout::DrawSector(CDC& dc, int xc, int yc, int yt, int r, double s) const {
    const std::vector<CPoint> points = SectorPoints(xc, yc, yt, r, s);
    dc.SelectStockObject(LTGRAY_BRUSH);
    dc.Polygon(points);
    const CPoint end = points.back();
    dc.Arc(xc - r, yt, xc + r, yt + 2 * r, xc, yt, end.x, end.y);
}

void CTabDiagramLayout::DrawDiagram(CDC& dc) const {
    const int H = m_nTextHeight, W = m_nTextWidth, r = m_nRadius, g = m_nGap, n = m_nTraits;
    const int cx = m_nWidth / 2, y0 = 3 * H;
    dc.SetBkMode(TRANSPARENT);
    const LogFont old = dc.SelectFont(HorizontalFont());
    const std::string title =
        std::string("Principal phenotype (maximized VC ") + VarComponentName(m_nComponent) + ")";
    dc.TextOut(cx - dc.GetTextExtent(title).cx / 2, H, title);

    // The principal phenotype.
    dc.Ellipse(cx - r, y0, cx + r, y0 + 2 * r);
    DrawSector(dc, cx, y0 + r, y0, r, m_dMainShare);
    dc.TextOut(cx + dc.GetTextExtent(m_strMainShare).cx / 4, y0 + r / 2, m_strMainShare);

    // The arrowhead under it and the stem to the branches.
    dc.SelectStockObject(BLACK_BRUSH);
    dc.Polygon({{cx, y0 + 2 * r + H / 2}, {cx - H / 4, y0 + 2 * r + H}, {cx + H / 4, y0 + 2 * r + H}});
    const int y1 = y0 + 2 * r + 2 * H;
    dc.MoveTo(cx, y0 + 2 * r + H);
    dc.LineTo(cx, y1);

    const int y2 = y1 + W, y3 = y2 + W;
    // First centre, chosen so the row is centred on cx: 3 traits, r 38 and gap 19 make a row 266
    // wide with centres at cx - 95, cx and cx + 95.
    int xi = cx - (n * (2 * r + g) - g) / 2 + r;
    for (int i = 0; i < n; ++i, xi += 2 * r + g) {
        const size_t k = static_cast<size_t>(i);
        dc.MoveTo(cx, y1);
        dc.LineTo(xi, y2);
        dc.LineTo(xi, y3);
        // Reselected on each pass because the pass ends with the horizontal font for the share and
        // caption.
        dc.SelectFont(VerticalFont());
        const int h = dc.GetTextExtent(m_strCoefficient[k]).cy;
        dc.TextOut(xi - h - h / 4, y3, m_strCoefficient[k]);
        // DrawSector leaves the light gray brush selected, so each trait circle is set back to
        // white.
        dc.SelectStockObject(WHITE_BRUSH);
        dc.Ellipse(xi - r, y3, xi + r, y3 + 2 * r);
        DrawSector(dc, xi, y3 + r, y3, r, m_dShare[k]);
        dc.SelectFont(HorizontalFont());
        dc.TextOut(xi + dc.GetTextExtent(m_strShare[k]).cx / 4, y3 + r / 2, m_strShare[k]);
        dc.TextOut(xi - dc.GetTextExtent(m_strCaption[k]).cx / 2, y3 + 2 * r + H, m_strCaption[k]);
    }
    dc.SelectFont(old);
}

CRect CTabDiagramLayout::CopyFrame(const CDC& reference) const {
    const float perMmX = static_cast<float>(reference.GetDeviceCaps(HORZRES)) /
                         static_cast<float>(std::max(reference.GetDeviceCaps(HORZSIZE), 1));
    const float perMmY = static_cast<float>(reference.GetDeviceCaps(VERTRES)) /
                         static_cast<float>(std::max(reference.GetDeviceCaps(VERTSIZE), 1));
    // max(..., 1) keeps a device reporting 0 mm from dividing by zero; a ratio still not positive,
    // or NaN, falls back to a frame in pixels.
    if (!(perMmX > 0.0f) || !(perMmY > 0.0f)) return CRect{0, 0, m_nWidth, m_nHeight};
    // 1920 pixels over 480 mm is 4 per mm, so a width of 400 becomes 400 / 4 x 100 = 10000
    // hundredths of a millimetre.
    return CRect{0, 0, static_cast<int>(static_cast<float>(m_nWidth) / perMmX * 100.0f),
                 static_cast<int>(static_cast<float>(m_nHeight) / perMmY * 100.0f)};
}

CEnhMetaFile CTabDiagramLayout::Record(const CDC& reference) const {
    CMetaFileDC dc(&reference, CopyFrame(reference), kCopyDescription);
    DrawDiagram(dc);
    return dc.Close();
}

}  // namespace orv
