// The marker segregation dialog (template 130 as the marker segregation window shows it):
// the segregation dialog with the marker list, Factorize Marker, "Exclusion" and "Twins ID",
// its trait, covariate and marker lists laid out in three equal columns. The logic is
// CMarkerSegrT's; the window adds the allele-group dialog and the error preview (a hook
// the window's maker sets, as the sample view shows the preview).
#pragma once
#include "models/markersegr.h"
#include "models/ui/segrmodeldlg.h"

namespace orv {

class CMarkerSegrDlg : public CMarkerSegrT<CSegrModelDlg> {
public:
    CMarkerSegrDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent = nullptr);

    bool RunFactorizeDialog(FactorizeRequest& request) override;

protected:
    bool OnInitDialog() override;

private:
    void LayOutTraitColumns();
};

// The factory of the marker segregation window's dialog (host kind 0); preview, when
// given, becomes the dialog's error preview.
void RegisterMarkerSegrDialog(std::function<bool(CDialog& dialog, const TraitChar& factorised)> preview = {});

}  // namespace orv
