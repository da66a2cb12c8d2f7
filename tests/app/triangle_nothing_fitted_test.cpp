// The triangle-matrix window on the bundled example, Height with Cholesterol: its panel lists
// the series' own labelled rows only; the library ends the series at Cholesterol, which
// shows no familial component, and the window says so; Save is off and, asked all the same,
// refuses, so no table that cannot be opened is made. Save is off already while the message
// is up.
#include <QDir>
#include <QPushButton>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "models/trianglevc.h"
#include "models/ui/marsegchild.h"
#include "models/ui/multitraitvcdlgs.h"
#include "optim/ui/paramtabledlg.h"
#include "results/archtables.h"
#include "results/splits.h"
#include "segr_fixture.h"

namespace {

using namespace orv_apptest;
using namespace orv::vc_ids;
using Strings = std::vector<std::string>;

class TriangleNothingFitted : public SegrTest {
protected:
    static bool Enabled(orv::CCmdTarget& t, uint32_t id) {
        orv::CCmdUI ui(id);
        t.OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled;
    }
};

TEST_F(TriangleNothingFitted, NoFamilialComponentIsSaidAndSaveRefuses) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CVesku1View* view = ViewOf(doc);
    ASSERT_TRUE(Enabled(*view, orv::res::ID_TRIANGLE_MATRIX));
    view->OnCmdMsg(orv::res::ID_TRIANGLE_MATRIX, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    auto* w = dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
    ASSERT_NE(w, nullptr);
    auto* d = dynamic_cast<orv::CTriangleVCDlg*>(w->Dialog());
    ASSERT_NE(d, nullptr);
    d->Choose(kTrait, d->FindExact(kTrait, "Height"));
    d->Choose(kCovariate, d->FindExact(kCovariate, "Cholesterol"));

    // The panel: the seven rows of the two-trait series, a11 first, each with its label.
    const orv::CParamTable& panel = *d->Panel();
    EXPECT_EQ(panel.m_shown, (std::vector<int>{60, 61, 62, 63, 64, 65, 66}));
    for (int r : panel.m_shown) EXPECT_FALSE(panel.m_rows[static_cast<size_t>(r)].symbol.text.empty()) << r;
    EXPECT_EQ(panel.m_rows[60].symbol.text + panel.m_rows[60].symbol.subscript, "a11");
    // With a third trait (the layout only) the fifteen rows 60 to 74.
    d->Choose(kCovariateMode, 1);
    ASSERT_EQ(d->Model().m_settings.W(10), 3);
    std::vector<int> fifteen;
    for (int r = 60; r <= 74; ++r) fifteen.push_back(r);
    EXPECT_EQ(panel.m_shown, fifteen);
    d->Choose(kCovariateMode, 0);
    ASSERT_EQ(d->Model().m_settings.W(10), 2);

    QPushButton* save = d->findChild<QPushButton*>(QString::number(kSave));
    QPushButton* run = d->findChild<QPushButton*>(QString::number(kRun));
    ASSERT_NE(save, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(save->isEnabled());
    m_boxes->Clear();
    // What the user sees behind each box: the Save button's state while the box is up.
    std::vector<bool> saveBehindBox;
    orv::MessageBoxHandler recorder;
    recorder = orv::SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned flags) {
        saveBehindBox.push_back(save->isEnabled());
        return recorder(text, caption, flags);
    });
    run->click();
    ASSERT_TRUE(orv_test::PumpUntil([d] { return !d->Panel()->IsRunning(); }, 300000));
    ASSERT_TRUE(orv_test::PumpUntil([this] { return !m_boxes->Texts().empty(); }, 20000));
    Pump();
    orv::SetMessageBoxHandler(recorder);
    EXPECT_EQ(saveBehindBox, std::vector<bool>{false});
    // The library's answer: the second trait has no familial component.
    EXPECT_EQ(m_boxes->Texts(), Strings{orv::CTriangleVCModel::NoFamilialComponentMessage("Cholesterol")});
    EXPECT_EQ(m_boxes->Boxes()[0].caption, "ORV");
    EXPECT_FALSE(orv::CTriangleVCModel::NoFamilialComponentMessage("Cholesterol").empty());
    EXPECT_FALSE(orv::TriangleSeriesComplete(d->Triangle().ResultBlock()));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(run->isEnabled());

    w->showNormal();
    w->resize(1000, 720);
    Pump();
    EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("triangle_no_familial_component.png")));

    // Save asked all the same (its command): refused, nothing added to the document.
    m_boxes->Clear();
    d->SendCommand(kSave, orv::BN_CLICKED);
    Pump();
    EXPECT_EQ(m_boxes->Texts(), Strings{orv::CTriangleVCModel::kMsgNothingFitted});
    EXPECT_EQ(orv::TableCount(*doc), 0u);
}

}  // namespace
