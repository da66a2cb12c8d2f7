// Tables and variants for the results-table grids: a sample with traits, a table of a type,
// variants whose parameter rows, values, links, flags and errors a test sets, and a text
// measure of fixed character width (7 pixels a character, 14 high).
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <memory>
#include <string>

#include "results/archtables.h"
#include "results/tablegrid.h"
#include "tests/sample/smp_fixture.h"

namespace orv {
// Readable labels in failure messages.
inline void PrintTo(const RowLabel& l, std::ostream* os) {
    *os << (l.greek != 0 ? "greek " : "latin ") << '"' << l.symbol << "\"_\"" << l.subscript << "\"^\"" << l.superscript << '"';
}
}  // namespace orv

namespace orv::gridtest {

inline CSize FixedMeasure(const std::string& text) { return {static_cast<int>(text.size()) * 7, 14}; }

class GridTest : public ::testing::Test {
protected:
    void SetUp() override { smptest::MakeTraitSample(doc); }  // Age 1, Height 2, Colour 3, D1S1 4, Plain 5

    Arch_tables& AddTable(int32_t type, const std::string& covariate = "Age", int32_t secondKey = 0) {
        auto t = std::make_unique<Arch_tables>();
        t->SetDocument(&doc);
        t->SetName("T1");
        t->SetTraitName("Height");
        t->SetCovariateText(covariate);
        t->m_nSecondKey = secondKey;
        t->m_nType = type;
        return *AppendTable(doc, std::move(t));
    }
    // A variant of the analysis code with the parameter rows given in the model.
    static Arch_column& AddVariant(Arch_tables& t, const std::string& name, int32_t code,
                                   std::initializer_list<int> rowsInModel) {
        t.m_variants.push_back(std::make_unique<Arch_column>());
        Arch_column& v = *t.m_variants.back();
        v.SetName(name);
        v.m_settings[8] = code;
        v.m_links.fill(-1);
        v.m_estimate.fill(1);
        for (int r : rowsInModel) v.m_rows[static_cast<size_t>(r)].position = 0;
        v.m_fLogLikelihood = -12.5f;
        return v;
    }
    // Gives the variant N standard errors (all `error`) and correlations (k + 1) / 1000 at index k.
    static void SetErrors(Arch_column& v, int32_t n, double error) {
        v.m_nStdErrors = n;
        v.m_stdErrors.assign(static_cast<size_t>(n), error);
        v.m_correlations.resize(static_cast<size_t>(n * (n + 1) / 2));
        for (size_t k = 0; k < v.m_correlations.size(); ++k) v.m_correlations[k] = static_cast<double>(k + 1) / 1000.0;
    }
    static const GridCell* CellAt(const GridColumn& c, int row) {
        for (const GridCell& cell : c.cells)
            if (cell.row == row) return &cell;
        return nullptr;
    }

    CVesku1Doc doc;
};

}  // namespace orv::gridtest
