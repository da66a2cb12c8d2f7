// One cell editor at a time, never left over its cell. A real click opens a value cell of a
// model window's parameter panel and keys type into it; then a real click lands elsewhere in
// the window: on a field or a list of the window's model pane, or on a value cell of the other
// trait pane of the bivariate window. The click ends the edit as Enter does: the number is the
// row's and the editor is gone from its cell, so the window shows one editor at most (the
// other pane's, where the click opened one). A text that is no number gets its message once,
// and its editor stays with the keys; the click does nothing else (no field takes the keys, no
// list opens, no second editor opens).
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "optim/ui/paramtabledlg.h"
#include "panel_windows_fixture.h"

namespace {

using namespace orv_apptest;
using orv::CParamTableDlg;
using Strings = std::vector<std::string>;

class OneCellEditorAtATime : public PanelWindowTest {
protected:
    // The panels' editors that show in the window.
    static int ShownEditors(QWidget* window) {
        int n = 0;
        for (CParamTableDlg* p : window->findChildren<CParamTableDlg*>()) n += p->Edit()->isVisible() ? 1 : 0;
        return n;
    }
    static bool InAPanel(QWidget* w) {
        for (QWidget* p = w; p != nullptr; p = p->parentWidget())
            if (qobject_cast<CParamTableDlg*>(p) != nullptr) return true;
        return false;
    }
    // Whether a click at the middle of w reaches w itself (nothing lies over it).
    static bool Clickable(QWidget* window, QWidget* w) {
        if (!w->isVisible() || !w->isEnabled()) return false;
        const QPoint at = w->mapTo(window, QPoint(w->width() / 2, w->height() / 2));
        QWidget* hit = window->childAt(at);
        return hit == w || (hit != nullptr && w->isAncestorOf(hit));
    }
    // A field of the window's model pane (one that takes typing where one shows), and one of
    // its lists.
    static QWidget* AField(QWidget* window) {
        for (const bool typing : {true, false})
            for (QLineEdit* e : window->findChildren<QLineEdit*>())
                if (!InAPanel(e) && qobject_cast<QComboBox*>(e->parentWidget()) == nullptr &&
                    (!typing || !e->isReadOnly()) && Clickable(window, e))
                    return e;
        return nullptr;
    }
    static QWidget* AList(QWidget* window) {
        for (QComboBox* c : window->findChildren<QComboBox*>())
            if (!InAPanel(c) && Clickable(window, c)) return c;
        return nullptr;
    }
    // The field has the keys, or the list is open.
    static bool TookTheClick(QWidget* w) {
        if (auto* list = qobject_cast<QComboBox*>(w); list != nullptr && list->view()->isVisible()) return true;
        QWidget* focus = QApplication::focusWidget();
        return focus == w || (focus != nullptr && w->isAncestorOf(focus));
    }
    static void ClosePopup() {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        Pump();
    }
    // A real click at the middle of a widget of the window.
    static void ClickOn(QWidget* w) {
        ClickAt(w, QPoint(w->width() / 2, w->height() / 2));
        Pump();
    }

    struct Target {
        const char* name;
        QWidget* widget;
    };
    static std::vector<Target> Targets(QWidget* window) {
        return {{"a field", AField(window)}, {"a list", AList(window)}};
    }
};

// A number typed, then a click on a field, then on a list of the model pane: the number is the
// row's, no editor is left over the cell, nothing is said, and what was clicked has the keys.
TEST_F(OneCellEditorAtATime, AClickOnAnotherFieldTakesTheNumberAndLeavesNoEditor) {
    for (const WindowCase& c : Windows(true)) {
        SCOPED_TRACE(c.name);
        const PanelWindow w = Open(c);
        ASSERT_NE(w.panel, nullptr);
        CParamTableDlg* p = w.panel;
        const int row = EditableRow(*p);
        ASSERT_GE(row, 0);
        const orv::ParamRow& r = p->m_rows[static_cast<size_t>(row)];
        const std::vector<Target> targets = Targets(w.window);
        const char* typed[] = {"12.5", "0.75"};
        const double values[] = {12.5, 0.75};
        for (size_t t = 0; t < targets.size(); ++t) {
            SCOPED_TRACE(targets[t].name);
            ASSERT_NE(targets[t].widget, nullptr);
            m_boxes->Clear();
            ASSERT_NO_FATAL_FAILURE(OpenCell(p, row));
            TypeKeys(typed[t]);
            ClickOn(targets[t].widget);
            Closed(p);
            EXPECT_EQ(ShownEditors(w.window), 0);
            EXPECT_EQ(r.value, values[t]);
            EXPECT_TRUE(m_boxes->Texts().empty());
            EXPECT_TRUE(TookTheClick(targets[t].widget));
            ClosePopup();
            // The cell shows the number taken.
            ASSERT_NO_FATAL_FAILURE(OpenCell(p, row));
            EXPECT_EQ(p->Edit()->text().toStdString(), typed[t]);
            Key(Qt::Key_Escape);
        }
    }
}

// The bivariate window: a number typed into a cell of the first trait pane, then a click on a
// cell of the second: the number is taken, the first editor is gone and the second pane's
// editor is the window's one editor, with the keys. And back from the second to the first.
TEST_F(OneCellEditorAtATime, AClickOnACellOfTheOtherPaneMovesTheOneEditorThere) {
    const PanelWindow w = Bivariate();
    ASSERT_NE(w.panel, nullptr);
    ASSERT_NE(w.second, nullptr);
    CParamTableDlg* panes[] = {w.panel, w.second};
    int rows[2];
    for (int i = 0; i < 2; ++i) {
        rows[i] = EditableRow(*panes[i]);
        ASSERT_GE(rows[i], 0) << "pane " << i;
    }
    const struct {
        int from;
        const char* typed;
        double value;
    } steps[] = {{0, "21.5", 21.5}, {1, "0.625", 0.625}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed);
        CParamTableDlg* from = panes[s.from];
        CParamTableDlg* to = panes[1 - s.from];
        m_boxes->Clear();
        ASSERT_NO_FATAL_FAILURE(OpenCell(from, rows[s.from]));
        EXPECT_EQ(ShownEditors(w.window), 1);
        TypeKeys(s.typed);
        ClickAt(to, ValuePoint(*to, rows[1 - s.from]));
        Pump();
        Closed(from);
        EXPECT_EQ(from->m_rows[static_cast<size_t>(rows[s.from])].value, s.value);
        EXPECT_TRUE(to->Edit()->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), to->Edit());
        EXPECT_EQ(ShownEditors(w.window), 1);
        EXPECT_TRUE(m_boxes->Texts().empty());
        Key(Qt::Key_Escape);
        EXPECT_EQ(ShownEditors(w.window), 0);
    }
}

// "abc", then a click on a field, a list, or (bivariate window) a cell of the other pane: the
// message once, the editor stays with the text and the keys, the row keeps its number, the
// field does not take the keys, the list does not open, no second editor opens. Put right,
// the click takes the number.
TEST_F(OneCellEditorAtATime, ATextThatIsNoNumberKeepsItsEditorAgainstAClickElsewhere) {
    for (const WindowCase& c : Windows(true)) {
        SCOPED_TRACE(c.name);
        const PanelWindow w = Open(c);
        ASSERT_NE(w.panel, nullptr);
        CParamTableDlg* p = w.panel;
        const int row = EditableRow(*p);
        ASSERT_GE(row, 0);
        const orv::ParamRow& r = p->m_rows[static_cast<size_t>(row)];
        std::vector<Target> targets = Targets(w.window);
        int otherRow = -1;
        if (w.second != nullptr) {
            otherRow = EditableRow(*w.second);
            ASSERT_GE(otherRow, 0);
            targets.push_back({"a cell of the other pane", w.second});
        }
        // A real click on the target: on the other pane, at its row's value cell.
        auto click = [&](const Target& t) {
            if (t.widget == w.second)
                ClickAt(w.second, ValuePoint(*w.second, otherRow));
            else
                ClickOn(t.widget);
            Pump();
        };
        for (const Target& t : targets) {
            SCOPED_TRACE(t.name);
            ASSERT_NE(t.widget, nullptr);
            const double before = r.value;
            ASSERT_NO_FATAL_FAILURE(OpenCell(p, row));
            TypeKeys("abc");
            m_boxes->Clear();
            click(t);
            EXPECT_EQ(m_boxes->Texts(), Strings{kNotANumber});
            EXPECT_TRUE(p->Edit()->isVisible());
            EXPECT_EQ(p->Edit()->text().toStdString(), "abc");
            EXPECT_EQ(QApplication::focusWidget(), p->Edit());
            EXPECT_FALSE(TookTheClick(t.widget));
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_EQ(ShownEditors(w.window), 1);
            EXPECT_EQ(r.value, before);
            ClosePopup();

            // Put right, the same click takes the number.
            TypeKeys("0.5");
            m_boxes->Clear();
            click(t);
            EXPECT_TRUE(m_boxes->Texts().empty());
            Closed(p);
            EXPECT_EQ(r.value, 0.5);
            EXPECT_LE(ShownEditors(w.window), 1);
            ClosePopup();
            if (QWidget* focus = QApplication::focusWidget()) QTest::keyClick(focus, Qt::Key_Escape);
            Pump();
        }
    }
}

}  // namespace
