// What a save that cannot be made tells the user. A file that may be written in a folder that
// may not: the save makes its new file in the folder, so the folder refuses it; the message
// named neither the folder nor the cause ("Unable to write to w.smp, it is read-only or
// opened by someone else.") and now says that the folder cannot be written, while the other
// refusals keep their texts. A save refused because another program has the file open said
// "... so it is not opened here too.", the text of File/Open: a save says "not saved over".
// Root writes any file, so the cases of permissions run as an ordinary user where the test
// runs as root.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "framework/core/docfilelock.h"
#include "framework/core/doctemplate.h"
#include "framework/core/document.h"
#include "framework/core/msgbox.h"
#include "tests/common/as_another_user.h"
#include "tests/common/scratch_dir.h"

namespace {

using orv::CDocument;

// A document of one number.
class OneNumberDoc : public CDocument {
public:
    int32_t number = 7;
    void Serialize(orv::CArchive& ar) override {
        if (ar.IsStoring())
            ar << number;
        else
            ar >> number;
    }
};

std::string Named(const char* message, const std::string& name) {
    std::string text(message);
    return text.replace(text.find("%1"), 2, name);
}

class SaveRefusalMessages : public orv_test::ScratchDirTest {
protected:
    void TearDown() override {
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
            if (e.is_directory()) chmod(e.path().c_str(), 0755);
        orv::SetDocumentLockFolder(std::string());
        orv_test::ScratchDirTest::TearDown();
    }
    // The folder and the file (when one is wanted) of mode folderMode and fileMode, the
    // user's own (the ordinary user's where the test runs as root).
    std::string Place(const char* folderName, const char* fileName, bool withFile, mode_t fileMode, mode_t folderMode) {
        const std::filesystem::path folder = dir / folderName;
        std::filesystem::create_directory(folder);
        const std::string file = (folder / fileName).string();
        if (withFile) std::ofstream(file) << "the user's file";
        if (getuid() == 0) {
            const uid_t u = orv_test::AnotherUserId();
            EXPECT_EQ(chown(dir.c_str(), u, u), 0);
            EXPECT_EQ(chown(folder.c_str(), u, u), 0);
            if (withFile) {
                EXPECT_EQ(chown(file.c_str(), u, u), 0);
            }
        }
        if (withFile) {
            EXPECT_EQ(chmod(file.c_str(), fileMode), 0);
        }
        EXPECT_EQ(chmod(folder.c_str(), folderMode), 0);
        return file;
    }
};

// A save into a folder the user may not write names the file and the folder; the file's own
// refusals keep their texts.
TEST_F(SaveRefusalMessages, AFolderThatCannotBeWrittenIsNamed) {
    struct Case {
        const char* what;
        const char* folder;
        bool withFile;
        mode_t fileMode, folderMode;
        // Expected, with "%F" for the folder's path and "%P" for the file's.
        std::string message;
    };
    const Case cases[] = {
        {"a writable file in a read-only folder", "ro1", true, 0644, 0555,
         "Unable to write to w.smp: its folder %F cannot be written."},
        {"no file yet in a read-only folder", "ro2", false, 0644, 0555,
         "Unable to write to w.smp: its folder %F cannot be written."},
        {"a read-only file in a read-only folder", "ro3", true, 0444, 0555, "%P is read-only, so it is not saved over."},
        {"a read-only file in a writable folder", "rw", true, 0444, 0755, "%P is read-only, so it is not saved over."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = Place(c.folder, "w.smp", c.withFile, c.fileMode, c.folderMode);
        const std::string folder = (dir / c.folder).string();
        std::string expected = c.message;
        if (size_t at = expected.find("%F"); at != std::string::npos) expected.replace(at, 2, folder);
        if (size_t at = expected.find("%P"); at != std::string::npos) expected.replace(at, 2, file);
        // As the user: the message an export's failed write gets, and the one a document's
        // save into the read-only folder shows.
        const std::string said = orv_test::AsAnotherUser([&file, &c] {
            std::string out = orv::FileSaveErrorMessage(EACCES, file) + "\n";
            if (c.folderMode == 0555 && c.fileMode != 0444) {
                OneNumberDoc doc;
                orv::MessageBoxRecorder boxes;
                const bool saved = doc.OnSaveDocument(file);
                out += saved ? std::string("saved") : boxes.Texts().empty() ? std::string("nothing said")
                                                                             : boxes.Texts().front();
                out += "\n";
            }
            return out;
        });
        std::string wanted = expected + "\n";
        if (c.folderMode == 0555 && c.fileMode != 0444) wanted += expected + "\n";
        EXPECT_EQ(said, wanted);
    }
    // The other causes of a refused write keep the class library's text.
    EXPECT_EQ(orv::FileSaveErrorMessage(EROFS, (dir / "nowhere" / "w.smp").string()),
              Named(CDocument::kMsgAccessWrite, "w.smp"));
    EXPECT_EQ(orv::FileSaveErrorMessage(ENOSPC, (dir / "w.smp").string()), Named(CDocument::kMsgDiskFull, "w.smp"));
}

// A file another program holds: File/Open says it is not opened here too, a save that it is
// not saved over; both name the file and the program.
TEST_F(SaveRefusalMessages, AFileOpenInAnotherProgramIsNotSavedOver) {
    ASSERT_TRUE(orv::SetDocumentLockFolder((dir / "locks").string()));
    const std::string file = (dir / "w.smp").string();
    std::ofstream(file) << "the other program's file";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        orv::CDocumentFileLock held;
        const char ok = held.Take(file) == orv::CDocumentFileLock::Result::Taken ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    struct Killed {
        pid_t pid;
        ~Killed() {
            if (kill(pid, SIGKILL) == 0) waitpid(pid, nullptr, 0);
        }
    } killed{child};
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y');

    const auto withProgram = [&](const char* message) {
        std::string text = Named(message, file);
        return text.replace(text.find("%2"), 2, std::to_string(child));
    };
    const struct {
        orv::FileUse use;
        std::string message;
    } cases[] = {{orv::FileUse::Open, withProgram(CDocument::kMsgOpenElsewhere)},
                 {orv::FileUse::Save, withProgram(CDocument::kMsgSaveOpenElsewhere)}};
    for (const auto& c : cases) {
        orv::MessageBoxRecorder boxes;
        orv::CDocumentFileLock hold;
        EXPECT_FALSE(orv::TakeDocumentFile(file, hold, c.use));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message});
    }
    EXPECT_EQ(withProgram(CDocument::kMsgSaveOpenElsewhere),
              file + " is open in another vesku1 program (process " + std::to_string(child) + "), so it is not saved over.");
}

}  // namespace
