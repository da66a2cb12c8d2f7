// The document half of the document/view architecture, without a screen.
//
// A document owns data, knows where it is stored (path name) and whether it has unsaved
// changes, and tells its views when the data changed. Views are anything that implements
// CViewBase; the Qt windows implement it in framework/ui and app/.
//
// Files: OnOpenDocument reads the whole file into memory and loads it through a CArchive;
// OnSaveDocument serialises into memory first and then replaces the file atomically, so a
// failed save never destroys the file that was there. Failures are reported with the class
// library's own messages (message box, caption = application title) and a false result;
// nothing throws out of these calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/core/archive.h"
#include "framework/core/cmdtarget.h"
#include "framework/core/docfilelock.h"
#include "framework/core/regularfile.h"

namespace orv {

class CDocument;

// What a document needs of a view: the update notice. A view is attached to at most one
// document; the document does not own its views.
class CViewBase {
public:
    virtual ~CViewBase();
    // Called by CDocument::UpdateAllViews for every attached view but the sender. hint and
    // hintObject are whatever the caller passed (0 and null: "redraw everything").
    virtual void OnUpdate(CViewBase* sender, intptr_t hint, CObject* hintObject) = 0;
    CDocument* GetDocument() const { return m_pDocument; }

private:
    friend class CDocument;
    CDocument* m_pDocument = nullptr;  // set by CDocument::AddView, cleared by RemoveView
};

// How one save puts its file in place, chosen by whoever looked at the name before.
struct DocumentSaveOptions {
    // The name held no file when the caller looked: a file that has appeared there since
    // (another program's save) is not replaced. The save then writes nothing, shows
    // nothing and returns false, and NameTakenMeanwhile tells so: the caller looks again.
    bool nameMustBeFree = false;
    // The new file is held before it takes the name, and that hold is TakeWrittenHold's
    // after the save (a save under the document's own held name moves it to the
    // document's own hold itself).
    bool holdWritten = false;
    // Called with the new file complete, just before it takes the name (target: the file
    // it replaces, symbolic links followed), as a backup of that file is made; a result
    // other than 0 (an errno) fails the save with the name untouched.
    std::function<int(const std::string& target)> beforeRename;
    // Where a failure is told (the message naming the file and the cause); empty: the
    // document's own box. A run that saves by itself says each thing once, in its own way.
    std::function<void(const std::string& message)> report;
};

// A document is a command target: its map (DECLARE_COMMAND_MAP, BEGIN_COMMAND_MAP(CMyDoc,
// CDocument)) is searched after its view's on the way of a command.
class CDocument : public CObject, public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;  // detaches (does not delete) the views still attached
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // ---- Title, path, modified flag
    const std::string& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(const std::string& title);
    const std::string& GetPathName() const { return m_strPathName; }
    // Sets the path, made absolute (FullPath), and, as the class library does, the title to
    // the file name part. A relative path would name another file once the working folder
    // differs (the recent-file list outlives the session).
    virtual void SetPathName(const std::string& path);
    bool IsModified() const { return m_bModified; }
    void SetModifiedFlag(bool modified = true) { m_bModified = modified; }

    // ---- Views
    void AddView(CViewBase* view);      // attaches; a view attached elsewhere is moved here
    void RemoveView(CViewBase* view);   // detaches; unknown views are ignored
    const std::vector<CViewBase*>& GetViews() const { return m_views; }
    // Sends OnUpdate(sender, hint, hintObject) to every attached view except sender.
    void UpdateAllViews(CViewBase* sender, intptr_t hint = 0, CObject* hintObject = nullptr);
    // Called after a view was added or removed (the windowing side closes a document that
    // lost its last view). Does nothing here.
    virtual void OnChangedViewList() {}

    // ---- Contents and files
    // Frees the document's data; the base does nothing. Called before a new document is
    // started, before a file is loaded and after a load failed.
    virtual void DeleteContents() {}
    // Starts an empty document: DeleteContents, not modified. Returns true.
    virtual bool OnNewDocument();
    // Loads the file: DeleteContents, then Serialize from a loading archive over the file's
    // bytes. The document must take the whole file: what the program writes ends with the
    // document's last element, so bytes left after Serialize (junk appended, a document
    // written twice, a file of another kind that begins like this one) are no document of
    // this kind. On any failure a message is shown ("Unexpected file format." for whatever
    // the archive or an element reader refused and for bytes left over, kMsgTooLarge for a
    // file larger than kMaxFileSize, the file-system messages below for a file that cannot
    // be read), DeleteContents runs again (so no half-read data stays) and false is
    // returned. On success the document is not modified. The path name is the caller's to
    // set (SetPathName). The windowing side opens each file into a new document, so the
    // documents already open are never touched by a failed load.
    virtual bool OnOpenDocument(const std::string& path);
    using SaveOptions = DocumentSaveOptions;
    // Serialises into memory, then writes a temporary file in the same folder and renames it
    // over path (a symbolic link at path stays: the file it names is written). A file at path
    // that another program keeps locked for itself is waited for (kBusyFileWait) and then not
    // replaced (kMsgFileBusy). On failure the old file is left as it was, a message is shown
    // and false is returned; on success the document is not modified. When path is the document's own file and that file was
    // replaced or written since the document read or wrote it, ConfirmOverwrite asks first;
    // the answer No writes nothing, leaves the document modified and returns false
    // (SaveDeclined tells that from a failure).
    virtual bool OnSaveDocument(const std::string& path, const SaveOptions& options = SaveOptions());
    // Saves to the current path name; false when the document has none yet (the windowing
    // side overrides this to ask for a name) or when the save failed.
    virtual bool DoFileSave();
    // Before the document is closed: when it is modified, asks "Save changes to <name>?"
    // (Yes / No / Cancel). Yes saves (DoFileSave; false if that fails), No discards, Cancel
    // returns false. Returns true when it is all right to go on closing.
    virtual bool SaveModified();
    // Whether the document may close now. A document that a computation is working on
    // refuses: it says why (its own message box) and returns false, and nothing is closed or
    // asked. Every route that closes a document or its last window (its Close command, a
    // window's close, closing the main window) asks this before anything else, before the
    // "Save changes" question. The base always agrees.
    virtual bool CanClose() { return true; }

    // ---- The hold on the document's file
    // Taken when the document reads its file and moved to the new file by Save As, so no
    // other program of the user opens the file meanwhile; its identity tells this program
    // that another name of the file is the same file. Released when the document goes.
    CDocumentFileLock& FileLock() { return m_fileLock; }
    const CDocumentFileLock& FileLock() const { return m_fileLock; }
    // ---- The file on disk as this document knows it
    // Another program may save the same file while it is open here: a save here would put
    // this document over that program's work without a word. So the document keeps the
    // stamp (FileStamp) of every file it read or wrote, taken from the very file read or
    // written, and before it writes its own file again it looks whether that file is still
    // the one it knows. May the document's file at path be written now? true when path is
    // not the document's own file, when the document never read or wrote it, when the file
    // is gone (there is nothing to lose) or unchanged; otherwise the question
    // kMsgChangedOnDisk (Yes / No, No the default): true on Yes. Only on the user-interface
    // thread (it may show a box).
    bool ConfirmOverwrite(const std::string& path);
    // Remembers stamp as the state of the file at path that this document read or wrote
    // last (for a save written by other means than OnSaveDocument, such as a run's autosave).
    void RememberFileStamp(const std::string& path, const FileStamp& stamp);
    // After this document's contents were written to a new file and renamed to path: fd is
    // open on the file written. Its stamp is taken now, from the open file (the rename
    // changed its status-change time, so a stamp taken before would not match the file the
    // next save finds), and when path is the document's own held file the hold moves to
    // that very file. fd stays the caller's.
    void RememberWrittenFile(const std::string& path, int fd);
    // The stamp remembered for path (exists false when none).
    FileStamp KnownFileStamp(const std::string& path) const;
    // After a backup was made as a second name of the file at path and the save then failed:
    // the link changed only the file's status time, so a file otherwise as this document knew
    // it is remembered as it is now (its next save is not to take it for someone else's).
    void RememberFileAfterBackup(const std::string& path);
    // Holds the file at the document's path name after a save gave the document that name
    // (Save As, a run's new file): the file the document last wrote there, found by its
    // stamp's device and inode. When another file has taken the name since, the document
    // holds nothing rather than that file.
    void HoldOwnFile();
    // Whether the last OnSaveDocument wrote nothing because the user answered No.
    bool SaveDeclined() const { return m_bSaveDeclined; }
    // Whether the last OnSaveDocument wrote nothing because a file appeared at a name that
    // had to stay free (SaveOptions::nameMustBeFree).
    bool NameTakenMeanwhile() const { return m_bNameTaken; }
    // The hold of the file the last OnSaveDocument wrote, when it was asked for one
    // (SaveOptions::holdWritten) and has not gone to the document's own hold; empty else.
    CDocumentFileLock TakeWrittenHold() { return std::move(m_writtenHold); }

    // Messages of the class library's file handling (shown with the application's title).
    static constexpr const char* kMsgFailedToOpen = "Failed to open document.";
    static constexpr const char* kMsgFailedToCreateEmpty = "Failed to create empty document.";
    static constexpr const char* kMsgFailedToSave = "Failed to save document.";
    static constexpr const char* kMsgInvalidFormat = "Unexpected file format.";
    static constexpr const char* kMsgAskToSave = "Save changes to %1?";
    // The document's file was replaced or written by someone else since it was read or
    // written here ("%1": its full path).
    static constexpr const char* kMsgChangedOnDisk =
        "The file %1 was changed on disk after it was opened here.\nDo you want to overwrite it with this document?";
    static constexpr const char* kMsgInvalidPath = "%1 contains an invalid path.";
    static constexpr const char* kMsgAccessRead = "Unable to read from %1, it is read-only or opened by someone else.";
    static constexpr const char* kMsgAccessWrite = "Unable to write to %1, it is read-only or opened by someone else.";
    static constexpr const char* kMsgDiskFull = "Disk full while accessing %1.";
    // A save refused by the folder of a file that may itself be written (or is not there
    // yet): a new file is made in the folder and renamed to the name, which the folder's
    // permission forbids ("%1": the file name, "%2": the folder's path).
    static constexpr const char* kMsgFolderNotWritable = "Unable to write to %1: its folder %2 cannot be written.";
    static constexpr const char* kUntitled = "Untitled";

    // A path that names no file a document can be read from, refused before anything is read
    // ("%1": its path). A file handed over by a later start is refused in a program the user
    // may not have been looking at, so the message says which file and what is wrong with it.
    static constexpr const char* kMsgNoSuchFile = "%1 cannot be opened: there is no such file.";
    static constexpr const char* kMsgIsFolder = "%1 cannot be opened: it is a folder.";
    static constexpr const char* kMsgNotRegularFile = "%1 cannot be opened: it is not a regular file.";
    // The same for a file a document would be saved as ("%1": its path): a named pipe, a
    // socket or a device takes no document, nor does a folder.
    static constexpr const char* kMsgIsFolderToSave = "%1 cannot be saved: it is a folder.";
    static constexpr const char* kMsgNotRegularFileToSave = "%1 cannot be saved: it is not a regular file.";
    // A symbolic link whose file would be made in a folder that is not there ("%1": the
    // link, "%2": the file it names).
    static constexpr const char* kMsgLinkToMissingFolder =
        "%1 cannot be saved: it is a symbolic link to %2, and the folder of that file does not exist.";
    // A file has appeared at a name that was free when the user chose it ("%1": its file
    // name): the question the file dialog asks about a file that is there.
    static constexpr const char* kMsgReplaceExisting = "%1 already exists.\nDo you want to replace it?";
    static constexpr const char* kMsgNoReadPermission = "%1 cannot be opened: you have no permission to read it.";
    // A file that another running program of the user has open ("%1": its path, "%2": that
    // program's process id).
    static constexpr const char* kMsgOpenElsewhere =
        "%1 is already open in another vesku1 program (process %2), so it is not opened here too.";
    // The same when a document would be saved over that file: nothing is written there.
    static constexpr const char* kMsgSaveOpenElsewhere =
        "%1 is open in another vesku1 program (process %2), so it is not saved over.";
    // A document would be saved as a file that another document of this program has open
    // ("%1": its path): two windows would then name one file, and each save would undo the
    // other's work.
    static constexpr const char* kMsgOpenInAnotherWindow =
        "%1 is open in another window of this program, so it is not saved over.";
    // A document would be saved over a file that its user may not write ("%1": its path). The
    // save puts a new file in the old one's place, which the file's own permission does not
    // stop; but a file marked read-only is marked so to keep it as it is.
    static constexpr const char* kMsgReadOnly = "%1 is read-only, so it is not saved over.";
    // Another program keeps the file locked (a sync tool, a backup program) longer than a
    // save waits for it ("%1": its path).
    static constexpr const char* kMsgFileBusy = "%1 is busy: another program is using it. It is not saved.";

    // A file larger than kMaxFileSize, refused before any of it is read ("%1": its path).
    static constexpr const char* kMsgTooLarge = "The file %1 is too large to be a document of this program.";

    // Largest file OnOpenDocument reads: 1 GiB. The documents hold pedigree samples; even
    // a sample with all 900 of its trait columns in use stores some 3.6 KB an individual,
    // so 1 GiB is more than a quarter of a million individuals, far beyond the samples a
    // pedigree analysis runs on (and the program that first wrote these files held a whole
    // document in a 32-bit address space). Reading a file of several GiB whole takes many
    // seconds and as much memory before anything could be said about it.
    static constexpr size_t kMaxFileSize = size_t(1) << 30;

protected:
    // Shows the message of a failed load or save (the text, caption = application title).
    virtual void ReportSaveLoadFailure(const std::string& message);

private:
    std::string m_strTitle;
    std::string m_strPathName;
    bool m_bModified = false;
    bool m_bSaveDeclined = false;
    bool m_bNameTaken = false;
    CDocumentFileLock m_writtenHold;
    std::vector<CViewBase*> m_views;
    CDocumentFileLock m_fileLock;
    // Full path -> the state of that file when this document last read or wrote it.
    std::map<std::string, FileStamp> m_knownFiles;
};

// Why path cannot be opened as a document, in one of the kMsgNoSuchFile ... kMsgNoReadPermission
// messages naming it; empty when it names a regular file this program may read.
std::string UnopenableDocumentMessage(const std::string& path);

// What a save or an export of path that failed with err (an errno, as WriteUserFile returns
// it) tells the user: the document messages above, naming the file and the cause.
std::string FileSaveErrorMessage(int err, const std::string& path);

// The file name part of a path ("dir/a.smp" -> "a.smp").
std::string FileTitle(const std::string& path);

// The path made absolute against the working folder, with "." and ".." taken out by their
// names (symbolic links are left as they are). Empty stays empty.
std::string FullPath(const std::string& path);

}  // namespace orv
