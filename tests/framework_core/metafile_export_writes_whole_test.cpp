// Save As Metafile's file is written whole or not at all (it was written in place: a full
// disk left half a picture where the user's file had been, a named pipe at the name froze
// the program), and what a command that could not write its file tells the user.
#include <gtest/gtest.h>

#include <cerrno>

#include "framework/core/metafile.h"
#include "framework/core/msgbox.h"
#include "framework/core/writefailure.h"
#include "tests/common/user_file_routes.h"

namespace orv {
namespace {

using orv_test::UserFileCase;

std::string ErrnoName(int err) {
    switch (err) {
        case EACCES: return "EACCES";
        case ENODEV: return "ENODEV";
        case EFBIG: return "EFBIG";
        default: return std::to_string(err);
    }
}

TEST(NoSaveTouchesAnotherFileOnExport, SaveEnhMetaFile) {
    CRecordingDC screen;
    screen.SetDeviceCaps(VERTRES, 768);
    screen.SetDeviceCaps(VERTSIZE, 162);
    CMetaFileDC dc(&screen, {0, 0, 2100, 1050}, "Structure");
    for (int i = 0; i < 20; ++i) dc.TextOut(10 * i, 10 * i, "Pedigree " + std::to_string(i));
    const CEnhMetaFile mf = dc.Close();
    const std::vector<uint8_t> emf = WriteEnhMetaFile(mf);
    ASSERT_GT(emf.size(), 256u);
    orv_test::UserFileRoute route;
    route.name = "SaveEnhMetaFile";
    route.fileName = "pic.emf";
    // The failure it returns is shown as a box here, so the cases can compare it.
    route.write = [&](const std::string& path, MessageBoxRecorder&) {
        if (const int err = SaveEnhMetaFile(mf, path); err != 0) MessageBox(ErrnoName(err));
    };
    route.isWhole = [&](const std::string& bytes) { return bytes == std::string(emf.begin(), emf.end()); };
    route.told = [](UserFileCase c, const std::string&) -> std::vector<std::string> {
        switch (c) {
            case UserFileCase::kReplacesTheFile: return {};
            case UserFileCase::kReadOnlyFileKept: return {"EACCES"};
            case UserFileCase::kPipeRefused: return {"ENODEV"};
            case UserFileCase::kFailedWriteKeepsTheFile: return {"EFBIG"};
        }
        return {};
    };
    orv_test::CheckUserFileRoute(route);
}

// A command keeps its own words and adds the cause where there is one the user can act on.
TEST(NoSaveTouchesAnotherFileOnExport, TheMessageNamesTheFileAndTheCause) {
    const std::string path = "/media/stick/out.txt";
    const std::string own = "Cannot write the file /media/stick/out.txt !";
    const struct {
        int err;
        std::string text;
    } cases[] = {
        {ENOSPC, own + "\nDisk full while accessing out.txt."},
        {EDQUOT, own + "\nDisk full while accessing out.txt."},
        {ENODEV, own + "\n/media/stick/out.txt cannot be saved: it is not a regular file."},
        {EISDIR, own + "\n/media/stick/out.txt cannot be saved: it is a folder."},
        // No file at the name, so not a read-only one: the folder refused the write.
        {EACCES, own + "\nUnable to write to out.txt, it is read-only or opened by someone else."},
        {ENOENT, own + "\nout.txt contains an invalid path."},
        // Causes the messages have no words for: the command's own words alone.
        {EFBIG, own},
        {EIO, own},
        {0, own},
    };
    for (const auto& c : cases) EXPECT_EQ(WriteFailureMessage(own, c.err, path), c.text) << c.err;
}

}  // namespace
}  // namespace orv
