// The marker tools of the sample view, offscreen: Test Errors with its questions, table and
// picture, the trait selection dialog in its four modes, the factorisation dialog, their
// pictures, and a run on the bundled example sample.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/vesku1view.h"
#include "framework/core/cmdtarget.h"
#include "framework/core/runflags.h"
#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/print.h"
#include "res/resource.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "tests/app/sheet_fixture.h"
#include "traits/haplotypes.h"
#include "traits/ui/markerfactordlg.h"
#include "graphs/ui/curveformuladlg.h"
#include "traits/ui/traitselectdlg.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
using namespace orv::res;
using orv::CMarkerFactorDlg;
using orv::CTraitSelectDlg;
using orv::CVesku1Doc;
using orv::CVesku1View;
using orv::TraitChar;

// The command goes through the view's command routing as a menu click would; the return value,
// whether a handler took it, is ignored.
void Send(CVesku1View* view, uint32_t id) { view->OnCmdMsg(id, orv::CN_COMMAND, nullptr, nullptr); }
orv::CCmdUI Update(CVesku1View* view, uint32_t id) {
    orv::CCmdUI ui(id);
    // The EXPECT fails when no handler answers the update; the returned CCmdUI carries the enabled
    // and checked state.
    EXPECT_TRUE(view->OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
    return ui;
}
std::vector<std::string> Items(QListWidget* l) {
    // Texts in display order, so comparisons check the sorting as well.
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
    return out;
}
std::vector<std::string> Items(QComboBox* c) {
    // The combo's item texts in index order.
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
}
template <class W>
W* Control(QWidget* dlg, int id) {
    // Null when no child of type W has the id as its name, so a wrong type looks the same as a
    // missing id.
    return dlg->findChild<W*>(QString::number(id));
}
std::string ReadFile(const std::string& path) {
    // An empty string when the file cannot be opened, because the failed stream yields an empty
    // iterator range.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
void Shot(QWidget* w, const char* name) {
    // Shown and pumped before the grab so layout and painting are done; a failed save counts as a
    // failed EXPECT but does not stop the test.
    w->show();
    Pump();
    const QImage image = w->grab().toImage();
    EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + name));
}

// Runs the next dialog of class D built but hidden: play() does the user's part and ends it
// (or leaves it open, which ends as Cancel).
template <class D>
void OnDialog(std::function<void(D&)> play) {
    // The runner replaces the real modal run for class D. It builds the dialog hidden with Create,
    // lets play act as the user, and maps a result of 0, a dialog nobody ended, to IDCANCEL. The
    // runner stays registered until ClearModalRunners, so each test installs it right before the
    // Send that opens the dialog.
    orv::SetModalRunner<D>([play](D& dlg) {
        dlg.Create(nullptr, false);
        play(dlg);
        return dlg.result() == 0 ? static_cast<int>(orv::IDCANCEL) : dlg.result();
    });
}

class MarkerToolWindows : public SheetTest {
protected:
    void TearDown() override {
        // Runners are cleared first so no scripted dialog leaks into the next test; the kernel is
        // released before the base teardown.
        orv::ClearModalRunners();
        orv::ReleaseKernel();
        SheetTest::TearDown();
    }
    // The trait sample with a second marker "M2" of three alleles (everyone typed 1/2).
    CVesku1View* OpenWithTwoMarkers() {
        CVesku1View* view = OpenTraitSample();
        if (view == nullptr) return nullptr;
        CVesku1Doc* doc = view->GetDocument();
        // A marker trait with 3 alleles named M2; every individual then gets the code 2, and the
        // sheet is refreshed through UpdateAllViews so the open view shows the new column.
        TraitChar* m2 = doc->MakeMarkerTrait(3, "M2");
        for (int32_t i = 0; i < doc->m_nIndividuals; ++i) doc->ptextmas[static_cast<size_t>(m2->m_nSlot)][i] = 2;
        doc->UpdateAllViews(nullptr);
        return view;
    }
};

// ---------------------------------------------------------------------------------------
// Test Errors

class MendelErrorTest : public MarkerToolWindows {};

TEST_F(MendelErrorTest, QuestionsTableAndPictureFromTheView) {
    // The three box answers are queued in the order the boxes appear: OK to the count, Yes to the
    // table, Yes to the picture.
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    orv::ScriptedPrintService printer;
    // D1S1 in pedigree A: child 8 is a/a of a father 6 b/b (and child 4 a/a of a father 1 b/b);
    // the pruning meets the couple 6 x 4 first, which ends the pedigree's check.
    view->m_pLabelTrait = doc->GetTrait(4);
    std::string table, caption;
    uint32_t help = 0;
    // The runner for the equation window keeps the report text, caption and help context and
    // returns IDOK without showing the window.
    orv::SetModalRunner<orv::CCurveFormulaDlg>([&](orv::CCurveFormulaDlg& dlg) {
        // The equation window's report mode: the text as given, the report's help page.
        table = dlg.Text();
        caption = dlg.curve.name;
        help = dlg.HelpContext();
        return orv::IDOK;
    });
    m_boxes->Answer(orv::IDOK);
    m_boxes->Answer(orv::IDYES);
    m_boxes->Answer(orv::IDYES);
    Send(view, ID_TEST_ERRORS);
    // Exact texts and order of the three boxes prove that each question was asked once, in this
    // sequence.
    ASSERT_EQ(m_boxes->Texts(), (std::vector<std::string>{"There are errors in 1 pedigree !",
                                                         "Do you wont to view errors as a table ?",
                                                         "Do you wont to view errors graphically ?"}));
    EXPECT_EQ(caption, "Marker errors");
    EXPECT_EQ(help, 37u);
    // Rows are separated by CRLF and columns by tabs: the marker name, the conflict count, the
    // column heads, then the father, mother and offspring of the conflict with pedigree,
    // individual and genotype.
    EXPECT_EQ(table,
              "D1S1\r\nMendelian conflicts\t1\r\nRel\tPed\tInd\tGenotype\r\n"
              "Fath\tA\t6\tb/b\r\nMoth\tA\t4\ta/a\r\nOff\tA\t8\ta/a\r\n");
    // Yes to the picture: the pedigree list in a preview, the list kept for its printing.
    EXPECT_EQ(view->m_nPrintMode, 1);
    ASSERT_FALSE(printer.Jobs().empty());
    EXPECT_TRUE(printer.Jobs().back().preview);
    EXPECT_EQ(CVesku1View::ListedFamilies(), (std::vector<std::pair<int32_t, int32_t>>{{8, 6}}));
    EXPECT_EQ(view->findChild<QProgressBar*>(), nullptr);  // the bar went with the test
    // The check also writes its report to GenresPath.
    EXPECT_FALSE(ReadFile(orv::GenresPath()).empty());

    // A column Print of another trait replaces the list.
    view->m_pLabelTrait = doc->GetTrait(1);
    // A column Print on another trait replaces the listed entries with that trait's own.
    Send(view, ID_COLUMN_PRINT);
    EXPECT_EQ(CVesku1View::ListedFamilies(), (std::vector<std::pair<int32_t, int32_t>>{{3, 3}, {11, 11}}));

    // No and No: the count only, the list freed.
    m_boxes->Clear();
    view->m_pLabelTrait = doc->GetTrait(4);
    m_boxes->Answer(orv::IDOK);
    m_boxes->Answer(orv::IDNO);
    m_boxes->Answer(orv::IDNO);
    table.clear();
    Send(view, ID_TEST_ERRORS);
    EXPECT_EQ(m_boxes->Texts().size(), 3u);
    EXPECT_TRUE(table.empty());
    // With No to both questions, the print mode returns to 0 and the list is emptied.
    EXPECT_EQ(view->m_nPrintMode, 0);
    EXPECT_TRUE(CVesku1View::ListedFamilies().empty());
}

TEST_F(MendelErrorTest, RefusalsFromTheView) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // Trait 1 is not a marker, so the command raises no box at all.
    view->m_pLabelTrait = doc->GetTrait(1);  // not a marker: nothing happens
    Send(view, ID_TEST_ERRORS);
    EXPECT_TRUE(m_boxes->Texts().empty());
    view->m_pLabelTrait = doc->GetTrait(4);
    orv::g_bMaximizing = 1;
    Send(view, ID_TEST_ERRORS);
    // The flag is reset right after Send so that a failing EXPECT below cannot leave it set for
    // other tests.
    orv::g_bMaximizing = 0;
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Maximization is in progress !!"});
    // Refused during a maximisation, the command leaves Members null.
    EXPECT_EQ(orv::Members, nullptr);
}

// ---------------------------------------------------------------------------------------
// The trait selection dialog

class TraitSelect : public MarkerToolWindows {};

TEST_F(TraitSelect, EnableRules) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // Age, Height, Colour, D1S1, Plain: two integer, one text-coded, one marker.
    EXPECT_TRUE(Update(view, ID_ADD_TRAIT_MISSING_MEAN).m_bEnabled);
    EXPECT_TRUE(Update(view, ID_EDIT_TRAIT_LIST_SELECTED).m_bEnabled);
    EXPECT_TRUE(Update(view, ID_MARKER_FROM_ALLELES).m_bEnabled);
    EXPECT_TRUE(Update(view, ID_ADD_TRAIT_FACTORIZED).m_bEnabled);
    EXPECT_FALSE(Update(view, ID_HAPLOTYPE_RECOVER).m_bEnabled);
    // A second marker is what enables haplotype recovery here; with one marker it was off.
    doc->MakeMarkerTrait(2, "M2");
    EXPECT_TRUE(Update(view, ID_HAPLOTYPE_RECOVER).m_bEnabled);
    for (int i = 0; i < 5; ++i) doc->traitList.erase(doc->traitList.begin());
    // The column counters are reset along with the erased traits, so the enable checks see no
    // integer or real columns left.
    doc->m_nIntColumns = doc->m_nRealColumns = 0;
    // M2 alone.
    EXPECT_FALSE(Update(view, ID_ADD_TRAIT_MISSING_MEAN).m_bEnabled);
    EXPECT_FALSE(Update(view, ID_EDIT_TRAIT_LIST_SELECTED).m_bEnabled);
    EXPECT_FALSE(Update(view, ID_MARKER_FROM_ALLELES).m_bEnabled);
    EXPECT_FALSE(Update(view, ID_HAPLOTYPE_RECOVER).m_bEnabled);
    // With M2 alone only factorisation stays on, which needs just one marker.
    EXPECT_TRUE(Update(view, ID_ADD_TRAIT_FACTORIZED).m_bEnabled);
}

TEST_F(TraitSelect, CaptionsControlsAndListsPerMode) {
    CVesku1View* view = OpenWithTwoMarkers();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // Lower case "height" sorts between "D1S1" and "M2", which shows that the lists ignore case
    // when sorting.
    doc->GetTrait(2)->SetName("height");  // sorted as a sorted list box does, case aside
    // Traits 5 and 1 start in the right list of the text-output mode and are left out of its left
    // list.
    doc->selectedTraits = {5, 1};
    const struct {
        uint32_t command;
        const char* caption;
        const char* nameLabel;
        const char* listLabel;
        bool nameShown, haplotypeControls;
        std::vector<std::string> left, right;
    } cases[] = {
        {ID_ADD_TRAIT_MISSING_MEAN, "Missings Mean", "Trait name", "Mean of traits", true, false,
         {"Age", "height", "Plain"}, {}},
        {ID_EDIT_TRAIT_LIST_SELECTED, "Traits for text output", "Trait name", "Selected traits", false, false,
         {"Colour", "D1S1", "height", "M2"}, {"Age", "Plain"}},
        {ID_MARKER_FROM_ALLELES, "Columns for marker alleles", "Marker name", "Alleles", true, false,
         {"Age", "Colour", "Plain"}, {}},
        {ID_HAPLOTYPE_RECOVER, "Markers for haplotype", "Complex marker", "Markers", true, true, {"D1S1", "M2"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        bool ran = false;
        OnDialog<CTraitSelectDlg>([&](CTraitSelectDlg& dlg) {
            ran = true;
            EXPECT_EQ(dlg.windowTitle().toStdString(), c.caption);
            EXPECT_EQ(Control<QLabel>(&dlg, 1306)->text().toStdString(), c.nameLabel);
            EXPECT_EQ(Control<QLabel>(&dlg, 1307)->text().toStdString(), c.listLabel);
            // isHidden is tested because OnDialog creates the dialog without showing it.
            EXPECT_EQ(!Control<QLineEdit>(&dlg, 1034)->isHidden(), c.nameShown);
            if (c.nameShown) {
                // The name field opens with the proposed name "Trait7" in each mode that shows it.
                EXPECT_EQ(Control<QLineEdit>(&dlg, 1034)->text().toStdString(), "Trait7");
            }
            for (int id : {1132, 1133}) EXPECT_EQ(!Control<QPushButton>(&dlg, id)->isHidden(), c.haplotypeControls);
            EXPECT_EQ(!Control<QCheckBox>(&dlg, 1312)->isHidden(), c.haplotypeControls);
            EXPECT_EQ(Items(Control<QListWidget>(&dlg, 1142)), c.left);
            EXPECT_EQ(Items(Control<QListWidget>(&dlg, 1094)), c.right);
            if (!c.nameShown) {
                // The list label takes the name label's place; the lists start 2 pixels below it.
                QWidget* label = Control<QLabel>(&dlg, 1307);
                EXPECT_EQ(label->y(), Control<QLabel>(&dlg, 1306)->y());
                // The lists sit 3 pixels below the label's bottom row, because geometry().bottom()
                // is the last row inside the label.
                EXPECT_EQ(Control<QListWidget>(&dlg, 1142)->y(), label->geometry().bottom() + 3);
                EXPECT_EQ(Control<QListWidget>(&dlg, 1094)->y(), label->geometry().bottom() + 3);
            }
            // F1: the help page of the mode.
            orv::ClearHelpRequests();
            dlg.OnHelpInfo();
            ASSERT_EQ(orv::HelpRequests().size(), 1u);
            // The contexts are indexed in the order of the cases: missing mean, text output,
            // marker from alleles, haplotype recovery.
            const uint32_t contexts[] = {131569, 17, 19, 20};
            EXPECT_EQ(orv::HelpRequests()[0].context, contexts[c.command == ID_ADD_TRAIT_MISSING_MEAN     ? 0
                                                                : c.command == ID_EDIT_TRAIT_LIST_SELECTED ? 1
                                                                : c.command == ID_MARKER_FROM_ALLELES      ? 2
                                                                                                           : 3]);
            // Cancel ends the dialog, so the runner returns IDCANCEL and the command changes
            // nothing.
            dlg.SendCommand(orv::IDCANCEL);
        });
        // The runner just installed handles this command's dialog; ran proves that the dialog was
        // actually reached.
        Send(view, c.command);
        EXPECT_TRUE(ran);
    }
}

TEST_F(TraitSelect, MovingEntriesBetweenAndWithinTheLists) {
    CVesku1View* view = OpenWithTwoMarkers();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // A third marker gives the two-marker limit of haplotype recovery something to refuse.
    doc->MakeMarkerTrait(2, "M3");
    OnDialog<CTraitSelectDlg>([&](CTraitSelectDlg& dlg) {
        auto* left = Control<QListWidget>(&dlg, 1142);
        auto* right = Control<QListWidget>(&dlg, 1094);
        EXPECT_EQ(Items(left), (std::vector<std::string>{"D1S1", "M2", "M3"}));
        left->setCurrentRow(1);
        // Command 1127 moves the current left entry to the end of the right list.
        dlg.SendCommand(1127);  // ">" takes M2
        dlg.SendCommand(1127);  // nothing selected: the first, D1S1
        EXPECT_EQ(Items(right), (std::vector<std::string>{"M2", "D1S1"}));
        dlg.SendCommand(1127);  // a third
        // At the limit the box is shown and neither list changes.
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"There are already 2 Marker columns selected !"});
        EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
        EXPECT_EQ(Items(left), std::vector<std::string>{"M3"});
        EXPECT_EQ(Items(right), (std::vector<std::string>{"M2", "D1S1"}));
        // Up on the first and Dn on the last change nothing.
        right->setCurrentRow(0);
        // 1132 moves the current right entry up and 1133 moves it down; the current row follows
        // the moved entry.
        dlg.SendCommand(1132);
        EXPECT_EQ(Items(right), (std::vector<std::string>{"M2", "D1S1"}));
        dlg.SendCommand(1133);
        EXPECT_EQ(Items(right), (std::vector<std::string>{"D1S1", "M2"}));
        EXPECT_EQ(right->currentRow(), 1);
        dlg.SendCommand(1133);
        EXPECT_EQ(Items(right), (std::vector<std::string>{"D1S1", "M2"}));
        dlg.SendCommand(1132);
        EXPECT_EQ(Items(right), (std::vector<std::string>{"M2", "D1S1"}));
        // "<" sends the selected one back into its sorted place; "<<" starts again.
        right->setCurrentRow(1);
        // 1128 returns the selected entry to its sorted place on the left, and 1129 moves all
        // entries back.
        dlg.SendCommand(1128);
        EXPECT_EQ(Items(left), (std::vector<std::string>{"D1S1", "M3"}));
        dlg.SendCommand(1129);
        EXPECT_EQ(Items(left), (std::vector<std::string>{"D1S1", "M2", "M3"}));
        EXPECT_TRUE(Items(right).empty());
        dlg.SendCommand(orv::IDCANCEL);
    });
    Send(view, ID_HAPLOTYPE_RECOVER);
    // Modes 0 and 1 take any number of traits.
    OnDialog<CTraitSelectDlg>([&](CTraitSelectDlg& dlg) {
        // Three ">" presses in mode 0 all succeed, so this mode has no limit.
        for (int i = 0; i < 3; ++i) dlg.SendCommand(1127);
        EXPECT_EQ(Items(Control<QListWidget>(&dlg, 1094)).size(), 3u);
        dlg.SendCommand(orv::IDCANCEL);
    });
    Send(view, ID_ADD_TRAIT_MISSING_MEAN);
}

TEST_F(TraitSelect, MessagesOnOkKeepTheDialogOpen) {
    CVesku1View* view = OpenWithTwoMarkers();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    const size_t traits = doc->traitList.size();
    const struct {
        uint32_t command;
        int adds;
        const char* emptyName;
        const char* tooFew;
    } cases[] = {
        {ID_ADD_TRAIT_MISSING_MEAN, 0, "Empty Trait Name !", "Empty Traits List !"},
        {ID_MARKER_FROM_ALLELES, 1, "Empty Marker Name !", "Insufficient number of Alleles !"},
        {ID_HAPLOTYPE_RECOVER, 1, "Empty Complex Marker Name !", "Insufficient number of Markers !"},
    };
    for (const auto& c : cases) {
        m_boxes->Clear();
        OnDialog<CTraitSelectDlg>([&](CTraitSelectDlg& dlg) {
            // Shown so that isVisible proves the dialog is still open after a refused OK.
            dlg.show();
            // A name of spaces only counts as empty, which gives the first message.
            Control<QLineEdit>(&dlg, 1034)->setText("  ");
            dlg.SendCommand(orv::IDOK);
            Control<QLineEdit>(&dlg, 1034)->setText("New");
            // The adds stay one short of each mode's minimum: none for the mean, one allele
            // column, one marker.
            for (int i = 0; i < c.adds; ++i) dlg.SendCommand(1127);
            dlg.SendCommand(orv::IDOK);
            EXPECT_TRUE(dlg.isVisible());
            dlg.SendCommand(orv::IDCANCEL);
        });
        Send(view, c.command);
        EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{c.emptyName, c.tooFew}));
        // Refused OKs add no trait.
        EXPECT_EQ(doc->traitList.size(), traits);
    }
    // The recovery while a maximisation runs.
    m_boxes->Clear();
    orv::g_bMaximizing = 1;
    OnDialog<CTraitSelectDlg>([&](CTraitSelectDlg& dlg) {
        dlg.show();
        // Two markers and the proposed name meet the dialog's own checks, so only the maximisation
        // message appears.
        dlg.SendCommand(1127);
        dlg.SendCommand(1127);
        dlg.SendCommand(orv::IDOK);
        EXPECT_TRUE(dlg.isVisible());
        dlg.SendCommand(orv::IDCANCEL);
    });
    Send(view, ID_HAPLOTYPE_RECOVER);
    orv::g_bMaximizing = 0;
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Maximization is in progress !!"});
    EXPECT_EQ(doc->traitList.size(), traits);
}

TEST_F(TraitSelect, OkMakesTheTraitOfEachMode) {
    CVesku1View* view = OpenWithTwoMarkers();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // Each named entry must be on the left exactly once; it is made current and moved right, so
    // the right list keeps the order given.
    const auto pick = [](CTraitSelectDlg& dlg, const std::vector<std::string>& names) {
        auto* left = Control<QListWidget>(&dlg, 1142);
        for (const std::string& n : names) {
            const auto found = left->findItems(QString::fromStdString(n), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            left->setCurrentItem(found[0]);
            dlg.SendCommand(1127);
        }
    };
    // Mode 0: the mean of Age and Height.
    OnDialog<CTraitSelectDlg>([&](CTraitSelectDlg& dlg) {
        pick(dlg, {"Age", "Height"});
        dlg.SendCommand(orv::IDOK);
    });
    Send(view, ID_ADD_TRAIT_MISSING_MEAN);
    ASSERT_EQ(doc->traitList.back()->m_strName, "Trait7");
    EXPECT_EQ(doc->traitList.back()->m_strDescription, "Mean of: Age Height");
    // Individual 0 has Age 30 and Height 1.5, so the mean is 31.5 / 2 = 15.75.
    EXPECT_EQ(doc->pxmas[static_cast<size_t>(doc->traitList.back()->m_nSlot)][0], (30.0f + 1.5f) / 2);
    // Mode 1: the list in the chosen order, then emptied.
    OnDialog<CTraitSelectDlg>([&](CTraitSelectDlg& dlg) {
        pick(dlg, {"Plain", "Age"});
        dlg.SendCommand(orv::IDOK);
    });
    Send(view, ID_EDIT_TRAIT_LIST_SELECTED);
    // Stored in the order picked: Plain is trait 5 and Age is trait 1.
    EXPECT_EQ(doc->selectedTraits, (std::vector<int32_t>{5, 1}));
    // With a list stored, the save-as-text command shows as checked.
    EXPECT_EQ(Update(view, ID_SAVE_AS_TEXT).m_nCheck, 1);
    OnDialog<CTraitSelectDlg>([&](CTraitSelectDlg& dlg) {
        // "<<" empties the right list, and OK stores the empty list.
        dlg.SendCommand(1129);
        dlg.SendCommand(orv::IDOK);
    });
    Send(view, ID_EDIT_TRAIT_LIST_SELECTED);
    EXPECT_TRUE(doc->selectedTraits.empty());
    // Mode 3: the complex marker from D1S1 and M2, shown in the sheet; the picture of the
    // dialog with its two markers chosen.
    OnDialog<CTraitSelectDlg>([&](CTraitSelectDlg& dlg) {
        pick(dlg, {"D1S1", "M2"});
        Control<QCheckBox>(&dlg, 1312)->setChecked(true);
        Control<QLineEdit>(&dlg, 1034)->setText("Hap");
        Shot(&dlg, "trait_select_haplotype.png");
        dlg.SendCommand(orv::IDOK);
    });
    Send(view, ID_HAPLOTYPE_RECOVER);
    const TraitChar& hap = *doc->traitList.back();
    ASSERT_EQ(hap.m_strName, "Hap");
    EXPECT_EQ(hap.m_strOrigin, "Haplotypes from markerss  D1S1 M2\r\nAmbiguous haplotypes recovered");
    // The new column's title sits after the fixed columns at the index of the last trait.
    EXPECT_EQ(view->m_strColTitle[static_cast<size_t>(CVesku1View::kFixedColumns) + doc->traitList.size() - 1], "Hap");
    EXPECT_EQ(view->findChild<QProgressBar*>(), nullptr);
}

// ---------------------------------------------------------------------------------------
// The factorisation dialog

class MarkerFactor : public MarkerToolWindows {};

TEST_F(MarkerFactor, DialogFromTheSelectedMarker) {
    CVesku1View* view = OpenWithTwoMarkers();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // The view's selected trait, M2, decides which marker the dialog opens on.
    view->m_pLabelTrait = doc->GetTrait(doc->FindTraitKey("M2"));
    const size_t traits = doc->traitList.size();
    OnDialog<CMarkerFactorDlg>([&](CMarkerFactorDlg& dlg) {
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Marker factorization");
        EXPECT_EQ(Control<QLineEdit>(&dlg, 1034)->text().toStdString(), "Trait7");
        EXPECT_EQ(Items(Control<QComboBox>(&dlg, 1240)), (std::vector<std::string>{"D1S1", "M2"}));
        EXPECT_EQ(Control<QComboBox>(&dlg, 1240)->currentText().toStdString(), "M2");
        // Both counts start at M2's 3 alleles.
        EXPECT_EQ(Control<QLineEdit>(&dlg, 1241)->text().toStdString(), "3");
        EXPECT_EQ(Control<QLineEdit>(&dlg, 1242)->text().toStdString(), "3");
        EXPECT_EQ(Items(Control<QComboBox>(&dlg, 1244)), (std::vector<std::string>{"A1", "A2", "A3"}));
        // Everyone is 1/2: alleles 1 and 2 at 0.5, 3 never seen.
        EXPECT_EQ(Items(Control<QListWidget>(&dlg, 1249)),
                  (std::vector<std::string>{"A1 - 1 (fr.=0.500000)", "A2 - 2 (fr.=0.500000)", "A3 - 3 (fr.=0.000000)"}));
        EXPECT_EQ(Control<QLineEdit>(&dlg, 1245)->text().toStdString(), "0.5");
        // Lowered to 2 with the arrows; a third allele cannot be had.
        dlg.findChild<QWidget*>("1144")->findChild<QToolButton*>("down")->click();
        EXPECT_EQ(Control<QLineEdit>(&dlg, 1242)->text().toStdString(), "2");
        EXPECT_EQ(Items(Control<QComboBox>(&dlg, 1244)), (std::vector<std::string>{"A1", "A2"}));
        Control<QLineEdit>(&dlg, 1242)->setText("9");
        // A typed 9 is pulled back to 3, so more target alleles than M2 has cannot be entered.
        EXPECT_EQ(Control<QLineEdit>(&dlg, 1242)->text().toStdString(), "3");
        Control<QLineEdit>(&dlg, 1242)->setText("2");
        // Allele 1 into A2 through the combos, then the list shows it.
        auto* olds = Control<QComboBox>(&dlg, 1243);
        olds->setCurrentIndex(0);
        // Emitting activated after setting the index does what a user's choice does, and the
        // dialog rebuilds the list from it.
        emit olds->activated(0);
        auto* news = Control<QComboBox>(&dlg, 1244);
        news->setCurrentIndex(1);
        emit news->activated(1);
        EXPECT_EQ(Items(Control<QListWidget>(&dlg, 1249)),
                  (std::vector<std::string>{"A2 - 1 (fr.=0.500000)", "A2 - 2 (fr.=0.500000)", "A2 - 3 (fr.=0.000000)"}));
        EXPECT_EQ(Control<QLineEdit>(&dlg, 1246)->text().toStdString(), "1");
        // 1247 regroups the alleles on their frequencies.
        dlg.SendCommand(1247);  // On Frequencies: 1 and 2 apart, 3 with 2
        EXPECT_EQ(Items(Control<QListWidget>(&dlg, 1249)),
                  (std::vector<std::string>{"A1 - 1 (fr.=0.500000)", "A2 - 2 (fr.=0.500000)", "A2 - 3 (fr.=0.000000)"}));
        Shot(&dlg, "marker_factor_dlg.png");
        // The source's own name: refused, the dialog stays.
        Control<QLineEdit>(&dlg, 1034)->setText("M2");
        // An OK with the source marker's own name is refused with kMsgOwnName, and the dialog
        // stays open.
        dlg.SendCommand(orv::IDOK);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CMarkerFactor::kMsgOwnName});
        Control<QLineEdit>(&dlg, 1034)->setText("F2");
        dlg.SendCommand(orv::IDOK);
        // F1: its help page.
        orv::ClearHelpRequests();
        // The runner still holds the dialog object after OK, so its help can be asked for here.
        dlg.OnHelpInfo();
        ASSERT_EQ(orv::HelpRequests().size(), 1u);
        EXPECT_EQ(orv::HelpRequests()[0].context, 131570u);
    });
    Send(view, ID_ADD_TRAIT_FACTORIZED);
    ASSERT_EQ(doc->traitList.size(), traits + 1);
    const TraitChar& f = *doc->traitList.back();
    EXPECT_EQ(f.m_strName, "F2");
    // The origin lists each target allele with the source alleles joined into it.
    EXPECT_EQ(f.m_strOrigin, "Factorized M2\r\n1 - 1\r\n2 - 2,3");
    // 1/2 -> code (1-1) x 2 + 2.
    EXPECT_EQ(doc->ptextmas[static_cast<size_t>(f.m_nSlot)][0], 2);
}

// ---------------------------------------------------------------------------------------
// The bundled example end to end

TEST_F(MarkerToolWindows, ExampleTestFactorizeRecoverSaveAndReopen) {
    const std::string example = orv_test::ExampleCopy("example.smp");
    // The example is opened from ExampleCopy's path and becomes the active view.
    ASSERT_NE(m_app->OpenDocumentFile(example), nullptr);
    Pump();
    CVesku1View* view = ActiveView();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    TraitChar* d1m1 = doc->GetTrait(doc->FindTraitKey("D1M1"));
    ASSERT_NE(d1m1, nullptr);

    // Test Errors on D1M1.
    std::filesystem::remove(orv::GenresPath());
    view->m_pLabelTrait = d1m1;
    Send(view, ID_TEST_ERRORS);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Errors not found"});
    const std::string report = ReadFile(orv::GenresPath());
    EXPECT_EQ(report.rfind("\r\n Pedigree : ", 0), 0u);

    // Factorize D1M1 into 2 alleles on frequencies.
    OnDialog<CMarkerFactorDlg>([&](CMarkerFactorDlg& dlg) {
        // Two target alleles grouped on frequencies; the source is D1M1, taken from the view's
        // selected trait.
        Control<QLineEdit>(&dlg, 1242)->setText("2");
        dlg.SendCommand(1247);
        Control<QLineEdit>(&dlg, 1034)->setText("D1M1F");
        dlg.SendCommand(orv::IDOK);
    });
    Send(view, ID_ADD_TRAIT_FACTORIZED);
    const TraitChar* factorized = doc->GetTrait(doc->FindTraitKey("D1M1F"));
    ASSERT_NE(factorized, nullptr);
    // Locus 0 of the new marker keeps two allele codes.
    EXPECT_EQ(factorized->Loci->GetLocus(0)->m_alleles.m_codes.size(), 2u);

    // Haplotypes of D1M1 and the factorized marker.
    OnDialog<CTraitSelectDlg>([&](CTraitSelectDlg& dlg) {
        auto* left = Control<QListWidget>(&dlg, 1142);
        for (const char* n : {"D1M1", "D1M1F"}) {
            // value(0) gives null when the name is absent, and ">" then takes the first left entry
            // instead.
            left->setCurrentItem(left->findItems(n, Qt::MatchExactly).value(0));
            dlg.SendCommand(1127);
        }
        Control<QLineEdit>(&dlg, 1034)->setText("Complex");
        dlg.SendCommand(orv::IDOK);
    });
    Send(view, ID_HAPLOTYPE_RECOVER);
    const TraitChar* complex = doc->GetTrait(doc->FindTraitKey("Complex"));
    ASSERT_NE(complex, nullptr);
    EXPECT_EQ(complex->m_nType, TraitChar::kMarker);
    EXPECT_GT(complex->Phenotypes->m_nCount, 0);
    bool shown = false;
    for (const std::string& title : view->m_strColTitle) shown = shown || title == "Complex";
    EXPECT_TRUE(shown);
    Shot(view->window(), "marker_tools_example.png");

    // Saved and opened again, both are there.
    const std::string path = m_dir.filePath("example_markers.smp").toStdString();
    // Saved to the test directory and read into a separate document, so the checks below look only
    // at what the file holds.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    CVesku1Doc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    const TraitChar* f2 = reopened.GetTrait(reopened.FindTraitKey("D1M1F"));
    const TraitChar* c2 = reopened.GetTrait(reopened.FindTraitKey("Complex"));
    ASSERT_NE(f2, nullptr);
    ASSERT_NE(c2, nullptr);
    EXPECT_EQ(f2->m_strOrigin, factorized->m_strOrigin);
    EXPECT_EQ(c2->Phenotypes->m_nCount, complex->Phenotypes->m_nCount);
    // Every individual's complex-marker code must survive the round trip.
    for (int32_t i = 0; i < doc->m_nIndividuals; ++i)
        ASSERT_EQ(reopened.ptextmas[static_cast<size_t>(c2->m_nSlot)][i], doc->ptextmas[static_cast<size_t>(complex->m_nSlot)][i]);
}

}  // namespace
