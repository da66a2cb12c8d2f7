// The marker simulation's files (Serial/Markers/To Files) are put at the user's names the way
// a document is saved: the pedigree lines (N.txt) and the packed genotypes (N.<10 M>) each go
// through a temporary file and a rename. So an existing file is replaced whole (a second name
// of the old file keeps the old bytes), a read-only file is kept and said, a FIFO is refused
// with its name before anything waits on it, and a write that fails partway leaves the old file
// as it was. The working files between the blocks live in a private folder: the user's own N.1
// and N.2 are never written or removed. Read-only cases run as an ordinary user (root writes any
// file); the failing write runs in a child whose files may not grow past a limit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/traitchar.h"
#include "sample/workarrays.h"
#include "simul/markerfiles.h"
#include "tests/common/as_another_user.h"
#include "tests/common/user_file_cases.h"
#include "tests/sample/smp_fixture.h"

namespace {

using namespace orv;
namespace fs = std::filesystem;
using orv_test::OnDisk;
using orv_test::OnDiskAt;

// Every genotype simulated is 2/2 (code 4), which packs to 2: fifteen of them make the word
// 0x2AAAAAAA, written little-endian.
class AllSecondAlleles : public CMarkerFileWriter {
protected:
    bool Prepare(CVesku1Doc&, const MarkerFileRequest&) override { return true; }
    bool SimulatePass(CVesku1Doc& doc, const int32_t columns[6]) override {
        for (int l = 0; l < 6; ++l) {
            int32_t* column = doc.ptextmas[static_cast<size_t>(columns[l])].get();
            for (int32_t r = 0; r < doc.m_nIndividuals; ++r) column[r] = 4;
        }
        return true;
    }
};

// The father and the son are measured, the mother not.
const std::string kLines = "F1\tF11\tF1\tF1\t1\nF1\tF13\tF11\tF12\t1\n";

// The final file of M blocks: two individuals of 10 M words each, every word 0x2AAAAAAA.
std::string FinalBytes(int blocks) {
    std::string bytes;
    for (int w = 0; w < 2 * 10 * blocks; ++w) bytes += std::string("\xAA\xAA\xAA\x2A", 4);
    return bytes;
}

std::string ReadOnlyText(const std::string& path) { return path + " is read-only, so it is not saved over."; }
std::string NotRegularText(const std::string& path) { return path + " cannot be saved: it is not a regular file."; }

class NoSaveTouchesAnotherFile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orv-markerwrites-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The ordinary user of the read-only cases works in this folder.
        ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
        smptest::MakeTrio(doc);
        trait = &smptest::AddTrait<float>(doc, 1, TraitChar::kReal, "Len", {5.0f, kMissingFloat, 7.0f}, kMissingFloat);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A folder of the user's (the ordinary user's where the test runs as root).
    std::string UsersFolder(const std::string& name) const { return orv_test::MakeUsersFolder(dir + "/" + name); }
    static void Own(const std::string& path) { orv_test::OwnByTheUser(path); }
    static void Put(const std::string& path, const std::string& bytes) { orv_test::PutUsersFile(path, bytes); }
    MarkerFileRequest Request(const std::string& folder, int32_t blocks) const {
        MarkerFileRequest r;
        r.maf = 0.2f;
        r.blocks = blocks;
        r.trait = trait;
        r.path = folder + "/out.txt";
        r.workParent = folder + "/work";
        return r;
    }

    std::string dir;
    CVesku1Doc doc;
    const TraitChar* trait = nullptr;
    MessageBoxRecorder boxes;
};

// Each of the two files the user sees, in each of the four states of its name.
TEST_F(NoSaveTouchesAnotherFile, TheMarkerSimulationsTwoFiles) {
    enum class Name { Text, Final };
    enum class State { Replaced, ReadOnly, Fifo, WriteFails };
    struct Case {
        const char* what;
        Name name;
        State state;
    };
    const Case cases[] = {
        {"the pedigree lines replace a file", Name::Text, State::Replaced},
        {"the pedigree lines onto a read-only file", Name::Text, State::ReadOnly},
        {"the pedigree lines onto a FIFO", Name::Text, State::Fifo},
        {"the pedigree lines fail partway", Name::Text, State::WriteFails},
        {"the genotypes replace a file", Name::Final, State::Replaced},
        {"the genotypes onto a read-only file", Name::Final, State::ReadOnly},
        {"the genotypes onto a FIFO", Name::Final, State::Fifo},
        {"the genotypes fail partway", Name::Final, State::WriteFails},
    };
    const std::string old = "an older file of the user's, longer than either new one: " + std::string(200, 'x');
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.Clear();
        const std::string folder = UsersFolder("case" + std::to_string(k++));
        const MarkerFileRequest request = Request(folder, 1);
        const std::string text = folder + "/out.txt", final = folder + "/out.10";
        const std::string& name = c.name == Name::Text ? text : final;
        const std::string& other = c.name == Name::Text ? final : text;
        const std::string expected = c.name == Name::Text ? kLines : FinalBytes(1);
        // The user's own files that share the run's stem, whatever this run writes.
        Put(folder + "/out.1", "the user's out.1");
        Put(folder + "/out.2", "the user's out.2");

        switch (c.state) {
            case State::Replaced: {
                Put(name, old);
                // A second name of the old file: a file written in place would change it too.
                ASSERT_EQ(link(name.c_str(), (folder + "/second name").c_str()), 0);
                AllSecondAlleles writer;
                EXPECT_TRUE(writer.Write(doc, request));
                EXPECT_TRUE(boxes.Texts().empty());
                EXPECT_EQ(orv_test::ReadFile(name), expected);
                EXPECT_EQ(orv_test::ReadFile(folder + "/second name"), old);
                EXPECT_EQ(orv_test::ReadFile(other), c.name == Name::Text ? FinalBytes(1) : kLines);
                break;
            }
            case State::ReadOnly: {
                Put(name, old);
                ASSERT_EQ(chmod(name.c_str(), 0444), 0);
                const OnDisk before = OnDiskAt(name);
                const std::string said = orv_test::AsAnotherUser([&] {
                    AllSecondAlleles writer;
                    const bool written = writer.Write(doc, request);
                    return std::string(written ? "written\n" : "") + orv_test::Lines(boxes.Texts());
                });
                EXPECT_EQ(said, ReadOnlyText(name) + "\n");
                EXPECT_EQ(OnDiskAt(name), before);
                // Said before anything was written: the other file is not there either.
                EXPECT_FALSE(fs::exists(other));
                break;
            }
            case State::Fifo: {
                orv_test::HeldFifo fifo(name);
                ASSERT_TRUE(fifo.Ready());
                AllSecondAlleles writer;
                EXPECT_FALSE(writer.Write(doc, request));
                EXPECT_EQ(boxes.Texts(), std::vector<std::string>{NotRegularText(name)});
                EXPECT_TRUE(OnDiskAt(name).fifo);
                EXPECT_EQ(fifo.Received(), "");
                EXPECT_FALSE(fifo.Opened());
                EXPECT_FALSE(fs::exists(other));
                break;
            }
            case State::WriteFails: {
                Put(name, old);
                const OnDisk before = OnDiskAt(name);
                // Files may grow to 50 bytes: the pedigree lines (32 bytes) fit, the genotypes
                // (80 bytes) do not; the pedigree lines are made to fail with a limit of 10.
                const rlim_t limit = c.name == Name::Text ? 10 : 50;
                const std::string said = orv_test::WithFilesLimitedTo(limit, [&] {
                    AllSecondAlleles writer;
                    const bool written = writer.Write(doc, request);
                    return std::string(written ? "written\n" : "") + orv_test::Lines(boxes.Texts());
                });
                EXPECT_EQ(said, "File " + name + " cannot be written !\n");
                EXPECT_EQ(OnDiskAt(name), before);
                break;
            }
        }
        EXPECT_EQ(orv_test::ReadFile(folder + "/out.1"), "the user's out.1");
        EXPECT_EQ(orv_test::ReadFile(folder + "/out.2"), "the user's out.2");
        // Only the files the user sees (and the user's own) are in the folder.
        for (const auto& e : fs::directory_iterator(folder)) {
            const std::string file = e.path().filename().string();
            EXPECT_TRUE(file == "out.txt" || file == "out.10" || file == "out.1" || file == "out.2" ||
                        file == "second name")
                << file;
        }
    }
}

// Several blocks pass through working files of their own: the user's N.1 and N.2 stay as
// they are, and nothing of the work is left anywhere once the final file is in place.
TEST_F(NoSaveTouchesAnotherFile, TheMarkerSimulationsWorkingFilesAreNotTheUsers) {
    const std::string folder = UsersFolder("blocks");
    Put(folder + "/out.1", "the user's out.1");
    Put(folder + "/out.2", "the user's out.2");
    ASSERT_EQ(mkdir((folder + "/work").c_str(), 0700), 0);
    AllSecondAlleles writer;
    ASSERT_TRUE(writer.Write(doc, Request(folder, 3)));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(orv_test::ReadFile(folder + "/out.30"), FinalBytes(3));
    EXPECT_EQ(orv_test::ReadFile(folder + "/out.txt"), kLines);
    EXPECT_EQ(orv_test::ReadFile(folder + "/out.1"), "the user's out.1");
    EXPECT_EQ(orv_test::ReadFile(folder + "/out.2"), "the user's out.2");
    EXPECT_TRUE(fs::is_empty(folder + "/work"));
}

// The check the dialog makes before the writing starts opens nothing at the name.
TEST_F(NoSaveTouchesAnotherFile, TheMarkerFileCheckLooksWithoutOpening) {
    const std::string folder = UsersFolder("names");
    Put(folder + "/plain.txt", "x");
    Put(folder + "/locked.txt", "x");
    ASSERT_EQ(chmod((folder + "/locked.txt").c_str(), 0444), 0);
    ASSERT_EQ(mkdir((folder + "/a folder.txt").c_str(), 0755), 0);
    orv_test::HeldFifo fifo(folder + "/pipe.txt");
    ASSERT_TRUE(fifo.Ready());
    ASSERT_EQ(symlink("pipe.txt", (folder + "/link to pipe.txt").c_str()), 0);
    const std::string said = orv_test::AsAnotherUser([&] {
        std::string out;
        for (const char* name : {"plain.txt", "new.txt", "locked.txt", "a folder.txt", "pipe.txt", "link to pipe.txt",
                                 "no folder/x.txt"})
            out += std::string(name) + " " + std::to_string(MarkerFileRefusal(folder + "/" + name)) + "\n";
        return out;
    });
    EXPECT_EQ(said, "plain.txt 0\nnew.txt 0\nlocked.txt " + std::to_string(EACCES) + "\na folder.txt " +
                        std::to_string(EISDIR) + "\npipe.txt " + std::to_string(ENODEV) + "\nlink to pipe.txt " +
                        std::to_string(ENODEV) + "\nno folder/x.txt " + std::to_string(ENOENT) + "\n");
    EXPECT_EQ(fifo.Received(), "");
    EXPECT_FALSE(fifo.Opened());
}

}  // namespace
