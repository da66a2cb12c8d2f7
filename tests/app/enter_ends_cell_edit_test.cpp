// Enter in a value cell of the parameter panel, played as a user plays it in the segregation
// window, the variance-component window and the segregation window of a Simulation: a
// real click opens the cell, keys type a number, and Enter (Return, or Enter of the keypad)
// takes it and closes the editor, as the sample sheet's editor does. Esc afterwards changes
// nothing: the panel stays and so does the number. A text that is no number is refused with
// the message and stays in the open editor. Tab after typing takes the number too and moves
// on, leaving no editor over the cell. Rows equal to the edited one follow what Enter took.
// And a number still open in a cell when its window closes is taken, a text dropped.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "optim/ui/paramtabledlg.h"
#include "panel_windows_fixture.h"

namespace {

using namespace orv_apptest;
using orv::CParamTableDlg;
using Strings = std::vector<std::string>;

class EnterEndsACellEdit : public PanelWindowTest {
protected:
    // The number the cell shows: what its editor opens with.
    static std::string Shows(CParamTableDlg* p, int row) {
        OpenCell(p, row);
        const std::string shown = p->Edit()->text().toStdString();
        QTest::keyClick(p->Edit(), Qt::Key_Escape);
        return shown;
    }

};

// Typed, Enter: the row and its cell hold the number, the editor is closed, no run started and
// nothing said; the panel keeps the keyboard. Esc then changes nothing. The same with Enter of
// the keypad.
TEST_F(EnterEndsACellEdit, EnterTakesTheNumberAndEscAfterItChangesNothing) {
    for (const WindowCase& c : Windows()) {
        SCOPED_TRACE(c.name);
        const PanelWindow w = Open(c);
        ASSERT_NE(w.panel, nullptr);
        CParamTableDlg* p = w.panel;
        auto* pane = qobject_cast<orv::CDialog*>(p->parentWidget());
        ASSERT_NE(pane, nullptr);
        const int row = EditableRow(*p);
        ASSERT_GE(row, 0);
        const orv::ParamRow& r = p->m_rows[static_cast<size_t>(row)];

        const struct {
            const char* typed;
            double value;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{"12.5", 12.5, Qt::Key_Return, Qt::NoModifier},
                    {"7.25", 7.25, Qt::Key_Enter, Qt::KeypadModifier}};
        for (const auto& k : keys) {
            SCOPED_TRACE(k.typed);
            ASSERT_NE(r.value, k.value);
            m_boxes->Clear();
            ASSERT_NO_FATAL_FAILURE(OpenCell(p, row));
            TypeKeys(k.typed);
            Key(k.key, k.modifiers);
            Closed(p);
            EXPECT_EQ(r.value, k.value);
            EXPECT_TRUE(m_boxes->Texts().empty());
            // Enter ended the edit and did nothing else: no run of the window started. The
            // keyboard stays with the panel, so that another Enter presses nothing either.
            EXPECT_FALSE(p->IsRunning());
            EXPECT_EQ(p->m_pOptim, nullptr);
            EXPECT_EQ(QApplication::focusWidget(), p);
            Key(Qt::Key_Return);
            EXPECT_FALSE(p->IsRunning());
            EXPECT_EQ(p->m_pOptim, nullptr);
            EXPECT_FALSE(p->Edit()->isVisible());

            Key(Qt::Key_Escape);
            EXPECT_TRUE(p->isVisible());
            EXPECT_TRUE(pane->isVisible());
            EXPECT_TRUE(w.window->isVisible());
            EXPECT_EQ(r.value, k.value);
            EXPECT_EQ(Shows(p, row), k.typed);
            EXPECT_EQ(r.value, k.value);
            EXPECT_TRUE(m_boxes->Texts().empty());
        }
    }
}

// "abc" and Enter: the message, and the editor stays open with the text and the keyboard; the
// row keeps its number from before. Put right, Enter takes the number.
TEST_F(EnterEndsACellEdit, EnterRefusesATextThatIsNoNumber) {
    for (const WindowCase& c : Windows()) {
        SCOPED_TRACE(c.name);
        const PanelWindow w = Open(c);
        ASSERT_NE(w.panel, nullptr);
        CParamTableDlg* p = w.panel;
        const int row = EditableRow(*p);
        ASSERT_GE(row, 0);
        const orv::ParamRow& r = p->m_rows[static_cast<size_t>(row)];
        const double before = r.value;

        ASSERT_NO_FATAL_FAILURE(OpenCell(p, row));
        TypeKeys("abc");
        m_boxes->Clear();
        Key(Qt::Key_Return);
        EXPECT_EQ(m_boxes->Texts(), Strings{kNotANumber});
        EXPECT_TRUE(p->Edit()->isVisible());
        EXPECT_EQ(p->Edit()->text().toStdString(), "abc");
        EXPECT_EQ(QApplication::focusWidget(), p->Edit());
        EXPECT_EQ(r.value, before);
        EXPECT_FALSE(p->IsRunning());

        m_boxes->Clear();
        TypeKeys("0.5");
        Key(Qt::Key_Return);
        EXPECT_TRUE(m_boxes->Texts().empty());
        Closed(p);
        EXPECT_EQ(r.value, 0.5);
    }
}

// What the panel shows at the moment another field of the window gets the keys.
struct KeysMoved {
    std::string field;
    bool editorShown;
    int activeCell;
    double value;
};
class WatchKeys : public QObject {
public:
    WatchKeys(CParamTableDlg* panel, const orv::ParamRow& row) : m_panel(panel), m_row(row) { qApp->installEventFilter(this); }
    ~WatchKeys() override { qApp->removeEventFilter(this); }
    std::vector<KeysMoved> moves;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(watched);
        if (e->type() == QEvent::FocusIn && w != nullptr && w != m_panel && w != m_panel->Edit())
            moves.push_back({w->metaObject()->className() + (" " + w->objectName().toStdString()),
                             m_panel->Edit()->isVisible(), m_panel->m_nActivePos, m_row.value});
        return false;
    }

private:
    CParamTableDlg* m_panel;
    const orv::ParamRow& m_row;
};

// Tab after typing: the number is the row's and no editor is left over the cell, already at
// the moment the next field gets the keys (the edit ends once, before the keys move on); Esc
// there changes nothing. Shift+Tab likewise. A text that is no number keeps the editor and
// the keyboard, with the message.
TEST_F(EnterEndsACellEdit, TabTakesTheNumberAndLeavesNoEditorBehind) {
    for (const WindowCase& c : Windows()) {
        SCOPED_TRACE(c.name);
        const PanelWindow w = Open(c);
        ASSERT_NE(w.panel, nullptr);
        CParamTableDlg* p = w.panel;
        const int row = EditableRow(*p);
        ASSERT_GE(row, 0);
        const orv::ParamRow& r = p->m_rows[static_cast<size_t>(row)];

        const struct {
            const char* typed;
            double value;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{"3.5", 3.5, Qt::NoModifier}, {"4.75", 4.75, Qt::ShiftModifier}};
        for (const auto& k : keys) {
            SCOPED_TRACE(k.typed);
            m_boxes->Clear();
            ASSERT_NO_FATAL_FAILURE(OpenCell(p, row));
            TypeKeys(k.typed);
            std::vector<KeysMoved> moves;
            {
                WatchKeys watch(p, r);
                Key(Qt::Key_Tab, k.modifiers);
                moves = watch.moves;
            }
            ASSERT_FALSE(moves.empty());
            for (const KeysMoved& m : moves) {
                SCOPED_TRACE(m.field);
                EXPECT_FALSE(m.editorShown);
                EXPECT_LT(m.activeCell, 0);
                EXPECT_EQ(m.value, k.value);
            }
            Closed(p);
            EXPECT_EQ(r.value, k.value);
            EXPECT_TRUE(m_boxes->Texts().empty());
            Key(Qt::Key_Escape);
            EXPECT_TRUE(p->isVisible());
            EXPECT_EQ(r.value, k.value);
        }

        const double before = r.value;
        ASSERT_NO_FATAL_FAILURE(OpenCell(p, row));
        TypeKeys("abc");
        m_boxes->Clear();
        Key(Qt::Key_Tab);
        EXPECT_EQ(m_boxes->Texts(), Strings{kNotANumber});
        EXPECT_TRUE(p->Edit()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), p->Edit());
        EXPECT_EQ(r.value, before);
        Key(Qt::Key_Escape);
        Closed(p);
    }
}

// mu 2 made equal to mu 3 through its constraint menu; a number typed into mu 3 and taken by
// Enter is mu 2's as well, and stays so after Esc.
TEST_F(EnterEndsACellEdit, RowsEqualToTheCellFollowTheNumberEnterTook) {
    constexpr int kMean2 = 4, kMean3 = 5;
    const std::vector<WindowCase> windows = {Windows()[0], Windows()[2]};
    for (const WindowCase& c : windows) {
        SCOPED_TRACE(c.name);
        const PanelWindow w = Open(c);
        ASSERT_NE(w.panel, nullptr);
        CParamTableDlg* p = w.panel;
        ChooseConstraint(p, kMean2, 1);  // "=mu3"
        const orv::ParamRow& linked = p->m_rows[kMean2];
        const orv::ParamRow& target = p->m_rows[kMean3];
        ASSERT_EQ(linked.link, kMean3);

        ASSERT_NO_FATAL_FAILURE(OpenCell(p, kMean3));
        TypeKeys("181.5");
        Key(Qt::Key_Return);
        Closed(p);
        EXPECT_EQ(target.value, 181.5);
        EXPECT_EQ(linked.value, 181.5);
        Key(Qt::Key_Escape);
        EXPECT_EQ(target.value, 181.5);
        EXPECT_EQ(linked.value, 181.5);
    }
}

// The window closed (its close box) with the editor still open: a number in it is taken, with
// the rows equal to the cell, and the editor goes; a text that is no number, or one that went
// through a number on its way, is dropped without a word. The panel is looked at as the close
// leaves it, before the window's objects are deleted.
TEST_F(EnterEndsACellEdit, ClosingTheWindowTakesANumberLeftInTheCell) {
    constexpr int kMean2 = 4, kMean3 = 5;
    const struct {
        const char* typed;
        bool taken;
        double value;
    } cases[] = {{"181.5", true, 181.5}, {"abc", false, 0.0}, {"2.5x", false, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const PanelWindow w = Segregation();
        ASSERT_NE(w.panel, nullptr);
        QPointer<CParamTableDlg> p = w.panel;
        ChooseConstraint(p, kMean2, 1);  // "=mu3"
        ASSERT_EQ(p->m_rows[kMean2].link, kMean3);
        const double before = p->m_rows[kMean3].value;
        ASSERT_NE(before, 181.5);

        ASSERT_NO_FATAL_FAILURE(OpenCell(p, kMean3));
        TypeKeys(c.typed);
        m_boxes->Clear();
        QPointer<QWidget> window = w.window;
        window->close();
        ASSERT_FALSE(p.isNull());
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(m_boxes->Texts().empty());
        EXPECT_FALSE(p->Edit()->isVisible());
        EXPECT_LT(p->m_nActivePos, 0);
        const double expected = c.taken ? c.value : before;
        EXPECT_EQ(p->m_rows[kMean3].value, expected);
        EXPECT_EQ(p->m_rows[kMean2].value, expected);
        Pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
    }
}

}  // namespace
