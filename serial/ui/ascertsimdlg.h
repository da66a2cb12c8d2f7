// "Ascertainment simulation" (dialog 526): the number of pedigrees of a Simulation
// document's ascertainment set and the four ascertainment levels. The opener sets the five
// members, shows the dialog and, after OK, reads them back; Cancel leaves them to be ignored.
#pragma once
#include <cstdint>

#include "framework/ui/dialog.h"

class QScrollBar;

namespace orv {

class CAscertSimDlg : public CDialog {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 526;
    enum : int {
        IDC_PROBAND_CONSTANT = 1081,
        IDC_PROBAND_MAX_PI = 1082,
        IDC_POINTER_LOWER = 1083,
        IDC_PEDIGREE_NUMBER = 1084,
        IDC_PEDIGREE_SPIN = 1144,
        IDC_PROBAND_LOWER = 1287,
    };

    explicit CAscertSimDlg(QWidget* parent = nullptr);

    int32_t pedigreeNumber = 0;
    double pointerLowerLevel = 0.0;
    double probandLowerLevel = 0.0;
    double probandConstantLevel = 0.0;
    double probandMaxPi = 0.0;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    QScrollBar* m_spin = nullptr;
};

}  // namespace orv
