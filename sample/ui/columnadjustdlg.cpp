/*
 * Provides the fixed-width column preview and the dialog that frames it. OnInitDialog of the
 * preview measures one sample line in a fixed-pitch font, then sizes the header, the scroll ranges
 * and the bars from that layout. A finished header drag passes through OnNotify and OnEndTrack
 * into the layout, then refreshes the header items from the dragged one on. Arrow scrolling moves
 * the header with the text sideways, while vertical scrolling moves only the text under a header
 * that stays put. The outer dialog builds the frame and buttons, creates the preview inside the
 * frame in OnInitDialog, and refits both on every resize.
 */
#include "sample/ui/columnadjustdlg.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

#include "framework/ui/dcqt.h"
#include "framework/ui/headerctrl.h"
#include "framework/ui/help.h"
#include "framework/ui/services.h"
#include "framework/ui/view.h"
#include "sample/ui/helpfile.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CColumnAdjustDlg::kHelpContext, "column adjustment dialog");
}  // namespace

// ---------------------------------------------------------------------------------------
// The preview under the header

CFixedColumnsDlg::CFixedColumnsDlg() : CDialog(IDD) {
    setObjectName(QString::number(IDD));
    // Qt::Widget keeps the preview an embedded child rather than a window of its own.
    setWindowFlags(Qt::Widget);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

QFont CFixedColumnsDlg::PreviewFont() {
    // A fixed-pitch face: every character is one cell, so characters and pixels convert.
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    // With a fixed pitch, every character has the same advance, so a width in characters times
    // charWidth gives pixels.
    f.setPixelSize(14);
    return f;
}

void CFixedColumnsDlg::BuildDialog() {
    m_header = new CHeaderCtrl(this);
    m_header->setObjectName(QString::number(IDC_HEADER));
    // Header notifications arrive through this callback; OnNotify acts only on the end of a drag.
    m_header->m_onNotify = [this](const HeaderNotify& n) { OnNotify(n); };
    m_hBar = new QScrollBar(Qt::Horizontal, this);
    m_hBar->setObjectName("HorizontalScrollBar");
    m_vBar = new QScrollBar(Qt::Vertical, this);
    m_vBar->setObjectName("VerticalScrollBar");
    // Only the arrows move the preview: any other action is taken back.
    connect(m_hBar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderSingleStepAdd) OnHScroll(SB_LINERIGHT);
        if (action == QAbstractSlider::SliderSingleStepSub) OnHScroll(SB_LINELEFT);
        // Snapping the slider back to m_hPos undoes page clicks and thumb drags; after an arrow,
        // OnHScroll has already moved m_hPos, so the slider follows it.
        m_hBar->setSliderPosition(m_hPos);
    });
    connect(m_vBar, &QScrollBar::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderSingleStepAdd) OnVScroll(SB_LINEDOWN);
        if (action == QAbstractSlider::SliderSingleStepSub) OnVScroll(SB_LINEUP);
        m_vBar->setSliderPosition(m_vPos);
    });
}

bool CFixedColumnsDlg::OnInitDialog() {
    const QFontMetrics fm(PreviewFont());
    const QString sample = QString::fromStdString(m_layout.DisplayLine(m_layout.sampleRow));
    // The layout derives its geometry from the pixel width of the sample line and the font's line
    // height.
    m_layout.Measure(fm.horizontalAdvance(sample), fm.height());
    // The header spans the whole measured width, so it may run past the view and be clipped there.
    m_rcHeader = CRect{0, 0, m_layout.totalWidth, CFixedColumnsLayout::kHeaderHeight};
    m_hPos = m_vPos = 0;
    m_vBar->setRange(0, m_layout.VScrollMax());
    m_hBar->setRange(0, m_layout.HScrollMax());
    // One arrow step is one character sideways and one line down, the same deltas OnHScroll and
    // OnVScroll use.
    m_hBar->setSingleStep(m_layout.charWidth);
    m_vBar->setSingleStep(m_layout.lineHeight);
    m_header->setGeometry(m_rcHeader.left, m_rcHeader.top, m_rcHeader.Width(), m_rcHeader.Height());
    m_header->SetItemCount(CFixedColumnsLayout::kColumns);
    // From item 0, every one of the kColumns columns gets its letter and width.
    SetHeaderItems(0);
    m_header->show();
    PlaceBars();
    CDialog::OnInitDialog();
    return true;
}

void CFixedColumnsDlg::SetHeaderItems(int from) {
    // Items before from keep their widths and are not set again.
    for (int i = std::max(0, from); i < CFixedColumnsLayout::kColumns; ++i)
        m_header->SetItem(i, CFixedColumnsLayout::ColumnLetter(i), m_layout.pixelWidths[static_cast<size_t>(i)]);
}

void CFixedColumnsDlg::OnNotify(const HeaderNotify& n) {
    if (n.code == HDN_ENDTRACK) OnEndTrack(n.item, n.width);
}

void CFixedColumnsDlg::OnEndTrack(int item, int width) {
    // Items outside 0 .. kColumns-1 are ignored.
    if (item < 0 || item >= CFixedColumnsLayout::kColumns) return;
    m_layout.EndTrack(item, width);
    // Items are refreshed from the dragged one to the last.
    SetHeaderItems(item);
    update();
}

CRect CFixedColumnsDlg::ViewRect() const {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Each side is clamped at 0, so a window smaller than a bar gives an empty view, not a
    // negative one.
    return {0, 0, std::max(0, width() - bar), std::max(0, height() - bar)};
}

void CFixedColumnsDlg::PlaceBars() {
    // A resize can arrive before BuildDialog has made the bars.
    if (m_hBar == nullptr) return;
    const CRect view = ViewRect();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_hBar->setGeometry(0, view.bottom, view.Width(), bar);
    m_vBar->setGeometry(view.right, 0, bar, view.Height());
}

void CFixedColumnsDlg::resizeEvent(QResizeEvent* event) {
    CDialog::resizeEvent(event);
    PlaceBars();
}

void CFixedColumnsDlg::OnHScroll(unsigned code) {
    const int step = m_layout.charWidth;
    int delta = 0;
    if (code == SB_LINELEFT && m_layout.CanScrollLeft(m_hPos)) delta = -step;
    // Scrolling right depends on the view width. With charWidth 8, each arrow moves the text 8
    // pixels.
    if (code == SB_LINERIGHT && m_layout.CanScrollRight(m_hPos, ViewRect().Width())) delta = step;
    if (delta == 0) return;
    m_hPos += delta;
    // The header moves with the text; the text is drawn from the header's left edge.
    m_rcHeader.left -= delta;
    m_rcHeader.right -= delta;
    m_header->move(m_rcHeader.left, m_rcHeader.top);
    m_hBar->setValue(m_hPos);
    update();
}

void CFixedColumnsDlg::OnVScroll(unsigned code) {
    const int step = m_layout.lineHeight;
    int delta = 0;
    if (code == SB_LINEUP && m_layout.CanScrollUp(m_vPos)) delta = -step;
    if (code == SB_LINEDOWN && m_layout.CanScrollDown(m_vPos, m_rcHeader.bottom, ViewRect().Height())) delta = step;
    if (delta == 0) return;
    m_vPos += delta;
    // Only the text's top moves; the header's rectangle keeps its place.
    m_layout.textTop -= delta;  // the header stays where it is
    m_vBar->setValue(m_vPos);
    update();
}

void CFixedColumnsDlg::paintEvent(QPaintEvent* event) {
    CDialog::paintEvent(event);
    QPainter p(this);
    const CRect view = ViewRect();
    // Clipping below the header keeps scrolled text from drawing over it.
    p.setClipRect(QRect(0, m_rcHeader.bottom, view.Width(), view.Height() - m_rcHeader.bottom));
    CQtDC dc(this, &p);
    p.setFont(PreviewFont());
    // The text starts at the header's left edge and its bottom and runs to the view's right edge.
    m_layout.DrawPreview(dc, m_rcHeader.left, m_rcHeader.bottom, view.right);
}

// ---------------------------------------------------------------------------------------
// The dialog around it

CColumnAdjustDlg::CColumnAdjustDlg(QWidget* parent) : CDialog(IDD, parent) {
    setWindowTitle("Column Adjustment");
    setSizeGripEnabled(true);
}

void CColumnAdjustDlg::BuildDialog() {
    // 263 by 159 dialog units are mapped to pixels for the client size.
    const CRect size = MapDialogRect({0, 0, 263, 159});
    SetClientSize(size.Width(), size.Height());
    auto at = [this](int x, int y, int cx, int cy) { return MapDialogRect({x, y, x + cx, y + cy}); };
    m_frame = new QFrame;
    m_frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    AddControl(IDC_FRAME, m_frame, at(7, 0, 249, 134));
    AddButton(IDOK, "OK", at(73, 140, 49, 12), true);
    AddButton(IDCANCEL, "Cancel", at(141, 140, 49, 12));
}

bool CColumnAdjustDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The preview is made a child of this dialog and placed 2 pixels inside the frame.
    m_columns.CreateAsChild(this, true);
    const QRect f = m_frame->geometry().adjusted(2, 2, -2, -2);
    m_columns.setGeometry(f);
    // Until this flag is set, resizeEvent leaves the layout alone.
    m_childMade = true;
    update();
    return true;
}

void CColumnAdjustDlg::resizeEvent(QResizeEvent* event) {
    CDialog::resizeEvent(event);
    if (!m_childMade) return;
    // Equal margins left and right; below the buttons as much room as above the frame.
    QRect frame = m_frame->geometry();
    QWidget* ok = GetDlgItem(IDOK);
    QWidget* cancel = GetDlgItem(IDCANCEL);
    const int clientBottom = height();
    const int buttonBottom = ok->geometry().top() + ok->height();
    // d is the shift the buttons get and the growth the frame gets. With height 300, button bottom
    // 270 and frame top 10, d is 20, which leaves 10 pixels below the buttons, the same as above
    // the frame.
    const int d = clientBottom - buttonBottom - frame.top();
    // QRect's right is left + width - 1, so this leaves a right margin equal to the left one:
    // width 500 with left 10 gives right 489.
    frame.setRight(width() - frame.left() - 1);
    frame.setBottom(frame.bottom() + d);
    m_frame->setGeometry(frame);
    ok->move(ok->x(), ok->y() + d);
    cancel->move(cancel->x(), cancel->y() + d);
    m_columns.setGeometry(frame.adjusted(2, 2, -2, -2));
    update();
}

bool CColumnAdjustDlg::OnHelpInfo() {
    // F1 opens the import help file at this dialog's context.
    ShowHelp(ImportHelpFile(), kHelpContext);
    return true;
}

}  // namespace orv
