// Dialog 588 "Define Zygosity": picks the integer trait whose equal codes mark sibs that
// share a genotype. Given a sample and the key chosen so far (0 for none); after OK the key
// of the chosen trait.
#pragma once
#include <cstdint>
#include <vector>

#include "framework/ui/dialog.h"

namespace orv {

class CVesku1Doc;

class CZygosityDlg : public CDialog {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    enum : int { IDD = 588, IDC_TRAITS = 1407 };
    static constexpr uint32_t kHelpContext = 131660;

    CZygosityDlg(CVesku1Doc* doc, int32_t key, QWidget* parent = nullptr);

    CVesku1Doc* document;
    int32_t key;  // the chosen trait's key; 0 none

    void OnSelchangeTraits();
    bool OnHelpInfo() override;

protected:
    void BuildDialog() override;
    bool OnInitDialog() override;
    void OnOK() override;
};

}  // namespace orv
