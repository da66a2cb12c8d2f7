// The error reports of an import: what they read of the import's options, and their texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

class CImportSession;

// The options and key table of the import the reports belong to.
struct CImportReportOptions {
    int32_t errorLog = 0;      // 1: write the reports
    int32_t markerErrors = 0;  // 0 no repair, 1 delete the whole family, 2 the conflicting individuals
    const std::vector<std::string>* keyNames = nullptr;  // sorted; null or empty: no key table
    const std::vector<int32_t>* keyRows = nullptr;       // individual of each key name
    std::string folder;        // where the reports go, with a trailing '/'; empty: the temporary folder

    static CImportReportOptions From(const CImportSession& session);
};

// Shown once when no report file name could be taken in the folder (each report tries at
// most kMaxReportNames names and is then skipped), or when a report could not be written
// (then with the cause on a second line; the reports after it are skipped).
inline constexpr int32_t kMaxReportNames = 100;
inline constexpr const char* kMsgReportNotWritten = "The error reports cannot be written to the folder ";

}  // namespace orv
