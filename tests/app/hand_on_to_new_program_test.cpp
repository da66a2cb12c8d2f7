// A file handed over to a program that quits before it opened it gets a program of its own:
// this program started again with the file as its one argument. The argument is the bytes of
// the name as the system gave them, whatever they are: a name that is not UTF-8 passed
// through a QString would come out as the name of another file, or of none, and the file
// handed over would be lost.
//
// The program started here is the test program itself (HandOnToNewProgram starts the program
// it runs in); started with kRecordArgumentsVariable in its environment, it stands in for the
// program: it writes the arguments it was given to the file named there and ends at once,
// before any test runs.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/desktopintegration.h"
#include "tests/common/qt_app.h"
#include "tests/common/scoped_env.h"
#include "tests/common/scratch_dir.h"

namespace {

constexpr const char* kRecordArgumentsVariable = "ORV_TEST_RECORD_ARGUMENTS_TO";

// The bytes of /proc/self/cmdline (every argument ended by a NUL), and then its session's and
// its parent's process ids, a line each. Written beside the file named and renamed onto it,
// so the test never reads half of it.
struct ArgumentsRecorder {
    ArgumentsRecorder() {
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
const ArgumentsRecorder g_recorder;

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
    // The arguments the program started for file was given; empty when no program came within
    // the time. detached: the program is in another session than this one's, and no child of it.
    std::string ArgumentsOfTheProgramStartedFor(const std::string& file, bool& detached) {
        detached = false;
        const std::string record = (dir / "arguments").string();
        std::remove(record.c_str());
        orv_test::ScopedEnv recording(kRecordArgumentsVariable, QByteArray::fromStdString(record));
        if (!orv::HandOnToNewProgram(file)) return "not started";
        // The program is detached: no child of this one to wait for, only its record.
        if (!orv_test::PumpUntil([&] { return std::filesystem::exists(record); }, 30000)) return std::string();
        std::ifstream in(record, std::ios::binary);
        std::string arguments(std::istreambuf_iterator<char>(in), {});
        // The two ids follow the last NUL.
        const size_t end = arguments.rfind('\0') + 1;
        std::istringstream ids(arguments.substr(end));
        long session = 0, parent = 0;
        ids >> session >> parent;
        detached = session != getsid(0) && parent != getpid();
        arguments.erase(end);
        return arguments;
    }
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = (dir / "folder \xE9").string() + "/" + c.name;
        bool detached = false;
        EXPECT_EQ(ArgumentsOfTheProgramStartedFor(file, detached), program + '\0' + file + '\0');
        EXPECT_TRUE(detached) << "the program would end with this one";
    }
}

}  // namespace
