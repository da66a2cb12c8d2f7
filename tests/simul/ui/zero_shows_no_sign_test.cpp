// A zero shows no minus sign: in a Simulation's results (View/Model Parameters), an
// estimate that rounds to zero in the table's six decimals (a recombination fraction of
// -0.0 or -1e-9 from the maximiser) is drawn as "0.000000", never "-0.000000"; every other
// value keeps its text.
#include "framework/core/dc.h"
#include "res/resource.h"
#include "simwindow_fixture.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;

struct ZeroCase {
    double value;
    const char* text;  // as the results table draws it
};
const ZeroCase kCases[] = {
    {-0.0, "  0.000000"},       {-1e-9, "  0.000000"},       {-0.0000004, "  0.000000"},
    {0.0, "  0.000000"},        {1e-7, "  0.000000"},        {-0.5, "  -0.500000"},
    {-0.0000006, "  -0.000001"}, {0.25, "  0.250000"},       {-12.0, "  -12.000000"},
};

class ZeroShowsNoSign : public SimWindowTest {};

TEST_F(ZeroShowsNoSign, InTheIterationsTable) {
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) {
        smptest::MakeTraitSample(doc);
        // One model of one estimate (the table's third column), one iteration per case.
        AddModel(doc, "Linkage", 1, 0, {2});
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

}  // namespace
