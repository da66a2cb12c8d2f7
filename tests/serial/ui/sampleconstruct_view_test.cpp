// The sample window's pedigree commands with their dialogs played by the test:
// Serial/Pedigrees/Construct (drawn pedigrees, or an open sample's copied) and the pedigree
// browser (command 32827), with the browser's picture.
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <cstdlib>

#include "app/vesku1view.h"
#include "framework/ui/modalrunner.h"
#include "res/resource.h"
#include "sample/obind.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/pedigree_picture.h"
#include "serial/ui/pedigreecanvaswidget.h"
#include "serial/ui/pedigreestructdlg.h"
#include "serial/ui/samplepedigreedlg.h"
#include "tests/app/app_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
using namespace orv;

// The path passed to OnOpenDocument comes from orv_test::ExampleCopy for example.smp.
std::string ExampleSmp() { return orv_test::ExampleCopy("example.smp"); }

// Opens the example into a separate document, then has the target document adopt it. ASSERT_TRUE
// returns from this void function on a failed open, so the target is left untouched and the test
// fails.
void LoadExample(CVesku1Doc& doc) {
    CVesku1Doc smp;
    ASSERT_TRUE(smp.OnOpenDocument(ExampleSmp()));
    doc.AdoptSample(smp);
}

class SampleConstructView : public StartedAppTest {
protected:
    // Sends CN_UPDATE_COMMAND_UI for the id through the target's command routing and reads back
    // what the update handler set in m_bEnabled, as a menu would before it is drawn.
    static bool Enabled(CCmdTarget* target, uint32_t id) {
        CCmdUI ui(id);
        target->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled;
    }
    // Sends the command itself with no extra data, as a menu click would.
    static void Run(CCmdTarget* target, uint32_t id) { target->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
};

TEST_F(SampleConstructView, ConstructIsEnabledOnlyWithoutIndividuals) {
    CVesku1View* full = OpenSample(LoadExample);
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(Enabled(full, res::ID_PEDIGREES_CONSTRUCT));
    int opened = 0;
    // Counts every opening of the construct dialog. The runner accepts with IDOK, so a dialog that
    // did open would go on to build pedigrees.
    SetModalRunner<CPedigreeStructDlg>([&](CPedigreeStructDlg&) -> int {
        ++opened;
        return IDOK;
    });
    Run(full, res::ID_PEDIGREES_CONSTRUCT);  // even when sent, a sample with individuals is kept
    EXPECT_EQ(opened, 0);
    // A loader that does nothing leaves the sample with no individuals.
    CVesku1View* empty = OpenSample([](CVesku1Doc&) {});
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(Enabled(empty, res::ID_PEDIGREES_CONSTRUCT));
}

TEST_F(SampleConstructView, ConstructFromDrawnPedigrees) {
    CVesku1View* view = OpenSample([](CVesku1Doc&) {});
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // Drives the dialog in place of a user: create it, switch to construct mode, ask for 3
    // pedigrees of the drawn shape, add them, then accept.
    SetModalRunner<CPedigreeStructDlg>([](CPedigreeStructDlg& dlg) -> int {
        dlg.Create(nullptr, false);
        dlg.OnConstructMode();  // father, mother and their son
        dlg.SetDlgItemText(CPedigreeStructDlg::IDC_INDEX, "3");
        dlg.OnAdd();
        return IDOK;
    });
    Run(view, res::ID_PEDIGREES_CONSTRUCT);
    // Three pedigrees of father, mother and son give 3 × 3 = 9 individuals and three sample
    // entries, the last coded "3".
    ASSERT_EQ(doc->m_nIndividuals, 9);
    ASSERT_EQ(doc->sampleList.size(), 3u);
    EXPECT_EQ(doc->sampleList[2]->GetCode(), "3");
    const CWorkArrays& w = *doc->Work_Array;
    EXPECT_EQ(w.m_nError, 0);
    // A leading 3, then the boundary rows 0, 3, 6 and 9 of the three three-person pedigrees.
    EXPECT_EQ(w.ins, (std::vector<int32_t>{3, 0, 3, 6, 9}));
    for (const auto& ind : doc->indList) EXPECT_EQ(ind->GetProband(), 2);
    // Each pedigree's father and mother are founders: 2 × 3 = 6.
    EXPECT_EQ(doc->CountFounders(), 6);
    EXPECT_EQ(doc->m_bStatisticsComputed, 1);
    EXPECT_TRUE(doc->IsModified());
    // The sample now has individuals, so the rule checked in the first test disables the command
    // again.
    EXPECT_FALSE(Enabled(view, res::ID_PEDIGREES_CONSTRUCT));
}

TEST_F(SampleConstructView, ConstructFromAnOpenSampleKeepsItsProbandCodes) {
    CVesku1View* source = OpenSample(LoadExample);
    ASSERT_NE(source, nullptr);
    CVesku1Doc* src = source->GetDocument();
    CVesku1View* view = OpenSample([](CVesku1Doc&) {});
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // Both samples are open, so the dialog must start with the other document as its source.
    // Accepting without edits copies that sample.
    SetModalRunner<CPedigreeStructDlg>([&](CPedigreeStructDlg& dlg) -> int {
        dlg.Create(nullptr, false);
        EXPECT_EQ(dlg.m_nMode, 0);  // an open sample is offered: import mode
        EXPECT_EQ(dlg.m_pSource, src);
        return IDOK;
    });
    Run(view, res::ID_PEDIGREES_CONSTRUCT);
    ASSERT_EQ(doc->m_nIndividuals, src->m_nIndividuals);
    // Individuals are compared pairwise by position; the index is streamed so a failure names the
    // row.
    for (size_t i = 0; i < doc->indList.size(); ++i)
        EXPECT_EQ(doc->indList[i]->GetProband(), src->indList[i]->GetProband()) << i;
    EXPECT_EQ(doc->Work_Array->ncv, src->Work_Array->ncv);
    EXPECT_EQ(doc->Work_Array->ins, src->Work_Array->ins);
    EXPECT_EQ(doc->Work_Array->mmm, src->Work_Array->mmm);
    EXPECT_EQ(doc->m_bStatisticsComputed, 1);
}

TEST_F(SampleConstructView, BrowserShowsTheCurrentRowsPedigreeClampsAndScrolls) {
    CVesku1View* view = OpenSample(LoadExample);
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    const CWorkArrays& w = *doc->Work_Array;
    // The browser takes its starting pedigree from the selected row. Here that is the row after
    // the first row of pedigree 5.
    view->m_nSelectedRow = w.ins[6] + 1;  // a row of pedigree 5
    int opened = 0;
    SetModalRunner<CSamplePedigreeDlg>([&](CSamplePedigreeDlg& dlg) -> int {
        ++opened;
        dlg.Create(nullptr, true);
        dlg.resize(520, 470);
        // Processes pending events so the resized dialog has laid out and drawn its canvas before
        // it is read.
        Pump();
        EXPECT_EQ(dlg.m_nIndex, 5);
        EXPECT_EQ(dlg.GetDlgItemText(CPedigreeStructDlg::IDC_INDEX), "5");
        // The shown picture is the sample window's own replay of that pedigree.
        CPedigreeCanvas expected;
        ValueLabels labels;
        // Builds the reference picture from the same document and pedigree index, with no extra
        // input and empty value labels.
        PreparePedigreePicture(expected, *doc, 5, nullptr, labels);
        EXPECT_EQ(dlg.Canvas().memberCount, expected.memberCount);
        EXPECT_EQ(dlg.Canvas().familyCount, expected.familyCount);
        EXPECT_EQ(dlg.Canvas().members[0].name, expected.members[0].name);
        // A viewer: one sample "A", no editing and no OK or Cancel.
        auto* combo = dlg.findChild<QComboBox*>(QString::number(CPedigreeStructDlg::IDC_SAMPLES));
        EXPECT_NE(combo, nullptr);
        if (combo != nullptr) {
            EXPECT_EQ(combo->count(), 1);
            EXPECT_EQ(combo->itemText(0), "A");
        }
        for (int id : std::vector<int>{1152, 1153, 1146, 1155, 1156, 1157, 1158, 1159, 1086, 1149, 1150, IDOK, IDCANCEL})
            EXPECT_FALSE(dlg.IsShown(id)) << id;
        EXPECT_TRUE(dlg.IsShown(CPedigreeStructDlg::IDC_INDEX));
        // The marked pedigree is the index plus one: 5 marks 6. The view scrolls to ins[6], the
        // first row the test used for pedigree 5.
        EXPECT_EQ(view->m_nMarkedPedigree, 6);
        EXPECT_EQ(view->GetScrollPos(SB_VERT), w.ins[6]);

        // Every change of the index shows and scrolls; past the last it is clamped.
        dlg.findChild<QLineEdit*>(QString::number(CPedigreeStructDlg::IDC_INDEX))->setText("2");
        EXPECT_EQ(dlg.m_nIndex, 2);
        // Index 2 marks pedigree 3 and scrolls to ins[3].
        EXPECT_EQ(view->m_nMarkedPedigree, 3);
        EXPECT_EQ(view->GetScrollPos(SB_VERT), w.ins[3]);
        dlg.findChild<QLineEdit*>(QString::number(CPedigreeStructDlg::IDC_INDEX))->setText("99");
        // 99 is past the last pedigree, so it is clamped to 39 and written back into the field; 39
        // marks 40.
        EXPECT_EQ(dlg.m_nIndex, 39);
        EXPECT_EQ(dlg.GetDlgItemText(CPedigreeStructDlg::IDC_INDEX), "39");
        EXPECT_EQ(view->m_nMarkedPedigree, 40);

        dlg.findChild<QLineEdit*>(QString::number(CPedigreeStructDlg::IDC_INDEX))->setText("12");
        Pump();
        // A screenshot of the dialog after index 12 is drawn; saving must succeed into the test
        // artifact folder.
        const QImage image = dlg.grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/pedigree_browser.png"));
        dlg.close();
        return IDCANCEL;
    });
    Run(view, res::ID_SAMPLE_PEDIGREES);
    // The browser opened exactly once for the one command.
    EXPECT_EQ(opened, 1);
    // The example still has its 324 individuals after browsing.
    EXPECT_EQ(doc->m_nIndividuals, 324);  // browsing changes nothing
    EXPECT_FALSE(doc->IsModified());
}

}  // namespace
