#include "archive/opentextfiles.h"

#include <chrono>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "archive/workbook.h"
#include "framework/core/msgbox.h"

extern char** environ;

namespace orv {

namespace {

// How long the opener is given to say that no program takes the file: xdg-open ends at once
// with a failure when the desktop has none, while it may stay until a program it started
// ends.
constexpr int kOpenerVerdictMs = 2000;
constexpr int kOpenerPollMs = 50;

// The desktop's default program for each file, through xdg-open. The path travels as one
// argument of a program started without a shell, so no byte of it is ever read as a
// command. An opener that fails at once (no program for the file) counts as not opened;
// one still running after a short while has started a program, and is reaped on a thread of
// its own.
bool OpenWithDesktop(const std::vector<std::string>& paths) {
    bool any = false;
    for (const std::string& path : paths) {
        std::string program = "xdg-open";
        std::string argument = path;
        char* argv[] = {program.data(), argument.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) continue;
        int status = 0;
        pid_t ended = 0;
        for (int waited = 0; waited < kOpenerVerdictMs; waited += kOpenerPollMs) {
            ended = waitpid(pid, &status, WNOHANG);
            if (ended != 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(kOpenerPollMs));
        }
        if (ended == pid) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) any = true;
            continue;
        }
        any = true;  // still running, or its end cannot be read: a program was started
        if (ended < 0) continue;
        std::thread([pid] {
            int rest = 0;
            waitpid(pid, &rest, 0);
        }).detach();
    }
    return any;
}

std::mutex s_mutex;
TextFilesOpener s_opener;

constexpr size_t kReportSheetName = 15;

}  // namespace

TextFilesOpener SetTextFilesOpener(TextFilesOpener opener) {
    std::lock_guard<std::mutex> lock(s_mutex);
    TextFilesOpener previous = std::move(s_opener);
    s_opener = std::move(opener);
    return previous;
}

bool OpenInSpreadsheet(const std::vector<std::string>& paths) {
    TextFilesOpener opener;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        opener = s_opener;
    }
    return opener ? opener(paths) : OpenWithDesktop(paths);
}

void OpenTextFilesInExcel(const std::string& first, const std::string& second, int32_t count,
                          const std::string* paths) {
    std::vector<std::pair<std::string, bool>> files;  // path, heading row
    if (!first.empty()) files.emplace_back(first, true);
    if (!second.empty()) files.emplace_back(second, true);
    for (int32_t i = 0; paths != nullptr && i < count; ++i)
        if (!paths[i].empty()) files.emplace_back(paths[i], false);
    if (files.empty()) return;

    std::unique_ptr<CWorkbook> book = CWorkbook::New();
    CWorksheet* blank = book->ActiveSheet();
    int32_t placed = 0;
    for (const auto& [path, heading] : files) {
        // Each report goes in front of the blank sheet, so the sheets keep the paths' order.
        CWorksheet* sheet = book->OpenText(path, blank);
        if (sheet == nullptr) continue;
        ++placed;
        book->Rename(*sheet, sheet->Range("A1").Text(), kReportSheetName);
        if (heading) {
            sheet->Range("2:2").SetOrientation(-90).SetHorizontalAlignment(kAlignLeft).SetBold(true);
            sheet->Range("A2").SetOrientation(0);
        }
        sheet->Range("3:4").AutoFormat();
    }
    if (placed == 0) {
        // Nothing could be read: the blank workbook alone is no report.
        MessageBox(kMsgUnableToStartExcel, std::string(), MB_OK);
        return;
    }
    book->Delete(blank);
    book->Activate(book->Item(1));
    ShowWorkbook(*book);
}

}  // namespace orv
