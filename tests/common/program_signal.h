// Signals to a program a test started. Once a program has ended, QProcess gives 0 as its
// process id, and kill(0, ...) signals every process of the caller's group: under ctest that
// is the whole test run, so one ended program would resume (or end) the programs of the tests
// running beside it. A test therefore signals a program only through SignalProgram.
#pragma once
#include <signal.h>
#include <sys/types.h>

#include <QProcess>

namespace orv_test {

// Sends sig to the program of p only while p still has it: a process id above 0 and a
// program QProcess still reports as running. False when nothing was sent (the program has
// ended, was never started, or the signal failed).
inline bool SignalProgram(const QProcess& p, int sig) {
    const qint64 pid = p.processId();
    if (pid <= 0 || p.state() == QProcess::NotRunning) return false;
    return kill(static_cast<pid_t>(pid), sig) == 0;
}

}  // namespace orv_test
