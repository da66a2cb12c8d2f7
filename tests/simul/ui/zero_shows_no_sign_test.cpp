// A zero shows no minus sign: in a Simulation's results (View/Model Parameters) and in the
// exchange text file of Serial/Export to Excel, an estimate that rounds to zero in six
// decimals (a recombination fraction of -0.0 or -1e-9 from the maximiser) is written
// "0.000000", never "-0.000000"; every other value keeps its text.
#include "archive/opentextfiles.h"
#include "framework/core/dc.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "res/resource.h"
#include "simwindow_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;

struct ZeroCase {
    double value;
    const char* text;  // as the results table draws it; the export writes it without the two blanks
};
const ZeroCase kCases[] = {
    {-0.0, "  0.000000"},       {-1e-9, "  0.000000"},       {-0.0000004, "  0.000000"},
    {0.0, "  0.000000"},        {1e-7, "  0.000000"},        {-0.5, "  -0.500000"},
    {-0.0000006, "  -0.000001"}, {0.25, "  0.250000"},       {-12.0, "  -12.000000"},
};

class ZeroShowsNoSign : public SimWindowTest {
protected:
    // One model of one estimate, one iteration per case; marked: the estimate's column for
    // the export.
    CSimulView* OpenCases(bool marked) {
        return OpenSimulation([marked](CSimulDoc& doc) {
            smptest::MakeTraitSample(doc);
            CComputeModel* model = AddModel(doc, "Linkage", 1, 0, {2});
            model->exportEstimate[1] = marked ? 1 : 0;
            for (const ZeroCase& c : kCases) {
                auto it = std::make_unique<CIteration>();
                auto result = std::make_unique<CResult>();
                result->modelId = 1;
                result->lnL = -100.0;
                result->SetValues({c.value});
                it->AddResult(std::move(result));
                doc.seance.AddIteration(std::move(it));
            }
        });
    }
};

TEST_F(ZeroShowsNoSign, InTheIterationsTable) {
    // The estimate is the table's third column.
    CSimulView* view = OpenCases(false);
    ASSERT_NE(view, nullptr);
    Run(view, r::ID_MODEL_PARAMETERS);
    ASSERT_EQ(view->displayMode, kSimShowIterations);

    CRecordingDC dc;
    view->DrawTables(&dc);
    std::vector<std::string> texts;
    for (const DcOp& op : dc.Ops())
        if (op.name == "TextOut") texts.push_back(op.text);
    // Each row: its number, the log-likelihood, the estimate.
    ASSERT_EQ(texts.size(), 3 * std::size(kCases));
    for (size_t i = 0; i < std::size(kCases); ++i) {
        EXPECT_EQ(texts[3 * i], "  " + std::to_string(i + 1));
        EXPECT_EQ(texts[3 * i + 1], "  -100.000000");
        EXPECT_EQ(texts[3 * i + 2], kCases[i].text) << kCases[i].value;
    }
}

TEST_F(ZeroShowsNoSign, InTheSerialExportText) {
    CSimulView* view = OpenCases(true);
    ASSERT_NE(view, nullptr);
    MessageBoxRecorder boxes;
    const std::vector<std::string> opened = ExportToExcel(view);
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_EQ(opened.size(), 1u);
    // The exchange text file that stays for the user: three header lines, then per
    // iteration its number and the estimate as "%f", each followed by a tab.
    const std::string text = orv_test::ReadFile(GetTempFolder() + "ex.txt");
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    ASSERT_EQ(lines.size(), 3 + std::size(kCases)) << text;
    for (size_t i = 0; i < std::size(kCases); ++i)
        EXPECT_EQ(lines[3 + i], std::to_string(i + 1) + "\t" + (kCases[i].text + 2) + "\t") << kCases[i].value;
}

}  // namespace
