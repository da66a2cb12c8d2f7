// A picture of the sample window for a person to look at: the bundled example with the
// navigator expanded, a pedigree marked and the cell editor open.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QSplitter>
#include <QTreeWidget>
#include <cstdlib>
#include <string>

#include "app/celleditdlg.h"
#include "app/strviev.h"
#include "sheet_fixture.h"
#include "tests/common/test_files.h"

namespace {

using orv_apptest::Pump;

class AppNavTreeShot : public orv_apptest::SheetTest {};

// Distinct colours of an image: a blank pane has one or two.
int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

TEST_F(AppNavTreeShot, SampleWindowWithTheTreeIsNotBlank) {
    ASSERT_NE(m_app->OpenDocumentFile(orv_test::ExampleCopy("example.smp")), nullptr);
    Pump();
    orv::CVesku1View* view = ActiveView();
    ASSERT_NE(view, nullptr);
    QWidget* frame = view->GetParentFrame();
    frame->showNormal();
    frame->resize(1300, 620);
    Pump();
    orv::CSTrViev* tree = nullptr;
    for (orv::CView* v : view->GetParentFrame()->GetViews())
        if (auto* t = dynamic_cast<orv::CSTrViev*>(v)) tree = t;
    ASSERT_NE(tree, nullptr);
    tree->Tree()->expandAll();
    // The second pedigree marked from the tree (the sheet scrolls to it), then the editor
    // opened on the first trait cell of the pedigree's second row.
    const auto& pedigrees = tree->m_model.TopNode(orv::kNavPedigrees)->children;
    ASSERT_GE(pedigrees.size(), 2u);
    tree->OpenNode(pedigrees[1].get());
    EXPECT_EQ(view->m_nMarkedPedigree, 2);
    view->OnLButtonDown(0, Cell(view, 7, 1));
    Pump();
    ASSERT_NE(view->m_pCellEditor, nullptr);
    EXPECT_TRUE(view->m_pCellEditor->isVisible());
    // The edited cell is on screen.
    EXPECT_LT(view->m_pCellEditor->geometry().right(), view->viewport()->width());

    const QImage shot = frame->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/sample_window_tree.png"));
    const QImage treePane = tree->Tree()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage sheetPane = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_GT(treePane.width(), 40);
    ASSERT_GT(sheetPane.width(), 200);
    EXPECT_GT(Colours(treePane), 8) << "the tree pane is blank";
    EXPECT_GT(Colours(sheetPane), 8) << "the sheet pane is blank";
}

}  // namespace
