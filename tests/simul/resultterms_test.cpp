// Formulas over serial results as the result-expression editor typesets them: the slot of
// a derived value mapped to its label, the two parameter lists of a model, the terms of
// formula texts with model, analogue and test references, and the drawing of a label in
// the parameter header and in a parameter list on a recording context.
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/symbolfont.h"
#include "serial/analysismodels.h"
#include "simul/paramlabeldraw.h"
#include "simul/resultterms.h"

namespace {

using namespace orv;

ParamLabel Label(int kind, const char* text, const char* sub = "", const char* sup = "") {
    ParamLabel l;
    l.kind = kind;
    l.text = text;
    l.subscript = sub;
    l.superscript = sup;
    return l;
}

// Model "Alpha" records four values from slots 2, -2 (a derived value), 28 and 12.
struct Fixture {
    CComputeModel model;
    ParamLabel labels[kSerialLabels];
    int32_t channels[kSerialLabels];
    Fixture() {
        model.variant.SetName("Alpha");
        model.modelId = 3;
        model.nMap = 4;
        const int32_t map[] = {2, -2, 28, 12};
        std::copy(std::begin(map), std::end(map), model.paramMap);
        std::fill(std::begin(channels), std::end(channels), -1);
        labels[1] = Label(0, "L1");
        labels[2] = Label(1, "m", "1");
        labels[61] = Label(0, "W");
        labels[28] = Label(1, "t", "2");
        labels[12] = Label(1, "r");
        channels[2] = 0;
        channels[28] = 53;
        channels[12] = 54;
    }
    SerialLabelsOf LabelsOf() const {
        return [this](const CComputeModel& m) -> const ParamLabel* { return &m == &model ? labels : nullptr; };
    }
};

TEST(FormulaTerms, NegativeSlotsMapToTheirLabels) {
    CComputeModel m;
    m.nMap = 10;
    struct Case {
        int32_t kind, slot, label;
    } cases[] = {{0, -2, 61}, {9, -1, 60}, {3, -5, 64}, {12, -2, 7}, {12, -1, 6}, {0, 5, 5}, {0, 299, 299}, {0, 300, -1},
                 {0, -300, -1}};
    for (const Case& c : cases) {
        m.kind = c.kind;
        EXPECT_EQ(SerialLabelIndex(c.slot, m), c.label) << c.kind << " " << c.slot;
    }
}

TEST(ResultExprDlg, ListEntriesKeepTheParametersNumbers) {
    Fixture f;
    std::vector<ResultListEntry> values, analogues;
    ResultListEntries(f.model, f.labels, f.channels, values, analogues);
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[0].key, "0");
    EXPECT_EQ(values[0].label.text, "LH");
    EXPECT_EQ(values[1].key, "1");
    EXPECT_EQ(values[1].label, f.labels[2]);
    EXPECT_EQ(values[2].label, f.labels[61]);  // slot -2
    EXPECT_EQ(values[4].key, "4");
    std::vector<std::string> keys;
    for (const auto& a : analogues) keys.push_back(a.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"s0", "s1", "s3", "s4"}));

    // A TDT model has no log-likelihood entries; an interval-linkage model maps -2 to nMap - 3.
    f.model.kind = 3;
    ResultListEntries(f.model, f.labels, f.channels, values, analogues);
    EXPECT_EQ(values.front().key, "1");
    EXPECT_EQ(analogues.front().key, "s1");
    f.model.kind = 12;
    ResultListEntries(f.model, f.labels, f.channels, values, analogues);
    EXPECT_EQ(values[2].label, f.labels[1]);
    // The mark of a label is not copied.
    f.model.kind = 0;
    f.labels[2].pressed = 1;
    ResultListEntries(f.model, f.labels, f.channels, values, analogues);
    EXPECT_EQ(values[1].label.pressed, 0);
}

std::vector<std::string> Texts(const std::vector<ParamLabel>& terms) {
    std::vector<std::string> t;
    for (const auto& p : terms) t.push_back((p.kind != 0 ? "G:" : "") + p.text + (p.subscript.empty() ? "" : "_" + p.subscript));
    return t;
}

TEST(FormulaTerms, TermsOfFormulaTexts) {
    Fixture f;
    const std::vector<const CComputeModel*> models = {&f.model};
    struct Case {
        const char* text;
        std::vector<std::string> terms;
    } cases[] = {
        {"2*[Alpha.3]", {"2*[Alpha. ", "G:t_2", "]", ""}},
        {"[Alpha.0]", {"[Alpha. ", "LH]", ""}},
        {"[Alpha.x]", {"[Alpha. ", "LH]", ""}},
        {"[Alpha.s0]", {"[Alpha.s ", "LH]", ""}},
        {"[Alpha.S2]", {"[Alpha.S ", "W", "]", ""}},
        {"[T] + [alpha.1]", {"", "[T]", " + [alpha. ", "G:m_1", "]", ""}},
        {"[T]", {"", "[T]"}},  // no "." after it: the rest is one plain term
        {"x + 1", {"x + 1"}},
        {"[Alpha.4]/[Alpha.1]-1", {"[Alpha. ", "G:r", "]", "/[Alpha. ", "G:m_1", "]", "-1"}},
        {"[Beta.2]", {"[Beta. ", "2", "]", ""}},   // a model that is not there (never compiled)
        {"[Alpha.9]", {"[Alpha. ", "9", "]", ""}}, // a value the model does not record
    };
    for (const Case& c : cases) EXPECT_EQ(Texts(BuildFormulaTerms(c.text, models, f.LabelsOf())), c.terms) << c.text;
}

TEST(FormulaTerms, AnyNumberOfTerms) {
    Fixture f;
    std::string text;
    for (int i = 0; i < 200; ++i) text += (i ? "+" : "") + std::string("[Alpha.1]");
    const auto terms = BuildFormulaTerms(text, {&f.model}, f.LabelsOf());
    EXPECT_EQ(terms.size(), 601u);
    EXPECT_EQ(terms[598].text, "m");
    EXPECT_EQ(terms.back().text, "");
}

std::vector<std::string> TextOuts(const CRecordingDC& dc) { return dc.OpStrings({"TextOut"}); }

TEST(ParamLabelDraw, HeaderItem) {
    // The recording context measures each character as the font's width and a line as its
    // height: "LH" in "Courier New" 20 x 8 is 16 x 20.
    CRecordingDC dc;
    DrawParamHeaderItem(dc, {10, 0, 110, 20}, Label(0, "LH"));
    EXPECT_EQ(TextOuts(dc), (std::vector<std::string>{"TextOut(52,0,\"LH\")"}));

    // A Greek symbol (18 x 8 per byte of its text), then its tag (raised) and its index
    // (lowered) beside each other: "Courier New" 15 x 5 is 5 a character, so the index
    // starts where the tag ends and the two never overlap in a header 20 high.
    dc.Clear();
    const std::string sigma = SymbolFontText("s");
    const int cx = 8 * static_cast<int>(sigma.size());
    DrawParamHeaderItem(dc, {0, 0, 100, 20}, Label(963, "s", "1", "2"));
    const int x = (100 - cx) / 2;
    EXPECT_EQ(TextOuts(dc),
              (std::vector<std::string>{"TextOut(" + std::to_string(x) + ",-2,\"" + sigma + "\")",
                                        "TextOut(" + std::to_string(x + cx) + ",-3,\"2\")",
                                        "TextOut(" + std::to_string(x + cx + 5) + ",7,\"1\")"}));

    // A marked label is red; a label as wide as its item is not drawn at all.
    dc.Clear();
    ParamLabel marked = Label(0, "LH");
    marked.pressed = 1;
    DrawParamHeaderItem(dc, {0, 0, 100, 20}, marked);
    const auto ops = dc.OpStrings({"SetTextColor"});
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front(), "SetTextColor(" + std::to_string(static_cast<int>(RGB(255, 0, 0))) + ")");
    dc.Clear();
    DrawParamHeaderItem(dc, {0, 0, 16, 20}, Label(0, "LH"));
    EXPECT_TRUE(TextOuts(dc).empty());
    // A taller symbol than the item starts one pixel below its top.
    dc.Clear();
    DrawParamHeaderItem(dc, {0, 5, 100, 15}, Label(0, "LH"));
    EXPECT_EQ(TextOuts(dc), (std::vector<std::string>{"TextOut(42,6,\"LH\")"}));
}

TEST(ParamLabelDraw, ListItemIsAlwaysDrawn) {
    // Key box: "555" in "Courier New" 18 (9 per character) = 27 wide.
    CRecordingDC dc;
    DrawParamListItem(dc, {0, 0, 30, 18}, "s3", Label(0, "LH"), false);
    EXPECT_EQ(TextOuts(dc), (std::vector<std::string>{"TextOut(31,1,\"LH\")", "TextOut(4,0,\"s3\")"}));
    const auto frames = dc.OpStrings({"DrawFrameControl", "FrameRect"});
    EXPECT_EQ(frames, (std::vector<std::string>{"FrameRect(27,0,30,18," + std::to_string(static_cast<int>(RGB(255, 255, 255))) + ")",
                                                "DrawFrameControl(0,0,27,18,4,16)"}));
    // Selected with the focus: pushed key, grey frame; the mark is ignored.
    dc.Clear();
    ParamLabel marked = Label(0, "LH");
    marked.pressed = 1;
    DrawParamListItem(dc, {0, 0, 200, 18}, "1", marked, true);
    EXPECT_EQ(dc.OpStrings({"DrawFrameControl"}), (std::vector<std::string>{"DrawFrameControl(0,0,27,18,4,528)"}));
    EXPECT_TRUE(dc.OpStrings({"SetTextColor"}).empty());
}

}  // namespace
