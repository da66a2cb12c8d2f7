// What a Simulation window says about a study's integrity: the "Add LH Ratio Test" dialog,
// opened by Serial/New/LH Ratio, notes when its free model does not start from its limited
// model; the run panel shows the replicates the analysis dropped.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include "res/resource.h"
#include "serial/ui/lhratiodlg.h"
#include "simul/ui/simulrundlg.h"
#include "simwindow_fixture.h"
#include "tests/common/modal_steps.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;

class SerialStudyIntegrityWindow : public SimWindowTest {};

// Chooses a list entry as the user does.
void Choose(QComboBox* c, const QString& text) {
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
    emit c->activated(i);
}

TEST_F(SerialStudyIntegrityWindow, LHRatioDialogNotesAFreeModelThatDoesNotStartFromTheLimitedOne) {
    // A and B as the window's fixture makes them; C starts from A and runs after it; D
    // names B as its start but runs before it (so it never gets B's result).
    CSimulView* view = OpenSimulation([](CSimulDoc& doc) {
        MakeSimulation(doc, 0);
        AddModel(doc, "D", 4, 0, {2})->initSource = 2;
        AddModel(doc, "C", 3, 0, {2})->initSource = 1;
        std::swap(doc.computeModels[1], doc.computeModels[2]);  // A, D, B, C
    });
    ASSERT_NE(view, nullptr);
    struct Case {
        const char* free;
        const char* limited;
        bool noted;
    };
    const Case cases[] = {
        {"C", "A", false},  // started from the limited model's result
        {"A", "B", true},   // the simulated analogues
        {"C", "B", true},   // started from another model
        {"D", "B", true},   // named, but the limited model runs after it
    };
    std::vector<std::pair<bool, std::string>> seen;
    auto steps = orv_test::OnNextModal("470", [&](QWidget* modal) {
        auto* dlg = dynamic_cast<CLHRatioTestDlg*>(modal);
        ASSERT_NE(dlg, nullptr);
        auto* freeList = dlg->findChild<QComboBox*>(QString::number(CLHRatioTestDlg::IDC_FREE_MODEL));
        auto* limitedList = dlg->findChild<QComboBox*>(QString::number(CLHRatioTestDlg::IDC_LIMITED_MODEL));
        auto* note = dlg->findChild<QLabel*>(QString::number(CLHRatioTestDlg::IDC_NEGATIVE_NOTE));
        ASSERT_NE(note, nullptr);
        for (const Case& c : cases) {
            Choose(freeList, c.free);
            Choose(limitedList, c.limited);
            seen.emplace_back(note->isVisible(), note->text().toStdString());
        }
        modal->findChild<QPushButton*>(QString::number(IDCANCEL))->click();
    });
    Run(view, r::ID_NEW_LH_RATIO);
    orv_apptest::Pump();
    ASSERT_EQ(steps->Done(), 1u);
    ASSERT_EQ(seen.size(), std::size(cases));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].free) + "/" + cases[i].limited);
        EXPECT_EQ(seen[i].first, cases[i].noted);
        EXPECT_EQ(seen[i].second,
                  "The free model does not start from the limited model's result: the LH ratio can then be negative.");
    }
}

TEST_F(SerialStudyIntegrityWindow, RunPanelShowsTheDroppedReplicates) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A study whose earlier run dropped three replicates (its file keeps the count).
    CSimulView* view = OpenSimulation([&](CSimulDoc& doc) {
        MakeSimulation(doc, 2);
        for (int i = 0; i < 3; ++i) doc.seance.CountDroppedReplicate();
        doc.SetPathName(dir.filePath("study.sim").toStdString());
    });
    ASSERT_NE(view, nullptr);
    CSimulRunDlg* panel = view->runPanel;
    ASSERT_NE(panel, nullptr);
    // Serial/Run with nothing to add shows the panel and its counters.
    panel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "0");
    Run(view, r::ID_SERIAL_RUN);
    orv_apptest::Pump();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->GetDlgItem(CSimulRunDlg::IDC_DROPPED)->isVisible());
    EXPECT_EQ(panel->GetControlText(CSimulRunDlg::IDC_DROPPED), "Replicates dropped: 3");
    // Cleared iterations take the count with them.
    m_boxes->Answer(IDOK);
    Run(view, r::ID_CLEAR_ITERATIONS);
    orv_apptest::Pump();
    EXPECT_EQ(DocOf(view)->seance.DroppedReplicates(), 0);
    EXPECT_FALSE(panel->GetDlgItem(CSimulRunDlg::IDC_DROPPED)->isVisible());
}

}  // namespace
