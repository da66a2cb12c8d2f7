// After a run set the document writes to the last value's file, so the window must name that
// file as after Save As: its title, its entry in the Window menu and the recent-file list.
// Otherwise the user goes on with Serial/Run under the old title, the iterations and the
// autosaves go to the value's file, and reopening the named file shows none of them.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "framework/core/recentfiles.h"
#include "simul/serialrun.h"
#include "tests/simul/ui/runset_fixture.h"

namespace {

using namespace orv;
using namespace orv_simtest;

struct SetCase {
    const char* name;
    const char* initial;
    const char* final;
    const char* step;
    // The file of the last value run, which holds the document from then on.
    const char* file;
};
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class TitleNamesTheSavedFile : public RunSetWindowTest, public ::testing::WithParamInterface<SetCase> {
protected:
    // The Window menu's entries, as the menu shows them.
    std::vector<std::string> WindowEntries() {
        std::vector<std::string> out;
        QMenu* window = Frame()->FindPopup("&Window");
        if (window == nullptr) return out;
        emit window->aboutToShow();
        for (QAction* a : window->actions())
            if (!a->isSeparator() && a->text().startsWith("&") && a->text().size() > 1 && a->text().at(1).isDigit())
                out.push_back(a->text().toStdString());
        return out;
    }

    // Serial/Run of n iterations from the menu, until its end.
    void SerialRun(CSimulView* view, int n) {
        view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, std::to_string(n));
        m_boxes->Clear();
        QAction* run = Frame()->FindCommandAction(res::ID_SERIAL_RUN);
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(run->isEnabled());
        run->trigger();
        ASSERT_TRUE(WaitForSerialRunEnd(*m_boxes));
        orv_apptest::Pump();
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgSimulationFinished});
    }
};

// A set stopped at a value the pedigrees cannot carry, or run to its end, then two more
// iterations: everything that names the document names the file that holds them, and that
// file, reopened from the recent-file list, shows them.
TEST_P(TitleNamesTheSavedFile, AfterARunSetTheWindowAndTheRecentFilesNameTheFileOfTheIterations) {
    const SetCase& c = GetParam();
    CSimulView* view = OpenStudy();
    ASSERT_NE(view, nullptr);
    CSimulDoc* doc = view->GetSimulDoc();
    CMDIChildWnd* frame = view->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->windowTitle().toStdString(), "study.sim");

    RunSet(view, c.initial, c.final, c.step);
    const std::string file = (std::filesystem::path(path).parent_path() / c.file).string();
    ASSERT_EQ(doc->GetPathName(), file);
    // The window names the file at once, before any further run.
    EXPECT_EQ(frame->windowTitle().toStdString(), c.file);

    frame->MDIActivate();
    orv_apptest::Pump();
    ASSERT_EQ(Frame()->GetActiveDocument(), doc);
    SerialRun(view, 2);
    ASSERT_EQ(doc->GetPathName(), file);
    EXPECT_EQ(doc->seance.nIterations, 3);

    EXPECT_EQ(frame->windowTitle().toStdString(), c.file);
    // The Window menu lists the window by the file (the program's first sample is listed too).
    int named = 0;
    for (const std::string& entry : WindowEntries()) {
        EXPECT_EQ(entry.find("study.sim"), std::string::npos) << entry;
        if (entry.size() > 3 && entry.substr(3) == c.file) ++named;
    }
    EXPECT_EQ(named, 1);
    const CRecentFileList* recent = m_app->GetRecentFileList();
    ASSERT_NE(recent, nullptr);
    ASSERT_GT(recent->GetSize(), 0);
    EXPECT_EQ((*recent)[0], file);

    // Closed, then opened again from the first entry of the recent-file list: the window of
    // the named file, with the set's iteration and the two of Serial/Run.
    EXPECT_FALSE(doc->IsModified());
    const QPointer<CMDIChildWnd> closing(frame);
    frame->close();
    orv_apptest::Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closing.isNull() || closing->IsDestroying());
    m_boxes->Clear();
    EXPECT_TRUE(Frame()->OnCommand(res::ID_FILE_MRU_FILE1));
    orv_apptest::Pump();
    EXPECT_TRUE(m_boxes->Texts().empty());
    auto* reopened = dynamic_cast<CSimulDoc*>(Frame()->GetActiveDocument());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetPathName(), file);
    EXPECT_EQ(reopened->seance.nIterations, 3);
    EXPECT_EQ(reopened->seance.iterations.size(), 3u);
    ASSERT_NE(Frame()->MDIGetActive(), nullptr);
    EXPECT_EQ(Frame()->MDIGetActive()->windowTitle().toStdString(), c.file);
}

INSTANTIATE_TEST_SUITE_P(RunSets, TitleNamesTheSavedFile,
                         ::testing::Values(
                             // 0.2 runs; 0.4 is refused (sibships of four and more), so the
                             // set stops with 0.2's file.
                             SetCase{"StoppedAtAnImpossibleValue", "0.2", "0.5", "0.2", "study_P2_200.sim"},
                             // 0 and 0.1 run; 0.2 is the final value, not run.
                             SetCase{"RunToItsEnd", "0", "0.2", "0.1", "study_P2_100.sim"}),
                         [](const ::testing::TestParamInfo<SetCase>& info) { return std::string(info.param.name); });

}  // namespace
