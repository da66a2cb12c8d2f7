// Serial/Run and Serial/Cancel through the Qt host offscreen: the worker's counters and
// messages reach the run panel and the message boxes through the event loop; Cancel stops
// a run of the real library; a view that goes away cancels and joins its run.
#include <QLineEdit>
#include <QWidget>
#include <memory>

#include "framework/core/msgbox.h"
#include "simul/ui/serialruncommands.h"
#include "simul/ui/simulrundlg.h"
#include "tests/common/qt_app.h"
#include "tests/simul/serialrun_fixture.h"

namespace {

using namespace orv;
using namespace serial_test;

class SerialRunProtocolWindow : public SerialFixture {
protected:
    void SetUp() override {
        orv_test::EnsureQtApp();
        SerialFixture::SetUp();
        boxes = std::make_unique<MessageBoxRecorder>();
        view = std::make_unique<QWidget>();
        panel = new CSimulRunDlg(view.get());
        panel->CreateAsChild(view.get(), true);
        AddSegregationModel(doc, "Segr");
        commands = std::make_unique<CSerialRunCommands>(doc, view.get(), panel);
        commands->Host().onRepaint = [this] { ++repaints; };
    }
    void TearDown() override {
        commands.reset();
        view.reset();
        boxes.reset();
        SerialFixture::TearDown();
    }
    void Iterations(int n) {
        panel->findChild<QLineEdit*>(QString::number(CSimulRunDlg::IDC_ITERS_ADDED))->setText(QString::number(n));
    }
    std::string Text(int id) const {
        return panel->findChild<QLineEdit*>(QString::number(id))->text().toStdString();
    }
    std::unique_ptr<MessageBoxRecorder> boxes;
    std::unique_ptr<QWidget> view;
    CSimulRunDlg* panel = nullptr;
    std::unique_ptr<CSerialRunCommands> commands;
    int repaints = 0;
};

TEST_F(SerialRunProtocolWindow, RunThroughTheEventLoop) {
    EXPECT_TRUE(commands->OnUpdateSerialRun());
    Iterations(3);
    ASSERT_TRUE(commands->OnSerialRun());
    EXPECT_TRUE(commands->IsRunning());
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !commands->IsRunning(); }, 60000));
    EXPECT_EQ(doc.seance.nIterations, 3);
    EXPECT_EQ(Text(CSimulRunDlg::IDC_ITERS_TOTAL), "3");
    EXPECT_EQ(Text(CSimulRunDlg::IDC_ITERS_ADDED), "0");
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{kMsgSimulationFinished});
    EXPECT_GT(repaints, 0);
    // Every stored result comes from the library: a finite log-likelihood.
    for (const auto& it : doc.seance.iterations) {
        ASSERT_EQ(it->results.size(), 1u);
        EXPECT_LT(it->results[0]->lnL, 0.0);
        EXPECT_GT(it->results[0]->lnL, -1e17);
    }
}

TEST_F(SerialRunProtocolWindow, CancelAndClose) {
    Iterations(1000);
    ASSERT_TRUE(commands->OnSerialRun());
    ASSERT_TRUE(orv_test::PumpUntil([&] { return doc.seance.nIterations >= 1; }, 60000));
    commands->OnSerialCancel();
    ASSERT_TRUE(orv_test::PumpUntil([&] { return !commands->IsRunning(); }, 60000));
    EXPECT_EQ(boxes->Texts(), std::vector<std::string>{kMsgSimulationStopped});
    EXPECT_LT(doc.seance.nIterations, 1000);
    EXPECT_EQ(g_bSimulRunning.load(), 0);

    // A view closing during a run waits for its worker.
    boxes->Clear();
    Iterations(1000);
    ASSERT_TRUE(commands->OnSerialRun());
    commands.reset();
    EXPECT_EQ(g_bSimulRunning.load(), 0);
    EXPECT_EQ(doc.runningMark.load(), 0);
}

TEST_F(SerialRunProtocolWindow, NoModelsNoRun) {
    doc.computeModels.clear();
    EXPECT_FALSE(commands->OnUpdateSerialRun());
}

}  // namespace
