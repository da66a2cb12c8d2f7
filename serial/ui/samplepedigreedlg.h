// The sample window's pedigree browser (command 32827): dialog 429 reshaped into a viewer of
// the window's own sample. Only the canvas and the index edit with its spin remain; every
// change of the index shows that pedigree and asks the sample view to scroll to it.
#pragma once
#include <cstdint>
#include <functional>

#include "serial/ui/pedigreestructdlg.h"

namespace orv {

class CSamplePedigreeDlg : public CPedigreeStructDlg {
    Q_OBJECT
public:
    // doc: the sample browsed; startRow: the sample view's current row (-1 none), whose
    // pedigree is shown first.
    CSamplePedigreeDlg(CVesku1Doc& doc, int32_t startRow, QWidget* parent = nullptr);

    // Called with the pedigree shown (0-based) whenever the index changes.
    std::function<void(int32_t pedigree)> onShow;

    // The index changed: the pedigree is shown (clamped to the last) and the view scrolls.
    void OnChangeIndex() override;

protected:
    bool OnInitDialog() override;

private:
    int32_t m_nStartRow = -1;
};

}  // namespace orv
