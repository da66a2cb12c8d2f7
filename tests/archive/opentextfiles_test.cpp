// Report files handed to the spreadsheet program: which paths, in which order, and the
// message when no program starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/opentextfiles.h"
#include "framework/core/msgbox.h"

namespace orv {
namespace {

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

TEST(ErrorReports, ReportFilesReachTheOpenerInOrderWithoutEmptyPaths) {
    Opener opener(true);
    MessageBoxRecorder boxes;
    const std::string markers[] = {"", "m1.txt", "", "m2.txt"};
    OpenTextFilesInExcel("", "deleted.txt", 4, markers);
    OpenTextFilesInExcel("missing.txt", "", 0, nullptr);
    OpenTextFilesInExcel("", "", 1, markers);  // nothing to open: no call
    EXPECT_EQ(opener.calls, (std::vector<std::vector<std::string>>{{"deleted.txt", "m1.txt", "m2.txt"}, {"missing.txt"}}));
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(ErrorReports, AnOpenerThatStartsNothingGivesTheMessage) {
    Opener opener(false);
    MessageBoxRecorder boxes;
    OpenTextFilesInExcel("a.txt", "b.txt", 0, nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Unable to start Excel");
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
}

}  // namespace
}  // namespace orv
