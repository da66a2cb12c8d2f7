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

// The folder of one run of an outside program: a new folder "<prefix>-XXXXXX" (mode 0700)
// inside parent (empty: GetTempFolder()), with a trailing '/'; empty when it cannot be made.
// Each run has its own, so runs of several windows never share their fixed file names.
std::string MakeRunFolder(const std::string& prefix, const std::string& parent = std::string());
// The run of folder has ended: the folder is marked finished and the finished folders of the
// same prefix beside it are removed, so that the latest run's files stay to be looked at.
// The folder of a run still under way (in any process) carries no mark and stays.
void FinishRunFolder(const std::string& folder, const std::string& prefix);

}  // namespace orv
