// The wait cursor over the program while a long task runs on the user-interface thread, and
// the normal pointer over every dialog and box the task shows: Sample/Import's reading (a
// tab-delimited and a fixed-width table, whose layout dialog is asked in the middle of the
// read) and the column panel's OK that converts the rows; Edit/Add Trait/From Table into a
// sample with individuals and the keyed marker import; Edit/Add Trait/From Text File; traits
// derived over the whole sample (a column's pedigree mean, a formula); the document written
// by File/Save As and by the closing question; Sample/Save As Text. A view of the test's own,
// attached to the sample, notes the pointer whenever the task tells the document's views of
// its change, which it does from inside its work.
#include <QApplication>
#include <QCursor>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "framework/core/archive.h"
#include "framework/ui/messagebox.h"
#include "framework/ui/multidoctemplate.h"
#include "framework/ui/services.h"
#include "framework/ui/view.h"
#include "res/resource.h"
#include "sample/traitchar.h"
#include "sample/ui/columnadjustdlg.h"
#include "sample/ui/traitimportdlg.h"
#include "tests/sample/ui/import_ui_fixture.h"
#include "traits/ui/columnexprdlg.h"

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
    void TearDown() override {
        orv::SetMessageBoxHandler(nullptr);
        orv::ClearModalRunners();
        ImportApp::TearDown();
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

}  // namespace
