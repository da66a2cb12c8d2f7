// A document that a run works on stays open whichever way the user tries to close it: its
// Sample/Close, its window's close box, closing the main window, Quit, and opening its own
// file again. A Simulation study refuses with "Simulation in progress !", the source sample
// of a marker-set run with "Serial analysis is in progress !!", a sample with a model
// maximising with "Maximization is in progress !!", the main window as its own rule says;
// the run goes on. Once the run has ended, each route closes.
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "framework/ui/filedialogs.h"
#include "framework/ui/mdichild.h"
#include "models/ui/marsegchild.h"
#include "simul/markersetdoc.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"
#include "simul/ui/simulrundlg.h"
#include "app/simulview.h"
#include "app/markersetview.h"
#include "tests/app/segr_fixture.h"
#include "tests/common/qt_app.h"
#include "tests/simul/serialrun_fixture.h"
#include "tests/simul/ui/markerset_example.h"
#include "tests/simul/ui/simwindow_fixture.h"

namespace {

using namespace orv;
using orv_apptest::Pump;
using orv_simtest::WaitForSerialRunEnd;

constexpr const char* kSimulationRunning = "Simulation in progress !";
constexpr const char* kSerialRunning = "Serial analysis is in progress !!";
constexpr const char* kMaximizing = "Maximization is in progress !!";
constexpr const char* kTitleCaption = "vesku1";  // an empty caption shows the program's title
constexpr const char* kOrvCaption = "ORV";

class RunningDocumentRefusesEveryClose : public orv_apptest::SegrTest {
protected:
    void TearDown() override {
        // A run still going is stopped before the windows go.
        if (g_bSimulRunning.load() != 0) {
            for (CDocument* d : OpenDocuments())
                if (auto* sim = dynamic_cast<CSimulDoc*>(d); sim != nullptr && sim->runningMark.load() != 0)
                    if (CMDIChildWnd* f = FrameOf(sim)) {
                        f->MDIActivate();
                        Frame()->OnCommand(res::ID_SERIAL_CANCEL);
                    }
            orv_test::PumpUntil([] { return g_bSimulRunning.load() == 0; }, 60000);
        }
        orv_apptest::SegrTest::TearDown();
    }

    std::vector<CDocument*> OpenDocuments() const { return m_app->GetDocManager().GetOpenDocuments(); }
    bool IsOpen(const CDocument* doc) const {
        for (CDocument* d : OpenDocuments())
            if (d == doc) return true;
        return false;
    }
    static CMDIChildWnd* FrameOf(CDocument* doc) {
        const auto frames = FramesOfDocument(doc);
        return frames.empty() ? nullptr : frames.front();
    }

    struct Refusal {
        std::string text;
        std::string caption;
    };

    // Every close route on doc, each answered by one refusal box; the document, its window
    // and (checked by running()) its run stay.
    void ExpectEveryCloseRefused(CDocument* doc, const Refusal& own, const std::function<bool()>& running) {
        QPointer<CMDIChildWnd> frame = FrameOf(doc);
        ASSERT_FALSE(frame.isNull());
        const Refusal mainWindow{kMaximizing, kOrvCaption};
        ScriptedFileDialogs files;
        struct Route {
            const char* what;
            std::function<void()> act;
            Refusal expected;
        };
        const std::vector<Route> routes = {
            {"Sample/Close", [&] { Frame()->OnCommand(res::ID_FILE_CLOSE); }, own},
            {"the window's close box", [&] { frame->close(); }, own},
            {"the main window's close box", [&] { Frame()->close(); }, mainWindow},
            {"Sample/Exit", [&] { Frame()->OnCommand(res::ID_APP_EXIT); }, mainWindow},
        };
        for (const Route& r : routes) {
            SCOPED_TRACE(r.what);
            frame->MDIActivate();
            ASSERT_EQ(Frame()->GetActiveDocument(), doc);
            m_boxes->Clear();
            r.act();
            const auto boxes = m_boxes->Boxes();
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, r.expected.text);
            EXPECT_EQ(boxes[0].caption, r.expected.caption);
            EXPECT_TRUE(IsOpen(doc));
            ASSERT_FALSE(frame.isNull());
            EXPECT_FALSE(frame->IsDestroying());
            EXPECT_TRUE(Frame()->isVisible());
            EXPECT_TRUE(running());
        }
        // Opening its own file again brings the same document to the front, untouched.
        m_boxes->Clear();
        files.Answer(doc->GetPathName());
        Frame()->OnCommand(res::ID_FILE_OPEN);
        EXPECT_EQ(Frame()->GetActiveDocument(), doc);
        EXPECT_TRUE(m_boxes->Boxes().empty());
        EXPECT_TRUE(IsOpen(doc));
        EXPECT_TRUE(running());
    }

    // Sample/Close on doc's window with its "Save changes" question answered No.
    void CloseThroughTheMenu(CDocument* doc) {
        CMDIChildWnd* frame = FrameOf(doc);
        ASSERT_NE(frame, nullptr);
        frame->MDIActivate();
        m_boxes->Clear();
        m_boxes->Answer(IDNO);
        Frame()->OnCommand(res::ID_FILE_CLOSE);
        Pump();
        for (const std::string& t : m_boxes->Texts()) EXPECT_EQ(t.rfind("Save changes to ", 0), 0u) << t;
    }

    // Waits for the serial run's end message.
    bool WaitForSerialEnd() {
        return WaitForSerialRunEnd(*m_boxes);
    }

    // A Simulation study on the example's pedigrees: a trait model of one strong gene, a
    // segregation model, saved under a path (a run needs one), shown in its window.
    CSimulDoc* OpenStudy() {
        CMultiDocTemplate* tmpl = m_app->GetDocTemplate(1);
        auto* doc = dynamic_cast<CSimulDoc*>(tmpl->NewDocument());
        if (doc == nullptr) return nullptr;
        CVesku1Doc sample;
        if (!sample.OnOpenDocument(ExamplePath())) return nullptr;
        doc->AdoptSample(sample);
        TraitModelSettings s;
        s.geneLocus[0] = 0;
        s.herit[0] = 0.9;
        s.freqIndex[0] = 2;
        if (RunTraitModel(*doc, s) != 1) return nullptr;
        serial_test::AddSegregationModel(*doc, "Segr");
        const std::string path = m_dir.filePath("study.sim").toStdString();
        if (!doc->OnSaveDocument(path)) return nullptr;
        doc->SetPathName(path);
        CMDIChildWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
        if (frame == nullptr) return nullptr;
        tmpl->InitialUpdateFrame(frame, doc, true);
        Pump();
        return doc;
    }
};

TEST_F(RunningDocumentRefusesEveryClose, ASimulationStudy) {
    CSimulDoc* doc = OpenStudy();
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->runPanel, nullptr);
    FrameOf(doc)->MDIActivate();
    // Serial/Run from the menu, more iterations than the test waits for.
    view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "100000");
    m_boxes->Clear();
    ASSERT_TRUE(Frame()->OnCommand(res::ID_SERIAL_RUN));
    ASSERT_EQ(doc->runningMark.load(), 1);

    ExpectEveryCloseRefused(doc, {kSimulationRunning, kTitleCaption}, [doc] {
        return doc->runningMark.load() == 1 && g_bSimulRunning.load() == 1;
    });
    // The study goes on: iterations keep coming.
    ASSERT_TRUE(orv_test::PumpUntil([doc] { return doc->seance.nIterations >= 2; }, 120000));
    EXPECT_EQ(doc->runningMark.load(), 1);

    // Serial/Cancel ends it; then Sample/Close closes the study.
    m_boxes->Clear();
    FrameOf(doc)->MDIActivate();
    Frame()->OnCommand(res::ID_SERIAL_CANCEL);
    ASSERT_TRUE(WaitForSerialEnd());
    CloseThroughTheMenu(doc);
    EXPECT_FALSE(IsOpen(doc));
}

TEST_F(RunningDocumentRefusesEveryClose, AMarkerSetRunAndItsSourceSample) {
    CVesku1Doc* sample = nullptr;
    CMarkerSetDoc* set = orv_simtest::OpenExampleMarkerSet(*m_app, &sample);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(sample, nullptr);
    auto* view = dynamic_cast<CMarkerSetView*>(set->m_pView);
    ASSERT_NE(view, nullptr);
    const std::string setPath = m_dir.filePath("scan.set").toStdString();
    ASSERT_TRUE(set->OnSaveDocument(setPath));
    set->SetPathName(setPath);
    // A variance-component model added from its window on the set's sample.
    view->OnCmdMsg(res::ID_VC_UNIVARIATE, CN_COMMAND, nullptr, nullptr);
    Pump();
    auto* host = dynamic_cast<CMarSegChild*>(set->childWindows.back());
    ASSERT_NE(host, nullptr);
    host->OnCmdMsg(res::ID_SERIAL_ADD_ANALYSIS, CN_COMMAND, nullptr, nullptr);
    Pump();
    ASSERT_EQ(set->computeModels.size(), 1u);

    FrameOf(set)->MDIActivate();
    m_boxes->Clear();
    ASSERT_TRUE(Frame()->OnCommand(res::ID_SERIAL_RUN));
    ASSERT_EQ(set->runningMark.load(), 1);
    ASSERT_EQ(sample->m_bSerialRunning.load(), 1);
    const auto running = [set, sample] {
        return set->runningMark.load() == 1 && sample->m_bSerialRunning.load() == 1 && g_bSimulRunning.load() == 1;
    };
    {
        SCOPED_TRACE("the set");
        ExpectEveryCloseRefused(set, {kSimulationRunning, kTitleCaption}, running);
    }
    {
        SCOPED_TRACE("its source sample");
        ExpectEveryCloseRefused(sample, {kSerialRunning, kOrvCaption}, running);
    }

    ASSERT_TRUE(WaitForSerialEnd());
    EXPECT_EQ(sample->m_bSerialRunning.load(), 0);
    EXPECT_GT(set->seance.nIterations, 0);
    // After the run, the sample's window closes by its close box, the set by Sample/Close.
    QPointer<CMDIChildWnd> sampleFrame = FrameOf(sample);
    ASSERT_FALSE(sampleFrame.isNull());
    sample->SetModifiedFlag(false);
    m_boxes->Clear();
    sampleFrame->close();
    Pump();
    EXPECT_TRUE(m_boxes->Boxes().empty());
    EXPECT_FALSE(IsOpen(sample));
    CloseThroughTheMenu(set);
    EXPECT_FALSE(IsOpen(set));
}

TEST_F(RunningDocumentRefusesEveryClose, ASampleWithAModelMaximising) {
    CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    m_boxes->Clear();
    // Run clicked on the shown window, as a user starts the maximisation.
    auto* run = w->Dialog()->findChild<QPushButton*>(QString::number(segr_ids::kRun));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isVisible());
    ASSERT_TRUE(run->isEnabled());
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_EQ(doc->m_bMaximizing.load(), 1);
    // Until its end reaches this thread the run is working.
    ExpectEveryCloseRefused(doc, {kMaximizing, kOrvCaption}, [doc] { return doc->m_bMaximizing.load() == 1; });

    m_boxes->Clear();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(doc->m_bMaximizing.load(), 0);
    // After the run, closing the main window closes the sample.
    doc->SetModifiedFlag(false);
    m_boxes->Clear();
    Frame()->close();
    Pump();
    EXPECT_TRUE(m_boxes->Boxes().empty()) << m_boxes->Texts().front();
    EXPECT_FALSE(IsOpen(doc));
    EXPECT_FALSE(Frame()->isVisible());
}

}  // namespace
