// A file handed over to a program that quits before it opened it gets a program of its own:
// this program started again with the file as its one argument. The program and the argument
// are the bytes of their names as the system has them, whatever they are: a name that is not
// UTF-8 passed through a QString would come out as the name of another file, or of none, and
// the file handed over would be lost.
//
// The program started is the test program itself (HandOnToNewProgram starts the program it
// runs in). Started with kRecordArgumentsVariable in its environment, it stands in for the
// program: it writes the arguments it was given to the file named there and ends at once,
// before any test runs. Started with kHandOnVariable, it hands that file on itself and ends:
// so the test program, run from a folder of another name, is the program that quits. With
// kHandOnWaitsVariable too, it reads one byte from its input before it hands the file on,
// so the test can replace the program's file while it runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/desktopintegration.h"
#include "tests/common/qt_app.h"
#include "tests/common/scoped_env.h"
#include "tests/common/scratch_dir.h"

extern char** environ;

namespace {

constexpr const char* kRecordArgumentsVariable = "ORV_TEST_RECORD_ARGUMENTS_TO";
constexpr const char* kHandOnVariable = "ORV_TEST_HAND_ON";
constexpr const char* kHandOnWaitsVariable = "ORV_TEST_HAND_ON_WAITS";

// The stand-in's two parts. Recording: the bytes of /proc/self/cmdline (every argument ended
// by a NUL), and then its session's and its parent's process ids, a line each, written beside
// the file named and renamed onto it, so the test never reads half of it. Handing on: the
// program it starts has the recording part's variable only; it ends with 0 when the start
// was set off.
struct StandIn {
    StandIn() {
        if (const char* file = std::getenv(kHandOnVariable)) {
            const std::string path = file;
            ::unsetenv(kHandOnVariable);
            if (std::getenv(kHandOnWaitsVariable) != nullptr) {
                ::unsetenv(kHandOnWaitsVariable);
                char go = 0;
                if (::read(STDIN_FILENO, &go, 1) != 1) std::_Exit(2);
            }
            static int argc = 1;
            static char name[] = "hand-on";
            static char* argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            std::_Exit(orv::HandOnToNewProgram(path) ? 0 : 1);
        }
        const char* record = std::getenv(kRecordArgumentsVariable);
        if (record == nullptr || record[0] == '\0') return;
        std::string text;
        {
            std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(cmdline), {});
        }
        text += std::to_string(getsid(0)) + "\n" + std::to_string(getppid()) + "\n";
        const std::string temp = std::string(record) + ".new";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::close(fd);
            if (written) std::rename(temp.c_str(), record);
        }
        // Nothing else of the test program runs in the stand-in.
        std::_Exit(0);
    }
};
const StandIn g_standIn;

// The bytes of this program's path, as the system has it.
std::string ThisProgram() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

class HandOnToNewProgram : public orv_test::ScratchDirTest {
protected:
    void SetUp() override {
        orv_test::ScratchDirTest::SetUp();
        orv_test::EnsureQtApp();
    }
    void TearDown() override {
        std::error_code ec;
        if (!m_programFolder.empty()) std::filesystem::remove_all(m_programFolder, ec);
        orv_test::ScratchDirTest::TearDown();
    }
    std::string Record() const { return (dir / "arguments").string(); }
    // The arguments the program started for the file was given, once it has written them;
    // empty when no program came within the time. detached: the program is in another session
    // than this one's, and no child of it.
    std::string RecordedArguments(bool& detached) const {
        detached = false;
        const std::string record = Record();
        // The program is detached: no child of this one to wait for, only its record.
        if (!orv_test::PumpUntil([&] { return std::filesystem::exists(record); }, 30000)) return std::string();
        std::ifstream in(record, std::ios::binary);
        std::string arguments(std::istreambuf_iterator<char>(in), {});
        std::remove(record.c_str());
        // The two ids follow the last NUL.
        const size_t end = arguments.rfind('\0') + 1;
        std::istringstream ids(arguments.substr(end));
        long session = 0, parent = 0;
        ids >> session >> parent;
        detached = session != getsid(0) && parent != getpid();
        arguments.erase(end);
        return arguments;
    }
    // This test program under another name: a hard link in a new folder named name beside it
    // (the same file system, so the link can be made), as the file fileName.
    std::string ThisProgramIn(const std::string& name, const std::string& fileName = "test_app") {
        const std::string program = ThisProgram();
        m_programFolder = program.substr(0, program.rfind('/') + 1) + name + "-" + std::to_string(getpid());
        if (::mkdir(m_programFolder.c_str(), 0700) != 0) return std::string();
        const std::string linked = m_programFolder + "/" + fileName;
        return ::link(program.c_str(), linked.c_str()) == 0 ? linked : std::string();
    }
    std::string m_programFolder;
};

TEST_F(HandOnToNewProgram, StartsThisProgramDetachedWithTheBytesOfTheFileName) {
    struct Case {
        const char* what;
        std::string name;
    };
    const Case cases[] = {
        {"Latin-1", "\xC4\xD6.smp"},
        {"a byte no UTF-8 text has", "handed\xFF.smp"},
        {"UTF-8", "\xC3\x84\xC3\x96.smp"},
        // No shell comes between: blanks, quotes and the shell's signs are part of the name.
        {"blanks and the shell's signs", "a b 'c' \"d\" $(e) `f`;g&h.smp"},
    };
    const std::string program = ThisProgram();
    ASSERT_FALSE(program.empty());
    orv_test::ScopedEnv recording(kRecordArgumentsVariable, QByteArray::fromStdString(Record()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = (dir / "folder \xE9").string() + "/" + c.name;
        ASSERT_TRUE(orv::HandOnToNewProgram(file));
        bool detached = false;
        EXPECT_EQ(RecordedArguments(detached), program + '\0' + file + '\0');
        EXPECT_TRUE(detached) << "the program would end with this one";
    }
}

// The program that quits lives in a folder whose name is not UTF-8: the program started for
// the file is that same program, found by the bytes of its path.
TEST_F(HandOnToNewProgram, StartsAProgramWhoseFolderNameIsNotUtf8) {
    const std::string program = ThisProgramIn("program \xE9");
    ASSERT_FALSE(program.empty()) << std::strerror(errno);
    const std::string file = (dir / "\xC4\xD6.smp").string();
    pid_t quitting = 0;
    {
        orv_test::ScopedEnv recording(kRecordArgumentsVariable, QByteArray::fromStdString(Record()));
        orv_test::ScopedEnv handOn(kHandOnVariable, QByteArray::fromStdString(file));
        // Started by the bytes of its path: QProcess would take it through a QString.
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        ASSERT_EQ(posix_spawn(&quitting, program.c_str(), nullptr, nullptr, argv, environ), 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(quitting, &status, 0), quitting);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program could not start one for the file";
    bool detached = false;
    EXPECT_EQ(RecordedArguments(detached), program + '\0' + file + '\0');
}

// A program whose file was replaced while it ran (an upgrade) hands the file on to the
// program now at its place: the system names the running program's file "<path> (deleted)"
// then, and a program of that name does not exist. A program whose own name ends so is no
// replaced one: it is started by its name as it is. The replacement is the test program
// linked again at the same name after the old name was removed, which is what an upgrade's
// rename over the old file does to the running program's name.
TEST_F(HandOnToNewProgram, AProgramReplacedWhileItRanHandsOnToTheOneAtItsPlace) {
    struct Case {
        const char* what;
        std::string fileName;
        bool replaced;
    };
    const Case cases[] = {
        {"replaced since it started", "test_app", true},
        {"its own name ends in \" (deleted)\"", "test_app (deleted)", false},
        {"its own name ends in \" (deleted)\" and it was replaced", "test_app (deleted)", true},
    };
    const std::string original = ThisProgram();
    ASSERT_FALSE(original.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!m_programFolder.empty()) std::filesystem::remove_all(m_programFolder);
        const std::string program = ThisProgramIn("upgraded", c.fileName);
        ASSERT_FALSE(program.empty()) << std::strerror(errno);
        const std::string file = (dir / "handed.smp").string();
        int go[2];
        ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
        pid_t quitting = 0;
        {
            orv_test::ScopedEnv recording(kRecordArgumentsVariable, QByteArray::fromStdString(Record()));
            orv_test::ScopedEnv handOn(kHandOnVariable, QByteArray::fromStdString(file));
            orv_test::ScopedEnv waits(kHandOnWaitsVariable, "1");
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, go[0], STDIN_FILENO);
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            const int spawned = posix_spawn(&quitting, program.c_str(), &actions, nullptr, argv, environ);
            posix_spawn_file_actions_destroy(&actions);
            ::close(go[0]);
            if (spawned != 0) ::close(go[1]);
            ASSERT_EQ(spawned, 0);
        }
        // The program runs (posix_spawn returns once it is), waiting for the word to go on.
        const std::string exe = "/proc/" + std::to_string(quitting) + "/exe";
        if (c.replaced) {
            EXPECT_EQ(::unlink(program.c_str()), 0);
            EXPECT_EQ(::link(original.c_str(), program.c_str()), 0) << std::strerror(errno);
        }
        // The system's name of the running program is the one the program reads.
        std::error_code ec;
        EXPECT_EQ(std::filesystem::read_symlink(exe, ec).string(), c.replaced ? program + " (deleted)" : program);
        EXPECT_EQ(::write(go[1], "g", 1), 1);
        ::close(go[1]);
        int status = 0;
        ASSERT_EQ(waitpid(quitting, &status, 0), quitting);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the program could not start one for the file";
        bool detached = false;
        EXPECT_EQ(RecordedArguments(detached), program + '\0' + file + '\0');
    }
}

}  // namespace
