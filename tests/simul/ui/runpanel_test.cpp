// The run panel offscreen: the up-down control's range with a larger number typed, the
// threshold following "Save Staistics Only", the mode locked once the analysis holds
// iterations, the counters of a run, and its picture.
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QWidget>
#include <memory>

#include "simul/ui/simulrundlg.h"
#include "tests/app/app_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv;

// Finds a panel control by its object name, the control id written as a decimal number; null when
// no child of type W has that name.
template <class W>
W* Item(QWidget* dlg, int id) {
    return dlg->findChild<W*>(QString::number(id));
}

// Each test gets a fresh run panel, created as a child of a shown 400x300 widget that owns it.
class RunPanel : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        parent = std::make_unique<QWidget>();
        parent->resize(400, 300);
        panel = new CSimulRunDlg(parent.get());
        panel->CreateAsChild(parent.get(), true);
        parent->show();
    }
    // The id must name a checkbox on the panel; the result is used without a check.
    void Click(int id) {
        Item<QCheckBox>(panel, id)->click();
    }
    // The sign of steps picks the direction and its size the number of single steps on the scroll
    // bar that serves as the up-down control.
    void Spin(int steps) {
        auto* bar = Item<QScrollBar>(panel, CSimulRunDlg::IDC_ITERS_SPIN);
        for (int i = 0; i < std::abs(steps); ++i) bar->triggerAction(steps > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
    }
    std::string Text(int id) const { return Item<QLineEdit>(panel, id)->text().toStdString(); }
    void TearDown() override {
        // Resetting the parent deletes the panel with it, so panel must not be deleted on its own;
        // this happens before the base fixture's teardown.
        parent.reset();
        AppTest::TearDown();
    }
    std::unique_ptr<QWidget> parent;
    CSimulRunDlg* panel = nullptr;
};

TEST_F(RunPanel, UpDownRangeAndTypedValues) {
    auto* edit = Item<QLineEdit>(panel, CSimulRunDlg::IDC_ITERS_ADDED);
    ASSERT_NE(edit, nullptr);
    // From 0, two steps up give 2; five steps down stop at 0, so 0 is the lower end.
    Spin(2);
    EXPECT_EQ(Text(CSimulRunDlg::IDC_ITERS_ADDED), "2");
    Spin(-5);
    EXPECT_EQ(Text(CSimulRunDlg::IDC_ITERS_ADDED), "0");
    // 999 plus three steps stops at 1000, the upper end of the spin range.
    edit->setText("999");
    Spin(3);
    EXPECT_EQ(Text(CSimulRunDlg::IDC_ITERS_ADDED), "1000");
    // A larger number typed is kept as it is.
    edit->setText("1500");
    // RunValues reads the typed text, so values above the spin range reach the run.
    EXPECT_EQ(panel->RunValues().itersAdded, 1500);
    EXPECT_FALSE(Item<QCheckBox>(panel, CSimulRunDlg::IDC_WITHOUT_MAX)->isVisible());
    EXPECT_TRUE(Item<QLineEdit>(panel, CSimulRunDlg::IDC_ITERS_TOTAL)->isReadOnly());
}

TEST_F(RunPanel, ThresholdFollowsStatisticsOnly) {
    auto* threshold = Item<QLineEdit>(panel, CSimulRunDlg::IDC_PVALUE);
    // The threshold is disabled until "Save Statistics Only" is ticked.
    EXPECT_FALSE(threshold->isEnabled());
    Click(CSimulRunDlg::IDC_SAVE_STATS_ONLY);
    EXPECT_TRUE(threshold->isEnabled());
    EXPECT_FALSE(threshold->isReadOnly());
    threshold->setText("0.01");
    const SerialRunPanel v = panel->RunValues();
    EXPECT_EQ(v.saveStatsOnly, 1);
    EXPECT_FLOAT_EQ(v.pValueThreshold, 0.01f);
    Click(CSimulRunDlg::IDC_SAVE_STATS_ONLY);
    EXPECT_FALSE(threshold->isEnabled());
}

TEST_F(RunPanel, LockedOnceIterationsExist) {
    Click(CSimulRunDlg::IDC_SAVE_STATS_ONLY);
    SerialCounters c;
    c.itersAdded = 3;
    c.activeModel = 1;
    c.modelIters = 17;
    c.itersTotal = 12;
    c.running = true;
    // Counters of a running run with iterations lock the mode: the checkbox is disabled and the
    // threshold read-only.
    panel->ShowCounters(c);
    EXPECT_EQ(Text(CSimulRunDlg::IDC_ITERS_ADDED), "3");
    EXPECT_EQ(Text(CSimulRunDlg::IDC_ACTIVE_MODEL), "1");
    EXPECT_EQ(Text(CSimulRunDlg::IDC_MODEL_ITERS), "17");
    EXPECT_EQ(Text(CSimulRunDlg::IDC_ITERS_TOTAL), "12");
    EXPECT_FALSE(Item<QCheckBox>(panel, CSimulRunDlg::IDC_SAVE_STATS_ONLY)->isEnabled());
    EXPECT_TRUE(Item<QLineEdit>(panel, CSimulRunDlg::IDC_PVALUE)->isReadOnly());
    // At the end of a run the mode is reloaded from the document.
    c.itersAdded = 0;
    // With reloadMode set, the checkbox and threshold are set from statisticsOnly and level.
    c.reloadMode = true;
    c.statisticsOnly = 0;
    c.level = 0.05f;
    c.running = false;
    panel->ShowCounters(c);
    EXPECT_EQ(Item<QCheckBox>(panel, CSimulRunDlg::IDC_SAVE_STATS_ONLY)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(Item<QLineEdit>(panel, CSimulRunDlg::IDC_PVALUE)->isEnabled());
    EXPECT_EQ(Text(CSimulRunDlg::IDC_PVALUE), "0.05");
}

TEST_F(RunPanel, Screenshot) {
    Item<QLineEdit>(panel, CSimulRunDlg::IDC_ITERS_ADDED)->setText("20");
    SerialCounters c;
    c.itersAdded = 20;
    c.activeModel = 1;
    c.modelIters = 35;
    c.itersTotal = 0;
    panel->ShowCounters(c);
    // The grab needs the panel shown, which SetUp does; the image goes to the artifact directory
    // given by ORV_TEST_ARTIFACT_DIR.
    const QImage image = panel->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/run_panel.png";
    ASSERT_TRUE(image.save(file));
    EXPECT_TRUE(QFile::exists(file));
}

}  // namespace
