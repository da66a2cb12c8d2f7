// The interval-linkage bridge without a window: the input files byte for byte (worked by
// hand from the file layouts on the sample of intervallinkage_fixture.h), the reading of
// hand-written output, the shifts taken off the genotype means, and the run of a stand-in
// program (tests/models/fake/fake_eil.cpp) under a clock that the test drives.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "framework/core/tempdir.h"
#include "models/intervallinkagerun.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/test_files.h"
#include "tests/models/intervallinkage_fixture.h"

namespace iltest {
namespace {

namespace fs = std::filesystem;

// Each test gets the sample document plus its own new folder made by mkdtemp under /tmp. folder is
// the same path ending in a slash. TearDown removes the folder, ignoring errors, before the kernel
// is released.
class IntervalLinkageBridge : public IntervalSample {
protected:
    void SetUp() override {
        IntervalSample::SetUp();
        char templ[] = "/tmp/orv-eil-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        scratch = templ;
        folder = scratch + "/";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(scratch, ec);
        IntervalSample::TearDown();
    }
    std::string File(const std::string& name) const { return orv_test::ReadFile(folder + name); }
    // Uses M1 and M2 as the markers and Len as the first trait, with Age as the second trait only
    // when asked. The fraction 0.25 shows up as the 0.250000 in rec.txt. equal goes into the first
    // settings line of FileStart.txt.
    IntervalLinkageRequest Request(bool twoTraits, int32_t equal = 1) const {
        IntervalLinkageRequest r;
        r.marker1 = m1;
        r.marker2 = m2;
        r.trait1 = len;
        r.trait2 = twoTraits ? age : nullptr;
        r.fraction = 0.25f;
        r.equalVariances = equal;
        return r;
    }
    // The fake program under another name (its name chooses its behaviour).
    std::string FakeAs(const std::string& name) const {
        const std::string path = scratch + "/" + name;
        fs::create_symlink(ORV_FAKE_EIL, path);
        return path;
    }

    std::string scratch, folder;
};

// ---------------------------------------------------------------------------------------
// The input files

TEST_F(IntervalLinkageBridge, InputFilesOfOneTraitByteForByte) {
    IntervalLinkageFiles files;
    ASSERT_TRUE(WriteIntervalLinkageInputs(doc, Request(false), folder, files));
    EXPECT_EQ(files.traits, 1);
    // Len's smallest value is -3.5, and shifting by 3.5 makes it 0. That is the 0.0000000 written
    // for 102.
    EXPECT_DOUBLE_EQ(files.shifts[0], 3.5);

    // Compared with the two-trait test, the first settings line after the blank lines carries
    // equalVariances (1 here) and the fourth carries the number of traits.
    EXPECT_EQ(File("FileStart.txt"),
              "//ORV starts EIL\r\n ped.txt\r\n freq.txt\r\n mark.txt\r\n rec.txt\r\n trait.txt\r\n stat.txt\r\n"
              " out.out\r\n\r\n\r\n"
              " 1\r\n 0  0\r\n 1\r\n 1\r\n 1 2\r\n 0\r\n");
    EXPECT_EQ(File("rec.txt"), "    2    5\r\n     0     0.300000\r\n     1     0.250000 \r\n");
    // Mean 1.0 + 3.5; standard deviation sqrt(6.8) = 2.60768096...
    EXPECT_EQ(File("stat.txt"), " 1\r\n 1\r\n     4.5000000\r\n     2.6076810\r\n");
    // Identifiers pedigree x 100 + member; the mother before the father; 2 - sex.
    EXPECT_EQ(File("ped.txt"),
              "         7 \r\n"
              "        101        -1        -1        1\r\n"
              "        102        -1        -1        0\r\n"
              "        103        102        101        0\r\n"
              "        201        -1        -1        1\r\n"
              "        202        -1        -1        0\r\n"
              "        203        202        201        1\r\n"
              "        204        202        201        0\r\n");
    // Every value moved up by 3.5; the missing one "-1".
    EXPECT_EQ(File("trait.txt"),
              "         7 \r\n         1\r\n"
              "  101     5.0000000\r\n"
              "  102     0.0000000\r\n"
              "  103     5.5000000\r\n"
              "  201    -1\r\n"
              "  202     4.0000000\r\n"
              "  203     8.0000000\r\n"
              "  204     4.5000000\r\n");
    // Each individual's alleles keep their typed order, so 203's "3/1" stays 3 1. An untyped
    // individual gets -1 -1 for that marker.
    EXPECT_EQ(File("mark.txt"),
              "     7     2     5 \r\n          1          2\r\n"
              "     101          1     2          1     1\r\n"
              "     102          2     2          1     2\r\n"
              "     103          1     2         -1    -1\r\n"
              "     201         -1    -1          2     2\r\n"
              "     202          1     3          1     2\r\n"
              "     203          3     1          2     1\r\n"
              "     204          1     1          1     1\r\n");
    // Allele 4 of M1 is never seen: three alleles; the untyped do not count.
    EXPECT_EQ(File("freq.txt"),
              "   5   2\r\n"
              "   1   3\r\n   1   0.5000000\r\n   2   0.3333333\r\n   3   0.1666667\r\n"
              "   2   2\r\n   1   0.5833333\r\n   2   0.4166667\r\n");
    // No batch file: the program is started without a shell.
    EXPECT_FALSE(fs::exists(folder + "run.bat"));
}

// Age's smallest value, 8, is not negative, so its shift is 0. Its standard deviation is sqrt(2) =
// 1.4142136.
TEST_F(IntervalLinkageBridge, InputFilesOfTwoTraitsAndFreeVariances) {
    IntervalLinkageFiles files;
    ASSERT_TRUE(WriteIntervalLinkageInputs(doc, Request(true, 0), folder, files));
    EXPECT_EQ(files.traits, 2);
    EXPECT_DOUBLE_EQ(files.shifts[0], 3.5);
    EXPECT_DOUBLE_EQ(files.shifts[1], 0.0);
    const std::string start = File("FileStart.txt");
    // The settings start after the three CR LF pairs. Free variances put 0 first, and two traits
    // put 2 in the fourth line.
    EXPECT_EQ(start.substr(start.find("\r\n\r\n\r\n") + 6), " 0\r\n 0  0\r\n 1\r\n 2\r\n 1 2\r\n 0\r\n");
    // Age: mean 10, variance 2.
    EXPECT_EQ(File("stat.txt"), " 2\r\n 1 2\r\n     4.5000000    10.0000000\r\n     2.6076810     1.4142136\r\n");
    EXPECT_EQ(File("trait.txt"),
              "         7 \r\n         2\r\n"
              "  101     5.0000000    10.0000000\r\n"
              "  102     0.0000000    12.0000000\r\n"
              "  103     5.5000000    -1\r\n"
              "  201    -1     8.0000000\r\n"
              "  202     4.0000000    10.0000000\r\n"
              "  203     8.0000000     9.0000000\r\n"
              "  204     4.5000000    11.0000000\r\n");
}

TEST_F(IntervalLinkageBridge, MemberNumbersFrom100AreRefused) {
    // An empty message means the sample is accepted.
    EXPECT_EQ(IntervalLinkageRefusal(doc), "");
    // Member 100 of pedigree 2 would be written 2 x 100 + 100 = 300, which is also pedigree 3's
    // member 0.
    doc.indList.back() = std::make_unique<CObInd>("P2", "4", "1", "2", 2, 1, 2, 100, 1, 2);
    EXPECT_EQ(IntervalLinkageRefusal(doc), kMsgIntervalMemberNumbers);
}

TEST_F(IntervalLinkageBridge, RunFoldersArePrivateAndOnlyTheLatestFinishedStays) {
    // Each call makes a distinct folder under the temp folder with no group or other permissions.
    // Finishing a folder removes the one finished before it, so after a and then b only b remains.
    const std::string a = MakeIntervalLinkageFolder(), b = MakeIntervalLinkageFolder();
    ASSERT_FALSE(a.empty());
    ASSERT_NE(a, b);
    EXPECT_EQ(a.rfind(GetTempFolder(), 0), 0u);
    EXPECT_EQ(fs::status(a).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    FinishIntervalLinkageFolder(a);
    EXPECT_TRUE(fs::exists(a));
    FinishIntervalLinkageFolder(b);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
}

// ---------------------------------------------------------------------------------------
// The output

struct OutputCase {
    const char* name;
    std::string text;
    std::vector<double> estimates;  // the first entries expected (the rest missing)
    // Entries 0 to 3 are the natural logs of four hypotheses' likelihoods and entry 4 is the
    // statistic.
    std::array<double, 5> results;
};

// ln of what the lines say; M the missing value.
const double kM = kMissingDouble;

// The cases show that the third of five hypothesis blocks is skipped entirely, so its 9.9 and
// LH=0.9 are never stored. Estimates from the blocks that are read are packed one after another. A
// likelihood is taken after "LH=", and one that is absent, not a number, zero or negative stays
// missing. An LH line with no Final block still counts as a hypothesis.
std::vector<OutputCase> OutputCases() {
    const std::string tail = "\r\n2*ln(hyp1/hyp0)= 7.5\r\n";
    std::vector<OutputCase> cases;
    cases.push_back({"FourHypothesesHypothesisTwoSkipped",
                     "head\r\nLH0: LH=0.5; it 3\r\nFinal\r\n1.5\r\n\r\n"
                     "LH1 LH=0.25;\r\nFinal estimates\r\n2.5\r\n\r\n"
                     "LH2 LH=0.9;\r\nFinal\r\n9.9\r\n\r\n"
                     "LH3 LH=0.125\r\nFinal\r\n3.5\r\n\r\n"
                     "LH4 no likelihood here\r\nFinal\r\n4.5\r\n" +
                         tail,
                     {1.5, 2.5, 3.5, 4.5},
                     {std::log(0.5), std::log(0.25), std::log(0.125), kM, 7.5}});
    cases.push_back({"TwoNumbersALineBlanksAndFurtherNumbersIgnored",
                     "LH LH=1\r\nFinal\r\n12 3.5 7\r\n   \r\n-0.25  \r\n\r\n"
                     "LH\r\nFinal\r\n1\r\n\r\nLH\r\nLH\r\nFinal\r\n2\r\n\r\nLH\r\nFinal\r\n3\r\n" +
                         tail,
                     {12, 3.5, -0.25, 1, 2, 3},
                     {0.0, kM, kM, kM, 7.5}});
    cases.push_back({"NoFinalAfterAnLhLine", "LH LH=0.5;\r\nFinal\r\n1\r\n\r\nLH LH=0.5;\r\nno block\r\n",
                     {1},
                     {std::log(0.5), std::log(0.5), kM, kM, kM}});
    cases.push_back({"NoStatisticLine",
                     "LH\r\nFinal\r\n1\r\n\r\nLH\r\nFinal\r\n2\r\n\r\nLH\r\nLH\r\nFinal\r\n3\r\n\r\nLH\r\nFinal\r\n4\r\n",
                     {1, 2, 3, 4},
                     {kM, kM, kM, kM, IntervalLinkageResults::kNoStatistic}});
    cases.push_back({"LikelihoodZeroAndNegativeHaveNoLogarithm",
                     "LH LH=0;\r\nFinal\r\n\r\nLH LH=-2;\r\nFinal\r\n\r\nLH\r\nLH LH=x;\r\nFinal\r\n\r\nLH LH=2\r\nFinal\r\n" +
                         tail,
                     {},
                     {kM, kM, kM, std::log(2.0), 7.5}});
    return cases;
}

// Estimates beyond the listed ones must be missing. The loop runs over the whole fixed size of
// r.estimates.
TEST_F(IntervalLinkageBridge, OutputTable) {
    for (const OutputCase& c : OutputCases()) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        IntervalLinkageResults r;
        ParseIntervalLinkageOutput(in, r);
        for (size_t i = 0; i < r.estimates.size(); ++i)
            EXPECT_DOUBLE_EQ(r.estimates[i], i < c.estimates.size() ? c.estimates[i] : kM) << i;
        for (size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(r.results[i], c.results[i]) << i;
    }
}

// The first block holds 130 numbers, but only the first 100 are kept. The statistic, written with
// no blank or line end after "=", is still read after the overflow.
TEST_F(IntervalLinkageBridge, OutputPastOneHundredEstimatesIsDropped) {
    std::string text = "LH\r\nFinal\r\n";
    for (int i = 0; i < 130; ++i) text += std::to_string(i) + "\r\n";
    text += "\r\nLH\r\nFinal\r\n\r\nLH\r\nLH\r\nFinal\r\n\r\nLH\r\nFinal\r\n\r\n2*ln(hyp1/hyp0)=1.25";
    std::istringstream in(text);
    IntervalLinkageResults r;
    ParseIntervalLinkageOutput(in, r);
    for (int i = 0; i < 100; ++i) EXPECT_DOUBLE_EQ(r.estimates[static_cast<size_t>(i)], i);
    EXPECT_DOUBLE_EQ(r.Statistic(), 1.25);
}

// Entries 0 to 79 are filled and 80 to 99 left missing. With two traits, entry 19 is block 1,
// place 4, so 119 - 2.0 = 117. With one trait, entry 9 is block 1, place 1, so 109 - 3.5 = 105.5.
// Entries of the fifth block keep their values.
TEST_F(IntervalLinkageBridge, GenotypeMeansUnshiftedInBlocksOfEightAndFifteen) {
    IntervalLinkageFiles files;
    files.shifts = {3.5, 2.0};
    for (const int traits : {1, 2}) {
        SCOPED_TRACE(traits);
        files.traits = traits;
        IntervalLinkageResults r;
        for (size_t i = 0; i < 80; ++i) r.estimates[i] = 100.0 + static_cast<double>(i);
        UnshiftGenotypeMeans(files, r);
        const int block = traits == 1 ? 8 : 15;
        for (int i = 0; i < 100; ++i) {
            const int h = i / block, e = i % block;
            double shift = 0.0;
            if (h < 4 && e >= 1 && e <= 3) shift = 3.5;
            if (h < 4 && traits == 2 && e >= 4 && e <= 6) shift = 2.0;
            const double expected = i < 80 ? 100.0 + i - shift : kM;
            EXPECT_DOUBLE_EQ(r.estimates[static_cast<size_t>(i)], expected) << i;
        }
    }
}

// ---------------------------------------------------------------------------------------
// The run of the program

// A clock whose every sleep is a second: hours pass at once.
ProgramClock FastClock() {
    // now and sleep share one counter through the shared pointer. Each sleep adds 1000 ms whatever
    // is asked, so one loop step is one second.
    auto now = std::make_shared<int64_t>(0);
    ProgramClock c;
    c.now = [now] { return std::chrono::milliseconds(*now); };
    c.sleep = [now](std::chrono::milliseconds) { *now += 1000; };
    return c;
}

// Progress is reported once a second, from 1 to 14401, which is one past 4 x 3600. The program is
// then stopped, the run ends kTimedOut and the statistic stays missing.
TEST_F(IntervalLinkageBridge, NeverEndingProgramIsStoppedAfterSecond14401) {
    IntervalLinkageFiles files;
    ASSERT_TRUE(WriteIntervalLinkageInputs(doc, Request(false), folder, files));
    IntervalRunOptions options;
    options.program = FakeAs("eil-hang");
    std::vector<int32_t> seconds;
    options.progress = [&](int32_t s) { seconds.push_back(s); };
    options.clock = FastClock();
    const IntervalRunOutcome outcome = RunIntervalLinkageProgram(files, options);
    EXPECT_EQ(outcome.end, IntervalRunEnd::kTimedOut);
    EXPECT_DOUBLE_EQ(outcome.results.Statistic(), kM);
    ASSERT_EQ(seconds.size(), 14401u);
    EXPECT_EQ(seconds.front(), 1);
    EXPECT_EQ(seconds.back(), 14401);
}

TEST_F(IntervalLinkageBridge, OutputIsReadOnlyAfterTheProgramEnded) {
    IntervalLinkageFiles files;
    ASSERT_TRUE(WriteIntervalLinkageInputs(doc, Request(false), folder, files));
    // The stand-in writes an unfinished out.out first and completes it 0.4 s later.
    IntervalRunOptions options;
    // This uses the real clock. Had the first version of out.out been read, it would hold no Final
    // block and no statistic line, so the 3.25 below could not appear.
    options.program = FakeAs("eil-linger");
    const IntervalRunOutcome outcome = RunIntervalLinkageProgram(files, options);
    ASSERT_EQ(outcome.end, IntervalRunEnd::kFinished);
    EXPECT_DOUBLE_EQ(outcome.results.Statistic(), 3.25);
    // The stand-in writes Len's shifted mean 4.5 (+0, +1, +2) as the genotype means: 1.0
    // once the shift is off.
    const auto& e = outcome.results.estimates;
    for (int h = 0; h < 4; ++h) {
        EXPECT_DOUBLE_EQ(e[static_cast<size_t>(8 * h + 1)], 1.0);
        EXPECT_DOUBLE_EQ(e[static_cast<size_t>(8 * h + 3)], 3.0);
    }
    EXPECT_DOUBLE_EQ(outcome.results.results[0], std::log(1.0 / 2));
    EXPECT_DOUBLE_EQ(outcome.results.results[2], std::log(1.0 / 5));
    // Once read, the output is found as out_1.out and no longer as out.out.
    EXPECT_TRUE(fs::exists(folder + "out_1.out"));
    EXPECT_FALSE(fs::exists(folder + "out.out"));
}

TEST_F(IntervalLinkageBridge, PathWithBlanksAndShellCharactersRunsOnlyThatProgram) {
    // The folder and program names hold blanks, ';', '&', quotes, '$( )' and '|'. A shell reading
    // the path would run the touch commands and leave the PWNED files.
    const std::string odd = scratch + "/a dir; touch PWNED & 'x' $(touch PWNED2)";
    fs::create_directory(odd);
    const std::string program = odd + "/eil fake;touch PWNED3|cat.exe";
    fs::create_symlink(ORV_FAKE_EIL, program);
    IntervalLinkageFiles files;
    ASSERT_TRUE(WriteIntervalLinkageInputs(doc, Request(true), folder, files));
    IntervalRunOptions options;
    options.program = program;
    const IntervalRunOutcome outcome = RunIntervalLinkageProgram(files, options);
    ASSERT_EQ(outcome.end, IntervalRunEnd::kFinished);
    EXPECT_DOUBLE_EQ(outcome.results.Statistic(), 3.25);
    // Age's genotype means (entries 4-6 of each block of 15) are its mean 10 (+0, +1, +2).
    EXPECT_DOUBLE_EQ(outcome.results.estimates[4], 10.0);
    // With two traits the blocks are 15 long. Entry 21 is block 1, place 6: 10 + 2 with a shift of
    // 0.
    EXPECT_DOUBLE_EQ(outcome.results.estimates[15 + 6], 12.0);
    // It ran in the run folder with no argument, and nothing else ran.
    EXPECT_EQ(File("ran.txt"), "1\n" + fs::canonical(folder).string() + "\n");
    for (const fs::path& where : {fs::path(scratch), fs::path(odd), fs::path(folder), fs::current_path()})
        for (const char* name : {"PWNED", "PWNED2", "PWNED3"}) EXPECT_FALSE(fs::exists(where / name)) << where;
}

TEST_F(IntervalLinkageBridge, ProgramThatCannotStartSaysWhy) {
    IntervalLinkageFiles files;
    ASSERT_TRUE(WriteIntervalLinkageInputs(doc, Request(false), folder, files));
    IntervalRunOptions options;
    options.program = scratch + "/no such program";
    const IntervalRunOutcome outcome = RunIntervalLinkageProgram(files, options);
    // A program that does not exist ends kNotStarted, and the error text names the path given.
    EXPECT_EQ(outcome.end, IntervalRunEnd::kNotStarted);
    EXPECT_NE(outcome.error.find("no such program"), std::string::npos);
}

}  // namespace
}  // namespace iltest
