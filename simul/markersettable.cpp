/*
 * Turns a marker set's serial results into table rows and cell text for one compute model. Kind 0
 * rows come from the per-trait analysis and every other kind from the main one, and only the main
 * one passes through the document's filter masks. MarkerSetRows lists the iterations, grouped by
 * trait on request, and numbers each result of the model as a repetition. MarkerSetCellText then
 * maps a column to the trait, marker, allele, log-likelihood or a value of that row.
 */
#include "simul/markersettable.h"

#include <algorithm>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "serial/records.h"
#include "simul/markersetdoc.h"
#include "simul/serialrun.h"
#include "simul/simviewtable.h"
#include "traits/serialresults.h"

namespace orv {

// Kind 0 gives 2 leading columns, kind 1 gives 3 and every other kind 5; these count the entries
// of kLeading used in MarkerSetColumnTitles.
int32_t MarkerSetLeadingColumns(int32_t kind) { return kind == 0 ? 2 : kind == 1 ? 3 : 5; }

const CSeance& MarkerSetRowSource(const CMarkerSetDoc& doc, const CComputeModel& model) {
    return model.kind == 0 ? doc.traitSeance : doc.seance;
}

namespace {

// The filter's masks describe the main iterations; the per-trait iterations are never
// filtered.
bool Filtered(const CMarkerSetDoc& doc, const CComputeModel& model) {
    // Rows are filtered only when a filter exists and they come from the main analysis, which is
    // checked by comparing addresses.
    return doc.markerFilter != nullptr && &MarkerSetRowSource(doc, model) == &doc.seance;
}

bool Passes(const CMarkerSetDoc& doc, const CComputeModel& model, size_t iteration, int32_t repetition) {
    if (!Filtered(doc, model)) return true;
    // A single-replicate model reads one mask entry per iteration; only the value 1 passes, and an
    // iteration past the end of the mask fails.
    if (model.nReplicates <= 1) return iteration < doc.filterMask.size() && doc.filterMask[iteration] == 1;
    // Repetitions are 1-based, so repetition 2 reads replicateMasks[1].
    const auto r = static_cast<size_t>(repetition - 1);
    return r < doc.replicateMasks.size() && iteration < doc.replicateMasks[r].size() &&
           doc.replicateMasks[r][iteration] == 1;
}

std::string Padded(const std::string& s) { return "  " + s; }

}  // namespace

std::vector<MarkerSetRow> MarkerSetRows(const CMarkerSetDoc& doc, const CComputeModel& model, bool groupByTrait) {
    const CSeance& source = MarkerSetRowSource(doc, model);
    const size_t count = source.iterations.size();
    std::vector<size_t> order;
    const size_t n = doc.traitEntries.size();
    if (groupByTrait && n > 0) {
        // Grouping walks each trait's iterations in turn: with 3 traits and 6 iterations the order
        // is 0, 3, 1, 4, 2, 5.
        for (size_t k = 0; k < n; ++k)
            for (size_t i = k; i < count; i += n) order.push_back(i);
    } else {
        for (size_t i = 0; i < count; ++i) order.push_back(i);
    }
    std::vector<MarkerSetRow> rows;
    for (size_t i : order) {
        const CIteration& it = *source.iterations[i];
        int32_t repetition = 0;
        // Only results of this model are counted, numbered 1, 2, ... in the iteration's result
        // order, so they line up with the replicate masks.
        for (const auto& r : it.results) {
            if (r->modelId != model.modelId) continue;
            ++repetition;
            if (Passes(doc, model, i, repetition)) rows.push_back({static_cast<int32_t>(i), repetition, r.get()});
        }
    }
    return rows;
}

int32_t MarkerSetGridLines(const CMarkerSetDoc& doc, const CComputeModel& model) {
    // A filtered table takes the pass counts kept in the document instead of counting rows here.
    if (Filtered(doc, model)) return model.nReplicates <= 1 ? doc.filterPassed : doc.replicatePassed;
    const auto count = static_cast<int32_t>(MarkerSetRowSource(doc, model).iterations.size());
    return count * std::max(1, model.nReplicates);
}

int32_t MarkerSetColumnCount(const CComputeModel& model) {
    // The leading columns, one log-likelihood column except for the TDT kind, and nMap values,
    // capped at kSimColumns: kind 1 with nMap 4 gives 3 + 1 + 4 = 8.
    return std::min(kSimColumns, MarkerSetLeadingColumns(model.kind) + (model.kind == kSerialKindTdt ? 0 : 1) +
                                     std::max(0, model.nMap));
}

void MarkerSetColumnTitles(const CComputeModel* model, std::array<ParamLabel, 300>& titles) {
    if (model == nullptr) return;
    // The serial run's parameter titles: "LH" at 1, the parameters from 2 on.
    SerialColumns serial;
    SetModelColumns(model, false, serial);
    static const char* const kLeading[] = {"No", "Trait", "Marker", "Allele", "Freq."};
    const int32_t leading = MarkerSetLeadingColumns(model->kind);
    int32_t c = 0;
    for (; c < leading; ++c) {
        titles[static_cast<size_t>(c)] = ParamLabel{};
        titles[static_cast<size_t>(c)].text = kLeading[c];
    }
    // Starting at 1 takes the "LH" title before the parameters; the TDT kind starts at 2 and has
    // no log-likelihood title, as in MarkerSetCellText.
    const int32_t first = model->kind == kSerialKindTdt ? 2 : 1;
    const int32_t n = std::clamp(model->nMap, 0, 298);
    for (int32_t k = first; k <= n + 1 && c < 300; ++k, ++c) titles[static_cast<size_t>(c)] = serial.labels[static_cast<size_t>(k)];
    for (; c < 300; ++c) titles[static_cast<size_t>(c)] = ParamLabel{};
}

std::string MarkerSetCellText(const CMarkerSetDoc& doc, const CComputeModel& model, const MarkerSetRow& row,
                              int32_t column) {
    const int32_t leading = MarkerSetLeadingColumns(model.kind);
    if (column == 0) return SimRowNumberText(row.iteration + 1);
    const auto n = static_cast<int32_t>(doc.traitEntries.size());
    if (column == 1) {
        // The trait is the iteration modulo the trait count: with 3 traits, iteration 7 is trait
        // 1.
        const int32_t t = n > 0 ? row.iteration % n : -1;
        return t >= 0 ? Padded(doc.traitEntries[static_cast<size_t>(t)]->m_strName) : std::string();
    }
    if (column == 2 && leading > 2) {
        // The marker is the iteration divided by the trait count: iteration 7 with 3 traits is
        // marker 2. A marker out of range shows nothing.
        const int32_t m = n > 0 ? row.iteration / n : -1;
        const auto markers = static_cast<int32_t>(doc.markerList.size());
        if (m < 0 || m >= markers) return std::string();
        std::string text = Padded(doc.markerList[static_cast<size_t>(m)]->m_strName);
        // Four replicates with more than one marker mark a haplotype model; with 5 markers, marker
        // 4 is shown paired with marker 3.
        if (model.nReplicates == 4 && markers > 1) {
            // The pair of a haplotype model: the next marker, the previous one for the last.
            const int32_t other = m + 1 < markers ? m + 1 : m - 1;
            text += " & " + doc.markerList[static_cast<size_t>(other)]->m_strName;
        }
        return text;
    }
    if (row.result == nullptr) return std::string();
    const CResult& r = *row.result;
    if (column == 3 && leading > 3) return Padded(r.label);
    if (column == 4 && leading > 4) return Padded(FormatNumber(r.auxValue));
    // k counts the columns after the leading ones. Outside TDT the first of them is the
    // log-likelihood, blank above kSimLnLShown, and the rest index values: kind 2, column 7 gives
    // k 2 and then values[1].
    int32_t k = column - leading;
    if (model.kind != kSerialKindTdt) {
        if (k == 0) return r.lnL > kSimLnLShown ? std::string() : SimValueText(r.lnL);
        --k;
    }
    if (k < 0 || static_cast<size_t>(k) >= r.values.size()) return std::string();
    const double v = r.values[static_cast<size_t>(k)];
    return IsMissing(v) ? std::string() : Padded(FormatNumber(v));
}

}  // namespace orv
