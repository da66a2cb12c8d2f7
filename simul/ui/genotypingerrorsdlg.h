// "Simulate Genotyping Errors" (dialog 583): the number of markers to simulate and the
// fractions with which each true genotype of a diallelic marker is read as each other one,
// the off-diagonal cells of a 3 x 3 matrix. OK checks them (simul/genotypingerrors.h).
#pragma once
#include "framework/ui/dialog.h"
#include "simul/genotypingerrors.h"

class QScrollBar;

namespace orv {

class CGenotypingErrorsDlg : public CDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 583;
    enum : int {
        IDC_MARKERS = 1394,
        // 1/1 read as 1/2, 1/1 as 2/2, 1/2 as 1/1, 1/2 as 2/2, 2/2 as 1/1, 2/2 as 1/2.
        IDC_FRACTION_FIRST = 1395,
        IDC_MARKERS_SPIN = 1144,
    };

    explicit CGenotypingErrorsDlg(QWidget* parent = nullptr);

    GenotypingErrorFractions m_values;

    void OnOK() override;

protected:
    void BuildDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // The spin's arrows step the number by one within its range.
    void StepMarkers(int delta);
    QScrollBar* m_spin = nullptr;
};

}  // namespace orv
