// The "Add LH Ratio Test" dialog offscreen: its lists, its refusals, the check box, the
// shorter marker-set layout, its help page and its picture.
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "framework/ui/help.h"
#include "serial/ui/lhratiodlg.h"
#include "tests/app/app_fixture.h"
#include "tests/common/modal_steps.h"

namespace {

using namespace orv_apptest;
using orv::CLHRatioTestDlg;
using orv::LHModelChoice;

QComboBox* Combo(QWidget* dlg, int id) { return dlg->findChild<QComboBox*>(QString::number(id)); }
QLineEdit* Edit(QWidget* dlg, int id) { return dlg->findChild<QLineEdit*>(QString::number(id)); }
// The entries are returned in list order, so the comparisons check order as well as content.
std::vector<std::string> Items(QComboBox* c) {
    std::vector<std::string> items;
    for (int i = 0; i < c->count(); ++i) items.push_back(c->itemText(i).toStdString());
    return items;
}
// Chooses an entry of a drop-down list as the user does.
void Choose(QComboBox* c, int index) {
    c->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated; emitting it runs the dialog's handler as a
    // user's choice would.
    emit c->activated(index);
}

// The third value groups the models. The limited list holds the other models that share the chosen
// free model's third value. TDT, whose third value 3 no other model shares, appears in neither
// list.
const std::vector<LHModelChoice> kModels = {
    {"Seg free", 1, 0}, {"TDT", 2, 3}, {"Seg limited", 3, 0}, {"VC free", 4, 9}, {"VC limited", 5, 9}, {"Seg null", 6, 0}};

class LHRatioDlg : public AppTest {};

TEST_F(LHRatioDlg, ListsFollowTheFreeModelsKind) {
    CLHRatioTestDlg dlg;
    dlg.m_models = kModels;
    ASSERT_TRUE(dlg.Create(nullptr, false));
    EXPECT_EQ(dlg.windowTitle(), "Add LH Ratio Test");
    // The TDT model is in neither list.
    EXPECT_EQ(Items(Combo(&dlg, 1186)),
              (std::vector<std::string>{"Seg free", "Seg limited", "VC free", "VC limited", "Seg null"}));
    EXPECT_EQ(Items(Combo(&dlg, 1187)), (std::vector<std::string>{"Seg limited", "Seg null"}));
    // With nothing chosen, the ids come from the first entries: Seg free (1) and Seg limited (3).
    EXPECT_EQ(dlg.freeModelId, 1);
    EXPECT_EQ(dlg.limitedModelId, 3);
    // Index 2 of the free list is VC free (id 4), so its only partner is VC limited (id 5).
    // Likewise, choosing Seg null (index 4) leaves Seg free and Seg limited.
    Choose(Combo(&dlg, 1186), 2);
    EXPECT_EQ(Items(Combo(&dlg, 1187)), (std::vector<std::string>{"VC limited"}));
    EXPECT_EQ(dlg.freeModelId, 4);
    EXPECT_EQ(dlg.limitedModelId, 5);
    Choose(Combo(&dlg, 1186), 3);
    EXPECT_EQ(Items(Combo(&dlg, 1187)), (std::vector<std::string>{"VC free"}));
    Choose(Combo(&dlg, 1186), 4);
    EXPECT_EQ(Items(Combo(&dlg, 1187)), (std::vector<std::string>{"Seg free", "Seg limited"}));
    Choose(Combo(&dlg, 1187), 1);
    EXPECT_EQ(dlg.limitedModelId, 3);
    // Simulation controls: the relative error is disabled until the box is ticked.
    EXPECT_FALSE(Edit(&dlg, 1081)->isEnabled());
    EXPECT_TRUE(Edit(&dlg, 1080)->isEnabled());
    EXPECT_EQ(Edit(&dlg, 1080)->text(), "1");
    EXPECT_EQ(Edit(&dlg, 1081)->text(), "0.05");
}

TEST_F(LHRatioDlg, RefusalsInOrderAndTheCheckBox) {
    CLHRatioTestDlg dlg;
    // Lonely's third value 0 is shared by no other model, so the limited list is empty and OK is
    // refused for it.
    dlg.m_models = {{"Lonely", 1, 0}, {"VC", 2, 9}};
    ASSERT_TRUE(dlg.Create(nullptr, true));
    // No limited model for "Lonely".
    dlg.SendCommand(orv::IDOK);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Limited Model is not selected !"});
    EXPECT_TRUE(dlg.isVisible());

    // dlg is reassigned here only to serve as the source of two's models.
    dlg.m_models = {{"A", 1, 0}, {"B", 2, 0}};
    CLHRatioTestDlg two;
    two.m_models = dlg.m_models;
    ASSERT_TRUE(two.Create(nullptr, true));
    m_boxes->Clear();
    // With the box unticked, a degrees-of-freedom value of 0 is refused.
    Edit(&two, 1080)->setText("0");
    two.SendCommand(orv::IDOK);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Degrees of Freedom number is not valid !"});

    // Ticking the box swaps the enabled edits; the error level is then checked instead.
    two.CheckDlgButton(1301, 1);
    two.SendCommand(1301);
    EXPECT_TRUE(Edit(&two, 1081)->isEnabled());
    EXPECT_FALSE(Edit(&two, 1080)->isEnabled());
    EXPECT_FALSE(two.findChild<QScrollBar*>("1144")->isEnabled());
    Edit(&two, 1081)->setText("1");
    m_boxes->Clear();
    two.SendCommand(orv::IDOK);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Error level is not valid !"});
    // The degrees-of-freedom edit still holds 0, yet OK passes, because with the box ticked only
    // the error level is checked.
    Edit(&two, 1081)->setText("0.1");
    m_boxes->Clear();
    two.SendCommand(orv::IDOK);
    EXPECT_TRUE(m_boxes->Texts().empty());
    // The dialog ends with IDOK and writes simulate and relError.
    EXPECT_EQ(two.result(), orv::IDOK);
    EXPECT_EQ(two.simulate, 1);
    EXPECT_DOUBLE_EQ(two.relError, 0.1);
    two.CheckDlgButton(1301, 0);
    two.SendCommand(1301);
    EXPECT_FALSE(Edit(&two, 1081)->isEnabled());
    EXPECT_TRUE(Edit(&two, 1080)->isEnabled());

    // No model at all: the free model is refused first.
    CLHRatioTestDlg empty;
    ASSERT_TRUE(empty.Create(nullptr, true));
    m_boxes->Clear();
    empty.SendCommand(orv::IDOK);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Free Model is not selected !"});
}

TEST_F(LHRatioDlg, MarkerSetDialogIsShorter) {
    CLHRatioTestDlg sim, set;
    sim.m_models = set.m_models = kModels;
    set.m_bMarkerSet = true;
    ASSERT_TRUE(sim.Create(nullptr, true));
    ASSERT_TRUE(set.Create(nullptr, true));
    Pump();
    const QWidget* ok = set.GetDlgItem(orv::IDOK);
    // The marker-set dialog ends 20 pixels below OK. For example, if OK's bottom is at 199, the
    // height is 220.
    EXPECT_EQ(set.height(), ok->geometry().bottom() + 1 + 20);
    EXPECT_LT(set.height(), sim.height());
    // The simulation controls lie below the shortened client area.
    EXPECT_GE(set.GetDlgItem(1301)->geometry().top(), set.height());
    EXPECT_LT(sim.GetDlgItem(1301)->geometry().bottom(), sim.height());
}

TEST_F(LHRatioDlg, HelpPage) {
    ASSERT_TRUE(Start());
    CLHRatioTestDlg dlg;
    dlg.m_models = kModels;
    auto steps = orv_test::OnNextModal("470", [](QWidget* modal) {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QCoreApplication::sendEvent(modal, &f1);
        // The button named 2 ends the dialog, and DoModal returns IDCANCEL.
        modal->findChild<QPushButton*>("2")->click();
    });
    EXPECT_EQ(dlg.DoModal(), orv::IDCANCEL);
    // The F1 press records exactly one help request, and it carries this dialog's context number.
    ASSERT_EQ(orv::HelpRequests().size(), 1u);
    EXPECT_EQ(orv::HelpRequests()[0].context, 131542u);
}

TEST_F(LHRatioDlg, Screenshot) {
    CLHRatioTestDlg dlg;
    dlg.m_models = kModels;
    ASSERT_TRUE(dlg.Create(nullptr, true));
    Pump();
    const QImage image = dlg.grab().toImage();
    ASSERT_FALSE(image.isNull());
    // QImage::save replaces any earlier picture of the same name.
    const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/lh_ratio_dialog.png";
    ASSERT_TRUE(image.save(file));
    EXPECT_TRUE(QFile::exists(file));
    dlg.close();
}

}  // namespace
