#include "framework/core/document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "framework/core/atomicfile.h"
#include "framework/core/doctemplate.h"
#include "framework/core/msgbox.h"
#include "framework/core/regularfile.h"

namespace orv {

namespace {

// "%1" in a message becomes name.
std::string WithName(const char* message, const std::string& name) {
    std::string text(message);
    size_t at = text.find("%1");
    if (at != std::string::npos) text.replace(at, 2, name);
    return text;
}

// The folder that keeps a save of path from being made, when the file itself may be written
// or is not there yet and its folder may not be written (the save makes a new file there and
// renames it to the name); empty otherwise. The folder is that of the file a save writes (a
// symbolic link at path followed), as a full path.
std::string UnwritableFolderOf(const std::string& path) {
    std::string target;
    if (FollowNameLinks(path, target) != 0 || target.empty()) target = path;
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) return std::string();
    const size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    if (folder.empty()) folder = "/";
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return std::string();
    if (errno != EACCES && errno != EPERM) return std::string();
    return FullPath(folder);
}

// The class library's message for a failed file operation, chosen by errno.
std::string FileErrorMessage(int err, bool saving, const std::string& path) {
    const std::string name = FileTitle(path);
    switch (err) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return WithName(CDocument::kMsgInvalidPath, name);
        case EACCES:
        case EPERM:
            // A file that may be written in a folder that may not: the folder is what to change.
            if (saving) {
                if (const std::string folder = UnwritableFolderOf(path); !folder.empty()) {
                    std::string text = WithName(CDocument::kMsgFolderNotWritable, name);
                    return text.replace(text.find("%2"), 2, folder);
                }
            }
            [[fallthrough]];
        case EROFS:
        case ETXTBSY:
            return WithName(saving ? CDocument::kMsgAccessWrite : CDocument::kMsgAccessRead, name);
        case ENOSPC:
        case EDQUOT:
            return WithName(CDocument::kMsgDiskFull, name);
        case EISDIR:
            return saving ? WithName(CDocument::kMsgIsFolderToSave, path) : CDocument::kMsgFailedToOpen;
        case ENODEV:
            // The writer's word for a named pipe, a socket or a device at the name.
            return saving ? WithName(CDocument::kMsgNotRegularFileToSave, path) : CDocument::kMsgFailedToOpen;
        case EBUSY:
            // A lock another program held on the file for longer than the writer waits.
            return saving ? WithName(CDocument::kMsgFileBusy, path) : CDocument::kMsgFailedToOpen;
        case EFBIG:
            // Reading: larger than any document. (Writing: the file system's own limit.)
            if (!saving) return WithName(CDocument::kMsgTooLarge, path);
            return CDocument::kMsgFailedToSave;
        default:
            return saving ? CDocument::kMsgFailedToSave : CDocument::kMsgFailedToOpen;
    }
}

}  // namespace

std::string UnopenableDocumentMessage(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == EACCES) return WithName(CDocument::kMsgNoReadPermission, path);
        return WithName(CDocument::kMsgNoSuchFile, path);
    }
    if (S_ISDIR(st.st_mode)) return WithName(CDocument::kMsgIsFolder, path);
    if (!S_ISREG(st.st_mode)) return WithName(CDocument::kMsgNotRegularFile, path);
    if (::access(path.c_str(), R_OK) != 0 && errno == EACCES) return WithName(CDocument::kMsgNoReadPermission, path);
    return std::string();
}

namespace {

// Reads a whole regular file. Returns 0 or the errno of the failure (EFBIG for a file
// larger than kMaxFileSize, EISDIR for anything that is not a regular file). Never waits:
// a named pipe given as a document would block the program for ever.
int ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, FileStamp* stamp) {
    return ReadRegularFile(path, bytes, CDocument::kMaxFileSize, stamp);
}

}  // namespace

std::string FileSaveErrorMessage(int err, const std::string& path) {
    if (err == EACCES || err == EROFS) {
        if (std::string readOnly = ReadOnlyFileRefusal(path); !readOnly.empty()) return readOnly;
    }
    return FileErrorMessage(err, true, path);
}

std::string FileTitle(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FullPath(const std::string& path) {
    if (path.empty()) return path;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) return path;
    return full.lexically_normal().string();
}

// ---- CViewBase

CViewBase::~CViewBase() {
    if (m_pDocument != nullptr) m_pDocument->RemoveView(this);
}

// ---- CDocument

CDocument::CDocument() = default;

CDocument::~CDocument() {
    for (CViewBase* view : m_views) view->m_pDocument = nullptr;
}

void CDocument::SetTitle(const std::string& title) { m_strTitle = title; }

void CDocument::SetPathName(const std::string& path) {
    m_strPathName = FullPath(path);
    SetTitle(FileTitle(m_strPathName));
}

void CDocument::AddView(CViewBase* view) {
    if (view == nullptr || view->m_pDocument == this) return;
    if (view->m_pDocument != nullptr) view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
    OnChangedViewList();
}

void CDocument::RemoveView(CViewBase* view) {
    auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it == m_views.end()) return;
    m_views.erase(it);
    view->m_pDocument = nullptr;
    OnChangedViewList();
}

void CDocument::UpdateAllViews(CViewBase* sender, intptr_t hint, CObject* hintObject) {
    // A copy: a view may detach itself (or another) while it updates.
    std::vector<CViewBase*> views = m_views;
    for (CViewBase* view : views) {
        if (view == sender) continue;
        if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) continue;
        view->OnUpdate(sender, hint, hintObject);
    }
}

bool CDocument::OnNewDocument() {
    m_knownFiles.clear();
    DeleteContents();
    SetModifiedFlag(false);
    return true;
}

void CDocument::ReportSaveLoadFailure(const std::string& message) {
    MessageBox(message, std::string(), MB_ICONEXCLAMATION);
}

bool CDocument::OnOpenDocument(const std::string& path) {
    std::vector<uint8_t> bytes;
    FileStamp stamp;
    int err = ReadWholeFile(path, bytes, &stamp);
    if (err != 0) {
        ReportSaveLoadFailure(FileErrorMessage(err, false, path));
        return false;
    }
    DeleteContents();
    SetModifiedFlag(true);  // dirty while it is being read
    std::string failure;
    try {
        CArchive ar(bytes.data(), bytes.size());
        Serialize(ar);
        // Every document type ends its file with its last element; bytes after it mean the
        // file is not what its name says (a longer document of another kind read as far as
        // this one goes, junk appended, a document written twice, a file of zeros whose
        // first bytes read as an empty document).
        if (ar.Remaining() != 0)
            throw CArchiveException(CArchiveException::generic, "bytes after the document's end");
    } catch (const CArchiveException&) {
        // Whatever the archive or an element reader found wrong: the file is not one of ours.
        failure = kMsgInvalidFormat;
    } catch (const std::exception&) {  // out of memory and the like
        failure = kMsgFailedToOpen;
    }
    if (!failure.empty()) {
        DeleteContents();
        SetModifiedFlag(false);
        ReportSaveLoadFailure(failure);
        return false;
    }
    SetModifiedFlag(false);
    m_knownFiles.clear();
    RememberFileStamp(path, stamp);
    return true;
}

void CDocument::RememberFileStamp(const std::string& path, const FileStamp& stamp) {
    const std::string full = FullPath(path);
    if (full.empty()) return;
    if (stamp.exists)
        m_knownFiles[full] = stamp;
    else
        m_knownFiles.erase(full);
}

bool CDocument::ConfirmOverwrite(const std::string& path) {
    const std::string full = FullPath(path);
    if (full.empty() || full != FullPath(m_strPathName)) return true;
    auto known = m_knownFiles.find(full);
    if (known == m_knownFiles.end()) return true;
    const FileStamp now = StampOfFile(full);
    // Deleted meanwhile: writing it loses nothing.
    if (!now.exists || now == known->second) return true;
    return MessageBox(WithName(kMsgChangedOnDisk, full), std::string(),
                      MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) == IDYES;
}

bool CDocument::OnSaveDocument(const std::string& path, const SaveOptions& options) {
    m_bSaveDeclined = false;
    m_bNameTaken = false;
    m_writtenHold.Release();
    if (!ConfirmOverwrite(path)) {
        m_bSaveDeclined = true;
        return false;
    }
    const auto report = [this, &options](const std::string& message) {
        if (options.report)
            options.report(message);
        else
            ReportSaveLoadFailure(message);
    };
    std::vector<uint8_t> bytes;
    try {
        CArchive ar(bytes);
        Serialize(ar);
    } catch (const std::exception&) {
        report(kMsgFailedToSave);
        return false;
    }
    // A save under the document's own name puts a new file in the place of the one it holds:
    // the new one is held before the rename, so that no moment passes with neither held. So
    // is the file of another name when the caller asks: no other program takes it between
    // the rename and the moment this document holds it.
    CDocumentFileLock newHold;
    const bool ownFile = m_fileLock.Identity().known && FullPath(path) == m_strPathName;
    AtomicWriteOptions how;
    how.nameMustBeFree = options.nameMustBeFree;
    how.beforeRename = options.beforeRename;
    if (ownFile || options.holdWritten) how.holdNew = &newHold;
    AtomicWriteResult written = WriteFileAtomically(path, bytes, how);
    if (written.err == EEXIST && options.nameMustBeFree) {
        m_bNameTaken = true;
        return false;
    }
    if (written.err != 0) {
        // A backup made as a second name of the file changed only its status time: the file
        // is still as this document knew it.
        if (options.beforeRename) RememberFileAfterBackup(path);
        std::string message = FileErrorMessage(written.err, true, path);
        // A symbolic link is kept and the file it names written; one whose file cannot be
        // made there is named with that file.
        if (written.target != path && (written.err == ENOENT || written.err == ENOTDIR)) {
            message = WithName(kMsgLinkToMissingFolder, path);
            message.replace(message.find("%2"), 2, written.target);
        }
        report(message);
        return false;
    }
    if (ownFile && newHold.Identity().known)
        m_fileLock = std::move(newHold);
    else if (options.holdWritten)
        m_writtenHold = std::move(newHold);
    if (written.written >= 0) {
        RememberWrittenFile(path, written.written);
        ::close(written.written);
    } else {
        RememberFileStamp(path, written.stamp);
    }
    SetModifiedFlag(false);
    return true;
}

void CDocument::RememberWrittenFile(const std::string& path, int fd) {
    RememberFileStamp(path, StampOfDescriptor(fd));
    // The write put a new file in the old one's place: the document holds that one now, the
    // very file written (another tool may have put yet another file at the name since).
    if (m_fileLock.Identity().known && FullPath(path) == m_strPathName) m_fileLock.Take(fd);
}

void CDocument::RememberFileAfterBackup(const std::string& path) {
    const FileStamp known = KnownFileStamp(path), now = StampOfFile(path);
    if (known.exists && now.exists && known.device == now.device && known.inode == now.inode &&
        known.size == now.size && known.mtimeNs == now.mtimeNs)
        RememberFileStamp(path, now);
}

FileStamp CDocument::KnownFileStamp(const std::string& path) const {
    auto known = m_knownFiles.find(FullPath(path));
    return known != m_knownFiles.end() ? known->second : FileStamp{};
}

void CDocument::HoldOwnFile() {
    const FileStamp written = KnownFileStamp(m_strPathName);
    const auto isWritten = [&written](const FileIdentity& id) {
        return !written.exists || (id.known && id.device == written.device && id.inode == written.inode);
    };
    // Its save already holds the file it wrote (a save under its own name).
    if (written.exists && isWritten(m_fileLock.Identity())) return;
    CDocumentFileLock hold;
    hold.Take(m_strPathName);
    // Another file at the name by now is not the document's: it holds none rather than that.
    if (isWritten(hold.Identity()))
        m_fileLock = std::move(hold);
    else
        m_fileLock.Release();
}

bool CDocument::DoFileSave() {
    if (m_strPathName.empty()) return false;
    return OnSaveDocument(m_strPathName);
}

bool CDocument::SaveModified() {
    if (!IsModified()) return true;
    std::string name = m_strPathName.empty() ? m_strTitle : FileTitle(m_strPathName);
    if (name.empty()) name = kUntitled;
    switch (MessageBox(WithName(kMsgAskToSave, name), std::string(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL: return false;
        case IDYES: return DoFileSave();
        default: return true;  // No: the changes are dropped
    }
}

}  // namespace orv
