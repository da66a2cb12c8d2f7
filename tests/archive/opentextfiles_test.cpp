// Report files shown as the sheets of one workbook: which files, in which order, the
// sheets' names from their A1 cells, the heading rows of the first two, and the message
// when no program starts. The workbook is read back by hand (unzip plus XML).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "archive/opentextfiles.h"
#include "archive/workbook.h"
#include "framework/core/msgbox.h"
#include "tests/common/test_files.h"
#include "tests/common/xlsx_parts.h"

namespace orv {
namespace {

using orv_test::TmpPath;
using orv_test::XlsxParts;

struct Opener {
    explicit Opener(bool result) {
        previous = SetTextFilesOpener([this, result](const std::vector<std::string>& paths) {
            calls.push_back(paths);
            return result;
        });
    }
    ~Opener() { SetTextFilesOpener(previous); }
    std::vector<std::vector<std::string>> calls;
    TextFilesOpener previous;
};

std::string Report(const std::string& name, const std::string& bytes) {
    const std::string path = TmpPath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

TEST(ReportWorkbook, SheetsInPathOrderNamedFromA1WithHeadingRowsForTheFirstTwo) {
    const std::string deleted = Report("deleted.txt", "Deleted Genotypes\nPed\tInd\tM\tN of Markers\n--\t--\t---\t----\nA\t3\t1\t1\n");
    const std::string m1 = Report("m1.txt", "M1\nMendelian conflicts\t\t2\nRel\tPed\n");
    const std::string m2 = Report("m2.txt", "Mendelian conflicts\t\t1\nRel\tPed\tInd\nFath\tA\t3\n");
    const std::string m3 = Report("m3.txt", "Mendelian conflicts\t\t1\nRel\tPed\n");
    Opener opener(true);
    MessageBoxRecorder boxes;
    const std::string markers[] = {"", m1, m2, "", m3};
    OpenTextFilesInExcel("", deleted, 5, markers);  // a first path that is empty
    ASSERT_EQ(opener.calls.size(), 1u);
    ASSERT_EQ(opener.calls[0].size(), 1u);
    XlsxParts x(opener.calls[0][0]);
    ASSERT_TRUE(x.ok);
    // Equal first 15 characters are kept apart.
    EXPECT_EQ(x.SheetNames(), (std::vector<std::string>{"Deleted Genotyp", "M1", "Mendelian confl", "Mendelian con 2"}));
    // The second report's heading row turns downwards, left and bold, but for A2.
    for (const char* ref : {"B2", "C2", "D2"}) {
        EXPECT_NE(x.Xf(1, ref).find("textRotation=\"180\""), std::string::npos) << ref;
        EXPECT_NE(x.Xf(1, ref).find("horizontal=\"left\""), std::string::npos) << ref;
        EXPECT_TRUE(x.Bold(1, ref)) << ref;
    }
    EXPECT_EQ(x.Xf(1, "A2").find("textRotation"), std::string::npos);
    // The further files keep their rows as they are.
    EXPECT_EQ(x.Xf(2, "A2").find("textRotation"), std::string::npos);
    EXPECT_FALSE(x.Bold(3, "B2"));
    EXPECT_EQ(x.Xf(3, "B2").find("textRotation"), std::string::npos);
    // Cells: texts and numbers as the file has them; the first sheet is the active one.
    EXPECT_EQ(x.Text(1, "A1"), "Deleted Genotypes");
    EXPECT_EQ(x.Text(1, "D2"), "N of Markers");
    EXPECT_EQ(x.Text(3, "C1"), "1");
    EXPECT_EQ(XlsxParts::Attr(XlsxParts::Cell(x.Sheet(3), "C1"), "t"), "");  // a number
    EXPECT_NE(x.Sheet(1).find("tabSelected=\"1\""), std::string::npos);
    // Rows 3 and 4 set the widths.
    EXPECT_NE(x.Sheet(1).find("<col "), std::string::npos);
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(ReportWorkbook, TheFirstTwoReportsBothGetHeadingRows) {
    const std::string missing = Report("missing.txt", "Missing Values\nKey\tAge\n_\t__\n");
    const std::string deleted = Report("deleted2.txt", "Deleted Genotypes\nPed\tInd\n");
    Opener opener(true);
    OpenTextFilesInExcel(missing, deleted, 0, nullptr);
    ASSERT_EQ(opener.calls.size(), 1u);
    XlsxParts x(opener.calls[0][0]);
    EXPECT_EQ(x.SheetNames(), (std::vector<std::string>{"Missing Values", "Deleted Genotyp"}));
    EXPECT_NE(x.Xf(1, "B2").find("textRotation=\"180\""), std::string::npos);
    EXPECT_NE(x.Xf(2, "B2").find("textRotation=\"180\""), std::string::npos);
}

TEST(ReportWorkbook, NothingToOpenAndAnOpenerThatStartsNothing) {
    {
        Opener opener(true);
        MessageBoxRecorder boxes;
        const std::string none[] = {"", ""};
        OpenTextFilesInExcel("", "", 2, none);
        EXPECT_TRUE(opener.calls.empty());
        EXPECT_TRUE(boxes.Texts().empty());
    }
    {
        Opener opener(false);
        MessageBoxRecorder boxes;
        OpenTextFilesInExcel(Report("a.txt", "A\n"), "", 0, nullptr);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        // Nothing opens it: the message says where the workbook is.
        EXPECT_EQ(boxes.Boxes()[0].text, WorkbookKeptMessage(LastShownWorkbook()));
        EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    }
}

}  // namespace
}  // namespace orv
