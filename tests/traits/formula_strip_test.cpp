// The formula strip's measure, scrolling and drawing on the recording context. Every
// position is worked by hand from the recording measure: a character is its font's width
// wide, or half its height when the font has none, and a line is the font's height; the
// measure counts bytes, so a Greek letter (two bytes of UTF-8) is two characters wide.
//   plain "Arial" 17:            8 per character, 17 high
//   Greek (serif) 19:            9 per byte, so 18 per Greek letter, 19 high
//   index and tag "Courier New": 5 per character (15 x 5)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/dc.h"
#include "traits/formulastrip.h"

namespace {

using orv::CFormulaStrip;
using orv::CRecordingDC;
using orv::CRect;
using orv::ParamLabel;
using HScroll = orv::CFormulaStrip::HScroll;

ParamLabel Term(int kind, const std::string& text, const std::string& index = "", const std::string& tag = "") {
    ParamLabel l;
    l.kind = kind;
    l.text = text;
    l.subscript = index;
    l.superscript = tag;
    return l;
}

// One text drawn, with the face and height of the font it was drawn in.
struct Drawn {
    int x, y;
    std::string text, face;
    int height;
    bool operator==(const Drawn&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    return os << "(" << d.x << "," << d.y << ",\"" << d.text << "\"," << d.face << " " << d.height << ")";
}

std::vector<Drawn> Texts(const CRecordingDC& dc) {
    std::vector<Drawn> out;
    std::string face = orv::LogFont().faceName;
    int height = 0;
    for (const orv::DcOp& op : dc.Ops()) {
        if (op.name == "SelectFont") {
            face = op.text;
            height = op.args[0];
        } else if (op.name == "TextOut") {
            out.push_back({op.args[0], op.args[1], op.text, face, height});
        }
    }
    return out;
}

// A client 61 pixels high: the symbol's top is (61 - 17) / 2 = 22, the index line
// 22 + 17 + 4 - 13 = 30 and the tag line 22 - 3 = 19.
constexpr int kHeight = 61;
constexpr int kTop = 22;
constexpr int kIndexTop = 30;
constexpr int kTagTop = 19;

TEST(FormulaStrip, NoTermsDrawOnlyTheFrameAndNeedNoBar) {
    CFormulaStrip strip;
    CRecordingDC dc;
    strip.MeasureOn(dc, 120);
    EXPECT_EQ(strip.totalWidth, 4 + 10);
    EXPECT_EQ(strip.ScrollRangeMax(), 0);
    EXPECT_EQ(strip.ScrollPosition(), 0);
    EXPECT_EQ(strip.scrollStep, 18);

    dc.Clear();
    strip.Paint(dc, CRect{0, 0, 120, kHeight});
    // The client shrunk by 3 at the sides and 15 at top and bottom.
    EXPECT_EQ(dc.OpStrings({"Rectangle", "TextOut", "LineTo", "FillSolidRect"}),
              (std::vector<std::string>{"Rectangle(3,15,117,46)"}));
    // The context's font is given back.
    EXPECT_EQ(dc.GetCurrentFont(), orv::LogFont());
}

TEST(FormulaStrip, GreekAndPlainSymbolsInTheirFaces) {
    CFormulaStrip strip;
    // Any kind but 0 is a letter of the symbol font.
    strip.terms = {Term(1, "s"), Term(0, "s"), Term(1, "m"), Term(2, "D")};
    CRecordingDC dc;
    strip.MeasureOn(dc, 500);
    // 4 + σ 18 + s 8 + μ 18 + Δ 18 + 10.
    EXPECT_EQ(strip.totalWidth, 76);

    dc.Clear();
    strip.Paint(dc, CRect{0, 0, 300, kHeight});
    EXPECT_EQ(Texts(dc), (std::vector<Drawn>{
                             {4, kTop, "σ", "Times New Roman", 19},
                             {22, kTop, "s", "Arial", 17},
                             {30, kTop, "μ", "Times New Roman", 19},
                             {48, kTop, "Δ", "Times New Roman", 19},
                         }));
    EXPECT_EQ(dc.BkMode(), orv::TRANSPARENT);
    // The fonts as the strip makes them.
    EXPECT_EQ(orv::FormulaGreekFont().height, 19);
    EXPECT_EQ(orv::FormulaPlainFont().faceName, "Arial");
    EXPECT_EQ(orv::FormulaPlainFont().height, 17);
    EXPECT_EQ(orv::FormulaSmallFont().faceName, "Courier New");
    EXPECT_EQ(orv::FormulaSmallFont().height, 15);
    EXPECT_EQ(orv::FormulaSmallFont().width, 5);
}

TEST(FormulaStrip, IndexBelowTagAboveAndTheWiderOfThemAdvances) {
    CFormulaStrip strip;
    strip.terms = {Term(0, "m", "1", "2"),    // m 8, then "1" and "2" 5 each: advances 13
                   Term(0, "+"),              // 8
                   Term(1, "s", "12", ""),    // σ 18, index 10: advances 28
                   Term(1, "h", "", "123"),   // η 18, tag 15: advances 33
                   Term(0, "x")};
    CRecordingDC dc;
    strip.MeasureOn(dc, 500);
    EXPECT_EQ(strip.totalWidth, 4 + 13 + 8 + 28 + 33 + 8 + 10);

    dc.Clear();
    strip.Paint(dc, CRect{0, 0, 300, kHeight});
    EXPECT_EQ(Texts(dc), (std::vector<Drawn>{
                             {4, kTop, "m", "Arial", 17},
                             {12, kIndexTop, "1", "Courier New", 15},
                             {12, kTagTop, "2", "Courier New", 15},
                             {17, kTop, "+", "Arial", 17},
                             {25, kTop, "σ", "Times New Roman", 19},
                             {43, kIndexTop, "12", "Courier New", 15},
                             {53, kTop, "η", "Times New Roman", 19},
                             {71, kTagTop, "123", "Courier New", 15},
                             {86, kTop, "x", "Arial", 17},
                         }));
    // The index's top 9 pixels above the symbol's bottom, the tag's 3 above its top.
    EXPECT_EQ(kTop + 17 - kIndexTop, 9);
    EXPECT_EQ(kTop - kTagTop, 3);
}

TEST(FormulaStrip, ALowClientPutsTheSymbolAtOne) {
    CFormulaStrip strip;
    strip.terms = {Term(0, "m", "1", "2")};
    CRecordingDC dc;
    const struct {
        int height, top;
    } cases[] = {{10, 1}, {16, 0}, {17, 0}, {40, 11}};  // (10 - 17) / 2 < 0; (16 - 17) / 2 is 0
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        dc.Clear();
        strip.Paint(dc, CRect{0, 0, 100, c.height});
        const std::vector<Drawn> texts = Texts(dc);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].y, c.top);
        EXPECT_EQ(texts[1].y, c.top + 17 + 4 - 13);
        EXPECT_EQ(texts[2].y, c.top - 3);
    }
}

// Twenty plain letters: 4 + 20 x 8 + 10 = 174 pixels; a panel 74 wide is 100 narrower.
class FormulaStripScroll : public ::testing::Test {
protected:
    void SetUp() override {
        strip.terms.assign(20, Term(0, "x"));
        strip.MeasureOn(dc, kWidth);
        ASSERT_EQ(strip.totalWidth, 174);
    }
    static constexpr int kWidth = 74;
    CFormulaStrip strip;
    CRecordingDC dc;
};

TEST_F(FormulaStripScroll, ArrowsMoveInStepsThatStayWithinTheLine) {
    EXPECT_EQ(strip.ScrollRangeMax(), 174);
    // Right: 18, 36, 54, 72, 90; a sixth step would reach 108 > 100.
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(strip.OnHScroll(HScroll::LineRight, kWidth), -18) << i;
        EXPECT_EQ(strip.ScrollPosition(), 18 * i);
        EXPECT_EQ(strip.scrollOffset, -18 * i);
    }
    EXPECT_EQ(strip.OnHScroll(HScroll::LineRight, kWidth), 0);
    EXPECT_EQ(strip.ScrollPosition(), 90);
    EXPECT_EQ(strip.scrollOffset, -90);

    // The line is drawn from its offset.
    dc.Clear();
    strip.Paint(dc, CRect{0, 0, kWidth, kHeight});
    const std::vector<Drawn> texts = Texts(dc);
    ASSERT_EQ(texts.size(), 20u);
    EXPECT_EQ(texts.front().x, -90 + 4);
    EXPECT_EQ(texts.back().x, -90 + 4 + 19 * 8);  // 66: the last letter ends at 74

    // Page and thumb requests change nothing.
    for (HScroll r : {HScroll::PageLeft, HScroll::PageRight, HScroll::Thumb}) {
        EXPECT_EQ(strip.OnHScroll(r, kWidth), 0);
        EXPECT_EQ(strip.ScrollPosition(), 90);
        EXPECT_EQ(strip.scrollOffset, -90);
    }

    // Left: back in five steps; a sixth would pass the start.
    for (int i = 4; i >= 0; --i) {
        EXPECT_EQ(strip.OnHScroll(HScroll::LineLeft, kWidth), 18);
        EXPECT_EQ(strip.ScrollPosition(), 18 * i);
        EXPECT_EQ(strip.scrollOffset, -18 * i);
    }
    EXPECT_EQ(strip.OnHScroll(HScroll::LineLeft, kWidth), 0);
    EXPECT_EQ(strip.ScrollPosition(), 0);
    EXPECT_EQ(strip.scrollOffset, 0);
}

TEST_F(FormulaStripScroll, MeasureAndResizeReturnTheLineToItsStart) {
    for (int i = 0; i < 3; ++i) strip.OnHScroll(HScroll::LineRight, kWidth);
    ASSERT_EQ(strip.scrollOffset, -54);
    strip.MeasureOn(dc, kWidth);
    EXPECT_EQ(strip.scrollOffset, 0);
    EXPECT_EQ(strip.ScrollPosition(), 0);

    for (int i = 0; i < 3; ++i) strip.OnHScroll(HScroll::LineRight, kWidth);
    ASSERT_EQ(strip.scrollOffset, -54);
    strip.ResetScroll(kWidth + 10);
    EXPECT_EQ(strip.scrollOffset, 0);
    EXPECT_EQ(strip.ScrollPosition(), 0);
    EXPECT_EQ(strip.ScrollRangeMax(), 174);
}

TEST_F(FormulaStripScroll, ABarOnlyWhileThePanelIsNarrowerThanTheLine) {
    const struct {
        int width, rangeMax;
    } cases[] = {{173, 174}, {174, 0}, {500, 0}, {1, 174}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        strip.ResetScroll(c.width);
        EXPECT_EQ(strip.ScrollRangeMax(), c.rangeMax);
        strip.MeasureOn(dc, c.width);
        EXPECT_EQ(strip.ScrollRangeMax(), c.rangeMax);
    }
    // A panel as wide as the line: the right arrow has nothing to show.
    EXPECT_EQ(strip.OnHScroll(HScroll::LineRight, 174), 0);
    // 18 pixels narrower: exactly one step.
    EXPECT_EQ(strip.OnHScroll(HScroll::LineRight, 174 - 18), -18);
    EXPECT_EQ(strip.OnHScroll(HScroll::LineRight, 174 - 18), 0);
}

TEST(FormulaStrip, MoreThanThreeHundredTermsAreMeasuredAndScrollToTheLast) {
    CFormulaStrip strip;
    strip.terms.assign(350, Term(0, "x"));
    strip.terms.back() = Term(1, "s", "a", "2");  // the last: σ 18 + 5
    CRecordingDC dc;
    constexpr int kWidth = 200;
    strip.MeasureOn(dc, kWidth);
    EXPECT_EQ(strip.totalWidth, 4 + 349 * 8 + 23 + 10);  // 2829
    // 2829 - 200 = 2629 to scroll: 146 steps reach 2628, a 147th would pass.
    int steps = 0;
    while (strip.OnHScroll(HScroll::LineRight, kWidth) != 0) ++steps;
    EXPECT_EQ(steps, 146);
    EXPECT_EQ(strip.scrollOffset, -2628);

    dc.Clear();
    strip.Paint(dc, CRect{0, 0, kWidth, kHeight});
    const std::vector<Drawn> texts = Texts(dc);
    ASSERT_EQ(texts.size(), 349u + 3u);
    // The last term stands inside the panel: from -2628 + 4 + 2792 = 168 to 168 + 23 = 191.
    EXPECT_EQ(texts[349], (Drawn{168, kTop, "σ", "Times New Roman", 19}));
    EXPECT_EQ(texts[350], (Drawn{186, kIndexTop, "a", "Courier New", 15}));
    EXPECT_EQ(texts[351], (Drawn{186, kTagTop, "2", "Courier New", 15}));
}

TEST(FormulaStrip, TheTermsAreNeverChanged) {
    CFormulaStrip strip;
    ParamLabel pressed = Term(1, "s", "a", "2");
    pressed.pressed = 1;  // means nothing to the strip
    strip.terms = {pressed, Term(0, "+")};
    const std::vector<ParamLabel> before = strip.terms;
    CRecordingDC dc;
    strip.MeasureOn(dc, 10);
    strip.OnHScroll(HScroll::LineRight, 10);
    strip.Paint(dc, CRect{0, 0, 10, kHeight});
    EXPECT_EQ(strip.terms, before);
    // Drawn like the same label without the flag.
    CFormulaStrip plain;
    plain.terms = {Term(1, "s", "a", "2"), Term(0, "+")};
    CRecordingDC other;
    plain.MeasureOn(other, 10);
    plain.OnHScroll(HScroll::LineRight, 10);
    other.Clear();
    dc.Clear();
    strip.Paint(dc, CRect{0, 0, 10, kHeight});
    plain.Paint(other, CRect{0, 0, 10, kHeight});
    EXPECT_EQ(dc.OpStrings(), other.OpStrings());
}

}  // namespace
