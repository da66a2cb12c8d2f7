// Enter in a value cell of the parameter panel, played as a user plays it in the segregation
// window, the variance-component window and the segregation window of a Simulation: a
// real click opens the cell, keys type a number, and Enter (Return, or Enter of the keypad)
// takes it and closes the editor, as the sample sheet's editor does. Esc afterwards changes
// nothing: the panel stays and so does the number. A text that is no number is refused with
// the message and stays in the open editor. Tab after typing takes the number too and moves
// on, leaving no editor over the cell. Rows equal to the edited one follow what Enter took.
// And a number still open in a cell when its window closes is taken, a text dropped.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/simulview.h"
#include "framework/core/archive.h"
#include "framework/core/missing.h"
#include "models/ui/marsegchild.h"
#include "models/ui/varcompmodeldlg.h"
#include "optim/ui/paramtabledlg.h"
#include "segr_panel_fixture.h"
#include "simul/simuldoc.h"

namespace {

using namespace orv_apptest;
using orv::CParamTableDlg;
using Strings = std::vector<std::string>;
constexpr const char* kNotANumber = "Please enter a number.";

// The window as a case sees it: the MDI child and its panel.
struct PanelWindow {
    QWidget* window = nullptr;
    CParamTableDlg* panel = nullptr;
};

class EnterEndsACellEdit : public SegrPanelTest {
protected:
    PanelWindow Shown(QWidget* window, CParamTableDlg* panel) {
        if (window == nullptr || panel == nullptr) return {};
        window->showMaximized();
        Pump();
        return {window, panel};
    }
    PanelWindow Segregation() {
        orv::CVesku1Doc* doc = OpenExample();
        orv::CChildButton* w = doc != nullptr ? Launch(*ViewOf(doc), doc) : nullptr;
        return w != nullptr ? Shown(w, w->Dialog()->Panel()) : PanelWindow{};
    }
    PanelWindow VarianceComponents() {
        orv::CVesku1Doc* doc = OpenExample();
        if (doc == nullptr) return {};
        ViewOf(doc)->OnCmdMsg(orv::res::ID_VC_UNIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        auto* w = doc->childWindows.empty() ? nullptr : dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
        auto* d = w != nullptr ? dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog()) : nullptr;
        if (d == nullptr) return {};
        d->Choose(orv::vc_ids::kTrait, d->FindExact(orv::vc_ids::kTrait, "Height"));
        if (d->Model().m_trait.m_strTrait != "Height") return {};
        return Shown(w, d->Panel());
    }
    // The segregation window of a Simulation made from the example (its serial model).
    PanelWindow SimulationSegregation() {
        QFile sample(QString::fromStdString(ExamplePath()));
        if (!sample.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = sample.readAll();
        const std::string path = m_dir.filePath("study.sim").toStdString();
        {
            orv::CSimulDoc study;
            orv::CArchive ar(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
            study.CVesku1Doc::Serialize(ar);
            if (!study.OnSaveDocument(path)) return {};
        }
        auto* doc = dynamic_cast<orv::CSimulDoc*>(m_app->OpenDocumentFile(path));
        Pump();
        if (doc == nullptr || dynamic_cast<orv::CSimulView*>(doc->m_pView) == nullptr) return {};
        orv::CChildButton* w = Launch(*ViewOf(doc), doc);
        return w != nullptr ? Shown(w, w->Dialog()->Panel()) : PanelWindow{};
    }

    // A real click on the row's value cell: the editor opens there with the keyboard.
    static void OpenCell(CParamTableDlg* p, int row) {
        ClickAt(p, ValuePoint(*p, row));
        ASSERT_TRUE(p->Edit()->isVisible()) << "row " << row;
        ASSERT_FALSE(p->Edit()->isReadOnly()) << "row " << row;
        ASSERT_EQ(QApplication::focusWidget(), p->Edit()) << "row " << row;
    }
    // The number the cell shows: what its editor opens with.
    static std::string Shows(CParamTableDlg* p, int row) {
        OpenCell(p, row);
        const std::string shown = p->Edit()->text().toStdString();
        QTest::keyClick(p->Edit(), Qt::Key_Escape);
        return shown;
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        Pump();
    }
    // The editor is closed and nowhere to be seen over the panel.
    static void Closed(CParamTableDlg* p) {
        EXPECT_FALSE(p->Edit()->isVisible());
        EXPECT_LT(p->m_nActivePos, 0);
        EXPECT_NE(QApplication::focusWidget(), p->Edit());
    }

    using Opener = std::function<PanelWindow(EnterEndsACellEdit*)>;
    struct Case {
        const char* name;
        Opener open;
    };
    static std::vector<Case> Windows() {
        return {{"segregation", &EnterEndsACellEdit::Segregation},
                {"variance components", &EnterEndsACellEdit::VarianceComponents},
                {"segregation of a Simulation", &EnterEndsACellEdit::SimulationSegregation}};
    }
};

// Typed, Enter: the row and its cell hold the number, the editor is closed, no run started and
// nothing said; the panel keeps the keyboard. Esc then changes nothing. The same with Enter of
// the keypad.
TEST_F(EnterEndsACellEdit, EnterTakesTheNumberAndEscAfterItChangesNothing) {
    for (const Case& c : Windows()) {
        SCOPED_TRACE(c.name);
        const PanelWindow w = c.open(this);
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
    for (const Case& c : Windows()) {
        SCOPED_TRACE(c.name);
        const PanelWindow w = c.open(this);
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

// Tab after typing: the number is the row's, no editor is left over the cell and the keyboard
// has moved on; Esc there changes nothing. Shift+Tab likewise. A text that is no number keeps
// the editor and the keyboard, with the message.
TEST_F(EnterEndsACellEdit, TabTakesTheNumberAndLeavesNoEditorBehind) {
    for (const Case& c : Windows()) {
        SCOPED_TRACE(c.name);
        const PanelWindow w = c.open(this);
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
            Key(Qt::Key_Tab, k.modifiers);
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
    const std::vector<Case> windows = {Windows()[0], Windows()[2]};
    for (const Case& c : windows) {
        SCOPED_TRACE(c.name);
        const PanelWindow w = c.open(this);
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
