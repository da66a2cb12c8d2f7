// A workbook saved at a name is put there whole: libxlsxwriter and the number-text rewrite
// wrote in place (and the rewrite beside the file under the fixed name "<name>.part", which
// replaced a file of that name), so a write that failed left a broken file where the old
// one had been and a named pipe at the name was written into.
#include <gtest/gtest.h>

#include "archive/workbook.h"
#include "framework/core/msgbox.h"
#include "tests/common/user_file_routes.h"

namespace orv {
namespace {

using orv_test::UserFileCase;

TEST(NoSaveTouchesAnotherFile, WorkbookSave) {
    auto book = CWorkbook::New();
    CWorksheet& sheet = *book->ActiveSheet();
    sheet.Range("A1").SetText("Trait");
    // A number whose writer's text reads back as another number: the file is rewritten.
    sheet.Range("B1").SetNumber(88.97061);
    sheet.Range("C1").SetNumber(0.5);
    orv_test::UserFileRoute route;
    route.name = "CWorkbook::Save";
    route.fileName = "book.xlsx";
    route.write = [&](const std::string& path, MessageBoxRecorder&) {
        std::string error;
        if (!book->Save(path, &error)) MessageBox(error);
    };
    route.isWhole = [](const std::string& bytes) {
        // A zip file with its closing directory.
        return bytes.compare(0, 4, std::string("PK\x03\x04", 4)) == 0 &&
               bytes.rfind(std::string("PK\x05\x06", 4)) != std::string::npos;
    };
    route.told = [](UserFileCase c, const std::string& path) -> std::vector<std::string> {
        switch (c) {
            case UserFileCase::kReplacesTheFile: return {};
            case UserFileCase::kReadOnlyFileKept: return {orv_test::ReadOnlyWords(path)};
            case UserFileCase::kPipeRefused: return {orv_test::NotRegularWords(path)};
            // The workbook writer's own words: the write failed where the workbook is made.
            case UserFileCase::kFailedWriteKeepsTheFile: return {"Zip generic error ZIP_ERRNO while creating the xlsx file."};
        }
        return {};
    };
    orv_test::CheckUserFileRoute(route);
}

// A file named as the rewrite's old fixed name is not the workbook's to replace.
TEST(NoSaveTouchesAnotherFile, WorkbookSaveLeavesAFileNamedLikeItsPartAlone) {
    auto book = CWorkbook::New();
    book->ActiveSheet()->Range("A1").SetNumber(88.97061);
    std::string folder = "/tmp/orv-user-file-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string part = folder + "/book.xlsx.part";
    orv_test::user_file_detail::Put(part, "someone's notes\n");
    std::string error;
    EXPECT_TRUE(book->Save(folder + "/book.xlsx", &error)) << error;
    EXPECT_EQ(orv_test::ReadFile(part), "someone's notes\n");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace orv
