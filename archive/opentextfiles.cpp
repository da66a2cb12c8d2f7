#include "archive/opentextfiles.h"

#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "framework/core/msgbox.h"

extern char** environ;

namespace orv {

namespace {

// The desktop's default program for each file, through xdg-open. The path travels as one
// argument of a program started without a shell, so no byte of it is ever read as a
// command. The child is reaped on a thread of its own (xdg-open may wait for the program).
bool OpenWithDesktop(const std::vector<std::string>& paths) {
    bool any = false;
    for (const std::string& path : paths) {
        std::string program = "xdg-open";
        std::string argument = path;
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) continue;
        any = true;
        std::thread([pid] {
            int status = 0;
            waitpid(pid, &status, 0);
        }).detach();
    }
    return any;
}

std::mutex s_mutex;
TextFilesOpener s_opener;

}  // namespace

TextFilesOpener SetTextFilesOpener(TextFilesOpener opener) {
    std::lock_guard<std::mutex> lock(s_mutex);
    TextFilesOpener previous = std::move(s_opener);
    s_opener = std::move(opener);
    return previous;
}

void OpenTextFilesInExcel(const std::string& first, const std::string& second, int32_t count,
                          const std::string* paths) {
    std::vector<std::string> files;
    if (!first.empty()) files.push_back(first);
    if (!second.empty()) files.push_back(second);
    for (int32_t i = 0; paths != nullptr && i < count; ++i)
        if (!paths[i].empty()) files.push_back(paths[i]);
    if (files.empty()) return;
    TextFilesOpener opener;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        opener = s_opener;
    }
    const bool opened = opener ? opener(files) : OpenWithDesktop(files);
    if (!opened) MessageBox(kMsgUnableToStartExcel, std::string(), MB_OK);
}

}  // namespace orv
