// Tables of formulas with their expected type and, row by row, their expected values.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/msgbox.h"
#include "traits/mathform.h"

namespace orv::traittest {

// One expected row: missing, a number (integer or real type) or a text (string type).
struct Val {
    bool missing = false;
    double num = 0.0;
    const char* text = nullptr;
};
inline const Val M{true, 0.0, nullptr};
inline Val N(double v) { return Val{false, v, nullptr}; }
inline Val T(const char* s) { return Val{false, 0.0, s}; }

struct FormulaCase {
    const char* formula;
    int32_t type;            // kMathInt, kMathReal, kMathString
    std::vector<Val> rows;   // one value for every row, or a single value for all rows
};

// Compiles the formula over doc and checks its type and rows; no message may appear.
inline void ExpectFormula(CVesku1Doc& doc, const FormulaCase& c, int32_t rows) {
    SCOPED_TRACE(c.formula);
    MessageBoxRecorder boxes;
    CMathForm form(c.formula);
    form.SetDocument(&doc);
    ASSERT_TRUE(form.Compile());
    EXPECT_TRUE(boxes.Texts().empty());
    CMathNode* root = form.GetRoot();
    ASSERT_EQ(root->GetType(), c.type);
    for (int32_t r = 0; r < rows; ++r) {
        const Val& v = c.rows.size() == 1 ? c.rows[0] : c.rows.at(static_cast<size_t>(r));
        SCOPED_TRACE("row " + std::to_string(r));
        ASSERT_EQ(root->IsMissing(r), v.missing ? 1 : 0);
        if (v.missing) continue;
        switch (c.type) {
            case kMathInt:
                EXPECT_EQ(root->GetInt(r), static_cast<int32_t>(v.num));
                EXPECT_EQ(root->GetDouble(r), v.num);
                break;
            case kMathReal: EXPECT_DOUBLE_EQ(root->GetDouble(r), v.num); break;
            default: EXPECT_EQ(root->GetString(r), v.text); break;
        }
    }
}

// Compiles text and returns the message texts; *built tells whether a tree came out.
inline std::vector<std::string> CompileMessages(CVesku1Doc* doc, const std::string& text, bool* built = nullptr) {
    MessageBoxRecorder boxes;
    CMathForm form(text);
    form.SetDocument(doc);
    const bool ok = form.Compile();
    if (built != nullptr) *built = ok;
    EXPECT_EQ(ok, form.GetRoot() != nullptr);
    for (const RecordedBox& b : boxes.Boxes()) {
        EXPECT_EQ(b.caption, kAppTitle) << b.text;
        EXPECT_EQ(b.flags, static_cast<unsigned>(MB_OK)) << b.text;
    }
    return boxes.Texts();
}

}  // namespace orv::traittest
