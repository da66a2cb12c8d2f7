// The one writer of the user's files: a save reported done is on disk with its name (the
// folder synced after the rename), a lock another program keeps on the user's file makes a
// save say the file is busy instead of waiting for ever, a backup that is already a second
// name of the file leaves no temporary name behind, and no temporary file to be had is not
// taken for a file that appeared at the name. WriteUserFile keeps a read-only file, refuses
// what is not a regular file without opening it, and leaves the old file whole when its
// write fails.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <thread>

#include "framework/core/atomicfile.h"
#include "framework/core/document.h"
#include "framework/core/msgbox.h"
#include "tests/common/as_another_user.h"
#include "tests/common/lock_holder.h"
#include "tests/common/scratch_dir.h"
#include "tests/framework_core/save_test_kit.h"

namespace {

// How mkostemp behaves in this test program: as the system's, or as if every temporary
// file it made were swept away at once by another save's sweep, or as if every name were
// taken.
enum class Temporaries { AsTheSystem, SweptAway, AllNamesTaken };
Temporaries g_temporaries = Temporaries::AsTheSystem;

}  // namespace

extern "C" int mkostemp(char* pattern, int flags) {
    using Real = int (*)(char*, int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mkostemp"));
    if (g_temporaries == Temporaries::AllNamesTaken) {
        errno = EEXIST;
        return -1;
    }
    const int fd = real(pattern, flags);
    if (fd >= 0 && g_temporaries == Temporaries::SweptAway) ::unlink(pattern);
    return fd;
}

namespace {

namespace fs = std::filesystem;
using orv_test::Bytes;
using orv_test::Entries;
using orv_test::NumberDoc;

std::string WithPath(const char* message, const std::string& path) {
    std::string text(message);
    return text.replace(text.find("%1"), 2, path);
}

// The file as it is on disk: its bytes, which file it is and how many names it has.
struct FileState {
    std::string bytes;
    ino_t inode = 0;
    nlink_t links = 0;
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return {};
    std::ifstream in(p, std::ios::binary);
    return {std::string(std::istreambuf_iterator<char>(in), {}), st.st_ino, st.st_nlink};
}

class OneWriter : public orv_test::ScratchDirTest {
protected:
    void TearDown() override {
        g_temporaries = Temporaries::AsTheSystem;
        ScratchDirTest::TearDown();
    }
};

// ---- The folder is synced after the rename

// The renames and syncs a child process makes while it runs body: "rename <new name>",
// "fsync <what the descriptor names>", "syncfs". Empty with why set when the child cannot
// be traced here.
std::vector<std::string> RenamesAndSyncs(const std::function<int()>& body, std::string& why) {
#if defined(__x86_64__)
    const pid_t child = fork();
    if (child < 0) {
        why = "no child process";
        return {};
    }
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(90);
        raise(SIGSTOP);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        why = "the child could not be traced (exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return {};
    }
    ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    const auto text = [child](unsigned long long at) {
        std::string s;
        for (;; at += sizeof(long)) {
            errno = 0;
            const long word = ptrace(PTRACE_PEEKDATA, child, reinterpret_cast<void*>(at), nullptr);
            if (errno != 0) return s;
            const char* c = reinterpret_cast<const char*>(&word);
            for (size_t i = 0; i < sizeof word; ++i) {
                if (c[i] == '\0') return s;
                s += c[i];
            }
        }
    };
    const auto named = [child](unsigned long long fd) {
        char target[4096];
        const std::string link = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(fd);
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("?");
    };
    std::vector<std::string> calls;
    std::string pending;
    bool entry = true;
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<long>(signal))) != 0) break;
        signal = 0;
        if (waitpid(child, &status, 0) != child || WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status);
            continue;
        }
        user_regs_struct regs {};
        ptrace(PTRACE_GETREGS, child, nullptr, &regs);
        if (entry) {
            pending.clear();
            switch (regs.orig_rax) {
                case SYS_rename: pending = "rename " + text(regs.rsi); break;
                case SYS_renameat:
                case SYS_renameat2: pending = "rename " + text(regs.r10); break;
                case SYS_fsync:
                case SYS_fdatasync: pending = "fsync " + named(regs.rdi); break;
                case SYS_syncfs: pending = "syncfs"; break;
                default: break;
            }
        } else if (!pending.empty() && static_cast<long long>(regs.rax) == 0) {
            calls.push_back(pending);
        }
        entry = !entry;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = "the traced write failed (exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
        return {};
    }
    return calls;
#else
    (void)body;
    why = "system calls are read on x86-64 only";
    return {};
#endif
}

// After its file takes the name, each write syncs the folder that holds the name (its whole
// file system, where the folder cannot be): else a power loss can undo a save reported done.
TEST_F(OneWriter, ASaveIsOnDiskWithItsNameBeforeItIsDone) {
    const fs::path file = dir / "run.sim";
    fs::create_directory(dir / "backups");
    fs::create_directory(dir / "exports");
    WriteFile(file, Bytes("before"));
    struct Case {
        const char* what;
        fs::path name;  // the name written
        std::function<int()> write;
    };
    std::vector<Case> cases = {
        {"a document's save", file,
         [file] {
             const orv::AtomicWriteResult r = orv::WriteFileAtomically(file.string(), Bytes("after"));
             return r.err;
         }},
        {"a file the user names", dir / "exports" / "table.txt",
         [this] { return orv::WriteUserFile((dir / "exports" / "table.txt").string(), std::string("export")); }},
        {"a backup (a second name of the file)", dir / "backups" / "runb.sim",
         [this, file] { return orv::MakeBackupOf(file.string(), (dir / "backups" / "runb.sim").string()); }},
    };
    fs::path elsewhere;
    char shm[] = "/dev/shm/orv-synced-XXXXXX";
    struct stat here {}, there {};
    if (stat(dir.c_str(), &here) == 0 && stat("/dev/shm", &there) == 0 && here.st_dev != there.st_dev &&
        mkdtemp(shm) != nullptr) {
        elsewhere = shm;
        cases.push_back({"a backup copied to another file system", elsewhere / "runb.sim",
                         [file, elsewhere] { return orv::MakeBackupOf(file.string(), (elsewhere / "runb.sim").string()); }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string why;
        const std::vector<std::string> calls = RenamesAndSyncs(c.write, why);
        if (!why.empty()) {
            if (why.find("failed") == std::string::npos) GTEST_SKIP() << why;
            ADD_FAILURE() << why;
            continue;
        }
        std::string listed;
        for (const std::string& call : calls) listed += call + "\n";
        size_t renamed = calls.size();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i] == "rename " + c.name.string()) renamed = i;
        ASSERT_LT(renamed, calls.size()) << "no rename to the name:\n" << listed;
        bool synced = false;
        for (size_t i = renamed + 1; i < calls.size(); ++i)
            synced = synced || calls[i] == "fsync " + c.name.parent_path().string() || calls[i] == "syncfs";
        EXPECT_TRUE(synced) << "the folder " << c.name.parent_path() << " is not synced after the rename:\n" << listed;
    }
    if (!elsewhere.empty()) fs::remove_all(elsewhere);
}

// ---- A file that another program keeps locked

// A lock that another program keeps on the user's file (a sync tool's) makes the backup, and
// so the save that makes one (a run's autosave, a marker set's save), fail as busy after a
// short wait, the file and its older backup untouched. A program that only reads the file
// (a shared lock) keeps nothing from being saved.
TEST_F(OneWriter, AFileLockedElsewhereIsBusyAndStaysAsItWas) {
    const fs::path file = dir / "screen.set", backup = dir / "screenb.set";
    struct Case {
        const char* what;
        int lock;
        int err;                    // what the backup returns
        std::vector<std::string> boxes;  // what the save with the backup tells
    };
    const Case cases[] = {
        {"held for itself", LOCK_EX, EBUSY, {WithPath(orv::CDocument::kMsgFileBusy, file.string())}},
        {"read by another program", LOCK_SH, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file, Bytes("the set"));
        WriteFile(backup, Bytes("an older backup"));
        const FileState fileBefore = StateOf(file), backupBefore = StateOf(backup);
        {
            orv_test::LockHolder other(file.string(), c.lock);
            ASSERT_TRUE(other.Holds());
            EXPECT_EQ(orv::MakeBackupOf(file.string(), backup.string()), c.err);
            if (c.err != 0) {
                EXPECT_TRUE(StateOf(file) == fileBefore) << "the file was changed";
                EXPECT_TRUE(StateOf(backup) == backupBefore) << "the backup was replaced";
            }
            EXPECT_EQ(Entries(dir), (std::set<std::string>{"screen.set", "screenb.set"}));

            // The save as a marker set makes it: the backup's failure ends the save.
            orv::MessageBoxRecorder boxes;
            NumberDoc doc;
            doc.SetModifiedFlag(true);
            orv::CDocument::SaveOptions how;
            how.beforeRename = [&backup](const std::string& target) {
                const int err = orv::MakeBackupOf(target, backup.string());
                return err == EBUSY ? err : 0;
            };
            EXPECT_EQ(doc.OnSaveDocument(file.string(), how), c.err == 0);
            EXPECT_EQ(boxes.Texts(), c.boxes);
            EXPECT_EQ(doc.IsModified(), c.err != 0);
            if (c.err != 0) {
                EXPECT_TRUE(StateOf(file) == fileBefore) << "the file was replaced";
                EXPECT_TRUE(StateOf(backup) == backupBefore) << "the backup was replaced";
            }
            EXPECT_EQ(Entries(dir), (std::set<std::string>{"screen.set", "screenb.set"}));
        }
    }
}

// Every write waits for the file it replaces in the same way, not only one that makes a
// backup of it: a document's plain save (File/Save, "Save changes?" Yes), a save over
// another file (Save As), a run's save whose backup is not made and the one writer of
// exports. They replaced a file that another program kept locked for itself without a
// wait. Now such a file is waited for a short while and then said to be busy, nothing
// written; a lock let go within the wait, or a program that only reads the file, keeps
// nothing from being written.
TEST_F(OneWriter, EveryWriteWaitsForTheFileItReplaces) {
    const fs::path file = dir / "screen.set";
    const std::string busy = WithPath(orv::CDocument::kMsgFileBusy, file.string());
    const std::string written("\x07\0\0\0", 4);  // a document of the number 7, as each write has it
    // A document saved to path (its own file or another's): whether it was saved, what it
    // told and whether it stayed modified.
    const auto save = [](const std::string& own, const std::string& path, const orv::CDocument::SaveOptions& how) {
        orv::MessageBoxRecorder boxes;
        NumberDoc doc;
        doc.SetPathName(own);
        doc.SetModifiedFlag(true);
        std::string said = doc.OnSaveDocument(path, how) ? "saved" : "not saved";
        for (const std::string& b : boxes.Texts()) said += "; box: " + b;
        return said + (doc.IsModified() ? "; modified" : "");
    };
    const auto failure = [](int err) { return err == 0 ? std::string("saved") : std::string("failed: ") + std::strerror(err); };
    struct Write {
        const char* what;
        bool document;                     // tells the user itself
        std::function<std::string()> run;  // what the write did and told
    };
    const Write writes[] = {
        {"a document's plain save", true, [&] { return save(file.string(), file.string(), {}); }},
        {"a save over another file", true,
         [&] {
             orv::CDocument::SaveOptions how;
             how.holdWritten = true;
             return save((dir / "mine.set").string(), file.string(), how);
         }},
        {"a run's save without its backup", false,
         [&] {
             orv::AtomicWriteOptions how;
             how.beforeRename = [](const std::string&) { return 0; };
             const orv::AtomicWriteResult r =
                 orv::WriteFileAtomically(file.string(), std::vector<uint8_t>(written.begin(), written.end()), how);
             if (r.written >= 0) close(r.written);
             return failure(r.err);
         }},
        {"an export", false, [&] { return failure(orv::WriteUserFile(file.string(), written)); }},
    };
    struct Lock {
        const char* what;
        int how;
        int letGoAfterMs;  // -1: held until the write is done
        bool written;
    };
    const Lock locks[] = {
        {"held for itself", LOCK_EX, -1, false},
        {"held for itself a moment", LOCK_EX, 200, true},
        {"read by another program", LOCK_SH, -1, true},
    };
    for (const Write& w : writes) {
        for (const Lock& l : locks) {
            SCOPED_TRACE(std::string(w.what) + ", " + l.what);
            WriteFile(file, Bytes("the set"));
            const FileState before = StateOf(file);
            const std::set<std::string> names = Entries(dir);
            std::string said;
            std::chrono::steady_clock::duration took{};
            {
                auto other = std::make_unique<orv_test::LockHolder>(file.string(), l.how);
                ASSERT_TRUE(other->Holds());
                std::thread letGo;
                if (l.letGoAfterMs >= 0)
                    letGo = std::thread([&other, &l] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(l.letGoAfterMs));
                        other.reset();
                    });
                const auto start = std::chrono::steady_clock::now();
                said = w.run();
                took = std::chrono::steady_clock::now() - start;
                if (letGo.joinable()) letGo.join();
            }
            const std::string want = l.written ? "saved" : w.document ? "not saved; box: " + busy + "; modified" : failure(EBUSY);
            EXPECT_EQ(said, want);
            if (l.written) {
                EXPECT_EQ(StateOf(file).bytes, written);
            } else {
                EXPECT_TRUE(StateOf(file) == before) << "the file was replaced";
                EXPECT_GE(took, orv::kBusyFileWait) << "the write did not wait for the file";
            }
            EXPECT_EQ(Entries(dir), names) << "a name was left or taken in the folder";
        }
    }
}

// ---- The backup and the temporary names

// A save that failed after making its backup leaves the backup a second name of the file.
// The next save's backup is then made over a name of the very same file: the backup stays
// so, the new file takes the name, and the temporary name of that backup does not stay
// beside them.
TEST_F(OneWriter, ABackupThatIsTheFileAlreadyLeavesNoTemporaryName) {
    const fs::path file = dir / "run.sim", backup = dir / "runb.sim";
    WriteFile(file, Bytes("the run"));
    NumberDoc doc;
    orv::CDocument::SaveOptions failing;
    failing.beforeRename = [&backup](const std::string& target) {
        EXPECT_EQ(orv::MakeBackupOf(target, backup.string()), 0);
        return EIO;
    };
    {
        orv::MessageBoxRecorder boxes;
        EXPECT_FALSE(doc.OnSaveDocument(file.string(), failing));
    }
    ASSERT_EQ(fs::hard_link_count(file), 2u);
    orv::CDocument::SaveOptions how;
    how.beforeRename = [&backup](const std::string& target) { return orv::MakeBackupOf(target, backup.string()); };
    orv::MessageBoxRecorder boxes;
    EXPECT_TRUE(doc.OnSaveDocument(file.string(), how));
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(StateOf(backup).bytes, "the run");
    EXPECT_EQ(StateOf(file).bytes, std::string("\x07\0\0\0", 4));
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"run.sim", "runb.sim"}));
}

// No temporary file to be had in the folder (every one made is swept away at once, or every
// name is taken) is a failed save, said as one: not a file that appeared at a name that was
// free, which would make the caller look at the name again and ask whether to replace a file
// that is not there.
TEST_F(OneWriter, NoTemporaryFileIsNotAFileAtTheName) {
    const fs::path file = dir / "new.smp";
    for (const Temporaries t : {Temporaries::SweptAway, Temporaries::AllNamesTaken}) {
        SCOPED_TRACE(t == Temporaries::SweptAway ? "swept away" : "all names taken");
        orv::MessageBoxRecorder boxes;
        NumberDoc doc;
        doc.SetModifiedFlag(true);
        orv::CDocument::SaveOptions how;
        how.nameMustBeFree = true;
        g_temporaries = t;
        const bool saved = doc.OnSaveDocument(file.string(), how);
        g_temporaries = Temporaries::AsTheSystem;
        EXPECT_FALSE(saved);
        EXPECT_FALSE(doc.NameTakenMeanwhile());
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{orv::CDocument::kMsgFailedToSave});
        EXPECT_TRUE(doc.IsModified());
        EXPECT_TRUE(Entries(dir).empty());
    }
}

// ---- WriteUserFile

class WriteUserFile : public orv_test::ScratchDirTest {};

// What is not to be replaced at the name, written as an ordinary user (root writes any
// file): a read-only file is kept and refused, a named pipe refused without being opened
// (a reader waits on it here: a writer that opened it would hand it the bytes), a socket and
// a folder refused. Nothing is left in the folder.
TEST_F(WriteUserFile, RefusesWhatItMustNotReplaceAndWritesNothing) {
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    if (getuid() == 0) {
        ASSERT_EQ(chown(dir.c_str(), orv_test::AnotherUserId(), orv_test::AnotherUserId()), 0);
    }
    const fs::path readOnly = dir / "kept.txt", fifo = dir / "pipe.txt", socketPath = dir / "socket.txt",
                   folder = dir / "folder.txt";
    WriteFile(readOnly, Bytes("the user's text"));
    if (getuid() == 0) {
        ASSERT_EQ(chown(readOnly.c_str(), orv_test::AnotherUserId(), orv_test::AnotherUserId()), 0);
    }
    ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(folder);
    struct Case {
        const char* what;
        fs::path path;
        int err;
    };
    const Case cases[] = {
        {"a read-only file", readOnly, EACCES},
        {"a named pipe", fifo, ENODEV},
        {"a socket", socketPath, ENODEV},
        {"a folder", folder, EISDIR},
    };
    const std::set<std::string> names = Entries(dir);
    const FileState before = StateOf(readOnly);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string said = orv_test::AsAnotherUser([&c] {
            return std::to_string(orv::WriteUserFile(c.path.string(), std::string("new bytes")));
        });
        EXPECT_EQ(said, std::to_string(c.err));
        EXPECT_EQ(Entries(dir), names);
    }
    EXPECT_TRUE(StateOf(readOnly) == before) << "the read-only file was replaced";
    char got[16];
    EXPECT_LE(read(reader, got, sizeof got), 0) << "bytes went into the pipe";
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_socket(socketPath));
    EXPECT_TRUE(fs::is_empty(folder));
    close(reader);
    close(sock);
}

// A write that fails midway (here past the process's limit on a file's size) leaves the old
// file whole, the same file under its name, and no temporary file beside it.
TEST_F(WriteUserFile, AFailedWriteLeavesTheOldFileWhole) {
    const fs::path file = dir / "report.txt";
    WriteFile(file, Bytes("the old report, whole"));
    const FileState before = StateOf(file);
    const std::string bigger(4096, 'n');
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{64, 64};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(100);
        _exit(orv::WriteUserFile(file.string(), bigger));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    EXPECT_TRUE(StateOf(file) == before) << "the old file is not whole";
    EXPECT_EQ(Entries(dir), std::set<std::string>{"report.txt"});
}

}  // namespace
