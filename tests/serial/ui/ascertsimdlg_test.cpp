// The "Ascertainment simulation" dialog offscreen: what OK and Cancel give back, the
// refusal of a pedigree number that is no number or outside 1 .. 10000, and its picture.
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "serial/ui/ascertsimdlg.h"
#include "tests/app/app_fixture.h"
#include "tests/common/modal_steps.h"

namespace {

using namespace orv_apptest;
using orv::CAscertSimDlg;

// Controls are found by object name, which is their numeric id as text; if no line edit has that
// name, this returns null.
QLineEdit* Edit(QWidget* dlg, int id) { return dlg->findChild<QLineEdit*>(QString::number(id)); }

class AscertDlg : public AppTest {
protected:
    // Each field gets a distinct value, some with fractions and one negative, so a round trip that
    // changes or swaps a value shows in the text and field checks.
    static void Fill(CAscertSimDlg& dlg) {
        dlg.pedigreeNumber = 40;
        dlg.pointerLowerLevel = 0.5;
        dlg.probandLowerLevel = 1.25;
        dlg.probandConstantLevel = -0.75;
        dlg.probandMaxPi = 0.3;
    }
    // Runs the dialog modally; step plays the user and clicks a button.
    static int Run(CAscertSimDlg& dlg, std::function<void(QWidget*)> step) {
        // The returned object is kept in steps until DoModal returns, so step runs on the dialog
        // that DoModal opens.
        auto steps = orv_test::OnNextModal("526", std::move(step));
        return dlg.DoModal();
    }
    // The buttons follow the same naming, so orv::IDOK and orv::IDCANCEL reach OK and Cancel.
    static void Click(QWidget* modal, int id) { modal->findChild<QPushButton*>(QString::number(id))->click(); }
};

TEST_F(AscertDlg, OkWithUnchangedFieldsReturnsTheOpenersValues) {
    CAscertSimDlg dlg;
    Fill(dlg);
    std::vector<std::string> shown;
    EXPECT_EQ(Run(dlg,
                  [&](QWidget* m) {
                      EXPECT_EQ(m->windowTitle(), "Ascertainment simulation");
                      // The ids are read in field order: 1084 is pedigreeNumber, 1083
                      // pointerLowerLevel, 1287 probandLowerLevel, 1081 probandConstantLevel and
                      // 1082 probandMaxPi. For example, 40 must show as "40" and -0.75 as "-0.75".
                      for (int id : {1084, 1083, 1287, 1081, 1082}) shown.push_back(Edit(m, id)->text().toStdString());
                      Click(m, orv::IDOK);
                  }),
              orv::IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"40", "0.5", "1.25", "-0.75", "0.3"}));
    EXPECT_EQ(dlg.pedigreeNumber, 40);
    EXPECT_EQ(dlg.pointerLowerLevel, 0.5);
    EXPECT_EQ(dlg.probandLowerLevel, 1.25);
    EXPECT_EQ(dlg.probandConstantLevel, -0.75);
    EXPECT_EQ(dlg.probandMaxPi, 0.3);
    // Valid values raise no message box on OK.
    EXPECT_TRUE(m_boxes->Texts().empty());
}

TEST_F(AscertDlg, OkReadsTheEditsAndTheUpDownMovesTheNumber) {
    CAscertSimDlg dlg;
    Fill(dlg);
    EXPECT_EQ(Run(dlg,
                  [](QWidget* m) {
                      auto* spin = m->findChild<QScrollBar*>("1144");
                      ASSERT_NE(spin, nullptr);
                      EXPECT_EQ(spin->minimum(), 1);
                      // The scroll bar's range, 1 to 10000, is the same range the OK check
                      // enforces on the number.
                      EXPECT_EQ(spin->maximum(), 10000);
                      EXPECT_EQ(spin->value(), 40);
                      spin->setValue(41);  // one step up
                      // The edit follows the scroll bar at once, before OK, so OK reads 41 from
                      // the edit.
                      EXPECT_EQ(Edit(m, 1084)->text(), "41");
                      Edit(m, 1082)->setText("0.45");
                      Click(m, orv::IDOK);
                  }),
              orv::IDOK);
    EXPECT_EQ(dlg.pedigreeNumber, 41);
    EXPECT_EQ(dlg.probandMaxPi, 0.45);
}

TEST_F(AscertDlg, CancelGivesNothingBack) {
    CAscertSimDlg dlg;
    Fill(dlg);
    EXPECT_EQ(Run(dlg,
                  [](QWidget* m) {
                      Edit(m, 1084)->setText("7");
                      Edit(m, 1083)->setText("9");
                      Click(m, orv::IDCANCEL);
                  }),
              orv::IDCANCEL);
    // The texts "7" and "9" typed before Cancel are not written back to the fields.
    EXPECT_EQ(dlg.pedigreeNumber, 40);
    EXPECT_EQ(dlg.pointerLowerLevel, 0.5);
}

TEST_F(AscertDlg, RefusedEntriesKeepTheDialogOpen) {
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    // "abc" fails the integer parse and never reaches the range check. "0" and "10001" lie just
    // outside 1 .. 10000. "x1" is put in a fractional field and gets the plain number message.
    const Case cases[] = {
        {1084, "abc", "Please enter an integer."},
        {1084, "0", "Please enter an integer between 1 and 10000."},
        {1084, "10001", "Please enter an integer between 1 and 10000."},
        {1287, "x1", "Please enter a number."},
    };
    for (const Case& c : cases) {
        // Clearing the boxes lets each case see only its own message.
        m_boxes->Clear();
        CAscertSimDlg dlg;
        Fill(dlg);
        // Create is used instead of DoModal so the test keeps control: it can send OK and then
        // look at visibility.
        ASSERT_TRUE(dlg.Create(nullptr, true));
        Edit(&dlg, c.id)->setText(c.text);
        dlg.SendCommand(orv::IDOK);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{c.message}) << c.text;
        EXPECT_TRUE(dlg.isVisible()) << c.text;  // not ended: the opener reads nothing
        // Each case closes its dialog, so the next case starts from a fresh one.
        dlg.close();
    }
}

TEST_F(AscertDlg, Screenshot) {
    CAscertSimDlg dlg;
    Fill(dlg);
    ASSERT_TRUE(dlg.Create(nullptr, true));
    Pump();
    const QImage image = dlg.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // QImage::save replaces any earlier picture of the same name.
    const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/ascertainment_dlg.png";
    ASSERT_TRUE(image.save(file));
    EXPECT_TRUE(QFile::exists(file));
    dlg.close();
}

}  // namespace
