// The model windows with a parameter panel, opened on the bundled example as a user opens
// them and shown maximised: the segregation window, the variance-component window (of
// Height), the segregation window of a Simulation made from the example, and the bivariate
// segregation window with its two trait panes. A real click opens a value cell.
#pragma once
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/simulview.h"
#include "bivar_panes.h"
#include "framework/core/archive.h"
#include "models/ui/bivarframe.h"
#include "models/ui/marsegchild.h"
#include "models/ui/varcompmodeldlg.h"
#include "optim/ui/paramtabledlg.h"
#include "segr_panel_fixture.h"
#include "simul/simuldoc.h"

namespace orv_apptest {

// The window as a case sees it: the MDI child and its panel (a second panel where the window
// has two panes).
struct PanelWindow {
    QWidget* window = nullptr;
    orv::CParamTableDlg* panel = nullptr;
    orv::CParamTableDlg* second = nullptr;
};

// What a cell says of a text that is no number.
constexpr const char* kNotANumber = "Please enter a number.";

class PanelWindowTest : public SegrPanelTest {
protected:
    // A window of the table of cases: its name and how it is opened.
    struct WindowCase {
        const char* name;
        PanelWindow (PanelWindowTest::*open)();
    };
    // The windows with one parameter panel, and the bivariate window where asked.
    static std::vector<WindowCase> Windows(bool bivariate = false) {
        std::vector<WindowCase> cases = {{"segregation", &PanelWindowTest::Segregation},
                                         {"variance components", &PanelWindowTest::VarianceComponents},
                                         {"segregation of a Simulation", &PanelWindowTest::SimulationSegregation}};
        if (bivariate) cases.push_back({"bivariate segregation", &PanelWindowTest::Bivariate});
        return cases;
    }
    PanelWindow Open(const WindowCase& c) { return (this->*c.open)(); }

    PanelWindow Shown(QWidget* window, orv::CParamTableDlg* panel, orv::CParamTableDlg* second = nullptr) {
        if (window == nullptr || panel == nullptr) return {};
        window->showMaximized();
        Pump();
        return {window, panel, second};
    }
    PanelWindow Segregation() {
        orv::CVesku1Doc* doc = OpenExample();
        orv::CChildButton* w = doc != nullptr ? Launch(*ViewOf(doc), doc) : nullptr;
        return w != nullptr ? Shown(w, w->Dialog()->Panel()) : PanelWindow{};
    }
    PanelWindow VarianceComponents() {
        orv::CVesku1Doc* doc = OpenExample();
        if (doc == nullptr) return {};
        ViewOf(doc)->OnCmdMsg(orv::res::ID_VC_UNIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        auto* w = doc->childWindows.empty() ? nullptr : dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
        auto* d = w != nullptr ? dynamic_cast<orv::CVarCompModelDlg*>(w->Dialog()) : nullptr;
        if (d == nullptr) return {};
        d->Choose(orv::vc_ids::kTrait, d->FindExact(orv::vc_ids::kTrait, "Height"));
        if (d->Model().m_trait.m_strTrait != "Height") return {};
        return Shown(w, d->Panel());
    }
    // The segregation window of a Simulation made from the example (its serial model).
    PanelWindow SimulationSegregation() {
        QFile sample(QString::fromStdString(ExamplePath()));
        if (!sample.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = sample.readAll();
        const std::string path = m_dir.filePath("study.sim").toStdString();
        {
            orv::CSimulDoc study;
            orv::CArchive ar(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
            study.CVesku1Doc::Serialize(ar);
            if (!study.OnSaveDocument(path)) return {};
        }
        auto* doc = dynamic_cast<orv::CSimulDoc*>(m_app->OpenDocumentFile(path));
        Pump();
        if (doc == nullptr || dynamic_cast<orv::CSimulView*>(doc->m_pView) == nullptr) return {};
        orv::CChildButton* w = Launch(*ViewOf(doc), doc);
        return w != nullptr ? Shown(w, w->Dialog()->Panel()) : PanelWindow{};
    }
    // The bivariate segregation window: the first trait pane's panel and the second's.
    PanelWindow Bivariate() {
        orv::CVesku1Doc* doc = OpenExample();
        if (doc == nullptr) return {};
        const size_t before = doc->childWindows.size();
        ViewOf(doc)->OnCmdMsg(orv::res::ID_BIVARIATE, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() == before) return {};
        auto* w = dynamic_cast<orv::CBivarFrame*>(doc->childWindows.back());
        if (w == nullptr || TraitPane(0) == nullptr || TraitPane(1) == nullptr) return {};
        return Shown(w, TraitPane(0)->Panel(), TraitPane(1)->Panel());
    }

    // A real click on the row's value cell: the editor opens there with the keyboard.
    static void OpenCell(orv::CParamTableDlg* p, int row) {
        ClickAt(p, ValuePoint(*p, row));
        ASSERT_TRUE(p->Edit()->isVisible()) << "row " << row;
        ASSERT_FALSE(p->Edit()->isReadOnly()) << "row " << row;
        ASSERT_EQ(QApplication::focusWidget(), p->Edit()) << "row " << row;
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, modifiers);
        Pump();
    }
    // The editor is closed and nowhere to be seen over the panel.
    static void Closed(orv::CParamTableDlg* p) {
        EXPECT_FALSE(p->Edit()->isVisible());
        EXPECT_LT(p->m_nActivePos, 0);
        EXPECT_NE(QApplication::focusWidget(), p->Edit());
    }
};

}  // namespace orv_apptest
