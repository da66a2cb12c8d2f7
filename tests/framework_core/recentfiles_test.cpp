/*
 * Checks the recent-file list: most recent entry at the head, a fixed number of slots with the
 * oldest dropped, and paths made absolute so one file named two ways is one entry. Also checks its
 * round trip through a profile's "Recent File List" section and the text a menu shows for each
 * entry.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/core/recentfiles.h"

namespace {

// Reads every slot up to GetSize, empty ones included, so a freed slot shows as "".
std::vector<std::string> Names(const orv::CRecentFileList& l) {
    std::vector<std::string> v;
    for (int i = 0; i < l.GetSize(); ++i) v.push_back(l[i]);
    return v;
}

TEST(FwRecentFiles, AddMovesUpAndDropsOldest) {
    orv::CRecentFileList list(4);
    for (const char* p : {"/a.smp", "/b.smp", "/c.smp", "/d.smp"}) list.Add(p);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/d.smp", "/c.smp", "/b.smp", "/a.smp"}));
    list.Add("/b.smp");  // already listed: moves to the head, nothing drops
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/b.smp", "/d.smp", "/c.smp", "/a.smp"}));
    list.Add("/e.smp");  // new: the oldest falls off
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/e.smp", "/b.smp", "/d.smp", "/c.smp"}));
    list.Remove(1);
    // Later entries move up one place and the last slot empties; GetSize stays 4 while GetCount
    // counts only the three filled slots.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"/e.smp", "/d.smp", "/c.smp", ""}));
    EXPECT_EQ(list.GetCount(), 3);
}

TEST(FwRecentFiles, RelativePathsAreKeptAbsolute) {
    // A file opened as "examples/x.smp" must reopen from the list in a later session
    // started elsewhere, and the same file named two ways is one entry.
    const std::string cwd = std::filesystem::current_path().string();
    orv::CRecentFileList list(4);
    list.Add("examples/x.smp");
    list.Add(cwd + "/other.smp");
    // This path reduces to cwd + "/examples/x.smp", the first entry, so that entry moves to the
    // head instead of taking another slot.
    list.Add("./sub/../examples/x.smp");
    EXPECT_EQ(Names(list), (std::vector<std::string>{cwd + "/examples/x.smp", cwd + "/other.smp", "", ""}));
}

TEST(FwRecentFiles, ProfileRoundTrip) {
    orv::MemoryProfile profile;
    orv::CRecentFileList list(4);
    list.Add("/x/one.smp");
    list.Add("/x/two.sim");
    // The head is written as File1, the next entry as File2.
    list.WriteList(profile);
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File1", ""), "/x/two.sim");
    EXPECT_EQ(profile.GetProfileString("Recent File List", "File2", ""), "/x/one.smp");

    orv::CRecentFileList read(4);
    read.ReadList(profile);
    EXPECT_EQ(Names(read), (std::vector<std::string>{"/x/two.sim", "/x/one.smp", "", ""}));

    // A removed entry does not come back from the profile.
    read.Remove(0);
    read.WriteList(profile);
    orv::CRecentFileList again(4);
    again.ReadList(profile);
    EXPECT_EQ(Names(again), (std::vector<std::string>{"/x/one.smp", "", "", ""}));
}

TEST(FwRecentFiles, MenuText) {
    orv::CRecentFileList list(4);
    list.Add("/home/user/projects/families/study/sample.smp");
    list.Add("/work/a&b.smp");
    // The number is 1-based with "&" before it. A "&" in the name is doubled, and a path under the
    // given folder "/work" is shown by its name alone.
    EXPECT_EQ(list.GetMenuText(0, "/work"), "&1 a&&b.smp");
    // A long path keeps its first folder and last two parts, with "..." between them.
    EXPECT_EQ(list.GetMenuText(1, "/work"), "&2 /home/.../study/sample.smp");
    EXPECT_EQ(orv::AbbreviatePath("/short/a.smp", 30), "/short/a.smp");
    // When the file name alone is longer than the width, only the file name is returned, with no
    // folders and no "...".
    EXPECT_EQ(orv::AbbreviatePath("/home/averyveryverylongfilename_of_a_sample.smp", 30),
              "averyveryverylongfilename_of_a_sample.smp");
}

}  // namespace
