// The bi-cross-sectional segregation dialog (template 130, kind 2 of the model host window):
// the segregation dialog with the second trait and covariate lists shown beside the first
// ones and the counts of both cross-sections. The logic is models/segrbicross.h's.
#pragma once
#include "models/segrbicross.h"
#include "models/ui/segrmodeldlg.h"

namespace orv {

class CSegrBiCrossDlg : public CSegrBiCross<CSegrModelDlg> {
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kHelpContext = 18;

    CSegrBiCrossDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent = nullptr);

    void RunPedigreeSelection() override;

protected:
    void LayOutCrossSections() override;

private:
    void OnSecondTraitCmd() { OnSecondTraitChanged(); }
    void OnSecondCovariateCmd() { OnSecondCovariateChanged(); }
};

}  // namespace orv
