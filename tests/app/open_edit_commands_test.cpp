// A cell editor of the parameter panel does not survive a command of its window. On the
// segregation, variance-component and linkage windows of the bundled example a real click
// opens a value cell and keys type a start value; the Run button pressed without a change of
// focus (its click(), as a key or a press that takes no focus gives it), or Save and then
// Run, takes the number and closes the editor: the run starts from what was typed, and
// after it the cell shows the run's estimate, no editor is open, a click elsewhere leaves
// the estimate alone and the next run starts from it. A text that is not a number is refused
// with the message by every kind of command of the window (a button, an option's combo, a
// menu command) and the command does not run. In the bivariate variance-component
// window the Run of the model pane ends the edit open in the trait pane's panel.
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/launchers.h"
#include "app/vesku1app.h"
#include "bivar_panes.h"
#include "framework/ui/help.h"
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

// "abc" in sigma 1 squared: Run (its click()), an option's combo and Edit/Copy through the
// window's command route are each refused with the message; nothing runs, the combo shows
// its choice from before, the copy buffer is untouched, the window stays, and the editor
// stays open with the focus for a correction. A number then ends it. (The window's close
// is no command that waits: it drops the text, OpenEditGuardsOnlyItsWindow.)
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

// A text that is not a number holds up only the commands of its own window. With "abc" typed
// in a value cell of the segregation window, the program's commands work as ever: Help/About
// shows its box, Help/Topics its page, the Window menu's Cascade and its list bring another
// window forward; and the window's own commands (Run, Edit/Copy from the main menu) are
// still refused with the message. Closing the window, or the program, drops the text.
class OpenEditGuardsOnlyItsWindow : public OpenEditEndsBeforeCommands {
protected:
    void TearDown() override {
        orv::ClearModalRunners();
        OpenEditEndsBeforeCommands::TearDown();
    }
    // "abc" typed into the row's value cell of a new segregation window on the example.
    ModelWindow TypedText(orv::CVesku1Doc* doc, const std::string& text = "abc") {
        ModelWindow m = Segregation(doc);
        if (m.panel == nullptr) return m;
        OpenCell(m, m.row);
        if (::testing::Test::HasFatalFailure()) return ModelWindow{};
        TypeKeys(text);
        return m;
    }
    // The item of the main frame's menus, chosen as the user chooses it.
    void ChooseMenu(uint32_t id) {
        QAction* a = Frame()->FindCommandAction(id);
        ASSERT_NE(a, nullptr) << id;
        a->trigger();
        Pump();
    }
    // The about box runs for real and is closed with its OK a moment after it showed.
    void PlayAboutBox() {
        orv::SetModalRunner<orv::CAboutDlg>([this](orv::CAboutDlg& box) {
            QTimer::singleShot(0, &box, [this, &box] {
                m_aboutShown += box.isVisible() ? 1 : 0;
                box.EndDialog(orv::IDOK);
            });
            return box.DoModal();
        });
    }
    // The text is still the user's: shown in the open editor, nothing of it in the row.
    static void StillTyped(const ModelWindow& m, double before, const std::string& text = "abc") {
        EXPECT_TRUE(m.panel->Edit()->isVisible());
        EXPECT_EQ(m.panel->Edit()->text().toStdString(), text);
        EXPECT_EQ(m.panel->m_rows[static_cast<size_t>(m.row)].value, before);
    }
    // The program ended by exit with "abc" typed in a window.
    void ExitsWithTheText(const std::function<void()>& exit) {
        auto* doc = OpenExample();
        ASSERT_NE(doc, nullptr);
        const ModelWindow m = TypedText(doc);
        ASSERT_NE(m.panel, nullptr);
        QPointer<QWidget> window = m.window;
        m_boxes->Clear();
        exit();
        Pump();
        EXPECT_EQ(CountBox(kNotANumber), 0);
        EXPECT_FALSE(Frame()->isVisible());
        EXPECT_TRUE(m_app->GetDocManager().GetOpenDocuments().empty());
        EXPECT_TRUE(window.isNull() || !window->isVisible());
    }
    int m_aboutShown = 0;
};

TEST_F(OpenEditGuardsOnlyItsWindow, ProgramCommandsWorkAndTheWindowsOwnAreRefused) {
    auto* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CMDIChildWnd* sheet = ViewOf(doc)->GetParentFrame();
    ASSERT_NE(sheet, nullptr);
    const ModelWindow m = TypedText(doc);
    ASSERT_NE(m.panel, nullptr);
    auto* model = dynamic_cast<orv::CMDIChildWnd*>(m.window);
    ASSERT_EQ(Frame()->MDIGetActive(), model);
    const double before = m.panel->m_rows[static_cast<size_t>(m.row)].value;
    PlayAboutBox();
    QMenu* windows = Frame()->FindPopup("Window");
    ASSERT_NE(windows, nullptr);

    struct Case {
        const char* name;
        std::function<void()> command;
        std::function<void()> worked;
    };
    const std::vector<Case> cases = {
        {"Help/About", [&] { ChooseMenu(orv::res::ID_APP_ABOUT); }, [&] { EXPECT_EQ(m_aboutShown, 1); }},
        {"Help/Topics", [&] { ChooseMenu(orv::res::ID_HELP_TOPICS); },
         [&] {
             ASSERT_EQ(orv::HelpRequests().size(), 1u);
             EXPECT_EQ(orv::HelpRequests()[0].context, 45u);
         }},
        {"Window/Cascade",
         [&] {
             model->showNormal();
             sheet->showNormal();
             Pump();
             model->move(40, 40);
             sheet->move(300, 200);
             model->MDIActivate();
             ChooseMenu(orv::res::ID_WINDOW_CASCADE);
         },
         [&] {
             // One cascade step apart, the active window in front at the last place.
             EXPECT_EQ(model->pos() - sheet->pos(), QPoint(Frame()->CascadeStep(), Frame()->CascadeStep()));
         }},
        {"Window list",
         [&] {
             emit windows->aboutToShow();
             QAction* entry = nullptr;
             for (QAction* a : windows->actions())
                 if (a->text().endsWith(" " + sheet->windowTitle())) entry = a;
             ASSERT_NE(entry, nullptr);
             entry->trigger();
             Pump();
         },
         [&] {
             EXPECT_EQ(Frame()->MDIGetActive(), sheet);
             model->MDIActivate();
             Pump();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes->Clear();
        orv::ClearHelpRequests();
        c.command();
        Pump();
        EXPECT_EQ(CountBox(kNotANumber), 0);
        c.worked();
        StillTyped(m, before);
    }

    // The window's own commands wait for a number: Run (its button) and Edit/Copy (the main
    // menu's item, which the window takes).
    orv::g_ParamClipboard = {};
    const std::vector<std::pair<const char*, std::function<void()>>> own = {
        {"Run", [&] { Press(m, ids::kRun); }},
        {"Edit/Copy", [&] { ChooseMenu(orv::res::ID_EDIT_COPY_PICTURE); }},
    };
    for (const auto& [name, command] : own) {
        SCOPED_TRACE(name);
        m_boxes->Clear();
        command();
        Pump();
        EXPECT_EQ(m_boxes->Texts(), Strings{kNotANumber});
        EXPECT_FALSE(m.panel->IsRunning());
        EXPECT_EQ(m.panel->m_pOptim, nullptr);
        EXPECT_EQ(orv::g_ParamClipboard.valid, 0);
        StillTyped(m, before);
    }
}

// Closing the window with a text that is not a number (its close box) closes it without a
// word; nothing typed reaches the row a next window of the model starts from, and the sample
// is not modified by it. "2.5x" went through a whole number on its way.
TEST_F(OpenEditGuardsOnlyItsWindow, ClosingTheWindowDropsTheText) {
    for (const char* text : {"abc", "2.5x"}) {
        SCOPED_TRACE(text);
        auto* doc = OpenExample();
        ASSERT_NE(doc, nullptr);
        const ModelWindow m = TypedText(doc, text);
        ASSERT_NE(m.panel, nullptr);
        ASSERT_NE(m.panel->m_pStaging, nullptr);
        const orv::CModelStaging* staging = m.panel->m_pStaging;
        const double staged = staging->params[static_cast<size_t>(m.row)].value;
        const bool modified = doc->IsModified();
        QPointer<QWidget> window = m.window;
        m_boxes->Clear();
        m.window->close();
        Pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(CountBox(kNotANumber), 0);
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(doc->childWindows.empty());
        EXPECT_EQ(staging->params[static_cast<size_t>(m.row)].value, staged);
        EXPECT_EQ(doc->IsModified(), modified);
        // The model opened again starts from the row as it was.
        const ModelWindow again = Segregation(doc);
        ASSERT_NE(again.panel, nullptr);
        EXPECT_EQ(again.panel->m_rows[static_cast<size_t>(again.row)].value, staged);
    }
}

// The program ends with a text that is not a number in a window, by Sample/Exit or by the
// main window's close, without a word.
TEST_F(OpenEditGuardsOnlyItsWindow, SampleExitEndsTheProgram) {
    ExitsWithTheText([this] { ChooseMenu(orv::res::ID_APP_EXIT); });
}

TEST_F(OpenEditGuardsOnlyItsWindow, TheMainWindowsCloseEndsTheProgram) {
    ExitsWithTheText([this] { Frame()->close(); });
}

}  // namespace
