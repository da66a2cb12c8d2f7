// The workbook exchange at the size of a long serial analysis: a table of 10,000 rows and
// 20 columns, written as tab-separated text with six decimals (as the serial export writes
// it), opened as a sheet and saved as .xlsx; and the same workbook read back as text (as
// the sample import reads a sheet). The rate counter gives cells per second; the cost of
// one cell is its inverse, reported as the counter "per_cell" (the target is at most 10
// microseconds a cell). The serial export itself (its layout from the records, the text
// opened as a sheet, the formatting and the .xlsx) is timed on the same table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <memory>
#include <vector>

#include "archive/sheetimport.h"
#include "archive/workbook.h"
#include "serial/analysismodels.h"
#include "serial/records.h"
#include "simul/serialexport.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 20;

std::string SerialTable() {
    std::string text = "Simulation Results\t\n\tModel\t\n";
    text += "No.\t";
    for (int c = 1; c < kColumns; ++c) text += " p" + std::to_string(c) + "\t";
    text += "\n";
    char buf[32];
    for (int r = 1; r <= kRows; ++r) {
        text += std::to_string(r) + "\t";
        for (int c = 1; c < kColumns; ++c) {
            std::snprintf(buf, sizeof buf, "%f\t", (r * 31 + c * 17) % 1000 / 7.0);
            text += buf;
        }
        text += "\n";
    }
    return text;
}

// Seconds per cell over every run (shown with its prefix: "5u" is 5 microseconds).
benchmark::Counter PerCell(const benchmark::State& state) {
    return benchmark::Counter(static_cast<double>(state.iterations()) * kRows * kColumns,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/";
}

void BM_WriteSerialWorkbook(benchmark::State& state) {
    const std::string text = SerialTable();
    const std::string path = Folder() + "orv-bench-serial.xlsx";
    for (auto _ : state) {
        auto book = orv::CWorkbook::New();
        orv::CWorksheet& sheet = *book->ActiveSheet();
        orv::ParseTabText(text, sheet);
        sheet.Range("A4:" + orv::CellName(kRows + 3, kColumns)).SetBold(true);
        orv::CRange all = sheet.Range("A3:" + orv::CellName(kRows + 3, kColumns));
        for (int32_t edge : {orv::kEdgeLeft, orv::kEdgeTop, orv::kEdgeBottom, orv::kEdgeRight, orv::kInsideVertical,
                             orv::kInsideHorizontal})
            all.SetBorder(edge, orv::kLineContinuous);
        all.AutoFormat();
        if (!book->Save(path)) state.SkipWithError("cannot write the workbook");
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
    state.counters["per_cell"] = PerCell(state);
    std::remove(path.c_str());
}
BENCHMARK(BM_WriteSerialWorkbook)->Unit(benchmark::kMillisecond);

void BM_ImportSerialWorkbook(benchmark::State& state) {
    const std::string path = Folder() + "orv-bench-import.xlsx";
    {
        auto book = orv::CWorkbook::New();
        orv::ParseTabText(SerialTable(), *book->ActiveSheet());
        if (!book->Save(path)) {
            state.SkipWithError("cannot write the workbook");
            return;
        }
    }
    for (auto _ : state) {
        orv::CWorkbookReader reader;
        std::string text;
        if (!reader.Open(path) || !reader.SheetText(0, text)) state.SkipWithError("cannot read the workbook");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
    state.counters["per_cell"] = PerCell(state);
    std::remove(path.c_str());
}
BENCHMARK(BM_ImportSerialWorkbook)->Unit(benchmark::kMillisecond);

// The serial export on 10,000 iterations of one model whose log-likelihood and 18
// estimates are marked: with the "No." column, 20 columns.
void BM_ExportSerialTable(benchmark::State& state) {
    orv::CComputeModel model;
    model.modelId = 1;
    model.nMap = 18;
    for (int32_t i = 0; i < model.nMap; ++i) model.paramMap[i] = 2 + i % 13;
    for (int32_t i = 0; i <= model.nMap; ++i) model.exportEstimate[i] = 1;
    std::vector<std::unique_ptr<orv::CIteration>> iterations;
    for (int r = 1; r <= kRows; ++r) {
        auto it = std::make_unique<orv::CIteration>();
        auto result = std::make_unique<orv::CResult>();
        result->modelId = 1;
        result->lnL = -100.0 - r % 97;
        std::vector<double> values;
        for (int32_t c = 0; c < model.nMap; ++c) values.push_back((r * 31 + c * 17) % 1000 / 7.0);
        result->SetValues(values);
        it->AddResult(std::move(result));
        iterations.push_back(std::move(it));
    }
    orv::SerialExportSource source;
    source.models = {&model};
    source.iterations = &iterations;
    const std::string path = Folder() + "orv-bench-export.xlsx";
    for (auto _ : state) {
        orv::SerialExportLayout layout;
        orv::LayOutSerialExport(source, layout);
        auto book = orv::CWorkbook::New();
        orv::CWorksheet& sheet = *book->ActiveSheet();
        orv::ParseTabText(layout.text, sheet);
        orv::FormatSerialSheet(sheet, layout);
        if (!book->Save(path)) state.SkipWithError("cannot write the workbook");
    }
    state.SetItemsProcessed(state.iterations() * kRows * kColumns);
    state.counters["per_cell"] = PerCell(state);
    std::remove(path.c_str());
}
BENCHMARK(BM_ExportSerialTable)->Unit(benchmark::kMillisecond);

}  // namespace
