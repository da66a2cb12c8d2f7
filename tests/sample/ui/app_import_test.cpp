// Sample/Import end to end through its windows: the options dialog, the file, the column
// panel in the navigator pane, OK; a fixed-width file through the layout dialog; closing
// the window in the middle of an import.
#include <QPointer>
#include <QTreeWidget>

#include "archive/opentextfiles.h"
#include "import_ui_fixture.h"
#include "res/resource.h"
#include "sample/import_assignment.h"
#include "sample/import_reader.h"
#include "sample/ui/columnadjustdlg.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_importui;

using AppImport = ImportApp;

TEST_F(AppImport, TheExampleTableThroughTheWindowsSavesTheBundledSample) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    const std::string table = orv_test::ExampleCopy("example.txt");
    m_files->Answer(table);
    bool optionsPicture = false;
    orv_test::ModalSteps steps({{"575", [&](QWidget* d) {
                                     optionsPicture = SavePicture(d, "import_options.png");
                                     Click(d, orv::IDOK);
                                 }}});
    Frame()->OnCommand(orv::res::ID_SAMPLE_IMPORT);
    Pump();
    EXPECT_EQ(steps.Done(), 1u);
    EXPECT_TRUE(optionsPicture);

    // The panel sits over the whole left pane.
    QPointer<orv::CImportColumnsDlg> panel = Panel(view);
    orv::CSTrViev* tree = Tree(view);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(panel->parentWidget(), tree);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), tree->rect());
    EXPECT_GT(tree->width(), 0);

    panel->Spin(orv::CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(orv::CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    EXPECT_EQ(view->HeaderItemText(7), "Height");
    view->OnHScroll(orv::SB_LINERIGHT, 0);
    EXPECT_EQ(view->m_nFirstColumn, 2);
    Click(panel, orv::IDOK);
    PumpDeletes();
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_EQ(doc->m_pImportPanel, nullptr);
    EXPECT_TRUE(panel.isNull());  // the panel is gone after the import
    EXPECT_EQ(doc->m_nIndividuals, 324);
    EXPECT_EQ(view->m_nFirstColumn, 1);  // the sheet starts at its first column again
    const orv::NavNode* pedigrees = tree->m_model.TopNode(orv::kNavPedigrees);
    ASSERT_NE(pedigrees, nullptr);
    EXPECT_EQ(pedigrees->children.size(), 40u);
    auto* frame = view->GetParentFrame();
    EXPECT_TRUE(SavePicture(frame, "import_done.png"));

    // The same bytes as the engine's own import with the same choices, and as the bundled file.
    const std::string saved = TmpPath("through_windows.smp");
    ASSERT_TRUE(doc->OnSaveDocument(saved));
    orv::CVesku1Doc engineDoc;
    orv::CImportSession session;
    ASSERT_TRUE(orv::BeginImport(engineDoc, session, table));
    orv::CImportAssignment::Init(engineDoc, session);
    orv::CImportAssignment::SetNamesLine(session, 1);
    orv::CImportAssignment::SetFirstRow(session, 2);
    ASSERT_EQ(orv::CImportAssignment::Run(engineDoc, session), 0);
    const std::string engineSaved = TmpPath("engine.smp");
    ASSERT_TRUE(engineDoc.OnSaveDocument(engineSaved));
    const std::string bytes = ReadFile(saved);
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == ReadFile(engineSaved)) << "differs from the engine's import";
    EXPECT_TRUE(bytes == ReadFile(orv_test::ExampleCopy("example.smp"))) << "differs from examples/example.smp";
}

TEST_F(AppImport, AFixedWidthFileThroughTheLayoutDialog) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    // Height and smoking run together; the derived layout makes them one field.
    m_files->Answer(WriteFixture("glued.txt", "P01 1 1835former\nP01 2 1652current\nP02 1 1770never\n"));
    // The split values are named, the preview's lines too, and the user takes them as split.
    m_boxes->Answer(orv::IDNO);
    std::array<int32_t, 30> shown{};
    bool picture = false;
    orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }},
                                {"332", [&](QWidget* d) {
                                     auto* preview = d->findChild<orv::CFixedColumnsDlg*>();
                                     ASSERT_NE(preview, nullptr);
                                     shown = preview->m_layout.charWidths;
                                     // The third divider dragged to five characters (a pixel more).
                                     preview->OnEndTrack(2, 5 * preview->m_layout.charWidth + 1);
                                     picture = SavePicture(d, "column_adjust.png");
                                     Click(d, orv::IDOK);
                                 }}});
    view->DoImport();
    EXPECT_EQ(steps.Done(), 2u);
    EXPECT_TRUE(picture);
    EXPECT_EQ(m_boxes->Texts(),
              std::vector<std::string>{
                  "These lines of the file do not fit the column layout (3):\r\n"
                  "line 1: \"1835former\" is cut between columns C and D\r\n"
                  "line 2: \"1652current\" is cut between columns C and D\r\n"
                  "line 3: \"1770never\" is cut between columns C and D\r\n\r\n"
                  "Go back to the column layout? No imports the lines as the columns cut them; Cancel imports nothing."});
    // Shown as derived: "P01", " 2", then one field to the end of the line.
    EXPECT_EQ(shown[0], 3);
    EXPECT_EQ(shown[1], 2);
    EXPECT_GE(shown[2], 12);
    EXPECT_EQ(shown[3], 0);
    const orv::CImportSession& s = view->m_import;
    ASSERT_EQ(view->GetDocument()->m_pImport, &s);
    ASSERT_EQ(s.columnCount, 4);
    const std::vector<std::vector<std::string>> expected = {
        {"P01", " 1", " 1835", "former"}, {"P01", " 2", " 1652", "current"}, {"P02", " 1", " 1770", "never"}};
    for (size_t l = 0; l < expected.size(); ++l)
        for (int f = 0; f < 4; ++f) EXPECT_EQ(s.parser.GetField(s.lines[l], f), expected[l][static_cast<size_t>(f)]) << l << " " << f;
    EXPECT_EQ(s.types[2], 1);  // the heights are integers now
    EXPECT_EQ(s.types[3], 3);
}

TEST_F(AppImport, ClosingTheWindowMidImportCancelsAndKeepsTheWindow) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    m_files->Answer(orv_test::ExampleCopy("example.txt"));
    orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}});
    // Started from the navigator's Sample/Import this time.
    orv::CSTrViev* tree = Tree(view);
    ASSERT_NE(tree, nullptr);
    tree->OnCmdMsg(orv::res::ID_SAMPLE_IMPORT, orv::CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(steps.Done(), 1u);
    QPointer<orv::CImportColumnsDlg> panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    QPointer<QWidget> frame = view->GetParentFrame();
    frame->close();
    PumpDeletes();
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_TRUE(view->m_import.lines.empty());
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());
    EXPECT_EQ(doc->m_nIndividuals, 0);
    EXPECT_TRUE(m_boxes->Texts().empty());
    // The tree is back; a second close closes the window.
    EXPECT_TRUE(tree->Tree()->isVisible());
    frame->close();
    PumpDeletes();
    EXPECT_TRUE(frame.isNull() || !frame->isVisible());
}

}  // namespace
