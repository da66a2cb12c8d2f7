// The FBAT and QTDT bridges with fake programs that the tests write: the input files byte
// for byte, the output parsers, the program run (arguments, standard input, the bound) and
// the private folders of the calls.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/core/msgbox.h"
#include "models/tdtbridges.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/test_files.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;
// Runs the FBAT and QTDT bridges end to end against small /bin/sh scripts that the fixture writes
// into a scratch folder and names as run.program. Each test builds a document and calls RunFbat or
// RunQtdt with a BridgeRun. The run's tempFolder is the fixture's tmp folder, and its usedFolder
// string receives the private call folder the bridge made. The test then reads that folder back to
// check the written input files, the captured arguments or standard input, and the parsed result.
// The two parsers are also driven directly with text cases, and FastClock stands in for the clock
// so a never-ending program reaches the bound without waiting for it in real time.
std::string Text(const std::string& p) { return orv_test::ReadFile(p); }

constexpr float R = kMissingFloat;

// Pedigree 1: founders 1 (male) and 2, their child 3, a child 4 whose mother is unknown;
// pedigree 2: a founder; pedigree 3: a founder.
void MakeBridgeSample(CVesku1Doc& doc) {
    smptest::AddPerson(doc, "P", "1", "", "", 1, 1, 1, 1, 0, 0);
    smptest::AddPerson(doc, "P", "2", "", "", 2, 1, 1, 2, 0, 0);
    smptest::AddPerson(doc, "P", "3", "1", "2", 2, 1, 1, 3, 1, 2);
    smptest::AddPerson(doc, "P", "4", "1", "", 1, 1, 1, 4, 1, 0);
    smptest::AddPerson(doc, "Q", "9", "", "", 2, 1, 2, 1, 0, 0);
    smptest::AddPerson(doc, "S", "5", "", "", 1, 1, 3, 1, 0, 0);
}
// Codes one-based: 1 (1/1), 2 and 3 (heterozygous), 4 (2/2), 7 (out of range), 0 (untyped).
const int32_t kCodes[] = {0, 1, 2, 3, 4, 7, 0};
// One trait value per person, zero-based, in the order MakeBridgeSample adds them. kCodes carries
// an unused entry 0 before its six codes, so both arrays cover the same six people.
const float kTrait[] = {1.5f, R, -2.25f, 1234.5f, 0.1f, 3.0f};

// Gives each test the six-person sample and a shared temporary folder tmp inside the scratch
// folder. Through run.usedFolder it also gives the string into which the bridge writes the private
// folder of its last call.
class BridgeTest : public orv_test::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        MakeBridgeSample(doc);
        tmp = (dir / "tmp").string();
        fs::create_directories(tmp);
        run.tempFolder = tmp + "/";
        run.usedFolder = &used;
    }
    // Writes an executable /bin/sh script under the scratch folder and returns its path for
    // run.program. Parent folders are made first so a name such as "with blank/fbat prog" can
    // carry folders of its own, and mode 0755 lets the bridge start it directly.
    std::string Script(const std::string& name, const std::string& body) {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        const std::string text = "#!/bin/sh\n" + body + "\n";
        WriteFile(p, std::vector<uint8_t>(text.begin(), text.end()));
        chmod(p.c_str(), 0755);
        return p.string();
    }
    // Lists the entries of tmp whose file name starts with prefix, since rfind at position 0
    // matches only there; this shows whether a call folder was made at all.
    std::vector<std::string> CallFolders(const std::string& prefix) const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(tmp))
            if (e.path().filename().string().rfind(prefix, 0) == 0) v.push_back(e.path().string());
        return v;
    }

    CVesku1Doc doc;
    std::string tmp, used;
    BridgeRun run;
};

// A clock on which each wait passes a whole second.
ProgramClock FastClock() {
    // The time lives in a shared counter, so now, sleep and every copy of the returned clock see
    // the same value.
    auto t = std::make_shared<int64_t>(0);
    ProgramClock c;
    c.now = [t] { return std::chrono::milliseconds(*t); };
    c.sleep = [t](std::chrono::milliseconds) {
        *t += 1000;
        // Half a millisecond of real time per simulated second still leaves the started program
        // time to run between the bridge's waits.
        usleep(500);
    };
    return c;
}

// ---------------------------------------------------------------------------------------
// FBAT

using FbatBridge = BridgeTest;

TEST_F(FbatBridge, InputFilesByteForByteAndTheScriptOnStandardInput) {
    // The fake reads its script from standard input, as FBAT does, and answers.
    run.program = Script("fbat", "cat > stdin.txt; printf 'header\\nMarker  allele\\nGene1   a   1.234   0.04321\\n'");
    double stat = -5, p = -5;
    RunFbat(doc, kCodes, kTrait, &stat, &p, run);
    EXPECT_DOUBLE_EQ(stat, 1.234);
    EXPECT_DOUBLE_EQ(p, 0.04321);
    ASSERT_FALSE(used.empty());
    // Each person's id is the pedigree times 100 plus the member number (101, 201, 301). An
    // unknown parent is 0, an untyped person gets "0 0", and every line, like the Gene1 header,
    // ends in CRLF.
    EXPECT_EQ(Text(used + "/test.ped"),
              "Gene1\r\n"
              "1 101 0 0 1 0  1 1\r\n"
              "1 102 0 0 2 0  1 2\r\n"
              "1 103 101 102 2 0  1 2\r\n"
              "1 104 101 0 1 0  2 2\r\n"
              "2 201 0 0 2 0  1 2\r\n"
              "3 301 0 0 1 0  0 0\r\n");
    // Values carry seven decimals and a missing value is a lone "-"; 1234.5 shows the field widens
    // rather than being cut.
    EXPECT_EQ(Text(used + "/test.phe"),
              "Trait1\r\n"
              "1 101 1.5000000\r\n"
              "1 102 -\r\n"
              "1 103 -2.2500000\r\n"
              "1 104 1234.5000000\r\n"
              "2 201 0.1000000\r\n"
              "3 301 3.0000000\r\n");
    // The command script loads both files, names the trait and the marker, then quits. The same
    // bytes are kept as com.txt and fed to standard input.
    const std::string script = "load test.ped\r\nload test.phe\r\ntrait Trait1\r\nfbat Gene1\r\nquit\r\n";
    EXPECT_EQ(Text(used + "/com.txt"), script);
    EXPECT_EQ(Text(used + "/stdin.txt"), script);
    struct ::stat st;
    // The call folder is made with mode 0700, open only to its owner.
    ASSERT_EQ(::stat(used.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FbatBridge, EmptySampleWritesOnlyTheHeadersAndStillRuns) {
    CVesku1Doc empty;
    // The fake records that it ran and prints a line without Marker, so the parser's defaults are
    // expected rather than kNoProgramOutput.
    run.program = Script("fbat", "echo ran > ran.txt; echo x");
    double stat = -5, p = -5;
    // Null code and trait arrays are accepted when the document has nobody in it.
    RunFbat(empty, nullptr, nullptr, &stat, &p, run);
    EXPECT_EQ(Text(used + "/test.ped"), "Gene1\r\n");
    EXPECT_EQ(Text(used + "/test.phe"), "Trait1\r\n");
    EXPECT_EQ(Text(used + "/ran.txt"), "ran\n");
    EXPECT_EQ(stat, 0.0);
    EXPECT_EQ(p, 1.0);
}

TEST(FbatBridgeParser, MarkerLineAndTheLineAfterIt) {
    struct Case {
        const char* what;
        std::string text;
        double stat, p;
    };
    // Every failed case yields statistic 0 and P 1: a star after the P-value, a following line
    // with one number, Marker as the last line, no Marker at all, or Marker after a leading blank.
    // With two Marker lines the first one wins, and CRLF endings still parse.
    const std::vector<Case> cases = {
        {"values", "x\nMarker all\nGene1 a  12.5    0.000400\n", 12.5, 0.0004},
        {"crlf", "Marker\r\n  3.25000  0.07100\r\n", 3.25, 0.071},
        {"star", "Marker\nGene1 a  12.5    0.000400*\n", 0.0, 1.0},
        {"short line", "Marker\n5\n", 0.0, 1.0},
        {"marker last", "Marker\n", 0.0, 1.0},
        {"no Marker", "nothing here\n 1.0 2.0\n", 0.0, 1.0},
        {"first Marker counts", "Marker\n   1.50000  0.20000\nMarker\n   9.00000  0.00100\n", 1.5, 0.2},
        {"Marker not at the start", " Marker\n   1.50000  0.20000\n", 0.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both outputs start at -5, so a case that parses nothing still shows that the defaults
        // were written.
        double stat = -5, p = -5;
        ParseFbatOutput(c.text, stat, p);
        EXPECT_DOUBLE_EQ(stat, c.stat);
        EXPECT_DOUBLE_EQ(p, c.p);
    }
}

TEST_F(FbatBridge, NoOutputOrAProgramThatNeverEndsGivesMinus99) {
    struct Case {
        const char* what;
        std::string body;
    };
    // A silent program, one that never ends, and one that prints a full result and then never ends
    // all give kNoProgramOutput for both values. Output from a program stopped at the bound is not
    // used.
    for (const Case& c : std::vector<Case>{{"silent", "exit 0"}, {"never ends", "while :; do sleep 1; done"},
                                           {"output then never ends", "echo Marker; echo ' 1.0 0.5'; while :; do sleep 1; done"}}) {
        SCOPED_TRACE(c.what);
        run.program = Script("fbat", c.body);
        run.clock = FastClock();
        double stat = -5, p = -5;
        RunFbat(doc, kCodes, kTrait, &stat, &p, run);
        EXPECT_EQ(stat, kNoProgramOutput);
        EXPECT_EQ(p, kNoProgramOutput);
    }
}

TEST_F(FbatBridge, MemberNumber100IsRefusedWithNothingWrittenOrStarted) {
    smptest::AddPerson(doc, "P", "100", "1", "2", 1, 1, 1, 100, 1, 2);
    // The script would leave a file named started if it were ever run.
    run.program = Script("fbat", "touch " + (dir / "started").string());
    MessageBoxRecorder boxes;
    double stat = -5, p = -5;
    RunFbat(doc, nullptr, nullptr, &stat, &p, run);
    // A refusal is reported as -1 for both values, apart from kNoProgramOutput.
    EXPECT_EQ(stat, -1.0);
    EXPECT_EQ(p, -1.0);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{kMsgFbatMembers});
    // No fbat-prefixed folder exists in tmp, so the refusal comes before any call folder is made.
    EXPECT_TRUE(CallFolders("fbat").empty());
    EXPECT_FALSE(fs::exists(dir / "started"));
}

TEST_F(FbatBridge, ProgramPathWithBlanksQuotesAndCommandsRunsOnlyThatProgram) {
    // Each folder name carries blanks, quotes, a semicolon, a command substitution, or & and |. If
    // any of them reached a shell, inj1 or inj2 would be created.
    for (const std::string folder : {"with blank", "quote\"d'", "semi;touch inj1", "sub$(touch inj2)", "amp & pipe |"}) {
        SCOPED_TRACE(folder);
        run.program = Script(folder + "/fbat prog", "echo Marker; echo '  2.00000  0.50000'");
        double stat = -5, p = -5;
        RunFbat(doc, kCodes, kTrait, &stat, &p, run);
        EXPECT_DOUBLE_EQ(p, 0.5);
        EXPECT_FALSE(fs::exists(dir / "inj1"));
        EXPECT_FALSE(fs::exists(dir / "inj2"));
        // The call folder is checked too, since it is the program's working directory.
        EXPECT_FALSE(fs::exists(fs::path(used) / "inj1"));
        EXPECT_FALSE(fs::exists(fs::path(used) / "inj2"));
    }
}

// Files of the fixed names that someone put into the shared folder (a link to a file of the
// user's) are neither written nor read: every call has a private folder of its own.
TEST_F(FbatBridge, SymlinksInTheSharedFolderAreLeftAlone) {
    // precious stands for a user's own file, and four links with the bridge's fixed file names
    // point at it from the shared folder.
    const fs::path precious = dir / "precious.txt";
    WriteFile(precious, {'k', 'e', 'e', 'p'});
    for (const char* name : {"test.ped", "test.phe", "com.txt", "out.txt"}) fs::create_symlink(precious, fs::path(tmp) / name);
    run.program = Script("fbat", "echo Marker; echo '  2.00000  0.25000'");
    double stat = -5, p = -5;
    RunFbat(doc, kCodes, kTrait, &stat, &p, run);
    EXPECT_DOUBLE_EQ(p, 0.25);
    // The file still holds its four bytes, so nothing was written through the links.
    EXPECT_EQ(Text(precious.string()), "keep");
    EXPECT_NE(fs::path(used).parent_path(), fs::path());
    // The call folder is a direct child of tmp, not tmp itself.
    EXPECT_EQ(fs::path(used).parent_path(), fs::path(tmp));
}

TEST_F(FbatBridge, AFinishingCallRemovesOlderFinishedFoldersOnly) {
    fs::create_directories(fs::path(tmp) / "fbat-running");  // a call under way: no mark
    run.program = Script("fbat", "echo Marker; echo '  2.00000  0.25000'");
    double stat = -5, p = -5;
    RunFbat(doc, kCodes, kTrait, &stat, &p, run);
    const std::string first = used;
    RunFbat(doc, kCodes, kTrait, &stat, &p, run);
    EXPECT_NE(first, used);
    // On finishing, the second call removed the first call's folder but kept its own output and
    // the unmarked fbat-running folder.
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(used + "/out.txt"));
    EXPECT_TRUE(fs::exists(fs::path(tmp) / "fbat-running"));
}

// A fake FBAT that computes the McNemar TDT from the test.ped it reads: over each child of
// two typed parents, every heterozygous parent counts the allele it transmitted (b: allele
// 2, c: allele 1) when the child's genotype tells it; x = (b - c)^2 / (b + c), P its
// chi-square tail on one degree of freedom.
TEST_F(FbatBridge, FakeFbatComputesTheMcNemarTdtFromTheFileItReads) {
    // The fields used are $2 person id, $3 father, $4 mother, and $7 and $8 the alleles. g is the
    // allele sum (2 for 1/1, 3 heterozygous, 4 for 2/2, 0 untyped) and h flags a heterozygote. For
    // a heterozygous parent p with other parent o: when both are heterozygous, only a homozygous
    // child tells (1/1 adds to c, 2/2 to b). Otherwise t = g[child] - g[o] / 2 is the allele p
    // passed, where 2 adds to b and 1 adds to c.
    const char* awk = R"AWK(awk 'NR > 1 { g[$2] = $7 + $8; h[$2] = ($7 + 0 != $8 + 0); fa[$2] = $3; mo[$2] = $4; n[NR] = $2 }
END { b = 0; c = 0;
  for (i in n) { k = n[i]; f = fa[k]; m = mo[k];
    if (f == 0 || m == 0 || g[k] == 0 || g[f] == 0 || g[m] == 0) continue;
    for (s = 0; s < 2; s++) { p = s ? f : m; o = s ? m : f; if (!h[p]) continue;
      if (h[o]) { if (g[k] == 2) c += 1; else if (g[k] == 4) b += 1; else continue; continue }
      t = g[k] - g[o] / 2; if (t == 2) b += 1; else if (t == 1) c += 1 } }
  x = (b + c) > 0 ? (b - c) ^ 2 / (b + c) : 0;
  z = sqrt(x / 2); t = 1 / (1 + 0.3275911 * z);
  p = t * (0.254829592 + t * (-0.284496736 + t * (1.421413741 + t * (-1.453152027 + t * 1.061405429)))) * exp(-z * z);
  print "Marker"; printf "Gene1 %8.3f%8.5f\n", x, p }' test.ped)AWK";
    // awk has no erfc: the fake takes the chi-square tail on one degree of freedom,
    // erfc(sqrt(x / 2)), from Abramowitz and Stegun's 7.1.26 (error below 2e-7, under the
    // five printed digits).
    run.program = Script("fbat", std::string("cat > /dev/null; ") + awk);
    // Three trios in pedigree 1..3: 1 x 2 heterozygous x 1/1 -> child 1/2 (b), 1 x 2 -> 1/1 (c);
    // 1/2 x 1/2 -> 2/2 (b, b); 1/2 x 2/2 -> 2/2 (b).
    CVesku1Doc trios;
    // Each row gives father, mother and child codes for one trio, with 1 for 1/1, 2 or 3
    // heterozygous and 4 for 2/2. In trio 4, for example, the fake computes t = 4 - 4 / 2 = 2, one
    // more b.
    const int32_t kids[][3] = {{2, 1, 2}, {2, 1, 1}, {2, 3, 4}, {2, 4, 4}};
    // Entry 0 stays unused because the codes are one-based, as in kCodes.
    std::vector<int32_t> codes = {0};
    for (int t = 0; t < 4; ++t) {
        smptest::AddPerson(trios, "T", "f", "", "", 1, 1, t + 1, 1, 0, 0);
        smptest::AddPerson(trios, "T", "m", "", "", 2, 1, t + 1, 2, 0, 0);
        smptest::AddPerson(trios, "T", "c", "f", "m", 1, 1, t + 1, 3, 1, 2);
        for (int j = 0; j < 3; ++j) codes.push_back(kids[t][j]);
    }
    // b = 4 and c = 1 give x = 9 / 5 = 1.8. The fake prints x with three decimals and P with five,
    // hence the tolerances 5e-4 and 5e-6.
    const double b = 4, c = 1, x = (b - c) * (b - c) / (b + c);
    double stat = -5, p = -5;
    RunFbat(trios, codes.data(), nullptr, &stat, &p, run);
    EXPECT_NEAR(stat, x, 5e-4);
    EXPECT_NEAR(p, std::erfc(std::sqrt(x / 2)), 5e-6);
}

// ---------------------------------------------------------------------------------------
// QTDT

using QtdtBridge = BridgeTest;

TEST_F(QtdtBridge, InputFilesByteForByteAndArgumentsOfBothRuns) {
    // The fake appends each argument on its own line and "--" after each run, then prints the same
    // P-value, so both outputs are 0.25.
    run.program = Script("qtdt", "for a in \"$@\"; do echo \"$a\" >> args.txt; done; echo '--' >> args.txt;"
                                 "echo '  p-value: 0.25'");
    double plain = -5, cp = -5;
    RunQtdt(doc, kCodes, kTrait, &plain, &cp, run);
    EXPECT_DOUBLE_EQ(plain, 0.25);
    EXPECT_DOUBLE_EQ(cp, 0.25);
    // Members keep their own numbers within the pedigree, and unknown parents and the missing
    // trait are x. Alleles are written "a/ b", untyped ones "x/ x", and every line ends in CRLF.
    EXPECT_EQ(Text(used + "/qtest.ped"),
              "1  1  x  x  1  1/ 1   1.5000000\r\n"
              "1  2  x  x  2  1/ 2   x\r\n"
              "1  3  1  2  2  1/ 2   -2.2500000\r\n"
              "1  4  1  x  1  2/ 2   1234.5000000\r\n"
              "2  1  x  x  2  1/ 2   0.1000000\r\n"
              "3  1  x  x  1  x/ x   3.0000000\r\n");
    EXPECT_EQ(Text(used + "/qtest.dat"), "M Marker1\r\nT Trait1\r\n");
    // Each flag is joined to its path without a blank; the second run repeats both flags and adds
    // -cp.
    const std::string d = "-d" + used + "/qtest.dat", p = "-p" + used + "/qtest.ped";
    EXPECT_EQ(Text(used + "/args.txt"), d + "\n" + p + "\n--\n" + d + "\n" + p + "\n-cp\n--\n");
}

TEST(QtdtBridgeParser, PValueLine) {
    struct Case {
        const char* what;
        std::string text;
        double p;
    };
    // A P-value line must start with exactly two blanks before "p-value:". A blank or empty value,
    // other text in front, a single blank, or no such line gives 1.0, and the first matching line
    // wins.
    const std::vector<Case> cases = {
        {"value", "QTDT\n  p-value: 0.0123\n", 0.0123},
        {"crlf and trailing blanks", "  p-value:   3.5e-05  \r\n", 3.5e-05},
        {"empty", "  p-value:\n", 1.0},
        {"blanks only", "  p-value:    \n", 1.0},
        {"after other text", "chi  p-value: 0.0123\n", 1.0},
        {"one blank only", " p-value: 0.0123\n", 1.0},
        {"first one counts", "  p-value: 0.5\n  p-value: 0.7\n", 0.5},
        {"none", "nothing\n", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(ParseQtdtOutput(c.text), c.p);
    }
}

TEST_F(QtdtBridge, SilentFirstRunGivesMinus99AndNoSecondRun) {
    // runs.txt is addressed by absolute path in the scratch folder, so it counts the starts of
    // both possible runs.
    run.program = Script("qtdt", "echo run >> " + (dir / "runs.txt").string());
    double plain = -5, cp = -5;
    RunQtdt(doc, kCodes, kTrait, &plain, &cp, run);
    EXPECT_EQ(plain, kNoProgramOutput);
    // cp keeps its starting -5 because a first run without output stops the bridge before the -cp
    // run, as the single line in runs.txt shows.
    EXPECT_EQ(cp, -5);
    EXPECT_EQ(Text((dir / "runs.txt").string()), "run\n");
}

TEST_F(QtdtBridge, TheCpRunGivesTheSecondValueAndItsOwnFailure) {
    // The third argument is -cp only on the second run, so each run answers with its own value.
    run.program = Script("qtdt", "case \"$3\" in -cp) echo '  p-value: 0.002';; *) echo '  p-value: 0.3';; esac");
    double plain = -5, cp = -5;
    RunQtdt(doc, kCodes, kTrait, &plain, &cp, run);
    EXPECT_DOUBLE_EQ(plain, 0.3);
    EXPECT_DOUBLE_EQ(cp, 0.002);

    // This fake exits without output on the -cp run only, so the plain value survives and only cp
    // becomes kNoProgramOutput.
    run.program = Script("qtdt2", "case \"$3\" in -cp) exit 1;; *) echo '  p-value: 0.3';; esac");
    plain = cp = -5;
    RunQtdt(doc, kCodes, kTrait, &plain, &cp, run);
    EXPECT_DOUBLE_EQ(plain, 0.3);
    EXPECT_EQ(cp, kNoProgramOutput);
}

// The output is read once the program has ended, not when the file first appears.
TEST_F(QtdtBridge, OutputInTwoPartsWithAPauseGivesTheFinalValue) {
    // No fast clock is set, so the 0.3 second pause passes in real time before the P-value
    // appears.
    run.program = Script("qtdt", "echo 'QTDT header'; sleep 0.3; echo '  p-value: 0.0421'");
    double plain = -5, cp = -5;
    RunQtdt(doc, kCodes, kTrait, &plain, &cp, run);
    EXPECT_DOUBLE_EQ(plain, 0.0421);
    EXPECT_DOUBLE_EQ(cp, 0.0421);
}

TEST_F(QtdtBridge, NeverEndingProgramIsStoppedAtTheBound) {
    // The P-value is printed at once, yet a run stopped at the bound still gives kNoProgramOutput.
    // No -cp run follows, so cp stays -5.
    run.program = Script("qtdt", "echo '  p-value: 0.5'; while :; do sleep 1; done");
    run.clock = FastClock();
    double plain = -5, cp = -5;
    RunQtdt(doc, kCodes, kTrait, &plain, &cp, run);
    EXPECT_EQ(plain, kNoProgramOutput);
    EXPECT_EQ(cp, -5);
}

}  // namespace
