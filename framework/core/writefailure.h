// What a command tells the user when a file it writes at a name the user chose cannot be
// written: its own words, and where the failure has a cause the user can act on (a full
// disk, a read-only file, a pipe or a folder at the name), that cause naming the file.
#pragma once
#include <string>

namespace orv {

// commandMessage alone when err names no cause of its own (0, or a failure the class
// library's messages only call a failed save); else commandMessage, a line break and
// FileSaveErrorMessage(err, path).
std::string WriteFailureMessage(const std::string& commandMessage, int err, const std::string& path);

}  // namespace orv
