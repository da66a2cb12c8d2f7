// The bar-chart panel (dialog 499): a child window of its owner that shows a CBarChart,
// lays it out for its size, selects a column on a click and copies the chart to the
// clipboard as a metafile. The owner fills the chart's members and calls Rescale.
#pragma once
#include "framework/ui/dialog.h"
#include "traits/barchart.h"

namespace orv {

class CBarChartDlg : public CDialog, public CBarChart {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 499;

    explicit CBarChartDlg(QWidget* parent = nullptr);

    // The chart's range from its data and bounds, laid out for the panel; repaints.
    void Rescale();
    // Puts the chart on the clipboard; nothing without data.
    void CopyToClipboard();
    CRect ClientRect() const;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace orv
