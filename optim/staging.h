// The staged model of a sample view: the record through which a model passes between a
// model dialog, its parameter panel, the optimiser and the archive. The sample view keeps
// one; the optimiser reads it with the view's document.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "framework/core/dc.h"
#include "optim/records.h"

namespace orv {

class CVesku1Doc;
class CParamTable;

struct CModelStaging {
    // Written by the panel's StoreParameters and by the dialogs; read by the optimiser.
    std::array<ParamDef, kParamRows> params{};
    // The stored selection of the model to re-open or last saved.
    std::string traitName;
    std::string covariateName;
    int32_t stored1 = 0;  // two further words that Save clears
    int32_t stored2 = 0;
    int32_t traitKey = 0;
    ModelSettings settings;
    // 1 once stored parameters have been staged into params; cleared by the dialog that
    // takes the staged model over and by the panel after it has restored the constraints.
    uint8_t variantLoaded = 0;
    // The active parameter panel, set by a model dialog before its run; the
    // variance-component loads read its rows.
    CParamTable* activePanel = nullptr;
    // Screen geometry of the model dialog's panel area.
    CRect panelRect;
    CPoint panelPoint;
    // The view's document (not owned).
    CVesku1Doc* doc = nullptr;
};

}  // namespace orv
