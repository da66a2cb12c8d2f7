// The variance-component and quasi-variance-component windows opened by the launch
// sequence on the bundled example: titles, help contexts, the refused close during a run,
// Edit/Add Trait/Adjusted sent on to the dialog, and a picture of each window.
#include <QImage>

#include "framework/ui/help.h"
#include "models/ui/marsegchild.h"
#include "models/ui/varcompmodeldlg.h"
#include "optim/ui/paramtabledlg.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv::vc_ids;

// Shared helpers for the window tests: open a window by command, reach its dialog, and wait for a
// variance-component run to end by watching the recorded message boxes.
class VarCompWindow : public SegrTest {
protected:
    // Sends the command as CN_COMMAND and pumps events so the window gets created. It then takes
    // the newest child of doc, so it relies on a new window being appended last. It returns null
    // for a null doc, an empty child list, or a last child of another type.
    orv::CMarSegChild* Open(orv::CCmdTarget& target, orv::CVesku1Doc* doc, uint32_t command) {
        target.OnCmdMsg(command, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc == nullptr || doc->childWindows.empty()) return nullptr;
        return dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    }
    static orv::CVarCompModelDlg* Dialog(orv::CMarSegChild* w) {
        // A null window gives a null dialog, and so does a dialog that is not a CVarCompModelDlg.
        return w != nullptr ? dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog()) : nullptr;
    }
    // Returns PumpUntil's result: true once either end message appears, false after timeoutMs (60
    // s by default).
    bool WaitForVarCompEnd(int timeoutMs = 60000) {
        return orv_test::PumpUntil(
            [this] {
                // Scans every text recorded since the last Clear, so an end message left over from
                // an earlier run would end the wait at once.
                for (const std::string& t : m_boxes->Texts())
                    if (t == orv::CVarCompModel::kMsgFinished || t == orv::CVarCompModel::kMsgFinishedWithError)
                        return true;
                return false;
            },
            timeoutMs);
    }
};

TEST_F(VarCompWindow, TitlesHelpAndTheRefusedClose) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    // The expected title numbers, 1 and then 2, follow the order in which the windows are opened.
    orv::CMarSegChild* vc = Open(*ViewOf(doc), doc, orv::res::ID_VC_UNIVARIATE);
    ASSERT_NE(vc, nullptr);
    EXPECT_EQ(vc->windowTitle().toStdString(), doc->GetTitle() + " - Variance Component Model 1");
    ASSERT_NE(Dialog(vc), nullptr);
    EXPECT_EQ(Dialog(vc)->Model().m_settings.Code(), orv::kCodeVarComp);
    orv::CMarSegChild* quasi = Open(*ViewOf(doc), doc, orv::res::ID_QUASI_UNIVARIATE);
    ASSERT_NE(quasi, nullptr);
    EXPECT_EQ(quasi->windowTitle().toStdString(), doc->GetTitle() + " - Quasi-VCModel 2");
    ASSERT_NE(Dialog(quasi), nullptr);
    // The window presets 9; the dialog runs with its own 15.
    EXPECT_EQ(Dialog(quasi)->Model().m_settings.Code(), orv::kCodeQuasiVC);
    // Each window is paired with its help context: 31 for the variance-component window, 46 for
    // the quasi one.
    for (auto [w, context] : {std::pair{vc, 31u}, std::pair{quasi, 46u}}) {
        // Clearing first makes the size check count only this window's request.
        orv::ClearHelpRequests();
        w->OnHelpInfo();
        ASSERT_EQ(orv::HelpRequests().size(), 1u);
        EXPECT_EQ(orv::HelpRequests()[0].file, "vesku1.chm");
        EXPECT_EQ(orv::HelpRequests()[0].context, context);
    }

    // Add Trait/Adjusted reaches the dialog: without a covariate dependence it refuses.
    vc->OnCmdMsg(orv::res::ID_ADD_TRAIT_ADJUSTED, orv::CN_COMMAND, nullptr, nullptr);
    // Checked for emptiness first, because back() on an empty list is undefined.
    ASSERT_FALSE(m_boxes->Texts().empty());
    EXPECT_EQ(m_boxes->Texts().back(), orv::CVarCompModel::kMsgNoDependence);
    // Cleared so that Boxes().front() below is the refusal caused by the close.
    m_boxes->Clear();

    Dialog(vc)->SendCommand(kRun);
    ASSERT_TRUE(Dialog(vc)->Panel()->IsRunning());
    // The window is closed while the run is still going, so it stays open and shows the box.
    vc->close();
    Pump();
    ASSERT_FALSE(m_boxes->Boxes().empty());
    EXPECT_EQ(m_boxes->Boxes().front().text, "Maximization is in progress !!");
    EXPECT_EQ(m_boxes->Boxes().front().caption, "ORV");
    // Another window's Run is refused while this one runs.
    Dialog(quasi)->SendCommand(kRun);
    EXPECT_EQ(CountBox(orv::kMsgMaximizationRunning), 1);
    // The close at 81 is only accepted after the run has finished.
    ASSERT_TRUE(WaitForVarCompEnd());
    EXPECT_FALSE(Dialog(vc)->Panel()->IsRunning());
    vc->close();
    quasi->close();
    Pump();
    // Both windows closing leaves the document with no child windows.
    EXPECT_TRUE(doc->childWindows.empty());
}

TEST_F(VarCompWindow, Screenshots) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    struct Shot {
        uint32_t command;
        const char* file;
    };
    for (const Shot& s : {Shot{orv::res::ID_VC_UNIVARIATE, "vc_window.png"},
                          Shot{orv::res::ID_QUASI_UNIVARIATE, "quasi_vc_window.png"}}) {
        orv::CMarSegChild* w = Open(*ViewOf(doc), doc, s.command);
        ASSERT_NE(w, nullptr);
        orv::CVarCompModelDlg* d = Dialog(w);
        ASSERT_NE(d, nullptr);
        // Two covariates in multiple mode, so that the list and its buttons show.
        d->Choose(kCovariateMode, 1);
        // Up to two covariates are added, each time selecting the list's last item. The count
        // check stops early once the list is empty.
        for (int i = 0; i < 2 && d->ItemCount(kCovariate) > 0; ++i) {
            d->SetCurSel(kCovariate, d->ItemCount(kCovariate) - 1);
            d->SendCommand(kAddCovariate);
        }
        w->showNormal();
        w->resize(1000, 720);
        Pump();
        const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + s.file));
        // More than three shown panel rows confirms the covariate rows appeared.
        EXPECT_GT(d->Panel()->ShownCount(), 3);
        // Closing and pumping before the next command lets Open pick up the new window with
        // back().
        w->close();
        Pump();
    }
}

}  // namespace
