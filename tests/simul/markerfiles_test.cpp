// The simulated marker files without a screen: the pedigree lines and the packed words of a
// trio whose mother is unmeasured, with a scripted simulation whose genotypes the test
// chooses (the words written out by hand below); the file names; the failures and an
// existing final file; and the real engine's founder allele frequency on the example sample.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "framework/core/crand.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "simul/markerfiles.h"
#include "tests/sample/smp_fixture.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint32_t> ReadWords(const std::string& path) {
    const std::string bytes = ReadText(path);
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        for (int k = 0; k < 4; ++k)
            words[i] |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[4 * i + static_cast<size_t>(k)])) << (8 * k);
    return words;
}

// A scripted simulation: genotype g = 6 pass + locus of block b at row r gets Code(b, g, r).
class ScriptedWriter : public CMarkerFileWriter {
public:
    std::function<int32_t(int b, int g, int32_t row)> code;
    std::function<void(int b, int pass)> beforePass;
    std::vector<int32_t> columnsSeen;
    int refuseAt = -1;  // the pass (counted over the blocks) whose simulation is refused

protected:
    bool Prepare(CVesku1Doc&, const MarkerFileRequest&) override { return true; }
    bool SimulatePass(CVesku1Doc& doc, const int32_t columns[6]) override {
        const int b = m_calls / kMarkerPasses, pass = m_calls % kMarkerPasses;
        ++m_calls;
        if (beforePass) beforePass(b, pass);
        for (int l = 0; l < 6; ++l) {
            columnsSeen.push_back(columns[l]);
            int32_t* column = doc.ptextmas[static_cast<size_t>(columns[l])].get();
            for (int32_t r = 0; r < doc.m_nIndividuals; ++r) column[r] = code(b, 6 * pass + l, r);
        }
        return refuseAt < 0 || m_calls - 1 < refuseAt;
    }

private:
    int m_calls = 0;
};

class MarkerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orv-markerfiles-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        smptest::MakeTrio(doc);
        // Father and son measured, the mother not.
        trait = &smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {5.0f, kMissingFloat, 7.0f}, kMissingFloat);
        // Father: 2/2 everywhere. Son: 1/2 first and 2/2 fifteenth of each block, 2/1 sixteenth,
        // 1/1 second, 2/2 last in block 1, unsimulated (code 0) elsewhere. Mother: 2/2, unwritten.
        writer.code = [](int b, int g, int32_t row) -> int32_t {
            if (row != 2) return 4;
            if (g == 0) return 2;
            if (g == 1) return 1;
            if (g == 14) return 4;
            if (g == 15) return 3;
            if (g == 149 && b == 1) return 4;
            return 0;
        };
    }
    void TearDown() override { fs::remove_all(dir); }
    MarkerFileRequest Request(int32_t blocks, const std::string& name = "out.txt") const {
        MarkerFileRequest r;
        r.maf = 0.2f;
        r.blocks = blocks;
        r.trait = trait;
        r.path = dir + "/" + name;
        return r;
    }

    std::string dir;
    CVesku1Doc doc;
    const TraitChar* trait = nullptr;
    ScriptedWriter writer;
    MessageBoxRecorder boxes;
};

TEST(MarkerFileNames, TheExtensionIsCutFromTheFileNameOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"/data/run/out.txt", "/data/run/out"},
        {"/data/run.v2/out", "/data/run.v2/out"},  // a dot in a folder name stays
        {"/data/run.v2/out.x.txt", "/data/run.v2/out.x"},
        {"out", "out"},
        {"out.txt", "out"},
        {"./out", "./out"},
    };
    for (const auto& [path, base] : cases) EXPECT_EQ(MarkerFilesBase(path), base) << path;
    EXPECT_EQ(MarkerFinalName("/d/out", 1), "/d/out.10");
    EXPECT_EQ(MarkerFinalName("/d/out", 2), "/d/out.20");
    EXPECT_EQ(MarkerFinalName("/d/out", 37), "/d/out.370");
}

TEST(MarkerFileNames, PackedGenotypesAreHalfTheCode) {
    // 1/1 -> 0, 1/2 and 2/1 -> 1, 2/2 -> 2; missing and other codes -> 0.
    const std::pair<int32_t, uint32_t> cases[] = {{1, 0}, {2, 1}, {3, 1}, {4, 2}, {0, 0}, {-1, 0}, {5, 0}, {99999999, 0}};
    for (const auto& [code, value] : cases) EXPECT_EQ(PackedGenotype(code), value) << code;
    uint32_t words[kMarkerWordsPerBlock] = {};
    PackGenotype(words, 0, 4);    // bits 29-28 of word 0
    PackGenotype(words, 14, 2);   // bits 1-0 of word 0
    PackGenotype(words, 15, 3);   // bits 29-28 of word 1
    PackGenotype(words, 149, 4);  // bits 1-0 of word 9
    EXPECT_EQ(words[0], 0x20000001u);
    EXPECT_EQ(words[1], 0x10000000u);
    EXPECT_EQ(words[9], 0x00000002u);
    PackGenotype(words, 0, 1);  // overwritten, not or-ed
    EXPECT_EQ(words[0], 0x00000001u);
}

TEST_F(MarkerFiles, TwoBlocksOfTheMeasuredIndividualsLinesAndWords) {
    std::vector<std::pair<int, int>> progress;
    writer.onRange = [&](int lo, int hi) { progress.push_back({lo, hi}); };
    writer.onPosition = [&](int pos) { progress.push_back({-1, pos}); };
    ASSERT_TRUE(writer.Write(doc, Request(2)));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {-1, 1}, {-1, 1}, {-1, 2}}));

    // The father (a founder: only the pedigree code for his parents) and the son; not the
    // unmeasured mother.
    EXPECT_EQ(ReadText(dir + "/out.txt"), "F1\tF11\tF1\tF1\t1\nF1\tF13\tF11\tF12\t1\n");
    // 10 x M = 20 words an individual: the father's all 2 (binary 10) fifteen times, the
    // son's block 0 then block 1.
    const std::vector<uint32_t> words = ReadWords(dir + "/out.20");
    ASSERT_EQ(words.size(), 40u);
    for (size_t i = 0; i < 20; ++i) EXPECT_EQ(words[i], 0x2AAAAAAAu) << i;
    const std::vector<uint32_t> sonBlock0 = {0x10000002u, 0x10000000u, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<uint32_t> sonBlock1 = {0x10000002u, 0x10000000u, 0, 0, 0, 0, 0, 0, 0, 0x00000002u};
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + 20, words.begin() + 30), sonBlock0);
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + 30, words.end()), sonBlock1);
    // The working files are gone.
    EXPECT_FALSE(fs::exists(dir + "/out.1"));
    EXPECT_FALSE(fs::exists(dir + "/out.2"));

    // Each block filled the same 150 marker traits, "Gen1" ... "Gen6" then "Doz7" ... "Doz150".
    ASSERT_EQ(writer.columnsSeen.size(), 300u);
    EXPECT_EQ(std::set<int32_t>(writer.columnsSeen.begin(), writer.columnsSeen.end()).size(), 150u);
    EXPECT_TRUE(std::equal(writer.columnsSeen.begin(), writer.columnsSeen.begin() + 150, writer.columnsSeen.begin() + 150));
    for (const char* name : {"Gen1", "Gen6", "Doz7", "Doz12", "Doz150"}) EXPECT_GE(doc.FindTraitKey(name), 0) << name;
    EXPECT_LT(doc.FindTraitKey("Doz151"), 0);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(MarkerFiles, OneBlockIsNamedTenAndAnExistingFinalFileIsReplaced) {
    {
        std::ofstream old(dir + "/out.10");
        old << "an older file of that name";
    }
    // A file that this run does not write stays.
    {
        std::ofstream other(dir + "/out.2");
        other << "keep";
    }
    ASSERT_TRUE(writer.Write(doc, Request(1)));
    EXPECT_TRUE(boxes.Texts().empty());
    const std::vector<uint32_t> words = ReadWords(dir + "/out.10");
    ASSERT_EQ(words.size(), 20u);
    EXPECT_EQ(words[0], 0x2AAAAAAAu);
    EXPECT_EQ(std::vector<uint32_t>(words.begin() + 10, words.end()), (std::vector<uint32_t>{0x10000002u, 0x10000000u, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(fs::exists(dir + "/out.1"));
    EXPECT_EQ(ReadText(dir + "/out.2"), "keep");
}

TEST_F(MarkerFiles, FailuresSayWhichFileAndKeepWhatWasWritten) {
    // The text file's folder does not exist.
    EXPECT_FALSE(writer.Write(doc, Request(1, "missing/out.txt")));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"File " + dir + "/missing/out.txt cannot be written !"});

    // The working files' folder cannot be made.
    boxes.Clear();
    MarkerFileRequest nowhere = Request(2, "a.txt");
    nowhere.workParent = dir + "/nowhere";
    EXPECT_FALSE(writer.Write(doc, nowhere));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"File " + dir + "/nowhere/markers-XXXXXX/a.1 cannot be oppened to write!"});
    EXPECT_TRUE(fs::exists(dir + "/a.txt"));

    // The previous block's file is gone when block 1 reads it.
    boxes.Clear();
    const std::string work = dir + "/work";
    fs::create_directory(work);
    std::string lost;
    ScriptedWriter losing;
    losing.code = writer.code;
    losing.beforePass = [&](int b, int pass) {
        if (b != 1 || pass != 0) return;
        for (const auto& e : fs::recursive_directory_iterator(work))
            if (e.path().filename() == "b.1") lost = e.path().string();
        fs::remove(lost);
    };
    MarkerFileRequest losingRequest = Request(2, "b.txt");
    losingRequest.workParent = work;
    EXPECT_FALSE(losing.Write(doc, losingRequest));
    ASSERT_FALSE(lost.empty());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"File " + lost + " cannot be oppened to read!"});
    EXPECT_TRUE(fs::is_empty(work));

    // The engine refuses the sample in block 1: said, and nothing more is written; the
    // working files go.
    boxes.Clear();
    ScriptedWriter refused;
    refused.code = writer.code;
    refused.refuseAt = kMarkerPasses + 3;
    MarkerFileRequest refusedRequest = Request(2, "r.txt");
    refusedRequest.workParent = work;
    EXPECT_FALSE(refused.Write(doc, refusedRequest));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"The trait model cannot be simulated on this sample."});
    EXPECT_TRUE(fs::exists(dir + "/r.txt"));
    EXPECT_FALSE(fs::exists(dir + "/r.20"));
    EXPECT_TRUE(fs::is_empty(work));

    // The final name is a folder with something in it: said before anything is simulated
    // or written.
    boxes.Clear();
    fs::create_directories(dir + "/c.20/inside");
    ScriptedWriter blocked;
    blocked.code = writer.code;
    blocked.beforePass = [](int, int) { ADD_FAILURE() << "simulated"; };
    EXPECT_FALSE(blocked.Write(doc, Request(2, "c.txt")));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{dir + "/c.20 cannot be saved: it is a folder."});
    EXPECT_FALSE(fs::exists(dir + "/c.txt"));
}

TEST_F(MarkerFiles, TheRealEngineDrawsTheFoundersAllelesAtTheMinorAlleleFrequency) {
    CVesku1Doc smp;
    ASSERT_TRUE(smp.OnOpenDocument(orv_test::ExampleCopy("example.smp")));
    const TraitChar* real = nullptr;
    for (const auto& t : smp.traitList)
        if (t->m_nType == TraitChar::kReal && real == nullptr) real = t.get();
    ASSERT_NE(real, nullptr);
    const std::vector<int32_t> rows = MeasuredRows(smp, *real);
    CMarkerFileWriter engineWriter;
    MarkerFileRequest r = Request(1);
    r.trait = real;
    r.maf = 0.2f;
    CrtSrand(4711);
    ASSERT_TRUE(engineWriter.Write(smp, r));
    EXPECT_TRUE(boxes.Texts().empty());
    const std::vector<uint32_t> words = ReadWords(dir + "/out.10");
    ASSERT_EQ(words.size(), 10 * rows.size());
    // Each written value counts the second allele, whose frequency is 1 - MAF; founders are
    // drawn independently at 150 unlinked loci.
    double copies = 0.0;
    int founders = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (smp.Work_Array->mmm[static_cast<size_t>(rows[i])] <= 0) continue;
        ++founders;
        for (int w = 0; w < 10; ++w) {
            const uint32_t word = words[10 * i + static_cast<size_t>(w)];
            EXPECT_EQ(word >> 30, 0u);
            for (int k = 0; k < 15; ++k) {
                const uint32_t v = (word >> (2 * k)) & 3u;
                EXPECT_LE(v, 2u);
                copies += v;
            }
        }
    }
    ASSERT_GT(founders, 10);
    const double alleles = 2.0 * 150.0 * founders;
    const double share = copies / alleles;
    const double se = std::sqrt(0.2 * 0.8 / alleles);
    EXPECT_LE(std::fabs(share - 0.8), 3.0 * se) << share << " se " << se;
    // The text file lists the measured individuals.
    const std::string text = ReadText(dir + "/out.txt");
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), rows.size());
}

}  // namespace
