// What the user types into the parameter panel of the segregation window, and the labels of
// its constraint menu, through the real widget stack: the window opened by its command on
// the bundled example and shown in the main frame, clicks delivered to the frame's window at
// the point of a cell (Qt hands them to whatever lies there), keys to the focused edit.
//
// PanelNumberEntry: a number on its way ("-", ".", a cleared cell, "1e-") is taken without a
// message while typing; the text is checked when the edit ends (a click elsewhere, Run), and
// what was typed is what the row keeps and the run starts from.
// PanelConstraintMenu: each item of the constraint menu shows its whole label, so the items
// of a genotype triple are told apart by their subscripts.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <string>
#include <vector>

#include "framework/ui/dcqt.h"
#include "optim/optim.h"
#include "optim/paramdraw.h"
#include "optim/staging.h"
#include "segr_panel_fixture.h"

namespace {

using namespace orv_apptest;
using orv::CParamTable;
using orv::CParamTableDlg;
using orv::CPoint;
using orv::CRect;
using Strings = std::vector<std::string>;

constexpr int kMean1 = 3;      // mu 1, a free mean of the conventional model
constexpr int kMean2 = 4;      // mu 2, the middle of its triple
constexpr int kVariance1 = 12; // sigma 1 squared
constexpr int kVariance3 = 14; // sigma 3 squared, the last of its triple
constexpr const char* kNotANumber = "Please enter a number.";

class PanelFixture : public SegrPanelTest {
protected:
    void SetUp() override {
        SegrPanelTest::SetUp();
        doc = OpenExample();
        ASSERT_NE(doc, nullptr);
        window = Launch(*ViewOf(doc), doc);
        ASSERT_NE(window, nullptr);
        dlg = window->Dialog();
        panel = dlg->Panel();
        ASSERT_NE(panel, nullptr);
        Pump();
        ASSERT_EQ(panel->window(), Frame());
    }
    CPoint ValuePoint(int row) const {
        const CRect r = panel->CellRect(panel->m_rows[row].position, 1);
        return CPoint{r.left + r.Width() / 2, r.top + r.Height() / 2};
    }
    CPoint SymbolPoint(int row) const {
        const CRect r = panel->CellRect(panel->m_rows[row].position, 1);
        return CPoint{CParamTable::kFirstColumnWidth / 4, r.top + r.Height() / 2};
    }
    QPoint InWindow(CPoint at) const { return panel->mapTo(panel->window(), QPoint(at.x, at.y)); }
    // Whether a click at the point lands in the panel (nothing else lies above it).
    bool LandsInPanel(CPoint at) const {
        QWidget* hit = panel->window()->childAt(InWindow(at));
        return hit != nullptr && (hit == panel || panel->isAncestorOf(hit));
    }
    void Click(CPoint at) const {
        QTest::mouseClick(panel->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, InWindow(at));
    }
    // Opens the value cell of a row with a click; the edit has the focus.
    void OpenValue(int row) {
        ASSERT_TRUE(LandsInPanel(ValuePoint(row))) << "row " << row;
        Click(ValuePoint(row));
        ASSERT_TRUE(panel->Edit()->isVisible()) << "row " << row;
        ASSERT_FALSE(panel->Edit()->isReadOnly()) << "row " << row;
        ASSERT_EQ(QApplication::focusWidget(), panel->Edit()) << "row " << row;
    }
    // The edit shows over the value cell of the row.
    bool EditOver(int row) const {
        const CRect cell = panel->CellRect(panel->m_rows[row].position, 1);
        return panel->Edit()->isVisible() &&
               panel->Edit()->geometry() == QRect(cell.left, cell.top, cell.Width(), cell.Height());
    }

    orv::CVesku1Doc* doc = nullptr;
    orv::CChildButton* window = nullptr;
    orv::CSegrModelDlg* dlg = nullptr;
    CParamTableDlg* panel = nullptr;
};

class PanelNumberEntry : public PanelFixture {};
class PanelConstraintMenu : public PanelFixture {};

// "-0.3" typed into mu 1, cleared and typed again: no message at the sign or at the empty
// cell; the row holds -0.3 and the run starts from it. Run pressed while the cell is empty
// is refused with the message and starts nothing; the row keeps its value from before.
TEST_F(PanelNumberEntry, NegativeNumberTypedKeyByKeyIsTheRowsAndTheRunsStart) {
    const orv::ParamRow& mean = panel->m_rows[kMean1];
    ASSERT_GE(mean.position, 0);
    ASSERT_EQ(mean.held, 0);
    const double before = mean.value;
    ASSERT_NE(before, -0.3);

    OpenValue(kMean1);
    TypeKeys("-0.3");
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(panel->Edit()->text().toStdString(), "-0.3");
    EXPECT_EQ(mean.value, -0.3);

    // Cleared: nothing to say yet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(panel->Edit()->text().toStdString(), "");
    EXPECT_TRUE(EditOver(kMean1));

    // Run with the cell empty: refused, no run, the edit stays open for a number.
    QWidget* run = dlg->GetDlgItem(orv::segr_ids::kRun);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->isEnabled());
    QTest::mouseClick(run, Qt::LeftButton);
    Pump();
    EXPECT_EQ(m_boxes->Texts(), Strings{kNotANumber});
    EXPECT_FALSE(panel->IsRunning());
    EXPECT_EQ(panel->m_pOptim, nullptr);
    EXPECT_EQ(orv::g_bOptimBusy.load(), 0);
    EXPECT_EQ(mean.value, before);
    EXPECT_TRUE(EditOver(kMean1));
    EXPECT_EQ(QApplication::focusWidget(), panel->Edit());
    EXPECT_TRUE(run->isEnabled());
    m_boxes->Clear();

    // Typed again, then Run: the run's start is what was typed.
    TypeKeys("-0.3");
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(mean.value, -0.3);
    double handed = 0.0, staged = 0.0;
    bool started = false;
    const auto previous = panel->m_onRunState;
    panel->m_onRunState = [&, previous](bool running) {
        // The optimiser is loaded and its worker waits for the start.
        if (running && panel->m_pOptim != nullptr && panel->m_pStaging != nullptr) {
            started = true;
            handed = panel->m_pOptim->m_values[static_cast<size_t>(panel->m_rows[kMean1].slot)];
            staged = panel->m_pStaging->params[kMean1].value;
        }
        if (previous) previous(running);
    };
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_TRUE(started);
    EXPECT_EQ(handed, -0.3);
    EXPECT_EQ(staged, -0.3);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(CountBox(kNotANumber), 0);
}

// Key by key, a number on its way is taken without a message (and a whole number reaches the
// row at once); a click on another cell ends the edit: a text that is not a number is
// refused with the message, the row gets back its value and the edit stays where it was; a
// number is kept as typed and the next cell opens.
TEST_F(PanelNumberEntry, TextIsCheckedWhenTheEditEnds) {
    const orv::ParamRow& mean = panel->m_rows[kMean1];
    const orv::ParamRow& other = panel->m_rows[kVariance1];
    ASSERT_GE(other.position, 0);
    ASSERT_GE(mean.position, 0);

    const Strings refused = {"-", ".", "-.", "", "+", "-0.", "1e", "1e-", "2.5E+", "abc", "1.2.3", "--1", "0x1"};
    for (const std::string& typed : refused) {
        SCOPED_TRACE("typed \"" + typed + "\"");
        m_boxes->Clear();
        const double before = mean.value;
        OpenValue(kMean1);
        TypeKeys(typed);
        EXPECT_TRUE(m_boxes->Texts().empty());
        EXPECT_EQ(panel->Edit()->text().toStdString(), typed);
        EXPECT_TRUE(EditOver(kMean1));

        Click(ValuePoint(kVariance1));
        EXPECT_EQ(m_boxes->Texts(), Strings{kNotANumber});
        EXPECT_EQ(mean.value, before);
        EXPECT_TRUE(EditOver(kMean1));
        EXPECT_EQ(QApplication::focusWidget(), panel->Edit());
        EXPECT_EQ(panel->Edit()->selectedText().toStdString(), typed);

        // Put right, the edit ends and the other cell opens.
        TypeKeys("0.25");
        Click(ValuePoint(kVariance1));
        EXPECT_EQ(m_boxes->Texts(), Strings{kNotANumber});
        EXPECT_EQ(mean.value, 0.25);
        EXPECT_TRUE(EditOver(kVariance1));
    }

    const struct {
        const char* typed;
        double stored;
    } kept[] = {{"-0.3", -0.3}, {"-.5", -0.5}, {"1e-3", 0.001}, {" 2 ", 2.0}, {"-1.5E+1", -15.0}, {"0", 0.0}};
    for (const auto& k : kept) {
        SCOPED_TRACE(std::string("typed \"") + k.typed + "\"");
        m_boxes->Clear();
        const double otherBefore = other.value;
        OpenValue(kMean1);
        TypeKeys(k.typed);
        Click(ValuePoint(kVariance1));
        EXPECT_TRUE(m_boxes->Texts().empty());
        EXPECT_EQ(mean.value, k.stored);
        EXPECT_EQ(other.value, otherBefore);
        EXPECT_TRUE(EditOver(kVariance1));
    }
}

// The menu of mu 2 offers "=mu1", "=mu3", "Add", "Fix"; that of sigma 3 squared "=sigma1
// squared", "=sigma2 squared", "Fix": the actions' texts differ and carry the subscripts and
// superscripts, every label lies wholly inside its item, and the action chosen is the
// equality it names.
TEST_F(PanelConstraintMenu, ItemsShowTheirWholeLabels) {
    const struct {
        int row;
        Strings texts;
        int choose;  // the item chosen
        int target;  // the row it makes the clicked row equal to
    } cases[] = {{kMean2, {"=μ₁", "=μ₃", "Add", "Fix"}, 1, kMean2 + 1},
                 {kVariance3, {"=σ₁²", "=σ₂²", "Fix"}, 0, kVariance3 - 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE("row " + std::to_string(c.row));
        ASSERT_TRUE(LandsInPanel(SymbolPoint(c.row)));
        const QPoint at = InWindow(SymbolPoint(c.row));
        QTest::mousePress(panel->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(panel->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        QPointer<orv::CParamMenu> menu = panel->Menu();
        ASSERT_FALSE(menu.isNull());
        ASSERT_TRUE(menu->isVisible());

        Strings texts;
        for (QAction* a : menu->actions()) texts.push_back(a->text().toStdString());
        EXPECT_EQ(texts, c.texts);

        // Every part of every label inside its item, as the menu measures and draws it.
        orv::CQtDC measure(menu.data(), nullptr);
        ASSERT_EQ(menu->ItemCount(), static_cast<int>(c.texts.size()));
        for (int i = 0; i < menu->ItemCount(); ++i) {
            const CRect cell = menu->LabelCell(i);
            const orv::ParamLabelLayout l = orv::LayOutParamLabel(measure, menu->Items()[static_cast<size_t>(i)], cell);
            for (const CRect& part : {l.text, l.subscript, l.superscript}) {
                if (part.Width() == 0) continue;
                EXPECT_GE(part.left, cell.left) << "item " << i;
                EXPECT_LE(part.right, cell.right) << "item " << i;
            }
            EXPECT_LE(cell.right, menu->width());
        }
        EXPECT_TRUE(menu->grab().save(QDir(ORV_TEST_ARTIFACT_DIR)
                                          .filePath(QString("constraint_menu_row%1.png").arg(c.row))));

        menu->actions()[c.choose]->trigger();
        Pump();
        EXPECT_TRUE(menu.isNull() || !menu->isVisible());
        const orv::ParamRow& r = panel->m_rows[c.row];
        EXPECT_EQ(r.link, c.target);
        EXPECT_EQ(orv::ParamLabelText(r.constraint), c.texts[static_cast<size_t>(c.choose)]);
    }
}

}  // namespace
