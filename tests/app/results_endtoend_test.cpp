// Results tables end to end on the bundled example: a segregation run saved as a variant and
// its table opened from the navigator; Error Function re-running it with standard errors and
// saving a second variant; the first variant re-opened in a segregation window; the second's
// error correlations.
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>
#include <cstdlib>

#include "app/strviev.h"
#include "archive/formatnumber.h"
#include "archive/opentextfiles.h"
#include "framework/core/symbolfont.h"
#include "framework/core/text.h"
#include "res/resource.h"
#include "results/archtables.h"
#include "results/savetable.h"
#include "results/ui/childtable.h"
#include "segr_fixture.h"
#include "tests/common/modal_steps.h"
#include "tests/common/xlsx_parts.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
using orv::segr_ids::kRun;
using orv::segr_ids::kSave;

class ResultsEndToEnd : public SegrTest {
protected:
    // Save in Table: the first Save proposes a table (or takes the listed one), the second
    // stores the variant.
    void Save(orv::CSegrModelDlg* dlg) {
        auto steps = std::make_unique<orv_test::ModalSteps>(std::vector<orv_test::ModalStep>{
            {"142", [&](QWidget* box) {
                 auto* save = box->findChild<QPushButton*>(QString::number(orv::savetable_ids::kSave));
                 ASSERT_NE(save, nullptr);
                 save->click();
                 if (box->isVisible()) save->click();
             }}});
        dlg->SendCommand(kSave);
        Pump();
    }
    // A sheet cell as the window's text makes it: a text that reads as a number is that
    // number, any other text that text.
    static void ExpectSheetCell(const orv_test::XlsxParts& x, const std::string& ref, const std::string& shown) {
        char* end = nullptr;
        const double number = std::strtod(shown.c_str(), &end);
        const bool numeric = !shown.empty() && end != shown.c_str() && std::string(end).find_first_not_of(' ') == std::string::npos;
        const std::string cell = orv_test::XlsxParts::Cell(x.Sheet(1), ref);
        if (numeric) {
            EXPECT_EQ(orv_test::XlsxParts::Attr(cell, "t"), "") << ref << " '" << shown << "'";
            EXPECT_EQ(std::strtod(orv_test::XlsxParts::Value(cell).c_str(), nullptr), number) << ref;
        } else {
            EXPECT_EQ(x.Text(1, ref), shown) << ref;
        }
    }
    static size_t CountTables(orv::CVesku1Doc* doc) {
        size_t n = 0;
        for (orv::CSampleChildWindow* c : doc->childWindows) n += dynamic_cast<orv::CChildTable*>(c) != nullptr ? 1 : 0;
        return n;
    }
};

TEST_F(ResultsEndToEnd, SaveOpenErrorFunctionRerunAndCorrelations) {
    // Save in Table's backup goes beside the copy of the example.
    const std::string path = orv_test::ExampleCopy("example.smp");
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    orv::CChildButton* first = Launch(*ViewOf(doc), doc);
    ASSERT_NE(first, nullptr);
    first->Dialog()->SendCommand(kRun);
    ASSERT_TRUE(WaitForEnd());
    Pump();
    Save(first->Dialog());
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    orv::Arch_tables& table = *orv::TableAt(*doc, 0);
    ASSERT_EQ(table.m_variants.size(), 1u);
    const orv::Arch_column& saved = *table.m_variants[0];
    EXPECT_EQ(saved.GetStdErrorCount(), 0);

    // The table from the navigator: its cells show the saved values.
    orv::CChildTable* w = OpenTable(doc);
    ASSERT_NE(w, nullptr);
    const orv::CTableGrid& g = w->Grid();
    ASSERT_EQ(g.columns.size(), 1u);
    int checked = 0;
    for (const orv::GridCell& cell : g.columns[0].cells) {
        if (saved.m_shown1[static_cast<size_t>(cell.row)] != 1) continue;
        EXPECT_EQ(cell.text, orv::FormatNumber(saved.GetValue(cell.row))) << "slot " << cell.row;
        ++checked;
    }
    EXPECT_GT(checked, 3);
    EXPECT_EQ(g.columns[0].logLikelihood, orv::FormatNumber(saved.GetLogLikelihood()));

    // Tools/Export to Excel: one workbook handed to the spreadsheet opener, whose cells read
    // (by hand, from the file) what the window shows.
    {
        std::vector<std::vector<std::string>> opened;
        orv::TextFilesOpener previous = orv::SetTextFilesOpener([&](const std::vector<std::string>& paths) {
            opened.push_back(paths);
            return true;
        });
        w->OnCmdMsg(orv::res::ID_EXPORT_TO_EXCEL, orv::CN_COMMAND, nullptr, nullptr);
        orv::SetTextFilesOpener(previous);
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_EQ(opened[0].size(), 1u);
        orv_test::XlsxParts x(opened[0][0]);
        ASSERT_TRUE(x.ok);
        EXPECT_EQ(x.SheetNames(), (std::vector<std::string>{doc->GetTitle().substr(0, 15)}));
        EXPECT_EQ(x.Text(1, "A1"), orv::DisplayText(w->m_strTitle));
        EXPECT_EQ(x.Text(1, "B2"), saved.GetName());
        const std::vector<int> rows = g.ShownRowList();
        for (size_t k = 0; k < rows.size(); ++k) {
            const std::string at = std::to_string(k + 3);
            const orv::RowLabel& l = g.labels[static_cast<size_t>(rows[k])];
            EXPECT_EQ(x.Text(1, "A" + at), "    " + (l.greek ? orv::SymbolFontText(l.symbol) : l.symbol) + l.superscript +
                                               l.subscript);
            const orv::GridCell& cell = g.columns[0].cells[k];
            const std::string shown = cell.drawn && cell.text != " " ? orv::DisplayText(cell.mark + cell.text) : "";
            ExpectSheetCell(x, "B" + at, shown);
        }
        const std::string lh = std::to_string(rows.size() + 3);
        EXPECT_EQ(x.Text(1, "A" + lh), "LH");
        ExpectSheetCell(x, "B" + lh, g.columns[0].logLikelihood);
    }

    // Tools/Error Function: the model again, run at once with standard errors; Save adds them.
    w->SelectColumn(0);
    m_boxes->Clear();
    w->OnCmdMsg(orv::res::ID_ERROR_FUNCTION, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    orv::CChildButton* errors = Newest(doc);
    ASSERT_NE(errors, nullptr);
    ASSERT_NE(errors, first);
    EXPECT_EQ(CountTables(doc), 0u);  // the table window closed
    ASSERT_TRUE(WaitForEnd());
    Pump();
    Save(errors->Dialog());
    ASSERT_EQ(table.m_variants.size(), 2u);
    const orv::Arch_column& second = *table.m_variants[1];
    EXPECT_EQ(second.GetStdErrorCount(), 30);
    EXPECT_TRUE(orv::HasStandardErrors(second));

    // Analysis/Segregation/Conventional on the first variant: a window with its values.
    w = OpenTable(doc);
    ASSERT_NE(w, nullptr);
    w->SelectColumn(0);
    w->OnCmdMsg(orv::res::ID_SEGREGATION_CONVENTIONAL, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    orv::CChildButton* again = Newest(doc);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again, errors);
    EXPECT_EQ(CountTables(doc), 0u);
    const orv::CParamTableDlg* panel = again->Dialog()->Panel();
    ASSERT_NE(panel, nullptr);
    int rows = 0;
    for (int r = 0; r < 49; ++r) {
        if (saved.m_rows[static_cast<size_t>(r)].position < 0) continue;
        EXPECT_EQ(panel->m_rows[static_cast<size_t>(r)].value, saved.m_rows[static_cast<size_t>(r)].value) << r;
        ++rows;
    }
    EXPECT_GT(rows, 3);

    // Errors Corelation on the second: 1 on the diagonal of every estimated parameter, every
    // correlation within -1 and 1.
    w = OpenTable(doc);
    ASSERT_NE(w, nullptr);
    w->SelectColumn(1);
    w->OnCmdMsg(orv::res::ID_ERRORS_CORELATION, orv::CN_COMMAND, nullptr, nullptr);
    Pump();
    orv::CErrCorel* e = nullptr;
    for (orv::CSampleChildWindow* c : doc->childWindows)
        if (auto* x = dynamic_cast<orv::CErrCorel*>(c)) e = x;
    ASSERT_NE(e, nullptr);
    const orv::CErrCorelGrid& m = e->Matrix();
    ASSERT_FALSE(m.matrix.empty());
    int diagonal = 0;
    for (size_t i = 0; i < m.matrix.size(); ++i) {
        const int slot = m.matrix[i].row;
        if (second.GetEstimateFlag(slot) > 0 && second.GetEstimate(slot) > 0.0) {
            EXPECT_EQ(m.matrix[i].cells[i], " 1 ") << "slot " << slot;
            ++diagonal;
        }
        for (const std::string& cell : m.matrix[i].cells) {
            if (cell.empty()) continue;
            EXPECT_LE(std::fabs(std::strtod(cell.c_str(), nullptr)), 1.0 + 1e-9) << cell;
        }
    }
    EXPECT_GT(diagonal, 2);
}

}  // namespace
