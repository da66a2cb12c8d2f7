/*
 * Starts an outside program with posix_spawn and waits for it on the calling thread, looking every
 * 10 ms. RunProgram resolves the path, opens the input and output files, then spawns the child in
 * a process group of its own with its standard descriptors rewired. It then loops: Reaped looks
 * for an end without blocking, the cancel flag and the whole-second bound are checked, and Stop
 * ends the child with SIGTERM, then SIGKILL. Every wait goes through the request's ProgramClock,
 * so both its now and its sleep must be set.
 */
#include "framework/core/runprogram.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace orv {

namespace {

using std::chrono::milliseconds;

// How often the wait looks at the program, and how long a stopped program has to end
// after SIGTERM before it is killed.
constexpr milliseconds kPoll{10};
constexpr milliseconds kTermGrace{2000};

// Closes a descriptor when the call leaves, whatever the path.
struct Fd {
    int fd = -1;
    // A descriptor still at -1, never opened or failed to open, is left alone.
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

// Builds a message such as: cannot open "out.txt": No such file or directory.
std::string Describe(const char* what, const std::string& path, int err) {
    return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

// True once the child has ended; its status then holds the exit code or -signal.
bool Reaped(pid_t pid, int32_t& code, bool block) {
    for (;;) {
        int status = 0;
        // With block false, WNOHANG makes waitpid return 0 while the child still runs, which reads
        // as not yet ended.
        pid_t r = waitpid(pid, &status, block ? 0 : WNOHANG);
        if (r == pid) {
            // An exit with status 3 gives 3, death by signal 9 gives -9, and any other reported
            // status gives -1.
            code = WIFEXITED(status) ? WEXITSTATUS(status)
                                     : (WIFSIGNALED(status) ? -WTERMSIG(status) : -1);
            return true;
        }
        if (r == 0) return false;
        // A wait cut short by a signal handler is tried again rather than taken as an end.
        if (errno == EINTR) continue;
        return true;  // ECHILD: someone else reaped it; nothing left to wait for
    }
}

// The program runs in a process group of its own, so whatever it started goes with it.
void Signal(pid_t pid, int sig) {
    // A negative pid signals the whole group with that id; the child was made leader of its own
    // group at spawn, so the ids match. If the group cannot be signalled, the child alone is.
    if (kill(-pid, sig) != 0) kill(pid, sig);
}

// After SIGTERM the program has kTermGrace (2000 ms) to end, checked every kPoll, about 200 looks.
// Then SIGKILL and a blocking wait; the exit code is dropped because the caller reports its own
// status.
void Stop(pid_t pid, const ProgramClock& clock) {
    int32_t code = 0;
    Signal(pid, SIGTERM);
    const milliseconds start = clock.now();
    while (clock.now() - start < kTermGrace) {
        if (Reaped(pid, code, false)) return;
        clock.sleep(kPoll);
    }
    Signal(pid, SIGKILL);
    Reaped(pid, code, true);
}

}  // namespace

ProgramClock ProgramClock::Steady() {
    ProgramClock clock;
    // Only differences of now are used, so the clock's epoch does not matter.
    clock.now = [] {
        return std::chrono::duration_cast<milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
    clock.sleep = [](milliseconds d) { std::this_thread::sleep_for(d); };
    return clock;
}

ProgramResult RunProgram(const ProgramRequest& request) {
    ProgramResult result;
    if (request.program.empty()) {
        result.error = "no program named";
        return result;
    }
    std::error_code ec;
    // Resolved against this process's current folder, before the child's chdir, so a relative name
    // never depends on workingFolder; posix_spawn does no PATH search.
    const std::string program = std::filesystem::absolute(request.program, ec).string();
    if (ec) {
        result.error = Describe("cannot resolve", request.program, ec.value());
        return result;
    }

    Fd in, out;
    const std::string inPath = request.inputFile.empty() ? "/dev/null" : request.inputFile;
    // Close-on-exec keeps these descriptors out of programs other threads start; the dup2 copies
    // the child gets as 0, 1 and 2 do not carry the flag.
    in.fd = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) {
        result.error = Describe("cannot open", inPath, errno);
        return result;
    }
    const std::string outPath = request.outputFile.empty() ? "/dev/null" : request.outputFile;
    // Appends to an existing file rather than truncating it; a new file gets mode 0600, less the
    // umask.
    out.fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (out.fd < 0) {
        result.error = Describe("cannot open", outPath, errno);
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.fd, STDERR_FILENO);
    // Descriptors other threads opened without close-on-exec stay with us.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The chdir happens in the child before exec, so the caller's own current folder never
    // changes.
    if (!request.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());

    // A fresh process group, default signal handling and nothing blocked, whatever the
    // program's host had set.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Every signal gets its default action in the child, so one the host ignores still ends the
    // program.
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    // Group 0 makes the child's group id equal to its pid, which Signal relies on.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF |
                                        POSIX_SPAWN_SETSIGMASK);

    // words owns the strings argv points into and must outlive the spawn; argv ends with the null
    // pointer exec needs.
    std::vector<std::string> words;
    words.reserve(request.arguments.size() + 1);
    words.push_back(program);
    words.insert(words.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawn returns its error number instead of setting errno; both attribute objects are
    // destroyed on either path.
    const int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (err != 0) {
        result.error = Describe("cannot start", program, err);
        return result;
    }
    result.pid = pid;

    const ProgramClock& clock = request.clock;
    const milliseconds start = clock.now();
    for (;;) {
        // The end is looked for first, so a program that has just ended is reported kExited even
        // when cancel is also set.
        if (Reaped(pid, result.exitCode, false)) {
            result.status = ProgramStatus::kExited;
            return result;
        }
        if (request.cancel && request.cancel->load()) {
            Stop(pid, clock);
            result.status = ProgramStatus::kCancelled;
            result.exitCode = -1;
            return result;
        }
        const milliseconds elapsed = clock.now() - start;
        // Catches up when a poll or a progress call took over a second: elapsed 3400 ms with
        // seconds at 1 gives progress(2) and progress(3). With boundSeconds 5, progress(6) runs
        // first, then the program is stopped.
        while (elapsed >= milliseconds(int64_t(result.seconds + 1) * 1000)) {
            ++result.seconds;
            if (request.progress) request.progress(result.seconds);
            if (request.boundSeconds > 0 && result.seconds > request.boundSeconds) {
                Stop(pid, clock);
                result.status = ProgramStatus::kTimedOut;
                result.exitCode = -1;
                return result;
            }
        }
        clock.sleep(kPoll);
    }
}

}  // namespace orv
