// The "Column Adjustment" dialog (332) of a fixed-width import: a resizable frame with OK
// and Cancel around CFixedColumnsDlg (336), which shows up to 20 lines of the file in a
// fixed-pitch font under a header of 30 lettered columns, each column's text ending at its
// divider and a value a divider cuts marked (sample/column_layout.h draws them). Dragging a
// divider of the header corrects the column widths, in whole characters. Only the arrows of
// the scroll bars scroll.
#pragma once
#include <QFont>

#include "framework/ui/dialog.h"
#include "sample/column_layout.h"

class QScrollBar;
class QFrame;

namespace orv {

class CHeaderCtrl;
struct HeaderNotify;

class CFixedColumnsDlg : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 336, IDC_HEADER = 1000 };
    CFixedColumnsDlg();

    // The preview lines, the widths, and the geometry measured in the font.
    CFixedColumnsLayout m_layout;
    CRect m_rcHeader;      // the header's rectangle in client coordinates
    const void* m_pDocument = nullptr;

    CHeaderCtrl* Header() const { return m_header; }
    QScrollBar* HorizontalBar() const { return m_hBar; }
    QScrollBar* VerticalBar() const { return m_vBar; }
    // The font the lines are drawn and measured in.
    static QFont PreviewFont();

    // The header's end of a drag of item at width pixels.
    void OnEndTrack(int item, int width);
    // Arrow scrolling (SB_LINELEFT / SB_LINERIGHT, SB_LINEUP / SB_LINEDOWN); other codes
    // change nothing.
    void OnHScroll(unsigned code);
    void OnVScroll(unsigned code);
    int HPosition() const { return m_hPos; }
    int VPosition() const { return m_vPos; }

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnNotify(const HeaderNotify& n);
    void SetHeaderItems(int from);
    void PlaceBars();
    CRect ViewRect() const;  // the client area less the scroll bars
    CHeaderCtrl* m_header = nullptr;
    QScrollBar* m_hBar = nullptr;
    QScrollBar* m_vBar = nullptr;
    int m_hPos = 0;
    int m_vPos = 0;
};

class CColumnAdjustDlg : public CDialog {
    Q_OBJECT
public:
    enum : int { IDD = 332, IDC_FRAME = 1111 };
    static constexpr uint32_t kHelpContext = 131404;

    explicit CColumnAdjustDlg(QWidget* parent = nullptr);

    // What the import hands over (preview lines, sample row and length, first widths) and,
    // after OK, the 30 widths in characters.
    void Fill(const FixedWidthLayout& layout) { m_columns.m_layout.Fill(layout); }
    std::array<int32_t, kMaxLayoutFields> Widths() const { return m_columns.m_layout.Widths(); }

    CFixedColumnsDlg m_columns;
    bool OnHelpInfo() override;
    QFrame* FrameControl() const { return m_frame; }

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFrame* m_frame = nullptr;
    bool m_childMade = false;
};

}  // namespace orv
