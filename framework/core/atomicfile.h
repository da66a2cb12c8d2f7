// Putting a new file in the place of a name, whole or not at all: the bytes go to a temporary
// file in the name's folder, which is then renamed to the name, and the folder is synced, so
// a write reported done outlasts a power loss. The name always holds a whole file (the old
// one until the rename, the new one after it); a save that fails or is killed midway leaves
// the old file as it was.
//
// Temporary files have names no person gives a file: hidden, after the file they become and
// with the program's mark (".<name>.orv-save.XXXXXX", or ".<hash of name>.orv-save.XXXXXX"
// when that would pass the file system's limit on a name). The next write of the same name
// removes what a killed save left behind: every regular file of this user's whose name is
// exactly such a temporary name of that file (the mark and six letters or digits), whoever
// made it, and nothing else. A temporary file that another save is still writing is locked
// (flock) and never removed.
//
// The file a write replaces is held with a shared lock (flock) until the new one has its
// name: a program that keeps it locked for itself (a sync tool writing it) is waited for,
// kBusyFileWait at most, and the write then fails with EBUSY, the file as it was.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/docfilelock.h"
#include "framework/core/regularfile.h"

namespace orv {

// Failures that are no errno of one system call. A name that is a folder fails with EISDIR,
// a name that is a FIFO, a socket or a device with ENODEV (nothing is opened or written).
// With nameMustBeFree, a file that has appeared at the name fails with EEXIST, and only that:
// no temporary file to be had in the folder fails with EAGAIN. A file that another program
// keeps locked (flock) where a write needs to lock it (the file it replaces, the file a
// backup is made of) fails with EBUSY after kBusyFileWait.

// The program's mark in the names of its temporary files.
inline constexpr char kTemporaryMark[] = ".orv-save.";

// How long a write waits for a lock that another program holds on a file it needs to lock
// (a sync tool or a backup program holding the user's document) before it fails with EBUSY.
inline constexpr std::chrono::seconds kBusyFileWait{2};

struct AtomicWriteOptions {
    // The name held no file when the caller looked (a Save As to a new name): a file that
    // has appeared there since, another program's save perhaps, is not replaced; the write
    // fails with EEXIST and removes its temporary file.
    bool nameMustBeFree = false;
    // Takes the hold of the new file before it takes the name (may be null), so that from
    // the moment it is there no other program opens it.
    CDocumentFileLock* holdNew = nullptr;
    // Called with the new file complete under its temporary name, just before the rename
    // (target: the file the write replaces, symbolic links followed). A result other than 0
    // (an errno) ends the write with that failure, the name untouched.
    std::function<int(const std::string& target)> beforeRename;
};

struct AtomicWriteResult {
    int err = 0;            // 0 or the failure (an errno, see above)
    std::string target;     // the file written: the path with its symbolic links followed
    int written = -1;       // success: a read-only descriptor of the file written (the
                            // caller's to close); -1 when none could be had
    FileStamp stamp;        // success: the stamp of the file written, taken after the rename
};

// Writes bytes to path through a temporary file in the same folder and a rename. A symbolic
// link at path is kept: the file it names is written (also when that file does not exist
// yet). The new file gets the mode of the file it replaces, else 0666 less the umask.
AtomicWriteResult WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                                      const AtomicWriteOptions& options = AtomicWriteOptions());

// Writes a file at a name the user chose or beside the user's files (an export, a report, the
// input of an outside program in the user's folder) the way a document is saved: through a
// temporary file and a rename, so a write that fails leaves the old file whole and a reader
// never sees half a file. Nothing is opened at the name itself, so nothing waits on a pipe.
// Returns 0 or the failure: EISDIR for a folder, ENODEV for a FIFO, a socket or a device,
// EACCES (EROFS on a read-only file system) for a file its user may not write, which is not
// replaced even where its folder would allow the rename; else as WriteFileAtomically.
int WriteUserFile(const std::string& path, const uint8_t* data, size_t size);
inline int WriteUserFile(const std::string& path, const std::string& bytes) {
    return WriteUserFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
inline int WriteUserFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteUserFile(path, bytes.data(), bytes.size());
}

// The file a write of path puts its bytes in: path with the symbolic links of its last part
// followed one by one, whether or not the last one names an existing file. 0, or ELOOP for a
// chain of links that does not end.
int FollowNameLinks(const std::string& path, std::string& target);

// Removes the temporary files that earlier writes of the file at target left in its folder
// (a save killed midway): only files of target's own temporary names, only regular files of
// this user's, and none that a running save still writes. Returns how many went.
int RemoveLeftoverTemporaries(const std::string& target);

// The temporary-file name of a write of target without its 6 random characters (the name of
// the folder included): "<folder>/.<name>.orv-save.", or "<folder>/.<hash of name>.orv-save."
// when a temporary name of the first form would be longer than the file system allows.
std::string TemporaryStem(const std::string& target);

// Makes backup hold the file now at file, replacing an older backup whole: a hard link where
// the file system allows one, else a copy, first under a temporary name beside backup and
// then renamed over it, its folder synced. file itself is not touched. While the backup is
// made file is locked (shared, flock): a program that holds it locked for itself makes the
// backup fail with EBUSY after kBusyFileWait. 0 or the errno of the failure (ENOENT when
// there is no file).
int MakeBackupOf(const std::string& file, const std::string& backup);

// Tests stop a write just before its rename, every step before it done (a backup included):
// called with the file to be replaced and the complete temporary file. Null in the program.
using BeforeRenameHook = void (*)(const std::string& target, const std::string& temporary);
void SetBeforeRenameHook(BeforeRenameHook hook);

}  // namespace orv
