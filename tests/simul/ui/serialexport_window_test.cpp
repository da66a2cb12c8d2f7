// Serial/Export to Excel in the Simulation window, on a .sim opened from its file: columns
// marked by clicks on the iterations table's header (estimates and simulated analogues) go
// into the workbook handed to the spreadsheet opener; in the correlation display the same
// command writes the partial-correlation matrix; a run on the document is refused. The
// workbooks are read back by hand (unzip plus XML).
#include "archive/opentextfiles.h"
#include "framework/core/msgbox.h"
#include "res/resource.h"
#include "simwindow_fixture.h"
#include "tests/common/xlsx_parts.h"

namespace {

using namespace orv_simtest;
namespace r = orv::res;
using orv_test::XlsxParts;

class ExportSerialWindow : public SimWindowTest {
protected:
    void SetUp() override {
        SimWindowTest::SetUp();
        previous = SetTextFilesOpener([this](const std::vector<std::string>& paths) {
            opened.push_back(paths.empty() ? std::string() : paths[0]);
            return true;
        });
    }
    void TearDown() override {
        SetTextFilesOpener(previous);
        SimWindowTest::TearDown();
    }
    void Click(CSimulView* view, int item) {
        HeaderNotify n;
        n.code = HDN_ITEMCLICK;
        n.item = item;
        view->OnHeaderNotify(n, true);
    }
    std::vector<std::string> opened;
    TextFilesOpener previous;
};

TEST_F(ExportSerialWindow, MarkedColumnsThenTheCorrelationMatrix) {
    const std::string path = m_dir.filePath("study.sim").toStdString();
    {
        CSimulDoc doc;
        MakeSimulation(doc, 3);
        // Three positions of a fixed structure: 1 and 0 spouses, 2 and 0 parent and offspring.
        doc.pedigreeMode = CSimulDoc::kFixedStructure;
        doc.nPositions = 3;
        doc.corrSums.assign(3, std::vector<float>(3, 0.0f));
        doc.corrSums[0][1] = 0.3f;  // sum over the 3 iterations: mean 0.1
        doc.relationCodes = {{1}, {2, 0}};
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    auto* doc = dynamic_cast<CSimulDoc*>(m_app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    orv_apptest::Pump();
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(Enabled(view, r::ID_SERIAL_EXPORT_EXCEL));
    CComputeModel* a = doc->computeModels[0].get();

    // Model A: its LH and its second parameter; then, among the analogues, the LH's.
    Run(view, r::ID_MODEL_PARAMETERS);
    ASSERT_EQ(doc->activeModel, a);
    Click(view, 1);
    Click(view, 3);
    EXPECT_EQ(a->exportEstimate[0], 1);
    EXPECT_EQ(a->exportEstimate[2], 1);
    Run(view, r::ID_SIMUL_ANALOG);
    Click(view, 1);
    EXPECT_EQ(a->exportAnalog[0], 1);
    EXPECT_EQ(a->exportAnalog[1], 0);
    // The header's marks come back from the same flags when the columns are laid out again.
    view->SetModelColumns(a);
    EXPECT_EQ(view->columns.titles[1].pressed, 1);
    EXPECT_EQ(view->columns.titles[2].pressed, 0);

    MessageBoxRecorder boxes;
    Run(view, r::ID_SERIAL_EXPORT_EXCEL);
    EXPECT_TRUE(boxes.Texts().empty());
    ASSERT_EQ(opened.size(), 1u);
    {
        XlsxParts x(opened[0]);
        ASSERT_TRUE(x.ok);
        EXPECT_EQ(x.SheetNames()[0], "study.sim");
        EXPECT_EQ(x.Text(1, "B2"), "A");
        EXPECT_EQ(x.Text(1, "B3"), "LH");
        EXPECT_EQ(x.Text(1, "C3"), "\xCE\xBC" "2");
        EXPECT_EQ(x.Text(1, "D3"), "LHSA");
        // Iteration 1: LH -100, second value 2, LH analogue -99.
        EXPECT_EQ(x.Text(1, "B4"), "-100");
        EXPECT_EQ(x.Text(1, "C4"), "2");
        EXPECT_EQ(x.Text(1, "D4"), "-99");
        EXPECT_EQ(x.Text(1, "A6"), "3");
        EXPECT_EQ(XlsxParts::Cell(x.Sheet(1), "E3"), "");
    }
    // The view's own presentation is untouched.
    EXPECT_EQ(view->analogue, 1);
    EXPECT_EQ(view->displayMode, kSimShowIterations);

    // The correlation display: the matrix instead.
    Run(view, r::ID_CORRELATIONS);
    Run(view, r::ID_SERIAL_EXPORT_EXCEL);
    ASSERT_EQ(opened.size(), 2u);
    {
        XlsxParts x(opened[1]);
        ASSERT_TRUE(x.ok);
        EXPECT_EQ(x.Text(1, "B1"), "Partial Correlations");
        EXPECT_EQ(x.Text(1, "C3"), "0.1");
        EXPECT_NE(x.Fill(1, "C3").find("lightDown"), std::string::npos);  // spouses
        EXPECT_NE(x.Fill(1, "D3").find("FFCCFFCC"), std::string::npos);  // parent and offspring
        EXPECT_NE(x.Fill(1, "D4").find("patternType=\"none\""), std::string::npos);
    }

    // A run on the document: refused, nothing opened.
    doc->runningMark = 1;
    Run(view, r::ID_SERIAL_EXPORT_EXCEL);
    Run(view, r::ID_MODEL_PARAMETERS);
    Run(view, r::ID_SERIAL_EXPORT_EXCEL);
    doc->runningMark = 0;
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Serial analysis is in progress !!", "Serial analysis is in progress !!"}));
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(ExportSerialWindow, TdtModelMarksItsParametersNotAnLH) {
    const std::string path = m_dir.filePath("tdt.sim").toStdString();
    {
        CSimulDoc doc;
        MakeSimulation(doc, 2);
        doc.computeModels[1]->kind = 3;
        ASSERT_TRUE(doc.OnSaveDocument(path));
    }
    auto* doc = dynamic_cast<CSimulDoc*>(m_app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    orv_apptest::Pump();
    auto* view = dynamic_cast<CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    CComputeModel* b = doc->computeModels[1].get();
    doc->activeModel = b;
    Run(view, r::ID_MODEL_PARAMETERS);
    ASSERT_EQ(doc->activeModel, b);
    Click(view, 1);  // no log-likelihood to mark
    EXPECT_EQ(b->exportEstimate[0], 0);
    Click(view, 2);  // its first parameter
    EXPECT_EQ(b->exportEstimate[1], 1);
    EXPECT_EQ(b->exportEstimate[0], 0);

    // Without a fixed pedigree structure the correlation display has no matrix: its export
    // does nothing, says nothing.
    doc->nPositions = 3;
    Run(view, r::ID_CORRELATIONS);
    MessageBoxRecorder boxes;
    Run(view, r::ID_SERIAL_EXPORT_EXCEL);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
