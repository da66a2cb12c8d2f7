// The result-expression editor and the statistic-value dialog offscreen: the lists a model
// fills, insertion by double click, Enter that never closes, an opening text typeset at
// once or refused, the strip holding every term; the statistic dialog's controls by mode,
// its help and its expression button; and pictures of both.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "res/resource.h"
#include "simul/ui/paramcontrols.h"
#include "simul/ui/resultexprdlg.h"
#include "simul/ui/statvaluedlg.h"
#include "simwindow_fixture.h"
#include "traits/ui/formulaviewdlg.h"

namespace {

using namespace orv_simtest;

class SimDialogTest : public SimWindowTest {
protected:
    // Fill extends the fixture's simulation with a model named "TDT" and a plain LH ratio "A/B"
    // between model ids 1 and 2. It then sets two entries of the first model's analogChannel.
    void Fill(CSimulDoc& doc) {
        MakeSimulation(doc, 2);
        AddModel(doc, "TDT", 3, 3, {4, 5});
        auto t = std::make_unique<CLHRatio>();
        t->name = "A/B";
        t->freeModelId = 1;
        t->limitedModelId = 2;
        doc.lhRatioTests.push_back(std::move(t));
        doc.computeModels[0]->analogChannel[0] = 0;
        doc.computeModels[0]->analogChannel[2] = 2;
    }
};

// Keys returns the list's keys, which the tests compare as whole vectors.
std::vector<std::string> Keys(const CParamListBox* list) { return list->keys; }

TEST_F(SimDialogTest, ResultExpressionListsAndInsertion) {
    CSimulDoc doc;
    Fill(doc);
    CResultExprDlg dlg(doc);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    ASSERT_NE(dlg.values, nullptr);
    // Models in document order; the first selected.
    EXPECT_EQ(dlg.ItemCount(CExpressionDlg::IDC_RESULT_COMBO), 3);
    EXPECT_EQ(dlg.ItemText(CExpressionDlg::IDC_RESULT_COMBO, 2), "TDT");
    EXPECT_EQ(Keys(dlg.values), (std::vector<std::string>{"0", "1", "2", "3", "4", "5"}));
    // Every value of model A has an analogue in its parameter table.
    EXPECT_EQ(Keys(dlg.analogues), (std::vector<std::string>{"s0", "s1", "s2", "s3", "s4", "s5"}));
    // The tests' list.
    auto* tests = dlg.findChild<QListWidget*>(QString::number(CExpressionDlg::IDC_VARIABLES));
    ASSERT_EQ(tests->count(), 1);
    EXPECT_EQ(tests->item(0)->text().toStdString(), "A/B");
    // A TDT model lists no log-likelihood.
    dlg.SetCurSel(CExpressionDlg::IDC_RESULT_COMBO, 2);
    dlg.OnSelchangeModel();
    EXPECT_EQ(Keys(dlg.values), (std::vector<std::string>{"1", "2"}));
    dlg.SetCurSel(CExpressionDlg::IDC_RESULT_COMBO, 0);
    dlg.OnSelchangeModel();

    // Double clicks insert at the caret.
    auto* edit = dlg.findChild<QLineEdit*>(QString::number(CExpressionDlg::IDC_EXPRESSION));
    // A double click inserts the selection at the caret. Values row 3 gives "[A.3]", analogues row
    // 3 gives "[A.s3]", and the test row gives "[A/B]" with no model prefix.
    dlg.values->setCurrentRow(3);
    emit dlg.values->itemDoubleClicked(dlg.values->item(3));
    EXPECT_EQ(edit->text().toStdString(), "[A.3]");
    edit->insert("-");
    dlg.analogues->setCurrentRow(3);
    emit dlg.analogues->itemDoubleClicked(dlg.analogues->item(3));
    EXPECT_EQ(edit->text().toStdString(), "[A.3]-[A.s3]");
    edit->insert("+");
    tests->setCurrentRow(0);
    emit tests->itemDoubleClicked(tests->item(0));
    EXPECT_EQ(edit->text().toStdString(), "[A.3]-[A.s3]+[A/B]");

    // Enter in the edit neither closes nor inserts.
    edit->setFocus();
    // Return goes straight to the edit and the queue is pumped. The dialog stays visible and the
    // text is unchanged.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &enter);
    orv_apptest::Pump();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(edit->text().toStdString(), "[A.3]-[A.s3]+[A/B]");
    // Enter with a list focused inserts its selection.
    dlg.values->setFocus();
    dlg.values->setCurrentRow(1);
    edit->setText("");
    // OnInsert with the value list focused inserts its current row: row 1 gives "[A.1]" in the
    // emptied edit.
    dlg.OnInsert();
    EXPECT_EQ(edit->text().toStdString(), "[A.1]");
    dlg.close();
}

TEST_F(SimDialogTest, OpeningTextIsTypesetOrRefused) {
    CSimulDoc doc;
    Fill(doc);
    {
        CResultExprDlg dlg(doc);
        // The expression is set before Create, so the strip is typeset while the dialog is
        // created.
        dlg.m_strExpression = "2*[A.3]";
        ASSERT_TRUE(dlg.Create(nullptr, true));
        ASSERT_NE(dlg.formulaView, nullptr);
        // "2*[A.3]" becomes four terms. The first term is "2*[A. " and the third is "]", and no
        // box appears.
        ASSERT_EQ(dlg.formulaView->terms.size(), 4u);
        EXPECT_EQ(dlg.formulaView->terms[0].text, "2*[A. ");
        EXPECT_EQ(dlg.formulaView->terms[2].text, "]");
        EXPECT_GT(dlg.formulaView->totalWidth, 0);
        EXPECT_TRUE(m_boxes->Texts().empty());
        SaveShot(&dlg, "result_expression.png");
        dlg.close();
    }
    {
        // OK takes a formula over the results.
        CResultExprDlg dlg(doc);
        // OK accepts a comparison of results with a test and returns IDOK without a message.
        dlg.m_strExpression = "[A.1]-[A.s1]>[A/B]";
        ASSERT_TRUE(dlg.Create(nullptr, true));
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), IDOK);
        EXPECT_TRUE(m_boxes->Texts().empty());
    }
    {
        std::string text;
        // The text holds 120 references joined by 119 pluses. The strip still receives all 361
        // terms.
        for (int i = 0; i < 120; ++i) text += (i ? "+" : "") + std::string("[A.1]");
        CResultExprDlg dlg(doc);
        dlg.m_strExpression = text;
        ASSERT_TRUE(dlg.Create(nullptr, true));
        EXPECT_EQ(dlg.formulaView->terms.size(), 361u);  // the strip receives every term
        dlg.close();
    }
    {
        CResultExprDlg dlg(doc);
        // An unknown model name and a trailing "+" produce no terms and the "Errors in the
        // expression" box.
        dlg.m_strExpression = "[Nobody.1]+";
        ASSERT_TRUE(dlg.Create(nullptr, true));
        EXPECT_TRUE(dlg.formulaView->terms.empty());
        ASSERT_FALSE(m_boxes->Boxes().empty());
        EXPECT_EQ(m_boxes->Boxes().back().text, "Errors in the expression");
        EXPECT_EQ(m_boxes->Boxes().back().caption, "ORV");
        // OK keeps the dialog open on such a text.
        dlg.OnOK();
        EXPECT_TRUE(dlg.isVisible());
        ClearHelpRequests();
        // Help for this dialog asks for context 23.
        dlg.OnHelpInfo();
        ASSERT_FALSE(HelpRequests().empty());
        EXPECT_EQ(HelpRequests().back().context, 23u);
        dlg.close();
    }
}

TEST_F(SimDialogTest, StatValueDialogControls) {
    CSimulDoc doc;
    Fill(doc);
    // With three statistics already present, the dialog proposes the name "StatValue 3".
    for (int i = 0; i < 3; ++i) {
        auto s = std::make_unique<CStatValue>();
        s->name = "S" + std::to_string(i);
        doc.statValues.push_back(std::move(s));
    }
    CStatValueDlg dlg(doc, nullptr);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Add Value for Statistics");
    EXPECT_EQ(dlg.GetDlgItemText(CStatValueDlg::IDC_NAME), "StatValue 3");
    // At first the trait combo, Apply Filter and Display are hidden. The last formula edit starts
    // as the filter box.
    EXPECT_FALSE(dlg.IsShown(CStatValueDlg::IDC_COMBO_TRAIT));
    EXPECT_FALSE(dlg.IsShown(CStatValueDlg::IDC_APPLY_FILTER));
    EXPECT_FALSE(dlg.IsShown(CStatValueDlg::IDC_DISPLAY));
    EXPECT_EQ(dlg.lastFormulaEdit, CStatValueDlg::IDC_FILTER);
    // The real traits of the document in the combo.
    EXPECT_EQ(dlg.ItemCount(CStatValueDlg::IDC_COMBO_TRAIT), 1);
    EXPECT_EQ(dlg.ItemText(CStatValueDlg::IDC_COMBO_TRAIT, 0), "Height");

    // The check is set and then the command is sent to run the handler. Familial fills both value
    // boxes with fixed captions, disables the first and shows the trait combo. Unchecking empties
    // and enables it again.
    dlg.CheckDlgButton(CStatValueDlg::IDC_FAMILIAL, 1);
    dlg.SendCommand(CStatValueDlg::IDC_FAMILIAL);
    EXPECT_EQ(dlg.GetDlgItemText(CStatValueDlg::IDC_VALUE1), "Parent-Offspring Correl");
    EXPECT_EQ(dlg.GetDlgItemText(CStatValueDlg::IDC_VALUE2), "Sibs Correl");
    EXPECT_FALSE(dlg.IsEnabled(CStatValueDlg::IDC_VALUE1));
    EXPECT_TRUE(dlg.IsShown(CStatValueDlg::IDC_COMBO_TRAIT));
    EXPECT_FALSE(dlg.IsShown(CStatValueDlg::IDC_NAME));
    EXPECT_FALSE(dlg.IsShown(CStatValueDlg::IDC_DISTRIBUTION));
    dlg.CheckDlgButton(CStatValueDlg::IDC_FAMILIAL, 0);
    dlg.SendCommand(CStatValueDlg::IDC_FAMILIAL);
    EXPECT_EQ(dlg.GetDlgItemText(CStatValueDlg::IDC_VALUE1), "");
    EXPECT_TRUE(dlg.IsEnabled(CStatValueDlg::IDC_VALUE1));
    // Save distribution hides Familial correlations.
    dlg.CheckDlgButton(CStatValueDlg::IDC_DISTRIBUTION, 1);
    dlg.SendCommand(CStatValueDlg::IDC_DISTRIBUTION);
    EXPECT_FALSE(dlg.IsShown(CStatValueDlg::IDC_FAMILIAL));
    dlg.CheckDlgButton(CStatValueDlg::IDC_DISTRIBUTION, 0);
    dlg.SendCommand(CStatValueDlg::IDC_DISTRIBUTION);

    // Expression edits the formula box that last had the focus.
    SetModalRunner<CResultExprDlg>([](CResultExprDlg& editor) {
        editor.m_strExpression = "[A.2]";
        return IDOK;
    });
    dlg.GetDlgItem(CStatValueDlg::IDC_VALUE2)->setFocus();
    // After focus and an explicit FocusIn, the second value box is the last formula edit.
    // Expression therefore writes into it rather than into the filter box.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(dlg.GetDlgItem(CStatValueDlg::IDC_VALUE2), &in);
    dlg.SendCommand(CStatValueDlg::IDC_EXPRESSION);
    EXPECT_EQ(dlg.GetDlgItemText(CStatValueDlg::IDC_VALUE2), "[A.2]");

    ClearHelpRequests();
    dlg.OnHelpInfo();
    ASSERT_FALSE(HelpRequests().empty());
    // The statistic dialog's help context is 131549.
    EXPECT_EQ(HelpRequests().back().context, 131549u);

    dlg.SetDlgItemText(CStatValueDlg::IDC_VALUE1, "[A.1]");
    SaveShot(&dlg, "stat_value_dlg.png");
    // OK appends a fourth statistic named "StatValue 3" with mode kTwoValues, the two value boxes
    // being filled.
    dlg.SendCommand(IDOK);
    ASSERT_EQ(doc.statValues.size(), 4u);
    EXPECT_EQ(doc.statValues[3]->name, "StatValue 3");
    EXPECT_EQ(doc.statValues[3]->mode, CStatValue::kTwoValues);
}

}  // namespace
