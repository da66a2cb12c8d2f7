// A cell edit of the sheet meets Edit/Add Trait/From Table on a copy of the bundled example:
// the cell editor is opened by a real click, a value typed into it by real keys, and the
// command goes through the main frame's routing. The edit ends before the options dialog
// opens (a number is stored as typed; a text that is no number is refused and the command
// waits); keys typed while the import's panel shows go nowhere near the sheet's cells; when
// the panel closes, the navigator and the sheet have the widths they had.
#include <QApplication>
#include <QTest>
#include <filesystem>

#include "app/celleditdlg.h"
#include "framework/core/missing.h"
#include "import_ui_fixture.h"
#include "res/resource.h"
#include "sample/ui/traitimportdlg.h"

namespace {

using namespace orv_importui;
using orv::CVesku1Doc;
using orv::TraitChar;

constexpr const char* kTable =
    "Pedigree\tIndivid\tWeight\n"
    "P01\t1\t81.5\n"
    "P01\t3\t70.25\n";

class SheetEditBeforePanels : public ImportApp {
protected:
    struct Sheet {
        orv::CVesku1View* view = nullptr;
        orv::CSplitterWnd* splitter = nullptr;
        int column = -1;  // the first real trait's grid column
        int32_t slot = -1;
    };
    // The example in a shown main window; the first real trait of the sheet.
    Sheet Open() {
        Sheet s;
        if (!Start()) return s;
        const std::string copy = orv_test::ExampleCopy("example.smp");
        if (copy.empty() || m_app->OpenDocumentFile(copy) == nullptr) return s;
        Frame()->resize(1800, 1000);  // wide enough to show the first real trait's column
        Frame()->show();
        Frame()->activateWindow();
        QApplication::setActiveWindow(Frame());
        Pump();
        s.view = ActiveView();
        auto* frame = s.view != nullptr ? dynamic_cast<orv::CChildFrame1*>(s.view->GetParentFrame()) : nullptr;
        if (frame == nullptr) return s;
        s.splitter = frame->m_wndSplitter;
        const CVesku1Doc& doc = *s.view->GetDocument();
        for (size_t k = 0; k < doc.traitList.size(); ++k)
            if (doc.traitList[k]->m_nType == TraitChar::kReal) {
                s.column = 7 + static_cast<int>(k);
                s.slot = doc.traitList[k]->m_nSlot;
                break;
            }
        return s;
    }
    // A click on the cell of row 0 in the column, as the mouse gives it.
    void ClickCell(const Sheet& s) {
        Frame()->activateWindow();
        QApplication::setActiveWindow(Frame());
        Pump();
        const QPoint at(s.view->ColumnLeft(s.column) + 3, s.view->m_nRowsTop + 2);
        QTest::mouseClick(s.view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        Pump();
    }
    static float Cell(const Sheet& s) { return s.view->GetDocument()->pxmas[static_cast<size_t>(s.slot)][0]; }
};

TEST_F(SheetEditBeforePanels, AddTraitFromTableEndsTheEditAndTheWidthsStay) {
    Sheet s = Open();
    ASSERT_NE(s.view, nullptr);
    ASSERT_NE(s.splitter, nullptr);
    ASSERT_GE(s.column, 7);
    ASSERT_LT(s.view->ColumnLeft(s.column) + 3, s.view->viewport()->width());
    const QList<int> widths = s.splitter->sizes();
    ASSERT_EQ(widths.size(), 2);

    struct Case {
        const char* typed;
        bool runs;  // the command goes ahead and the typed number is stored
    };
    const Case cases[] = {{"1.2.3", false}, {"12.5", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        m_boxes->Clear();
        const float was = Cell(s);
        ASSERT_NE(was, 12.5f);
        ClickCell(s);
        orv::CCellEditDlg* editor = s.view->m_pCellEditor;
        ASSERT_TRUE(editor->isVisible());
        QWidget* field = QApplication::focusWidget();
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(editor->isAncestorOf(field));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, c.typed);

        m_files->Answer(WriteFixture("weights.txt", kTable));
        bool editorShownUnderDialog = true;
        orv_test::ModalSteps steps({{"575", [&](QWidget* d) {
                                         editorShownUnderDialog = editor->isVisible();
                                         Click(d, orv::IDOK);
                                     }}});
        EXPECT_TRUE(Frame()->OnCommand(orv::res::ID_ADD_TRAIT_FROM_TABLE));
        Pump();
        if (!c.runs) {
            // The sheet says why and keeps the edit; nothing opened, nothing stored.
            EXPECT_EQ(m_boxes->Texts(), (std::vector<std::string>{"Please enter a number."}));
            EXPECT_EQ(steps.Done(), 0u);
            EXPECT_EQ(Panel(s.view), nullptr);
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(Cell(s), was);
            editor->OnCancel();
            continue;
        }
        EXPECT_EQ(steps.Done(), 1u);
        EXPECT_FALSE(editorShownUnderDialog);  // ended before the options dialog opened
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(Cell(s), 12.5f);  // what was typed is what is stored
        orv::CImportColumnsDlg* panel = Panel(s.view);
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(panel->isVisible());
        // Keys typed now reach no cell of the sheet.
        if (QWidget* focus = QApplication::focusWidget()) {
            EXPECT_FALSE(editor->isAncestorOf(focus));
            QTest::keyClicks(focus, "999");
            Pump();
        }
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(Cell(s), 12.5f);
        // The panel's Cancel: the import ends and the panes are as wide as before.
        if (Panel(s.view) != nullptr) Click(Panel(s.view), orv::IDCANCEL);
        PumpDeletes();
        EXPECT_EQ(s.view->GetDocument()->m_pImport, nullptr);
        EXPECT_EQ(s.splitter->sizes(), widths);
    }
}

}  // namespace
