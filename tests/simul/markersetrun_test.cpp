// Pieces of the marker-set run without its thread: the minor allele and each individual's
// copies of it (ties give the first allele; bad genotype names count as untyped), twins of a
// sibship sharing a missing count, markers on one chromosome, and the autosave's backup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/core/atomicfile.h"
#include "framework/core/missing.h"
#include "sample/kernel_inputs.h"
#include "simul/markersetdoc.h"
#include "simul/markersetrun.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/test_files.h"
#include "tests/simul/markerset_fixture.h"

namespace {

using namespace orv;
using namespace orv::markersettest;

constexpr float M = kMissingFloat;

TEST(MarkerSetRunParts, MinorAlleleAndCounts) {
    struct Case {
        const char* what;
        std::vector<std::string> genotypes;
        std::string minor;
        float frequency;
        std::vector<float> counts;
    } cases[] = {
        {"tied counts give the first allele", {"A/A", "B/B", "", "AB"}, "A", 0.5f, {2, 0, M, M}},
        {"the rarer second allele", {"A/A", "A/B", "A/A", ""}, "B", 1.0f / 6, {0, 1, 0, M}},
        {"the rarer first allele", {"B/B", "B/A", "B/B", "A/C"}, "A", 1.0f / 6, {0, 1, 0, M}},
    };
    for (const Case& c : cases) {
        CVesku1Doc doc;
        for (size_t i = 0; i < c.genotypes.size(); ++i)
            smptest::AddPerson(doc, "P", std::to_string(i + 1), "", "", 1, 1, 1, static_cast<int32_t>(i) + 1, 0, 0);
        TraitChar& t = AddMarker(doc, 1, "M", {"A", "B"}, c.genotypes);
        std::vector<float> counts;
        const MinorAllele minor =
            CountMinorAlleles(t, doc.ptextmas[static_cast<size_t>(t.m_nSlot)].get(), doc.m_nIndividuals, counts);
        EXPECT_EQ(minor.name, c.minor) << c.what;
        EXPECT_FLOAT_EQ(minor.frequency, c.frequency) << c.what;
        EXPECT_EQ(counts, c.counts) << c.what;
    }
}

TEST(MarkerSetRunParts, TwinsOfASibshipShareAMissingCount) {
    CVesku1Doc doc;
    smptest::AddPerson(doc, "F", "1", "", "", 1, 1, 1, 1, 0, 0);
    smptest::AddPerson(doc, "F", "2", "", "", 2, 1, 1, 2, 0, 0);
    for (int k = 3; k <= 6; ++k) smptest::AddPerson(doc, "F", std::to_string(k), "1", "2", 1, 1, 1, k, 1, 2);
    smptest::AddPedigree(doc, "F", 6);
    smptest::BuildStructure(doc);
    ASSERT_TRUE(PublishWorkArrays(doc, true));
    // Children 3 and 5 are twins (code 7), 4 and 6 twins of code 8; the parents' codes
    // equal the children's but they are no sibs.
    const std::vector<int32_t> zygosity = {7, 7, 7, 8, 7, 8};
    std::vector<float> counts = {1, M, M, 2, 0, M};
    ShareTwinCounts(zygosity, counts);
    EXPECT_EQ(counts, (std::vector<float>{1, M, 0, 2, 0, 2}));
    // A negative or missing zygosity value joins no one.
    std::vector<float> none = {1, M, M, 2, 0, M};
    ShareTwinCounts({0, 0, -1, kMissingInt, -1, kMissingInt}, none);
    EXPECT_EQ(none, (std::vector<float>{1, M, M, 2, 0, M}));
}

TEST(MarkerSetRunParts, TwinCodesOfMeasuredSibs) {
    CVesku1Doc doc;
    smptest::AddPerson(doc, "F", "1", "", "", 1, 1, 1, 1, 0, 0);
    smptest::AddPerson(doc, "F", "2", "", "", 2, 1, 1, 2, 0, 0);
    for (int k = 3; k <= 6; ++k) smptest::AddPerson(doc, "F", std::to_string(k), "1", "2", 1, 1, 1, k, 1, 2);
    smptest::AddPedigree(doc, "F", 6);
    smptest::BuildStructure(doc);
    ASSERT_TRUE(PublishWorkArrays(doc, true));
    struct Case {
        const char* what;
        std::vector<int32_t> zygosity;
        std::vector<float> trait;
        int32_t pairs;
        std::vector<int32_t> codes;
        int32_t allTwins;
    } cases[] = {
        // Children 3 and 4 twins (5), 5 another sib, 6 unmeasured: pairs (3,5), (4,5) are not twins.
        {"twins beside a sib", {5, 5, 5, 5, 0, 5}, {1, 1, 1, 1, 1, M}, 1, {0, 0, 5, 5, 0, 0}, 0},
        // The twins and a measured sib of another code.
        {"twins and another sib", {0, 0, 5, 5, 0, 9}, {M, M, 1, 1, M, 1}, 1, {0, 0, 5, 5, 0, 0}, 0},
        {"every measured pair twins", {0, 0, 5, 5, 0, 9}, {M, M, 1, 1, M, M}, 1, {0, 0, 5, 5, 0, 0}, 1},
        // Zygosity 0 or missing makes no twins.
        {"code 0 and missing", {0, 0, 0, 0, kMissingInt, kMissingInt}, {1, 1, 1, 1, 1, 1}, 0, {0, 0, 0, 0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> codes = {-1};
        int32_t all = -1;
        EXPECT_EQ(BuildTwinCodes(c.zygosity, c.trait.data(), 6, codes, all), c.pairs) << c.what;
        EXPECT_EQ(codes, c.codes) << c.what;
        EXPECT_EQ(all, c.allTwins) << c.what;
    }
    std::vector<int32_t> untouched = {3};
    int32_t all = 7;
    const std::vector<float> trait(6, 1.0f);
    EXPECT_EQ(BuildTwinCodes({}, trait.data(), 6, untouched, all), 0);
    EXPECT_EQ(untouched, std::vector<int32_t>{3});
    EXPECT_EQ(all, 7);
}

TEST(MarkerSetRunParts, MarkersOnOneChromosome) {
    CMarkerSetDoc set;
    for (const char* c : {"1", "1", "2"}) {
        auto m = std::make_unique<CMarker>();
        m->m_strSecondName = c;
        set.markerList.push_back(std::move(m));
    }
    EXPECT_TRUE(MarkersOnOneChromosome(set, 0));
    EXPECT_FALSE(MarkersOnOneChromosome(set, 1));  // the next lies on chromosome 2
    EXPECT_FALSE(MarkersOnOneChromosome(set, 2));  // the last marker
}

class MarkerSetRunBackup : public orv_test::ScratchDirTest {};

TEST_F(MarkerSetRunBackup, AutosaveKeepsThePreviousFile) {
    EXPECT_EQ(MarkerSetBackupPath("/d/screen.set"), "/d/screenb.set");
    EXPECT_EQ(MarkerSetBackupPath("/d.x/screen"), "/d.x/screenb.set");
    CMarkerSetDoc set;
    set.sourcePath = "/first.smp";
    const std::string path = (dir / "screen.set").string();
    set.SetPathName(path);
    ASSERT_TRUE(SaveWithBackup(set));
    EXPECT_FALSE(std::filesystem::exists(dir / "screenb.set"));
    const std::string first = orv_test::ReadFile(path);
    set.sourcePath = "/second.smp";
    set.SetModifiedFlag(true);
    ASSERT_TRUE(SaveWithBackup(set));
    EXPECT_FALSE(set.IsModified());
    EXPECT_EQ(orv_test::ReadFile((dir / "screenb.set").string()), first);
    EXPECT_NE(orv_test::ReadFile(path), first);
    // A backup already there is replaced.
    const std::string second = orv_test::ReadFile(path);
    ASSERT_TRUE(SaveWithBackup(set));
    EXPECT_EQ(orv_test::ReadFile((dir / "screenb.set").string()), second);
}

// Stopped just before its new file takes the name, the marker set's save has the file
// there as it was and the backup whole beside it.
std::string g_markerSetFile, g_markerSetBackup, g_fileThen, g_backupThen;
int g_markerSetStops = 0;

TEST_F(MarkerSetRunBackup, TheFileIsWholeUntilTheNewOneTakesItsName) {
    CMarkerSetDoc set;
    set.sourcePath = "/first.smp";
    g_markerSetFile = (dir / "screen.set").string();
    g_markerSetBackup = (dir / "screenb.set").string();
    set.SetPathName(g_markerSetFile);
    ASSERT_TRUE(SaveWithBackup(set));
    const std::string first = orv_test::ReadFile(g_markerSetFile);
    set.sourcePath = "/second.smp";
    g_markerSetStops = 0;
    orv::SetBeforeRenameHook([](const std::string&, const std::string&) {
        ++g_markerSetStops;
        g_fileThen = std::filesystem::exists(g_markerSetFile) ? orv_test::ReadFile(g_markerSetFile) : "(none)";
        g_backupThen = std::filesystem::exists(g_markerSetBackup) ? orv_test::ReadFile(g_markerSetBackup) : "(none)";
    });
    const bool saved = SaveWithBackup(set);
    orv::SetBeforeRenameHook(nullptr);
    ASSERT_TRUE(saved);
    ASSERT_EQ(g_markerSetStops, 1);
    EXPECT_TRUE(g_fileThen == first);
    EXPECT_TRUE(g_backupThen == first);
    EXPECT_TRUE(orv_test::ReadFile(g_markerSetBackup) == first);
    EXPECT_FALSE(orv_test::ReadFile(g_markerSetFile) == first);
}

}  // namespace
