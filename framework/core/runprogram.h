// Runs an outside program (the bridges to FBAT, QTDT, the interval-linkage program) the
// safe way: the program path and each argument travel as separate words of an argument
// vector, never through a shell, so no byte of a path or an argument is read as a command.
// The call waits for the program to end, up to a bound; a program still running then (or
// cancelled from another thread) is stopped, first politely (SIGTERM), then for good
// (SIGKILL), and always reaped, so no zombie stays behind.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv {

// The time source of a wait. Tests replace it so a bound of hours passes in milliseconds.
struct ProgramClock {
    std::function<std::chrono::milliseconds()> now;    // monotonic
    std::function<void(std::chrono::milliseconds)> sleep;
    static ProgramClock Steady();  // std::chrono::steady_clock and a real sleep
};

struct ProgramRequest {
    std::string program;                 // made absolute against the caller's current folder
    std::vector<std::string> arguments;  // argv[1..]; argv[0] is the program path
    std::string workingFolder;           // empty: the caller's current folder
    std::string inputFile;               // becomes standard input; empty: /dev/null
    std::string outputFile;              // standard output and error appended; empty: /dev/null
    // Whole seconds the program may run: it is stopped at the first whole second past the
    // bound (after that second's progress call). Zero or less: no bound.
    int32_t boundSeconds = 0;
    // Called once per whole second waited (1, 2, ...) while the program runs, on the
    // waiting thread.
    std::function<void(int32_t seconds)> progress;
    // Set from any thread to stop the program; the call then returns kCancelled.
    const std::atomic<bool>* cancel = nullptr;
    ProgramClock clock = ProgramClock::Steady();
};

enum class ProgramStatus {
    kNotStarted,  // a file could not be opened or the program could not be started
    kExited,      // the program ended by itself (exitCode, or killed by a signal: -signal)
    kTimedOut,    // stopped at the bound
    kCancelled,   // stopped through the cancel flag
};

struct ProgramResult {
    ProgramStatus status = ProgramStatus::kNotStarted;
    int32_t exitCode = -1;   // kExited only: the exit status, or minus the signal number
    int32_t pid = 0;         // the reaped process (0 when none was started)
    int32_t seconds = 0;     // whole seconds waited
    std::string error;       // kNotStarted: what failed, for the caller's message
};

// Blocks the calling thread until the program has ended or been stopped and reaped.
// Callable from any thread; touches no window.
ProgramResult RunProgram(const ProgramRequest& request);

}  // namespace orv
