// Sample/Save As Text writes the user's file whole or not at all: it wrote in place, so a
// full disk left a piece of the new text where the user's file had been, and a named pipe
// at the name froze the program until something read it.
#include <gtest/gtest.h>

#include "sample/vesku1doc.h"
#include "tests/common/user_file_routes.h"
#include "tests/sample/smp_fixture.h"
#include "traits/save_as_text.h"

namespace orv {
namespace {

using orv_test::UserFileCase;

TEST(NoSaveTouchesAnotherFile, SaveAsText) {
    CVesku1Doc doc;
    smptest::MakeTrio(doc);
    smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "N", {123456, kMissingInt, -7}, kMissingInt);
    const std::string text =
        FormatSampleText(doc, {"Pedigree", "Individ", "Father", "Mother", "Sex", "Proband"}, TraitsToSave(doc));
    ASSERT_GT(text.size(), 64u);
    orv_test::UserFileRoute route;
    route.name = "Save As Text";
    route.fileName = "old.txt";
    route.write = [&](const std::string& path, MessageBoxRecorder&) { WriteSampleText(path, text); };
    route.isWhole = [&](const std::string& bytes) { return bytes == text; };
    route.told = orv_test::CannotWriteTheFileTold;
    route.failingSize = 64;
    orv_test::CheckUserFileRoute(route);
}

}  // namespace
}  // namespace orv
