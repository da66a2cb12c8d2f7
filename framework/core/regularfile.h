// Files the program reads are regular files. Opening a named pipe for reading waits until
// some other program writes to it (for ever, when none does), and a device or a socket is
// no document either; such a path is refused before anything can wait on it, the way a
// folder is.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// Whether path names a regular file (symbolic links followed). Opens nothing.
bool IsRegularFile(const std::string& path);

// path opened for reading when it names a regular file: the descriptor, else -1 with errno
// set (EISDIR for anything that is not a regular file). Never waits on a pipe or a device.
int OpenRegularFileForReading(const std::string& path);

// Reads the whole of a regular file. Returns 0 or the errno of the failure: EISDIR for a
// path that is not a regular file, EFBIG for a file larger than maxSize.
int ReadRegularFile(const std::string& path, std::string& bytes, uint64_t maxSize = UINT64_MAX);
int ReadRegularFile(const std::string& path, std::vector<uint8_t>& bytes, uint64_t maxSize = UINT64_MAX);

}  // namespace orv
