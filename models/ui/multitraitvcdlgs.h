// The dialogs of the multi-trait variance-component models on template 565: the principal
// phenotype (kind 5 of the model host window, help 33) and the triangle matrix (kind 7,
// help 47). Their logic is CPrincipalPhenotypeModel's and CTriangleVCModel's; the dialogs
// move the controls those models relabel into their places.
#pragma once
#include "models/principalphenotype.h"
#include "models/trianglevc.h"
#include "models/ui/varcompmodeldlg.h"

namespace orv {

class CPrincipalPhenotypeDlg : public CVarCompModelDlg {
    Q_OBJECT
public:
    static constexpr uint32_t kHelpContext = 33;
    CPrincipalPhenotypeDlg(CVesku1Doc& doc, CModelStaging& staging, int32_t presetCode, QWidget* parent = nullptr);
    CPrincipalPhenotypeModel& Principal() const { return static_cast<CPrincipalPhenotypeModel&>(Model()); }

protected:
    bool OnInitDialog() override;
};

class CTriangleVCDlg : public CVarCompModelDlg {
    Q_OBJECT
public:
    static constexpr uint32_t kHelpContext = 47;
    CTriangleVCDlg(CVesku1Doc& doc, CModelStaging& staging, int32_t presetCode, QWidget* parent = nullptr);
    CTriangleVCModel& Triangle() const { return static_cast<CTriangleVCModel&>(Model()); }

protected:
    bool OnInitDialog() override;
};

}  // namespace orv
