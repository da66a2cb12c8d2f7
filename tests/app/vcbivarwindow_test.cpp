// The bivariate variance-component windows in their frame (offscreen), opened by their
// commands on the bundled example: the panes' layouts (the trait pane's hidden rows, its
// covariate-mode row in the twins row, its panel to the right; the model pane whole), Run
// on Height over Cholesterol to the model pane's end message, the window's close refused
// while the staged run goes on, Save's three columns, and a screenshot of each window.
#include <QDir>
#include <string>
#include <vector>

#include "app/launchers.h"
#include "framework/ui/help.h"
#include "models/ui/bivarframe.h"
#include "models/ui/vcbivarpanedlgs.h"
#include "optim/ui/paramtabledlg.h"
#include "sample/traitchar.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv::vc_ids;
using orv::g_BivarPanes;
using Strings = std::vector<std::string>;

class VCBivarWindow : public SegrTest {
protected:
    orv::VCBivarFrame* Launch(orv::CVesku1Doc* doc, bool quasi) {
        const size_t before = doc->childWindows.size();
        ViewOf(doc)->OnCmdMsg(quasi ? orv::res::ID_QUASI_BIVARIATE : orv::res::ID_VC_BIVARIATE, orv::CN_COMMAND,
                              nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() == before) return nullptr;
        return dynamic_cast<orv::VCBivarFrame*>(doc->childWindows.back());
    }
    static orv::CVCBivarTraitDlg* TraitPane(bool quasi) {
        return dynamic_cast<orv::CVCBivarTraitDlg*>((quasi ? g_BivarPanes.pQVCPanes : g_BivarPanes.pVCPanes)[0]);
    }
    static orv::CVCBivarModelDlg* ModelPane(bool quasi) {
        return dynamic_cast<orv::CVCBivarModelDlg*>((quasi ? g_BivarPanes.pQVCPanes : g_BivarPanes.pVCPanes)[1]);
    }
    static void ChooseTrait(orv::CVarCompModelDlg* pane, const std::string& name) {
        pane->Choose(kTrait, pane->FindExact(kTrait, name));
    }
    bool WaitForMessage(int timeoutMs = 120000) {
        return orv_test::PumpUntil([this] { return !m_boxes->Texts().empty(); }, timeoutMs);
    }
    static bool Visible(orv::CDialog* d, int id) {
        QWidget* w = d->GetDlgItem(id);
        return w != nullptr && !w->isHidden();
    }
    void Close(QWidget* w) {
        w->close();
        Pump();
    }
    void Shoot(orv::VCBivarFrame* w, const char* file) {
        w->showNormal();
        w->resize(1400, 820);
        Pump();
        EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath(file)));
    }
};

TEST_F(VCBivarWindow, PlainWindowLayoutRunCloseRefusedAndSave) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::VCBivarFrame* w = Launch(doc, false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(orv::g_bVCBivarWindowOpen, 1);
    orv::CVCBivarTraitDlg* trait = TraitPane(false);
    orv::CVCBivarModelDlg* model = ModelPane(false);
    ASSERT_NE(trait, nullptr);
    ASSERT_NE(model, nullptr);
    // The trait pane: its Sample, Twins and Total variance rows, run buttons and read-outs
    // hidden; the covariate-mode row in the twins row's place; the panel to the right.
    for (int id : orv::kVCTraitPaneHidden) EXPECT_FALSE(Visible(trait, id)) << id;
    EXPECT_EQ(trait->GetDlgItem(kCovariateMode)->geometry(), QRect(134, 180, 286, 24));
    const QRect frame = trait->GetDlgItem(kPanelFrame)->geometry();
    EXPECT_EQ(frame.left(), orv::CVCBivarTraitDlg::kPanelLeft);
    ASSERT_NE(trait->Panel(), nullptr);
    EXPECT_FALSE(trait->Panel()->isHidden());
    // The model pane: code 11, its buttons.
    EXPECT_EQ(model->Model().m_settings.Code(), 11);
    EXPECT_TRUE(Visible(model, kRun));
    EXPECT_TRUE(model->IsEnabled(kRun));
    EXPECT_FALSE(model->IsEnabled(kCancel));
    // The model pane's Twins list is the trait pane's too.
    ChooseTrait(trait, "Height");
    ChooseTrait(model, "Cholesterol");
    EXPECT_EQ(trait->Model().m_trait.m_strTrait, "Height");
    EXPECT_EQ(model->Model().m_trait.m_strTrait, "Cholesterol");
    Shoot(w, "vc_bivariate_window.png");

    // Run: while the stages go on, the window does not close.
    m_boxes->Clear();
    model->SendCommand(kRun, orv::BN_CLICKED);
    ASSERT_TRUE(model->IsRunning());
    w->close();
    EXPECT_EQ(m_boxes->Texts(), Strings{orv::CVesku1Doc::kMsgMaximizing});
    EXPECT_EQ(orv::g_bVCBivarWindowOpen, 1);
    m_boxes->Clear();
    ASSERT_TRUE(WaitForMessage());
    EXPECT_EQ(m_boxes->Texts(), Strings{"Process of Optimisation is finished."});
    EXPECT_FALSE(model->IsRunning());
    EXPECT_TRUE(model->IsEnabled(kRun));
    EXPECT_FALSE(model->IsEnabled(kCancel));
    EXPECT_FALSE(model->GetControlText(kLnL).empty());
    // The three models are kept for Save.
    auto owner = model->WindowModel().SaveOwner();
    EXPECT_TRUE(owner->HasBivariateVariants());
    EXPECT_EQ(owner->TraitName(), "Height");
    Shoot(w, "vc_bivariate_window_run.png");
    Close(w);
    EXPECT_EQ(orv::g_bVCBivarWindowOpen, 0);
}

TEST_F(VCBivarWindow, QuasiWindowLayoutAndHelp) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::VCBivarFrame* w = Launch(doc, true);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(orv::g_bQVCBivarWindowOpen, 1);
    orv::CVCBivarTraitDlg* trait = TraitPane(true);
    orv::CVCBivarModelDlg* model = ModelPane(true);
    ASSERT_NE(trait, nullptr);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(trait->objectName().toStdString(), "CQuasiVCBivarTraitDlg");
    EXPECT_EQ(model->objectName().toStdString(), "CQuasiVCBivarModelDlg");
    for (int id : orv::kQVCTraitPaneHidden) EXPECT_FALSE(Visible(trait, id)) << id;
    // "Consider trait as" stays, in the covariate-mode row's former place.
    EXPECT_TRUE(Visible(trait, kTotalVariance));
    EXPECT_EQ(trait->GetDlgItem(kTotalVariance)->geometry(), QRect(644, 24, 220, 24));
    EXPECT_EQ(model->Model().m_settings.Code(), 17);
    // A second quasi window is refused; a plain one may open beside it.
    m_boxes->Clear();
    EXPECT_EQ(Launch(doc, true), nullptr);
    EXPECT_EQ(m_boxes->Texts(), Strings{orv::kMsgOneQVCBivariate});
    // Help 32 from the panes.
    orv::ClearHelpRequests();
    model->OnHelpInfo();
    ASSERT_FALSE(orv::HelpRequests().empty());
    EXPECT_EQ(orv::HelpRequests().back().context, 32u);
    ChooseTrait(trait, "Height");
    ChooseTrait(model, "Cholesterol");
    Shoot(w, "qvc_bivariate_window.png");
    Close(w);
    EXPECT_EQ(orv::g_bQVCBivarWindowOpen, 0);
}

}  // namespace
