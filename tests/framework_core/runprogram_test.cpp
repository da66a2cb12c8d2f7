/*
 * Tests RunProgram, which starts a program from a ProgramRequest and returns a ProgramResult
 * holding a status, an exit code, the whole seconds counted, the pid and an error text. Each test
 * writes a shell script into the scratch folder, runs it, and checks the result, the output file
 * and that the child was reaped. A request can also carry arguments, a working folder, input and
 * output files, a bound in seconds, a progress callback, a clock and a cancel flag. FakeClock
 * replaces the clock so that bounds of minutes or hours pass in a moment.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "framework/core/runprogram.h"
#include "tests/common/scratch_dir.h"
#include "tests/common/test_files.h"

namespace {

using orv::ProgramClock;
using orv::ProgramRequest;
using orv::ProgramResult;
using orv::ProgramStatus;
using orv::RunProgram;
using std::chrono::milliseconds;

// A clock on which every wait passes a whole second at once (with a real millisecond for
// the program to get on), so bounds of minutes or hours pass in a moment.
struct FakeClock {
    // Shared so that the lambdas in every returned ProgramClock read and advance one counter, and
    // so that a test can capture it to replace only sleep.
    std::shared_ptr<std::atomic<int64_t>> ms = std::make_shared<std::atomic<int64_t>>(0);
    ProgramClock Clock() const {
        ProgramClock c;
        auto t = ms;
        c.now = [t] { return milliseconds(t->load()); };
        // Whatever duration is asked for, each sleep adds exactly 1000 ms, so the number of polls
        // equals the number of seconds that pass.
        c.sleep = [t](milliseconds) {
            t->fetch_add(1000);
            std::this_thread::sleep_for(milliseconds(1));
        };
        return c;
    }
};

// The process is gone: reaped by the call (no zombie is left for us to wait for) and no
// longer exists.
void ExpectReaped(int32_t pid) {
    // A pid of 0 marks a program that never started, and waitpid or kill given 0 would act on the
    // whole process group, so only a positive pid is checked.
    ASSERT_GT(pid, 0);
    int status = 0;
    errno = 0;
    // A child still running gives 0 here and a zombie gives its pid, so only a child that was
    // already reaped gives -1 with ECHILD.
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    // Signal 0 only tests whether the process exists.
    EXPECT_NE(kill(pid, 0), 0);
}

class ProgramRunner : public orv_test::ScratchDirTest {
protected:
    // An executable shell script at dir/name.
    std::string Script(const std::string& name, const std::string& body) {
        const std::filesystem::path p = dir / name;
        std::filesystem::create_directories(p.parent_path());
        const std::string text = "#!/bin/sh\n" + body + "\n";
        WriteFile(p, std::vector<uint8_t>(text.begin(), text.end()));
        // Without the execute bits the script could not be started directly, and the kernel runs
        // it through the /bin/sh line.
        chmod(p.c_str(), 0755);
        return p.string();
    }
    std::string Out() const { return (dir / "out.txt").string(); }
};

TEST_F(ProgramRunner, ArgumentsReachTheProgramWordForWordWithoutAShell) {
    // Prints each argument on its own bracketed line, so an empty argument shows as "[]" and an
    // argument split at a blank would show as two lines.
    const std::string prog = Script("args.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");
    ProgramRequest r;
    r.program = prog;
    // If a shell read these arguments, the semicolon or the command substitution would create inj1
    // or inj2 in the scratch folder.
    r.arguments = {"two words", "", "a;touch " + (dir / "inj1").string(),
                   "$(touch " + (dir / "inj2").string() + ")", "`x`", "\"q\" 'q'", "& | > ^ %"};
    r.outputFile = Out();
    const ProgramResult res = RunProgram(r);
    ASSERT_EQ(res.status, ProgramStatus::kExited) << res.error;
    EXPECT_EQ(res.exitCode, 0);
    std::string expected;
    // For example, "two words" must come back as "[two words]\n" and "" as "[]\n".
    for (const std::string& a : r.arguments) expected += "[" + a + "]\n";
    EXPECT_EQ(orv_test::ReadFile(Out()), expected);
    EXPECT_FALSE(std::filesystem::exists(dir / "inj1"));
    EXPECT_FALSE(std::filesystem::exists(dir / "inj2"));
    ExpectReaped(res.pid);
}

TEST_F(ProgramRunner, ProgramPathWithBlanksQuotesAndCommandsRunsOnlyThatProgram) {
    const std::string folder = "a b;touch inj3;$(touch inj4)'\"";
    const std::string prog = Script(folder + "/my prog", "echo ran");
    ProgramRequest r;
    r.program = prog;
    // The working folder is the scratch folder, so a touch run by a shell from the folder name
    // would create inj3 or inj4 right there.
    r.workingFolder = dir.string();
    r.outputFile = Out();
    const ProgramResult res = RunProgram(r);
    ASSERT_EQ(res.status, ProgramStatus::kExited) << res.error;
    EXPECT_EQ(orv_test::ReadFile(Out()), "ran\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "inj3"));
    EXPECT_FALSE(std::filesystem::exists(dir / "inj4"));
}

TEST_F(ProgramRunner, WorkingFolderInputAndAppendedOutput) {
    std::filesystem::create_directories(dir / "work");
    const std::string prog = Script("io.sh", "pwd; cat; echo to-stderr >&2; exit 3");
    WriteFile(dir / "in.txt", {'l', 'i', 'n', 'e', '\n'});
    // The output file already holds "old\n", and the expected text starts with it, which shows
    // that output is appended rather than truncated.
    WriteFile(Out(), {'o', 'l', 'd', '\n'});
    ProgramRequest r;
    r.program = prog;
    r.workingFolder = (dir / "work").string();
    r.inputFile = (dir / "in.txt").string();
    r.outputFile = Out();
    const ProgramResult res = RunProgram(r);
    ASSERT_EQ(res.status, ProgramStatus::kExited) << res.error;
    EXPECT_EQ(res.exitCode, 3);
    EXPECT_EQ(res.seconds, 0);
    // pwd prints the working folder and stderr is written to the same file after the input that
    // cat copied.
    EXPECT_EQ(orv_test::ReadFile(Out()), "old\n" + (dir / "work").string() + "\nline\nto-stderr\n");
}

TEST_F(ProgramRunner, RelativeProgramPathIsTheCallersNotTheWorkingFolders) {
    std::filesystem::create_directories(dir / "work");
    Script("rel.sh", "echo caller");
    Script("work/rel.sh", "echo working");
    const std::filesystem::path before = std::filesystem::current_path();
    // A relative program path resolves against this folder. The old folder is restored before any
    // ASSERT can return early and leave the process in the scratch folder.
    std::filesystem::current_path(dir);
    ProgramRequest r;
    r.program = "./rel.sh";
    r.workingFolder = (dir / "work").string();
    r.outputFile = Out();
    const ProgramResult res = RunProgram(r);
    std::filesystem::current_path(before);
    ASSERT_EQ(res.status, ProgramStatus::kExited) << res.error;
    EXPECT_EQ(orv_test::ReadFile(Out()), "caller\n");
}

TEST_F(ProgramRunner, NoStandardInputReadsAsEmptyAndKilledProgramGivesMinusSignal) {
    ProgramRequest r;
    // With no input file, cat has to see end of input at once or the test would hang; the script
    // then kills itself.
    r.program = Script("kill.sh", "cat; echo after-cat; kill -9 $$");
    r.outputFile = Out();
    const ProgramResult res = RunProgram(r);
    ASSERT_EQ(res.status, ProgramStatus::kExited) << res.error;
    // A death by signal is reported as the negated signal number, so SIGKILL gives -9.
    EXPECT_EQ(res.exitCode, -SIGKILL);
    EXPECT_EQ(orv_test::ReadFile(Out()), "after-cat\n");
    ExpectReaped(res.pid);
}

TEST_F(ProgramRunner, WhatCannotStartIsReportedAndNothingRuns) {
    const std::string ok = Script("ok.sh", "echo ran");
    WriteFile(dir / "plain.txt", {'x'});
    chmod((dir / "plain.txt").c_str(), 0644);
    struct Case {
        const char* what;
        std::string program, input, output;
    };
    const std::vector<Case> cases = {
        {"missing program", (dir / "none").string(), "", Out()},
        {"not executable", (dir / "plain.txt").string(), "", Out()},
        {"missing input", ok, (dir / "no-input").string(), Out()},
        {"output folder missing", ok, "", (dir / "no" / "out.txt").string()},
        {"no program", "", "", Out()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the output before each case keeps an earlier case's file from deciding this
        // one.
        std::filesystem::remove(Out());
        ProgramRequest r;
        r.program = c.program;
        r.inputFile = c.input;
        r.outputFile = c.output;
        const ProgramResult res = RunProgram(r);
        EXPECT_EQ(res.status, ProgramStatus::kNotStarted);
        EXPECT_EQ(res.pid, 0);
        EXPECT_FALSE(res.error.empty());
        EXPECT_NE(orv_test::ReadFile(Out()), "ran\n");
    }
}

// A program that ignores SIGTERM and never ends is killed after the grace and reaped;
// progress has been told of every second up to the one past the bound.
TEST_F(ProgramRunner, NeverEndingProgramIsStoppedAtTheBoundAndReaped) {
    ProgramRequest r;
    // Because SIGTERM is ignored, only the kill that follows the grace period can stop the script.
    r.program = Script("forever.sh", "trap '' TERM; echo started; while :; do sleep 1; done");
    r.outputFile = Out();
    // Each poll advances the fake clock by one second, so progress is called for seconds 1 to 601
    // and the stop comes at 601, one past the bound of 600.
    r.boundSeconds = 600;
    std::vector<int32_t> seconds;
    r.progress = [&](int32_t s) { seconds.push_back(s); };
    FakeClock fake;
    r.clock = fake.Clock();
    const ProgramResult res = RunProgram(r);
    EXPECT_EQ(res.status, ProgramStatus::kTimedOut);
    EXPECT_EQ(res.seconds, 601);
    ASSERT_EQ(seconds.size(), 601u);
    for (size_t i = 0; i < seconds.size(); ++i) ASSERT_EQ(seconds[i], int32_t(i + 1));
    ExpectReaped(res.pid);
}

// The interval-linkage bridge waits four hours: 14,401 progress calls, then the stop.
TEST_F(ProgramRunner, FourHourBoundCallsProgressForSecondsOneTo14401) {
    ProgramRequest r;
    r.program = Script("forever.sh", "while :; do sleep 1; done");
    r.boundSeconds = 14400;
    int32_t calls = 0, last = 0;
    r.progress = [&](int32_t s) {
        ++calls;
        last = s;
    };
    FakeClock fake;
    r.clock = fake.Clock();
    // Keeps the fake now, since it reads the same counter, and replaces only sleep.
    r.clock.sleep = [t = fake.ms](milliseconds d) {
        t->fetch_add(1000);  // one second per poll, without the real pause: 14,401 polls
        (void)d;
    };
    const ProgramResult res = RunProgram(r);
    EXPECT_EQ(res.status, ProgramStatus::kTimedOut);
    EXPECT_EQ(calls, 14401);
    EXPECT_EQ(last, 14401);
    ExpectReaped(res.pid);
}

TEST_F(ProgramRunner, CancelFromAnotherThreadStopsTheProgram) {
    // Atomic because the canceller thread writes it while RunProgram reads it.
    std::atomic<bool> cancel{false};
    ProgramRequest r;
    r.program = Script("long.sh", "sleep 30");
    r.cancel = &cancel;
    std::thread canceller([&] {
        std::this_thread::sleep_for(milliseconds(100));
        cancel = true;
    });
    const auto start = std::chrono::steady_clock::now();
    const ProgramResult res = RunProgram(r);
    // The thread is joined before the checks so that it is never destroyed while still joinable,
    // which would call std::terminate.
    canceller.join();
    EXPECT_EQ(res.status, ProgramStatus::kCancelled);
    // Ten seconds is far below the script's 30, so passing shows that the program was stopped and
    // not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ExpectReaped(res.pid);
}

TEST_F(ProgramRunner, ProgramEndingBeforeTheBoundIsNotStopped) {
    ProgramRequest r;
    // On the real clock, 1.2 seconds guarantees at least one progress call while still ending well
    // before the bound of 5.
    r.program = Script("slow.sh", "sleep 1.2; echo done");
    r.outputFile = Out();
    r.boundSeconds = 5;
    int32_t calls = 0;
    r.progress = [&](int32_t) { ++calls; };
    const ProgramResult res = RunProgram(r);
    ASSERT_EQ(res.status, ProgramStatus::kExited);
    EXPECT_EQ(res.exitCode, 0);
    EXPECT_EQ(orv_test::ReadFile(Out()), "done\n");
    EXPECT_GE(calls, 1);
    // Progress is called once for each whole second counted in seconds.
    EXPECT_EQ(calls, res.seconds);
}

}  // namespace
