// A study in its Simulation window for Serial/Run Set: the example's pedigrees under a model
// of one gene with no residual correlations, simulated once, with a segregation model; saved
// as study.sim in the test's folder and opened through the program. The set varies the
// sibling correlation through the view's command and its dialog.
#pragma once
#include <QDir>
#include <QMdiArea>
#include <string>

#include "framework/ui/mdi.h"
#include "framework/ui/multidoctemplate.h"
#include "res/resource.h"
#include "simul/runset.h"
#include "simul/traitmodel.h"
#include "simul/ui/simulrundlg.h"
#include "simul/ui/simulsetdlg.h"
#include "tests/simul/serialrun_fixture.h"
#include "tests/simul/ui/simwindow_fixture.h"

namespace orv_simtest {

// The parameter the set varies: the sibling correlation.
inline constexpr int kRunSetSiblingCor = 2;

// The study written to path; false when it could not be made.
inline bool WriteStudy(const std::string& path) {
    CSimulDoc doc;
    CVesku1Doc smp;
    if (!smp.OnOpenDocument(serial_test::ExamplePath())) return false;
    doc.AdoptSample(smp);
    TraitModelSettings s;
    s.geneLocus[0] = 0;
    s.herit[0] = 0.5;
    s.freqIndex[0] = 2;
    CrtSrand(4242);
    if (RunTraitModel(doc, s) != 1) return false;
    serial_test::AddSegregationModel(doc, "Segr");
    return doc.OnSaveDocument(path);
}

// The Run Set dialog, when it comes, varies the sibling correlation from initial to final by
// step and is closed with OK.
inline void AnswerRunSetDialog(std::string initial, std::string final, std::string step) {
    SetModalRunner<CSimulSetDlg>([=](CSimulSetDlg& dlg) -> int {
        if (!dlg.Create(nullptr, false)) return IDCANCEL;
        dlg.SetCurSel(CSimulSetDlg::IDC_PARAMETER, kRunSetSiblingCor);
        dlg.SendCommand(CSimulSetDlg::IDC_PARAMETER, CBN_SELCHANGE);
        dlg.SetControlText(CSimulSetDlg::IDC_INITIAL, initial);
        dlg.SetControlText(CSimulSetDlg::IDC_FINAL, final);
        dlg.SetControlText(CSimulSetDlg::IDC_STEP, step);
        dlg.OnOK();
        return dlg.result();
    });
}

class RunSetWindowTest : public SimWindowTest {
protected:
    static constexpr int kSiblingCor = kRunSetSiblingCor;

    // The document of path opened, and its window made the active one.
    CDocument* OpenInFront(const std::string& path) {
        CDocument* doc = m_app->OpenDocumentFile(path);
        orv_apptest::Pump();
        EXPECT_NE(doc, nullptr) << path;
        if (doc != nullptr) Activate(doc);
        return doc;
    }
    void Activate(CDocument* doc) {
        const std::vector<CMDIChildWnd*> frames = FramesOfDocument(doc);
        ASSERT_FALSE(frames.empty());
        Frame()->MdiArea()->setActiveSubWindow(frames.front());
        orv_apptest::Pump();
        ASSERT_EQ(Frame()->GetActiveDocument(), doc);
    }

    CSimulView* OpenStudy() {
        path = QDir(m_dir.path()).filePath("study.sim").toStdString();
        if (!WriteStudy(path)) return nullptr;
        auto* doc = dynamic_cast<CSimulDoc*>(m_app->GetDocManager().OpenDocumentFile(path));
        orv_apptest::Pump();
        return doc != nullptr ? dynamic_cast<CSimulView*>(doc->m_pView) : nullptr;
    }

    // The sibling correlations from initial to final by step, one iteration a value, through
    // the view's command and the dialog; returns when the set has ended.
    void RunSet(CSimulView* view, const char* initial, const char* final, const char* step) {
        view->runPanel->SetControlText(CSimulRunDlg::IDC_ITERS_ADDED, "1");
        ASSERT_TRUE(Enabled(view, res::ID_SERIAL_RUN_SET));
        AnswerRunSetDialog(initial, final, step);
        m_boxes->Clear();
        Run(view, res::ID_SERIAL_RUN_SET);
        ASSERT_TRUE(orv_test::PumpUntil([] { return g_bSimulRunning.load() == 0; }, 600000));
        orv_apptest::Pump();
    }

    // The study's file, study.sim in the test's folder.
    std::string path;
};

}  // namespace orv_simtest
