// The marked columns of a marker set's results table: a click on a parameter header's
// column marks it for Serial/Export to Excel, as in the Simulation table. The table leads
// with its own columns (number, trait, marker, allele, frequency as the model's kind has
// them); after them, the log-likelihood column is the model's export flag 0 and parameter k
// its flag k + 1, the flags the export reads. A TDT model has no log-likelihood column: its
// first column after the leading ones is parameter 0 (flag 1).
#pragma once
#include <array>
#include <cstdint>

#include "optim/records.h"

namespace orv {

class CComputeModel;

// The export flag of the table's column; -1 for a leading column or one past the model's.
int32_t MarkerSetExportFlag(const CComputeModel& model, int32_t column);
// Toggles the column's mark in the model's estimate selection; false (nothing changed) for
// a column without a flag.
bool ToggleMarkerSetExportColumn(CComputeModel& model, int32_t column);
// Titles as MarkerSetColumnTitles makes them, the marked columns drawn pressed.
void MarkMarkerSetTitles(const CComputeModel& model, std::array<ParamLabel, 300>& titles);

}  // namespace orv
