// The principal-phenotype diagram without its window: a large circle for the principal
// phenotype on top and one small circle per component trait below it, each shaded by the
// share of the maximised variance component, the principal phenotype joined to every trait
// by a line labelled with the trait's coefficient. The results-table window fills the
// fields (Tools/Diagram); the window measures the text, lays the drawing out for its client
// area, draws it on the screen and records it for the clipboard.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "framework/core/metafile.h"

namespace orv {

struct DiagramFields;

class CTabDiagramLayout {
public:
    static constexpr int kMaxTraits = 10;
    static constexpr const char* kCopyDescription = "Diagram";
    // Sector polygon steps: hundredths of a turn, with the constants the drawing has
    // always used (so a share of 1 ends a little before twelve o'clock).
    static constexpr double kStep = 0.0628;
    static constexpr double kTurn = 6.28;

    CTabDiagramLayout() = default;
    // The fields the results table gives: title, component, per trait the name, share and
    // its label, coefficient and its text; the total share and its label.
    void SetFields(const DiagramFields& f);

    // The fonts: Arial 16 x 7, upright or turned by 90 degrees (reading upwards).
    static LogFont HorizontalFont();
    static LogFont VerticalFont();

    // W and H: the extent of the first coefficient label in the vertical font.
    void Measure(CDC& dc);
    // The layout for a client area of width x height.
    void Layout(int width, int height);
    void DrawDiagram(CDC& dc) const;

    // The points of the sector of a circle with centre (xc, yc), top point (xc, yt) and
    // radius r for share s: the centre, the top, one point a hundredth of a turn, and the
    // end point. A share outside 0 to 1 is drawn clamped; a missing or non-finite one as 0.
    static std::vector<CPoint> SectorPoints(int xc, int yc, int yt, int r, double s);
    static double DrawnShare(double s);

    // Edit/Copy: the frame in hundredths of a millimetre from the reference device's pixels
    // per millimetre, and the drawing recorded on a metafile of that frame.
    CRect CopyFrame(const CDC& reference) const;
    CEnhMetaFile Record(const CDC& reference) const;

    // ---- Fields
    std::string m_strTitle;
    std::array<std::string, kMaxTraits> m_strCaption;
    std::array<std::string, kMaxTraits> m_strShare;
    std::string m_strMainShare;
    std::array<std::string, kMaxTraits> m_strCoefficient;
    int m_nTraits = 0;
    int m_nComponent = 3;
    std::array<double, kMaxTraits> m_dShare{};
    std::array<double, kMaxTraits> m_dCoefficient{};
    double m_dMainShare = 0.0;
    // ---- Layout
    int m_nRadius = 0;
    int m_nMainRadius = 0;
    int m_nDrop = 0, m_nSpread = 0;
    int m_nGap = 0;
    int m_nMargin = 0;
    int m_nTextHeight = 25;
    int m_nTextWidth = 100;
    int m_nWidth = 0, m_nHeight = 0;

private:
    void DrawSector(CDC& dc, int xc, int yc, int yt, int r, double s) const;
};

}  // namespace orv
