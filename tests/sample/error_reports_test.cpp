// Error reports of an import: the files byte for byte, the repair of marker columns, and
// which files go to the spreadsheet program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "archive/opentextfiles.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/tempdir.h"
#include "import_test_util.h"
#include "sample/error_reports.h"
#include "sample/import_traits.h"
#include "sample/vesku1doc.h"
#include "smp_fixture.h"
#include "stats/kernel.h"
#include "tests/common/user_file_cases.h"
#include "tests/common/xlsx_parts.h"

namespace orv {
namespace {

using importtest::ReadFile;

// Records what would be opened: the reports arrive as one workbook, recorded by the names
// of its sheets (read from the file); the program's opener is back afterwards.
struct OpenerRecorder {
    OpenerRecorder() {
        previous = SetTextFilesOpener([this](const std::vector<std::string>& paths) {
            EXPECT_EQ(paths.size(), 1u);
            EXPECT_TRUE(paths[0].size() > 5 && paths[0].substr(paths[0].size() - 5) == ".xlsx") << paths[0];
            calls.push_back(orv_test::XlsxParts(paths[0]).SheetNames());
            return true;
        });
    }
    ~OpenerRecorder() { SetTextFilesOpener(previous); }
    std::vector<std::vector<std::string>> calls;
    TextFilesOpener previous;
};

// A fresh private temporary folder for each case.
std::string Folder() {
    const std::string folder = GetTempFolder();
    std::filesystem::remove_all(folder);
    return GetTempFolder();
}

// MakeFamilies rows: 0 S1, 1 S2; pedigree A: 2 "1", 3 "2", 4 "3" (1 x 2), 5 "4" (1 x 2),
// 6 "5", 7 "6", 8 "7" (3 x 5), 9 "8" (6 x 4); pedigree B: 10 b1, 11 b2, 12 b3 (b1 x b2).
// A marker of the given genotype names and codes per row (0 untyped).
TraitChar& AddMarker(CVesku1Doc& doc, const std::string& name, const std::vector<std::string>& genotypes,
                     const std::vector<int32_t>& codes) {
    TraitChar& m = smptest::AddTrait<int32_t>(doc, doc.m_nNextTraitKey, TraitChar::kMarker, name, codes, 0);
    for (const std::string& g : genotypes) m.Phenotypes->AddMember(g);
    BuildMarkerLocus(&m);
    return m;
}

const std::vector<std::string> kGenotypes = {"1/1", "1/2", "2/2"};

std::vector<int32_t> Codes(const CVesku1Doc& doc, const TraitChar& t) {
    const int32_t* c = doc.ptextmas[static_cast<size_t>(t.m_nSlot)].get();
    return std::vector<int32_t>(c, c + doc.m_nIndividuals);
}

TEST(ErrorReports, BothOptionsOffWriteNothing) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    TraitChar& m = AddMarker(doc, "M", kGenotypes, {0, 0, 0, 0, 1, 0, 1, 0, 3});
    const std::string folder = Folder();
    OpenerRecorder opener;
    CImportReportOptions o;
    doc.WriteErrorReports({&m}, nullptr, o);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(opener.calls.empty());
    EXPECT_EQ(Codes(doc, m)[8], 3);
}

TEST(ErrorReports, MissingValuesOfTheKeyedRows) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    const int32_t M = kMissingInt;
    const float R = kMissingFloat;
    TraitChar& key = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kText, "ID", {1, 2, 3}, 0);
    key.Phenotypes->AddMember("k1");
    key.Phenotypes->AddMember("k2");
    key.Phenotypes->AddMember("k3");
    TraitChar& age = smptest::AddTrait<int32_t>(doc, 2, TraitChar::kInteger, "Age", {1, 2, 3}, M);
    TraitChar& height = smptest::AddTrait<float>(doc, 3, TraitChar::kReal, "Height", {1.5f, 2.5f, R}, R);
    const std::vector<std::string> names = {"k1", "k2", "k3"};
    const std::vector<int32_t> rows = {0, 1, 2};
    CImportReportOptions o;
    o.errorLog = 1;
    o.keyNames = &names;
    o.keyRows = &rows;

    const std::string folder = Folder();
    OpenerRecorder opener;
    doc.WriteErrorReports({&age}, &key, o);
    EXPECT_EQ(ReadFile(folder + "ex.txt"), "Missing Values\nID\tAge\tMissing Values\n_\t____\t____\nMissInd\t0\t\n");
    ASSERT_EQ(opener.calls.size(), 1u);
    EXPECT_EQ(opener.calls[0], (std::vector<std::string>{"Missing Values"}));

    // A missing real (1e8) at k3's row; no key trait: the first title is "Key".
    doc.WriteErrorReports({&age, &height}, nullptr, o);
    EXPECT_EQ(ReadFile(folder + "ex.txt"),
              "Missing Values\nKey\tAge\tHeight\tMissing Values\n_\t____\t____\t____\n"
              "k3\t \t1\t1\n"
              "MissInd\t0\t1\t\n");
}

TEST(ErrorReports, ConflictsListedWithoutRepairAndNothingOpenedWithoutAKeyTable) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    // A: 3 x 5 (1/1 x 1/1) with child 7 of 2/2; B: b1 x b2 (1/1 x 1/1) with b3 of 2/2.
    TraitChar& m = AddMarker(doc, "M", kGenotypes, {0, 0, 0, 0, 1, 0, 1, 0, 3, 0, 1, 1, 3});
    const std::string folder = Folder();
    OpenerRecorder opener;
    CImportReportOptions o;
    o.errorLog = 1;
    doc.WriteErrorReports({&m}, nullptr, o);
    EXPECT_EQ(ReadFile(folder + "ex1.txt"),
              "M\nMendelian conflicts\t\t2\nRel\tPed\tInd\tGenotype\n"
              "Fath\tA\t3\t1/1\nMoth\tA\t5\t1/1\nOff\tA\t7\t2/2\n"
              "Fath\tB\tb1\t1/1\nMoth\tB\tb2\t1/1\nOff\tB\tb3\t2/2\n");
    EXPECT_TRUE(opener.calls.empty());
    EXPECT_EQ(Codes(doc, m), (std::vector<int32_t>{0, 0, 0, 0, 1, 0, 1, 0, 3, 0, 1, 1, 3}));
    EXPECT_EQ(g_nErrorCount, 0);
    EXPECT_EQ(g_pErrorFathers, nullptr);
}

TEST(ErrorReports, WholeFamilyRepairDeletesParentsAndChildren) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    TraitChar& key = smptest::AddTrait<int32_t>(doc, 1, TraitChar::kText, "ID", {0, 0, 0, 0, 1, 0, 2}, 0);
    key.Phenotypes->AddMember("x3");
    key.Phenotypes->AddMember("x5");
    TraitChar& m = AddMarker(doc, "M", kGenotypes, {0, 0, 0, 0, 1, 0, 1, 0, 3});
    const std::string folder = Folder();
    OpenerRecorder opener;
    CImportReportOptions o;
    o.errorLog = 1;
    o.markerErrors = 1;
    doc.WriteErrorReports({&m}, &key, o);
    EXPECT_EQ(Codes(doc, m), std::vector<int32_t>(13, 0));
    EXPECT_EQ(ReadFile(folder + "ex1.txt"),
              "M\nMendelian conflicts\t\t1\nRel\tKey\tPed\tInd\tGenotype\n"
              "Fath\tx3\tA\t3\t1/1\nMoth\tx5\tA\t5\t1/1\nOff\t\tA\t7\t2/2\n");
    EXPECT_EQ(ReadFile(folder + "ex2.txt"),
              "Deleted Genotypes\nPed\tInd\tM\tN of Markers\n--\t--\t---\t----\n"
              "A\t3\t1\t1\nA\t5\t1\t1\nA\t7\t1\t1\n");
    ASSERT_EQ(opener.calls.size(), 1u);
    EXPECT_EQ(opener.calls[0], (std::vector<std::string>{"Deleted Genotyp", "M"}));
}

TEST(ErrorReports, ConflictingIndividualsRepairDeletesTheChildAndTheOtherHomozygousParent) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    // Father 3 of 2/2, mother 5 of 1/1, child 7 of 1/1.
    TraitChar& m = AddMarker(doc, "M", kGenotypes, {0, 0, 0, 0, 3, 0, 1, 0, 1});
    Folder();
    OpenerRecorder opener;
    CImportReportOptions o;
    o.markerErrors = 2;
    doc.WriteErrorReports({&m}, nullptr, o);
    EXPECT_EQ(Codes(doc, m), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(opener.calls.empty());
}

TEST(ErrorReports, ConflictWhoseChildrenAreUntypedDeletesTheParents) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    // 1 x 2 (1/1 x 1/2) cannot have a child 3 carrying allele 3, which 3 x 5 (5 of 3/3)
    // needs for child 7 of 3/3; 3 and 4 are untyped, so deleting them would change nothing
    // and leave the conflict: the parents' genotypes go instead, and the marker is then
    // consistent.
    TraitChar& m = AddMarker(doc, "M", {"1/1", "1/2", "3/3"}, {0, 0, 1, 2, 0, 0, 3, 0, 3});
    const std::string folder = Folder();
    OpenerRecorder opener;
    CImportReportOptions o;
    o.errorLog = 1;
    o.markerErrors = 2;
    doc.WriteErrorReports({&m}, nullptr, o);
    // The first pass reports the parents' family; the second finds nothing more.
    EXPECT_EQ(ReadFile(folder + "ex1.txt"),
              "M\nMendelian conflicts\t\t1\nRel\tPed\tInd\tGenotype\nFath\tA\t1\t1/1\nMoth\tA\t2\t1/2\n");
    EXPECT_EQ(Codes(doc, m), (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 3, 0, 3, 0, 0, 0, 0}));
    // Checked again, the marker has no conflict left.
    CImportReportOptions again;
    again.errorLog = 1;
    const std::string second = Folder();
    doc.WriteErrorReports({&m}, nullptr, again);
    EXPECT_EQ(ReadFile(second + "ex1.txt"), "M\n");
}

TEST(ErrorReports, OnlyMarkerReportsWithConflictsGoToTheSpreadsheet) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    TraitChar& clean = AddMarker(doc, "Clean", kGenotypes, {0, 0, 0, 0, 1, 0, 1, 0, 1});
    TraitChar& bad = AddMarker(doc, "Bad", kGenotypes, {0, 0, 0, 0, 1, 0, 1, 0, 3});
    const std::vector<std::string> names = {"k"};
    const std::vector<int32_t> rows = {0};
    CImportReportOptions o;
    o.errorLog = 1;
    o.keyNames = &names;
    o.keyRows = &rows;
    const std::string folder = Folder();
    OpenerRecorder opener;
    doc.WriteErrorReports({&clean, &bad}, nullptr, o);
    EXPECT_EQ(ReadFile(folder + "ex1.txt"), "Clean\n");
    ASSERT_EQ(opener.calls.size(), 1u);
    EXPECT_EQ(opener.calls[0], (std::vector<std::string>{"Missing Values", "Bad"}));
}

// The reports go through the one writer: they were written with fopen(..., "wb") into ex.txt,
// ex1.txt, ... of the private temporary folder, so a FIFO at ex.txt held the import until
// something read it, and on a full disk the reports were left empty or cut and handed to the
// spreadsheet program without a word.
TEST(NoSaveTouchesAnotherFileInTheErrorReports, EachReportIsPutInPlaceWholeOrNotAtAll) {
    namespace fs = std::filesystem;
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    TraitChar& clean = AddMarker(doc, "Clean", kGenotypes, {0, 0, 0, 0, 1, 0, 1, 0, 1});
    TraitChar& bad = AddMarker(doc, "Bad", kGenotypes, {0, 0, 0, 0, 1, 0, 1, 0, 3});
    const std::vector<std::string> names = {"k"};
    const std::vector<int32_t> rows = {0};
    CImportReportOptions o;
    o.errorLog = 1;
    o.keyNames = &names;
    o.keyRows = &rows;
    const std::string missing = "Missing Values\nKey\tClean\tBad\tMissing Values\n_\t____\t____\t____\n"
                                "k\t1\t1\t2\nMissInd\t1\t1\t\n";
    const std::string conflicts = "Bad\nMendelian conflicts\t\t1\nRel\tPed\tInd\tGenotype\n"
                                  "Fath\tA\t3\t1/1\nMoth\tA\t5\t1/1\nOff\tA\t7\t2/2\n";
    const std::vector<std::string> sheets = {"Missing Values", "Bad"};
    // The reports of one import: what it said, one a line, and what it handed on.
    auto import = [&] {
        OpenerRecorder opener;
        MessageBoxRecorder boxes;
        doc.WriteErrorReports({&clean, &bad}, nullptr, o);
        std::string said = orv_test::Lines(boxes.Texts());
        for (const auto& call : opener.calls) said += "opened " + std::to_string(call.size()) + " sheets\n";
        return said;
    };
    // The files of the folder but the workbook made for the spreadsheet program ("ORV-*").
    auto names_in = [](const std::string& folder) {
        std::set<std::string> in;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("ORV-", 0) != 0) in.insert(e.path().filename().string());
        return in;
    };
    {
        SCOPED_TRACE("an earlier ex.txt is replaced by a new file");
        const std::string folder = Folder();
        const std::string earlier = "the earlier report, still shown by a spreadsheet program\n";
        std::ofstream(folder + "ex.txt", std::ios::binary) << earlier;
        ASSERT_EQ(::link((folder + "ex.txt").c_str(), (folder + "shown").c_str()), 0);
        EXPECT_EQ(import(), "opened 2 sheets\n");
        EXPECT_EQ(ReadFile(folder + "ex.txt"), missing);
        EXPECT_EQ(ReadFile(folder + "ex1.txt"), "Clean\n");
        EXPECT_EQ(ReadFile(folder + "ex2.txt"), conflicts);
        EXPECT_EQ(ReadFile(folder + "shown"), earlier);
        EXPECT_EQ(names_in(folder), (std::set<std::string>{"ex.txt", "ex1.txt", "ex2.txt", "shown"}));
    }
    {
        SCOPED_TRACE("a FIFO at ex.txt is passed over unopened");
        const std::string folder = Folder();
        orv_test::HeldFifo fifo(folder + "ex.txt");
        ASSERT_TRUE(fifo.Ready());
        EXPECT_EQ(import(), "opened 2 sheets\n");
        EXPECT_EQ(fifo.Received(), "");
        EXPECT_FALSE(fifo.Opened());
        EXPECT_EQ(ReadFile(folder + "ex1.txt"), missing);
        EXPECT_EQ(ReadFile(folder + "ex3.txt"), conflicts);
        EXPECT_EQ(names_in(folder), (std::set<std::string>{"ex.txt", "ex1.txt", "ex2.txt", "ex3.txt"}));
    }
    {
        SCOPED_TRACE("a write that fails leaves nothing and hands nothing on");
        const std::string folder = Folder();
        ASSERT_GT(missing.size(), 16u);
        // The first report fails: the user is told once, the others are skipped.
        EXPECT_EQ(orv_test::WithFilesLimitedTo(16, import),
                  "The error reports cannot be written to the folder " + folder + " !\n");
        EXPECT_EQ(names_in(folder), std::set<std::string>{});
    }
}

TEST(ErrorReports, AnUnwritableFolderEndsWithTheMessageAndTheRepairStillRuns) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    TraitChar& m = AddMarker(doc, "M", kGenotypes, {0, 0, 0, 0, 1, 0, 1, 0, 3});
    OpenerRecorder opener;
    MessageBoxRecorder boxes;
    CImportReportOptions o;
    o.errorLog = 1;
    o.markerErrors = 1;
    o.folder = "/nonexistent-orv-folder/x/";
    doc.WriteErrorReports({&m}, nullptr, o);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"The error reports cannot be written to the folder /nonexistent-orv-folder/x/ !"}));
    EXPECT_EQ(boxes.Boxes()[0].caption, "vesku1");
    EXPECT_EQ(Codes(doc, m), std::vector<int32_t>(13, 0));
    EXPECT_TRUE(opener.calls.empty());
}

TEST(ErrorReports, PlantedConflictOfATwentyFiveAlleleMarkerIsFoundWithoutATable) {
    CVesku1Doc doc;
    smptest::MakeFamilies(doc);
    TraitChar* big = doc.MakeMarkerTrait(25, "Big");
    ASSERT_NE(big, nullptr);
    const int32_t c11 = big->Phenotypes->GetCode("1/1");
    const int32_t c2525 = big->Phenotypes->GetCode("25/25");
    int32_t* column = doc.ptextmas[static_cast<size_t>(big->m_nSlot)].get();
    column[4] = c11;
    column[6] = c11;
    column[8] = c2525;
    const std::string folder = Folder();
    OpenerRecorder opener;
    CImportReportOptions o;
    o.errorLog = 1;
    doc.WriteErrorReports({big}, nullptr, o);
    EXPECT_EQ(ReadFile(folder + "ex1.txt"),
              "Big\nMendelian conflicts\t\t1\nRel\tPed\tInd\tGenotype\n"
              "Fath\tA\t3\t1/1\nMoth\tA\t5\t1/1\nOff\tA\t7\t25/25\n");
}

}  // namespace
}  // namespace orv
