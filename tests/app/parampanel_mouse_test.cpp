// The parameter panel under the real widget stack of every window that hosts it. Each window
// is opened by its Analysis command on the bundled example and shown maximised in the main
// frame; the mouse goes to the main frame's window at the point of a panel cell (Qt hands it
// to whatever widget lies there, as it does a user's click), the wheel to the widget under
// the point, the hover to Qt's tooltip timer. The edit opens and takes a value; a symbol
// opens the constraint menu, which is still open after the button's release and whose item
// takes effect (or fixes the row at once where the row has no menu); "Con." releases; the
// wheel scrolls; the tooltip shows the row's long name. Pictures of windows with the edit
// and with the menu open are written next to the test program.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>
#include <functional>

#include "framework/core/missing.h"
#include "models/ui/modelwindow.h"
#include "models/ui/multitraitvcdlgs.h"
#include "optim/ui/paramtabledlg.h"
#include "segr_panel_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
using orv::CParamTable;
using orv::CParamTableDlg;
using orv::CPoint;
using orv::CRect;

// What a click on a row's symbol does in a model: opens the constraint menu, fixes the row
// at once (the rows of variance components and of linkage), or nothing (the rows of the
// transmission disequilibrium test are not constrained by hand).
enum class Constraint { Menu, Fix, None };

class ParamPanelMouse : public SegrPanelTest {
protected:
    void TearDown() override {
        QToolTip::hideText();
        SegrPanelTest::TearDown();
    }

    // The window that the command opens, sent as the menu sends it to the sample view (the
    // update handler enables it first).
    QWidget* OpenHost(orv::CVesku1Doc* doc, uint32_t id) {
        orv::CVesku1View* view = ViewOf(doc);
        orv::CCmdUI ui(id);
        EXPECT_TRUE(view->OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr));
        EXPECT_TRUE(ui.m_bEnabled);
        const size_t before = doc->childWindows.size();
        view->OnCmdMsg(id, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        if (doc->childWindows.size() <= before) return nullptr;
        auto* w = dynamic_cast<orv::IModelWindow*>(doc->childWindows.back());
        return w != nullptr ? w->Frame() : nullptr;
    }
    // The first panel of the window that shows rows.
    static CParamTableDlg* ShownPanel(QWidget* host) {
        for (CParamTableDlg* p : host->findChildren<CParamTableDlg*>())
            if (p->isVisible() && p->ShownCount() > 0) return p;
        return nullptr;
    }

    // Panel points: a row's symbol half, its "Con." half, a number cell (1 value, 2 step,
    // 3 upper, 4 lower).
    static CPoint SymbolPoint(const CParamTableDlg& p, int row) {
        const CRect r = p.CellRect(p.m_rows[row].position, 1);
        return CPoint{CParamTable::kFirstColumnWidth / 4, r.top + r.Height() / 2};
    }
    static CPoint ConstraintPoint(const CParamTableDlg& p, int row) {
        const CRect r = p.CellRect(p.m_rows[row].position, 1);
        return CPoint{3 * CParamTable::kFirstColumnWidth / 4, r.top + r.Height() / 2};
    }
    static CPoint NumberPoint(const CParamTableDlg& p, int row, int column) {
        const CRect r = p.CellRect(p.m_rows[row].position, column);
        return CPoint{r.left + r.Width() / 2, r.top + r.Height() / 2};
    }
    // The point in the top-level window, and whether a click there lands in the panel.
    static QPoint InWindow(const CParamTableDlg& p, CPoint at) { return p.mapTo(p.window(), QPoint(at.x, at.y)); }
    // Whether the point shows in the window: inside the panel and every widget around it
    // (the host scrolls a dialog larger than its window).
    static bool OnScreen(const CParamTableDlg& p, CPoint at) {
        for (const QWidget* w = &p; w != nullptr; w = w->parentWidget())
            if (!w->rect().contains(p.mapTo(w, QPoint(at.x, at.y)))) return false;
        return true;
    }
    // Whether a click there lands in the panel (no other widget lies above it).
    static bool LandsInPanel(const CParamTableDlg& p, CPoint at) {
        QWidget* hit = p.window()->childAt(InWindow(p, at));
        return OnScreen(p, at) && hit != nullptr && (hit == &p || p.isAncestorOf(hit));
    }
    static QWindow* Handle(const CParamTableDlg& p) { return p.window()->windowHandle(); }
    static void Click(const CParamTableDlg& p, CPoint at) {
        QTest::mouseClick(Handle(p), Qt::LeftButton, Qt::NoModifier, InWindow(p, at));
    }

    // Rows whose symbol and value cells show wholly in the window, in display order.
    static std::vector<int> VisibleRows(const CParamTableDlg& p) {
        std::vector<int> rows;
        for (int pos = 0; pos < p.ShownCount(); ++pos) {
            const CRect r = p.CellRect(pos, 1);
            if (r.top >= CParamTable::kFirstRowTop && OnScreen(p, CPoint{0, r.top}) &&
                OnScreen(p, CPoint{r.right - 1, r.bottom - 1}))
                rows.push_back(p.RowAt(pos));
        }
        return rows;
    }
    static int EditableRow(const CParamTableDlg& p) {
        for (int row : VisibleRows(p)) {
            const orv::ParamRow& r = p.m_rows[row];
            if ((r.held == 0 || r.held == 2) && !orv::IsMissing(r.value)) return row;
        }
        return -1;
    }
    // A row that the user may constrain, with a menu or fixed at once.
    static int ConstrainableRow(const CParamTableDlg& p, bool menu) {
        for (int row : VisibleRows(p)) {
            const orv::ParamRow& r = p.m_rows[row];
            const int kind = CParamTable::MenuKind(row);
            if (r.referenced != 0 || r.free != 1 || r.held != 0) continue;
            if (menu ? (kind > 0 && kind != 8) : kind == 0) return row;
        }
        return -1;
    }

    // The window's picture, with the open popup drawn where it shows.
    static void Picture(QWidget* host, const std::string& name, QWidget* popup = nullptr) {
        QImage image = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (popup != nullptr && popup->isVisible()) {
            QPainter painter(&image);
            painter.drawPixmap(host->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
        }
        EXPECT_TRUE(orv_test::NotBlank(image)) << name;
        EXPECT_TRUE(image.save(QString(ORV_TEST_ARTIFACT_DIR) + "/" + QString::fromStdString(name) + ".png")) << name;
    }

    // Every check on the window that the command opens.
    void Exercise(uint32_t command, Constraint constraint, const std::string& picture,
                  const std::function<void(QWidget*)>& prepare = nullptr) {
        orv::CVesku1Doc* doc = OpenExample();
        ASSERT_NE(doc, nullptr);
        QWidget* host = OpenHost(doc, command);
        ASSERT_NE(host, nullptr);
        if (prepare) prepare(host);
        Pump();
        CParamTableDlg* p = ShownPanel(host);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->window(), Frame());
        const std::vector<int> visible = VisibleRows(*p);
        ASSERT_FALSE(visible.empty());
        for (int row : visible) {
            EXPECT_TRUE(LandsInPanel(*p, SymbolPoint(*p, row))) << "row " << row;
            EXPECT_TRUE(LandsInPanel(*p, ConstraintPoint(*p, row))) << "row " << row;
            EXPECT_TRUE(LandsInPanel(*p, NumberPoint(*p, row, 1))) << "row " << row;
        }
        std::string rows;
        for (int row : visible)
            rows += " " + std::to_string(row) + "/k" + std::to_string(CParamTable::MenuKind(row)) + "/r" +
                    std::to_string(p->m_rows[row].referenced) + "/h" + std::to_string(p->m_rows[row].held) + "/f" +
                    std::to_string(p->m_rows[row].free);
        SCOPED_TRACE("rows (row/kind/referenced/held/free):" + rows);

        int named = -1;
        for (int row : visible)
            if (named < 0 && *p->m_rows[row].longName != '\0') named = row;
        ASSERT_GE(named, 0);
        ExpectToolTip(*p, named);
        ExpectWheel(*p);
        const int edited = ExpectEdit(*p);
        Pump();
        EXPECT_TRUE(p->Edit()->isVisible());
        if (edited >= 0) EXPECT_EQ(p->m_rows[edited].value, 0.375) << "row " << edited;
        Picture(host, picture + "_edit");
        switch (constraint) {
            case Constraint::Menu: ExpectMenu(*p, host, picture + "_menu"); break;
            case Constraint::Fix: ExpectFix(*p); break;
            case Constraint::None: ExpectNoConstraint(*p); break;
        }
    }

    // Hovering over a row's symbol shows its long name.
    void ExpectToolTip(CParamTableDlg& p, int row) {
        QToolTip::hideText();
        const CPoint at = SymbolPoint(p, row);
        QTest::mouseMove(Handle(p), InWindow(p, CPoint{at.x + 3, at.y + 3}));
        QTest::mouseMove(Handle(p), InWindow(p, at));
        ASSERT_TRUE(orv_test::PumpUntil([] { return QToolTip::isVisible(); }, 5000)) << "row " << row;
        EXPECT_EQ(QToolTip::text().toStdString(), std::string(p.m_rows[row].longName));
        QToolTip::hideText();
    }

    // The wheel over the rows: one row down and back up where the rows do not all fit; the
    // panel takes the wheel in every case.
    void ExpectWheel(CParamTableDlg& p) {
        const int row = p.RowAt(0);
        const QPoint at = InWindow(p, NumberPoint(p, row, 1));
        QWidget* under = p.window()->childAt(at);
        ASSERT_NE(under, nullptr);
        const auto turn = [&](int delta) {
            QWheelEvent e(under->mapFrom(p.window(), at), p.window()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(under, &e);
            return e.isAccepted();
        };
        EXPECT_TRUE(turn(-120));
        if (p.MaxScrollPosition() > 0) {
            EXPECT_EQ(p.ScrollPosition(), 1);
            EXPECT_EQ(p.ScrollBar()->value(), 1);
            EXPECT_EQ(p.CellRect(1, 1).top, CParamTable::kFirstRowTop);
            EXPECT_TRUE(turn(120));
        }
        EXPECT_EQ(p.ScrollPosition(), 0);
    }

    // A click on a value opens the edit with the number; the typed number becomes the row's.
    int ExpectEdit(CParamTableDlg& p) {
        const int row = EditableRow(p);
        EXPECT_GE(row, 0);
        if (row < 0) return -1;
        Click(p, NumberPoint(p, row, 1));
        EXPECT_TRUE(p.Edit()->isVisible()) << "row " << row;
        EXPECT_FALSE(p.Edit()->isReadOnly());
        const CRect cell = p.CellRect(p.m_rows[row].position, 1);
        EXPECT_EQ(p.Edit()->geometry(), QRect(cell.left, cell.top, cell.Width(), cell.Height()));
        EXPECT_EQ(QApplication::focusWidget(), p.Edit());
        if (QApplication::focusWidget() != p.Edit()) return -1;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), "0.375");
        EXPECT_EQ(p.Edit()->text().toStdString(), "0.375");
        EXPECT_EQ(p.m_rows[row].value, 0.375) << "row " << row;
        return row;
    }

    // A press on a symbol opens the menu; the release leaves it open; a click on its first
    // item makes the row equal to another; a click on "Con." releases it; a press elsewhere
    // closes a menu without a choice.
    void ExpectMenu(CParamTableDlg& p, QWidget* host, const std::string& picture) {
        p.HideEdit();
        const int row = ConstrainableRow(p, true);
        ASSERT_GE(row, 0);
        const QPoint at = InWindow(p, SymbolPoint(p, row));
        QTest::mousePress(Handle(p), Qt::LeftButton, Qt::NoModifier, at);
        QPointer<orv::CParamMenu> menu = p.Menu();
        ASSERT_FALSE(menu.isNull()) << "row " << row;
        EXPECT_TRUE(menu->isVisible());
        QTest::mouseRelease(Handle(p), Qt::LeftButton, Qt::NoModifier, at);
        ASSERT_FALSE(menu.isNull());
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), menu.data());
        EXPECT_EQ(p.m_rows[row].link, -1);  // nothing chosen yet
        Picture(host, picture, menu.data());

        // The first item, clicked where it shows.
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(orv::CParamMenu::kItemWidth / 2, orv::CParamMenu::kItemHeight / 2));
        EXPECT_TRUE(menu.isNull() || !menu->isVisible());
        const orv::ParamRow& r = p.m_rows[row];
        ASSERT_GE(r.link, 0) << "row " << row;
        EXPECT_EQ(r.constraintCode, r.link);
        EXPECT_EQ(r.value, p.m_rows[r.link].value);
        EXPECT_EQ(r.constraint.text.substr(0, 1), "=");
        EXPECT_EQ(r.free, 0);
        EXPECT_NE(r.held, 0);

        Click(p, ConstraintPoint(p, row));
        EXPECT_EQ(r.link, -1);
        EXPECT_EQ(r.constraintCode, 0);
        EXPECT_EQ(r.free, 1);
        EXPECT_EQ(r.value, r.defValue);

        // Opened again and closed by a press on a value: no choice made.
        const QPoint symbol = InWindow(p, SymbolPoint(p, row));
        QTest::mouseClick(Handle(p), Qt::LeftButton, Qt::NoModifier, symbol);
        menu = p.Menu();
        ASSERT_FALSE(menu.isNull());
        ASSERT_TRUE(menu->isVisible());
        QTest::mouseClick(Handle(p), Qt::LeftButton, Qt::NoModifier, InWindow(p, NumberPoint(p, row, 1)));
        EXPECT_TRUE(menu.isNull() || !menu->isVisible());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(r.link, -1);
        EXPECT_EQ(r.free, 1);
    }

    // A row without a menu is fixed by the click on its symbol and released by "Con.".
    void ExpectFix(CParamTableDlg& p) {
        p.HideEdit();
        const int row = ConstrainableRow(p, false);
        ASSERT_GE(row, 0);
        const orv::ParamRow& r = p.m_rows[row];
        Click(p, SymbolPoint(p, row));
        EXPECT_EQ(p.Menu(), nullptr);
        EXPECT_EQ(r.estimate, 0) << "row " << row;
        EXPECT_EQ(r.constraint.text, "Fix");
        EXPECT_EQ(r.free, 0);
        EXPECT_NE(r.held, 0);
        Click(p, ConstraintPoint(p, row));
        EXPECT_EQ(r.free, 1);
        EXPECT_EQ(r.held, 0);
        EXPECT_EQ(r.constraint.text, "");
    }

    // No row of the model takes a constraint by hand: a click on a symbol changes nothing.
    void ExpectNoConstraint(CParamTableDlg& p) {
        p.HideEdit();
        for (int row : VisibleRows(p)) {
            const orv::ParamRow before = p.m_rows[row];
            Click(p, SymbolPoint(p, row));
            EXPECT_EQ(p.Menu(), nullptr) << "row " << row;
            EXPECT_EQ(p.m_rows[row].link, before.link) << "row " << row;
            EXPECT_EQ(p.m_rows[row].constraintCode, before.constraintCode) << "row " << row;
        }
    }
};

TEST_F(ParamPanelMouse, Segregation) {
    Exercise(orv::res::ID_SEGREGATION_CONVENTIONAL, Constraint::Menu, "param_panel_segregation");
}

TEST_F(ParamPanelMouse, MarkerSegregation) {
    Exercise(orv::res::ID_MARKER_SEGREGATION, Constraint::Menu, "param_panel_marker_segregation");
}

TEST_F(ParamPanelMouse, BiCrossSectional) {
    Exercise(orv::res::ID_BI_CROSS_SECTIONAL, Constraint::Menu, "param_panel_bicross");
}

TEST_F(ParamPanelMouse, BivariateSegregation) {
    // The first pane with rows: the two-locus model's, whose rows are fixed at once.
    Exercise(orv::res::ID_BIVARIATE, Constraint::Fix, "param_panel_bivariate");
}

TEST_F(ParamPanelMouse, Tdt) { Exercise(orv::res::ID_TDT, Constraint::None, "param_panel_tdt"); }

TEST_F(ParamPanelMouse, VarianceComponents) {
    Exercise(orv::res::ID_VC_UNIVARIATE, Constraint::Fix, "param_panel_vc");
}

TEST_F(ParamPanelMouse, QuasiVarianceComponents) {
    Exercise(orv::res::ID_QUASI_UNIVARIATE, Constraint::Fix, "param_panel_quasi_vc");
}

TEST_F(ParamPanelMouse, PrincipalPhenotype) {
    // The panel shows once the traits are listed.
    Exercise(orv::res::ID_PRINCIPAL_PHENOTYPE, Constraint::Fix, "param_panel_principal_phenotype", [](QWidget* host) {
        auto* d = host->findChild<orv::CPrincipalPhenotypeDlg*>();
        ASSERT_NE(d, nullptr);
        for (const char* trait : {"Height", "Cholesterol"}) {
            d->SetCurSel(orv::vc_ids::kCovariate, d->FindExact(orv::vc_ids::kCovariate, trait));
            d->SendCommand(orv::vc_ids::kAddCovariate);
        }
    });
}

// The triangle series' rows are all the series' own (referenced): none takes a constraint.
TEST_F(ParamPanelMouse, TriangleMatrix) {
    Exercise(orv::res::ID_TRIANGLE_MATRIX, Constraint::None, "param_panel_triangle");
}

TEST_F(ParamPanelMouse, VarianceComponentsBivariate) {
    Exercise(orv::res::ID_VC_BIVARIATE, Constraint::Fix, "param_panel_vc_bivariate");
}

TEST_F(ParamPanelMouse, QuasiBivariate) {
    Exercise(orv::res::ID_QUASI_BIVARIATE, Constraint::Fix, "param_panel_quasi_bivariate");
}

TEST_F(ParamPanelMouse, LinkageMarkers) {
    Exercise(orv::res::ID_LINKAGE_MARKERS, Constraint::Fix, "param_panel_linkage");
}

}  // namespace
