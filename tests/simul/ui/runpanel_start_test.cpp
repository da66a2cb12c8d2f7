// A new Simulation's run panel shows the document's P-value threshold from the start, not
// an empty 0 until "Save Statistics Only" is ticked; a run started from it takes that value.
#include <QLineEdit>

#include "simul/ui/simulrundlg.h"
#include "simwindow_fixture.h"

namespace {

using namespace orv;
using namespace orv_simtest;

class RunPanelStart : public SimWindowTest {};

TEST_F(RunPanelStart, ANewSimulationShowsTheDefaultPValueThreshold) {
    CSimulView* view = OpenSimulation([](CSimulDoc& d) { MakeSimulation(d, 0); });
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->runPanel, nullptr);
    auto* threshold = qobject_cast<QLineEdit*>(view->runPanel->GetDlgItem(CSimulRunDlg::IDC_PVALUE));
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(threshold->text().toDouble(), 0.05);
    EXPECT_FLOAT_EQ(view->runPanel->RunValues().pValueThreshold, 0.05f);
}

}  // namespace
