// A workbook handed to a desktop without a spreadsheet program: the user is told where it
// was written (nothing is lost), whether the opener is missing from PATH or finds no
// program for the file; and the cells a text sets read back as the spreadsheet's own entry
// would have made them: numbers as numbers, the missing value as an empty cell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "archive/opentextfiles.h"
#include "archive/workbook.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "tests/common/test_files.h"
#include "tests/common/xlsx_parts.h"

namespace {

using namespace orv;
using orv_test::XlsxParts;

// PATH set to one folder for the lifetime of the object, the opener seam cleared, so that
// the program's own opener looks for xdg-open there only.
class OnlyPath {
public:
    explicit OnlyPath(const std::string& folder) {
        const char* p = std::getenv("PATH");
        m_had = p != nullptr;
        if (m_had) m_saved = p;
        setenv("PATH", folder.c_str(), 1);
        m_previous = SetTextFilesOpener(nullptr);
    }
    ~OnlyPath() {
        if (m_had) setenv("PATH", m_saved.c_str(), 1);
        else unsetenv("PATH");
        SetTextFilesOpener(m_previous);
    }

private:
    bool m_had = false;
    std::string m_saved;
    TextFilesOpener m_previous;
};

std::string Folder(const std::string& name) {
    const std::string path = orv_test::TmpPath(name);
    mkdir(path.c_str(), 0700);
    return path;
}

// A stand-in for xdg-open that ends with the given code.
std::string FakeOpener(const std::string& folder, int code) {
    const std::string path = folder + "/xdg-open";
    std::ofstream(path) << "#!/bin/sh\nexit " << code << "\n";
    chmod(path.c_str(), 0755);
    return path;
}

TEST(ExportWithoutSpreadsheetProgram, NoOpenerOnPathOrNoProgramForTheFileSaysWhereTheWorkbookIs) {
    auto book = CWorkbook::New();
    book->ActiveSheet()->Range("A1").SetText("kept");
    struct Case {
        const char* what;
        int opener;  // -1: no xdg-open at all, else its exit code
        bool shown;
    };
    const Case cases[] = {
        {"no opener on PATH", -1, false},
        {"the opener finds no program (3)", 3, false},
        {"the opener fails (4)", 4, false},
        {"the opener shows it", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = Folder(std::string("bin-") + std::to_string(c.opener + 1));
        if (c.opener >= 0) FakeOpener(folder, c.opener);
        MessageBoxRecorder boxes;
        bool shown = false;
        {
            OnlyPath path(folder);
            shown = ShowWorkbook(*book);
        }
        EXPECT_EQ(shown, c.shown);
        const std::string written = LastShownWorkbook();
        ASSERT_EQ(written.rfind(GetTempFolder(), 0), 0u);
        // The workbook is there to be opened later: it reads back.
        EXPECT_EQ(XlsxParts(written).Text(1, "A1"), "kept");
        if (c.shown) {
            EXPECT_TRUE(boxes.Texts().empty());
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, "Unable to start Excel\nThe workbook was saved as\n" + written);
        EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    }
}

TEST(ExportWithoutSpreadsheetProgram, TextsThatReadAsNumbersAreNumbersAndMissingIsEmpty) {
    struct Case {
        const char* text;
        const char* kind;  // "n" number, "s" text, "" no value
        double number;
        const char* shown;  // the text of a text cell
    };
    const Case cases[] = {
        {" 0.5 ", "n", 0.5, ""},
        {" 12345.68 ", "n", 12345.68, ""},
        {"-3.4e-7", "n", -3.4e-7, ""},
        {" 1.2e+5", "n", 120000.0, ""},
        {"  1 ", "n", 1.0, ""},
        {"-0.25", "n", -0.25, ""},
        {"99999999", "", 0, ""},
        {" 1e+8", "", 0, ""},
        {"123456789", "", 0, ""},
        {"99999998", "n", 99999998.0, ""},
        {"", "", 0, ""},
        {"Extreem", "s", 0, "Extreem"},
        {" (F)  2.5 ", "s", 0, " (F)  2.5 "},
        {" (=P 3)  1.5 ", "s", 0, " (=P 3)  1.5 "},
        {"1,5", "s", 0, "1,5"},
        {"inf", "s", 0, "inf"},
        {"0x10", "s", 0, "0x10"},
        {"1.5 \xB1 0.1", "s", 0, "1.5 \xC2\xB1 0.1"},
    };
    auto book = CWorkbook::New();
    CWorksheet& sheet = *book->ActiveSheet();
    int row = 1;
    for (const Case& c : cases) sheet.Cell(row++, 1).SetText(c.text).SetBold(true);
    const std::string path = orv_test::TmpPath("numbers.xlsx");
    ASSERT_TRUE(book->Save(path));
    XlsxParts x(path);
    ASSERT_TRUE(x.ok);
    row = 1;
    for (const Case& c : cases) {
        const std::string ref = "A" + std::to_string(row++);
        SCOPED_TRACE(std::string("'") + c.text + "' at " + ref);
        const std::string cell = XlsxParts::Cell(x.Sheet(1), ref);
        const std::string kind = c.kind;
        if (kind.empty()) {
            EXPECT_EQ(XlsxParts::Value(cell), "");
        } else if (kind == "n") {
            EXPECT_EQ(XlsxParts::Attr(cell, "t"), "");  // a number cell carries no type
            EXPECT_DOUBLE_EQ(std::strtod(XlsxParts::Value(cell).c_str(), nullptr), c.number);
        } else {
            EXPECT_EQ(XlsxParts::Attr(cell, "t"), "s");
            EXPECT_EQ(x.Text(1, ref), c.shown);
        }
    }
}

}  // namespace
