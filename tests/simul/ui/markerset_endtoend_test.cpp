// A marker set on the bundled marker example, offscreen, through the program: the sample
// opened, Analysis/Serial Analysis making a marker set of it, the map imported through the
// import engine into the set, the set saved as a .set file, both closed, the .set file
// opened again and its source sample found again by its path.
#include <QTemporaryDir>

#include "app/markersetview.h"
#include "app/vesku1app.h"
#include "framework/core/msgbox.h"
#include "framework/ui/multidoctemplate.h"
#include "res/resource.h"
#include "sample/import_assignment.h"
#include "sample/import_reader.h"
#include "simul/markersetdoc.h"
#include "tests/common/test_files.h"
#include "tests/simul/ui/simwindow_fixture.h"
// The run of a set.
#include "models/ui/marsegchild.h"
#include "serial/analysismodels.h"
#include "serial/records.h"
#include "simul/serialrun.h"
#include "simul/ui/simulrundlg.h"
#include "tests/common/qt_app.h"

namespace {

using namespace orv;
using namespace orv_simtest;

class MarkerSetEndToEnd : public SimWindowTest {};

TEST_F(MarkerSetEndToEnd, SerialAnalysisMapImportSaveAndReopen) {
    const std::string samplePath = orv_test::SourcePath("examples/markers.smp");
    auto* sample = dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(samplePath));
    ASSERT_NE(sample, nullptr);
    orv_apptest::Pump();

    // Analysis/Serial Analysis on the active sample.
    ASSERT_TRUE(Enabled(m_app.get(), res::ID_SERIAL_ANALYSIS));
    Run(m_app.get(), res::ID_SERIAL_ANALYSIS);
    orv_apptest::Pump();
    const auto& sets = m_app->GetDocTemplate(2)->GetDocuments();
    ASSERT_EQ(sets.size(), 1u);
    auto* set = dynamic_cast<CMarkerSetDoc*>(sets[0]);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetTitle(), "Untitled");
    EXPECT_EQ(set->sourceSample, sample);
    EXPECT_EQ(set->sourcePath, sample->GetPathName());
    ASSERT_EQ(set->traitEntries.size(), 1u);
    EXPECT_EQ(set->traitEntries[0]->m_strName, "Zscore");
    ASSERT_EQ(set->markerList.size(), 20u);
    EXPECT_NE(dynamic_cast<CMarkerSetView*>(set->m_pView), nullptr);
    // Its sample part comes from the source, with no pedigree-structure question.
    EXPECT_EQ(set->m_nIndividuals, sample->m_nIndividuals);
    EXPECT_EQ(set->sampleList.size(), 40u);

    // The map, read by the import engine in positions mode, handed to the set.
    CImportSession session;
    session.keyMode = -1;
    session.markerMap = set;
    ASSERT_TRUE(BeginImport(*set, session, orv_test::SourcePath("examples/markers_map.txt")));
    CImportAssignment::Init(*set, session);
    CImportAssignment::SetFirstRow(session, 2);
    session.roles = {7, 8, 9};
    m_boxes->Clear();
    ASSERT_EQ(CImportAssignment::Run(*set, session), 0);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(set->markerList[0]->m_strName, "rs101");
    EXPECT_EQ(set->markerList[0]->m_strSecondName, "1");
    EXPECT_EQ(set->markerList[0]->m_dPosition, 2.5);
    EXPECT_EQ(set->markerList[19]->m_strName, "rs210");
    EXPECT_EQ(set->markerList[19]->m_strSecondName, "2");
    EXPECT_DOUBLE_EQ(set->markerList[19]->m_dPosition, 28.0);

    // Saved, both closed, the set opened again: it finds its source by the path.
    QTemporaryDir dir;
    const std::string setPath = dir.filePath("screen.set").toStdString();
    ASSERT_TRUE(set->OnSaveDocument(setPath));
    const std::vector<std::string> names = [&] {
        std::vector<std::string> out;
        for (const auto& m : set->markerList) out.push_back(m->m_strName);
        return out;
    }();
    const std::string sourcePath = sample->GetPathName();
    CloseDocument(set);
    CloseDocument(sample);
    orv_apptest::Pump();
    auto* again = dynamic_cast<CMarkerSetDoc*>(m_app->OpenDocumentFile(setPath));
    ASSERT_NE(again, nullptr);
    orv_apptest::Pump();
    ASSERT_EQ(again->markerList.size(), 20u);
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(again->markerList[i]->m_strName, names[i]);
    EXPECT_EQ(again->sourcePath, sourcePath);
    EXPECT_EQ(again->sourceSample, nullptr);
    // The relink finds and opens the source by its path. A set whose sample part was built
    // from the source fits it; one without a sample part is asked about its individuals.
    m_boxes->Clear();
    m_boxes->Answer(IDNO);
    const int32_t relinked = again->RelinkSample();
    ASSERT_NE(again->sourceSample, nullptr);
    EXPECT_EQ(again->sourceSample->GetPathName(), sourcePath);
    if (again->m_nIndividuals == again->sourceSample->m_nIndividuals) {
        EXPECT_EQ(relinked, 0);
        EXPECT_TRUE(m_boxes->Texts().empty());
    } else {
        EXPECT_EQ(relinked, 1);
        EXPECT_EQ(m_boxes->Texts(),
                  std::vector<std::string>{"Number of individuals in file " + sourcePath +
                                           " does not correspond to current serial analysis!!\r\nCan you find a "
                                           "different souce manually?"});
    }
}

// The run of the set: a variance-component model added from its window by Serial/Add, then
// Serial/Run to the end (one iteration per marker of the map's order, the panel without its
// mode controls), the table pictured; saved, both closed, the set reopened: it relinks its
// source and holds the same table.
TEST_F(MarkerSetEndToEnd, SerialRunToTheEndAndReopenedWithItsTable) {
    const std::string samplePath = orv_test::SourcePath("examples/markers.smp");
    auto* sample = dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(samplePath));
    ASSERT_NE(sample, nullptr);
    orv_apptest::Pump();
    Run(m_app.get(), res::ID_SERIAL_ANALYSIS);
    orv_apptest::Pump();
    ASSERT_EQ(m_app->GetDocTemplate(2)->GetDocuments().size(), 1u);
    auto* set = dynamic_cast<CMarkerSetDoc*>(m_app->GetDocTemplate(2)->GetDocuments()[0]);
    ASSERT_NE(set, nullptr);
    auto* view = dynamic_cast<CMarkerSetView*>(set->m_pView);
    ASSERT_NE(view, nullptr);

    CImportSession session;
    session.keyMode = -1;
    session.markerMap = set;
    ASSERT_TRUE(BeginImport(*set, session, orv_test::SourcePath("examples/markers_map.txt")));
    CImportAssignment::Init(*set, session);
    CImportAssignment::SetFirstRow(session, 2);
    session.roles = {7, 8, 9};
    ASSERT_EQ(CImportAssignment::Run(*set, session), 0);
    const size_t markers = set->markerList.size();
    const size_t traits = set->traitEntries.size();
    ASSERT_EQ(markers, 20u);
    ASSERT_EQ(traits, 1u);

    // A run needs a path.
    QTemporaryDir dir;
    const std::string setPath = dir.filePath("screen.set").toStdString();
    ASSERT_TRUE(set->OnSaveDocument(setPath));
    set->SetPathName(setPath);

    // Serial/Add from the variance-component window on the set's sample.
    const size_t windows = set->childWindows.size();
    Run(view, res::ID_VC_UNIVARIATE);
    orv_apptest::Pump();
    ASSERT_EQ(set->childWindows.size(), windows + 1);
    auto* host = dynamic_cast<CMarSegChild*>(set->childWindows.back());
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(Enabled(host, res::ID_SERIAL_ADD_ANALYSIS));
    Run(host, res::ID_SERIAL_ADD_ANALYSIS);
    orv_apptest::Pump();
    ASSERT_EQ(set->computeModels.size(), 1u);
    const CComputeModel& model = *set->computeModels[0];
    EXPECT_EQ(model.kind, kSerialVarianceComponents);

    // Serial/Run to the end.
    ASSERT_TRUE(Enabled(view, res::ID_SERIAL_RUN));
    m_boxes->Clear();
    Run(view, res::ID_SERIAL_RUN);
    ASSERT_NE(view->runPanel, nullptr);
    for (int id : {CSimulRunDlg::IDC_WITHOUT_MAX, CSimulRunDlg::IDC_SAVE_STATS_ONLY, CSimulRunDlg::IDC_PVALUE_LABEL,
                   CSimulRunDlg::IDC_PVALUE})
        EXPECT_FALSE(view->runPanel->IsShown(id)) << id;
    ASSERT_TRUE(orv_test::PumpUntil(
        [&] {
            for (const std::string& t : m_boxes->Texts())
                if (t == kMsgSimulationFinished || t == kMsgSimulationStopped) return true;
            return false;
        },
        600000));
    ASSERT_TRUE(orv_test::PumpUntil([] { return g_bSimulRunning.load() == 0; }, 60000));
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{kMsgSimulationFinished});
    EXPECT_EQ(sample->m_bSerialRunning.load(), 0);
    ASSERT_EQ(set->seance.nIterations, static_cast<int32_t>(markers * traits));
    std::vector<double> lnL;
    for (const auto& it : set->seance.iterations) {
        ASSERT_EQ(it->results.size(), 1u);
        lnL.push_back(it->results[0]->lnL);
    }
    // A set whose sample part holds the working marker fits each case: every result has a
    // log-likelihood and names its marker's minor allele.
    if (set->FindTraitKey("Marker1") >= 0)
        for (const auto& it : set->seance.iterations) {
            EXPECT_LT(it->results[0]->lnL, 5000.0);
            EXPECT_FALSE(it->results[0]->label.empty());
        }
    EXPECT_FALSE(Enabled(view, res::ID_IMPORT_POSITIONS));

    // The filled table.
    set->activeModel = set->computeModels[0].get();
    Run(view, res::ID_MODEL_PARAMETERS);
    orv_apptest::Pump();
    SaveShot(view->GetParentFrame(), "marker_set_run.png");

    // Saved, closed, reopened: the same table, the source found again.
    ASSERT_TRUE(set->OnSaveDocument(setPath));
    CloseDocument(set);
    CloseDocument(sample);
    orv_apptest::Pump();
    auto* again = dynamic_cast<CMarkerSetDoc*>(m_app->OpenDocumentFile(setPath));
    ASSERT_NE(again, nullptr);
    orv_apptest::Pump();
    ASSERT_EQ(again->seance.nIterations, static_cast<int32_t>(markers * traits));
    for (size_t i = 0; i < lnL.size(); ++i) EXPECT_EQ(again->seance.iterations[i]->results[0]->lnL, lnL[i]) << i;
    if (again->m_nIndividuals > 0) {
        m_boxes->Clear();
        EXPECT_EQ(again->RelinkSample(), 0);
        ASSERT_NE(again->sourceSample, nullptr);
        EXPECT_EQ(again->sourceSample->GetPathName(), samplePath);
    }
}

}  // namespace
