// The segregation model window: its titles by the document's window counter, the launch
// from the window itself, Copy and Paste of parameter values between windows, the refused
// close during a run and its help context.
#include <QComboBox>
#include <QDir>
#include <QMdiArea>
#include <QPalette>

#include "framework/ui/help.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using orv::segr_ids::kRun;


TEST_F(SegrWindow, TitlesCountEveryWindowEverOpened) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    for (int i = 1; i <= 4; ++i) {
        orv::CChildButton* w = Launch(*ViewOf(doc), doc);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle().toStdString(), doc->GetTitle() + " - Model " + std::to_string(i));
        EXPECT_TRUE(w->isMaximized());
        w->close();
        Pump();
    }
    EXPECT_EQ(Newest(doc), nullptr);  // each took itself off the sample's list
    // The fifth carries 5 although the four before it are gone; the window's own 32782
    // opens it on the same sample.
    orv::CChildButton* fourth = Launch(*ViewOf(doc), doc);
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->windowTitle().toStdString(), doc->GetTitle() + " - Model 5");
    orv::CCmdUI ui(orv::res::ID_SEGREGATION_CONVENTIONAL);
    EXPECT_TRUE(fourth->OnCmdMsg(orv::res::ID_SEGREGATION_CONVENTIONAL, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr));
    EXPECT_TRUE(ui.m_bEnabled);
    orv::CChildButton* sixth = Launch(*fourth, doc);
    ASSERT_NE(sixth, nullptr);
    ASSERT_NE(sixth, fourth);
    EXPECT_EQ(sixth->windowTitle().toStdString(), doc->GetTitle() + " - Model 6");
    EXPECT_TRUE(sixth->isMaximized());
    EXPECT_EQ(sixth->m_pDoc, doc);
    EXPECT_EQ(doc->m_nModelWindows, 6);
    const QSize area = Frame()->MdiArea()->size();
    sixth->showNormal();
    EXPECT_EQ(sixth->size(), QSize(static_cast<int>(area.width() * 0.9), static_cast<int>(area.height() * 0.9)));
}

TEST_F(SegrWindow, CopyAndPasteMoveValuesOfRowsUpTo48) {
    orv::g_ParamClipboard = orv::ParamClipboard{};
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* a = Launch(*ViewOf(doc), doc);
    orv::CChildButton* b = Launch(*ViewOf(doc), doc);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    orv::CCmdUI before(orv::res::ID_EDIT_PASTE_PROGRAM);
    b->OnCmdMsg(orv::res::ID_EDIT_PASTE_PROGRAM, orv::CN_UPDATE_COMMAND_UI, &before, nullptr);
    EXPECT_FALSE(before.m_bEnabled);  // nothing copied yet

    orv::CParamTableDlg* pa = a->Dialog()->Panel();
    orv::CParamTableDlg* pb = b->Dialog()->Panel();
    for (int r = 0; r < 50; ++r) {
        pa->m_rows[r].value = 100 + r;
        pa->m_rows[r].step = 7;
        pb->m_rows[r].value = -1;
        pb->m_rows[r].step = 3;
    }
    b->Dialog()->m_settings.W(5) = 1;
    pb->m_settings.W(5) = 1;
    a->OnCmdMsg(orv::res::ID_EDIT_COPY_PICTURE, orv::CN_COMMAND, nullptr, nullptr);
    orv::CCmdUI after(orv::res::ID_EDIT_PASTE_PROGRAM);
    b->OnCmdMsg(orv::res::ID_EDIT_PASTE_PROGRAM, orv::CN_UPDATE_COMMAND_UI, &after, nullptr);
    EXPECT_TRUE(after.m_bEnabled);
    b->OnCmdMsg(orv::res::ID_EDIT_PASTE_PROGRAM, orv::CN_COMMAND, nullptr, nullptr);
    for (int r = 0; r < 50; ++r) {
        EXPECT_EQ(pb->m_rows[r].value, r <= 48 ? 100 + r : -1) << "row " << r;
        EXPECT_EQ(pb->m_rows[r].step, 3) << "row " << r;  // values only
    }
    EXPECT_EQ(pb->m_settings.W(5), 1);  // the target's settings are not touched
}

TEST_F(SegrWindow, CloseIsRefusedDuringARunAndHelpIsContext11) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    w->Dialog()->SendCommand(kRun);
    ASSERT_TRUE(w->Dialog()->Panel()->IsRunning());
    w->close();
    Pump();
    EXPECT_EQ(m_boxes->Boxes().front().text, orv::CVesku1Doc::kMsgMaximizing);
    EXPECT_EQ(m_boxes->Boxes().front().caption, "ORV");
    EXPECT_EQ(Newest(doc), w);  // still open and listed
    ASSERT_TRUE(WaitForEnd());
    orv::ClearHelpRequests();
    w->OnHelpInfo();
    ASSERT_EQ(orv::HelpRequests().size(), 1u);
    EXPECT_EQ(orv::HelpRequests()[0].file, "vesku1.chm");
    EXPECT_EQ(orv::HelpRequests()[0].context, 11u);
    w->close();
    Pump();
    EXPECT_EQ(Newest(doc), nullptr);
}

// The option combos that many settings disable (age dependence without a covariate, sex
// effect and transmission in the derived dialogs) stay black on white while disabled, so
// their choice can still be read.
TEST_F(SegrWindow, DisabledOptionCombosStayWhite) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* w = Launch(*ViewOf(doc), doc);
    ASSERT_NE(w, nullptr);
    orv::CSegrModelDlg* dlg = w->Dialog();
    ASSERT_NE(dlg, nullptr);
    using namespace orv::segr_ids;
    // No covariate: both dependence combos are disabled.
    for (int id : {kMaleDependence, kFemaleDependence}) EXPECT_FALSE(dlg->GetDlgItem(id)->isEnabled()) << id;
    for (int id : {kMaleDependence, kFemaleDependence, kSexEffect, kTransmission}) {
        auto* combo = qobject_cast<QComboBox*>(dlg->GetDlgItem(id));
        ASSERT_NE(combo, nullptr) << id;
        EXPECT_EQ(combo->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(Qt::black)) << id;
        EXPECT_EQ(combo->palette().color(QPalette::Disabled, QPalette::Button), QColor(Qt::white)) << id;
        EXPECT_EQ(combo->palette().color(QPalette::Disabled, QPalette::Base), QColor(Qt::white)) << id;
    }
    // Disabled, the combo is painted white, not grey: a point of the male dependence combo's
    // box right of its text.
    dlg->GetDlgItem(kSexEffect)->setEnabled(false);
    dlg->GetDlgItem(kTransmission)->setEnabled(false);
    w->showNormal();
    w->resize(960, 680);
    Pump();
    const QImage picture = w->grab().toImage();
    EXPECT_TRUE(picture.save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("segregation_disabled_combos.png")));
    QWidget* male = dlg->GetDlgItem(kMaleDependence);
    const QImage combo = male->grab().toImage();
    EXPECT_GE(QColor(combo.pixel(combo.width() * 3 / 5, combo.height() / 2)).lightness(), 245);
}

}  // namespace
