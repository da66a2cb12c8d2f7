// Tools/Export to Excel of a results table opened from the navigator, on a desktop without a
// spreadsheet program (no opener on PATH, no test opener installed): the message names the
// workbook that was written, and the workbook holds the table with its numbers as numbers
// and the missing value as an empty cell.
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <memory>

#include "app/strviev.h"
#include "archive/opentextfiles.h"
#include "archive/workbook.h"
#include "res/resource.h"
#include "results/archtables.h"
#include "results/ui/childtable.h"
#include "segr_fixture.h"
#include "tests/common/xlsx_parts.h"

namespace {

using namespace orv_apptest;
using orv_test::XlsxParts;

using ExportWithoutSpreadsheetProgram = SegrTest;

TEST_F(ExportWithoutSpreadsheetProgram, TheTableWindowsExportSaysWhereTheWorkbookIs) {
    orv::CVesku1Doc* doc = OpenExample();
    ASSERT_NE(doc, nullptr);
    // A segregation table of one variant: slots 0, 1 and 8 in the model, slot 1 missing.
    auto t = std::make_unique<orv::Arch_tables>();
    t->SetDocument(doc);
    t->SetName("T1");
    t->SetTraitName("Height");
    t->SetCovariateText("none");
    t->m_nType = 0;
    t->m_variants.push_back(std::make_unique<orv::Arch_column>());
    orv::Arch_column& v = *t->m_variants.back();
    v.SetName("V1");
    v.m_links.fill(-1);
    v.m_estimate.fill(1);
    for (int r : {0, 2, 12}) v.m_rows[static_cast<size_t>(r)].position = 0;
    v.m_values[0] = 0.5;
    v.m_values[1] = 99999999.0;
    v.m_values[8] = 1.5;
    v.m_fLogLikelihood = -12.5f;
    orv::AppendTable(*doc, std::move(t));
    orv::CChildTable* w = OpenTable(doc);
    ASSERT_NE(w, nullptr);
    orv::CCmdUI ui(orv::res::ID_EXPORT_TO_EXCEL);
    w->OnCmdMsg(orv::res::ID_EXPORT_TO_EXCEL, orv::CN_UPDATE_COMMAND_UI, &ui, nullptr);
    ASSERT_TRUE(ui.m_bEnabled);

    // No spreadsheet program: PATH names an empty folder and no opener is installed.
    const std::string empty = m_dir.filePath("bin").toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(empty)));
    const char* p = std::getenv("PATH");
    const std::string savedPath = p != nullptr ? p : "";
    orv::TextFilesOpener previous = orv::SetTextFilesOpener(nullptr);
    setenv("PATH", empty.c_str(), 1);
    m_boxes->Clear();
    w->OnCmdMsg(orv::res::ID_EXPORT_TO_EXCEL, orv::CN_COMMAND, nullptr, nullptr);
    setenv("PATH", savedPath.c_str(), 1);
    orv::SetTextFilesOpener(previous);

    const std::string written = orv::LastShownWorkbook();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::WorkbookKeptMessage(written)});
    EXPECT_NE(m_boxes->Texts()[0].find(written), std::string::npos);
    XlsxParts x(written);
    ASSERT_TRUE(x.ok);
    EXPECT_EQ(XlsxParts::Attr(XlsxParts::Cell(x.Sheet(1), "A1"), "t"), "s");
    EXPECT_EQ(x.Text(1, "B2"), "V1");
    // Numbers are numbers (no text type), the missing value no value at all.
    const std::pair<const char*, const char*> numbers[] = {{"B3", "0.5"}, {"B5", "1.5"}, {"B6", "-12.5"}};
    for (const auto& [ref, value] : numbers) {
        const std::string cell = XlsxParts::Cell(x.Sheet(1), ref);
        EXPECT_EQ(XlsxParts::Attr(cell, "t"), "") << ref;
        EXPECT_EQ(XlsxParts::Value(cell), value) << ref;
    }
    EXPECT_EQ(XlsxParts::Value(XlsxParts::Cell(x.Sheet(1), "B4")), "");
    EXPECT_EQ(x.Text(1, "A6"), "LH");
}

}  // namespace
