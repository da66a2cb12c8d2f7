// The temporary folder where the system writes its fixed-name files (reports, exchange
// files of outside programs, diagnostics): a private folder "vesku1-<uid>" inside $TMP,
// else $TMPDIR, else /tmp, mode 0700, refused when it is a symbolic link or owned by
// someone else, or when its parent lets others replace it (writable by group or others
// without the sticky bit of /tmp). Fixed names in a folder others can write would let
// them replace what the program writes and later reads.
#pragma once
#include <string>

namespace orv {

// The folder's path with a trailing '/', created on first use. Empty when it cannot
// be made safely (the caller reports the failure).
std::string GetTempFolder();

// Same rules under an explicit parent folder (for tests).
std::string MakePrivateFolder(const std::string& parent);

}  // namespace orv
