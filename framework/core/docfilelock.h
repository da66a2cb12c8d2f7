// Which document files this user's running programs hold open, so that one file is open in
// one program only: two programs saving the same file would each overwrite the other's work.
//
// A file is known by its device and inode, so a hard link, a symbolic link or a path with
// "./" or "../" in it is the same file as its plain name. While a document has its file
// open, its program holds an advisory lock (flock) on a small file named after that
// identity in a private folder of the user's (the runtime folder); the file holds the
// program's process id. The system drops the lock when the program ends or dies, so a
// killed program never keeps a file from opening elsewhere.
//
// A hold keeps the document file itself open (read-only) for as long as it holds it. A
// device and inode name a file only while the file exists: once another tool replaced or
// deleted the document's file, a new file in the folder may get the freed inode number, and
// a hold by number alone would then keep that unrelated file from opening anywhere. An open
// file keeps its inode, so the number stays the held file's until the hold goes.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace orv {

// Device and inode of a file: the file itself, whatever name it was reached by.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool known = false;
    bool operator==(const FileIdentity& o) const {
        return known && o.known && device == o.device && inode == o.inode;
    }
};

// The identity of the file path names, symbolic links followed; not known when it cannot be
// looked at.
FileIdentity IdentityOfFile(const std::string& path);

// The folder of the lock files: a private folder of the user's (created with mode 0700 when
// missing, refused when it is a symbolic link, another user's, or open to others). Empty:
// no folder, and each program knows only its own files (the state until the program sets it).
// Returns false, and keeps no folder, when folder cannot be used.
bool SetDocumentLockFolder(const std::string& folder);
const std::string& DocumentLockFolder();

// The hold of one program on one document file. Movable, not copyable; released when it
// goes.
class CDocumentFileLock {
public:
    enum class Result {
        Taken,          // this program holds the file now (or no lock folder is set)
        HeldElsewhere,  // another running program holds it: holderPid says which
        Failed          // the lock file could not be made; the file opens unguarded
    };

    CDocumentFileLock() = default;
    ~CDocumentFileLock() { Release(); }
    CDocumentFileLock(CDocumentFileLock&& other) noexcept;
    CDocumentFileLock& operator=(CDocumentFileLock&& other) noexcept;
    CDocumentFileLock(const CDocumentFileLock&) = delete;
    CDocumentFileLock& operator=(const CDocumentFileLock&) = delete;

    // Takes the file path names (symbolic links followed) for this program; a hold on
    // another file is let go once this one is held (a save replaces the file by a new one of
    // the same name). The file is kept open while it is held (never waiting on a pipe); one
    // that another program holds is not opened at all. A path that names no regular file is
    // Taken with nothing held and no identity. The identity is kept whatever the result, so
    // the program still knows the file under other names. holderPid (may be null) gets the
    // other program's process id when it is HeldElsewhere (0 when that program has not yet
    // written it).
    Result Take(const std::string& path, int32_t* holderPid = nullptr);
    // The same for the file open at fd (a file just written, whatever its name is now); fd
    // stays the caller's, the hold opens the file again for itself.
    Result Take(int fd, int32_t* holderPid = nullptr);
    void Release();
    // The identity of the file held (from the open file itself; not known when none is).
    const FileIdentity& Identity() const { return m_identity; }
    bool IsHeld() const { return m_fd >= 0; }

private:
    // Lets go of what was held and keeps these instead.
    void Adopt(int lockFd, std::string lockPath, int file, const FileIdentity& identity);
    int m_fd = -1;      // the lock file
    int m_file = -1;    // the document file, open while the hold names it
    std::string m_lockPath;
    FileIdentity m_identity;
};

// Told when a file is refused because another program holds it: the program brings that
// program's window forward where the window system allows. A refusal tells it twice: before
// its box says so (that window is to be forward before the box shows, or it would cover the
// box), and once the box is answered (the keys then go to that window).
enum class HeldElsewhereNotice { BeforeTheBox, AfterTheBox };
using FileHeldElsewhereHandler =
    std::function<void(int32_t holderPid, const std::string& path, HeldElsewhereNotice when)>;
void SetFileHeldElsewhereHandler(FileHeldElsewhereHandler handler);
void NotifyFileHeldElsewhere(int32_t holderPid, const std::string& path, HeldElsewhereNotice when);

}  // namespace orv
