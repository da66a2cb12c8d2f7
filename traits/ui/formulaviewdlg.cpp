/*
 * Hosts a CFormulaStrip in a child panel. The strip does the measuring, scrolling and painting,
 * while this class keeps a horizontal QScrollBar in step with the strip. Measure, resizing and
 * every scroll request end in SyncScrollBar, which sets the bar's geometry, range, steps and
 * value, and shows the bar only when the range maximum is above zero. m_bSyncing marks the bar's
 * own updates so its valueChanged handler does not start another sync.
 */
#include "traits/ui/formulaviewdlg.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

#include "framework/ui/dcqt.h"

namespace orv {

CFormulaViewDlg::CFormulaViewDlg(QWidget* parent) : CDialog(kTemplateId, parent) {}

CFormulaViewDlg::~CFormulaViewDlg() = default;

bool CFormulaViewDlg::CreatePanel(QWidget* parent, bool visible) { return CreateAsChild(parent, visible); }

void CFormulaViewDlg::BuildDialog() {
    const CRect size = MapDialogRect(CRect{0, 0, 187, 95});
    SetClientSize(size.Width(), size.Height());
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->hide();
    // Only the arrows move the line; whatever else the bar did (a page click, a dragged
    // thumb, the wheel) is put back to where the strip stands.
    connect(m_scroll, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub: OnHScroll(HScroll::LineLeft); break;
            case QAbstractSlider::SliderSingleStepAdd: OnHScroll(HScroll::LineRight); break;
            case QAbstractSlider::SliderPageStepSub: OnHScroll(HScroll::PageLeft); break;
            case QAbstractSlider::SliderPageStepAdd: OnHScroll(HScroll::PageRight); break;
            default: OnHScroll(HScroll::Thumb); break;
        }
        m_scroll->setSliderPosition(ScrollPosition());
    });
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        // A value the strip does not hold, set by anything other than SyncScrollBar, is
        // overwritten with the strip's position.
        if (!m_bSyncing && value != ScrollPosition()) SyncScrollBar();
    });
}

bool CFormulaViewDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    scrollOffset = 0;
    Measure();
    return true;
}

void CFormulaViewDlg::Measure() {
    CQtDC dc(this, nullptr);
    MeasureOn(dc, width());
    SyncScrollBar();
}

void CFormulaViewDlg::OnHScroll(HScroll request) {
    // The strip scrolls within the client width and reports how far it moved. A zero move skips
    // the repaint, but the bar is still resynchronised.
    const int moved = CFormulaStrip::OnHScroll(request, ClientRect().Width());
    SyncScrollBar();
    if (moved != 0) update();
}

CRect CFormulaViewDlg::ClientRect() const {
    // While the bar is visible the strip paints above it; when the bar is hidden, the strip gets
    // the whole height.
    const int bar = m_scroll != nullptr && !m_scroll->isHidden() ? m_scroll->height() : 0;
    return CRect{0, 0, width(), std::max(0, height() - bar)};
}

void CFormulaViewDlg::SyncScrollBar() {
    if (m_scroll == nullptr) return;
    m_bSyncing = true;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    m_scroll->setGeometry(0, height() - extent, width(), extent);
    m_scroll->setRange(0, ScrollRangeMax());
    m_scroll->setSingleStep(scrollStep);
    m_scroll->setPageStep(scrollStep);
    m_scroll->setValue(ScrollPosition());
    // Hiding the bar when the line fits also gives ClientRect the full height.
    m_scroll->setVisible(ScrollRangeMax() > 0);
    m_bSyncing = false;
}

void CFormulaViewDlg::resizeEvent(QResizeEvent* e) {
    CDialog::resizeEvent(e);
    // A new width resets the strip's scroll before the bar is resized to match.
    ResetScroll(width());
    SyncScrollBar();
    update();
}

void CFormulaViewDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtDC dc(this, &painter);
    Paint(dc, ClientRect());
}

}  // namespace orv
