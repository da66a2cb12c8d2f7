// The sample window's commands go to the pane that has the focus: with the navigator tree
// focused, Print Preview and Edit/Copy give the pedigree-structure overview; with the sheet
// focused, the spreadsheet and the marked pedigree. The commands are sent as the menu sends
// them, through the main frame. The commands the navigator does not take read the same
// whichever pane has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTreeWidget>

#include "framework/ui/clipboard.h"
#include "models/tdtbridges.h"
#include "pane_command_states.h"
#include "pictures_fixture.h"

namespace {

using namespace orv;
using namespace orv_apptest;

class AppTreeFocusCommands : public PictureTest {
protected:
    // Gives w the keyboard focus inside the shown main window.
    void Focus(QWidget* w) {
        Frame()->show();
        Frame()->activateWindow();
        QApplication::setActiveWindow(Frame());
        w->setFocus(Qt::MouseFocusReason);
        Pump();
    }
    // The texts of the last printed or previewed job's first page.
    std::vector<std::string> PreviewTexts() {
        if (printer.Jobs().empty() || printer.Jobs().back().pages.empty()) return {};
        return TextsOf(printer.Jobs().back().pages[0]);
    }
    // The SVG that the last copy put on the clipboard.
    static QByteArray CopiedSvg() {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        return data != nullptr ? data->data(kMimeSvg) : QByteArray();
    }
    ScriptedPrintService printer;
};

TEST_F(AppTreeFocusCommands, PrintPreviewAndCopyFollowTheFocusedPane) {
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) { AddNuclear(d, "P", {1, 2}); });
    ASSERT_NE(view, nullptr);
    CSTrViev* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    CMDIChildWnd* frame = view->GetParentFrame();
    ASSERT_NE(frame, nullptr);
    const std::string overview = "Pedigree structure of sample Fixture";

    struct Pane {
        const char* what;
        QWidget* focus;
        CView* active;
        bool structure;  // the tree's overview rather than the sheet
    };
    const Pane panes[] = {
        {"tree focused", tree->Tree(), tree, true},
        {"sheet focused", view, view, false},
        {"tree focused again", tree->Tree(), tree, true},
    };
    for (const Pane& p : panes) {
        SCOPED_TRACE(p.what);
        Focus(p.focus);
        ASSERT_EQ(QApplication::focusWidget(), p.focus);
        EXPECT_EQ(frame->GetActiveView(), p.active);
        EXPECT_EQ(Frame()->GetActiveView(), p.active);

        // Print Preview from the menu.
        const size_t jobs = printer.Jobs().size();
        Frame()->OnCommand(res::ID_SAMPLE_PRINT_PREVIEW);
        ASSERT_EQ(printer.Jobs().size(), jobs + 1);
        const std::vector<std::string> texts = PreviewTexts();
        EXPECT_EQ(Count(texts, overview), p.structure ? 1 : 0);
        EXPECT_EQ(Count(texts, " No."), p.structure ? 0 : 1);  // the sheet's column title

        // Edit/Copy: the tree copies the overview, always enabled; the sheet the marked
        // pedigree, only while one is marked.
        view->m_nMarkedPedigree = -1;
        EXPECT_EQ(Frame()->QueryCommandUI(res::ID_EDIT_COPY_PICTURE).m_bEnabled, p.structure);
        view->m_nMarkedPedigree = 1;
        ASSERT_TRUE(Frame()->QueryCommandUI(res::ID_EDIT_COPY_PICTURE).m_bEnabled);
        QGuiApplication::clipboard()->clear();
        Frame()->OnCommand(res::ID_EDIT_COPY_PICTURE);
        const QByteArray svg = CopiedSvg();
        EXPECT_EQ(svg.contains(QByteArray::fromStdString(overview)), p.structure);
        EXPECT_EQ(svg.contains("Pedigree P"), !p.structure);
    }
}

// The Analysis/External switches (FBAT and QTDT ticked while they are on), the View and the
// Serial commands read as the menu shows them: the same with the navigator focused as with
// the sheet, both switches on and off.
TEST_F(AppTreeFocusCommands, SerialViewAndExternalItemsReadTheSameInEitherPane) {
    CVesku1View* view = OpenBuilt([](CVesku1Doc& d) { AddNuclear(d, "P", {1, 2}); });
    ASSERT_NE(view, nullptr);
    CSTrViev* tree = TreeOf(view);
    ASSERT_NE(tree, nullptr);
    const int32_t fbat = g_bFbatEnabled.load(), qtdt = g_bQtdtEnabled.load();
    for (const int32_t on : {1, 0}) {
        SCOPED_TRACE(on);
        g_bFbatEnabled = on;
        g_bQtdtEnabled = on;
        const MenuItemStates sheet = ReadWithFocus(Frame(), view, {"Analysis", "View", "Serial"});
        const MenuItemStates navigator = ReadWithFocus(Frame(), tree->Tree(), {"Analysis", "View", "Serial"});
        EXPECT_EQ(Frame()->GetActiveView(), tree);
        for (const uint32_t id : {res::ID_EXTERNAL_FBAT, res::ID_EXTERNAL_QTDT}) {
            ASSERT_EQ(sheet.states.count(id), 1u) << id;
            EXPECT_EQ(sheet.states.at(id), (ItemState{true, on == 1})) << id;
        }
        EXPECT_EQ(StateDifferences(sheet, navigator), "");
    }
    g_bFbatEnabled = fbat;
    g_bQtdtEnabled = qtdt;
}

}  // namespace
