// A marker set on the bundled marker example, offscreen, through the program: the sample
// opened, Analysis/Serial Analysis making a marker set of it, the map imported through the
// import engine into the set, the set saved as a .set file, both closed, the .set file
// opened again and its source sample found again by its path.
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

#include "app/markersetview.h"
#include "app/marsettree.h"
#include "app/vesku1app.h"
#include "framework/core/msgbox.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/multidoctemplate.h"
#include "res/resource.h"
#include "sample/import_assignment.h"
#include "sample/import_reader.h"
#include "sample/traitchar.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/ui/iterationstatdlg.h"
#include "simul/markersetdoc.h"
#include "tests/common/test_files.h"
#include "tests/simul/ui/markerset_example.h"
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
    const std::string samplePath = orv_test::ExampleCopy("markers.smp");
    auto* sample = dynamic_cast<CVesku1Doc*>(m_app->OpenDocumentFile(samplePath));
    ASSERT_NE(sample, nullptr);
    orv_apptest::Pump();

    // Analysis/Serial Analysis on the active sample: no pedigree structure is asked for.
    int structureDialogs = 0;
    SetModalRunner<CPedigreeStructDlg>([&](CPedigreeStructDlg&) {
        ++structureDialogs;
        return IDCANCEL;
    });
    ASSERT_TRUE(Enabled(m_app.get(), res::ID_SERIAL_ANALYSIS));
    Run(m_app.get(), res::ID_SERIAL_ANALYSIS);
    orv_apptest::Pump();
    EXPECT_EQ(structureDialogs, 0);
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
    EXPECT_EQ(set->pedigreeMode, CSimulDoc::kNoStructure);
    // Its traits are the run's working copies: the standardised trait, the first two
    // markers and their haplotypes; the source's own traits stay in the source.
    std::vector<std::string> traits;
    for (const auto& t : set->traitList) traits.push_back(t->m_strName);
    EXPECT_EQ(traits, (std::vector<std::string>{"Trait", "Marker1", "Marker2", "Haplotype"}));
    {
        const TraitChar* copy = set->GetTrait(set->FindTraitKey("Trait"));
        const TraitChar* zscore = sample->GetTrait(set->traitEntries[0]->m_nCode);
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(zscore, nullptr);
        EXPECT_EQ(zscore->m_strName, "Zscore");
        for (int32_t i = 0; i < sample->m_nIndividuals; ++i)
            ASSERT_EQ(set->pxmas[static_cast<size_t>(copy->m_nSlot)][i], sample->pxmas[static_cast<size_t>(zscore->m_nSlot)][i]) << i;
        const TraitChar* marker1 = set->GetTrait(set->FindTraitKey("Marker1"));
        const TraitChar* first = sample->GetTrait(set->markerList[0]->m_nCode);
        ASSERT_NE(marker1, nullptr);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->m_strName, set->markerList[0]->m_strName);
        for (int32_t i = 0; i < sample->m_nIndividuals; ++i)
            ASSERT_EQ(set->ptextmas[static_cast<size_t>(marker1->m_nSlot)][i], sample->ptextmas[static_cast<size_t>(first->m_nSlot)][i]) << i;
    }
    // The tree lists what the set runs through.
    auto* tree = dynamic_cast<CMarSetTree*>(TreeOf(dynamic_cast<CMarkerSetView*>(set->m_pView)));
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(tree->model.Find(set->markerList[19].get()), nullptr);
    ASSERT_NE(tree->model.Find(set->traitEntries[0].get()), nullptr);

    // The map, read by the import engine in positions mode, handed to the set.
    m_boxes->Clear();
    ASSERT_EQ(ImportExampleMap(*set), 0);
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
    // The relink finds and opens the source by its path; the set's sample part was built
    // from it, so it fits without a question.
    m_boxes->Clear();
    EXPECT_EQ(again->RelinkSample(), 0);
    EXPECT_TRUE(m_boxes->Texts().empty());
    ASSERT_NE(again->sourceSample, nullptr);
    EXPECT_EQ(again->sourceSample->GetPathName(), sourcePath);

    // View/Statistics: the trait and marker report in the statistics dialog. Every marker
    // has its line with its chromosome and position (two decimals), in the imported order.
    auto* view = dynamic_cast<CMarkerSetView*>(again->m_pView);
    ASSERT_NE(view, nullptr);
    std::string report, title;
    bool computeShown = true;
    SetModalRunner<CIterationStatDlg>([&](CIterationStatDlg& dlg) {
        EXPECT_TRUE(dlg.Create(nullptr, false));
        report = dlg.text;
        title = dlg.windowTitle().toStdString();
        computeShown = dlg.IsShown(CIterationStatDlg::IDC_COMPUTE);
        return IDCANCEL;
    });
    Run(view, res::ID_VIEW_STATISTICS);
    EXPECT_EQ(title, "Trait Statistics");
    EXPECT_FALSE(computeShown);
    std::vector<std::string> lines;
    for (size_t at = 0; at < report.size();) {
        const size_t end = report.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(report.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 2u + 3u + 2u + 20u);
    EXPECT_EQ(lines[0], "Real Traits");
    auto startsWith = [](const std::string& line, const std::string& head) { return line.rfind(head, 0) == 0; };
    EXPECT_TRUE(startsWith(lines[2], "Zscore\tAll\t")) << lines[2];
    EXPECT_TRUE(startsWith(lines[3], "    \tMale\t")) << lines[3];
    EXPECT_TRUE(startsWith(lines[4], "    \tFemale\t")) << lines[4];
    EXPECT_EQ(lines[5], "Diallelic Markers");
    const char* const positions[] = {"2.50", "4.00", "5.50", "7.00"};
    for (size_t k = 0; k < 20; ++k) {
        const std::string& line = lines[7 + k];
        // The typed individuals, counted here from the source's genotype column.
        const TraitChar* marker = again->sourceSample->GetTrait(again->markerList[k]->m_nCode);
        ASSERT_NE(marker, nullptr);
        int typed = 0;
        for (int32_t i = 0; i < again->sourceSample->m_nIndividuals; ++i)
            typed += again->sourceSample->ptextmas[static_cast<size_t>(marker->m_nSlot)][i] > 0 ? 1 : 0;
        EXPECT_TRUE(startsWith(line, names[k] + "\t" + std::to_string(typed) + "\t")) << line;
        const std::string chromosome = k < 10 ? "1" : "2";
        const std::string tail = "\t" + chromosome + "\t";
        EXPECT_NE(line.find(tail), std::string::npos) << line;
        if (k < 4) EXPECT_EQ(line.substr(line.size() - 6), "\t" + std::string(positions[k]) + "\t") << line;
    }
}

// The run of the set: a variance-component model added from its window by Serial/Add, then
// Serial/Run to the end (one iteration per marker of the map's order, the panel without its
// mode controls), the table pictured; saved, both closed, the set reopened: it relinks its
// source and holds the same table.
TEST_F(MarkerSetEndToEnd, SerialRunToTheEndAndReopenedWithItsTable) {
    CVesku1Doc* sample = nullptr;
    CMarkerSetDoc* set = OpenExampleMarkerSet(*m_app, &sample);
    ASSERT_NE(set, nullptr);
    const std::string samplePath = sample->GetPathName();
    auto* view = dynamic_cast<CMarkerSetView*>(set->m_pView);
    ASSERT_EQ(ImportExampleMap(*set), 0);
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
    ASSERT_TRUE(WaitForSerialRunEnd(*m_boxes));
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
    ASSERT_GE(set->FindTraitKey("Marker1"), 0);
    for (const auto& it : set->seance.iterations) {
        EXPECT_LT(it->results[0]->lnL, 5000.0);
        EXPECT_FALSE(it->results[0]->label.empty());
    }
    // The marker is the model's covariate: its slope (slot 13) is estimated at every marker,
    // and the marker that carries the example's effect (about 0.3 per copy by least squares)
    // stands out.
    int slope = -1;
    for (int32_t k = 0; k < model.nMap; ++k)
        if (model.paramMap[k] == 13) slope = k;
    ASSERT_GE(slope, 0);
    double largest = 0.0;
    for (const auto& it : set->seance.iterations) {
        const double beta = it->results[0]->values.at(static_cast<size_t>(slope));
        EXPECT_GT(std::abs(beta), 2e-7);
        largest = std::max(largest, beta);
    }
    RecordProperty("largest_slope", std::to_string(largest));
    EXPECT_GT(largest, 0.15);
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
