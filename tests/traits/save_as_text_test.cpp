// Save As Text: the bytes of the file, the traits written, and the file name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/vesku1doc.h"
#include "tests/sample/smp_fixture.h"
#include "traits/save_as_text.h"

namespace orv {
namespace {

// Short names for the missing values keep the value lists below readable.
constexpr int32_t M = kMissingInt;
constexpr float R = kMissingFloat;
const std::array<std::string, 6> kTitles = {"Pedigree", "Individ", "Father", "Mother", "Sex", "Proband"};

// The trio F1 (father 1, mother 2, son 3) with an integer, a real and a text-coded trait.
class SaveAsText : public ::testing::Test {
protected:
    // In the text-coded trait C, code 1 is " red ", code 2 is "blue", and 0 is missing.
    void SetUp() override {
        smptest::MakeTrio(doc);
        smptest::AddTrait<int32_t>(doc, 1, TraitChar::kInteger, "N", {123456, M, -7}, M);
        smptest::AddTrait<float>(doc, 2, TraitChar::kReal, "R", {0.1f, R, 123456.78f}, R);
        TraitChar& c = smptest::AddTrait<int32_t>(doc, 3, TraitChar::kText, "C", {1, 0, 2}, 0);
        c.Phenotypes->AddMember(" red ");
        c.Phenotypes->AddMember("blue");
    }
    CVesku1Doc doc;
};

// Fields are tab-separated and rows end in CRLF. Sex and proband get a leading space, missing
// values are empty, and " red " is written trimmed.
TEST_F(SaveAsText, GoldenBytes) {
    const std::string text = FormatSampleText(doc, kTitles, TraitsToSave(doc));
    EXPECT_EQ(text,
              "Pedigree\tIndivid\tFather\tMother\tSex\tProband\tN\tR\tC\r\n"
              "F1\t1\t\t\t 1\t 1\t123456\t0.1\tred\r\n"
              "F1\t2\t\t\t 2\t 1\t\t\t\r\n"
              "F1\t3\t1\t2\t 1\t 2\t-7\t123456.78\tblue\r\n");
}

TEST_F(SaveAsText, RealsReadBackToTheSameFloat) {
    // The list mixes very small, very large and negative values, plus 16777217.0f, which has no
    // exact float of its own. Each saved text must read back with strtof to the same float. It
    // must have no space and no comma, so the text never carries a locale's decimal comma.
    const float values[] = {1234.5678f, 1e-7f, -3.4028235e38f, -0.3333333f, 99999990.0f, 16777217.0f};
    for (float v : values) {
        // pxmas[0] is the first real column, trait R, and row 0 is the father.
        doc.pxmas[0][0] = v;
        const std::string s = SavedValueText(doc, *doc.GetTrait(2), 0);
        SCOPED_TRACE(s);
        EXPECT_EQ(std::strtof(s.c_str(), nullptr), v);
        EXPECT_EQ(s.find(' '), std::string::npos);
        EXPECT_EQ(s.find(','), std::string::npos);
    }
    doc.pmas[0][0] = 99999998;
    EXPECT_EQ(SavedValueText(doc, *doc.GetTrait(1), 0), "99999998");
    doc.pmas[0][0] = 99999999;
    EXPECT_EQ(SavedValueText(doc, *doc.GetTrait(1), 0), "");
}

TEST_F(SaveAsText, SelectedTraitsInSelectionOrder) {
    // Columns follow the selection order, C before N, not the order the traits were added in.
    doc.selectedTraits = {3, 1};
    EXPECT_EQ(FormatSampleText(doc, kTitles, TraitsToSave(doc)),
              "Pedigree\tIndivid\tFather\tMother\tSex\tProband\tC\tN\r\n"
              "F1\t1\t\t\t 1\t 1\tred\t123456\r\n"
              "F1\t2\t\t\t 2\t 1\t\t\r\n"
              "F1\t3\t1\t2\t 1\t 2\tblue\t-7\r\n");
    // A key whose trait is gone is passed over.
    doc.selectedTraits = {42, 2};
    ASSERT_EQ(TraitsToSave(doc).size(), 1u);
    EXPECT_EQ(TraitsToSave(doc)[0]->m_strName, "R");
}

TEST_F(SaveAsText, FileNames) {
    const struct {
        const char* chosen;
        const char* path;
    } cases[] = {
        {"/data/run.1/family.smp", "/data/run.1/family.txt"},
        {"/data/run.1/family", "/data/run.1/family.txt"},
        {"/data/run.1/family.tar.gz", "/data/run.1/family.txt"},
        {"/data/run.1/.hidden", "/data/run.1/.hidden.txt"},
        {"/data/run.1/family.txt", "/data/run.1/family.txt"},
        {"plain", "plain.txt"},
    };
    // Only the file name's extension is replaced, everything from its first dot. So "run.1" in the
    // folder survives and family.tar.gz becomes family.txt. A name that starts with a dot keeps it
    // and gets .txt added.
    for (const auto& c : cases) EXPECT_EQ(TextFilePath(c.chosen), c.path) << c.chosen;
    EXPECT_EQ(ProposedTextFileName("sample.smp"), "sample");
    // A name that is nothing but an extension is left whole, not reduced to an empty name.
    EXPECT_EQ(ProposedTextFileName(".smp"), ".smp");
    EXPECT_EQ(ProposedTextFileName("Untitled"), "Untitled");
}

TEST_F(SaveAsText, WritesTheFileOrSaysItCannot) {
    MessageBoxRecorder boxes;
    const std::string dir = ::testing::TempDir();
    const std::string path = dir + "/save_as_text_test.txt";
    // The file is opened in binary mode, so the CRLF must come back byte for byte.
    ASSERT_TRUE(WriteSampleText(path, "a\tb\r\n"));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a\tb\r\n");
    const std::string bad = dir + "/no such folder/x.txt";
    // A folder that does not exist makes the write return false. It shows one box naming the full
    // path and then the bare file name.
    EXPECT_FALSE(WriteSampleText(bad, "x"));
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Cannot write the file " + bad + " !\nx.txt contains an invalid path."});
    std::remove(path.c_str());
}

}  // namespace
}  // namespace orv
