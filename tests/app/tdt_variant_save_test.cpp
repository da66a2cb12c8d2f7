// A TDT result saved into a results table on the bundled example: Save (its button, through
// Save in Table) and Auto keep the tests' results of the four levels in the variant; the
// table opened from the navigator shows the "Free Levels" results the window showed, with
// the labels of the rows the window listed, and Export to Excel writes them as numbers.
#include <QDir>
#include <algorithm>
#include <QFile>
#include <QPushButton>
#include <cstdlib>

#include "app/strviev.h"
#include "archive/formatnumber.h"
#include "archive/opentextfiles.h"
#include "framework/core/missing.h"
#include "models/ui/marsegchild.h"
#include "models/ui/tdtmodeldlg.h"
#include "optim/ui/paramtabledlg.h"
#include "res/resource.h"
#include "results/archtables.h"
#include "results/savetable.h"
#include "results/ui/childtable.h"
#include "segr_fixture.h"
#include "framework/ui/modalrunner.h"
#include "results/ui/savetabledlg.h"
#include "tests/common/xlsx_parts.h"

namespace {

using namespace orv_apptest;
using orv::segr_ids::kRun;
using orv::segr_ids::kSave;

// What the window showed of one result row: its number and the four levels.
struct ShownResult {
    int row = 0;
    double level[4] = {0, 0, 0, 0};
};

class TdtVariantSave : public SegrTest {
protected:
    void TearDown() override {
        orv::ClearModalRunners();
        SegrTest::TearDown();
    }
    static bool Enabled(orv::CCmdTarget& t, uint32_t id) {
        orv::CCmdUI ui(id);
        t.OnCmdMsg(id, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.m_bEnabled;
    }
    static QPushButton* Button(orv::CTdtModelDlg* dlg, int id) {
        return dlg->findChild<QPushButton*>(QString::number(id));
    }
    orv::CTdtModelDlg* OpenTdt(orv::CVesku1Doc* doc) {
        orv::CVesku1View* view = ViewOf(doc);
        if (view == nullptr || !Enabled(*view, orv::res::ID_TDT)) return nullptr;
        view->OnCmdMsg(orv::res::ID_TDT, orv::CN_COMMAND, nullptr, nullptr);
        Pump();
        auto* w = doc->childWindows.empty() ? nullptr : dynamic_cast<orv::CMarSegChild*>(doc->childWindows.back());
        return w != nullptr ? dynamic_cast<orv::CTdtModelDlg*>(w->Dialog()) : nullptr;
    }
    // The result rows the panel lists, in the panel's order (its lines from the top), with
    // what its four columns hold.
    static std::vector<ShownResult> Shown(const orv::CTdtModelDlg* dlg) {
        std::vector<std::pair<int32_t, ShownResult>> lines;
        for (int r = 50; r <= 70; ++r) {
            const orv::ParamRow& row = dlg->Panel()->m_rows[static_cast<size_t>(r)];
            if (row.position < 0) continue;
            lines.push_back({row.position, {r, {row.value, row.step, row.upper, row.lower}}});
        }
        std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<ShownResult> out;
        for (const auto& l : lines) out.push_back(l.second);
        return out;
    }
    // The value a sheet cell holds: a number cell's value, or NaN for text or nothing.
    static double NumberIn(const orv_test::XlsxParts& x, const std::string& ref) {
        const std::string c = orv_test::XlsxParts::Cell(x.Sheet(1), ref);
        if (c.empty() || !orv_test::XlsxParts::Attr(c, "t").empty()) return std::nan("");
        return std::strtod(orv_test::XlsxParts::Value(c).c_str(), nullptr);
    }
};

TEST_F(TdtVariantSave, SaveKeepsTheFourLevelsAndTheTableAndWorkbookShowThem) {
    // Save in Table's backup goes beside the copy of the example.
    const std::string path = ExamplePath();
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(m_app->OpenDocumentFile(path));
    ASSERT_NE(doc, nullptr);
    orv::CTdtModelDlg* dlg = OpenTdt(doc);
    ASSERT_NE(dlg, nullptr);
    const std::vector<ShownResult> shown = Shown(dlg);
    ASSERT_GE(shown.size(), 15u);
    // The example's first marker and trait give counts, means and P-values at every level.
    int present = 0;
    for (const ShownResult& s : shown)
        for (double v : s.level) present += orv::IsMissing(v) ? 0 : 1;
    EXPECT_GT(present, 40);

    QPushButton* save = Button(dlg, kSave);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->isEnabled());
    // Save in Table, as the user plays it: the empty box proposes a table, Save again keeps
    // the variant there.
    int saveDialogs = 0;
    orv::SetModalRunner<orv::CSaveTableDlg>([&](orv::CSaveTableDlg& box) {
        ++saveDialogs;
        orv::CSaveTable& logic = box.Logic();
        logic.OnInitDialog();
        logic.OnSave();
        logic.OnSave();
        return logic.m_bClosed ? orv::IDOK : orv::IDCANCEL;
    });
    save->click();
    Pump();
    EXPECT_EQ(saveDialogs, 1);
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    orv::Arch_tables& table = *orv::TableAt(*doc, 0);
    EXPECT_EQ(table.m_nType, 3);
    ASSERT_EQ(table.m_variants.size(), 1u);
    const orv::Arch_column& v = *table.m_variants[0];
    // Every listed result, at every level, is in the variant; the unlisted ones are not.
    for (int k = 0; k < orv::kSlots60; ++k) {
        const auto it = std::find_if(shown.begin(), shown.end(), [k](const ShownResult& s) { return s.row == 50 + k; });
        const size_t i = static_cast<size_t>(k);
        if (it == shown.end()) {
            EXPECT_NE(v.m_flags60[i], 1) << "slot " << k;
            continue;
        }
        EXPECT_EQ(v.m_flags60[i], 1) << "slot " << k;
        EXPECT_EQ(v.m_values60[i], it->level[0]) << "slot " << k;
        EXPECT_EQ(v.m_steps60[i], it->level[1]) << "slot " << k;
        EXPECT_EQ(v.m_upper60[i], it->level[2]) << "slot " << k;
        EXPECT_EQ(v.m_lower60[i], it->level[3]) << "slot " << k;
    }

    // The table from the navigator: below A1, A2 and Samp one row per listed result in the
    // window's order (t-Test Q1 after the variances, chi-square Q2 before t-Test Q3), its
    // label the window's symbol, its cell the "Free Levels" value as the window formats it.
    orv::CChildTable* w = OpenTable(doc);
    ASSERT_NE(w, nullptr);
    const orv::CTableGrid& g = w->Grid();
    const std::vector<int> rows = g.ShownRowList();
    ASSERT_EQ(rows.size(), 3 + shown.size());
    ASSERT_EQ(g.columns.size(), 1u);
    const std::vector<orv::GridCell>& cells = g.columns[0].cells;
    ASSERT_EQ(cells.size(), rows.size());
    for (size_t k = 0; k < shown.size(); ++k) {
        const int slot = shown[k].row - 50;
        const orv::GridCell& cell = cells[3 + k];
        EXPECT_EQ(cell.row, rows[3 + k]);
        EXPECT_EQ(orv::SlotOfRow60(3, cell.row - g.offset60), slot) << "row " << shown[k].row;
        EXPECT_EQ(cell.text, orv::FormatNumber(shown[k].level[0])) << "row " << shown[k].row;
        EXPECT_EQ(cell.mark, "") << "row " << shown[k].row;  // results, not fixed parameters
        const orv::ParamRow& p = dlg->Panel()->m_rows[static_cast<size_t>(shown[k].row)];
        const orv::RowLabel& l = g.labels[static_cast<size_t>(cell.row)];
        // The table's own labels: the same letter as the panel's (the table spells out
        // "t-Test", "Z-Test", "F-Test" and "OT_Parent").
        EXPECT_EQ(l.symbol.substr(0, 1), p.symbol.text.substr(0, 1)) << "row " << shown[k].row;
        EXPECT_EQ(l.subscript.substr(0, 1), p.symbol.subscript.substr(0, 1)) << "row " << shown[k].row;
        EXPECT_EQ(l.superscript, p.symbol.superscript) << "row " << shown[k].row;
    }

    w->showNormal();
    w->resize(700, 760);
    Pump();
    EXPECT_TRUE(w->grab().save(QDir(ORV_TEST_ARTIFACT_DIR).filePath("tdt_table.png")));

    // Tools/Export to Excel: the same values, as numbers; a missing one an empty cell.
    std::vector<std::string> opened;
    orv::TextFilesOpener previous = orv::SetTextFilesOpener([&](const std::vector<std::string>& paths) {
        opened = paths;
        return true;
    });
    ASSERT_TRUE(Enabled(*w, orv::res::ID_EXPORT_TO_EXCEL));
    w->OnCmdMsg(orv::res::ID_EXPORT_TO_EXCEL, orv::CN_COMMAND, nullptr, nullptr);
    orv::SetTextFilesOpener(previous);
    ASSERT_EQ(opened.size(), 1u);
    orv_test::XlsxParts x(opened[0]);
    ASSERT_TRUE(x.ok);
    int numbers = 0;
    for (size_t k = 0; k < shown.size(); ++k) {
        const std::string ref = "B" + std::to_string(6 + k);
        const double v0 = shown[k].level[0];
        if (orv::IsMissing(v0)) {
            EXPECT_EQ(orv_test::XlsxParts::Cell(x.Sheet(1), ref).find("<v>"), std::string::npos) << ref;
            continue;
        }
        // The number the window's text reads as.
        EXPECT_EQ(NumberIn(x, ref), std::strtod(orv::FormatNumber(v0).c_str(), nullptr)) << ref;
        ++numbers;
    }
    EXPECT_GT(numbers, 10);
}

TEST_F(TdtVariantSave, AutoSavesEveryAlleleWithItsResults) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    orv::CTdtModelDlg* dlg = OpenTdt(doc);
    ASSERT_NE(dlg, nullptr);
    // A marker of more than two alleles: Auto is enabled.
    int markers = dlg->ItemCount(orv::segr_ids::kMarker);
    for (int i = 0; i < markers && !Button(dlg, kRun)->isEnabled(); ++i) dlg->Choose(orv::segr_ids::kMarker, i);
    QPushButton* autoButton = Button(dlg, kRun);
    ASSERT_NE(autoButton, nullptr);
    ASSERT_TRUE(autoButton->isEnabled());
    const int alleles = dlg->SelectTestedAllele(-1);
    ASSERT_GT(alleles, 2);
    // What the window shows for each allele tested against the others.
    std::vector<std::vector<ShownResult>> expected;
    for (int a = 0; a < alleles; ++a) {
        dlg->SelectTestedAllele(a);
        dlg->UpdateResults();
        expected.push_back(Shown(dlg));
    }
    dlg->SelectTestedAllele(0);
    dlg->UpdateResults();

    autoButton->click();
    Pump();
    ASSERT_EQ(orv::TableCount(*doc), 1u);
    const orv::Arch_tables& table = *orv::TableAt(*doc, 0);
    ASSERT_EQ(table.m_variants.size(), static_cast<size_t>(alleles));
    for (int a = 0; a < alleles; ++a) {
        const orv::Arch_column& v = *table.m_variants[static_cast<size_t>(a)];
        for (const ShownResult& s : expected[static_cast<size_t>(a)]) {
            const size_t i = static_cast<size_t>(s.row - 50);
            EXPECT_EQ(v.m_flags60[i], 1) << "allele " << a << " row " << s.row;
            EXPECT_EQ(v.m_values60[i], s.level[0]) << "allele " << a << " row " << s.row;
            EXPECT_EQ(v.m_lower60[i], s.level[3]) << "allele " << a << " row " << s.row;
        }
    }
}

}  // namespace
