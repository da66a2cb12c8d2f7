// A Simulation window on a small document made by the test: the trait sample of the sample
// tests (three pedigrees, 13 individuals), two analysis models "A" (kind 0, values from
// slots 2, 3, 4, 8 and 28) and "B", and iterations whose results the test chooses.
#pragma once
#include <QImage>
#include <QTreeWidget>

#include "app/sampleheader.h"
#include "archive/opentextfiles.h"
#include "app/simulframe.h"
#include "app/simultree.h"
#include "app/simulview.h"
#include "framework/ui/mdi.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/services.h"
#include "optim/runprotocol.h"
#include "res/resource.h"
#include "serial/records.h"
#include "simul/serialrun.h"
#include "simul/simuldoc.h"
#include "tests/simul/simdoc_fixture.h"
#include "tests/app/app_fixture.h"
#include "tests/sample/smp_fixture.h"

namespace orv_simtest {

using namespace orv;

// Iteration i: model 1's log-likelihood -100 - i and values i + 0.5, 2, 3, 4, 5; model 2's
// -90 - i and one value.
inline void AddIterations(CSimulDoc& doc, int count) {
    for (int i = 0; i < count; ++i) {
        auto it = std::make_unique<CIteration>();
        auto a = std::make_unique<CResult>();
        a->modelId = 1;
        a->lnL = -100.0 - i;
        a->auxValue = -99.0 - i;
        a->SetValues({i + 0.5, 2.0, 3.0, 4.0, 5.0});
        it->AddResult(std::move(a));
        auto b = std::make_unique<CResult>();
        b->modelId = 2;
        b->lnL = -90.0 - i;
        b->SetValues({7.0});
        it->AddResult(std::move(b));
        it->stat.transmitProb = 0.5;
        doc.seance.AddIteration(std::move(it));
    }
}

// Pumps the events until a serial run has shown its closing box (finished or stopped) and
// given back the run token; false when either does not come within the waits.
inline bool WaitForSerialRunEnd(const MessageBoxRecorder& boxes) {
    const bool ended = orv_test::PumpUntil(
        [&] {
            for (const std::string& t : boxes.Texts())
                if (t == kMsgSimulationFinished || t == kMsgSimulationStopped) return true;
            return false;
        },
        600000);
    return ended && orv_test::PumpUntil([] { return g_bSimulRunning.load() == 0; }, 60000);
}

inline void MakeSimulation(CSimulDoc& doc, int iterations) {
    smptest::MakeTraitSample(doc);
    AddModel(doc, "A", 1, 0, {2, 3, 4, 8, 28});
    AddModel(doc, "B", 2, 0, {2});
    AddIterations(doc, iterations);
}

class SimWindowTest : public orv_apptest::StartedAppTest {
protected:
    // A Simulation window whose document fill() prepares before its first display.
    CSimulView* OpenSimulation(const std::function<void(CSimulDoc&)>& fill, int width = 900, int height = 500) {
        CMultiDocTemplate* tmpl = m_app->GetDocTemplate(1);
        auto* doc = dynamic_cast<CSimulDoc*>(tmpl->NewDocument());
        if (doc == nullptr) return nullptr;
        doc->SetTitle("Simulation");
        fill(*doc);
        CMDIChildWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
        if (frame == nullptr) return nullptr;
        frame->resize(width, height);
        tmpl->InitialUpdateFrame(frame, doc, true);
        orv_apptest::Pump();
        return dynamic_cast<CSimulView*>(doc->m_pView);
    }
    static CSimulDoc* DocOf(CSimulView* v) { return v != nullptr ? v->GetSimulDoc() : nullptr; }
    static CSimulFrame* FrameOf(CSimulView* v) {
        return v != nullptr ? dynamic_cast<CSimulFrame*>(v->GetParentFrame()) : nullptr;
    }
    static CSimulTree* TreeOf(CSimulView* v) {
        CSimulFrame* f = FrameOf(v);
        return f != nullptr && f->splitter != nullptr ? dynamic_cast<CSimulTree*>(f->splitter->GetPane(0, 0)) : nullptr;
    }
    static bool Enabled(CCmdTarget* target, uint32_t id) {
        CCmdUI ui(id);
        target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled;
    }
    static void Run(CCmdTarget* target, uint32_t id) { target->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    // Serial/Export to Excel on target: the first file of each hand-over to the desktop's
    // spreadsheet program, which is not started.
    static std::vector<std::string> ExportToExcel(CCmdTarget* target) {
        std::vector<std::string> opened;
        const TextFilesOpener previous = SetTextFilesOpener([&opened](const std::vector<std::string>& paths) {
            opened.push_back(paths.empty() ? std::string() : paths[0]);
            return true;
        });
        Run(target, res::ID_SERIAL_EXPORT_EXCEL);
        SetTextFilesOpener(previous);
        return opened;
    }
    static void SaveShot(QWidget* w, const char* name) {
        const QImage image = w->grab().toImage();
        ASSERT_FALSE(image.isNull());
        ASSERT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + name));
    }
};

// A Simulation window test whose sample windows run models: their runs report their end to
// the window on this thread, and a run still going at the end is waited for.
class SimWindowModelRunTest : public SimWindowTest {
protected:
    void SetUp() override {
        SimWindowTest::SetUp();
        static QtUiDispatcher* dispatcher = new QtUiDispatcher();
        SetUiDispatcher(dispatcher);
    }
    void TearDown() override {
        orv_test::PumpUntil([] { return g_bOptimBusy.load() == 0; }, 20000);
        orv_apptest::Pump();
        SimWindowTest::TearDown();
        SetUiDispatcher(nullptr);
    }
    static void Activate(CView* pane) {
        CMDIChildWnd* frame = pane->GetParentFrame();
        frame->MDIActivate();
        frame->SetActiveView(pane);
    }
    // The command as the menu sends it (refused when its update handler disables it).
    bool Menu(CView* pane, uint32_t id) {
        Activate(pane);
        const bool ran = ExecuteCommand(Frame(), id);
        orv_apptest::Pump();
        return ran;
    }
};

}  // namespace orv_simtest
