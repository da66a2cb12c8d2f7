// The parameter panel's window, offscreen: header, geometry of the rows, in-place editing,
// scrolling, the Greek symbol letters, the constraint menu, and a picture of a panel for a
// person to look at (parameter_panel.png next to the test program).
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>

#include "framework/core/dc.h"
#include "optim/paramdraw.h"
#include "optim/ui/paramtabledlg.h"
#include "tests/common/qt_app.h"
#include "tests/optim/settings_fixture.h"

namespace {

using namespace orv;
using orv::ModelSettings;

using optimtest::Settings;

// The segregation rows' symbols and numbers as a segregation dialog names them.
void NameSegregationRows(CParamTable& t) {
    struct Name {
        int row;
        int kind;
        const char* text;
        const char* sub;
        const char* sup;
        const char* longName;
        double value, step, upper, lower;
    };
    static const Name names[] = {
        {0, 0, "p", "", "", "Frequency of A1", 0.3, 0.05, 0.999, 0.001},
        {3, 1, "m", "1", "", "Mean of A1A1", 101.2, 1.0, 200, 0},
        {4, 1, "m", "2", "", "Mean of A1A2", 110.5, 1.0, 200, 0},
        {5, 1, "m", "3", "", "Mean of A2A2", 121.0, 1.0, 200, 0},
        {12, 1, "s", "1", "2", "Variance of A1A1", 25.0, 1.0, 500, 0.01},
        {13, 1, "s", "2", "2", "Variance of A1A2", 25.0, 1.0, 500, 0.01},
        {14, 1, "s", "3", "2", "Variance of A2A2", 25.0, 1.0, 500, 0.01},
        {16, 1, "r", "SP", "", "Spouses", 0.0, 0.05, 0.9, -0.9},
        {17, 1, "r", "PO", "", "Parent-Offspring", 0.2, 0.05, 0.9, -0.9},
        {18, 1, "r", "SB", "", "Sibs", 0.25, 0.05, 0.9, -0.9},
        {37, 1, "t", "1", "", "transmis. probability of A1", 1.0, 0.05, 1, 0},
        {38, 1, "t", "2", "", "transmis. probability of A1", 0.5, 0.05, 1, 0},
        {39, 1, "t", "3", "", "transmis. probability of A1", 0.0, 0.05, 1, 0},
    };
    for (const Name& n : names) {
        ParamRow& r = t.m_rows[n.row];
        r.symbol = ParamLabel{n.kind, n.text, n.sub, n.sup, 0};
        r.longName = n.longName;
        r.value = r.defValue = n.value;
        r.step = r.defStep = n.step;
        r.upper = r.defUpper = n.upper;
        r.lower = r.defLower = n.lower;
    }
}

class ParamPanelWidget : public ::testing::Test {
protected:
    void SetUp() override { orv_test::EnsureQtApp(); }
    std::unique_ptr<CParamTableDlg> Make(const ModelSettings& s, int w = 420, int h = 400) {
        auto p = std::make_unique<CParamTableDlg>();
        NameSegregationRows(*p);
        p->SetSettings(s);
        p->CreatePanel(nullptr);
        p->resize(w, h);  // the dialog places the panel over its placeholder
        return p;
    }
    static CPoint Cell(CParamTableDlg& p, int row, int column) {
        const CRect r = p.CellRect(p.m_rows[row].position, column);
        return CPoint{r.left + 5, r.top + 5};
    }
};

TEST_F(ParamPanelWidget, HeaderAndRowGeometry) {
    auto p = std::make_unique<CParamTableDlg>();
    p->SetSettings(Settings(0, {}));
    p->CreatePanel(nullptr);
    const int w = p->width();
    EXPECT_EQ(p->GetTemplateId(), 563u);
    ASSERT_NE(p->Header(), nullptr);
    EXPECT_EQ(p->Header()->objectName(), "1000");
    EXPECT_EQ(p->Edit()->objectName(), "1357");
    EXPECT_FALSE(p->Edit()->isVisible());
    const std::vector<std::string> texts = {"Par.    Con.", "Value", "Step ", "Max  ", "Min  "};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(p->HeaderText(c), texts[c]) << c;
    EXPECT_EQ(p->Header()->height(), 26);
    EXPECT_EQ(p->HeaderWidth(0), 82);
    for (int c = 1; c < 5; ++c) EXPECT_EQ(p->HeaderWidth(c), (w - 106) / 4) << c;
    EXPECT_EQ(p->CellRect(0, 1).top, 27);
    for (int i = 0; i < p->ShownCount(); ++i) {
        const CRect r = p->CellRect(i, 2);
        EXPECT_EQ(r.top, 27 + 26 * i);
        EXPECT_EQ(r.Height(), 26);
    }
    EXPECT_EQ(p->CellRect(0, 1).left, 82);
    // A resize gives the four number columns a quarter each of the width less 82 and
    // drops the trailing blanks of the headers.
    p->resize(500, 400);
    EXPECT_EQ(p->Header()->height(), 25);
    EXPECT_EQ(p->CellRect(0, 1).top, 27);
    EXPECT_EQ(p->HeaderText(2), "Step");
    EXPECT_EQ(p->HeaderText(4), "Min");
    for (int c = 1; c < 5; ++c) EXPECT_EQ(p->HeaderWidth(c), (500 - 82) / 4) << c;

    auto tdt = std::make_unique<CParamTableDlg>();
    tdt->SetSettings(Settings(3, {}));
    tdt->CreatePanel(nullptr);
    const std::vector<std::string> tdtTexts = {"Par/Fraction", "Free Levels", "30%", "20%", "10%"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(tdt->HeaderText(c), tdtTexts[c]) << c;
}

TEST_F(ParamPanelWidget, InPlaceEditing) {
    auto p = Make(Settings(0, {}));
    // Row 4 equal to row 3.
    p->ClickAt(Cell(*p, 4, 0));
    ASSERT_NE(p->Menu(), nullptr);
    EXPECT_EQ(p->Menu()->ItemCount(), 4);
    p->Menu()->Choose(0);
    ASSERT_EQ(p->m_rows[4].link, 3);

    // An edited value of row 3 reaches row 4 at once.
    p->ClickAt(Cell(*p, 3, 1));
    ASSERT_TRUE(p->Edit()->isVisible());
    EXPECT_FALSE(p->Edit()->isReadOnly());
    EXPECT_EQ(p->Edit()->text().toStdString(), "101.2");
    EXPECT_EQ(p->m_rows[3].value, 101.2);  // opening the cell changes nothing
    const CRect cell = p->CellRect(p->m_rows[3].position, 1);
    EXPECT_EQ(p->Edit()->geometry(), QRect(cell.left, cell.top, cell.Width(), cell.Height()));
    p->Edit()->setText("99.5");
    EXPECT_EQ(p->m_rows[3].value, 99.5);
    EXPECT_EQ(p->m_rows[4].value, 99.5);

    // The held row opens read-only; its empty step ignores the click.
    p->ClickAt(Cell(*p, 4, 1));
    EXPECT_TRUE(p->Edit()->isVisible());
    EXPECT_TRUE(p->Edit()->isReadOnly());
    p->HideEdit();
    p->ClickAt(Cell(*p, 4, 2));
    EXPECT_FALSE(p->Edit()->isVisible());
    // A click below the last row hides the edit control.
    p->ClickAt(Cell(*p, 3, 3));
    EXPECT_TRUE(p->Edit()->isVisible());
    p->ClickAt(CPoint{200, 27 + 26 * p->ShownCount() + 5});
    EXPECT_FALSE(p->Edit()->isVisible());

    // The test's first rows: the value only.
    auto tdt = Make(Settings(3, {}));
    tdt->m_rows[50].value = 0.5;
    tdt->m_rows[50].step = 0.1;
    tdt->ClickAt(Cell(*tdt, 50, 1));
    EXPECT_FALSE(tdt->Edit()->isReadOnly());
    tdt->ClickAt(Cell(*tdt, 50, 2));
    EXPECT_TRUE(tdt->Edit()->isReadOnly());
    tdt->Edit()->setText("7");
    EXPECT_EQ(tdt->m_rows[50].step, 0.1);
}

TEST_F(ParamPanelWidget, ScrollingStopsWhereTheLastRowReachesTheBottom) {
    auto p = Make(Settings(1, {{11, 5}}), 420, 27 + 26 * 10 + 3);  // ten rows fit
    const int rows = p->ShownCount();
    ASSERT_GE(rows, 40);
    EXPECT_EQ(p->ScrollBar()->maximum(), rows);
    p->OnThumb(rows);
    EXPECT_EQ(p->ScrollPosition(), rows - 10);
    EXPECT_EQ(p->ScrollBar()->value(), rows - 10);
    EXPECT_EQ(p->CellRect(rows - 1, 1).bottom, 27 + 26 * 10);
    p->OnLineDown();
    EXPECT_EQ(p->ScrollPosition(), rows - 10);
    p->OnThumb(3);
    p->OnLineUp();
    EXPECT_EQ(p->ScrollPosition(), 2);
    EXPECT_EQ(p->CellRect(2, 1).top, 27);
    // Tooltips follow the rows.
    const int row = p->RowAt(2);
    EXPECT_EQ(p->m_rows[row].cell.top, 27);
    EXPECT_EQ(p->ToolTipAt(CPoint{10, 30}), p->m_rows[row].longName);
}

TEST_F(ParamPanelWidget, SymbolLettersAreDrawnGreek) {
    auto p = Make(Settings(0, {}));
    CRecordingDC dc;
    DrawPanelRows(dc, *p, CRect{0, 0, 420, 400});
    bool sigma = false, mu = false, plainS = false, emptyStep = true;
    for (const DcOp& op : dc.Ops()) {
        if (op.name != "TextOut") continue;
        sigma = sigma || op.text == "\xCF\x83";
        mu = mu || op.text == "\xCE\xBC";
        plainS = plainS || op.text == "s";
        // Rows 37-39 are fixed by the Mendelian code: their empty steps write nothing.
        const CRect step = p->CellRect(p->m_rows[37].position, 2);
        if (op.args.size() >= 2 && op.args[0] == step.left + 4 && op.args[1] == step.top + 3) emptyStep = false;
    }
    EXPECT_TRUE(sigma);
    EXPECT_TRUE(mu);
    EXPECT_FALSE(plainS);
    EXPECT_TRUE(emptyStep);
}

TEST_F(ParamPanelWidget, PictureOfAPanel) {
    auto p = Make(Settings(0, {{8, -1}}), 420, 27 + 26 * 13 + 4);
    p->ClickAt(Cell(*p, 13, 0));
    ASSERT_NE(p->Menu(), nullptr);
    p->Menu()->Choose(2);  // additive
    p->ClickAt(Cell(*p, 0, 0));  // fixed
    const QImage image = p->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // A held row's number cells are drawn on the button face.
    const CRect held = p->CellRect(p->m_rows[13].position, 3);
    EXPECT_EQ(image.pixelColor(held.right - 3, held.bottom - 4), QColor(212, 208, 200));
    const CRect free = p->CellRect(p->m_rows[12].position, 3);
    EXPECT_EQ(image.pixelColor(free.right - 3, free.bottom - 4), QColor(255, 255, 255));
    const QString path = QString(ORV_TEST_ARTIFACT_DIR) + "/parameter_panel.png";
    EXPECT_TRUE(image.save(path));
}

}  // namespace
