// The bivariate variance-component windows in their frame (offscreen), opened by their
// commands on the bundled example: the panes' layouts (the trait pane's hidden rows, its
// covariate-mode row in the twins row, its panel to the right; the model pane whole), Run
// on Height over Cholesterol to the model pane's end message, the window's close refused
// while the staged run goes on, Save's three columns, and a screenshot of each window.
#include <QDir>
#include <QGroupBox>
#include <QScrollBar>
#include <algorithm>
#include <functional>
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

// Every control a pane shows fits the visible part of its view at one of the four corners of
// its scroll range, reached through the view's bars (the group boxes are frames around rows,
// which are checked one by one; controls larger than the view, such as the parameter panel,
// scroll within themselves; skip: controls the pane's layout puts beyond the content it
// scrolls against). atCorner runs at each corner (0 to 3).
void ExpectEveryControlReachable(orv::CBivarView* view, const std::vector<QWidget*>& skip,
                                 const std::function<void(int)>& atCorner = {}) {
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Pane(), nullptr);
    QWidget* dlg = view->Pane()->Widget();
    QWidget* port = view->viewport();
    std::vector<QWidget*> controls;
    for (QWidget* c : dlg->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isHidden() && !c->objectName().isEmpty() && qobject_cast<QGroupBox*>(c) == nullptr &&
            c->width() <= port->width() &&
            c->height() <= port->height() && std::find(skip.begin(), skip.end(), c) == skip.end())
            controls.push_back(c);
    std::vector<bool> reached(controls.size(), false);
    for (int corner = 0; corner < 4; ++corner) {
        view->horizontalScrollBar()->triggerAction(corner & 1 ? QAbstractSlider::SliderToMaximum
                                                              : QAbstractSlider::SliderToMinimum);
        view->verticalScrollBar()->triggerAction(corner & 2 ? QAbstractSlider::SliderToMaximum
                                                            : QAbstractSlider::SliderToMinimum);
        QApplication::processEvents();
        for (size_t i = 0; i < controls.size(); ++i) {
            const QRect r(controls[i]->mapTo(port, QPoint(0, 0)), controls[i]->size());
            reached[i] = reached[i] || port->rect().contains(r);
        }
        if (atCorner) atCorner(corner);
    }
    for (size_t i = 0; i < controls.size(); ++i)
        EXPECT_TRUE(reached[i]) << "control " << controls[i]->objectName().toStdString() << " at "
                                << controls[i]->geometry().x() << ", " << controls[i]->geometry().y();
    // Back at the origin, the content is where the pane laid it out.
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    view->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    if (!controls.empty()) EXPECT_EQ(controls[0]->mapTo(port, QPoint(0, 0)), controls[0]->pos());
}

// A smaller frame (about 1380 x 860, the window maximised in it): both panes are lower than
// their rows, and each pane scrolls by its view's bars to every row it shows: the trait
// pane's "Observed Individuals" row, the model pane's LH / Iterations / Time row (where the
// run's likelihood is read).
TEST_F(VCBivarWindow, EveryPaneRowIsReachableInASmallerFrame) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    Frame()->resize(1380, 860);
    Frame()->show();
    orv::VCBivarFrame* w = Launch(doc, false);
    ASSERT_NE(w, nullptr);
    w->showMaximized();
    Pump();
    orv::CVCBivarTraitDlg* trait = TraitPane(false);
    orv::CVCBivarModelDlg* model = ModelPane(false);
    ASSERT_NE(trait, nullptr);
    ASSERT_NE(model, nullptr);
    ChooseTrait(trait, "Height");
    ChooseTrait(model, "Cholesterol");
    Pump();
    EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("vc_bivariate_smaller_frame.png")));
    struct PaneCase {
        int row;
        orv::CVarCompModelDlg* dlg;
        std::vector<int> named;  // the rows first cut off at this frame size
    };
    const PaneCase panes[] = {
        {0, trait, {kMaskedIndividuals, kIncludedIndividuals}},
        {1, model, {kLnLLabel, kLnL, kIterationLabel, kIteration, kTimeLabel, kTime}},
    };
    for (const PaneCase& p : panes) {
        SCOPED_TRACE(p.row);
        orv::CBivarView* view = w->PaneView(p.row);
        ASSERT_NE(view, nullptr);
        QWidget* port = view->viewport();
        // The pane is lower than its rows: a named row lies below the visible part at first,
        // and the pane shows it.
        bool below = false;
        for (int id : p.named) {
            QWidget* c = p.dlg->GetDlgItem(id);
            ASSERT_NE(c, nullptr) << id;
            EXPECT_FALSE(c->isHidden()) << id;
            below = below || !port->rect().contains(QRect(c->mapTo(port, QPoint(0, 0)), c->size()));
        }
        EXPECT_TRUE(below) << "the frame is not small enough to show the fault";
        // (The trait pane's Time read-out, which its runs never write, lies below the content
        // that pane scrolls against, as the pane's own layout has it.)
        std::vector<QWidget*> skip;
        if (p.row == 0) skip = {p.dlg->GetDlgItem(kTime), p.dlg->GetDlgItem(kTimeLabel)};
        ExpectEveryControlReachable(view, skip, [&](int corner) {
            if (corner == 2 && p.row == 1)
                EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("vc_bivariate_smaller_frame_scrolled.png")));
        });
    }
    Close(w);
}

// The bivariate segregation window's four panes scroll to all their controls as well, in a
// window small enough that each of them is smaller than its content.
TEST_F(VCBivarWindow, EverySegregationPaneRowIsReachableInASmallWindow) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    Frame()->show();
    ViewOf(doc)->OnCmdMsg(orv::res::ID_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    auto* w = dynamic_cast<orv::CBivarFrame*>(doc->childWindows.back());
    ASSERT_NE(w, nullptr);
    w->showNormal();
    w->resize(800, 560);
    Pump();
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        orv::CBivarView* view = w->PaneView(row);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->verticalScrollBar()->maximum() > 0 || view->horizontalScrollBar()->maximum() > 0)
            << "the pane is not smaller than its content";
        ExpectEveryControlReachable(view, {});
    }
    EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("bivariate_small_window.png")));
    Close(w);
}

}  // namespace
