// The wait cursor over the program while a long task runs on the user-interface thread, and
// the normal pointer over every dialog and box the task shows: Sample/Import's reading (a
// tab-delimited and a fixed-width table, whose layout dialog is asked in the middle of the
// read) and the column panel's OK that converts the rows; Edit/Add Trait/From Table into a
// sample with individuals and the keyed marker import; Edit/Add Trait/From Text File; traits
// derived over the whole sample (a column's pedigree mean, a formula); the document written
// by File/Save As and by the closing question; Sample/Save As Text; and, in one table, the
// sample window's other long commands, each chosen from its menu or the column menu with its
// dialogs answered (derived traits and markers, the trait dialogs' OK, the Mendelian-error
// test, Statistics, the simulated marker files, Save in Table, a workbook's read, Construct
// Pedigrees). A view of the test's own, attached to the sample, notes the pointer whenever
// the task tells the document's views of its change, which it does from inside its work; a
// box that the work itself shows notes it too.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "archive/sheetimport.h"
#include "framework/core/archive.h"
#include "framework/ui/messagebox.h"
#include "framework/ui/multidoctemplate.h"
#include "framework/ui/services.h"
#include "framework/ui/view.h"
#include "graphs/graphdat.h"
#include "graphs/ui/curveselectdlg.h"
#include "models/segrmodel.h"
#include "models/ui/childbutton.h"
#include "models/ui/segrmodeldlg.h"
#include "optim/runprotocol.h"
#include "res/resource.h"
#include "results/archtables.h"
#include "results/savetable.h"
#include "sample/traitchar.h"
#include "sample/ui/columnadjustdlg.h"
#include "sample/ui/traitimportdlg.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/ui/markersimulationdlg.h"
#include "tests/app/main_frame_keys.h"
#include "tests/sample/ui/import_ui_fixture.h"
#include "traits/adjusted.h"
#include "traits/ui/columnexprdlg.h"
#include "traits/ui/markerfactordlg.h"
#include "traits/ui/standardizationdlg.h"
#include "traits/ui/statisticsdlg.h"
#include "traits/ui/traitpropertiesdlg.h"
#include "traits/ui/traitselectdlg.h"

namespace {

using namespace orv_importui;
namespace r = orv::res;

constexpr int kWait = static_cast<int>(Qt::WaitCursor);
constexpr int kArrow = static_cast<int>(Qt::ArrowCursor);

// The pointer the program shows over its windows: -1 when nothing overrides the windows' own.
int PointerShape() {
    const QCursor* c = QApplication::overrideCursor();
    return c != nullptr ? static_cast<int>(c->shape()) : -1;
}

// A view of the test's own on a document: the pointer at each change the document announces.
class PointerNotingView : public orv::CViewBase {
public:
    explicit PointerNotingView(orv::CDocument* doc) : m_doc(doc) { doc->AddView(this); }
    ~PointerNotingView() override {
        if (GetDocument() != nullptr) m_doc->RemoveView(this);
    }
    void OnUpdate(orv::CViewBase*, intptr_t, orv::CObject*) override { seen.push_back(PointerShape()); }
    // What was seen since the last call: the shapes, then emptied.
    std::vector<int> Take() {
        std::vector<int> s;
        s.swap(seen);
        return s;
    }
    std::vector<int> seen;

private:
    orv::CDocument* m_doc;
};

// Each shape of a task's announcements is the wait cursor (and there was at least one).
::testing::AssertionResult AllWait(const std::vector<int>& seen) {
    if (seen.empty()) return ::testing::AssertionFailure() << "the task announced no change";
    for (int s : seen)
        if (s != kWait) return ::testing::AssertionFailure() << "pointer " << s << " during the task";
    return ::testing::AssertionSuccess();
}

// A document type of the test's own whose writing notes the pointer shown meanwhile.
class PointerNotingDoc : public orv::CDocument {
public:
    static inline std::vector<int> written;
    void Serialize(orv::CArchive& ar) override {
        if (ar.IsStoring()) {
            written.push_back(PointerShape());
            const char bytes[] = "noted";
            ar.Write(bytes, sizeof bytes);
        } else {
            std::vector<char> rest(ar.Remaining());
            ar.Read(rest.data(), rest.size());
        }
    }
};

// Pedigrees of five members: the founders and three children; a real trait and a text trait
// that names every individual once (the key of a marker import).
std::string SampleTable(int pedigrees) {
    std::ostringstream t;
    t << "Pedigree\tIndivid\tFather\tMother\tSex\tProband\tHeight\tBadge\n";
    for (int p = 1; p <= pedigrees; ++p)
        for (int m = 1; m <= 5; ++m) {
            t << "P" << p << "\t" << m << "\t" << (m > 2 ? "1" : "") << "\t" << (m > 2 ? "2" : "") << "\t"
              << (m == 2 || m == 4 ? 2 : 1) << "\t1\t" << 150 + (p * 7 + m * 3) % 40 << "." << m << "\tB" << p << "_"
              << m << "\n";
        }
    return t.str();
}

class TheWaitCursorShowsOnLongTasks : public ImportApp {
protected:
    void SetUp() override {
        ImportApp::SetUp();
        // A model run's reports reach its window on this thread, as in the program.
        static orv::QtUiDispatcher* dispatcher = new orv::QtUiDispatcher();
        orv::SetUiDispatcher(dispatcher);
    }
    void TearDown() override {
        // A model run still going ends before the windows do.
        orv_test::PumpUntil([] { return orv::g_bOptimBusy.load() == 0; }, 20000);
        orv::SetMessageBoxHandler(nullptr);
        orv::ClearModalRunners();
        ImportApp::TearDown();
        orv::SetUiDispatcher(nullptr);
    }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The program with a sample of the table, imported through Sample/Import as proposed into
    // its empty sample window: that window.
    orv::CVesku1View* StartWithSample(const std::string& table) {
        orv::CVesku1View* view = StartEmpty();
        if (view == nullptr) return nullptr;
        m_files->Answer(Write("sample.txt", table));
        orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}});
        Frame()->OnCommand(r::ID_SAMPLE_IMPORT);
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
        orv::CImportColumnsDlg* panel = Panel(view);
        if (panel == nullptr) return nullptr;
        panel->Spin(orv::CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
        panel->Spin(orv::CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
        PressOk(panel);
        return view;
    }
    // A step that answers the program's real box with its button, noting the pointer it had.
    static orv_test::ModalStep AnswerBox(int button, int& pointer) {
        return {"MessageBox", [button, &pointer](QWidget* w) {
                    pointer = PointerShape();
                    auto* box = dynamic_cast<orv::CMessageBoxDialog*>(w);
                    ASSERT_NE(box, nullptr);
                    QTest::mouseClick(box->Button(button), Qt::LeftButton);
                }};
    }
    // The command's item of the main window's menu, brought up to date as the menu does
    // before it shows, chosen; its dialogs are answered by the steps.
    void FromMenu(uint32_t id, std::vector<orv_test::ModalStep> dialogs = {}) {
        const size_t count = dialogs.size();
        orv_test::ModalSteps steps(std::move(dialogs));
        QAction* item = orv_apptest::MenuItem(Frame(), id);
        ASSERT_NE(item, nullptr) << id;
        ASSERT_TRUE(item->isEnabled()) << id;
        item->trigger();
        Pump();
        EXPECT_EQ(steps.Done(), count) << id;
    }
    // The command of the column menu that a right click on the trait's column opens.
    void FromColumnMenu(orv::CVesku1View* view, const std::string& trait, uint32_t id,
                        std::vector<orv_test::ModalStep> dialogs = {}) {
        const auto& traits = view->GetDocument()->traitList;
        int k = 0;
        while (k < static_cast<int>(traits.size()) && traits[static_cast<size_t>(k)]->m_strName != trait) ++k;
        ASSERT_LT(k, static_cast<int>(traits.size())) << trait;
        const size_t count = dialogs.size();
        orv_test::ModalSteps steps(std::move(dialogs));
        bool offered = false;
        orv::CVesku1View::s_trackPopupMenu = [&](QMenu* menu, orv::CPoint) {
            for (QAction* a : menu->actions())
                if (a->data().toUInt() == id) {
                    offered = true;
                    a->trigger();
                }
        };
        const int column = orv::CVesku1View::kFixedColumns + k;
        view->OnRButtonDown(0, orv::CPoint{view->ColumnLeft(column) + 3, view->m_nRowsTop + 2});
        orv::CVesku1View::s_trackPopupMenu = nullptr;
        Pump();
        EXPECT_TRUE(offered) << id;
        EXPECT_EQ(steps.Done(), count) << id;
    }
    // Picks the items of the list (as a click on each, then on the move button does).
    static void Pick(QWidget* d, int list, int move, const std::vector<std::string>& names) {
        auto* from = Control<QListWidget>(d, list);
        ASSERT_NE(from, nullptr);
        for (const std::string& n : names) {
            const QList<QListWidgetItem*> found = from->findItems(QString::fromStdString(n), Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << n;
            from->setCurrentItem(found[0]);
            Click(d, move);
        }
    }
    static void Choose(QWidget* d, int id, const std::string& text) {
        auto* combo = Control<QComboBox>(d, id);
        ASSERT_NE(combo, nullptr) << id;
        const int i = combo->findText(QString::fromStdString(text));
        ASSERT_GE(i, 0) << text;
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }
    // The dialog of the sample's newest segregation window.
    static orv::CSegrModelDlg* Segregation(orv::CVesku1Doc* doc) {
        auto* window = doc->childWindows.empty() ? nullptr : dynamic_cast<orv::CChildButton*>(doc->childWindows.back());
        return window != nullptr ? window->Dialog() : nullptr;
    }
    static void Type(QWidget* d, int id, const std::string& text) {
        auto* edit = Control<QLineEdit>(d, id);
        ASSERT_NE(edit, nullptr) << id;
        edit->setText(QString::fromStdString(text));
    }
};

TEST_F(TheWaitCursorShowsOnLongTasks, SampleImportReadsAndConvertsUnderIt) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    PointerNotingView noting(doc);

    // The read: the options dialog before it has the normal pointer; the file's lines are
    // read and shown under the wait cursor, which goes when the command ends.
    m_files->Answer(Write("sample.txt", SampleTable(40)));
    int atOptions = -2;
    {
        orv_test::ModalSteps steps({{"575", [&](QWidget* d) {
                                         atOptions = PointerShape();
                                         Click(d, orv::IDOK);
                                     }}});
        Frame()->OnCommand(r::ID_SAMPLE_IMPORT);
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
    }
    EXPECT_EQ(atOptions, -1);
    EXPECT_TRUE(AllWait(noting.Take()));
    EXPECT_EQ(PointerShape(), -1);
    orv::CImportColumnsDlg* panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(doc->m_pImport, nullptr);

    // The panel's OK: the rows become the sample under the wait cursor.
    panel->Spin(orv::CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(orv::CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    noting.Take();
    PressOk(panel);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_EQ(doc->indList.size(), 200u);
    EXPECT_TRUE(AllWait(noting.Take()));
    EXPECT_EQ(PointerShape(), -1);
}

TEST_F(TheWaitCursorShowsOnLongTasks, DialogsAndBoxesInsideTheReadHaveTheNormalPointer) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    PointerNotingView noting(doc);

    // A fixed-width table: its layout dialog is asked in the middle of the read.
    std::string fixed;
    for (int p = 1; p <= 8; ++p)
        for (int m = 1; m <= 3; ++m)
            fixed += "F" + std::to_string(p) + "   " + std::to_string(m) + "   " + (m == 3 ? "1   2" : "     ") + "   " +
                     std::to_string(m == 2 ? 2 : 1) + "   1   17" + std::to_string(m) + "\n";
    m_files->Answer(Write("fixed.txt", fixed));
    int atLayout = -2;
    {
        orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }},
                                    {std::to_string(orv::CColumnAdjustDlg::IDD), [&](QWidget* d) {
                                         atLayout = PointerShape();
                                         Click(d, orv::IDOK);
                                     }}});
        Frame()->OnCommand(r::ID_SAMPLE_IMPORT);
        Pump();
        EXPECT_EQ(steps.Done(), 2u);
    }
    EXPECT_EQ(atLayout, kArrow);
    EXPECT_NE(doc->m_pImport, nullptr);
    EXPECT_TRUE(AllWait(noting.Take()));
    EXPECT_EQ(PointerShape(), -1);
    orv::CImportColumnsDlg* panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    Click(panel, orv::IDCANCEL);
    PumpDeletes();
    ASSERT_EQ(doc->m_pImport, nullptr);

    // A file the read refuses: its real box has the normal pointer, and the wait cursor is
    // gone afterwards.
    orv::SetMessageBoxHandler(orv::ShowQtMessageBox);
    m_files->Answer(Write("blank.txt", "\n   \n\t\n"));
    int atBox = -2;
    std::string boxText;
    {
        orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}, AnswerBox(orv::IDOK, atBox)});
        Frame()->OnCommand(r::ID_SAMPLE_IMPORT);
        Pump();
        EXPECT_EQ(steps.Done(), 2u);
    }
    EXPECT_EQ(atBox, kArrow);
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_EQ(PointerShape(), -1);
}

TEST_F(TheWaitCursorShowsOnLongTasks, ImportsIntoASampleWithIndividualsRunUnderIt) {
    orv::CVesku1View* view = StartWithSample(SampleTable(20));
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    ASSERT_EQ(doc->indList.size(), 100u);
    ASSERT_TRUE(m_boxes->Texts().empty());
    PointerNotingView noting(doc);

    // Edit/Add Trait/From Table keyed by pedigree and individual.
    m_files->Answer(Write("weights.txt", "Pedigree\tIndivid\tWeight\nP1\t1\t80.5\nP2\t3\t61\nP7\t5\t55.25\n"));
    {
        orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}});
        Frame()->OnCommand(r::ID_ADD_TRAIT_FROM_TABLE);
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
    }
    EXPECT_TRUE(AllWait(noting.Take()));
    orv::CImportColumnsDlg* panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    panel->Spin(orv::CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(orv::CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    noting.Take();
    PressOk(panel);
    EXPECT_TRUE(m_boxes->Texts().empty());
    ASSERT_GE(doc->FindTraitKey("Weight"), 0);
    EXPECT_TRUE(AllWait(noting.Take()));
    EXPECT_EQ(PointerShape(), -1);

    // The keyed marker import: genotypes one a row, keyed by the badges.
    m_files->Answer(Write("genotypes.txt", "Key\tMarker\tGenotype\nB1_1\tM7\t1/2\nB1_3\tM7\t2/2\nB2_2\tM7\t1/1\n"));
    {
        orv_test::ModalSteps steps({{"575", [](QWidget* d) {
                                         auto* list = Control<QComboBox>(d, orv::CTraitImportDlg::IDC_KEY_LIST);
                                         ASSERT_NE(list, nullptr);
                                         const int badge = list->findText("Badge");
                                         ASSERT_GE(badge, 0);
                                         list->setCurrentIndex(badge);
                                         emit list->activated(badge);
                                         Click(d, orv::IDOK);
                                     }}});
        Frame()->OnCommand(r::ID_ADD_TRAIT_FROM_TABLE);
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
    }
    EXPECT_EQ(view->m_import.keyMode, 100);
    panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    panel->Spin(orv::CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    for (auto [column, entry] : {std::pair{2, 2}, std::pair{3, 3}}) {  // Marker_ID, Genotype
        panel->Spin(orv::CImportColumnsDlg::IDC_COLUMN)->setValue(column);
        panel->RoleList()->setCurrentIndex(entry);
        emit panel->RoleList()->activated(entry);
    }
    noting.Take();
    PressOk(panel);
    const int32_t m7 = doc->FindTraitKey("M7");
    ASSERT_GE(m7, 0);
    EXPECT_EQ(doc->GetTrait(m7)->m_nType, orv::TraitChar::kMarker);
    EXPECT_TRUE(AllWait(noting.Take()));
    EXPECT_EQ(PointerShape(), -1);

    // Edit/Add Trait/From Text File.
    const size_t traits = doc->traitList.size();
    m_files->Answer(Write("age.txt", "P1\t1\t51\nP3\t4\t12\n"));
    Frame()->OnCommand(r::ID_ADD_TRAIT_FROM_TEXT);
    Pump();
    EXPECT_TRUE(m_boxes->Texts().empty());
    ASSERT_EQ(doc->traitList.size(), traits + 1);
    EXPECT_TRUE(AllWait(noting.Take()));
    EXPECT_EQ(PointerShape(), -1);
}

TEST_F(TheWaitCursorShowsOnLongTasks, TraitsDerivedOverTheSampleAreComputedUnderIt) {
    orv::CVesku1View* view = StartWithSample(SampleTable(20));
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const int32_t height = doc->FindTraitKey("Height");
    ASSERT_GE(height, 0);
    PointerNotingView noting(doc);

    // The column menu's Pedigree Mean of Height.
    view->m_pLabelTrait = doc->GetTrait(height);
    const size_t before = doc->traitList.size();
    view->OnCmdMsg(r::ID_PEDIGREE_MEAN, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    EXPECT_EQ(doc->traitList.size(), before + 1);
    EXPECT_TRUE(AllWait(noting.Take()));
    EXPECT_EQ(PointerShape(), -1);

    // Edit/Add Trait/Formula: the dialog has the normal pointer until its OK computes.
    int atDialog = -2;
    {
        orv_test::ModalSteps steps({{std::to_string(orv::CColumnExprDlg::IDD), [&](QWidget* d) {
                                         atDialog = PointerShape();
                                         Control<QLineEdit>(d, orv::CColumnExprDlg::IDC_NAME)->setText("Twice");
                                         Control<QLineEdit>(d, orv::CColumnExprDlg::IDC_EXPRESSION)->setText("Height*2");
                                         Click(d, orv::CColumnExprDlg::IDC_CREATE);
                                     }}});
        Frame()->OnCommand(r::ID_ADD_TRAIT_FORMULA);
        Pump();
        EXPECT_EQ(steps.Done(), 1u);
    }
    EXPECT_EQ(atDialog, -1);
    EXPECT_TRUE(m_boxes->Texts().empty());
    ASSERT_GE(doc->FindTraitKey("Twice"), 0);
    EXPECT_TRUE(AllWait(noting.Take()));
    EXPECT_EQ(PointerShape(), -1);
}

TEST_F(TheWaitCursorShowsOnLongTasks, DocumentsAndTablesAreWrittenUnderIt) {
    orv::CVesku1View* view = StartWithSample(SampleTable(10));
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();

    // Sample/Save As Text into a folder that cannot take the file: the box of the refusal
    // comes from inside the writing, under the wait cursor (the recorder shows no window).
    std::vector<int> atBoxes;
    orv::SetMessageBoxHandler([&](const std::string&, const std::string&, unsigned) {
        atBoxes.push_back(PointerShape());
        return orv::IDOK;
    });
    m_files->Answer(m_dir.filePath("no such folder/sample.txt").toStdString());
    view->OnCmdMsg(r::ID_SAVE_AS_TEXT, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    EXPECT_EQ(atBoxes, std::vector<int>{kWait});
    EXPECT_EQ(PointerShape(), -1);
    orv::SetMessageBoxHandler(nullptr);

    // File/Save As, and the closing question's Yes, write the document under the wait cursor;
    // the question itself has the normal pointer.
    m_app->AddDocTemplate(std::make_unique<orv::CMultiDocTemplate>(
        901, "ORV\n\nNoted\nNoted Files(*.wcn)\n.wcn\nORV.NotedWrite\nNoted",
        [] { return std::make_unique<PointerNotingDoc>(); }, [] { return new orv::CMDIChildWnd; },
        [] { return new orv::CView; }));
    const std::string file = Write("a.wcn", "anything");
    orv::CDocument* noted = m_app->OpenDocumentFile(file);
    ASSERT_NE(noted, nullptr);
    Pump();
    PointerNotingDoc::written.clear();
    m_files->Answer(m_dir.filePath("b.wcn").toStdString());
    Frame()->OnCommand(r::ID_FILE_SAVE_AS);
    Pump();
    EXPECT_EQ(PointerNotingDoc::written, std::vector<int>{kWait});
    EXPECT_EQ(PointerShape(), -1);

    noted->SetModifiedFlag(true);
    orv::SetMessageBoxHandler(orv::ShowQtMessageBox);
    int atQuestion = -2;
    {
        orv_test::ModalSteps steps({AnswerBox(orv::IDYES, atQuestion)});
        PointerNotingDoc::written.clear();
        EXPECT_TRUE(orv::SaveModifiedDocument(noted));
        EXPECT_EQ(steps.Done(), 1u);
    }
    EXPECT_TRUE(atQuestion == kArrow || atQuestion == -1) << atQuestion;
    EXPECT_EQ(PointerNotingDoc::written, std::vector<int>{kWait});
    EXPECT_EQ(PointerShape(), -1);
}

// ---------------------------------------------------------------------------------------
// The long commands of the sample window, each through the menu a user takes

// Twenty pedigrees of five (the founder couple and three children): an integer age, a real
// height, two integer columns of allele numbers, two markers of two alleles passed on by
// Mendel's rules (no error in any pedigree), a text trait.
std::string CommandTable() {
    static const char* const m1[5] = {"1/2", "1/1", "1/1", "1/2", "1/1"};
    static const char* const m2[5] = {"1/1", "2/2", "1/2", "1/2", "1/2"};
    std::ostringstream t;
    t << "Pedigree\tIndivid\tFather\tMother\tSex\tProband\tAge\tHeight\tA1\tA2\tM1\tM2\tColour\n";
    for (int p = 1; p <= 20; ++p)
        for (int m = 1; m <= 5; ++m) {
            const int i = m - 1;
            t << "P" << p << "\t" << m << "\t" << (m > 2 ? "1" : "") << "\t" << (m > 2 ? "2" : "") << "\t"
              << (m == 2 || m == 4 ? 2 : 1) << "\t1\t" << (m > 2 ? 4 + (p + m) % 13 : 30 + (p * 3 + m) % 20) << "\t"
              << 150 + (p * 7 + m * 3) % 40 << "." << m << "\t" << 1 + (p + m) % 3 << "\t" << 1 + (p * m) % 3 << "\t"
              << m1[i] << "\t" << m2[i] << "\t" << ((p + m) % 2 == 0 ? "red" : "blue") << "\n";
        }
    return t.str();
}

// The pointer while each box was shown, with its text (the recorder answers a box without
// showing a window, so a box from inside the work sees the wait cursor, one asked before the
// work the normal pointer).
class BoxPointers {
public:
    BoxPointers() {
        m_previous = orv::SetMessageBoxHandler([this](const std::string& text, const std::string& caption,
                                                      unsigned flags) {
            seen.emplace_back(text, PointerShape());
            return m_previous(text, caption, flags);
        });
    }
    ~BoxPointers() { orv::SetMessageBoxHandler(m_previous); }
    BoxPointers(const BoxPointers&) = delete;
    BoxPointers& operator=(const BoxPointers&) = delete;
    std::vector<std::pair<std::string, int>> seen;

private:
    orv::MessageBoxHandler m_previous;
};

// One long command: the state the user brings the program to, the command through its menu
// with its dialogs answered, the boxes it shows (with the pointer each must have) and what
// shows that its work was done.
struct LongCommand {
    std::string name;
    std::function<void()> prepare;
    std::function<void()> run;
    std::vector<std::pair<std::string, int>> boxes;
    std::function<bool()> done;
};

TEST_F(TheWaitCursorShowsOnLongTasks, EveryLongCommandWorksUnderItThroughItsMenu) {
    orv::CVesku1View* view = StartWithSample(CommandTable());
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* sample = view->GetDocument();
    ASSERT_EQ(sample->indList.size(), 100u);
    ASSERT_TRUE(m_boxes->Texts().empty());
    for (const char* name : {"Age", "Height", "A1", "A2", "M1", "M2", "Colour"})
        ASSERT_GE(sample->FindTraitKey(name), 0) << name;
    ASSERT_EQ(sample->GetTrait(sample->FindTraitKey("M1"))->m_nType, orv::TraitChar::kMarker);
    ASSERT_EQ(sample->GetTrait(sample->FindTraitKey("A1"))->m_nType, orv::TraitChar::kInteger);
    // The sample has its file (Save in Table writes its copy beside it).
    m_files->Answer(m_dir.filePath("sample.smp").toStdString());
    FromMenu(r::ID_FILE_SAVE_AS);
    ASSERT_FALSE(sample->GetPathName().empty());

    auto has = [sample](const char* name) { return [sample, name] { return sample->FindTraitKey(name) >= 0; }; };
    auto ok = [](QWidget* d) { Click(d, orv::IDOK); };
    // The trait selection dialog: the traits moved to its list, the new trait's name, OK.
    const auto Select = [](std::vector<std::string> traits, std::string name) {
        using D = orv::CTraitSelectDlg;
        return std::vector<orv_test::ModalStep>{{std::to_string(D::IDD), [=](QWidget* d) {
                                                     Pick(d, D::IDC_LEFT, D::IDC_ADD, traits);
                                                     Type(d, D::IDC_NAME, name);
                                                     Click(d, orv::IDOK);
                                                 }}};
    };
    orv::CVesku1Doc* empty = nullptr;
    orv::CVesku1Doc* working = sample;  // the sample the commands work on
    const std::string markerFiles = m_dir.filePath("markers.txt").toStdString();
    const std::string workbook = Write("book.xlsx", "not a workbook");
    const std::vector<LongCommand> commands = {
        {"Edit/Add Trait/Sex as Integer", nullptr, [&] { FromMenu(r::ID_ADD_TRAIT_SEX); }, {}, has("ISex")},
        {"Edit/Add Trait/Standardized", nullptr,
         [&] {
             FromMenu(r::ID_ADD_TRAIT_STANDARDIZED, {{std::to_string(orv::CStandardizationDlg::IDD), [&](QWidget* d) {
                                                          Choose(d, orv::CStandardizationDlg::IDC_TRAIT, "Height");
                                                          Type(d, orv::CStandardizationDlg::IDC_NAME, "ZHeight");
                                                          ok(d);
                                                      }}});
         },
         {}, has("ZHeight")},
        {"Edit/Add Trait/Number of Minor Allele", nullptr,
         [&] {
             FromMenu(r::ID_ADD_TRAIT_MINOR_ALLELES, {{std::to_string(orv::CStandardizationDlg::IDD), [&](QWidget* d) {
                                                           Choose(d, orv::CStandardizationDlg::IDC_TRAIT, "M1");
                                                           ok(d);
                                                       }}});
         },
         {}, has("NMA_M1")},
        {"Edit/Add Trait/Adjusted",
         [&] {
             // A straight line of Height over Age fitted earlier.
             orv::CGraphDat* line = sample->m_curves.Add("Line");
             line->traitName = "Height";
             line->traitKey = sample->FindTraitKey("Height");
             line->covarName = "Age";
             line->covarKey = sample->FindTraitKey("Age");
             line->groupKey = -1;
             line->nIntervals = 1;
             line->breaks[0] = 0;
             line->breaks[1] = 100;
             line->powers[0] = 1;
             line->coef[1] = 150;
             line->coef[2] = 0.5;
             line->nCoef = 2;
         },
         [&] {
             FromMenu(r::ID_ADD_TRAIT_ADJUSTED, {{std::to_string(orv::CCurveSelectDlg::IDD), [&](QWidget* d) {
                                                      Type(d, orv::CCurveSelectDlg::IDC_TRAIT_NAME, "AdjHeight");
                                                      ok(d);
                                                  }}});
         },
         {}, has("AdjHeight")},
        {"Edit/Edit Trait/Adjusted",
         [&] {
             // A curve whose covariate has left the sample: the work finds it out and says so.
             orv::CGraphDat* gone = sample->m_curves.Add("Gone");
             *gone = *sample->m_curves.FindByName("Line");
             gone->name = "Gone";
             gone->covarName = "Weight";
             gone->covarKey = 9999;
         },
         [&] {
             FromMenu(r::ID_EDIT_TRAIT_ADJUSTED, {{std::to_string(orv::CCurveSelectDlg::IDD), [&](QWidget* d) {
                                                       // the second curve, the one whose trait went
                                                       auto* list =
                                                           Control<QListWidget>(d, orv::CCurveSelectDlg::IDC_CURVES);
                                                       ASSERT_NE(list, nullptr);
                                                       list->setCurrentRow(1);
                                                       ok(d);
                                                   }}});
         },
         {{orv::CurveTraitGoneText("Weight"), kWait}}, [] { return true; }},
        {"Edit/Add Trait/Missing Mean", nullptr,
         [&] {
             FromMenu(r::ID_ADD_TRAIT_MISSING_MEAN, Select({"Age", "Height"}, "MeanAH"));
         },
         {}, has("MeanAH")},
        {"Edit/Add Trait/Marker from Alleles", nullptr,
         [&] {
             FromMenu(r::ID_MARKER_FROM_ALLELES, Select({"A1", "A2"}, "MA"));
         },
         {}, has("MA")},
        {"Edit/Add Trait/Haplotype recover", nullptr,
         [&] {
             FromMenu(r::ID_HAPLOTYPE_RECOVER, Select({"M1", "M2"}, "Hap"));
         },
         {}, has("Hap")},
        {"Edit/Add Trait/Factorized Marker", nullptr,
         [&] {
             FromMenu(r::ID_ADD_TRAIT_FACTORIZED, {{std::to_string(orv::CMarkerFactorDlg::IDD), [&](QWidget* d) {
                                                        Type(d, orv::CMarkerFactorDlg::IDC_NAME, "F1");
                                                        ok(d);
                                                    }}});
         },
         {}, has("F1")},
        {"ColMenu/Test Errors", nullptr, [&] { FromColumnMenu(view, "M1", r::ID_TEST_ERRORS); },
         {{"Errors not found", kWait}}, [] { return true; }},
        {"ColMenu/Properties (a new name)", nullptr,
         [&] {
             FromColumnMenu(view, "Height", r::ID_COLUMN_PROPERTIES,
                            {{std::to_string(orv::CTraitPropertiesDlg::IDD), [&](QWidget* d) {
                                  Type(d, orv::CTraitPropertiesDlg::IDC_NAME, "Stature");
                                  ok(d);
                              }}});
         },
         {}, has("Stature")},
        {"ColMenu/Delete", nullptr, [&] { FromColumnMenu(view, "Colour", r::ID_COLUMN_DELETE); },
         {{"Delete the trait <Colour>, are you sure ?", -1}}, [sample] { return sample->FindTraitKey("Colour") < 0; }},
        {"View/Statistics", nullptr,
         [&] {
             // A formula the work cannot read: its message comes from inside the work.
             FromMenu(r::ID_VIEW_STATISTICS, {{std::to_string(orv::CStatisticsDlg::IDD), [&](QWidget* d) {
                                                   Type(d, orv::CStatisticsDlg::IDC_TRAIT1, "Age +");
                                                   Click(d, orv::CStatisticsDlg::IDC_COMPUTE);
                                                   Click(d, orv::IDCANCEL);
                                               }}});
         },
         {{"Error in Trait 1 expression !", kWait}}, [] { return true; }},
        {"Serial/Markers/To Files", nullptr,
         [&] {
             m_files->Answer(markerFiles);
             FromMenu(r::ID_MARKERS_TO_FILES, {{"CMarkerSimulationDlg", [&](QWidget* d) {
                                                    Type(d, orv::CMarkerSimulationDlg::IDC_MAF, "0.3");
                                                    Type(d, orv::CMarkerSimulationDlg::IDC_BLOCKS, "1");
                                                    ok(d);  // the dialog stays open for more files
                                                    Click(d, orv::IDCANCEL);
                                                }}});
         },
         {}, [&] { return std::filesystem::exists(markerFiles); }},
        {"Save in Table of a segregation window",
         [&] {
             // A segregation run of the trait the window proposes, to its end: Save keeps it.
             FromMenu(r::ID_SEGREGATION_CONVENTIONAL);
             ASSERT_NE(Segregation(sample), nullptr);
             auto* run = Segregation(sample)->findChild<QPushButton*>(QString::number(orv::segr_ids::kRun));
             ASSERT_NE(run, nullptr);
             QTest::mouseClick(run, Qt::LeftButton);
             ASSERT_TRUE(orv_test::PumpUntil(
                 [this] {
                     for (const std::string& t : m_boxes->Texts())
                         if (t == orv::CSegrModel::kMsgFinished || t == orv::CSegrModel::kMsgFailed) return true;
                     return false;
                 },
                 60000));
             Pump();
         },
         [&] {
             ASSERT_NE(Segregation(sample), nullptr);
             auto* save = Segregation(sample)->findChild<QPushButton*>(QString::number(orv::segr_ids::kSave));
             ASSERT_NE(save, nullptr);
             ASSERT_TRUE(save->isEnabled());
             // The empty table box proposes a table; Save again keeps the variant there.
             orv_test::ModalSteps steps({{"142", [](QWidget* d) {
                                              Click(d, orv::savetable_ids::kSave);
                                              Click(d, orv::savetable_ids::kSave);
                                          }}});
             QTest::mouseClick(save, Qt::LeftButton);
             Pump();
             EXPECT_EQ(steps.Done(), 1u);
         },
         {}, [&] { return orv::TableCount(*sample) == 1; }},
        {"Sample/Import of a workbook",
         [&] {
             FromMenu(r::ID_FILE_NEW);
             empty = ActiveView() != nullptr ? ActiveView()->GetDocument() : nullptr;
             ASSERT_NE(empty, sample);
             working = empty;
         },
         [&] {
             m_files->Answer(workbook);
             FromMenu(r::ID_SAMPLE_IMPORT, {{"575", ok}});
         },
         {{orv::CannotReadWorkbookText(workbook), kWait}},
         [&] { return empty != nullptr && empty->m_pImport == nullptr; }},
        {"Serial/Pedigrees/Construct from the open sample", nullptr,
         [&] { FromMenu(r::ID_PEDIGREES_CONSTRUCT, {{std::to_string(orv::CPedigreeStructDlg::IDD), ok}}); }, {},
         [&] { return empty != nullptr && empty->indList.size() == sample->indList.size(); }},
    };

    for (const LongCommand& c : commands) {
        SCOPED_TRACE(c.name);
        if (c.prepare) c.prepare();
        ASSERT_NE(working, nullptr);
        PointerNotingView noting(working);
        BoxPointers boxes;
        c.run();
        EXPECT_TRUE(c.done());
        // Whatever the work told the windows, it told them under the wait cursor.
        const std::vector<int> seen = noting.Take();
        for (int s : seen) EXPECT_EQ(s, kWait) << "the windows were told of the work under this pointer";
        EXPECT_EQ(boxes.seen, c.boxes);
        // Each command shows its pointer at least once from inside its work.
        EXPECT_TRUE(!seen.empty() || std::any_of(c.boxes.begin(), c.boxes.end(),
                                                 [](const auto& b) { return b.second == kWait; }));
        EXPECT_EQ(PointerShape(), -1);
    }
}

}  // namespace
