// The sample spreadsheet: its metrics, header titles in sample and import modes, cell texts
// and the drawn grid.
#include <QImage>
#include <QScrollBar>
#include <algorithm>
#include <deque>

#include "app/sampleheader.h"
#include "app_fixture.h"
#include "framework/core/dc.h"
#include "framework/ui/dcqt.h"
#include "sample/import_session.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv_apptest;
using orv::CVesku1Doc;
using orv::CVesku1View;
using orv::TraitChar;

class AppSampleView : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
    }
    // A new sample window in the middle of an import of lines (the last one repeated as
    // the closing copy) with the given number of columns.
    CVesku1View* OpenImport(const std::vector<std::string>& lines, int32_t columns) {
        orv::CImportSession& import = m_imports.emplace_back();
        return OpenSample([&](CVesku1Doc& doc) {
            import.lines = lines;
            import.parser.CountFields(import.lines[0]);
            import.columnCount = columns;
            doc.m_pImport = &import;
        });
    }
    // The imports the windows show; they outlive the windows.
    std::deque<orv::CImportSession> m_imports;
    // The expected metrics, measured here from the view font as the view measures them.
    // The line width comes from the client width at the first display (four widths in
    // whole characters, plus one); the columns are a thirtieth of it.
    struct Metrics {
        int rowHeight, charWidth, columnWidth;
    };
    static Metrics Expected(CVesku1View* view) {
        orv::CClientDC dc(view->viewport());
        orv::LogFont font;
        font.height = 16;
        font.width = 6;
        font.faceName = "MS Sans Serif";
        dc.SelectFont(font);
        const orv::CSize text = dc.GetTextExtent("STRING");
        Metrics m{};
        m.rowHeight = text.cy + 2;
        m.charWidth = (text.cx + 1) / 6;
        m.columnWidth = view->m_nLineWidth / 30;
        return m;
    }
};

TEST_F(AppSampleView, NewEmptySampleShowsLetterTitlesOfOneWidth) {
    CVesku1View* view = ActiveView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->HeaderItemCount(), 300);
    const Metrics m = Expected(view);
    EXPECT_GT(m.columnWidth, 0);
    EXPECT_EQ(view->m_nRowHeight, m.rowHeight);
    EXPECT_EQ(view->m_nCharWidth, m.charWidth);
    EXPECT_EQ(view->m_nLineWidth % m.charWidth, 0);
    EXPECT_GT(view->m_nLineWidth, 4 * 100);
    EXPECT_EQ(view->m_rcHeader, (orv::CRect{0, 0, view->m_nLineWidth, 20}));
    EXPECT_EQ(view->m_nRowsTop, 20);
    EXPECT_EQ(view->HeaderItemText(0), "A");
    EXPECT_EQ(view->HeaderItemText(1), "B");
    EXPECT_EQ(view->HeaderItemText(25), "Z");
    for (int i = 0; i < 300; ++i) EXPECT_EQ(view->HeaderItemWidth(i), m.columnWidth) << i;
    // An empty sample has no scroll range once the document's update reaches it.
    view->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
    // Defaults of a new view.
    EXPECT_EQ(view->m_nSelectedRow, -1);
    EXPECT_EQ(view->m_nMarkedPedigree, -1);
    EXPECT_EQ(view->m_bShowInternal, 1);
    EXPECT_EQ(view->m_nFirstColumn, 1);
    EXPECT_EQ(view->m_pLabelTrait, nullptr);
}

TEST_F(AppSampleView, LoadedSampleShowsFixedTitlesThenTraitNames) {
    CVesku1View* view = OpenSample([](CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(view, nullptr);
    const Metrics m = Expected(view);
    const std::vector<std::string> titles = {"No.", "Pedigree", "Individ", "Father", "Mother", "Sex",
                                             "Proband", "Age", "Height", "Colour", "D1S1", "Plain"};
    for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(view->HeaderItemText(static_cast<int>(i)), titles[i]) << i;
    EXPECT_EQ(view->HeaderItemText(12), std::string(1, char(65 + 12)));  // the rest keep their letters
    EXPECT_EQ(view->HeaderItemWidth(0), m.columnWidth / 2);
    EXPECT_EQ(view->HeaderItemWidth(1), m.columnWidth + m.columnWidth / 2);
    EXPECT_EQ(view->HeaderItemWidth(7), m.columnWidth);
    EXPECT_EQ(view->GetDocument()->m_nDisplayedColumns, 5);
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 5 + 7);
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 13 + 20 / m.rowHeight);

    // A label trait extends the pedigree title; hidden internal parameters have width 0.
    view->m_pLabelTrait = view->GetDocument()->traitList[0].get();
    view->m_bShowInternal = 0;
    view->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(view->HeaderItemText(1), "Pedigree - Age");
    for (int i = 3; i <= 6; ++i) EXPECT_EQ(view->HeaderItemWidth(i), 0) << i;
    EXPECT_EQ(view->HeaderItemWidth(2), m.columnWidth);
}

TEST_F(AppSampleView, ImportModeTitles) {
    // A new sample: the import columns 1 to 8 carry their titles, every later item " - ".
    CVesku1View* view =
        OpenImport({"1\t1\t0\t0\t1\t1\t5\t2.5", "1\t2\t0\t0\t2\t1\t6\t3.5", "1\t2\t0\t0\t2\t1\t6\t3.5"}, 8);
    ASSERT_NE(view, nullptr);
    for (int i = 1; i <= 8; ++i) m_imports.back().titles[i] = "F" + std::to_string(i);
    view->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(view->HeaderItemText(0), "No.");
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(view->HeaderItemText(i), "F" + std::to_string(i)) << i;
    for (int i = 9; i < view->HeaderItemCount(); ++i) ASSERT_EQ(view->HeaderItemText(i), " - ") << i;
    EXPECT_EQ(view->GetDocument()->m_nDisplayedColumns, 2);  // less the six key columns

    // Traits added to an existing sample (rows keyed by pedigree and individual): every
    // import column shows the import's title, then " - ".
    orv::CImportSession& import = m_imports.emplace_back();
    CVesku1View* second = OpenSample([&](CVesku1Doc& doc) {
        orv::smptest::MakeTraitSample(doc);
        import.lines = {"A\t1\t5\t7", "A\t2\t6\t8", "A\t2\t6\t8"};
        import.columnCount = 4;
        doc.m_pImport = &import;
    });
    ASSERT_NE(second, nullptr);
    import.titles[1] = "Pedigree";
    import.titles[2] = "Individ";
    import.titles[3] = "Weight";
    import.titles[4] = "Score";
    second->OnUpdate(nullptr, 0, nullptr);
    EXPECT_EQ(second->HeaderItemText(1), "Pedigree");
    EXPECT_EQ(second->HeaderItemText(2), "Individ");
    EXPECT_EQ(second->HeaderItemText(3), "Weight");
    EXPECT_EQ(second->HeaderItemText(4), "Score");
    EXPECT_EQ(second->HeaderItemText(5), " - ");
    EXPECT_EQ(second->HeaderItemText(12), " - ");
}

TEST_F(AppSampleView, CellTextsOfValuesAndMissingValues) {
    CVesku1View* view = OpenSample([](CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(view, nullptr);
    const CVesku1Doc& doc = *view->GetDocument();
    const TraitChar& age = *doc.traitList[0];
    const TraitChar& height = *doc.traitList[1];
    const TraitChar& colour = *doc.traitList[2];
    const TraitChar& marker = *doc.traitList[3];
    struct Case {
        const TraitChar* trait;
        int row;
        const char* text;
    };
    const Case cases[] = {
        {&age, 0, " 30"},       {&age, 5, "         "},      // missing integer: nine blanks
        {&height, 0, "  1.5 "}, {&height, 1, " "},           // missing real: one blank
        {&height, 12, "  0.5 "}, {&colour, 1, " blue"},
        {&colour, 2, "         "},                           // code 0: missing
        {&marker, 2, " b/b"},   {&marker, 4, "         "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CVesku1View::TraitCellText(doc, *c.trait, c.row), c.text) << c.trait->m_strName << " row " << c.row;

    // The drawn grid carries the same texts in the trait columns, and the fixed columns'
    // (in a window wide enough to show every column beside the navigator).
    view->GetParentFrame()->resize(1800, 500);
    Pump();
    orv::CRecordingDC dc;
    view->DrawInto(&dc);
    std::vector<std::string> texts;
    for (const orv::DcOp& op : dc.Ops())
        if (op.name == "TextOut") texts.push_back(op.text);
    auto has = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) != texts.end(); };
    EXPECT_TRUE(has("  1"));       // row number
    EXPECT_TRUE(has(" S1"));       // individual code
    EXPECT_TRUE(has("  1.5 "));
    EXPECT_TRUE(has(" blue"));
    EXPECT_TRUE(has("         "));
    EXPECT_TRUE(has(" "));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), std::string(" A")), 1);  // one code per pedigree
}

TEST_F(AppSampleView, PedigreeCodeStandsOnTheFirstRowOrTheLastOfATrio) {
    CVesku1View* view = OpenSample([](CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(view, nullptr);
    orv::CRecordingDC dc;
    view->DrawInto(&dc);
    const int rowHeight = view->m_nRowHeight;
    int yA = -1, yB = -1;
    for (const orv::DcOp& op : dc.Ops()) {
        if (op.name != "TextOut") continue;
        if (op.text == " A") yA = op.args.at(1);
        if (op.text == " B") yB = op.args.at(1);
    }
    // Rows 0 and 1 are single individuals; pedigree A is rows 2 to 9, B (three) 10 to 12.
    EXPECT_EQ(yA, 20 + 2 * rowHeight);
    EXPECT_EQ(yB, 20 + 12 * rowHeight);
}

// Colour of the text of every TextOut, in drawing order.
std::vector<std::pair<std::string, orv::COLORREF>> ColouredTexts(const orv::CRecordingDC& dc) {
    std::vector<std::pair<std::string, orv::COLORREF>> out;
    orv::COLORREF colour = orv::RGB(0, 0, 0);
    for (const orv::DcOp& op : dc.Ops()) {
        if (op.name == "SetTextColor") colour = static_cast<orv::COLORREF>(op.args.at(0));
        if (op.name == "TextOut") out.emplace_back(op.text, colour);
    }
    return out;
}

orv::COLORREF ColourOf(const std::vector<std::pair<std::string, orv::COLORREF>>& texts, const std::string& text) {
    for (const auto& [t, c] : texts)
        if (t == text) return c;
    ADD_FAILURE() << "no text \"" << text << "\"";
    return 0xFFFFFFFFu;
}

TEST_F(AppSampleView, MarkedPedigreeIsRedAndSelectedImportColumnsWhiteOnBlack) {
    CVesku1View* view = OpenSample([](CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(view, nullptr);
    view->m_nMarkedFirstRow = 2;  // pedigree A
    view->m_nMarkedLastRow = 9;
    view->m_nMarkedPedigree = 1;
    orv::CRecordingDC dc;
    view->DrawInto(&dc);
    auto texts = ColouredTexts(dc);
    EXPECT_EQ(ColourOf(texts, "  2"), orv::RGB(0, 0, 0));
    EXPECT_EQ(ColourOf(texts, "  3"), orv::RGB(255, 0, 0));
    EXPECT_EQ(ColourOf(texts, "  10"), orv::RGB(255, 0, 0));
    EXPECT_EQ(ColourOf(texts, "  11"), orv::RGB(0, 0, 0));

    // Import lines: every line but the closing copy is a row of raw fields.
    CVesku1View* import = OpenImport({"p1\ti1\tf1\tm1", "p2\ti2\tf2\tm2", "p2\ti2\tf2\tm2"}, 4);
    ASSERT_NE(import, nullptr);
    import->m_nImportColFirst = 2;
    import->m_nImportColLast = 3;
    orv::CRecordingDC dc2;
    import->DrawInto(&dc2);
    texts = ColouredTexts(dc2);
    EXPECT_EQ(ColourOf(texts, " p1"), orv::RGB(0, 0, 0));
    EXPECT_EQ(ColourOf(texts, " i1"), orv::RGB(255, 255, 255));
    EXPECT_EQ(ColourOf(texts, " f2"), orv::RGB(255, 255, 255));
    EXPECT_EQ(ColourOf(texts, " m2"), orv::RGB(0, 0, 0));
    EXPECT_EQ(ColourOf(texts, "  2"), orv::RGB(0, 0, 0));
    for (const auto& [t, c] : texts) EXPECT_NE(t, "  3");  // the closing entry is no row
}

TEST_F(AppSampleView, MoreTraitsThanThreeHundredColumnsStayInsideTheGrid) {
    // The stores hold 900 columns; the grid holds a column for each, and never more.
    CVesku1View* view = OpenSample([](CVesku1Doc& doc) {
        orv::smptest::MakeFamilies(doc);
        for (int k = 0; k < 950; ++k) {
            auto t = std::make_unique<TraitChar>(k + 1);
            t->SetName("T" + std::to_string(k));
            doc.traitList.push_back(std::move(t));
        }
    });
    ASSERT_NE(view, nullptr);
    EXPECT_LE(view->HeaderItemCount(), CVesku1View::kMaxGridColumns);
    EXPECT_EQ(view->HeaderItemText(7 + 899), "T899");
    EXPECT_EQ(view->HeaderItemText(7 + 400), "T400");
    view->m_nFirstColumn = 890;
    view->OnUpdate(nullptr, 0, nullptr);
    orv::CRecordingDC dc;
    view->DrawInto(&dc);  // must not read or write past the grid
    EXPECT_FALSE(dc.Ops().empty());
}

TEST_F(AppSampleView, ScreenshotOfAFixtureSampleShowsItsGrid) {
    CVesku1View* view = OpenSample([](CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
    ASSERT_NE(view, nullptr);
    view->viewport()->resize(800, 400);
    Pump();
    QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull());
    const QString file = QString(ORV_TEST_ARTIFACT_DIR) + "/sample_spreadsheet.png";
    EXPECT_TRUE(image.save(file));

    // Column 0 is grey buttons; the grid has black horizontal lines under the rows.
    const int rowHeight = view->m_nRowHeight;
    const int rows = 13;
    int grey = 0, blackOnLines = 0;
    for (int y = 20; y < std::min(image.height(), 20 + rows * rowHeight); ++y)
        for (int x = 0; x < std::min(image.width(), view->m_nColWidth[0]); ++x)
            if (image.pixel(x, y) == qRgb(192, 192, 192)) ++grey;
    for (int r = 1; r <= rows; ++r) {
        const int y = 20 + r * rowHeight;
        if (y >= image.height()) break;
        for (int x = view->m_nColWidth[0] + view->m_nColWidth[1] + 2; x < image.width(); ++x)
            if (image.pixel(x, y) == qRgb(0, 0, 0)) ++blackOnLines;
    }
    EXPECT_GT(grey, rows * 10);
    EXPECT_GT(blackOnLines, rows * image.width() / 4);
    // And text was drawn: some dark pixels inside the cells, off the lines.
    int dark = 0;
    for (int y = 22; y < 20 + rowHeight - 1; ++y)
        for (int x = view->m_nColWidth[0] + 2; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++dark;
    EXPECT_GT(dark, 5);
}

}  // namespace
