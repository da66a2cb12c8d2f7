// The tests' way of signalling the programs they start: a program that has ended (or never
// started) has the process id 0, and a signal to 0 goes to every process of the test run.
// Signal 0 is used here: it tells whether a signal would be sent, and sends none.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>

#include "tests/common/program_signal.h"

namespace {

TEST(TestsSignalOnlyTheirOwnPrograms, AProgramThatEndedOrNeverStartedIsNotSignalled) {
    QProcess never;
    EXPECT_EQ(never.processId(), 0);
    EXPECT_FALSE(orv_test::SignalProgram(never, 0)) << "a program never started was signalled";

    QProcess ended;
    ended.start("/bin/true", {});
    ASSERT_TRUE(ended.waitForFinished(10000));
    ASSERT_EQ(ended.processId(), 0);
    EXPECT_FALSE(orv_test::SignalProgram(ended, 0)) << "an ended program's id 0 was signalled: the whole group";
}

TEST(TestsSignalOnlyTheirOwnPrograms, ARunningProgramIsSignalled) {
    QProcess running;
    running.start("/bin/sleep", {"30"});
    ASSERT_TRUE(running.waitForStarted(10000));
    EXPECT_TRUE(orv_test::SignalProgram(running, 0));
    EXPECT_TRUE(orv_test::SignalProgram(running, SIGKILL));
    ASSERT_TRUE(running.waitForFinished(10000));
    EXPECT_EQ(running.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(orv_test::SignalProgram(running, 0));
}

}  // namespace
