// Files the program reads are regular files. Opening a named pipe for reading waits until
// some other program writes to it (for ever, when none does), and a device or a socket is
// no document either; such a path is refused before anything can wait on it, the way a
// folder is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// What tells one state of a file from another: which file it is (device and inode: an
// atomic save puts a new inode in the name's place), its size, the time of its last change
// and the time of its last status change, to the nanosecond. Two stamps of one name that
// differ mean the file was replaced or written meanwhile (what counts: StampOfStat).
struct FileStamp {
    bool exists = false;  // false: there was no file (or it could not be looked at)
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file path names now (symbolic links followed); exists false when there
// is none.
FileStamp StampOfFile(const std::string& path);
// The stamp of an open file.
FileStamp StampOfDescriptor(int fd);

// Whether path names a regular file (symbolic links followed). Opens nothing.
bool IsRegularFile(const std::string& path);

// Whether the user may not write the file at path (read-only, or on a read-only file system):
// EACCES or EROFS; 0 when the file may be written or there is none. The user's own permission,
// as opening the file for writing would find it (the effective ids: root may write any file).
int WriteAccessDenied(const std::string& path);

// path opened for reading when it names a regular file: the descriptor, else -1 with errno
// set (EISDIR for anything that is not a regular file). Never waits on a pipe or a device.
int OpenRegularFileForReading(const std::string& path);

// Reads the whole of a regular file. Returns 0 or the errno of the failure: EISDIR for a
// path that is not a regular file, EFBIG for a file larger than maxSize.
int ReadRegularFile(const std::string& path, std::string& bytes, uint64_t maxSize = UINT64_MAX);
int ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxSize = UINT64_MAX);
// The same, with the stamp of the file that was read (taken from the open file once it is
// read, so it belongs to those bytes even when the name is replaced meanwhile).
int ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxSize, FileStamp* stamp);

}  // namespace orv
