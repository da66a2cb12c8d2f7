// A save removes only what the program itself made. Before each save the writer sweeps the
// folder for what a killed save of the same file left; it took every regular file of the
// user's named "<document>.tmp" and six letters or digits for such a leftover, so a copy
// "d.smp.tmpbackup" or a text "d.smp.tmp202412" beside d.smp was gone after Ctrl+S without
// a word. The temporary files now have names no person gives a file (hidden, with the
// program's mark), and only names of that form are swept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "framework/core/atomicfile.h"
#include "framework/core/document.h"
#include "framework/core/msgbox.h"
#include "tests/common/scratch_dir.h"
#include "tests/framework_core/save_test_kit.h"

namespace {

namespace fs = std::filesystem;
using orv_test::Bytes;
using orv_test::Entries;
using orv_test::NumberDoc;

class NoSaveTouchesAnotherFile : public orv_test::ScratchDirTest {
protected:
    void TearDown() override {
        orv::SetBeforeRenameHook(nullptr);
        ScratchDirTest::TearDown();
    }
    std::string Text(const fs::path& p) const {
        const std::vector<uint8_t> b = ReadFile(p);
        return std::string(b.begin(), b.end());
    }
};

// The ways a file is written: a document's save (File/Save), a save that first keeps the old
// file as its backup (a run's autosave, a marker set's save), a file the user names (an
// export). The user's files beside the document and beside its backup are named like the
// temporary files the writer made before, with six letters or digits after ".tmp".
TEST_F(NoSaveTouchesAnotherFile, TheUsersFilesBesideTheFileAndItsBackupStay) {
    const fs::path file = dir / "d.smp", backup = dir / "db.smp";
    struct Route {
        const char* what;
        std::function<bool()> save;
    };
    const Route routes[] = {
        {"File/Save",
         [&file] {
             orv::MessageBoxRecorder boxes;
             NumberDoc doc;
             return doc.OnSaveDocument(file.string()) && boxes.Texts().empty();
         }},
        {"a save that keeps a backup",
         [&file, &backup] {
             orv::MessageBoxRecorder boxes;
             NumberDoc doc;
             orv::CDocument::SaveOptions how;
             how.beforeRename = [&backup](const std::string& target) { return orv::MakeBackupOf(target, backup.string()); };
             return doc.OnSaveDocument(file.string(), how) && boxes.Texts().empty();
         }},
        {"a file the user names", [&file] { return orv::WriteUserFile(file.string(), std::string("export")) == 0; }},
    };
    // The user's own files: a copy of the sample, a text, a dated copy, and one named just as
    // the writer named its temporary files before.
    const std::vector<std::string> suffixes = {".tmpbackup", ".tmpCOPY01", ".tmp202412", ".tmpQ7xK2p"};
    for (const Route& route : routes) {
        SCOPED_TRACE(route.what);
        WriteFile(file, Bytes("the document before"));
        WriteFile(backup, Bytes("an older backup"));
        std::map<std::string, std::string> users;
        for (const fs::path& beside : {file, backup})
            for (const std::string& suffix : suffixes) {
                const std::string name = beside.filename().string() + suffix;
                users[name] = "the user's " + name;
                WriteFile(dir / name, Bytes(users[name]));
            }
        ASSERT_TRUE(route.save());
        std::map<std::string, std::string> left;
        for (const std::string& name : Entries(dir))
            if (users.count(name) != 0) left[name] = Text(dir / name);
        EXPECT_EQ(left, users);
        for (const auto& [name, text] : users) fs::remove(dir / name);
    }
}

// Every name a save makes in the folders it writes to, temporary ones included (a backup's
// second name of the file, its copy on another file system), is the file's or its backup's
// own name or hidden with the program's mark: none that a user could have given a file.
TEST_F(NoSaveTouchesAnotherFile, EveryTemporaryNameIsHiddenAndMarked) {
    const std::string longName = std::string(251, 'l') + ".smp";
    fs::path elsewhere;
    char shm[] = "/dev/shm/orv-marked-XXXXXX";
    struct stat here {}, there {};
    if (stat(dir.c_str(), &here) == 0 && stat("/dev/shm", &there) == 0 && here.st_dev != there.st_dev &&
        mkdtemp(shm) != nullptr)
        elsewhere = shm;
    struct Case {
        const char* what;
        fs::path file, backup;  // backup empty: none
    };
    std::vector<Case> cases = {
        {"a document", dir / "d.smp", {}},
        {"a document with its backup", dir / "run.sim", dir / "runb.sim"},
        {"a name at the file system's limit", dir / longName, {}},
    };
    if (!elsewhere.empty()) cases.push_back({"a backup copied to another file system", dir / "set.set", elsewhere / "setb.set"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(c.file, Bytes("before"));
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        std::set<fs::path> folders = {c.file.parent_path()};
        if (!c.backup.empty()) folders.insert(c.backup.parent_path());
        std::map<int, fs::path> watched;
        for (const fs::path& f : folders) watched[inotify_add_watch(watch, f.c_str(), IN_CREATE | IN_MOVED_TO)] = f;
        NumberDoc doc;
        orv::CDocument::SaveOptions how;
        if (!c.backup.empty())
            how.beforeRename = [&c](const std::string& target) { return orv::MakeBackupOf(target, c.backup.string()); };
        {
            orv::MessageBoxRecorder boxes;
            EXPECT_TRUE(doc.OnSaveDocument(c.file.string(), how));
            EXPECT_TRUE(boxes.Texts().empty());
        }
        std::set<fs::path> made;
        alignas(inotify_event) char buffer[1 << 16];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                if (e->len > 0) made.insert(watched[e->wd] / e->name);
                p += sizeof(inotify_event) + e->len;
            }
        close(watch);
        ASSERT_FALSE(made.empty()) << "no name was seen";
        size_t temporaries = 0;
        for (const fs::path& m : made) {
            if (m == c.file || m == c.backup) continue;
            ++temporaries;
            const std::string name = m.filename().string();
            EXPECT_EQ(name.front(), '.') << m << " is not hidden";
            EXPECT_NE(name.find(orv::kTemporaryMark), std::string::npos) << m << " has not the program's mark";
        }
        EXPECT_GE(temporaries, c.backup.empty() ? 1u : 2u) << "a temporary name went unseen";
    }
    if (!elsewhere.empty()) fs::remove_all(elsewhere);
}

// What a killed save left (its temporary file, unlocked: the process is gone) still goes
// with the next save of that file, as does a backup's second name that a killed backup
// left; one that a running save holds locked stays.
TEST_F(NoSaveTouchesAnotherFile, AKilledSavesLeftoverStillGoes) {
    for (const size_t length : {size_t(9), size_t(255)}) {
        SCOPED_TRACE(length);
        const fs::path work = dir / std::to_string(length);
        fs::create_directory(work);
        const std::string name = std::string(length - 4, 'k') + ".sim";
        const fs::path file = work / name, backup = work / "kb.sim";
        WriteFile(file, Bytes("before"));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            orv::SetBeforeRenameHook([](const std::string&, const std::string&) { _exit(0); });
            orv::WriteFileAtomically(file.string(), Bytes("killed"));
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save was not stopped";
        std::set<std::string> leftovers = Entries(work);
        leftovers.erase(name);
        ASSERT_EQ(leftovers.size(), 1u);
        const std::string killed = *leftovers.begin();
        EXPECT_EQ(killed.front(), '.') << killed;
        EXPECT_NE(killed.find(orv::kTemporaryMark), std::string::npos) << killed;
        // A killed backup's second name of the file, and one that a running backup makes now.
        const std::string backupStem = fs::path(orv::TemporaryStem(backup.string())).filename().string();
        const std::string killedBackup = backupStem + "Kil1ed", running = backupStem + "Run001";
        ASSERT_EQ(link(file.c_str(), (work / killedBackup).c_str()), 0);
        WriteFile(work / running, Bytes("being written"));
        const int lock = open((work / running).c_str(), O_RDONLY);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);

        orv::MessageBoxRecorder boxes;
        NumberDoc doc;
        orv::CDocument::SaveOptions how;
        how.beforeRename = [&backup](const std::string& target) { return orv::MakeBackupOf(target, backup.string()); };
        EXPECT_TRUE(doc.OnSaveDocument(file.string(), how));
        close(lock);
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(Entries(work), (std::set<std::string>{name, "kb.sim", running}));
        EXPECT_EQ(Text(backup), "before");
    }
}

}  // namespace
