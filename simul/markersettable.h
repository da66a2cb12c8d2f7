// What the results table of a marker set shows, without a screen: which iterations and
// replicates of the current model make rows (per-trait models read the per-trait
// iterations; the filter hides what fails; rows grouped by trait on request) and the text
// of every cell. The view (app/markersetview.*) only draws them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "optim/records.h"

namespace orv {

class CComputeModel;
class CMarkerSetDoc;
class CResult;
class CSeance;

// One row: the iteration (0-based), the result's repetition (1-based) and the result.
struct MarkerSetRow {
    int32_t iteration = 0;
    int32_t repetition = 1;
    const CResult* result = nullptr;
};

// Columns before the log-likelihood: number and trait (kind 0), and the marker (kind 1),
// and the allele label and its frequency (every other kind).
int32_t MarkerSetLeadingColumns(int32_t kind);
// The serial analysis whose iterations the model's rows come from.
const CSeance& MarkerSetRowSource(const CMarkerSetDoc& doc, const CComputeModel& model);
// The rows in drawing order.
std::vector<MarkerSetRow> MarkerSetRows(const CMarkerSetDoc& doc, const CComputeModel& model, bool groupByTrait);
// Horizontal grid lines: iterations x replicates, or what passes the filter.
int32_t MarkerSetGridLines(const CMarkerSetDoc& doc, const CComputeModel& model);
// Text of a cell ("" for an empty one).
std::string MarkerSetCellText(const CMarkerSetDoc& doc, const CComputeModel& model, const MarkerSetRow& row,
                              int32_t column);
// The column titles for the model: "No", "Trait", "Marker", "Allele", "Freq." as many as
// the model's kind leads with, "LH" (not for kind 3), then the model's parameters as the
// serial run names them; the rest empty. Null changes nothing.
void MarkerSetColumnTitles(const CComputeModel* model, std::array<ParamLabel, 300>& titles);
// Columns of the table: the leading ones, the log-likelihood (not for kind 3) and the
// model's values.
int32_t MarkerSetColumnCount(const CComputeModel& model);

}  // namespace orv
