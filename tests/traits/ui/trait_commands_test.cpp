// The sample view's trait-column commands and the trait dialogs, offscreen: enable rules,
// the column menu, Delete, Sex as Integer, column Print, Internal Parameters, the dialogs of
// standardisation, minor alleles, zygosity and subgroups, Save As Text, and a run on the
// bundled example sample.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/childgraph.h"
#include "app/vesku1app.h"
#include "app/newcurvedlg.h"
#include "framework/core/cmdtarget.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/print.h"
#include "res/resource.h"
#include "sample/vesku1doc.h"
#include "tests/app/sheet_fixture.h"
#include "traits/ui/standardizationdlg.h"
#include "traits/ui/zygositydlg.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
using namespace orv::res;
using orv::CVesku1Doc;
using orv::CVesku1View;
using orv::TraitChar;

// Controls are found by object name, which holds the numeric control id; a missing control gives
// null, so callers assert on it before use.
QComboBox* Combo(QWidget* dlg, int id) { return dlg->findChild<QComboBox*>(QString::number(id)); }
// Items come back in the combo's own order, so a test can check both the contents and the order of
// a list.
std::vector<std::string> Items(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
}
// The widget is tried as a line edit, then a label, then any button. An absent id, or a widget of
// another kind, gives an empty string rather than a failure, because qobject_cast of null is null.
std::string Text(QWidget* dlg, int id) {
    QWidget* w = dlg->findChild<QWidget*>(QString::number(id));
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdString();
    return std::string();
}
// The ASSERTs here end only this helper, not the calling test, so a failed lookup is reported and
// the test goes on with the combo unchanged.
void Select(QWidget* dlg, int id, const QString& text) {
    QComboBox* c = Combo(dlg, id);
    ASSERT_NE(c, nullptr) << id;
    const int i = c->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    c->setCurrentIndex(i);
    // setCurrentIndex alone does not emit activated in Qt, and the dialogs react to activated, so
    // it is emitted by hand.
    emit c->activated(i);  // as the user's choice does
}
// The widget is shown and events are pumped before grabbing, so the image has a laid-out, painted
// dialog; a failed save is only a non-fatal expectation.
void Shot(QWidget* w, const char* name) {
    w->show();
    Pump();
    const QImage image = w->grab().toImage();
    EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + name));
}

// Asks the view for the update state of one command. The EXPECT fails when no handler takes the
// id, and the filled CCmdUI is returned so m_bEnabled and m_nCheck can be checked.
orv::CCmdUI Update(CVesku1View* view, uint32_t id) {
    orv::CCmdUI ui(id);
    EXPECT_TRUE(view->OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr)) << id;
    return ui;
}
// The handled flag is ignored; each test checks the effects of the command instead.
void Send(CVesku1View* view, uint32_t id) { view->OnCmdMsg(id, orv::CN_COMMAND, nullptr, nullptr); }

class TraitColumnCommands : public SheetTest {};

// Type 1 and 2 columns get the full numeric menu; type 3 gets the short coded menu; type 4 markers
// get factorized, plus minor alleles only when there are two alleles. A simulation column drops
// the first id, ID_COLUMN_DELETE, which is why that case is built from numeric.begin() + 1.
TEST_F(TraitColumnCommands, ColumnMenuItemsByTypeAndAlleles) {
    const std::vector<uint32_t> numeric = {ID_COLUMN_DELETE, ID_COLUMN_PROPERTIES, ID_TEST_ERRORS,
                                           ID_COLUMN_ADJUSTMENT, ID_COLUMN_STANDARDIZE, ID_PEDIGREE_MEAN,
                                           ID_PEDIGREE_MIN, ID_PEDIGREE_MAX, ID_PEDIGREE_DIFF,
                                           ID_PEDIGREE_DMAX, ID_COLUMN_PRINT};
    const std::vector<uint32_t> coded = {ID_COLUMN_DELETE, ID_COLUMN_PROPERTIES, ID_TEST_ERRORS, ID_COLUMN_PRINT};
    const std::vector<uint32_t> marker2 = {ID_COLUMN_DELETE, ID_COLUMN_PROPERTIES, ID_TEST_ERRORS,
                                           ID_ADD_TRAIT_FACTORIZED, ID_ADD_TRAIT_MINOR_ALLELES, ID_COLUMN_PRINT};
    const std::vector<uint32_t> marker3 = {ID_COLUMN_DELETE, ID_COLUMN_PROPERTIES, ID_TEST_ERRORS,
                                           ID_ADD_TRAIT_FACTORIZED, ID_COLUMN_PRINT};
    const struct {
        int32_t type, alleles;
        bool simulation;
        std::vector<uint32_t> ids;
    } cases[] = {
        {1, 0, false, numeric}, {2, 0, false, numeric}, {3, 0, false, coded},
        {4, 2, false, marker2}, {4, 3, false, marker3},
        {1, 0, true, std::vector<uint32_t>(numeric.begin() + 1, numeric.end())},
    };
    // The failure message names the type and allele count, so a mismatch shows which row of the
    // table failed.
    for (const auto& c : cases)
        EXPECT_EQ(CVesku1View::ColumnMenuIds(c.type, c.alleles, c.simulation), c.ids) << c.type << " " << c.alleles;
}

TEST_F(TraitColumnCommands, EnableRules) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // The trait sample: integer, real, text-coded and marker columns, no curve, no adjusted trait.
    EXPECT_TRUE(Update(view, ID_ADD_TRAIT_STANDARDIZED).m_bEnabled);
    EXPECT_TRUE(Update(view, ID_ADD_TRAIT_SEX).m_bEnabled);
    EXPECT_TRUE(Update(view, ID_ADD_TRAIT_MINOR_ALLELES).m_bEnabled);
    EXPECT_FALSE(Update(view, ID_ADD_TRAIT_ADJUSTED).m_bEnabled);
    EXPECT_FALSE(Update(view, ID_EDIT_TRAIT_ADJUSTED).m_bEnabled);
    // With no label column, Column Adjustment is off; with the text-coded trait 3 it stays off;
    // with trait 2 it is on.
    view->m_pLabelTrait = nullptr;
    EXPECT_FALSE(Update(view, ID_COLUMN_ADJUSTMENT).m_bEnabled);
    view->m_pLabelTrait = doc->GetTrait(3);  // text-coded
    EXPECT_FALSE(Update(view, ID_COLUMN_ADJUSTMENT).m_bEnabled);
    view->m_pLabelTrait = doc->GetTrait(2);
    EXPECT_TRUE(Update(view, ID_COLUMN_ADJUSTMENT).m_bEnabled);
    // Save As Text starts enabled and unchecked on a plain sample.
    orv::CCmdUI text = Update(view, ID_SAVE_AS_TEXT);
    EXPECT_TRUE(text.m_bEnabled);
    EXPECT_EQ(text.m_nCheck, 0);

    // Adding one curve, giving trait 2 origin kind 2 and selecting it turns on both adjusted-trait
    // commands, and the Save As Text check becomes 1.
    doc->m_curves.Add("c");
    doc->GetTrait(2)->m_nOriginKind = 2;
    doc->selectedTraits = {2};
    EXPECT_TRUE(Update(view, ID_ADD_TRAIT_ADJUSTED).m_bEnabled);
    EXPECT_TRUE(Update(view, ID_EDIT_TRAIT_ADJUSTED).m_bEnabled);
    EXPECT_EQ(Update(view, ID_SAVE_AS_TEXT).m_nCheck, 1);

    // No numeric and no coded column left.
    doc->m_nIntColumns = doc->m_nRealColumns = doc->m_nTextColumns = 0;
    EXPECT_FALSE(Update(view, ID_ADD_TRAIT_STANDARDIZED).m_bEnabled);
    EXPECT_FALSE(Update(view, ID_ADD_TRAIT_SEX).m_bEnabled);
    EXPECT_FALSE(Update(view, ID_ADD_TRAIT_MINOR_ALLELES).m_bEnabled);
    // An import in progress turns Save As Text off. The session is a local, so the pointer is
    // reset to null before it goes out of scope.
    orv::CImportSession import;
    doc->m_pImport = &import;
    EXPECT_FALSE(Update(view, ID_SAVE_AS_TEXT).m_bEnabled);
    doc->m_pImport = nullptr;
}

TEST_F(TraitColumnCommands, DeleteAsksAndClosesWhatShowsTheTrait) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // A graph of Height against Age.
    auto* graph = new orv::CChildGraph;
    graph->doc = doc;
    graph->trait = doc->GetTrait(2);
    graph->covar = doc->GetTrait(1);
    graph->plot.title = "g";
    ASSERT_TRUE(graph->Create(Frame()));
    Pump();
    ASSERT_EQ(doc->childWindows.size(), 1u);

    view->m_pLabelTrait = doc->GetTrait(1);
    // Cancel on the confirmation box leaves the trait and the label pointer as they were. Exactly
    // one OK/Cancel box with caption ORV is expected.
    m_boxes->Answer(orv::IDCANCEL);
    Send(view, ID_COLUMN_DELETE);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, "Delete the trait <Age>, are you sure ?");
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
    EXPECT_EQ(m_boxes->Boxes()[0].flags, static_cast<unsigned>(orv::MB_OKCANCEL));
    EXPECT_NE(doc->GetTrait(1), nullptr);
    EXPECT_EQ(view->m_pLabelTrait, doc->GetTrait(1));

    // OK deletes the trait. The pump lets the graph window close before childWindows is checked;
    // the label pointer is cleared and Height moves into title slot 7.
    m_boxes->Answer(orv::IDOK);
    Send(view, ID_COLUMN_DELETE);
    Pump();
    EXPECT_EQ(doc->GetTrait(1), nullptr);
    EXPECT_EQ(view->m_pLabelTrait, nullptr);
    EXPECT_TRUE(doc->childWindows.empty());  // the graph of Age closed
    EXPECT_EQ(view->PedigreeColumnTitle(), "Pedigree");
    EXPECT_EQ(view->m_strColTitle[7], "Height");

    // Nothing selected: nothing asked, nothing deleted.
    m_boxes->Clear();
    Send(view, ID_COLUMN_DELETE);
    EXPECT_TRUE(m_boxes->Boxes().empty());
}

// Rows 1 and 12 are rebuilt so that they carry codes 3 and 0. The expected column keeps 3 at index
// 1 and 0 at index 12, so codes are copied, not mapped.
TEST_F(TraitColumnCommands, SexAsIntegerCopiesTheCodesAsTheyStand) {
    CVesku1View* view = OpenSample([](CVesku1Doc& doc) {
        orv::smptest::MakeFamilies(doc);
        orv::smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "Age", {1}, orv::kMissingInt);
        doc.indList[1] = std::make_unique<orv::CObInd>("", "S2", "", "", 3, 1, 0, 2, 0, 0);
        doc.indList[12] = std::make_unique<orv::CObInd>("B", "b3", "b1", "b2", 0, 1, 2, 3, 1, 2);
    });
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // Sent twice, the command adds two columns both named ISex, so no suffix is added to a
    // repeated name; the list is Age plus the two.
    Send(view, ID_ADD_TRAIT_SEX);
    Send(view, ID_ADD_TRAIT_SEX);
    ASSERT_EQ(doc->traitList.size(), 3u);
    const TraitChar& isex = *doc->traitList[1];
    EXPECT_EQ(isex.m_strName, "ISex");
    EXPECT_EQ(doc->traitList[2]->m_strName, "ISex");
    EXPECT_EQ(isex.m_strDescription, "Sex as integer 1 - male, 2 - female");
    EXPECT_EQ(isex.m_nOriginKind, 0);
    EXPECT_EQ(isex.m_strOrigin, "");
    // The integer column is read through the trait's slot in pmas; all 13 rows are compared, one
    // per individual in the families built above.
    const int32_t* col = doc->pmas[static_cast<size_t>(isex.m_nSlot)].get();
    EXPECT_EQ(std::vector<int32_t>(col, col + 13), (std::vector<int32_t>{2, 3, 1, 2, 1, 2, 2, 1, 1, 2, 1, 2, 0}));
    EXPECT_EQ(view->m_strColTitle[8], "ISex");
}

// ScriptedPrintService records jobs instead of printing; each test counts jobs from the size
// before the command.
TEST_F(TraitColumnCommands, PrintListsThePedigreesWhereTheTraitIsMeasured) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    orv::ScriptedPrintService printer;
    // Plain (1, 2, 3) is measured only in the rows before the pedigrees and in A's first
    // member; D1S1 in both pedigrees.
    const struct {
        int32_t key;
        std::vector<std::pair<int32_t, int32_t>> listed;
    } cases[] = {{5, {{3, 3}}}, {4, {{3, 3}, {11, 11}}}};
    // Each Print adds exactly one preview job, leaves print mode at 1 and keeps the label trait
    // selected.
    for (const auto& c : cases) {
        view->m_pLabelTrait = doc->GetTrait(c.key);
        const size_t jobs = printer.Jobs().size();
        Send(view, ID_COLUMN_PRINT);
        EXPECT_EQ(CVesku1View::ListedFamilies(), c.listed);
        EXPECT_EQ(view->m_nPrintMode, 1);
        ASSERT_EQ(printer.Jobs().size(), jobs + 1);
        EXPECT_TRUE(printer.Jobs().back().preview);
        EXPECT_EQ(view->m_pLabelTrait, doc->GetTrait(c.key));
    }
    // A trait measured nowhere.
    orv::smptest::AddTrait<float>(*doc, 9, TraitChar::kReal, "Empty", {}, orv::kMissingFloat);
    view->m_pLabelTrait = doc->GetTrait(9);
    const size_t jobs = printer.Jobs().size();
    Send(view, ID_COLUMN_PRINT);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Empty trait"});
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "Marker errors");
    EXPECT_EQ(view->m_nPrintMode, 0);
    EXPECT_TRUE(CVesku1View::ListedFamilies().empty());
    EXPECT_EQ(printer.Jobs().size(), jobs);
}

TEST_F(TraitColumnCommands, InternalParametersTwiceAndDuringAnImport) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    // Header items 3 and 6 are the ones hidden. Their widths are kept so the second toggle can be
    // checked to restore them exactly.
    const std::vector<int> before = {view->HeaderItemWidth(3), view->HeaderItemWidth(6)};
    // The check mark follows m_bShowInternal: 1 while shown, 0 after the first toggle, with both
    // header widths at 0.
    EXPECT_EQ(Update(view, ID_INTERNAL_PARAMETERS).m_nCheck, 1);
    Send(view, ID_INTERNAL_PARAMETERS);
    EXPECT_EQ(view->m_bShowInternal, 0);
    EXPECT_EQ(view->HeaderItemWidth(3), 0);
    EXPECT_EQ(view->HeaderItemWidth(6), 0);
    EXPECT_EQ(Update(view, ID_INTERNAL_PARAMETERS).m_nCheck, 0);
    Send(view, ID_INTERNAL_PARAMETERS);
    EXPECT_EQ(view->m_bShowInternal, 1);
    EXPECT_EQ((std::vector<int>{view->HeaderItemWidth(3), view->HeaderItemWidth(6)}), before);

    // After a third toggle and with an import in progress, the update is expected to report the
    // command disabled and m_bShowInternal to read 1.
    Send(view, ID_INTERNAL_PARAMETERS);
    orv::CImportSession import;
    view->GetDocument()->m_pImport = &import;
    orv::CCmdUI ui = Update(view, ID_INTERNAL_PARAMETERS);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_EQ(view->m_bShowInternal, 1);
    view->GetDocument()->m_pImport = nullptr;
}

// ---------------------------------------------------------------------------------------
// The dialogs

class TraitCommandWindows : public SheetTest {};

TEST_F(TraitCommandWindows, StandardizationDialog) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // "Age2" beside "Age": the selected column is matched by its whole name.
    orv::smptest::AddTrait<int32_t>(*doc, 9, TraitChar::kInteger, "Age2", {5, 6}, orv::kMissingInt);
    // Swapping puts Age2 first and Age last, so matching Age by prefix would pick the wrong
    // column.
    std::swap(doc->traitList.front(), doc->traitList.back());  // Age2 listed first
    orv::CStandardizationDlg dlg(doc, doc->GetTrait(1), orv::CStandardizationDlg::kStandardize);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle(), "Standardization");
    // Combo 1004 lists the traits in list order: Age2, Height, Plain, Age. Combo 1235 starts with
    // "none" and includes the coded Colour but not Height. D1S1 is in neither list.
    EXPECT_EQ(Items(Combo(&dlg, 1004)), (std::vector<std::string>{"Age2", "Height", "Plain", "Age"}));
    EXPECT_EQ(Items(Combo(&dlg, 1235)), (std::vector<std::string>{"none", "Age2", "Colour", "Plain", "Age"}));
    EXPECT_EQ(Combo(&dlg, 1004)->currentText(), "Age");
    EXPECT_EQ(dlg.trait, doc->GetTrait(1));
    EXPECT_EQ(Combo(&dlg, 1235)->currentText(), "none");
    // The default name is "Trait" plus the trait count plus one: five sample traits plus Age2 make
    // six, giving Trait7.
    EXPECT_EQ(Text(&dlg, 1034), "Trait7");
    EXPECT_EQ(Text(&dlg, 1024), "New Name ");
    EXPECT_FALSE(dlg.GetDlgItem(1233)->isHidden());
    // Choosing Colour as group and ticking 1233 must, on OK, set group to trait 3 and
    // sexSensitive, with groupCodes 3 for Colour's two codes plus one.
    Select(&dlg, 1235, "Colour");
    dlg.findChild<QCheckBox*>("1233")->setChecked(true);
    Shot(&dlg, "standardization_dlg.png");
    dlg.SendCommand(orv::IDOK);
    EXPECT_EQ(dlg.group, doc->GetTrait(3));
    EXPECT_TRUE(dlg.sexSensitive);
    EXPECT_EQ(dlg.groupCodes, 3);  // red, blue, plus 1
    dlg.close();

    // A selected column that is not listed: the first item.
    orv::CStandardizationDlg other(doc, doc->GetTrait(3), orv::CStandardizationDlg::kStandardize);
    // Colour is not in the 1004 list, so the dialog falls back to its first item, which after the
    // swap is traitList.front(), Age2.
    ASSERT_TRUE(other.Create(nullptr, false));
    EXPECT_EQ(other.trait, doc->traitList.front().get());
    other.close();
}

TEST_F(TraitCommandWindows, MinorAllelesDialog) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    const std::vector<std::string> names = {"x", "y", "z"};
    // Only two-allele markers are offered, so Three is left out and the list is D1S1 then Two.
    doc->MakeMarkerTrait(3, "Three", &names);  // three alleles: not offered
    const std::vector<std::string> two = {"p", "q"};
    doc->MakeMarkerTrait(2, "Two", &two);
    orv::CStandardizationDlg dlg(doc, nullptr, orv::CStandardizationDlg::kMinorAlleles);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle(), "N of Minor Alleles");
    EXPECT_EQ(Text(&dlg, 1024), "Trait Name");
    EXPECT_EQ(Text(&dlg, 1405), "Marker");
    EXPECT_EQ(Text(&dlg, 1406), "Zygosity");
    // In minor-allele mode controls 1233 and 1234 are hidden and the labels are relabelled; the
    // default name is NMA_ plus the chosen marker and follows each new choice.
    EXPECT_TRUE(dlg.GetDlgItem(1233)->isHidden());
    EXPECT_TRUE(dlg.GetDlgItem(1234)->isHidden());
    EXPECT_EQ(Items(Combo(&dlg, 1004)), (std::vector<std::string>{"D1S1", "Two"}));
    EXPECT_EQ(Items(Combo(&dlg, 1235)), (std::vector<std::string>{"none", "Age", "Plain"}));
    EXPECT_EQ(Text(&dlg, 1034), "NMA_D1S1");
    Select(&dlg, 1004, "Two");
    EXPECT_EQ(Text(&dlg, 1034), "NMA_Two");
    Shot(&dlg, "minor_alleles_dlg.png");
    dlg.close();

    // No marker to offer: an empty name, and OK ends as Cancel.
    CVesku1Doc empty;
    orv::smptest::MakeTrio(empty);
    orv::CStandardizationDlg none(&empty, nullptr, orv::CStandardizationDlg::kMinorAlleles);
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(Text(&none, 1034), "");
        none.SendCommand(orv::IDOK);
    });
    EXPECT_EQ(none.DoModal(), orv::IDCANCEL);
}

TEST_F(TraitCommandWindows, ZygosityDialog) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    // Twin gets key 9 and bmi key 10; the lowercase bmi shows that the combo sorts without regard
    // to case.
    orv::smptest::AddTrait<int32_t>(*doc, 9, TraitChar::kInteger, "Twin", {1}, orv::kMissingInt);
    orv::smptest::AddTrait<int32_t>(*doc, 10, TraitChar::kInteger, "bmi", {1}, orv::kMissingInt);
    orv::CZygosityDlg dlg(doc, 0);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle(), "Define Zygosity");
    // Sorted without regard to case.
    EXPECT_EQ(Items(Combo(&dlg, 1407)), (std::vector<std::string>{"Age", "bmi", "Plain", "Twin"}));
    // Key 0 means none given, so the first sorted item, Age with key 1, is taken; after choosing
    // Twin, OK stores key 9.
    EXPECT_EQ(dlg.key, 1);  // none given: the first item
    Shot(&dlg, "zygosity_dlg.png");
    Select(&dlg, 1407, "Twin");
    dlg.SendCommand(orv::IDOK);
    EXPECT_EQ(dlg.key, 9);
    dlg.close();
    // A given key 5 preselects Plain.
    orv::CZygosityDlg given(doc, 5);
    ASSERT_TRUE(given.Create(nullptr, false));
    EXPECT_EQ(Combo(&given, 1407)->currentText(), "Plain");
    given.close();
}

TEST_F(TraitCommandWindows, SubgroupModeOfTheNewCurveDialog) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    orv::CNewCurveDlg dlg(doc);
    dlg.trait = doc->GetTrait(2);
    dlg.covariate = doc->GetTrait(1);
    dlg.traitText = "Height";
    dlg.covariateText = "Age";
    dlg.groupText = "[Sex]";
    dlg.groupValueText = "";
    // Rows 1 to 13 are passed as the candidate rows, and a subgroup needs at least minimumCount =
    // 3 rows.
    for (int32_t r = 1; r <= 13; ++r) dlg.rows.push_back(r);
    dlg.minimumCount = 3;
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle(), "Select Subgroup");
    EXPECT_EQ(Text(&dlg, 1206), "Subgroup");
    // In subgroup mode control 1008 is hidden and 1007 shown, and the trait combo is disabled with
    // the current trait as its only item.
    EXPECT_TRUE(dlg.GetDlgItem(1008)->isHidden());
    EXPECT_FALSE(dlg.GetDlgItem(1007)->isHidden());
    EXPECT_FALSE(Combo(&dlg, 1004)->isEnabled());
    EXPECT_EQ(Items(Combo(&dlg, 1004)), std::vector<std::string>{"Height"});
    // Grouped by "[Sex]": the sexes are not offered again.
    EXPECT_EQ(Items(Combo(&dlg, 1007)), (std::vector<std::string>{"Age", "Colour", "D1S1", "Plain"}));
    // Age: every value at most twice: no subgroup.
    EXPECT_EQ(dlg.nSubgroups, 0);
    // Colour's codes 1 and 2 have 6 and 5 rows, at least 3 each, so both become subgroups; code 0
    // (the 2 missing rows) goes to otherCodes.
    Select(&dlg, 1007, "Colour");  // red 6, blue 5, missing 2
    EXPECT_EQ(dlg.subgroupText, "Colour");
    EXPECT_EQ(dlg.subgroupCodes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(dlg.subgroupCounts, (std::vector<int32_t>{6, 5}));
    EXPECT_EQ(dlg.otherCodes, std::vector<int32_t>{0});
    Shot(&dlg, "new_curve_subgroup.png");
    // Plain yields fewer than two subgroups, so the arrays keep Colour's values. OK then shows
    // kMsgTooFewSubgroups and keeps the dialog open.
    Select(&dlg, 1007, "Plain");  // fewer than two: the arrays stay
    EXPECT_EQ(dlg.subgroupCodes, (std::vector<int32_t>{1, 2}));
    dlg.SendCommand(orv::IDOK);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::CNewCurveDlg::kMsgTooFewSubgroups});
    EXPECT_TRUE(dlg.isVisible());
    dlg.close();
}

TEST_F(TraitCommandWindows, HelpContextsPerMode) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    orv::ClearHelpRequests();
    orv::CStandardizationDlg standardize(doc, nullptr, orv::CStandardizationDlg::kStandardize);
    orv::CStandardizationDlg minor(doc, nullptr, orv::CStandardizationDlg::kMinorAlleles);
    orv::CZygosityDlg zygosity(doc, 0);
    orv::CNewCurveDlg curve(doc);
    // The second curve dialog gets a covariate and the "[Sex]" group text so it opens in subgroup
    // mode, which asks for a different help context than the plain curve dialog.
    orv::CNewCurveDlg subgroup(doc);
    subgroup.covariate = doc->GetTrait(1);
    subgroup.groupText = "[Sex]";
    for (orv::CDialog* d : std::vector<orv::CDialog*>{&standardize, &minor, &zygosity, &curve, &subgroup}) {
        // F1 in the modal dialog, then Cancel.
        QTimer::singleShot(0, [] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
            QCoreApplication::sendEvent(modal, &f1);
            static_cast<orv::CDialog*>(modal)->SendCommand(orv::IDCANCEL);
        });
        EXPECT_EQ(d->DoModal(), orv::IDCANCEL);
    }
    std::vector<uint32_t> contexts;
    for (const auto& r : orv::HelpRequests()) contexts.push_back(r.context);
    // One request per dialog, in the order run. All of them name vesku1.chm in the program
    // directory.
    EXPECT_EQ(contexts, (std::vector<uint32_t>{131568, 44, 131660, 131562, 38}));
    for (const auto& r : orv::HelpRequests()) EXPECT_EQ(r.file, orv::g_strProgramDir + "vesku1.chm");
}

TEST_F(TraitCommandWindows, SaveAsTextAsksBeforeReplacingAndReportsFailure) {
    CVesku1View* view = OpenTraitSample();
    ASSERT_NE(view, nullptr);
    orv::ScriptedFileDialogs files;
    // The output folder is created inside the fixture's temporary directory, and an existing
    // fam.txt holding "old" is written first to trigger the replace question.
    const std::string dir = m_dir.path().toStdString() + "/out.d";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir)));
    const std::string txt = dir + "/fam.txt";
    {
        std::ofstream old(txt);
        old << "old";
    }
    // Reading in binary keeps the CRLF line ends, so the header can be cut at the first "\r\n".
    auto read = [&] {
        std::ifstream in(txt, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // "fam.smp" becomes "fam.txt", which exists: No keeps it.
    files.Answer(dir + "/fam.smp");
    m_boxes->Answer(orv::IDNO);
    Send(view, ID_SAVE_AS_TEXT);
    ASSERT_EQ(m_boxes->Boxes().size(), 1u);
    EXPECT_EQ(m_boxes->Boxes()[0].text, txt + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(read(), "old");
    EXPECT_EQ(files.Requests().back().initialPath, "Fixture");
    EXPECT_FALSE(files.Requests().back().open);
    // Yes replaces it.
    files.Answer(dir + "/fam.smp");
    m_boxes->Answer(orv::IDYES);
    Send(view, ID_SAVE_AS_TEXT);
    const std::string written = read();
    EXPECT_EQ(written.substr(0, written.find("\r\n")),
              "Pedigree\tIndivid\tFather\tMother\tSex\tProband\tAge\tHeight\tColour\tD1S1\tPlain");
    // Cancel writes nothing; a folder that is not there gets the message.
    m_boxes->Clear();
    Send(view, ID_SAVE_AS_TEXT);
    EXPECT_TRUE(m_boxes->Boxes().empty());
    files.Answer(dir + "/missing/x");
    Send(view, ID_SAVE_AS_TEXT);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Cannot write the file " + dir +
                                                          "/missing/x.txt !\nx.txt contains an invalid path."});
}

TEST_F(TraitCommandWindows, StandardizeHeightOfTheExampleEndToEnd) {
    // A copy of the bundled example is opened, so saving and deleting never touch the shipped
    // file; Stored takes a snapshot of the stores for the final comparison.
    const std::string example = orv_test::ExampleCopy("example.smp");
    ASSERT_NE(m_app->OpenDocumentFile(example), nullptr);
    Pump();
    CVesku1View* view = ActiveView();
    ASSERT_NE(view, nullptr);
    CVesku1Doc* doc = view->GetDocument();
    const std::vector<uint8_t> before = orv::smptest::Stored(*doc);
    const int32_t key = doc->FindTraitKey("Height");
    ASSERT_GT(key, 0);
    const size_t traits = doc->traitList.size();
    // The new column's expected name follows the count rule: the trait count plus one.
    const std::string name = "Trait" + std::to_string(traits + 1);

    // Right-click Height, Standardize, OK.
    view->m_pLabelTrait = doc->GetTrait(key);
    // The runner replaces DoModal for this dialog type: it builds the dialog without a modal loop,
    // presses OK and returns its result. It is cleared right after, so later dialogs run normally.
    orv::SetModalRunner<orv::CStandardizationDlg>([](orv::CStandardizationDlg& dlg) {
        dlg.Create(nullptr, false);
        dlg.SendCommand(orv::IDOK);
        return dlg.result();
    });
    Send(view, ID_COLUMN_STANDARDIZE);
    orv::ClearModalRunners();
    ASSERT_EQ(doc->traitList.size(), traits + 1);
    const TraitChar& z = *doc->traitList.back();
    EXPECT_EQ(z.m_strName, name);
    // The new values must be missing exactly where Height formats as empty. Over the rest, the
    // mean must be 0 and the mean of squares 1, within 1e-5, so the spread is scaled by n, not n
    // minus 1.
    double sum = 0, squares = 0;
    int n = 0;
    const TraitChar& height = *doc->GetTrait(key);
    for (int32_t r = 0; r < doc->m_nIndividuals; ++r) {
        const float v = doc->pxmas[static_cast<size_t>(z.m_nSlot)][r];
        const bool measured = height.FormatValue(r, doc->pmas, doc->pxmas, doc->ptextmas) != "";
        EXPECT_EQ(orv::IsMissing(v), !measured) << r;
        if (orv::IsMissing(v)) continue;
        sum += v;
        squares += static_cast<double>(v) * v;
        ++n;
    }
    ASSERT_GT(n, 1);
    EXPECT_NEAR(sum / n, 0.0, 1e-5);
    EXPECT_NEAR(squares / n, 1.0, 1e-5);

    // Saved and opened again, it is there with its origin text.
    const std::string path = m_dir.filePath("example_z.smp").toStdString();
    // The save-and-reopen must keep the origin text "Standardized Height" and origin kind 3 for
    // the new column, found again by its name.
    ASSERT_TRUE(doc->OnSaveDocument(path));
    CVesku1Doc reopened;
    ASSERT_TRUE(reopened.OnOpenDocument(path));
    const TraitChar* again = reopened.GetTrait(reopened.FindTraitKey(name));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_strOrigin, "Standardized Height");
    EXPECT_EQ(again->m_nOriginKind, 3);

    // Deleted, the stores are as before.
    view->m_pLabelTrait = doc->traitList.back().get();
    m_boxes->Answer(orv::IDOK);
    Send(view, ID_COLUMN_DELETE);
    EXPECT_EQ(doc->traitList.size(), traits);
    // Deleting removes the column and its store, but the next key has already moved on. Stepping
    // it back makes the snapshot comparable, so every other stored byte must match.
    doc->m_nNextTraitKey -= 1;  // the key taken stays taken; the rest is as it was
    EXPECT_EQ(orv::smptest::Stored(*doc), before);
}

}  // namespace
