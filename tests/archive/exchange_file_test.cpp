// The workbook import's exchange text file goes through the one writer: the sheet's text
// was written with fopen(..., "wb") into ex.txt, ex1.txt, ... of the private temporary
// folder, so a FIFO at ex.txt froze the program until something read it, and a full disk
// left a hundred empty files behind and said "No temporary text file can be written !"
// without a file or a cause.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <string>
#include <vector>

#include "archive/sheetimport.h"
#include "framework/core/msgbox.h"
#include "framework/core/regularfile.h"
#include "framework/core/tempdir.h"
#include "tests/common/exchange_file_cases.h"
#include "tests/common/test_files.h"

namespace orv {
namespace {

TEST(NoSaveTouchesAnotherFileInTheExchangeFile, TheWorkbookImportsSheetText) {
    // One sheet: the import asks nothing and writes its text.
    const std::string book = orv_test::TmpPath("exchange.xlsx");
    lxw_workbook* wb = workbook_new(book.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(wb, "Data");
    worksheet_write_string(sheet, 0, 0, "P", nullptr);
    worksheet_write_string(sheet, 0, 1, "I", nullptr);
    worksheet_write_number(sheet, 1, 0, 1.0, nullptr);
    worksheet_write_number(sheet, 1, 1, 2.5, nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

    orv_test::ExchangeRoute route;
    route.name = "the workbook import";
    route.bytes = "P\tI\r\n1\t2.5\r\n";
    route.run = [&] {
        MessageBoxRecorder boxes;
        const std::string path = ImportWorkbookSheet(book, {});
        // The text file handed on is the one that holds the sheet (a FIFO is not read: that
        // would wait for a writer).
        if (!path.empty() && (!IsRegularFile(path) || orv_test::ReadFile(path) != route.bytes))
            return "the sheet is not in " + path + "\n";
        if (path.empty() && boxes.Boxes().empty()) return std::string("no file, nothing said\n");
        for (const RecordedBox& box : boxes.Boxes())
            if (box.caption != "ORV") return "caption " + box.caption + "\n";
        return orv_test::Lines(boxes.Texts());
    };
    orv_test::CheckExchangeRoute(route);
}

// The cause names the file by its whole path, where the document's words name it by its name
// alone or not at all: the private folder is not one the user chose.
TEST(NoSaveTouchesAnotherFileInTheExchangeFile, TheCauseNamesTheFileByItsWholePath) {
    const std::string path = "/tmp/vesku1-1000/ex3.txt";
    const std::string cannot = "No temporary text file can be written !";
    const struct {
        int err;
        std::string said;
    } cases[] = {
        {ENOSPC, cannot + "\nDisk full while accessing /tmp/vesku1-1000/ex3.txt."},
        {EFBIG, cannot + "\n/tmp/vesku1-1000/ex3.txt cannot be saved: file too large."},
        {EIO, cannot + "\n/tmp/vesku1-1000/ex3.txt cannot be saved: input/output error."},
        {ENODEV, cannot + "\n/tmp/vesku1-1000/ex3.txt cannot be saved: it is not a regular file."},
        {0, cannot},
    };
    for (const auto& c : cases) EXPECT_EQ(NoTemporaryTextFileText(c.err, path), c.said) << c.err;
}

}  // namespace
}  // namespace orv
