// The status bar's Caps Lock, Num Lock and Scroll Lock panes of the main window: each shows
// its text while its lock is on, as the state source tells it (a keyboard of the test's own:
// no real keyboard is there), and all stay blank when the display server tells nothing, as
// the offscreen platform does.
#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>

#include "app_fixture.h"
#include "framework/ui/keyindicators.h"
#include "res/resource.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
namespace res = orv::res;

class LockIndicators : public AppTest {
protected:
    void TearDown() override {
        orv::SetKeyIndicatorSource(nullptr);
        AppTest::TearDown();
    }
    QLabel* Pane(uint32_t id) const {
        return Frame()->statusBar()->findChild<QLabel*>(QString::number(id), Qt::FindDirectChildrenOnly);
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (uint32_t id : {res::ID_INDICATOR_CAPS, res::ID_INDICATOR_NUM, res::ID_INDICATOR_SCRL})
            out.push_back(Pane(id) != nullptr ? Pane(id)->text().toStdString() : "<no pane>");
        return out;
    }
    // The panes follow the keyboard while the program idles.
    bool ShowSoon(const std::vector<std::string>& expected) {
        return orv_test::PumpUntil([&] { return Texts() == expected; }, 3000);
    }
};

TEST_F(LockIndicators, PanesFollowTheKeyboardsLocks) {
    std::optional<uint32_t> keyboard;
    orv::SetKeyIndicatorSource([&keyboard] { return keyboard; });
    ASSERT_TRUE(Start());
    struct Case {
        std::optional<uint32_t> state;
        std::vector<std::string> panes;
    };
    const Case cases[] = {
        {0u, {"", "", ""}},
        {orv::kIndicatorCaps, {"CAP", "", ""}},
        {orv::kIndicatorNum, {"", "NUM", ""}},
        {orv::kIndicatorScroll, {"", "", "SCRL"}},
        {orv::kIndicatorNum | orv::kIndicatorScroll, {"", "NUM", "SCRL"}},
        {orv::kIndicatorCaps | orv::kIndicatorNum | orv::kIndicatorScroll, {"CAP", "NUM", "SCRL"}},
        // A display server that tells no state: blank, whatever was shown before.
        {std::nullopt, {"", "", ""}},
        {orv::kIndicatorCaps | orv::kIndicatorNum, {"CAP", "NUM", ""}},
    };
    for (const Case& c : cases) {
        keyboard = c.state;
        EXPECT_TRUE(ShowSoon(c.panes)) << (c.state ? *c.state : 99u) << ": " << Texts()[0] << "|" << Texts()[1]
                                       << "|" << Texts()[2];
    }
    // The panes stay right of the message pane, in their order.
    EXPECT_LT(Pane(res::ID_INDICATOR_CAPS)->x(), Pane(res::ID_INDICATOR_NUM)->x());
    EXPECT_LT(Pane(res::ID_INDICATOR_NUM)->x(), Pane(res::ID_INDICATOR_SCRL)->x());
    Frame()->resize(640, 200);
    Pump();
    const QImage shot = Frame()->statusBar()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(orv_test::NotBlank(shot));
    EXPECT_TRUE(shot.save(QString(ORV_TEST_ARTIFACT_DIR) + "/lock_indicators.png"));
}

TEST_F(LockIndicators, BlankWhereTheDisplayServerTellsNoState) {
    // The program's own reader: the offscreen platform is no X11 display.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) GTEST_SKIP() << "not offscreen";
    ASSERT_TRUE(Start());
    EXPECT_FALSE(orv::ReadKeyIndicators().has_value());
    EXPECT_FALSE(orv::ReadX11KeyIndicators().has_value());
    Pump();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"", "", ""}));
}

}  // namespace
