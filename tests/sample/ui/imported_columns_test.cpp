// The columns of a sample window after an import into the empty sample: the sheet's pedigree
// column (where the pedigree pictures are drawn) as wide as when the saved sample is opened,
// and the navigator's column as wide as its longest name, so that a narrow pane scrolls the
// names instead of cutting them short. A picture of the window after the import.
#include <QHeaderView>
#include <QSplitter>
#include <QTreeWidget>

#include "archive/opentextfiles.h"
#include "import_ui_fixture.h"
#include "res/resource.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_importui;

using ImportedSampleColumns = ImportApp;

TEST_F(ImportedSampleColumns, PedigreeAndNavigatorColumnsHoldTheirContent) {
    orv::CVesku1View* view = StartEmpty();
    ASSERT_NE(view, nullptr);
    const int standard = view->m_nColWidth[1];
    ASSERT_EQ(view->m_nColWidth[0], standard);  // an empty sample: every column alike
    m_files->Answer(orv_test::ExampleCopy("example.txt"));
    orv_test::ModalSteps steps({{"575", [](QWidget* d) { Click(d, orv::IDOK); }}});
    Frame()->OnCommand(orv::res::ID_SAMPLE_IMPORT);
    Pump();
    orv::CImportColumnsDlg* panel = Panel(view);
    ASSERT_NE(panel, nullptr);
    panel->Spin(orv::CImportColumnsDlg::IDC_NAMES_LINE)->setValue(1);
    panel->Spin(orv::CImportColumnsDlg::IDC_FIRST_ROW)->setValue(2);
    Click(panel, orv::IDOK);
    PumpDeletes();
    ASSERT_EQ(view->GetDocument()->m_nIndividuals, 324);

    // The saved sample opened in a window of its own: the same two widths.
    ASSERT_NE(m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")), nullptr);
    Pump();
    orv::CVesku1View* opened = ActiveView();
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, view);
    EXPECT_EQ(view->m_nColWidth[0], opened->m_nColWidth[0]);
    EXPECT_EQ(view->m_nColWidth[1], opened->m_nColWidth[1]);
    EXPECT_EQ(view->m_nColWidth[1], standard + standard / 2);
    EXPECT_EQ(view->HeaderItemText(1), "Pedigree");
    // A later update keeps them.
    view->GetDocument()->UpdateAllViews(nullptr);
    EXPECT_EQ(view->m_nColWidth[1], standard + standard / 2);

    // The navigator narrowed: every name keeps its whole width (the tree scrolls).
    orv::CSTrViev* tree = Tree(view);
    ASSERT_NE(tree, nullptr);
    auto* frame = dynamic_cast<orv::CChildFrame1*>(view->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    frame->showNormal();
    frame->resize(900, 600);
    frame->m_wndSplitter->setSizes({90, 810});
    tree->Tree()->expandAll();
    Pump();
    QTreeWidget* t = tree->Tree();
    int checked = 0;
    for (QTreeWidgetItemIterator it(t); *it != nullptr; ++it) {
        const QRect item = t->visualItemRect(*it);
        if (item.isEmpty()) continue;
        const int text = t->fontMetrics().horizontalAdvance((*it)->text(0));
        EXPECT_GE(item.width(), text + t->iconSize().width()) << (*it)->text(0).toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 3);
    EXPECT_GT(t->columnWidth(0), t->viewport()->width());
    EXPECT_TRUE(SavePicture(frame, "imported_sample_columns.png"));
}

}  // namespace
