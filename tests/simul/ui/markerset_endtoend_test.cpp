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

}  // namespace
