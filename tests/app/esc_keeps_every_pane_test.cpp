// Esc in the panes of a window. The parameter panel of each model window, opened by its
// Analysis command as a user opens it: a real click on a value cell, a number typed, Esc
// in the editor: the edit is dropped (every row shows the number it had, no editor is
// left) and the panel stays with all its rows. Then Esc with the focus on a control of each
// pane of the window (a button, a combo, a field; no edit open): every pane stays. The same
// for the Simulation's run panel. The import panel has a Cancel button of its own and takes
// Esc as that button, as a dialog does: the import ends and the panel goes.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/simulview.h"
#include "framework/core/archive.h"
#include "framework/core/missing.h"
#include "models/ui/modelwindow.h"
#include "optim/ui/paramtabledlg.h"
#include "sample/import_reader.h"
#include "sample/ui/importcolumnsdlg.h"
#include "segr_panel_fixture.h"
#include "serial/analysismodels.h"
#include "simul/simuldoc.h"
#include "simul/ui/simulrundlg.h"

namespace {

using namespace orv_apptest;
using orv::CDialog;
using orv::CParamTableDlg;

// A window of the table: the command that opens it, sent to the sample view of the example
// or of a Simulation made from the example.
struct PaneWindow {
    const char* name;
    uint32_t command;
    bool study;
};

class EscKeepsEveryPane : public SegrPanelTest {
protected:
    // A segregation model of Height in the study: the linkage window builds on it, and
    // Serial/Run has a model to run.
    static void AddSegregation(orv::CSimulDoc& doc) {
        auto m = std::make_unique<orv::CComputeModel>();
        m->variant.SetName("Heights");
        m->modelId = ++doc.lastModelId;
        m->kind = orv::kSerialSegregation;
        m->traitName = "Height";
        m->secondName = "none";
        orv::Arch_column& v = m->variant;
        v.m_settings.fill(0);
        v.m_settings[8] = orv::kCodeSegregation;
        for (auto& d : v.m_rows) d = orv::ParamDef{};
        for (const int r : {0, 3, 4, 5, 12}) {
            orv::ParamDef& d = v.m_rows[static_cast<size_t>(r)];
            d.position = r;
            d.estimate = 1;
            d.link = -1;
            d.value = r == 0 ? 0.3 : r == 12 ? 1.0 : 170.0 + (r - 3);
            d.step = 0.1;
            d.lower = r == 0 ? 0.0 : r == 12 ? 0.01 : -1000.0;
            d.upper = r == 0 ? 1.0 : 1000.0;
        }
        doc.computeModels.push_back(std::move(m));
    }
    // A Simulation holding the example sample and a segregation model, saved as a .sim and
    // opened in its window.
    orv::CSimulDoc* OpenExampleStudy(const char* file) {
        QFile sample(QString::fromStdString(ExamplePath()));
        if (!sample.open(QIODevice::ReadOnly)) return nullptr;
        const QByteArray bytes = sample.readAll();
        const std::string path = m_dir.filePath(file).toStdString();
        {
            orv::CSimulDoc doc;
            orv::CArchive ar(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()));
            doc.CVesku1Doc::Serialize(ar);
            AddSegregation(doc);
            if (!doc.OnSaveDocument(path)) return nullptr;
        }
        auto* doc = dynamic_cast<orv::CSimulDoc*>(m_app->OpenDocumentFile(path));
        Pump();
        return doc;
    }
    // The command sent to the sample view as the menu sends it (its update handler enables
    // it first); the window it opened, maximised.
    QWidget* Open(orv::CVesku1Doc* doc, uint32_t command) {
        orv::CVesku1View* view = ViewOf(doc);
        if (view == nullptr) return nullptr;
        orv::CCmdUI ui(command);
        view->OnCmdMsg(command, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
        EXPECT_TRUE(ui.m_bEnabled);
        const size_t before = doc->childWindows.size();
        view->OnCmdMsg(command, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() <= before) return nullptr;
        auto* w = dynamic_cast<orv::IModelWindow*>(doc->childWindows.back());
        if (w == nullptr) return nullptr;
        w->Frame()->showMaximized();
        Pump();
        return w->Frame();
    }
    QWidget* Open(const PaneWindow& pw) {
        orv::CVesku1Doc* doc = pw.study ? OpenExampleStudy("example.sim") : OpenExample();
        return doc != nullptr ? Open(doc, pw.command) : nullptr;
    }

    // The first panel of the window that shows rows.
    static CParamTableDlg* ShownPanel(QWidget* host) {
        for (CParamTableDlg* p : host->findChildren<CParamTableDlg*>())
            if (p->isVisible() && p->ShownCount() > 0) return p;
        return nullptr;
    }
    static std::vector<double> Values(const CParamTableDlg& p) {
        std::vector<double> v;
        for (const orv::ParamRow& r : p.m_rows) v.push_back(r.value);
        return v;
    }

    // The dialogs that show as panes inside the window.
    static std::vector<CDialog*> Panes(QWidget* host) {
        std::vector<CDialog*> panes;
        for (CDialog* d : host->findChildren<CDialog*>())
            if (!d->isWindow() && d->isVisible()) panes.push_back(d);
        return panes;
    }
    // A control of the pane itself that takes the focus from the keyboard.
    static QWidget* FocusableControl(CDialog* pane) {
        for (QWidget* w : pane->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const bool kind = qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QComboBox*>(w) != nullptr ||
                              qobject_cast<QLineEdit*>(w) != nullptr;
            if (kind && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) != 0) return w;
        }
        return nullptr;
    }
    // Esc with the focus on a control of each pane in turn: every pane that showed still
    // shows. Returns how many panes took the key.
    static int EscOnEveryPane(QWidget* host) {
        const std::vector<CDialog*> panes = Panes(host);
        int pressed = 0;
        for (CDialog* pane : panes) {
            QWidget* control = FocusableControl(pane);
            if (control == nullptr) continue;
            SCOPED_TRACE("Esc on control " + control->objectName().toStdString() + " of pane " +
                         pane->objectName().toStdString());
            control->setFocus(Qt::OtherFocusReason);
            EXPECT_EQ(QApplication::focusWidget(), control);
            QTest::keyClick(control, Qt::Key_Escape);
            Pump();
            ++pressed;
            for (CDialog* d : panes) EXPECT_TRUE(d->isVisible()) << "pane " << d->objectName().toStdString();
            EXPECT_TRUE(host->isVisible());
        }
        return pressed;
    }
};

// The windows with a parameter panel.
const PaneWindow kPanelWindows[] = {
    {"segregation", orv::res::ID_SEGREGATION_CONVENTIONAL, false},
    {"variance components", orv::res::ID_VC_UNIVARIATE, false},
    {"marker segregation", orv::res::ID_MARKER_SEGREGATION, false},
    {"two-marker linkage", orv::res::ID_LINKAGE_MARKERS, false},
    {"linkage of a Simulation", orv::res::ID_LINKAGE_MODEL_BASED, true},
};

// A click on a value cell, a number typed (it goes into the row as typed), Esc: the row and
// the rows equal to it show their numbers from before, no editor is left, and the panel,
// its pane and its rows all stay. A second Esc where the focus went changes nothing.
TEST_F(EscKeepsEveryPane, EscInAValueCellDropsTheEditAndThePanelStays) {
    for (const PaneWindow& pw : kPanelWindows) {
        SCOPED_TRACE(pw.name);
        QWidget* host = Open(pw);
        ASSERT_NE(host, nullptr);
        CParamTableDlg* p = ShownPanel(host);
        ASSERT_NE(p, nullptr);
        auto* pane = qobject_cast<CDialog*>(p->parentWidget());
        ASSERT_NE(pane, nullptr);
        const int row = EditableRow(*p);
        ASSERT_GE(row, 0);
        const std::vector<int> shown = p->m_shown;
        const std::vector<double> before = Values(*p);
        const double typed = before[static_cast<size_t>(row)] == 0.125 ? 0.25 : 0.125;

        ClickAt(p, ValuePoint(*p, row));
        ASSERT_TRUE(p->Edit()->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), p->Edit());
        TypeKeys(typed == 0.125 ? "0.125" : "0.25");
        ASSERT_EQ(p->m_rows[static_cast<size_t>(row)].value, typed);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        Pump();
        EXPECT_TRUE(p->isVisible());
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(p->m_shown, shown);
        EXPECT_EQ(Values(*p), before);
        EXPECT_FALSE(p->Edit()->isVisible());
        EXPECT_LT(p->m_nActivePos, 0);

        // Esc again, wherever the focus is now.
        if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && host->isAncestorOf(focus))
            QTest::keyClick(focus, Qt::Key_Escape);
        Pump();
        EXPECT_TRUE(p->isVisible());
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(Values(*p), before);

        // A click elsewhere in the panel brings nothing typed back.
        const int other = p->RowAt(p->m_rows[static_cast<size_t>(row)].position == 0 ? 1 : 0);
        ClickAt(p, SymbolPoint(*p, other));
        Pump();
        if (QApplication::activePopupWidget() != nullptr) QApplication::activePopupWidget()->close();
        EXPECT_EQ(p->m_rows[static_cast<size_t>(row)].value, before[static_cast<size_t>(row)]);
    }
}

// Esc on a button, combo or field of every pane, with no edit open: in the model windows
// (their model panes and panels), the bivariate windows (trait, option and run panes) and
// the transmission disequilibrium window, no pane goes.
TEST_F(EscKeepsEveryPane, EscOnAControlOfAnyPaneKeepsEveryPane) {
    std::vector<PaneWindow> windows(std::begin(kPanelWindows), std::end(kPanelWindows));
    windows.push_back({"bivariate segregation", orv::res::ID_BIVARIATE, false});
    windows.push_back({"bivariate variance components", orv::res::ID_VC_BIVARIATE, false});
    windows.push_back({"transmission disequilibrium", orv::res::ID_TDT, false});
    for (const PaneWindow& pw : windows) {
        SCOPED_TRACE(pw.name);
        QWidget* host = Open(pw);
        ASSERT_NE(host, nullptr);
        EXPECT_GT(EscOnEveryPane(host), 0);
    }
}

// The Simulation's run panel, shown by Serial/Run with no iterations to add: Esc in its
// "Iterations added" field and on its "Save Staistics Only" box leaves it where it is.
TEST_F(EscKeepsEveryPane, EscInTheSimulationsRunPanelKeepsIt) {
    orv::CSimulDoc* doc = OpenExampleStudy("run.sim");
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<orv::CSimulView*>(doc->m_pView);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->runPanel, nullptr);
    ASSERT_EQ(view->runPanel->GetControlText(orv::CSimulRunDlg::IDC_ITERS_ADDED), "0");
    orv::CCmdUI ui(orv::res::ID_SERIAL_RUN);
    view->OnCmdMsg(orv::res::ID_SERIAL_RUN, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
    ASSERT_TRUE(ui.m_bEnabled);
    view->OnCmdMsg(orv::res::ID_SERIAL_RUN, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    ASSERT_TRUE(view->runPanel->isVisible());
    EXPECT_EQ(doc->seance.nIterations, 0);

    for (int id : {int(orv::CSimulRunDlg::IDC_ITERS_ADDED), int(orv::CSimulRunDlg::IDC_SAVE_STATS_ONLY)}) {
        SCOPED_TRACE(id);
        QWidget* control = view->runPanel->GetDlgItem(id);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->isEnabled());
        // The field takes the focus by a click, as a user gives it; a check box by the key
        // that moves there (a click would change it).
        if (qobject_cast<QLineEdit*>(control) != nullptr)
            ClickAt(control, QPoint(control->width() / 2, control->height() / 2));
        else
            control->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), control);
        QTest::keyClick(control, Qt::Key_Escape);
        Pump();
        EXPECT_TRUE(view->runPanel->isVisible());
    }
    EXPECT_GT(EscOnEveryPane(view->GetParentFrame()), 0);
}

// The import panel's own Cancel button takes Esc, as a dialog's does: the import ends and
// the panel goes.
TEST_F(EscKeepsEveryPane, TheImportPanelTakesEscAsItsCancelButton) {
    orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc&) {});
    ASSERT_NE(view, nullptr);
    const QString table = m_dir.filePath("esc.txt");
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Ped\tId\tFa\tMo\tSex\tH\n1\t1\t0\t0\t1\t170\n1\t2\t0\t0\t2\t160\n1\t3\t1\t2\t1\t150\n");
    }
    orv::CVesku1Doc* doc = view->GetDocument();
    ASSERT_TRUE(orv::BeginImport(*doc, view->m_import, table.toStdString()));
    Pump();
    QPointer<orv::CImportColumnsDlg> panel = dynamic_cast<orv::CImportColumnsDlg*>(doc->m_pImportPanel);
    ASSERT_FALSE(panel.isNull());
    ASSERT_TRUE(panel->isVisible());
    ASSERT_FALSE(panel->isWindow());
    QWidget* control = FocusableControl(panel.data());
    ASSERT_NE(control, nullptr);
    control->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(control, Qt::Key_Escape);
    Pump();
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());
    EXPECT_TRUE(doc->traitList.empty());
}

}  // namespace
