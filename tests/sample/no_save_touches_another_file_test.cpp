// The file that takes the rows of the markers past the trait limit is written whole or not
// at all: it was opened in place when chosen and written row by row, so a full disk left a
// piece of it where the user's file had been, and a named pipe chosen for it froze the
// import until something read the pipe.
#include <gtest/gtest.h>

#include "framework/core/msgbox.h"
#include "import_kit.h"
#include "tests/common/user_file_routes.h"

namespace orv {
namespace {

using orv_test::UserFileCase;

TEST(NoSaveTouchesAnotherFile, MarkerRowsPastTheTraitLimit) {
    // N1 becomes the sample's 293rd trait; the rows of every later new marker go to the file.
    std::string rows = "id3\tN1\t1/2\n", overflow;
    for (int k = 2; k <= 40; ++k) {
        const std::string row = "id4\tN" + std::to_string(k) + "\t2/2";
        rows += row + "\n";
        overflow += row + "\n";
    }
    const std::string question =
        "The number of traits is on the limit.\r\nDo youwant to save the rest of markers to additional file? ";
    orv_test::UserFileRoute route;
    route.name = "marker rows past the trait limit";
    route.fileName = "genes.txt";
    // The sample and the import read from its table file, made before each case.
    std::unique_ptr<CVesku1Doc> doc;
    std::unique_ptr<CImportSession> s;
    route.prepare = [&] {
        doc = std::make_unique<CVesku1Doc>();
        importtest::MakeKeyedFamilies(*doc);
        while (doc->traitList.size() < 292) doc->traitList.push_back(std::make_unique<TraitChar>(doc->m_nNextTraitKey++));
        s = importtest::StartImport(*doc, "Key\tMarker\tGenotype\n" + rows, doc->traitList[0].get());
        s->roles = {CImportAssignment::kKey, CImportAssignment::kMarkerId, CImportAssignment::kGenotype};
    };
    route.write = [&](const std::string& path, MessageBoxRecorder& boxes) {
        // The file is chosen once; asked again, the dialog is cancelled.
        int asked = 0;
        s->overflowDialog = [&] { return asked++ == 0 ? path : std::string(); };
        boxes.Answer(IDYES);
        EXPECT_EQ(CImportAssignment::Run(*doc, *s), 0);
        EXPECT_EQ(doc->traitList.size(), 293u);
    };
    route.isWhole = [&](const std::string& bytes) { return bytes == overflow; };
    route.told = [&](UserFileCase c, const std::string& path) -> std::vector<std::string> {
        const std::string cannot = "File " + path + " cannot be written !";
        switch (c) {
            case UserFileCase::kReplacesTheFile: return {question};
            case UserFileCase::kReadOnlyFileKept: return {question, cannot + "\n" + orv_test::ReadOnlyWords(path)};
            case UserFileCase::kPipeRefused: return {question, cannot + "\n" + orv_test::NotRegularWords(path)};
            case UserFileCase::kFailedWriteKeepsTheFile: return {question, cannot};
        }
        return {};
    };
    route.failingSize = 256;
    ASSERT_GT(overflow.size(), route.failingSize);
    orv_test::CheckUserFileRoute(route);
}

}  // namespace
}  // namespace orv
