/*
 * Hosts a CBarChart in a Qt dialog. The dialog paints the chart through a CQtDC, lays it out again
 * on every resize, and passes a left click's x position to the chart's Click, repainting only when
 * that returns true.
 */
#include "traits/ui/barchartdlg.h"

#include <QMouseEvent>
#include <QPainter>

#include "framework/ui/clipboard.h"
#include "framework/ui/dcqt.h"

namespace orv {

CBarChartDlg::CBarChartDlg(QWidget* parent) : CDialog(IDD, parent) {}

void CBarChartDlg::BuildDialog() {
    // The size is 187 x 95 dialog units, mapped to pixels.
    const CRect size = MapDialogRect({0, 0, 187, 95});
    SetClientSize(size.right, size.bottom);
}

bool CBarChartDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    Rescale();
    return true;
}

CRect CBarChartDlg::ClientRect() const { return CRect{0, 0, width(), height()}; }

void CBarChartDlg::Rescale() {
    CBarChart::Rescale(ClientRect());
    update();
}

void CBarChartDlg::CopyToClipboard() {
    CQtDC reference(this, nullptr);
    CEnhMetaFile metafile;
    // The copy is recorded against a reference DC; the clipboard is set only when RecordCopy
    // succeeds.
    if (RecordCopy(reference, metafile)) SetClipboardMetaFile(metafile);
}

void CBarChartDlg::paintEvent(QPaintEvent* event) {
    CDialog::paintEvent(event);
    QPainter painter(this);
    CQtDC dc(this, &painter);
    // The panel's border (a chart without data shows only this), then the chart.
    dc.SelectPen(LogPen{});
    dc.SelectBrush(LogBrush{});
    dc.Rectangle(0, 0, width(), height());
    Paint(dc);
}

void CBarChartDlg::resizeEvent(QResizeEvent* event) {
    CDialog::resizeEvent(event);
    Layout(ClientRect());
    update();
}

void CBarChartDlg::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && Click(static_cast<int>(event->position().x()))) update();
    // The base handler still receives every press.
    CDialog::mousePressEvent(event);
}

}  // namespace orv
