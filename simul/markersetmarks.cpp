/*
 * Translates a results-table column into the model's export flag, and both the click toggle and
 * the pressed headers read that one translation, so a marked column and its stored flag always
 * agree.
 */
#include "simul/markersetmarks.h"

#include "serial/analysismodels.h"
#include "simul/markersettable.h"
#include "traits/serialresults.h"

namespace orv {

int32_t MarkerSetExportFlag(const CComputeModel& model, int32_t column) {
    const int32_t leading = MarkerSetLeadingColumns(model.kind);
    if (column < leading || column >= MarkerSetColumnCount(model)) return -1;
    // Example: with 3 leading columns, column 3 gives flag 0 (the log-likelihood) and column 5
    // gives flag 2; for a TDT model column 3 gives flag 1.
    const int32_t flag = column - leading + (model.kind == kSerialKindTdt ? 1 : 0);
    return flag < CComputeModel::kMaxValues ? flag : -1;
}

bool ToggleMarkerSetExportColumn(CComputeModel& model, int32_t column) {
    const int32_t flag = MarkerSetExportFlag(model, column);
    if (flag < 0) return false;
    model.exportEstimate[flag] = model.exportEstimate[flag] == 1 ? 0 : 1;
    return true;
}

void MarkMarkerSetTitles(const CComputeModel& model, std::array<ParamLabel, 300>& titles) {
    for (int32_t c = 0; c < static_cast<int32_t>(titles.size()); ++c) {
        const int32_t flag = MarkerSetExportFlag(model, c);
        titles[static_cast<size_t>(c)].pressed = static_cast<char>(flag >= 0 && model.exportEstimate[flag] == 1 ? 1 : 0);
    }
}

}  // namespace orv
