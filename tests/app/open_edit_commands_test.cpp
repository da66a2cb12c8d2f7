// A cell editor of the parameter panel does not survive a command of its window. On the
// segregation, variance-component and linkage windows of the bundled example a real click
// opens a value cell and keys type a start value; the Run button pressed without a change of
// focus (its click(), as a key or a press that takes no focus gives it), or Save and then
// Run, takes the number and closes the editor: the run starts from what was typed, and
// after it the cell shows the run's estimate, no editor is open, a click elsewhere leaves
// the estimate alone and the next run starts from it. A text that is not a number is refused
// with the message by every kind of command (a button, an option's combo, a menu command,
// the window's close) and the command does not run. In the bivariate variance-component
// window the Run of the model pane ends the edit open in the trait pane's panel.
#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/launchers.h"
#include "bivar_panes.h"
#include "linkage_fixture.h"
#include "models/ui/bivarframe.h"
#include "models/ui/bivarpanes.h"
#include "models/ui/marsegchild.h"
#include "models/ui/modelhostwindow.h"
#include "models/ui/varcompmodeldlg.h"
#include "models/ui/vcbivarpanedlgs.h"
#include "optim/optim.h"
#include "optim/staging.h"
#include "segr_panel_fixture.h"

namespace {

using namespace orv_apptest;
namespace ids = orv::model_ids;
using Strings = std::vector<std::string>;
constexpr const char* kNotANumber = "Please enter a number.";

// The segregation model of a trait staged as the linkage window takes it.
class Stager : public LinkageTest {
public:
    using LinkageTest::StageSegregation;
};

// One model window as the cases use it: its dialog, panel and buttons.
struct ModelWindow {
    QWidget* window = nullptr;  // the MDI child
    orv::CDialog* dlg = nullptr;
    orv::CParamTableDlg* panel = nullptr;
    int row = -1;              // the row whose value is typed
    std::string finished;      // the message of a normal end
    QPushButton* Button(int id) const { return dlg->findChild<QPushButton*>(QString::number(id)); }
};

class OpenEditEndsBeforeCommands : public SegrPanelTest {
protected:
    void TearDown() override {
        if (m_window.panel != nullptr && m_startHooked) {
            m_window.panel->m_onRunState = m_previousRunState;
            m_window.panel->m_onProgress = m_previousProgress;
        }
        SegrPanelTest::TearDown();
    }

    ModelWindow Segregation(orv::CVesku1Doc* doc) {
        ModelWindow m;
        orv::CChildButton* w = Launch(*ViewOf(doc), doc);
        if (w == nullptr) return m;
        m.window = w;
        m.dlg = w->Dialog();
        m.panel = w->Dialog()->Panel();
        m.row = 12;  // sigma 1 squared
        m.finished = orv::CSegrModel::kMsgFinished;
        return m;
    }
    ModelWindow VarianceComponents(orv::CVesku1Doc* doc) {
        ModelWindow m;
        ViewOf(doc)->OnCmdMsg(orv::res::ID_VC_UNIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        auto* w = doc->childWindows.empty() ? nullptr : dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
        if (w == nullptr) return m;
        auto* d = dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog());
        if (d == nullptr) return m;
        w->showMaximized();
        Pump();
        d->Choose(orv::vc_ids::kTrait, d->FindExact(orv::vc_ids::kTrait, "Height"));
        if (d->Model().m_trait.m_strTrait != "Height") return m;
        m.window = w;
        m.dlg = d;
        m.panel = d->Panel();
        m.row = 53;  // sigma squared AD, the additive variance
        m.finished = orv::CVarCompModel::kMsgFinished;
        return m;
    }
    ModelWindow Linkage(orv::CVesku1Doc* doc) {
        ModelWindow m;
        Stager::StageSegregation(*doc, "Height");
        auto* w = dynamic_cast<orv::CLinkChild*>(orv::LaunchLinkageModel(*ViewOf(doc)));
        Pump();
        if (w == nullptr) return m;
        orv::CLinkageModelDlg* d = w->Dialog();
        const int d1m1 = d->FindExact(orv::link_ids::kMarker, "D1M1");
        if (d1m1 < 0) return m;
        d->Choose(orv::link_ids::kMarker, d1m1);
        w->showMaximized();
        Pump();
        m.window = w;
        m.dlg = d;
        m.panel = d->Panel();
        m.row = 50;  // theta m, the recombination fraction
        m.finished = orv::CModelSession::kMsgFinished;
        return m;
    }

    // A real click on the row's value cell; the editor opens there with the focus.
    void OpenCell(const ModelWindow& m, int row) {
        orv::CParamTableDlg* p = m.panel;
        const QPoint at = p->mapTo(p->window(), ValuePoint(*p, row));
        ASSERT_EQ(p->window()->childAt(at), p) << "row " << row;
        ClickAt(p, ValuePoint(*p, row));
        ASSERT_TRUE(p->Edit()->isVisible()) << "row " << row;
        ASSERT_FALSE(p->Edit()->isReadOnly()) << "row " << row;
        ASSERT_EQ(QApplication::focusWidget(), p->Edit()) << "row " << row;
    }
    // The value the run starts from for the row: what its start hands the optimiser.
    void HookStart(const ModelWindow& m) {
        m_previousRunState = m.panel->m_onRunState;
        m_startHooked = true;
        m_window = m;
        m.panel->m_onRunState = [this, m](bool running) {
            if (running && m.panel->m_pStaging != nullptr && m.panel->m_pOptim != nullptr)
                m_starts.push_back(m.panel->m_pStaging->params[static_cast<size_t>(m.row)].value);
            if (m_previousRunState) m_previousRunState(running);
        };
        // The run's own report of the row, at each of its iterations.
        m_previousProgress = m.panel->m_onProgress;
        m.panel->m_onProgress = [this, m](double lnL, int32_t iteration) {
            m_reported = m.panel->m_rows[static_cast<size_t>(m.row)].value;
            if (m_previousProgress) m_previousProgress(lnL, iteration);
        };
    }
    // A real click on the "Step" header: every free row takes its default step again.
    static void ResetSteps(orv::CParamTableDlg* p) {
        QHeaderView* h = p->Header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2));
        Pump();
    }
    // Presses a button without moving the focus.
    static void Press(const ModelWindow& m, int id) {
        QPushButton* b = m.Button(id);
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->isEnabled()) << id;
        b->click();
    }
    bool RunEnds(const ModelWindow& m) {
        const bool ended = orv_test::PumpUntil([&m] { return !m.panel->IsRunning(); }, 180000);
        Pump();
        return ended;
    }

    // The case of every window, opened by open on the bundled example: typed, Run; then
    // typed, Save, Run; then Save, Run.
    void TypedStartThenEstimate(const std::function<ModelWindow(orv::CVesku1Doc*)>& open,
                                const std::string& typed1, double value1, const std::string& typed2,
                                double value2) {
        orv::CVesku1Doc* doc = OpenExample();
        ASSERT_NE(doc, nullptr);
        const ModelWindow m = open(doc);
        ASSERT_NE(m.panel, nullptr);
        orv::CParamTableDlg* p = m.panel;
        const orv::ParamRow& row = p->m_rows[static_cast<size_t>(m.row)];
        ASSERT_GE(row.position, 0);
        HookStart(m);
        PlaySaveDialog();

        // Typed, and Run pressed while the editor keeps the focus.
        ASSERT_NO_FATAL_FAILURE(OpenCell(m, m.row));
        TypeKeys(typed1);
        ASSERT_EQ(QApplication::focusWidget(), p->Edit());
        m_boxes->Clear();
        Press(m, ids::kRun);
        EXPECT_FALSE(p->Edit()->isVisible());
        ASSERT_TRUE(RunEnds(m));
        ASSERT_EQ(m_boxes->Texts(), Strings{m.finished});
        ASSERT_EQ(m_starts, std::vector<double>{value1});
        const double estimate1 = row.value;
        EXPECT_NE(estimate1, value1);
        EXPECT_EQ(estimate1, m_reported);
        EXPECT_FALSE(p->Edit()->isVisible());
        EXPECT_LT(p->m_nActivePos, 0);
        // A click elsewhere leaves the run's estimate in the row.
        const int other = p->RowAt(row.position == 0 ? 1 : 0);
        ClickAt(p, ValuePoint(*p, other));
        Pump();
        EXPECT_EQ(row.value, estimate1);

        // Typed, Save, then Run: both without moving the focus. The steps start afresh, so
        // that this run moves from the typed value as the first did.
        ResetSteps(p);
        ASSERT_NO_FATAL_FAILURE(OpenCell(m, m.row));
        TypeKeys(typed2);
        Press(m, ids::kSave);
        Pump();
        EXPECT_FALSE(p->Edit()->isVisible());
        EXPECT_EQ(row.value, value2);
        m_boxes->Clear();
        Press(m, ids::kRun);
        ASSERT_TRUE(RunEnds(m));
        ASSERT_EQ(m_boxes->Texts(), Strings{m.finished});
        ASSERT_EQ(m_starts.size(), 2u);
        EXPECT_EQ(m_starts[1], value2);
        const double estimate2 = row.value;
        EXPECT_NE(estimate2, value2);
        EXPECT_EQ(estimate2, m_reported);
        EXPECT_FALSE(p->Edit()->isVisible());

        // The next run starts from the estimate.
        if (!m.Button(ids::kRun)->isEnabled()) Press(m, ids::kSave);
        Pump();
        EXPECT_EQ(row.value, estimate2);
        m_boxes->Clear();
        Press(m, ids::kRun);
        ASSERT_TRUE(RunEnds(m));
        ASSERT_EQ(m_starts.size(), 3u);
        EXPECT_EQ(m_starts[2], estimate2);
        EXPECT_FALSE(p->Edit()->isVisible());
    }

    ModelWindow m_window;
    std::function<void(bool)> m_previousRunState;
    std::function<void(double, int32_t)> m_previousProgress;
    double m_reported = 0.0;
    bool m_startHooked = false;
    std::vector<double> m_starts;
};

TEST_F(OpenEditEndsBeforeCommands, SegregationRunsFromTheTypedValueAndShowsItsEstimate) {
    TypedStartThenEstimate([this](orv::CVesku1Doc* d) { return Segregation(d); }, "7.25", 7.25, "15", 15.0);
}

TEST_F(OpenEditEndsBeforeCommands, VarianceComponentsRunFromTheTypedValueAndShowTheEstimate) {
    TypedStartThenEstimate([this](orv::CVesku1Doc* d) { return VarianceComponents(d); }, "20", 20.0, "30", 30.0);
}

TEST_F(OpenEditEndsBeforeCommands, LinkageRunsFromTheTypedValueAndShowsTheEstimate) {
    TypedStartThenEstimate([this](orv::CVesku1Doc* d) { return Linkage(d); }, "0.25", 0.25, "0.1", 0.1);
}

// "abc" in sigma 1 squared: Run (its click()), an option's combo, Edit/Copy through the
// window's command route and the window's close are each refused with the message; nothing
// runs, the combo shows its choice from before, the copy buffer is untouched, the window
// stays, and the editor stays open with the focus for a correction. A number then ends it.
TEST_F(OpenEditEndsBeforeCommands, TextThatIsNotANumberStopsEveryCommand) {
    auto* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    const ModelWindow m = Segregation(doc);
    ASSERT_NE(m.panel, nullptr);
    auto* dlg = static_cast<orv::CSegrModelDlg*>(m.dlg);
    orv::CParamTableDlg* p = m.panel;
    const orv::ParamRow& row = p->m_rows[static_cast<size_t>(m.row)];
    const double before = row.value;
    orv::g_ParamClipboard = {};
    ASSERT_EQ(ComboText(dlg, orv::major_gene_ids::kAssortative), "No");

    ASSERT_NO_FATAL_FAILURE(OpenCell(m, m.row));
    TypeKeys("abc");
    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"Run", [&] { Press(m, ids::kRun); }},
        {"combo", [&] { ChooseByKey(dlg, orv::major_gene_ids::kAssortative, 'Y'); }},
        {"menu", [&] { orv::ExecuteCommand(dynamic_cast<orv::CCmdTarget*>(m.window), orv::res::ID_EDIT_COPY_PICTURE); }},
        {"close", [&] { m.window->close(); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        m_boxes->Clear();
        command();
        Pump();
        EXPECT_EQ(m_boxes->Texts(), Strings{kNotANumber});
        EXPECT_FALSE(p->IsRunning());
        EXPECT_EQ(p->m_pOptim, nullptr);
        EXPECT_EQ(row.value, before);
        EXPECT_EQ(dlg->m_settings.Segr().assortative, 0);
        EXPECT_EQ(ComboText(dlg, orv::major_gene_ids::kAssortative), "No");
        EXPECT_EQ(orv::g_ParamClipboard.valid, 0);
        ASSERT_FALSE(doc->childWindows.empty());
        EXPECT_EQ(doc->childWindows.back(), dynamic_cast<orv::CSampleChildWindow*>(m.window));
        EXPECT_TRUE(p->Edit()->isVisible());
        EXPECT_EQ(p->Edit()->text().toStdString(), "abc");
        EXPECT_EQ(QApplication::focusWidget(), p->Edit());
    }

    // Put right, the next command takes the number and closes the editor.
    m_boxes->Clear();
    TypeKeys("7.5");
    orv::ExecuteCommand(dynamic_cast<orv::CCmdTarget*>(m.window), orv::res::ID_EDIT_COPY_PICTURE);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(row.value, 7.5);
    EXPECT_FALSE(p->Edit()->isVisible());
    EXPECT_EQ(orv::g_ParamClipboard.valid, 1);
    EXPECT_EQ(orv::g_ParamClipboard.values[static_cast<size_t>(m.row)], 7.5);
}

// The bivariate variance-component window runs from its model pane while the value being
// typed lies in the trait pane's panel: Run pressed there (its click()) ends that edit too,
// refusing "abc" with the message and starting nothing, and taking a number, which closes
// the editor before the run.
TEST_F(OpenEditEndsBeforeCommands, RunInTheModelPaneEndsTheEditOfTheTraitPane) {
    auto* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    ViewOf(doc)->OnCmdMsg(orv::res::ID_VC_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    auto* w = doc->childWindows.empty() ? nullptr : dynamic_cast<orv::VCBivarFrame*>(doc->childWindows.back());
    ASSERT_NE(w, nullptr);
    w->showMaximized();
    Pump();
    ASSERT_TRUE(ChooseVCTraits("Height", "Cholesterol"));
    orv::CVCBivarTraitDlg* trait = VCTrait();
    orv::CVCBivarModelDlg* model = VCModel();
    ModelWindow m;
    m.window = w;
    m.dlg = trait;
    m.panel = trait->Panel();
    ASSERT_NE(m.panel, nullptr);
    int row = -1;  // the first free row of the trait pane that a click reaches
    for (int r = 50; r < orv::kParamRows && row < 0; ++r) {
        const orv::ParamRow& p = m.panel->m_rows[static_cast<size_t>(r)];
        if (p.position < 0 || p.held != 0) continue;
        const QPoint at = m.panel->mapTo(m.panel->window(), ValuePoint(*m.panel, r));
        if (m.panel->window()->childAt(at) == m.panel) row = r;
    }
    ASSERT_GE(row, 0);
    const double before = m.panel->m_rows[static_cast<size_t>(row)].value;
    auto* run = model->findChild<QPushButton*>(QString::number(ids::kRun));
    ASSERT_NE(run, nullptr);

    ASSERT_NO_FATAL_FAILURE(OpenCell(m, row));
    TypeKeys("abc");
    m_boxes->Clear();
    run->click();
    Pump();
    EXPECT_EQ(m_boxes->Texts(), Strings{kNotANumber});
    EXPECT_FALSE(model->IsRunning());
    EXPECT_TRUE(m.panel->Edit()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), m.panel->Edit());
    EXPECT_EQ(m.panel->m_rows[static_cast<size_t>(row)].value, before);

    TypeKeys("25");
    m_boxes->Clear();
    run->click();
    EXPECT_FALSE(m.panel->Edit()->isVisible());
    EXPECT_EQ(m.panel->m_rows[static_cast<size_t>(row)].value, 25.0);
    EXPECT_TRUE(model->IsRunning());
    ASSERT_TRUE(orv_test::PumpUntil([this] { return !m_boxes->Texts().empty(); }, 120000));
    EXPECT_EQ(CountBox(kNotANumber), 0);
}

}  // namespace
