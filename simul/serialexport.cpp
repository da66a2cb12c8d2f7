#include "simul/serialexport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "archive/opentextfiles.h"
#include "archive/sheetimport.h"
#include "archive/workbook.h"
#include "framework/core/msgbox.h"
#include "framework/core/text.h"
#include "sample/vesku1doc.h"
#include "serial/analysismodels.h"
#include "serial/records.h"
#include "simul/serialrun.h"
#include "simul/simcommands.h"
#include "simul/simuldoc.h"
#include "simul/simviewtable.h"

namespace orv {

namespace {

// Values at or above this are the records' missing value.
constexpr double kMissingBound = 99999999.0;

// The marked columns of one model, in the order of its group.
struct ModelColumns {
    const CComputeModel* model = nullptr;
    int32_t parameters = 0;          // P
    bool lnL = false;                // estimate flag 0
    std::vector<int32_t> estimates;  // parameters i whose estimate flag i + 1 is set
    bool lnLAnalog = false;          // analogue flag 0
    std::vector<int32_t> channels;   // the statistic channel of each marked parameter analogue
    int32_t Count() const {
        return static_cast<int32_t>(lnL) + static_cast<int32_t>(estimates.size()) + static_cast<int32_t>(lnLAnalog) +
               static_cast<int32_t>(channels.size());
    }
};

int32_t ParameterCount(const CComputeModel& m) { return std::clamp(m.nMap, 0, CComputeModel::kMaxValues - 1); }

ModelColumns MarkedColumns(const CComputeModel& m) {
    ModelColumns c;
    c.model = &m;
    c.parameters = ParameterCount(m);
    c.lnL = m.exportEstimate[0] == 1;
    c.lnLAnalog = m.exportAnalog[0] == 1;
    for (int32_t i = 0; i < c.parameters; ++i) {
        if (m.exportEstimate[i + 1] == 1) c.estimates.push_back(i);
        if (m.exportAnalog[i + 1] == 1) c.channels.push_back(-1);  // filled with the header
    }
    return c;
}

// Characters of stored bytes as the sheet shows them.
int32_t CharCount(const std::string& stored) {
    const std::string utf8 = DisplayText(stored);
    return static_cast<int32_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

// A cell's text as one field of the exchange file: tabs and line breaks would move every
// cell after it, so they become blanks; a text starting with a double quote, or any text when
// quote is set, is quoted (its quotes doubled), so the sheet reads it back as it is.
std::string Field(const std::string& text, bool quote = false) {
    std::string out = text;
    for (char& ch : out)
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    if (!out.empty() && (quote || out.front() == '"')) {
        std::string quoted = "\"";
        for (char ch : out) {
            quoted += ch;
            if (ch == '"') quoted += '"';
        }
        return quoted + "\"";
    }
    return out;
}

void Number(std::string& out, double value) { out += FormatFixed("%f\t", value); }

// An estimate or log-likelihood: empty when missing.
void Estimate(std::string& out, double value) {
    if (value < kMissingBound)
        Number(out, value);
    else
        out += '\t';
}

// A header cell: the label as the window reads it (name, superscript, subscript), with its
// runs from the first character. A label the sheet would read as a number is quoted, so it
// stays a header's text.
void LabelHeader(std::string& out, const ParamLabel& label, int32_t column, SerialExportLayout& layout) {
    const std::string text = LabelCellText(label.text, label.subscript, label.superscript);
    const bool numberLike = !text.empty() && std::strchr("0123456789+-. ", text.front()) != nullptr;
    out += Field(text, numberLike);
    out += '\t';
    SerialHeaderCell h;
    h.column = column;
    h.runs = true;
    h.greek = label.kind != 0;
    h.nameLength = CharCount(label.text);
    h.subscriptLength = CharCount(label.subscript);
    h.superscriptLength = CharCount(label.superscript);
    layout.headers.push_back(h);
}

// A statistic of the iteration's simulated sample by the column's channel; a channel of the
// second sample (offset kSecondSampleChannel) reads that sample, as the iterations table does.
double SampleStatistic(int32_t channel, const CIteration& it) {
    if (channel >= kSecondSampleChannel) return GetIterationStatistic(channel - kSecondSampleChannel, &it, 1);
    return GetIterationStatistic(channel, &it, 0);
}

}  // namespace

SerialExportCheck CheckSerialExport(const SerialExportSource& source) {
    int32_t marked = 0;
    for (const CComputeModel* m : source.models)
        if (m != nullptr) marked += MarkedColumns(*m).Count();
    if (marked == 0) return SerialExportCheck::kNothingSelected;
    if (source.iterations == nullptr || source.iterations->empty()) return SerialExportCheck::kNoIteration;
    return SerialExportCheck::kReady;
}

namespace {

// The leading label columns of a marker-set view before a model's log-likelihood, by kind.
int32_t MarkerSetShift(int32_t kind) {
    switch (kind) {
        case 0: return 1;
        case 1: return 2;
        case 3: return 3;
        default: return 4;
    }
}

// One model's estimate cells (LH and marked parameters) from a result; all empty for a null
// result.
void EstimateCells(std::string& out, const ModelColumns& g, const CResult* r) {
    if (r == nullptr) {
        out.append(static_cast<size_t>(static_cast<int32_t>(g.lnL) + static_cast<int32_t>(g.estimates.size())), '\t');
        return;
    }
    if (g.lnL) Estimate(out, r->lnL);
    for (int32_t i : g.estimates) {
        const size_t at = static_cast<size_t>(i);
        if (i < r->nValues && at < r->values.size())
            Estimate(out, r->values[at]);
        else
            out += '\t';
    }
}

int32_t AnalogueCount(const ModelColumns& g) {
    return static_cast<int32_t>(g.lnLAnalog) + static_cast<int32_t>(g.channels.size());
}

}  // namespace

void LayOutSerialExport(const SerialExportSource& source, SerialExportLayout& layout) {
    layout = SerialExportLayout{};
    const SerialMarkerSetPart* set = source.markerSet;
    auto labelsOf = [&](const CComputeModel& m, bool analogues, SerialColumns& columns) {
        if (source.labels)
            source.labels(m, analogues, columns);
        else
            SetModelColumns(&m, analogues, columns);
    };
    auto resultsOf = [&](const CComputeModel& m) {
        return source.resultsPerIteration ? std::max(1, source.resultsPerIteration(m)) : 1;
    };
    std::vector<ModelColumns> groups;
    std::vector<int32_t> results;  // per group: results per iteration
    // Over the models with a marked estimate and a kind above 0: whether there is one, the
    // results per iteration of the last with several, the last multi-result and the last
    // single-result model of a kind other than 1.
    bool allele = false;
    int32_t extra = 0;
    const CComputeModel* multi = nullptr;
    const CComputeModel* single = nullptr;
    for (const CComputeModel* m : source.models) {
        if (m == nullptr) continue;
        ModelColumns c = MarkedColumns(*m);
        if (c.Count() == 0) continue;
        const int32_t n = resultsOf(*m);
        if (set != nullptr && m->kind > 0 && (c.lnL || !c.estimates.empty())) {
            allele = true;
            if (n >= 2) extra = n;
            if (n >= 2 && m->kind != 1) multi = m;
            if (n < 2 && m->kind != 1) single = m;
        }
        groups.push_back(std::move(c));
        results.push_back(n);
    }
    std::string& out = layout.text;

    // Row 1 and the empty A2 (and the empty cells over a marker set's leading columns).
    int32_t lead = 1;  // "No." and the leading columns
    if (set == nullptr) {
        out += "Simulation Results\t\n\t";
    } else {
        out += "Serial Analysis Results\t";
        if (set->filtered) out += "\t\t\tFilter\t" + Field(set->filterText);
        out += "\n\t\t\t";
        lead += 2;
        if (allele) {
            out += "\t\t";
            lead += 2;
        }
    }

    // Row 2: every group's name over its first column; row 3: the headers.
    std::string header = "No.\t";
    if (set != nullptr) header += allele ? "Trait\tMarker\tAllele\tFreq.\t" : "Trait\tMarker\t";
    int32_t column = lead;
    for (ModelColumns& g : groups) {
        const CComputeModel& m = *g.model;
        const size_t shift = static_cast<size_t>(set != nullptr ? MarkerSetShift(m.kind) : 0);
        SerialGroup span;
        span.firstColumn = column + 1;
        out += Field(m.GetName());
        for (int32_t k = 0; k < g.Count(); ++k) out += '\t';
        if (g.lnL || !g.estimates.empty()) {
            SerialColumns estimates;
            labelsOf(m, false, estimates);
            if (g.lnL) {
                header += "LH\t";
                SerialHeaderCell h;
                h.column = ++column;
                layout.headers.push_back(h);
            }
            for (int32_t i : g.estimates) {
                const size_t at = static_cast<size_t>(i) + 2 + shift;
                LabelHeader(header, at < estimates.labels.size() ? estimates.labels[at] : ParamLabel{}, ++column, layout);
            }
        }
        if (g.lnLAnalog || !g.channels.empty()) {
            SerialColumns analogues;
            labelsOf(m, true, analogues);
            if (g.lnLAnalog) LabelHeader(header, analogues.labels[1], ++column, layout);
            size_t k = 0;
            for (int32_t i = 0; i < g.parameters; ++i) {
                if (m.exportAnalog[i + 1] != 1) continue;
                const size_t at = static_cast<size_t>(i + 2);
                LabelHeader(header, analogues.labels[at], ++column, layout);
                g.channels[k++] = analogues.channels[at];
            }
        }
        span.lastColumn = column;
        layout.groups.push_back(span);
    }
    out += "\n" + header + "\n";
    layout.lastColumn = column;

    // One row per iteration, each followed by its extra lines.
    auto nameAt = [](const std::vector<std::string>& names, size_t i) {
        return i < names.size() ? Field(names[i]) : std::string();
    };
    int32_t rows = 0;
    int32_t k = 0;
    for (const auto& it : *source.iterations) {
        ++k;
        const size_t index = static_cast<size_t>(k - 1);
        if (set != nullptr && set->filtered && (index >= set->passMask.size() || set->passMask[index] == 0)) continue;
        std::string traitCell, markerCell, pairCell;
        if (set != nullptr) {
            const size_t traits = std::max<size_t>(1, set->traitNames.size());
            const size_t marker = index / traits;
            traitCell = nameAt(set->traitNames, index % traits);
            markerCell = nameAt(set->markerNames, marker);
            // The marker and its neighbour (the previous one for the last marker).
            const size_t other = marker + 1 < set->markerNames.size() ? marker + 1 : (marker > 0 ? marker - 1 : marker);
            pairCell = markerCell + " & " + nameAt(set->markerNames, other);
        }
        out += std::to_string(k) + "\t";
        if (set != nullptr) {
            out += traitCell + "\t" + markerCell + "\t";
            if (allele) {
                const CResult* r = single != nullptr && it != nullptr ? it->FindResult(single->modelId) : nullptr;
                if (r != nullptr) {
                    out += Field(r->label) + "\t";
                    Number(out, r->auxValue);
                } else {
                    out += "\t\t";
                }
            }
        }
        for (size_t gi = 0; gi < groups.size(); ++gi) {
            const ModelColumns& g = groups[gi];
            const CResult* r = it != nullptr ? it->FindResult(g.model->modelId) : nullptr;
            if (r == nullptr) {
                // No result of this model in the iteration: its cells stay empty.
                out.append(static_cast<size_t>(g.Count()), '\t');
                continue;
            }
            // A model of several results per iteration fills its estimates in the extra lines.
            EstimateCells(out, g, results[gi] >= 2 ? nullptr : r);
            if (g.lnLAnalog) Number(out, r->auxValue);
            for (int32_t c : g.channels) {
                if (c >= 0)
                    Number(out, SampleStatistic(c, *it));
                else
                    out += '\t';
            }
        }
        out += "\n";
        ++rows;
        // The extra lines: one per further result rank of the multi-result models.
        const CResult* previous = nullptr;
        for (int32_t rank = 0; set != nullptr && rank < extra; ++rank) {
            std::string line = "\t" + traitCell + "\t" + pairCell + "\t";
            bool write = false;
            if (multi == nullptr) {
                if (rank == 0) {
                    line += "--\t\t";
                    write = true;
                }
            } else {
                const CResult* r = nullptr;
                if (it != nullptr) r = rank == 0 ? it->FindResult(multi->modelId) : (previous != nullptr ? it->FindResult(multi->modelId, previous) : nullptr);
                previous = r;
                if (r != nullptr && !r->label.empty()) {
                    line += Field(r->label) + "\t";
                    Number(line, r->auxValue);
                    write = true;
                } else {
                    line += "\t\t";
                }
            }
            if (!write) continue;
            for (size_t gi = 0; gi < groups.size(); ++gi) {
                const ModelColumns& g = groups[gi];
                const CResult* r = results[gi] >= 2 && it != nullptr ? it->FindResultAt(g.model->modelId, rank + 1) : nullptr;
                EstimateCells(line, g, r);
                // The analogue columns stay empty, so the next group keeps its columns.
                line.append(static_cast<size_t>(AnalogueCount(g)), '\t');
            }
            const size_t r = static_cast<size_t>(rank);
            if (set->filtered && (r >= set->rankMasks.size() || index >= set->rankMasks[r].size() || set->rankMasks[r][index] == 0))
                continue;
            out += line + "\n";
            ++rows;
        }
    }
    layout.lastRow = 3 + rows;
}

void FormatSerialSheet(CWorksheet& sheet, const SerialExportLayout& layout) {
    for (const SerialGroup& g : layout.groups) sheet.Cell(2, g.firstColumn).SetBold(true);
    for (const SerialHeaderCell& h : layout.headers) {
        CRange cell = sheet.Cell(3, h.column);
        cell.SetBold(true);
        if (h.runs) ApplyLabelRuns(cell, 1, h.greek, h.nameLength, h.subscriptLength, h.superscriptLength);
    }
    for (const SerialGroup& g : layout.groups) {
        CRange span = sheet.Block(2, g.firstColumn, 2, g.lastColumn);
        for (int32_t edge : {kEdgeLeft, kEdgeTop, kEdgeBottom, kEdgeRight}) span.SetBorder(edge, kLineContinuous);
        span.SetBorder(kInsideVertical, kLineNone).SetBorder(kInsideHorizontal, kLineNone);
        span.SetHorizontalAlignment(kAlignCenter)
            .SetVerticalAlignment(kAlignBottom)
            .SetWrapText(false)
            .SetOrientation(0)
            .SetShrinkToFit(false)
            .SetReadingOrder(kReadingContext)
            .SetMergeCells(false)
            .Merge();
    }
    if (layout.lastRow < 4 || layout.lastColumn < 1) return;
    sheet.Block(4, 1, layout.lastRow, layout.lastColumn).SetBold(true);
    CRange table = sheet.Block(3, 1, layout.lastRow, layout.lastColumn);
    for (int32_t edge : {kEdgeLeft, kEdgeTop, kEdgeBottom, kEdgeRight, kInsideVertical, kInsideHorizontal})
        table.SetBorder(edge, kLineContinuous);
    table.AutoFormat();
}

bool ExportSerialResults(CSimulDoc& doc, const std::string& title,
                         const std::function<void(SerialExportSource& source)>& complete) {
    // A serial run appends iterations and results from its worker: nothing is read meanwhile.
    if (SimDocumentBusy(doc) || doc.m_bSerialRunning.load() != 0) {
        MessageBox(CVesku1Doc::kMsgSerialRunning, kProgramCaption, MB_OK);
        return false;
    }
    SerialExportLayout layout;
    {
        auto lock = LockRecords(doc);
        SerialExportSource source;
        for (const auto& m : doc.computeModels) source.models.push_back(m.get());
        source.iterations = &doc.seance.iterations;
        if (complete) complete(source);
        switch (CheckSerialExport(source)) {
            case SerialExportCheck::kNothingSelected:
                MessageBox(kMsgNothingSelectedForExport, std::string(), MB_OK);
                return false;
            case SerialExportCheck::kNoIteration: return false;
            case SerialExportCheck::kReady: break;
        }
        LayOutSerialExport(source, layout);
    }
    if (layout.lastColumn > kSheetColumns || layout.lastRow > kSheetRows) {
        MessageBox(kMsgSerialTableTooLarge, kProgramCaption, MB_OK);
        return false;
    }
    std::string path, message;
    if (!WriteExchangeText(layout.text, path, message)) {
        MessageBox(message, kProgramCaption, MB_OK);
        return false;
    }
    std::unique_ptr<CWorkbook> book = CWorkbook::New();
    CWorksheet* first = book->ActiveSheet();
    CWorksheet* sheet = book->OpenText(path, first);
    if (sheet == nullptr) {
        MessageBox(kMsgUnableToStartExcel, std::string(), MB_OK);
        return false;
    }
    book->Rename(*sheet, title, kSerialSheetName);
    FormatSerialSheet(*sheet, layout);
    return ShowWorkbook(*book);
}

}  // namespace orv
