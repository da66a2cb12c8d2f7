// A sample window on the trait sample of the sample tests (two single individuals, then
// pedigree "A" in rows 2 to 9 and the trio "B" in rows 10 to 12; the traits Age, Height,
// Colour, D1S1 and Plain in columns 7 to 11), with the column widths set to known values
// so that positions can be worked out by hand.
#pragma once
#include <QScrollBar>
#include <deque>

#include "app/celleditdlg.h"
#include "app/sampleheader.h"
#include "app_fixture.h"
#include "sample/import_session.h"
#include "tests/sample/smp_fixture.h"

namespace orv_apptest {

class SheetTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(Start());
    }
    // Column 0 is 25 pixels wide, column 1 75, every other column 50.
    orv::CVesku1View* OpenTraitSample() {
        orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& doc) { orv::smptest::MakeTraitSample(doc); });
        if (view == nullptr) return nullptr;
        std::fill(view->m_nColWidth.begin(), view->m_nColWidth.end(), 50);
        view->m_nColWidth[0] = 25;
        view->m_nColWidth[1] = 75;
        view->OnUpdate(nullptr, 0, nullptr);
        return view;
    }
    orv::CVesku1View* OpenImport(const std::vector<std::string>& lines, int32_t columns) {
        orv::CImportSession& import = m_imports.emplace_back();
        return OpenSample([&](orv::CVesku1Doc& doc) {
            import.lines = lines;
            import.parser.CountFields(import.lines[0]);
            import.columnCount = columns;
            doc.m_pImport = &import;
        });
    }
    // A point inside the cell of a row and a shown column.
    static orv::CPoint Cell(const orv::CVesku1View* v, int column, int row) {
        return {v->ColumnLeft(column) + 3, v->m_nRowsTop + row * v->m_nRowHeight + 2};
    }
    std::deque<orv::CImportSession> m_imports;
};

}  // namespace orv_apptest
