// Controls that must hold their texts in the dialog's own font: the "Computation Depth"
// label of the LD dialog, the marker-set statistic dialog's "Trait" label and trait list,
// the expression editor's symbol lists and its formula strip; and the trait model's
// "Fraction", shown short but kept exact.
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include "framework/ui/dcqt.h"
#include "res/resource.h"
#include "sample/charcode.h"
#include "simul/simviewtable.h"
#include "simul/ldcompute.h"
#include "simul/ldrun.h"
#include "simul/markersetdoc.h"
#include "simul/paramlabeldraw.h"
#include "simul/ui/ldcomputationdlg.h"
#include "simul/ui/paramcontrols.h"
#include "simul/ui/resultexprdlg.h"
#include "simul/ui/simulpropdlg.h"
#include "simul/ui/statvaluedlg.h"
#include "simwindow_fixture.h"
#include "traits/ui/formulaviewdlg.h"

namespace {

using namespace orv;
using namespace orv_simtest;

template <class W>
W* Item(QWidget* dlg, int id) {
    return dlg->findChild<W*>(QString::number(id));
}

// The width a control offers its text: a label its own, a combo box its edit field (the
// frame and the arrow taken off).
int TextRoom(QWidget* w) {
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = QRect(QPoint(0, 0), combo->size());
        return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    }
    return w->width();
}

struct Row {
    std::string what;
    QWidget* control;
    QString text;
    QWidget* right;  // the control's right-hand neighbour, or none
};

// Each control holds its text, ends before its neighbour begins, and lies inside the dialog.
void ExpectHeld(QWidget* dlg, const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NE(r.control, nullptr);
        EXPECT_GE(TextRoom(r.control), r.control->fontMetrics().horizontalAdvance(r.text));
        EXPECT_LE(r.control->geometry().right(), dlg->width() - 1);
        EXPECT_GE(r.control->x(), 0);
        if (r.right != nullptr) {
            EXPECT_LT(r.control->geometry().right(), r.right->x());
            EXPECT_LE(r.right->geometry().right(), dlg->width() - 1);
        }
    }
}

class ClippedControls : public SimWindowTest {};

TEST_F(ClippedControls, LabelsAndListsHoldTheirTexts) {
    // LD Computation: "Computation Depth", its edit, its spin, Run.
    {
        CMarkerSetDoc set;
        CLdComputation computation{[](std::function<void()> call) { call(); }};
        CLDComputationDlg dlg(set, computation);
        ASSERT_TRUE(dlg.Create(nullptr, true));
        orv_apptest::Pump();
        QLabel* label = nullptr;
        for (QLabel* l : dlg.findChildren<QLabel*>())
            if (l->text() == "Computation Depth") label = l;
        QWidget* edit = dlg.GetDlgItem(CLDComputationDlg::IDC_DEPTH);
        QWidget* spin = dlg.GetDlgItem(CLDComputationDlg::IDC_SPIN);
        ExpectHeld(&dlg, {{"depth label", label, "Computation Depth", edit},
                          {"depth edit", edit, "100", spin},
                          {"depth spin", spin, QString(), dlg.GetDlgItem(IDOK)}});
        SaveShot(&dlg, "clipped_ld_computation.png");
        dlg.close();
    }
    // The marker-set statistic: the name, "Trait", the trait list with a long name.
    {
        CMarkerSetDoc set;
        for (const char* name : {"S1", "Systolic pressure"}) {
            auto t = std::make_unique<CCharCode>();
            t->m_strName = name;
            set.traitEntries.push_back(std::move(t));
        }
        CStatValueDlg dlg(set, nullptr);
        ASSERT_TRUE(dlg.form.markerSet);
        ASSERT_TRUE(dlg.Create(nullptr, true));
        orv_apptest::Pump();
        QWidget* name = dlg.GetDlgItem(CStatValueDlg::IDC_NAME);
        QWidget* label = dlg.GetDlgItem(CStatValueDlg::IDC_TRAIT_LABEL);
        QWidget* combo = dlg.GetDlgItem(CStatValueDlg::IDC_COMBO_TRAIT);
        ASSERT_TRUE(combo->isVisible());
        ExpectHeld(&dlg, {{"name edit", name, "StatValue 0", label},
                          {"trait label", label, "Trait", combo},
                          {"trait list", combo, "Systolic pressure", nullptr}});
        // The list ends where the edits below it end.
        EXPECT_EQ(combo->geometry().right(), dlg.GetDlgItem(CStatValueDlg::IDC_FILTER)->geometry().right());
        dlg.SetCurSel(CStatValueDlg::IDC_COMBO_TRAIT, 1);
        SaveShot(&dlg, "clipped_stat_value.png");
        dlg.close();
    }
}

// The expression editor: each symbol list shows its rows whole beside its scroll bar, and
// the strip under the edit is as tall as the typeset formula.
TEST_F(ClippedControls, ExpressionEditorSymbolsAndStrip) {
    CSimulDoc doc;
    MakeSimulation(doc, 2);
    CResultExprDlg dlg(doc);
    dlg.m_strExpression = "[A.3]/[A.1]+[B.1]";
    ASSERT_TRUE(dlg.Create(nullptr, true));
    orv_apptest::Pump();
    ASSERT_NE(dlg.values, nullptr);
    ASSERT_NE(dlg.formulaView, nullptr);
    CQtDC measure(nullptr, nullptr);
    for (CParamListBox* list : {dlg.values, dlg.analogues}) {
        ASSERT_GT(list->count(), 0);
        // Every item's key, symbol, index and tag fit the list's rows beside its scroll bar.
        const QRect row = list->visualItemRect(list->item(0));
        EXPECT_LE(row.right(), list->viewport()->width() - 1);
        for (size_t i = 0; i < list->labels.size(); ++i)
            EXPECT_LE(ParamListItemWidth(measure, list->labels[i]), list->viewport()->width()) << list->keys[i];
        EXPECT_LE(list->geometry().right(), dlg.width() - 1);
    }
    EXPECT_LT(dlg.values->x(), dlg.analogues->x());
    // The formula fits the strip's height, and the strip lies above the operators.
    const QWidget* edit = dlg.GetDlgItem(CExpressionDlg::IDC_EXPRESSION);
    EXPECT_GT(dlg.formulaView->height(), 0);
    EXPECT_GT(dlg.formulaView->y(), edit->geometry().bottom());
    EXPECT_LT(dlg.formulaView->geometry().bottom(), dlg.GetDlgItem(CExpressionDlg::IDC_OPERATORS)->y());
    // The strip shows the typeset formula, and its frame no placeholder text beside it.
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_GE(dlg.formulaView->terms.size(), 3u);
    auto* frame = qobject_cast<QLabel*>(dlg.GetDlgItem(CExpressionDlg::IDC_RESULT_STATIC));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->text().isEmpty());
    // "Test" is wide enough for its caption within the button's margins, and clear of the
    // buttons beside it.
    QWidget* test = dlg.GetDlgItem(CExpressionDlg::IDC_RESULT_TEST);
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->isVisible());
    EXPECT_GE(test->width(), test->fontMetrics().horizontalAdvance("Test") +
                                 2 * test->style()->pixelMetric(QStyle::PM_ButtonMargin));
    EXPECT_LE(test->geometry().right(), dlg.width() - 1);
    for (int id : {int(IDCANCEL), int(CExpressionDlg::IDC_CHECK)}) {
        const QWidget* b = dlg.GetDlgItem(id);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->geometry().intersects(test->geometry())) << id;
        EXPECT_GE(b->x(), 0) << id;
    }
    EXPECT_FALSE(dlg.GetDlgItem(IDCANCEL)->geometry().intersects(dlg.GetDlgItem(CExpressionDlg::IDC_CHECK)->geometry()));
    SaveShot(&dlg, "clipped_result_expression.png");
    dlg.close();
}

// "Fraction" shows six significant digits; OK without a change keeps the stored value whole,
// a typed value is taken.
TEST_F(ClippedControls, TraitModelFractionShortButExact) {
    const double stored = 7.0 / 324.0;  // 0.0216049382716049...
    struct Case {
        const char* name;
        const char* typed;  // nullptr: left as shown
        double expected;
    };
    const std::vector<Case> cases = {{"unchanged", nullptr, stored}, {"typed", "0.03", 0.03}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSimulPropDlg dlg;
        dlg.m_settings.fraction = stored;
        ASSERT_TRUE(dlg.Create(nullptr, true));
        auto* edit = Item<QLineEdit>(&dlg, IDC_TM_FRACTION);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "0.0216049");
        EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(edit->text()));
        if (c.typed != nullptr) edit->setText(c.typed);
        Item<QPushButton>(&dlg, IDOK)->click();
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_EQ(dlg.m_settings.fraction, c.expected);
        EXPECT_TRUE(m_boxes->Texts().empty());
    }
}

// The iterations table's LH column holds a five-digit log-likelihood. The study's sample (a
// trio) has no traits, so the sample view never widens its second column for the pedigree
// codes: the room the value finds is the iterations table's own.
TEST_F(ClippedControls, IterationsTableLHColumnHoldsItsValue) {
    for (int width : {400, 900}) {
        SCOPED_TRACE(width);
        CSimulView* view = OpenSimulation(
            [](CSimulDoc& doc) {
                smptest::MakeTrio(doc);
                AddModel(doc, "A", 1, 0, {2, 3, 4, 8, 28});
                AddModel(doc, "B", 2, 0, {2});
                AddIterations(doc, 3);
            },
            width, 400);
        ASSERT_NE(view, nullptr);
        CSimulDoc* doc = DocOf(view);
        ASSERT_TRUE(doc->traitList.empty());
        if (width == 400) {
            // Before the table is shown the narrow window's column is too narrow for the value.
            CClientDC dc(view->viewport());
            dc.SelectFont(view->m_font);
            ASSERT_GT(dc.GetTextExtent("  -12345.678000").cx, view->m_nColWidth[1] - 4);
        }
        ASSERT_TRUE(Enabled(view, orv::res::ID_MODEL_PARAMETERS));
        Run(view, orv::res::ID_MODEL_PARAMETERS);
        orv_apptest::Pump();
        ASSERT_EQ(view->displayMode, kSimShowIterations);
        CResult* result = doc->seance.iterations.at(0)->FindResult(doc->activeModel->modelId);
        ASSERT_NE(result, nullptr);
        result->lnL = -12345.678;
        doc->UpdateAllViews(nullptr);
        orv_apptest::Pump();
        const std::string text = IterationCellText(0, 1, *doc->seance.iterations[0], result, false, nullptr);
        ASSERT_EQ(text, "  -12345.678000");
        CClientDC dc(view->viewport());
        dc.SelectFont(view->m_font);
        // The cell's face runs from 3 to 4 pixels short of its edges; the text starts at its left.
        EXPECT_LE(dc.GetTextExtent(text).cx, view->m_nColWidth[1] - 4);
        EXPECT_EQ(view->paramHeader->GetItemWidth(1), view->m_nColWidth[1]);
        if (width == 400) SaveShot(FrameOf(view), "clipped_iterations_table.png");
        doc->SetModifiedFlag(false);
        FrameOf(view)->OnClose();
        orv_apptest::Pump();
    }
}

}  // namespace
