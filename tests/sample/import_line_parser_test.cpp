// The import-line parser: tab-delimited and fixed-width layouts, taking fields, and the
// content kinds of fields. Expected fields and widths are worked out by hand from the
// lines' characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample/import_fields.h"
#include "sample/mystraction.h"

namespace {

using orv::MyStrAction;

std::vector<std::string> Fields(const MyStrAction& p, const std::string& line, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(p.GetField(line, i));
    return out;
}

TEST(ImportLineParser, TabDelimitedFields) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"A\tB\t\tC", {"A", "B", "", "C"}},
        // Inner fields are trimmed; the first and the last are taken as they stand.
        {"  x \t y \t z  ", {"  x ", "y", " z  "}},
        {" a\t\r b \n\t\v\f", {" a", "b", "\v\f"}},
        {"\t", {"", ""}},
        {"1\t2 3\t", {"1", "2 3", ""}},
    };
    for (const Case& c : cases) {
        MyStrAction p;
        const int n = p.CountFields(c.line);
        EXPECT_EQ(p.mode, 1);
        ASSERT_EQ(n, int(c.fields.size())) << c.line;
        EXPECT_EQ(Fields(p, c.line, n), c.fields);
        for (int i = 0; i < n; ++i) EXPECT_EQ(p.widths[i], -1);
        EXPECT_EQ(p.GetField(c.line, n), "");  // past the last field
        EXPECT_EQ(p.GetField(c.line, n + 5), "");
    }
    // Later lines of the file are cut the same way, whatever their number of tabs.
    MyStrAction p;
    p.CountFields("a\tb\tc");
    EXPECT_EQ(Fields(p, "1\t 22 \t3\t4", 4), (std::vector<std::string>{"1", "22", "3", "4"}));
    EXPECT_EQ(Fields(p, "only", 2), (std::vector<std::string>{"only", ""}));
}

TEST(ImportLineParser, FixedWidthLayout) {
    struct Case {
        std::string line;
        std::vector<int> widths;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"  12  345 ab", {4, 5, 4}, {"  12", "  345", " ab"}},
        {"ab cd  ", {2, 3, 3}, {"ab", " cd", "  "}},  // trailing spaces: one blank field
        {"", {1}, {""}},
        {"   ", {4}, {"   "}},
        {"x", {2}, {"x"}},
        {"1\t2", {-1, -1}, {"1", "2"}},  // not fixed-width at all
        {"a\vb c", {3, 3}, {"a\vb", " c"}},  // only the space separates
    };
    for (const Case& c : cases) {
        MyStrAction p;
        const int n = p.CountFields(c.line);
        ASSERT_EQ(n, int(c.widths.size())) << '"' << c.line << '"';
        for (int i = 0; i < n; ++i) EXPECT_EQ(p.widths[i], c.widths[i]) << '"' << c.line << "\" field " << i;
        EXPECT_EQ(Fields(p, c.line, n), c.fields);
        EXPECT_EQ(p.GetField(c.line, n), "");
        if (c.line.find('\t') == std::string::npos) {
            EXPECT_EQ(p.mode, 0);
            int total = 0;
            for (int i = 0; i < n; ++i) total += p.widths[i];
            EXPECT_EQ(total, int(c.line.size()) + 1);
        }
    }
}

TEST(ImportLineParser, FixedWidthLayoutAppliesToOtherLines) {
    MyStrAction p;
    p.CountFields("  12  345 ab");  // widths 4, 5, 4
    EXPECT_EQ(Fields(p, "1234567890123456", 4), (std::vector<std::string>{"1234", "56789", "0123", ""}));
    EXPECT_EQ(Fields(p, "  7", 3), (std::vector<std::string>{"  7", "", ""}));
    // Widths set from outside (the layout dialog) take over.
    p.widths[0] = 2;
    p.widths[1] = 3;
    p.widths[2] = 20;
    EXPECT_EQ(Fields(p, "ab123rest of line", 3), (std::vector<std::string>{"ab", "123", "rest of line"}));
    p.widths[1] = -4;  // a nonsensical width yields nothing rather than a wild cut
    EXPECT_EQ(p.GetField("ab123rest", 1), "");
}

TEST(ImportLineParser, FieldKinds) {
    struct Case {
        std::string field;
        int kind;
    };
    const Case cases[] = {
        {"12", 1}, {"-5", 1}, {"+", 1}, {"-", 1}, {"  007 ", 1},
        {"3.5", 2}, {".5", 2}, {"1e-3", 2}, {"1E5", 2}, {"1-2", 2}, {"-.5e+2", 2},
        {"12a", 3}, {"E5", 3}, {"/", 3}, {"12 34", 3}, {"abc", 3}, {"1.5 x", 3}, {"\xe9t\xe9", 3},
        {"A/B", 4}, {"1/2", 4}, {"//", 4}, {"1 / 2", 4}, {"12/ab c", 4}, {"a b/c", 4},
        {"", 0}, {"    ", 0},
    };
    for (const Case& c : cases) {
        // As the middle field of a tab-delimited line (trimmed by the cut) and as the
        // whole of a line.
        MyStrAction p;
        const std::string tabbed = "x\t" + c.field + "\ty";
        p.CountFields(tabbed);
        EXPECT_EQ(p.GetFieldKind(tabbed, 1), c.kind) << '"' << c.field << '"';
        const std::string last = "x\t" + c.field;
        p.CountFields(last);
        EXPECT_EQ(p.GetFieldKind(last, 1), c.kind) << '"' << c.field << '"';
    }
}

TEST(ImportLineParser, ClassifyLineStoresKinds) {
    MyStrAction p;
    const std::string line = "12\t-5\t3.5\t1e-3\t12a\tA/B\t1 / 2\t";
    EXPECT_EQ(p.ClassifyLine(line), 8);
    const int expected[] = {1, 1, 2, 2, 3, 4, 4, 0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.kinds[i], expected[i]) << i;
    // A shorter line afterwards leaves no stale kinds behind.
    EXPECT_EQ(p.ClassifyLine("  12 ab  "), 3);
    EXPECT_EQ(p.kinds[0], 1);
    EXPECT_EQ(p.kinds[1], 3);
    EXPECT_EQ(p.kinds[2], 0);
    EXPECT_EQ(p.kinds[3], 0);
}

// Lines of outside files can hold any number of fields; the parser keeps 200.
TEST(ImportLineParser, ExcessFieldsAreIgnoredNotOverflowed) {
    std::string tabbed, fixed;
    for (int i = 0; i < 250; ++i) {
        tabbed += (i ? "\t" : "") + std::to_string(i);
        fixed += " " + std::to_string(i);
    }
    MyStrAction p;
    EXPECT_EQ(p.ClassifyLine(tabbed), MyStrAction::kMaxFields);
    EXPECT_TRUE(p.HasExcessFields());
    EXPECT_EQ(p.GetField(tabbed, 199), "199");
    EXPECT_EQ(p.GetField(tabbed, 200), "");
    EXPECT_EQ(p.GetField(tabbed, 1000), "");
    EXPECT_EQ(p.kinds[199], 1);

    EXPECT_EQ(p.ClassifyLine(fixed), MyStrAction::kMaxFields);
    EXPECT_TRUE(p.HasExcessFields());
    EXPECT_EQ(p.GetField(fixed, 0), " 0");
    EXPECT_EQ(p.GetField(fixed, 199), " 199");
    EXPECT_EQ(p.GetField(fixed, 200), "");
    EXPECT_EQ(p.GetField(fixed, -1), "");

    EXPECT_EQ(p.CountFields("a b"), 2);
    EXPECT_FALSE(p.HasExcessFields());
    // Exactly 200 fields is not an excess.
    std::string full;
    for (int i = 0; i < 200; ++i) full += (i ? "\t" : "") + std::string("v");
    EXPECT_EQ(p.CountFields(full), 200);
    EXPECT_FALSE(p.HasExcessFields());
}

// A field of a number column is read whole: a number, no number, or a number the column
// cannot hold. Values worked out by hand.
TEST(ImportLineParser, NumberFieldsAreReadWhole) {
    using enum orv::FieldNumber;
    const struct {
        const char* field;
        orv::FieldNumber asInteger;
        int32_t integer;
        orv::FieldNumber asReal;
        float real;
    } cases[] = {
        {"12", kNumber, 12, kNumber, 12.0f},
        {" +7 ", kNumber, 7, kNumber, 7.0f},
        {"1.5", kNotWhole, 0, kNumber, 1.5f},
        {"-1.5", kNotWhole, 0, kNumber, -1.5f},
        {".5", kNotWhole, 0, kNumber, 0.5f},
        {"1e3", kNumber, 1000, kNumber, 1000.0f},
        {"1.0", kNumber, 1, kNumber, 1.0f},
        {"-2.5E-1", kNotWhole, 0, kNumber, -0.25f},
        {"99999998", kNumber, 99999998, kOutOfRange, 0.0f},
        {"2147483647", kOutOfRange, 0, kOutOfRange, 0.0f},
        {"-2147483647", kNumber, -2147483647, kNumber, -2147483647.0f},
        {"-2147483648", kOutOfRange, 0, kNumber, -2147483648.0f},
        {"1e39", kOutOfRange, 0, kOutOfRange, 0.0f},
        {"1e400", kOutOfRange, 0, kOutOfRange, 0.0f},
        {"-1e400", kOutOfRange, 0, kOutOfRange, 0.0f},
        // A fraction too small for a double is still a fraction: no whole number (it is not 0).
        {"1e-400", kNotWhole, 0, kNumber, 0.0f},
        {"abc", kNoNumber, 0, kNoNumber, 0.0f},
        {"12abc", kNoNumber, 0, kNoNumber, 0.0f},
        {"1,5", kNoNumber, 0, kNoNumber, 0.0f},
        {"-", kNoNumber, 0, kNoNumber, 0.0f},
        {".", kNoNumber, 0, kNoNumber, 0.0f},
        {"1e", kNoNumber, 0, kNoNumber, 0.0f},
        {"1-2", kNoNumber, 0, kNoNumber, 0.0f},
        {"1 2", kNoNumber, 0, kNoNumber, 0.0f},
        {"inf", kNoNumber, 0, kNoNumber, 0.0f},
        {"nan", kNoNumber, 0, kNoNumber, 0.0f},
        {"0x10", kNoNumber, 0, kNoNumber, 0.0f},
        {"", kNoNumber, 0, kNoNumber, 0.0f},
    };
    for (const auto& c : cases) {
        int32_t i = -99;
        float r = -99.0f;
        EXPECT_EQ(orv::ReadIntegerField(c.field, i), c.asInteger) << c.field;
        EXPECT_EQ(orv::ReadRealField(c.field, r), c.asReal) << c.field;
        if (c.asInteger == kNumber) EXPECT_EQ(i, c.integer) << c.field;
        if (c.asReal == kNumber) EXPECT_EQ(r, c.real) << c.field;
    }
}

}  // namespace
