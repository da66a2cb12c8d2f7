// The expression builder and the column dialog on the formula fixture, offscreen, and the
// sample view's Edit/Add Trait/Formula command.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/vesku1app.h"
#include "formula_fixture.h"
#include "framework/core/cmdtarget.h"
#include "res/resource.h"
#include "tests/app/app_fixture.h"
#include "traits/ui/columnexprdlg.h"
#include "traits/ui/expressiondlg.h"

namespace {

using namespace orv_apptest;
using orv::CColumnExprDlg;
using orv::CExpressionDlg;

// Edit, List and Click find a control by its object name, which these dialogs set to the numeric
// control id as text; findChild returns null when no child of that type has the name, and Edit and
// List pass that null back unchecked.
QLineEdit* Edit(QWidget* dlg, int id) { return dlg->findChild<QLineEdit*>(QString::number(id)); }
QListWidget* List(QWidget* dlg, int id) { return dlg->findChild<QListWidget*>(QString::number(id)); }
void Click(QWidget* dlg, int id) {
    QPushButton* button = dlg->findChild<QPushButton*>(QString::number(id));
    // ASSERT_NE inside a void helper fails and returns from this helper only, so the calling test
    // goes on after a missing button.
    ASSERT_NE(button, nullptr) << id;
    button->click();
}
// Clicks a button that opens a modal dialog once the current step has returned: a step
// runs inside the timer's handler, which Qt does not run again while that dialog is open.
void ClickLater(QWidget* dlg, int id) {
    QPushButton* button = dlg->findChild<QPushButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    // The queued call posts the click to the event loop, so it runs after the current step's timer
    // handler has returned; the modal dialog it opens then starts its own loop, in which the Steps
    // timer can fire again.
    QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
}

// The row texts come back in display order, so a comparison checks the order of the entries as
// well as their content.
std::vector<std::string> Items(QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
}

// Double-clicks the entry of a list as the user does.
void DoubleClick(QListWidget* list, const QString& text) {
    // Exactly one exact match is required, so a mistyped or duplicated entry fails here instead of
    // acting on some other row.
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    // The row is made current before the signal goes out, as a real double-click would select it
    // first, so a handler that reads the current item sees this one.
    list->setCurrentItem(found[0]);
    // Emitting the signal directly needs no mouse events or on-screen geometry, so it works
    // offscreen.
    emit list->itemDoubleClicked(found[0]);
}

// Runs steps, one per timer tick, each against the modal dialog of its template once that
// dialog is the one open.
struct Step {
    // Compared with the active modal widget's objectName; the tests below use "466" for the
    // expression builder and "467" for the column dialog.
    const char* dialog;  // template id, the dialog's object name
    std::function<void(QWidget*)> run;
};
class Steps {
public:
    // Each 5 ms tick checks the active modal widget and runs the next step only when that widget
    // is visible and carries the step's dialog name, so a step waits until its dialog appears. A
    // tick with no modal, another dialog or no steps left does nothing. The object must exist
    // before DoModal is called, because the ticks arrive only through the event loop that DoModal
    // runs.
    explicit Steps(std::vector<Step> steps) : m_steps(std::move(steps)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || !modal->isVisible() || m_next >= m_steps.size()) return;
            if (modal->objectName() != m_steps[m_next].dialog) return;
            // m_next is increased before run is called, so a step whose assertions fail still
            // counts as done and is never run again.
            m_steps[m_next++].run(modal);
        });
        m_timer.start();
    }
    // Tests compare this with the number of steps to prove that each expected dialog actually came
    // up.
    size_t Done() const { return m_next; }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
};

// The base AppTest setup runs first; the formula sample then fills the document whose traits
// appear in the builder's variable list.
class ExpressionDlg : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        orv::traittest::MakeFormulaSample(doc);
    }
    orv::CVesku1Doc doc;
};

TEST_F(ExpressionDlg, ListsOfVariablesAndOperators) {
    // Create builds the dialog without DoModal, so its lists can be read right away with no Steps
    // driver.
    CExpressionDlg dlg;
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create(nullptr, false));
    EXPECT_EQ(dlg.windowTitle(), "Expression");
    EXPECT_EQ(Items(List(&dlg, 1027)),
              (std::vector<std::string>{"*", "/", "+", "-", "=", "<", "<=", ">", ">=", "&", "|", "if(,,)", "NOT()",
                                        "IsMis()", "int()", "abs()", "sqrt()", "exp()", "ln()", "F()", "M()", "S()"}));
    // Sorted without regard to case, the bracketed names first.
    EXPECT_EQ(Items(List(&dlg, 1094)),
              (std::vector<std::string>{"[Father]", "[Individual]", "[MissVal]", "[Mother]", "[Pedigree]", "[Proband]",
                                        "[Sex]", "Age", "Colour", "D1", "Height"}));
    // The controls of the results-formula editor exist but stay hidden.
    for (int id : {1209, 1210, 1211, 1217, 1218, 1219}) {
        // isHidden reports explicit hiding relative to the parent, so the check holds whether or
        // not the dialog itself is on screen.
        QWidget* w = dlg.GetDlgItem(id);
        ASSERT_NE(w, nullptr) << id;
        EXPECT_TRUE(w->isHidden()) << id;
    }
    EXPECT_EQ(dlg.findChild<QPushButton*>("1217")->text(), "Button1");
    EXPECT_EQ(dlg.findChild<QPushButton*>("1218")->text(), "Test");
    for (int id : {1026, 1027, 1028, 2, 1094}) EXPECT_FALSE(dlg.GetDlgItem(id)->isHidden()) << id;
}

TEST_F(ExpressionDlg, InsertionsAndCaret) {
    // Each case sets the text and caret, double-clicks one entry and checks the new text and
    // caret. An operator with parentheses leaves the caret just after its first "(": "sqrt()"
    // inserted at 3 into "Age" gives "Agesqrt()" with the caret at 3+5=8. Other entries leave the
    // caret at the end of the inserted text: "[Sex]" at 3 gives 3+5=8.
    CExpressionDlg dlg;
    dlg.m_pDoc = &doc;
    ASSERT_TRUE(dlg.Create(nullptr, true));
    QLineEdit* edit = Edit(&dlg, 1026);
    QListWidget* operators = List(&dlg, 1027);
    QListWidget* variables = List(&dlg, 1094);
    const struct {
        const char* before;
        int caret;
        const char* entry;
        bool isOperator;
        const char* after;
        int caretAfter;
    } cases[] = {
        {"", 0, "if(,,)", true, "if(,,)", 3},            // just behind "if("
        {"Age", 3, "sqrt()", true, "Agesqrt()", 8},      // between the parentheses
        {"Age", 3, "<=", true, "Age<=", 5},              // behind the operator
        {"Age+1", 0, "S()", true, "S()Age+1", 2},
        {"if(,,)", 3, "[Sex]", false, "if([Sex],,)", 8},  // at the caret
        {"1+", 2, "Height", false, "1+Height", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        edit->setText(c.before);
        edit->setCursorPosition(c.caret);
        DoubleClick(c.isOperator ? operators : variables, c.entry);
        EXPECT_EQ(edit->text().toStdString(), c.after);
        EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
    }
    // A selection is replaced.
    edit->setText("Age+Height");
    // Selecting 6 characters from position 4 covers "Height", so the double-click replaces exactly
    // that word; m_strVariable then holds the last variable chosen.
    edit->setSelection(4, 6);
    DoubleClick(variables, "Colour");
    EXPECT_EQ(edit->text().toStdString(), "Age+Colour");
    EXPECT_EQ(dlg.m_strVariable, "Colour");
    dlg.close();
}

TEST_F(ExpressionDlg, BadFormulaKeepsTheDialogOpen) {
    // "Weight" is not a trait of the formula sample. The first OK is rejected and the dialog stays
    // open, so the second step runs against the same dialog.
    CExpressionDlg dlg;
    dlg.m_pDoc = &doc;
    dlg.m_strExpression = "Weight+1";
    Steps steps({
        {"466", [&](QWidget* modal) {
            ASSERT_EQ(modal, &dlg);
            EXPECT_EQ(Edit(modal, 1026)->text(), "Weight+1");
            // Control 1028 is the dialog's OK. The fixture's m_boxes records the message boxes
            // raised by the rejected formula, and the next step reads them from there.
            Click(modal, 1028);
        }},
        {"466", [&](QWidget* modal) {
            // The first box comes from the trait lookup with caption "vesku1"; the second is the
            // summary with caption "ORV" and the plain OK style.
            const std::vector<orv::RecordedBox> boxes = m_boxes->Boxes();
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[0].text, "Trait <Weight> is not found !");
            EXPECT_EQ(boxes[0].caption, "vesku1");
            EXPECT_EQ(boxes[1].text, "Errors in the expression");
            EXPECT_EQ(boxes[1].caption, "ORV");
            EXPECT_EQ(boxes[1].flags, static_cast<unsigned>(orv::MB_OK));
            EXPECT_TRUE(modal->isVisible());
            EXPECT_EQ(Edit(modal, 1026)->text(), "Weight+1");
            // The corrected formula compiles, so this OK ends DoModal with IDOK, and
            // m_strExpression keeps the text exactly as typed, spaces included.
            Edit(modal, 1026)->setText("Age + 1");
            Click(modal, 1028);
        }},
    });
    EXPECT_EQ(dlg.DoModal(), orv::IDOK);
    EXPECT_EQ(steps.Done(), 2u);
    EXPECT_EQ(dlg.m_strExpression, "Age + 1");
    // The count is still two, so the accepted formula raised no further box.
    EXPECT_EQ(m_boxes->Boxes().size(), 2u);
}

TEST_F(ExpressionDlg, ColumnDialogAndItsBuilder) {
    // The column dialog (467) and the builder (466) alternate over five steps. Button 1033 opens
    // the builder modally from inside the click, so it is pressed with ClickLater. A direct Click
    // would block inside this timer handler, and the builder steps could never run.
    CColumnExprDlg dlg;
    dlg.m_pDoc = &doc;
    const size_t traits = doc.traitList.size();
    Steps steps({
        {"467", [&](QWidget* modal) {
            ASSERT_EQ(modal, &dlg);
            EXPECT_EQ(modal->windowTitle(), "Column from expression");
            Edit(modal, 1031)->setText("Age*2");
            ClickLater(modal, 1033);  // the builder opens on the formula
        }},
        {"466", [&](QWidget* builder) {
            EXPECT_EQ(Edit(builder, 1026)->text(), "Age*2");
            Edit(builder, 1026)->setText("Height");
            // Id 2 is Cancel; the next step checks that the column dialog's formula field is
            // unchanged.
            Click(builder, 2);  // Cancel leaves the formula as it was
        }},
        {"467", [&](QWidget* modal) {
            ASSERT_EQ(modal, &dlg);
            EXPECT_EQ(Edit(modal, 1031)->text(), "Age*2");
            ClickLater(modal, 1033);
        }},
        {"466", [&](QWidget* builder) {
            Edit(builder, 1026)->setText("Height/2");
            Click(builder, 1028);  // OK takes the builder's formula
        }},
        {"467", [&](QWidget* modal) {
            ASSERT_EQ(modal, &dlg);
            EXPECT_EQ(Edit(modal, 1031)->text(), "Height/2");
            // In the column dialog 1026 is the new trait's name and 1031 its formula.
            Edit(modal, 1026)->setText("Half");
            Edit(modal, 1031)->setText("Height/0+");  // does not compile: stays open
            Click(modal, 1028);
            EXPECT_TRUE(modal->isVisible());
            EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Errors in the expression"});
            // A formula that fails to compile must not add a trait.
            EXPECT_EQ(doc.traitList.size(), traits);
            Edit(modal, 1031)->setText("Height/2");
            Click(modal, 1028);
        }},
    });
    EXPECT_EQ(dlg.DoModal(), orv::IDOK);
    EXPECT_EQ(steps.Done(), 5u);
    // Only the final valid OK adds a trait, and it is appended last.
    ASSERT_EQ(doc.traitList.size(), traits + 1);
    const orv::TraitChar& half = *doc.traitList.back();
    EXPECT_EQ(half.m_strName, "Half");
    EXPECT_EQ(half.m_strOrigin, "Height/2");
    EXPECT_EQ(half.m_nType, orv::TraitChar::kReal);
    // A real-typed trait's values go to pxmas. Individual 1 gets 90 from Height/2, so that
    // individual's Height in the fixture is 180.
    EXPECT_EQ(doc.pxmas[half.m_nSlot][1], 90.0f);
}

TEST_F(ExpressionDlg, HelpOfBothDialogs) {
    // Start brings up the application, which the help requests need.
    ASSERT_TRUE(Start());
    CExpressionDlg builder;
    builder.m_pDoc = &doc;
    CColumnExprDlg column;
    column.m_pDoc = &doc;
    // F1 in the modal dialog asks for its own page.
    auto pressF1 = [](QWidget* modal) {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // The F1 key press goes straight to the modal widget, and Cancel (id 2) then ends that
        // dialog with IDCANCEL.
        QCoreApplication::sendEvent(modal, &f1);
        Click(modal, 2);
    };
    for (orv::CDialog* dlg : {static_cast<orv::CDialog*>(&builder), static_cast<orv::CDialog*>(&column)}) {
        // A fresh Steps per dialog lives only for the loop body, so its timer stops when that
        // dialog's DoModal returns.
        Steps steps({{dlg == &builder ? "466" : "467", pressF1}});
        EXPECT_EQ(dlg->DoModal(), orv::IDCANCEL);
    }
    const std::vector<orv::HelpRequest>& requests = orv::HelpRequests();
    ASSERT_EQ(requests.size(), 2u);
    // The requests are recorded in call order, builder first, then column dialog, and each names
    // its own context.
    EXPECT_EQ(requests[0].context, 131538u);
    EXPECT_EQ(requests[1].context, 131539u);
    for (const orv::HelpRequest& r : requests) EXPECT_EQ(r.file, orv::g_strProgramDir + "vesku1.chm");
}

TEST_F(ExpressionDlg, AddTraitFormulaNeedsAPedigree) {
    ASSERT_TRUE(Start());
    // A sample with no data leaves the command disabled; the same command is enabled on the
    // formula sample below.
    orv::CVesku1View* empty = OpenSample([](orv::CVesku1Doc&) {});
    ASSERT_NE(empty, nullptr);
    orv::CCmdUI disabled(orv::res::ID_ADD_TRAIT_FORMULA);
    // DoUpdate asks the view for the command's state, which shows up in m_bEnabled.
    disabled.DoUpdate(empty);
    EXPECT_FALSE(disabled.m_bEnabled);

    orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& d) { orv::traittest::MakeFormulaSample(d); });
    ASSERT_NE(view, nullptr);
    orv::CCmdUI enabled(orv::res::ID_ADD_TRAIT_FORMULA);
    enabled.DoUpdate(view);
    EXPECT_TRUE(enabled.m_bEnabled);

    // The command opens the column dialog on the view's sample.
    orv::CVesku1Doc* sample = view->GetDocument();
    Steps steps({{"467", [&](QWidget* modal) {
        Edit(modal, 1026)->setText("Twice");
        Edit(modal, 1031)->setText("Age*2");
        Click(modal, 1028);
    }}});
    // The command opens the column dialog modally on the view's document; the single step names
    // the trait, sets its formula and presses OK.
    EXPECT_TRUE(orv::ExecuteCommand(view, orv::res::ID_ADD_TRAIT_FORMULA));
    EXPECT_EQ(steps.Done(), 1u);
    EXPECT_EQ(sample->traitList.back()->m_strName, "Twice");
    // The result of Age*2 lands in the integer table pmas; 120 for individual 1 means that
    // individual's Age is 60.
    EXPECT_EQ(sample->pmas[sample->traitList.back()->m_nSlot][1], 120);
}

TEST_F(ExpressionDlg, Screenshot) {
    CExpressionDlg dlg;
    dlg.m_pDoc = &doc;
    dlg.m_strExpression = "if([Sex]=1, Height-178, Height-165)";
    ASSERT_TRUE(dlg.Create(nullptr, true));
    // Row 11 of the operator list is "if(,,)". Pump lets layout and painting finish before the
    // grab, so the picture is not blank.
    List(&dlg, 1027)->setCurrentRow(11);
    Pump();
    const QImage image = dlg.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/expression_builder.png";
    ASSERT_TRUE(image.save(file));
    EXPECT_TRUE(QFile::exists(file));
    dlg.close();
}

}  // namespace
