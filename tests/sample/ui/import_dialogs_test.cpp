// The options dialog of an import and the Sample/Import command's dialogs: what each shows,
// and that Cancel in any of them, or a file that cannot be read, changes nothing.
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include "framework/ui/help.h"
#include "import_ui_fixture.h"
#include "res/resource.h"
#include "sample/ui/traitimportdlg.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv_importui;
using orv::CTraitImportDlg;
using Texts = std::vector<std::string>;

// Collects the combo box's item texts in index order.
Texts Entries(QComboBox* box) {
    Texts out;
    for (int i = 0; i < box->count(); ++i) out.push_back(box->itemText(i).toStdString());
    return out;
}

// sendEvent delivers the key press synchronously, so HelpRequests holds the request as soon as
// this returns.
void PressF1(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// Families with three text-coded traits: "Key3" names three individuals with its three
// codes (a key), "Four" gives its three codes to four individuals (not a key), and "Empty"
// names nobody.
void MakeKeyedSample(orv::CVesku1Doc& doc) {
    using orv::TraitChar;
    orv::smptest::MakeFamilies(doc);
    // Key3's values 1, 2 and 3 each occur once, while Four's value 1 occurs twice, giving four
    // individuals three codes.
    TraitChar& key = orv::smptest::AddTrait<int32_t>(doc, 1, TraitChar::kText, "Key3", {0, 1, 0, 2, 3}, 0);
    TraitChar& four = orv::smptest::AddTrait<int32_t>(doc, 2, TraitChar::kText, "Four", {1, 2, 3, 1}, 0);
    TraitChar& none = orv::smptest::AddTrait<int32_t>(doc, 3, TraitChar::kText, "Empty", {}, 0);
    // All three traits get the same three codes x, y and z, so only how the values spread over the
    // individuals decides which trait is a key.
    for (TraitChar* t : {&key, &four, &none})
        for (const char* name : {"x", "y", "z"}) t->Phenotypes->AddMember(name);
}

class ImportDialogs : public ImportApp {};

// With no individuals, the key combo 1367 and label 1377 are hidden, and the caption reads "Sample
// Import".
TEST_F(ImportDialogs, OptionsOfASampleWithoutIndividuals) {
    orv::CVesku1Doc doc;
    CTraitImportDlg dlg(doc);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle(), "Sample Import");
    EXPECT_TRUE(Control<QComboBox>(&dlg, 1367)->isHidden());
    EXPECT_TRUE(Control<QLabel>(&dlg, 1377)->isHidden());
    auto* log = Control<QCheckBox>(&dlg, 1368);
    auto* process = Control<QCheckBox>(&dlg, 1372);
    EXPECT_FALSE(log->isEnabled());
    // While Process Marker Errors 1372 is unchecked, the group box 1376 and its radios 1374 and
    // 1375 are disabled, and 1374 stays selected.
    for (int id : {1376, 1374, 1375}) EXPECT_FALSE(dlg.GetDlgItem(id)->isEnabled()) << id;
    EXPECT_TRUE(Control<QRadioButton>(&dlg, 1374)->isChecked());

    // Save Error Log is usable only while Process Marker Errors is checked.
    process->click();
    EXPECT_TRUE(log->isEnabled());
    for (int id : {1376, 1374, 1375}) EXPECT_TRUE(dlg.GetDlgItem(id)->isEnabled()) << id;
    log->click();
    Control<QRadioButton>(&dlg, 1375)->click();
    // Unchecking 1372 here both disables and unchecks Save Error Log, so both options read 0
    // afterwards.
    process->click();  // unchecking clears it
    EXPECT_FALSE(log->isEnabled());
    EXPECT_FALSE(log->isChecked());
    EXPECT_EQ(dlg.m_options.saveErrorLog, 0);
    EXPECT_EQ(dlg.m_options.processMarkerErrors, 0);

    PressF1(&dlg);
    ASSERT_FALSE(orv::HelpRequests().empty());
    EXPECT_EQ(orv::HelpRequests().back().context, 21u);
}

// The same dialog for a sample with individuals shows the key combo and the caption "Trait
// Import".
TEST_F(ImportDialogs, OptionsOfASampleWithIndividuals) {
    orv::CVesku1Doc doc;
    MakeKeyedSample(doc);
    CTraitImportDlg dlg(doc);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle(), "Trait Import");
    auto* keys = Control<QComboBox>(&dlg, 1367);
    EXPECT_FALSE(keys->isHidden());
    // Three codes held by three individuals make a key; held by four they do not.
    EXPECT_EQ(Entries(keys), (Texts{"Sample Key (Ped,Ind)", "Key3"}));
    EXPECT_EQ(keys->currentIndex(), 0);
    // Entry 0, "Sample Key (Ped,Ind)", leaves keyTrait null.
    EXPECT_EQ(dlg.m_options.keyTrait, nullptr);
    keys->setCurrentIndex(1);
    // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the test
    // emits it to reach the handler that sets keyTrait.
    emit keys->activated(1);
    ASSERT_NE(dlg.m_options.keyTrait, nullptr);
    EXPECT_EQ(dlg.m_options.keyTrait->m_strName, "Key3");

    // Save Error Log keeps its state when Process Marker Errors goes off.
    auto* log = Control<QCheckBox>(&dlg, 1368);
    auto* process = Control<QCheckBox>(&dlg, 1372);
    EXPECT_TRUE(log->isEnabled());
    // Log checked, process toggled on, radio 1375 chosen, process off again: the log stays enabled
    // and checked, but radio 1374 is disabled again.
    log->click();
    process->click();
    Control<QRadioButton>(&dlg, 1375)->click();
    process->click();
    EXPECT_TRUE(log->isEnabled());
    EXPECT_TRUE(log->isChecked());
    EXPECT_FALSE(dlg.GetDlgItem(1374)->isEnabled());

    PressF1(&dlg);
    ASSERT_FALSE(orv::HelpRequests().empty());
    EXPECT_EQ(orv::HelpRequests().back().context, 131647u);
}

// Every text of the options dialog lies whole inside the control that shows it, the radio
// buttons inside their group box (whose title fits it), and every control inside the dialog.
TEST_F(ImportDialogs, OptionsDialogIsSizedFromItsContents) {
    // An empty document and a keyed one cover both layouts, the one with the key combo hidden and
    // the one with it shown.
    orv::CVesku1Doc empty;
    orv::CVesku1Doc keyed;
    MakeKeyedSample(keyed);
    struct Case {
        const char* picture;
        orv::CVesku1Doc* doc;
    };
    for (const Case& c : {Case{"import_options_sample.png", &empty}, Case{"import_options_traits.png", &keyed}}) {
        SCOPED_TRACE(c.picture);
        CTraitImportDlg dlg(*c.doc);
        ASSERT_TRUE(dlg.Create(nullptr, true));
        Pump();
        const QRect inside = dlg.rect();
        // Only direct children are checked, and hidden ones are skipped.
        for (QWidget* w : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->isHidden()) continue;
            EXPECT_TRUE(inside.contains(w->geometry())) << w->objectName().toStdString();
            // A check box, radio button or label at least as wide as its sizeHint shows its whole
            // text.
            if (qobject_cast<QCheckBox*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr ||
                qobject_cast<QLabel*>(w) != nullptr) {
                EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
            }
        }
        auto* group = Control<QGroupBox>(&dlg, 1376);
        ASSERT_NE(group, nullptr);
        // A QGroupBox's minimumSizeHint includes the width of its title.
        EXPECT_GE(group->width(), group->minimumSizeHint().width());
        for (int id : {1374, 1375}) {
            const QRect radio = dlg.GetDlgItem(id)->geometry();
            EXPECT_TRUE(group->geometry().contains(radio)) << id;
            // The strict comparison requires at least one pixel between each radio and the group's
            // right edge.
            EXPECT_GT(group->geometry().right(), radio.right()) << id;  // a margin to the frame
        }
        EXPECT_TRUE(SavePicture(&dlg, c.picture));
    }
}

TEST_F(ImportDialogs, ImportAnswersBecomeTheImportsOptions) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    // A tab-separated header of six names plus one data row, so the session is expected to report
    // columnCount 6.
    const std::string path = WriteFixture("opts.txt", "P\tI\tF\tM\tS\tB\n1\t1\t0\t0\t1\t1\n");
    m_files->Answer(path);
    orv_test::ModalSteps steps({{"575", [](QWidget* d) {
                                     Click(d, 1372);  // Process Marker Errors
                                     Click(d, 1368);  // Save Error Log
                                     Click(d, 1375);  // Delete Conflicting Individuals
                                     Click(d, orv::IDOK);
                                 }}});
    view->DoImport();
    EXPECT_EQ(steps.Done(), 1u);
    orv::CVesku1Doc* doc = view->GetDocument();
    ASSERT_EQ(doc->m_pImport, &view->m_import);
    // The three clicks in the options dialog show up in the session as errorLog 1 and markerErrors
    // 2, while keyMode stays 0.
    EXPECT_EQ(view->m_import.errorLog, 1);
    EXPECT_EQ(view->m_import.markerErrors, 2);
    EXPECT_EQ(view->m_import.keyMode, 0);
    EXPECT_EQ(view->m_import.columnCount, 6);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(ImportDialogs, FileRequestAndCancelInEachDialogChangesNothing) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const std::string fixed = WriteFixture("fixed.txt", "1 1 0 0 1 1 5\n1 2 0 0 2 1 6\n");
    struct Case {
        const char* what;
        bool importInOptions;  // Import (else Cancel) in the options dialog
        std::string file;      // the file chosen; empty: the file dialog is cancelled
        bool layoutShown;      // the layout dialog opens (and is cancelled)
        size_t requests;
    } cases[] = {
        {"options cancelled", false, "", false, 0},
        {"file dialog cancelled", true, "", false, 1},
        {"layout cancelled", true, fixed, true, 1},
    };
    for (const Case& c : cases) {
        // A new ScriptedFileDialogs for each case, so Requests counts only that case's file
        // dialogs; leaving it without an Answer cancels the file dialog.
        orv::ScriptedFileDialogs files;
        if (!c.file.empty()) files.Answer(c.file);
        std::vector<orv_test::ModalStep> script = {
            {"575", [&c](QWidget* d) { Click(d, c.importInOptions ? orv::IDOK : orv::IDCANCEL); }}};
        // The space-separated fixture leads to the layout dialog "332", which is scripted only for
        // that case and cancelled.
        if (c.layoutShown) script.push_back({"332", [](QWidget* d) { Click(d, orv::IDCANCEL); }});
        orv_test::ModalSteps steps(script);
        view->DoImport();
        // Done must equal the script's size, so every scripted dialog actually appeared.
        EXPECT_EQ(steps.Done(), script.size()) << c.what;
        // When the options dialog is cancelled, no file dialog is requested at all; in the other
        // cases it is requested once.
        EXPECT_EQ(files.Requests().size(), c.requests) << c.what;
        EXPECT_EQ(doc->m_pImport, nullptr) << c.what;
        EXPECT_EQ(doc->m_pImportPanel, nullptr) << c.what;
        EXPECT_TRUE(view->m_import.lines.empty()) << c.what;  // the layout's cancel empties them
        EXPECT_EQ(doc->m_nIndividuals, 0) << c.what;
        EXPECT_TRUE(m_boxes->Texts().empty()) << c.what;
        // The first request must be an open dialog with no default extension and these four
        // filters, in this order.
        if (!files.Requests().empty()) {
            const orv::FileDialogRequest& r = files.Requests()[0];
            EXPECT_TRUE(r.open);
            EXPECT_EQ(r.defaultExtension, "");
            const std::vector<orv::FileFilter> filters = {{"All Files (*.*)", "*.*"},
                                                          {"Text files (*.txt)", "*.txt"},
                                                          {"DBASE Files (*.dbf)", "*.dbf"},
                                                          {"EXCEL Files (*.xls;*.xlsx)", "*.xls;*.xlsx"}};
            EXPECT_EQ(r.filters, filters);
        }
    }
}

TEST_F(ImportDialogs, FilesThatCannotBeImportedChangeNothing) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const std::string missingDbf = TmpPath("no-such-table.dbf");
    const std::string missingTxt = TmpPath("no-such-table.txt");
    // The blank file has only whitespace lines, and book.xls holds plain text, so it cannot be
    // read as a workbook.
    const std::string blank = WriteFixture("blank.txt", "\n   \n\t\n");
    const std::string workbook = WriteFixture("book.xls", "not read");
    struct Case {
        std::string file;
        std::string message;
    } cases[] = {
        {missingDbf, "Unable to open " + missingDbf},
        {missingTxt, "Unable to open " + missingTxt},
        {blank, "The file " + blank + " holds no line to import."},
        {workbook, "Cannot read the workbook " + workbook + " !"},
    };
    for (const Case& c : cases) {
        // Cleared before each case, so Texts must hold exactly that case's single message.
        m_boxes->Clear();
        orv::ScriptedFileDialogs files;
        files.Answer(c.file);
        orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}});
        view->DoImport();
        EXPECT_EQ(m_boxes->Texts(), Texts{c.message}) << c.file;
        EXPECT_EQ(doc->m_pImport, nullptr) << c.file;
        EXPECT_EQ(doc->m_pImportPanel, nullptr) << c.file;
        EXPECT_EQ(doc->m_nIndividuals, 0) << c.file;
    }
}

}  // namespace
