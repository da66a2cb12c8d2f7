// Serial/Export to Excel: the results of a serial analysis as a workbook. One row per
// iteration holds, for every analysis model, the columns the user marked in the iterations
// table's header (its log-likelihood, its estimates, their simulated analogues). The whole
// table is written first as a tab-separated exchange text file (ex.txt, ex1.txt, ... of the
// private temporary folder, which stays for the user), that file is opened as the sheet,
// and only then are the headers, the model-name spans and the table's ranges formatted.
//
// The layout is computed once (SerialExportLayout) and serves both passes, so the text file
// and the formatting always address the same cells.
//
// A marker-set document adds leading columns (trait, marker, allele and frequency), a filter
// and extra lines per iteration for its multi-result models: its view hands them over as a
// SerialMarkerSetPart with its own column labels (SerialExportSource).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orv {

class CComputeModel;
class CIteration;
class CSimulDoc;
class CWorkbook;
class CWorksheet;
struct SerialColumns;

inline constexpr const char* kMsgNothingSelectedForExport = "Any parameters are not selected for export !";
inline constexpr const char* kMsgSerialTableTooLarge = "The serial results do not fit in one sheet !";
// The sheet takes the document's title cut to this many characters.
inline constexpr size_t kSerialSheetName = 15;

// What a marker-set view adds: the names its leading columns show (iteration i runs trait
// i mod T on marker i div T) and its filter when one is applied.
struct SerialMarkerSetPart {
    std::vector<std::string> traitNames;   // T entries
    std::vector<std::string> markerNames;
    bool filtered = false;
    std::string filterText;                // the text of the filter's first formula
    std::vector<int32_t> passMask;         // per iteration: 0 filtered out
    std::vector<std::vector<int32_t>> rankMasks;  // [result rank][iteration]: 0 filtered out
};

// What one export reads: the analysis models in list order and the iterations, in order.
// Both belong to the document; the caller holds the records lock while the layout is made.
struct SerialExportSource {
    std::vector<const CComputeModel*> models;
    const std::vector<std::unique_ptr<CIteration>>* iterations = nullptr;
    // A marker-set view's part; null for a Simulation document.
    const SerialMarkerSetPart* markerSet = nullptr;
    // The column labels and analogue channels of a model as its view lays them out
    // (analogues: the simulated-analogue presentation); empty: the Simulation view's.
    std::function<void(const CComputeModel& model, bool analogues, SerialColumns& columns)> labels;
    // Results a model stores per iteration; empty: one.
    std::function<int32_t(const CComputeModel& model)> resultsPerIteration;
};

// A header cell of row 3 with its character runs: the name from character 1 (in the symbol
// font when greek), then the subscript, then the superscript, each by its length.
struct SerialHeaderCell {
    int32_t column = 0;  // 1-based
    bool runs = false;   // a parameter or analogue label (LH alone has none)
    bool greek = false;
    int32_t nameLength = 0;
    int32_t subscriptLength = 0;
    int32_t superscriptLength = 0;
};

// One model's group of columns: its name stands in the first, the span covers all.
struct SerialGroup {
    int32_t firstColumn = 0;
    int32_t lastColumn = 0;
};

struct SerialExportLayout {
    std::string text;  // the exchange file's bytes
    std::vector<SerialHeaderCell> headers;
    std::vector<SerialGroup> groups;
    int32_t lastRow = 0;
    int32_t lastColumn = 0;
};

enum class SerialExportCheck {
    kReady,
    kNothingSelected,  // no column marked in any model
    kNoIteration,      // nothing to export, nothing said
};

// The checks before any file is written, in their order.
SerialExportCheck CheckSerialExport(const SerialExportSource& source);

// The text and the cells to format (the source must pass CheckSerialExport). Numbers are
// "%f"; an estimate or log-likelihood at or above 99999999 and every cell of a model that
// has no result in an iteration are empty; the simulated analogue of the log-likelihood is
// written whatever its value, and a missing sample statistic as 99999999.000000.
// A marker-set part adds the trait and marker columns (and, when a marked model of a kind
// above 0 is exported, the allele and frequency of the single-result model), skips the
// iterations its filter leaves out (their numbers stay used), and writes after each row one
// extra line per further result of the multi-result models: their estimates, with empty
// cells under every other column so that each group stays under its name.
void LayOutSerialExport(const SerialExportSource& source, SerialExportLayout& layout);

// The second pass on the sheet opened from the text: bold names and headers with their
// runs, every model's name span outlined, centred and merged, the data rows bold, the table
// from A3 bordered and fitted.
void FormatSerialSheet(CWorksheet& sheet, const SerialExportLayout& layout);

// The whole command on a Simulation document (user-interface thread): refused with "Serial
// analysis is in progress !!" while a serial run works on the document; the nothing-selected
// message; nothing without iterations; the exchange file, the workbook (the sheet named
// after title, before the blank sheet of the new workbook) and its display. Returns true
// when a workbook was handed to the spreadsheet program. A marker-set view completes the
// source (its part, labels and results per iteration) in `complete`, which runs under the
// records lock.
bool ExportSerialResults(CSimulDoc& doc, const std::string& title,
                         const std::function<void(SerialExportSource& source)>& complete = {});

}  // namespace orv
