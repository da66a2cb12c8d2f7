// The linkage of two markers (template 352 in its two-marker form): the model-based linkage
// dialog with the segregation model's options and the covariate hidden, the trait row and
// the marker row turned into "First Marker" and "Second Marker" side by side, and the
// two-marker model's rows in the panel. The logic is CMarkersLinkageModel's; both dialogs
// share one linkage session.
#pragma once
#include "models/markerslinkage.h"
#include "models/ui/linkagemodeldlg.h"

namespace orv {

class CMarkersLinkageDlg : public CLinkageModelDlg, public CMarkersLinkageModel {
    Q_OBJECT
    DECLARE_COMMAND_MAP()
public:
    static constexpr uint32_t kHelpContext = 14;
    // The room between the two halves of the marker row, and between a label and its combo.
    static constexpr int kSplitGap = 2;
    static constexpr int kLabelToCombo = 4;
    // The options' frame ends this far below the "Disequilibrium" label.
    static constexpr int kGroupBelowLabel = 3;

    CMarkersLinkageDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent = nullptr);
    ~CMarkersLinkageDlg() override;

    bool OnHelpInfo() override;

protected:
    bool OnInitDialog() override;

private:
    void OnFirstMarkerCmd() { OnMarkerChanged(); }
    // The marker row split in two halves of width w = (right - left - 2) / 2 between the
    // left edge of label 1270 and the right edge of the marker row: label 1270 keeps its
    // left edge, label 1271 takes the right half on the same line, and combos 1067 and 1081
    // are placed the same way under them.
    void SplitMarkerRow();
};

}  // namespace orv
