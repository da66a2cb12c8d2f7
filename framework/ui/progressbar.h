// The progress bar a computation advances (CProgressCtrl): a smooth bar, control id 99999,
// along the bottom of its host window, 4 pixels in from the left, right and bottom edges.
// The widget lives on the UI thread; made or driven from a worker thread, every call reaches
// it as a queued call (creation waits for it), and calls after the host or the bar has gone
// do nothing.
#pragma once
#include <QPointer>
#include <QProgressBar>
#include <cstdint>

#include "framework/core/progress.h"

class QWidget;

namespace orv {

class CProgressBar : public CProgressCtrl {
public:
    static constexpr int kId = 99999;
    static constexpr int kInset = 4;

    // A bar of that height on host (none when host is null).
    CProgressBar(QWidget* host, int height);
    ~CProgressBar() override;
    CProgressBar(const CProgressBar&) = delete;
    CProgressBar& operator=(const CProgressBar&) = delete;

    void SetRange(int32_t lower, int32_t upper) override;
    void SetPos(int32_t position) override;

    // The widget (UI thread only; null when gone).
    QProgressBar* Widget() const { return m_bar.data(); }

private:
    QPointer<QProgressBar> m_bar;
};

}  // namespace orv
