// Serial/Export to Excel on a Simulation document: the exchange text file's bytes, the
// workbook handed to the spreadsheet opener (read back by hand: unzip plus XML), and the
// refusals (a run on the document, nothing marked, no iteration). Expected texts follow the
// rules of the export and of the serial labels by hand: a segregation model's slot 2 is mu
// with subscript "1" (channel 0, the first genotype's mean), slot 8 sigma with subscript "1"
// and superscript "2" (channel 9, its variance).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "archive/opentextfiles.h"
#include "archive/workbook.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "serial/analysismodels.h"
#include "serial/records.h"
#include "simul/serialexport.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "tests/common/exchange_file_cases.h"
#include "tests/common/test_files.h"
#include "tests/common/xlsx_parts.h"

namespace orv {
namespace {

using orv_test::XlsxParts;

constexpr double kMissing = 99999999.0;

struct Opener {
    Opener() {
        previous = SetTextFilesOpener([this](const std::vector<std::string>& paths) {
            calls.push_back(paths);
            return true;
        });
    }
    ~Opener() { SetTextFilesOpener(previous); }
    std::vector<std::vector<std::string>> calls;
    TextFilesOpener previous;
};

CComputeModel& AddModel(CSimulDoc& doc, const std::string& name, int32_t id, std::vector<int32_t> map) {
    auto m = std::make_unique<CComputeModel>();
    m->variant.SetName(name);
    m->modelId = id;
    m->kind = 0;
    m->nMap = static_cast<int32_t>(map.size());
    for (size_t i = 0; i < map.size(); ++i) m->paramMap[i] = map[i];
    doc.computeModels.push_back(std::move(m));
    return *doc.computeModels.back();
}

void AddResult(CIteration& it, int32_t model, double lnL, std::vector<double> values, double aux = 0.0) {
    auto r = std::make_unique<CResult>();
    r->modelId = model;
    r->lnL = lnL;
    r->auxValue = aux;
    r->SetValues(values);
    it.AddResult(std::move(r));
}

CIteration& AddIteration(CSimulDoc& doc) {
    doc.seance.AddIteration(std::make_unique<CIteration>());
    return *doc.seance.iterations.back();
}

std::string ExchangeText() { return orv_test::ReadFile(GetTempFolder() + "ex.txt"); }

TEST(ExportSerial, OneModelTextBytesAndItsSheet) {
    CSimulDoc doc;
    CComputeModel& a = AddModel(doc, "Model A", 1, {2, 8});
    a.exportEstimate[0] = a.exportEstimate[1] = a.exportEstimate[2] = 1;
    // The second estimate is missing in the first iteration.
    AddResult(AddIteration(doc), 1, -100.5, {0.25, kMissing});
    AddResult(AddIteration(doc), 1, -98.0, {1.0, 2.5});
    Opener opener;
    MessageBoxRecorder boxes;
    ASSERT_TRUE(ExportSerialResults(doc, "A simulation study.sim"));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(ExchangeText(),
              "Simulation Results\t\n"
              "\tModel A\t\t\t\n"
              "No.\tLH\tm1\ts21\t\n"
              "1\t-100.500000\t0.250000\t\t\n"
              "2\t-98.000000\t1.000000\t2.500000\t\n");

    ASSERT_EQ(opener.calls.size(), 1u);
    XlsxParts x(opener.calls[0][0]);
    ASSERT_TRUE(x.ok);
    // The sheet before the new workbook's blank one, named with 15 characters of the title.
    ASSERT_EQ(x.SheetNames(), (std::vector<std::string>{"A simulation st", "Sheet1"}));
    EXPECT_EQ(x.Text(1, "A1"), "Simulation Results");
    EXPECT_EQ(x.Text(1, "B2"), "Model A");
    EXPECT_TRUE(x.Bold(1, "B2"));
    EXPECT_EQ(x.Text(1, "A3"), "No.");
    EXPECT_FALSE(x.Bold(1, "A3"));
    EXPECT_EQ(x.Text(1, "B3"), "LH");
    EXPECT_TRUE(x.Bold(1, "B3"));
    // Greek header runs: mu and sigma as letters, their indexes as sub- and superscripts.
    EXPECT_EQ(x.Text(1, "C3"), "\xCE\xBC" "1");
    EXPECT_EQ(x.Text(1, "D3"), "\xCF\x83" "21");  // the superscript close to the symbol
    const std::string c3 = x.SharedString(std::atoi(XlsxParts::Value(XlsxParts::Cell(x.Sheet(1), "C3")).c_str()));
    EXPECT_NE(c3.find("<vertAlign val=\"subscript\"/>"), std::string::npos) << c3;
    EXPECT_NE(c3.find("<b/>"), std::string::npos) << c3;
    const std::string d3 = x.SharedString(std::atoi(XlsxParts::Value(XlsxParts::Cell(x.Sheet(1), "D3")).c_str()));
    EXPECT_NE(d3.find("<vertAlign val=\"superscript\"/>"), std::string::npos) << d3;
    // The header starts with the label itself (no blank before it), and the runs fall on
    // its index characters: the text of the run that carries a script mark.
    auto runText = [](const std::string& si, const char* script) {
        const size_t mark = si.find(std::string("<vertAlign val=\"") + script + "\"/>");
        if (mark == std::string::npos) return std::string();
        const size_t t = si.find('>', si.find("<t", mark)) + 1;
        return si.substr(t, si.find("</t>", t) - t);
    };
    EXPECT_EQ(runText(c3, "subscript"), "1") << c3;
    EXPECT_EQ(runText(d3, "superscript"), "2") << d3;
    EXPECT_EQ(runText(d3, "subscript"), "1") << d3;
    // Data: numbers, bold from A4; the missing estimate empty.
    EXPECT_EQ(x.Text(1, "A4"), "1");
    EXPECT_EQ(XlsxParts::Attr(XlsxParts::Cell(x.Sheet(1), "B4"), "t"), "");  // a number
    EXPECT_EQ(x.Text(1, "B4"), "-100.5");
    EXPECT_EQ(XlsxParts::Value(XlsxParts::Cell(x.Sheet(1), "D4")), "");
    EXPECT_EQ(x.Text(1, "D5"), "2.5");
    EXPECT_TRUE(x.Bold(1, "A5"));
    EXPECT_TRUE(x.Bold(1, "D5"));
    // The model's name span: merged, centred, outlined.
    EXPECT_NE(x.Sheet(1).find("<mergeCell ref=\"B2:D2\"/>"), std::string::npos);
    EXPECT_NE(x.Xf(1, "B2").find("horizontal=\"center\""), std::string::npos);
    EXPECT_NE(x.Border(1, "B2").find("<left style=\"thin\">"), std::string::npos);
    EXPECT_NE(x.Border(1, "B2").find("<top style=\"thin\">"), std::string::npos);
    EXPECT_NE(x.Border(1, "D2").find("<right style=\"thin\">"), std::string::npos);
    // The table from A3 to D5 bordered; nothing beyond it.
    EXPECT_NE(x.Border(1, "A3").find("<top style=\"thin\">"), std::string::npos);
    EXPECT_NE(x.Border(1, "D5").find("<bottom style=\"thin\">"), std::string::npos);
    EXPECT_EQ(x.Border(1, "A1").find("thin"), std::string::npos);
    EXPECT_EQ(XlsxParts::Cell(x.Sheet(1), "E3"), "");
    EXPECT_NE(x.Sheet(1).find("<col "), std::string::npos);  // widths fitted
}

// The exchange text file goes through the one writer: it was written with fopen(..., "wb"),
// so a FIFO at ex.txt froze the program until something read it (then "Unable to start
// Excel"), and a full disk left a hundred empty files and said nothing of file or cause.
TEST(NoSaveTouchesAnotherFileInTheExchangeFile, SerialExportToExcel) {
    CSimulDoc doc;
    CComputeModel& a = AddModel(doc, "Model A", 1, {2});
    a.exportEstimate[0] = 1;
    AddResult(AddIteration(doc), 1, -100.5, {0.25});
    orv_test::ExchangeRoute route;
    route.name = "Serial/Export to Excel";
    route.bytes = "Simulation Results\t\n\tModel A\t\nNo.\tLH\t\n1\t-100.500000\t\n";
    route.run = [&] {
        Opener opener;
        MessageBoxRecorder boxes;
        const bool shown = ExportSerialResults(doc, "Doc");
        // Shown exactly when nothing was said, and the sheet shown is the exchange text's.
        if (shown != boxes.Boxes().empty() || shown != (opener.calls.size() == 1)) return std::string("shown wrong\n");
        if (shown) {
            XlsxParts x(opener.calls[0][0]);
            if (!x.ok || x.Text(1, "B4") != "-100.5") return std::string("the sheet is not the text's\n");
        }
        for (const RecordedBox& box : boxes.Boxes())
            if (box.caption != "ORV") return "caption " + box.caption + "\n";
        return orv_test::Lines(boxes.Texts());
    };
    // The workbook handed to the spreadsheet program is made beside the exchange file.
    route.ownFile = [](const std::string& name) {
        return name.rfind("ORV-", 0) == 0 && name.size() > 5 && name.compare(name.size() - 5, 5, ".xlsx") == 0;
    };
    orv_test::CheckExchangeRoute(route);
}

TEST(ExportSerial, AnaloguesMissingStatisticsAndIterationsWithoutAResult) {
    CSimulDoc doc;
    CComputeModel& a = AddModel(doc, "A", 1, {2, 8});
    CComputeModel& b = AddModel(doc, "B", 2, {2});
    AddModel(doc, "Unmarked", 3, {2});
    // A: only its analogues (of LH, of both parameters); B: only its LH.
    a.exportAnalog[0] = a.exportAnalog[1] = a.exportAnalog[2] = 1;
    b.exportEstimate[0] = 1;
    CIteration& first = AddIteration(doc);
    AddResult(first, 1, -50.0, {0.5, 1.5}, kMissing);  // the LH analogue is written whatever it is
    AddResult(first, 2, -90.0, {7.0});
    AddResult(first, 3, -1.0, {7.0});
    first.stat.mean[0][0] = 1.25;            // channel 0
    first.stat.variance[0][0] = kMissing;    // channel 9: a statistic the sample lacks
    CIteration& second = AddIteration(doc);  // no result of A
    AddResult(second, 2, kMissing, {7.0});   // B's LH missing
    second.stat.mean[0][0] = 2.0;
    Opener opener;
    MessageBoxRecorder boxes;
    ASSERT_TRUE(ExportSerialResults(doc, "Doc"));
    EXPECT_EQ(ExchangeText(),
              "Simulation Results\t\n"
              "\tA\t\t\tB\t\n"
              "No.\tLHSA\tm1 SA\ts21 SA\tLH\t\n"
              "1\t99999999.000000\t1.250000\t99999999.000000\t-90.000000\t\n"
              "2\t\t\t\t\t\n");
    ASSERT_EQ(opener.calls.size(), 1u);
    XlsxParts x(opener.calls[0][0]);
    ASSERT_TRUE(x.ok);
    // A's group B..D, B's group a single cell E2 under its name.
    EXPECT_EQ(x.Text(1, "B2"), "A");
    EXPECT_EQ(x.Text(1, "E2"), "B");
    EXPECT_NE(x.Sheet(1).find("<mergeCell ref=\"B2:D2\"/>"), std::string::npos);
    EXPECT_EQ(x.Sheet(1).find("E2:"), std::string::npos);
    EXPECT_NE(x.Border(1, "E2").find("<left style=\"thin\">"), std::string::npos);
    // The analogue of LH: "LH" with the subscript "SA".
    EXPECT_EQ(x.Text(1, "B3"), "LHSA");
    EXPECT_EQ(x.Text(1, "C3"), "\xCE\xBC" "1 SA");
    // The missing analogue statistic stands in the text; in the sheet it is an empty cell.
    EXPECT_EQ(XlsxParts::Value(XlsxParts::Cell(x.Sheet(1), "B4")), "");
    // The second iteration's row: its number only, bordered to E5.
    EXPECT_EQ(x.Text(1, "A5"), "2");
    EXPECT_EQ(XlsxParts::Value(XlsxParts::Cell(x.Sheet(1), "E5")), "");
    EXPECT_NE(x.Border(1, "E5").find("<right style=\"thin\">"), std::string::npos);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(ExportSerial, RefusalsNothingMarkedNoIterationAndARunOnTheDocument) {
    Opener opener;
    MessageBoxRecorder boxes;
    CSimulDoc doc;
    CComputeModel& a = AddModel(doc, "A", 1, {2});
    AddResult(AddIteration(doc), 1, -1.0, {1.0});
    // Nothing marked: the message (the application's title), nothing written.
    EXPECT_FALSE(ExportSerialResults(doc, "Doc"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Any parameters are not selected for export !");
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");  // the application's title
    // A flag beyond the model's parameters marks nothing.
    a.exportEstimate[5] = 1;
    a.exportAnalog[2] = 1;
    boxes.Clear();
    EXPECT_FALSE(ExportSerialResults(doc, "Doc"));
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Any parameters are not selected for export !"}));
    // A run on the document: refused before anything is read.
    a.exportEstimate[1] = 1;
    boxes.Clear();
    doc.runningMark = 1;
    EXPECT_FALSE(ExportSerialResults(doc, "Doc"));
    doc.runningMark = 0;
    doc.m_bSerialRunning = 1;
    EXPECT_FALSE(ExportSerialResults(doc, "Doc"));
    doc.m_bSerialRunning = 0;
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    for (const RecordedBox& box : boxes.Boxes()) {
        EXPECT_EQ(box.text, "Serial analysis is in progress !!");
        EXPECT_EQ(box.caption, "ORV");
    }
    // No iteration: nothing at all.
    doc.seance.ClearIterations();
    boxes.Clear();
    EXPECT_FALSE(ExportSerialResults(doc, "Doc"));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_TRUE(opener.calls.empty());
}

TEST(ExportSerial, TwentyOneModelsAndSixResultsOfOneModelInAnIteration) {
    CSimulDoc doc;
    for (int32_t id = 1; id <= 21; ++id) {
        CComputeModel& m = AddModel(doc, "M" + std::to_string(id), id, {2});
        m.exportEstimate[0] = m.exportEstimate[1] = 1;
    }
    CIteration& it = AddIteration(doc);
    for (int32_t id = 1; id <= 21; ++id) {
        // Model 21 holds six results; the iteration's row takes the first.
        const int32_t count = id == 21 ? 6 : 1;
        for (int32_t k = 0; k < count; ++k) AddResult(it, id, -id - k, {id + 0.5 + k});
    }
    Opener opener;
    MessageBoxRecorder boxes;
    ASSERT_TRUE(ExportSerialResults(doc, "Doc"));
    // 1 + 21 x 2 columns: A to AQ; model 21 over AP and AQ.
    const std::string text = ExchangeText();
    EXPECT_NE(text.find("\tM20\t\tM21\t\t\n"), std::string::npos);
    EXPECT_NE(text.find("\t-20.000000\t20.500000\t-21.000000\t21.500000\t\n"), std::string::npos);
    ASSERT_EQ(opener.calls.size(), 1u);
    XlsxParts x(opener.calls[0][0]);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(x.Text(1, "Z2"), "M13");
    EXPECT_EQ(x.Text(1, "AP2"), "M21");
    EXPECT_NE(x.Sheet(1).find("<mergeCell ref=\"AP2:AQ2\"/>"), std::string::npos);
    EXPECT_NE(x.Sheet(1).find("<mergeCell ref=\"Z2:AA2\"/>"), std::string::npos);
    EXPECT_EQ(x.Text(1, "AQ3"), "\xCE\xBC" "1");
    EXPECT_EQ(x.Text(1, "AQ4"), "21.5");
    EXPECT_NE(x.Border(1, "AQ4").find("<right style=\"thin\">"), std::string::npos);
    EXPECT_EQ(XlsxParts::Cell(x.Sheet(1), "AR3"), "");
    EXPECT_TRUE(boxes.Texts().empty());
}

// The layout alone: a model name that would break the columns, a number field, and the
// last cell from the columns and the iterations.
TEST(ExportSerial, LayoutKeepsEveryCellInItsColumn) {
    CSimulDoc doc;
    CComputeModel& a = AddModel(doc, "\"Tab\there", 1, {2});
    a.exportEstimate[1] = 1;
    for (int k = 0; k < 3; ++k) AddResult(AddIteration(doc), 1, -1.0, {k * 1.0});
    SerialExportSource source;
    source.models = {&a};
    source.iterations = &doc.seance.iterations;
    ASSERT_EQ(CheckSerialExport(source), SerialExportCheck::kReady);
    SerialExportLayout layout;
    LayOutSerialExport(source, layout);
    EXPECT_EQ(layout.text,
              "Simulation Results\t\n"
              "\t\"\"\"Tab here\"\t\n"
              "No.\tm1\t\n"
              "1\t0.000000\t\n2\t1.000000\t\n3\t2.000000\t\n");
    EXPECT_EQ(layout.lastRow, 6);
    EXPECT_EQ(layout.lastColumn, 2);
    ASSERT_EQ(layout.groups.size(), 1u);
    EXPECT_EQ(layout.groups[0].firstColumn, 2);
    EXPECT_EQ(layout.groups[0].lastColumn, 2);
    // Read back as a sheet, the name is the model's own (the tab a blank).
    auto book = CWorkbook::New();
    ASSERT_TRUE(ParseTabText(layout.text, *book->ActiveSheet()));
    EXPECT_EQ(book->ActiveSheet()->Range("B2").Text(), "\"Tab here");
    EXPECT_EQ(book->ActiveSheet()->Range("B6").Text(), "2");
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// A marker set: traits T1 and T2 over markers M1 and M2, filtered (the second iteration
// left out, and the second result rank of the third). Model H (kind 2) stores four
// results per iteration (the haplotypes) and has its LH analogue marked too; S (kind 3)
// gives the allele and its frequency; P (kind 0) follows to show that every group stays
// under its name in the extra lines. Labels are the view's, here "v<c>" and "a<c>".
TEST(ExportSerial, MarkerSetWithAFilterAndAFourResultModelsExtraLines) {
    CSimulDoc doc;
    CComputeModel& h = AddModel(doc, "H", 1, {2});
    h.kind = 2;
    h.exportEstimate[0] = h.exportEstimate[1] = 1;
    h.exportAnalog[0] = 1;
    CComputeModel& s = AddModel(doc, "S", 2, {2});
    s.kind = 3;
    s.exportEstimate[0] = s.exportEstimate[1] = 1;
    CComputeModel& p = AddModel(doc, "P", 3, {2});
    p.exportEstimate[0] = 1;
    auto labelled = [](CIteration& it, int32_t model, double lnL, double value, const std::string& label, double aux) {
        AddResult(it, model, lnL, {value}, aux);
        it.results.back()->label = label;
    };
    CIteration& first = AddIteration(doc);
    labelled(first, 1, -10.0, 0.1, "A1", 0.5);
    labelled(first, 1, -11.0, 0.2, "A2", 0.5);
    labelled(first, 1, -12.0, 0.3, "", 0.5);  // no allele: no line
    labelled(first, 1, -13.0, 0.4, "A4", 0.5);
    labelled(first, 2, -5.0, 1.5, "G", 0.25);
    AddResult(first, 3, -7.0, {});
    CIteration& second = AddIteration(doc);  // filtered out
    labelled(second, 1, -30.0, 0.9, "C1", 0.5);
    CIteration& third = AddIteration(doc);   // two haplotype results only, no S result
    labelled(third, 1, -20.0, 0.6, "B1", 0.5);
    labelled(third, 1, -21.0, 0.7, "B2", 0.5);
    AddResult(third, 3, kMissing, {});

    SerialMarkerSetPart set;
    set.traitNames = {"T1", "T2"};
    set.markerNames = {"M1", "M2"};
    set.filtered = true;
    set.filterText = "x>0";
    set.passMask = {1, 0, 1};
    set.rankMasks = {{1, 1, 1}, {1, 1, 0}, {1, 1, 1}, {1, 1, 1}};
    SerialExportSource source;
    for (const auto& m : doc.computeModels) source.models.push_back(m.get());
    source.iterations = &doc.seance.iterations;
    source.markerSet = &set;
    source.labels = [](const CComputeModel&, bool analogues, SerialColumns& columns) {
        for (size_t c = 0; c < columns.labels.size(); ++c) {
            columns.labels[c] = ParamLabel{};
            columns.labels[c].text = (analogues ? "a" : "v") + std::to_string(c);
            columns.channels[c] = -1;
        }
    };
    source.resultsPerIteration = [](const CComputeModel& m) { return m.modelId == 1 ? 4 : 1; };
    SerialExportLayout layout;
    LayOutSerialExport(source, layout);
    // H's parameter label stands after the four leading labels of its kind, S's after three.
    EXPECT_EQ(layout.text,
              "Serial Analysis Results\t\t\t\tFilter\tx>0\n"
              "\t\t\t\t\tH\t\t\tS\t\tP\t\n"
              "No.\tTrait\tMarker\tAllele\tFreq.\tLH\tv6\ta1\tLH\tv5\tLH\t\n"
              "1\tT1\tM1\tG\t0.250000\t\t\t0.500000\t-5.000000\t1.500000\t-7.000000\t\n"
              "\tT1\tM1 & M2\tA1\t0.500000\t-10.000000\t0.100000\t\t\t\t\t\n"
              "\tT1\tM1 & M2\tA2\t0.500000\t-11.000000\t0.200000\t\t\t\t\t\n"
              "\tT1\tM1 & M2\tA4\t0.500000\t-13.000000\t0.400000\t\t\t\t\t\n"
              "3\tT1\tM2\t\t\t\t\t0.500000\t\t\t\t\n"
              "\tT1\tM2 & M1\tB1\t0.500000\t-20.000000\t0.600000\t\t\t\t\t\n");
    EXPECT_EQ(layout.lastRow, 9);
    EXPECT_EQ(layout.lastColumn, 11);
    ASSERT_EQ(layout.groups.size(), 3u);
    EXPECT_EQ(layout.groups[0].firstColumn, 6);
    EXPECT_EQ(layout.groups[2].firstColumn, 11);
    // Every line has as many cells as the header row.
    size_t begin = layout.text.find("No.");
    for (size_t end = layout.text.find('\n', begin); end != std::string::npos; begin = end + 1, end = layout.text.find('\n', begin))
        EXPECT_EQ(std::count(layout.text.begin() + static_cast<std::ptrdiff_t>(begin), layout.text.begin() + static_cast<std::ptrdiff_t>(end), '\t'), 11)
            << layout.text.substr(begin, end - begin);
}

}  // namespace
}  // namespace orv
