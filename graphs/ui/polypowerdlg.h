// Dialog 141: the polynomial power of one interval of a piecewise curve and whether the
// break point after it is to be searched. The graph window opens it on a click on an
// interval's header item. For the growth curve the first interval has no power of its
// own and the second one is linear or quadratic.
#pragma once
#include <cstdint>
#include <string>

#include "framework/ui/dialog.h"

class QScrollBar;

namespace orv {

class CPolyPowerDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : int { IDD = 141, IDC_POWER = 1013, IDC_OPTIMIZE = 1016, IDC_SPIN = 1144 };
    static constexpr int kGrowthType = 9;

    explicit CPolyPowerDlg(QWidget* parent = nullptr);

    std::string caption;   // "Interval %i", set by the caller
    int curveType = 0;
    int interval = 0;      // from 0
    int optimize = 0;
    int32_t power = 0;

    // The up-down control beside the power (arrows step the value in its range).
    QScrollBar* Spin() const { return m_spin; }

    void OnUpdatePower();

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StepPower(int delta);
    QScrollBar* m_spin = nullptr;
};

}  // namespace orv
