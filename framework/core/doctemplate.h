// Document templates and the document manager, the parts that need no screen: the
// seven-field document string, the choice of template for a file, the file-dialog
// filters and the list of open documents. framework/ui adds frames and views.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/document.h"

namespace orv {

class CDocTemplate {
public:
    // Fields of a document string ("ORV\n\nSample\nORV Files(*.smp)\n.smp\nORV.Document\nORV Document").
    enum DocStringIndex {
        windowTitle = 0,     // title of a single-document main window ("ORV")
        docName = 1,         // base of the default document name (empty: "Untitled")
        fileNewName = 2,     // name in the New dialog ("Sample")
        filterName = 3,      // file-dialog filter text ("ORV Files(*.smp)")
        filterExt = 4,       // extension with its dot (".smp")
        regFileTypeId = 5,   // shell file type id ("ORV.Document")
        regFileTypeName = 6  // shell file type name ("ORV Document")
    };
    enum Confidence { noAttempt = 0, maybeAttemptForeign, maybeAttemptNative, yesAttemptForeign, yesAttemptNative,
                      yesAlreadyOpen };

    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;

    CDocTemplate(uint32_t resourceId, std::string docString, DocumentFactory makeDocument);
    virtual ~CDocTemplate();
    CDocTemplate(const CDocTemplate&) = delete;
    CDocTemplate& operator=(const CDocTemplate&) = delete;

    uint32_t GetResourceId() const { return m_nIDResource; }
    // Field index of the document string; false (and empty) when the string has no such field.
    bool GetDocString(std::string& out, DocStringIndex index) const;
    std::string GetDocString(DocStringIndex index) const;

    // A new document of this template's class, not yet known to the template.
    virtual std::unique_ptr<CDocument> CreateNewDocument();
    // Open documents of this template (not owned here; the windowing side owns them).
    void AddDocument(CDocument* doc);
    void RemoveDocument(CDocument* doc);
    const std::vector<CDocument*>& GetDocuments() const { return m_docList; }

    // How well this template fits a file: already open in one of its documents (doc is
    // set), native by extension (compared without case), else foreign.
    virtual Confidence MatchDocType(const std::string& path, CDocument*& doc) const;

    // The default title of a new document: the docName field (or "Untitled") followed by
    // a running number ("Sample1", "Sample2"...) as the class library names them.
    virtual void SetDefaultTitle(CDocument* doc);

    // Opens the file (or a new document for an empty path) with its windows. The base has
    // no windows: it creates the document, loads it and keeps it in its list; the caller
    // owns nothing. Returns null on failure (the document has reported why).
    virtual CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true);
    // Documents the base opened without windows, owned by the template.
    void CloseOwnedDocument(CDocument* doc);

protected:
    uint32_t m_nIDResource;
    std::string m_strDocStrings;
    DocumentFactory m_makeDocument;
    std::vector<CDocument*> m_docList;
    std::vector<std::unique_ptr<CDocument>> m_owned;
    int m_nUntitledCount = 0;
};

// One file-dialog filter: what the dialog shows and the pattern it matches.
struct FileFilter {
    std::string name;     // "ORV Files(*.smp)"
    std::string pattern;  // "*.smp"
    bool operator==(const FileFilter&) const = default;
};

// True when both name the same file (after resolving "." and ".." and symbolic links
// where the file exists).
bool SamePath(const std::string& a, const std::string& b);

// The file's extension with its dot, or empty.
std::string FileExtension(const std::string& path);

class CDocManager {
public:
    CDocManager();
    virtual ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    void AddDocTemplate(std::unique_ptr<CDocTemplate> tmpl);
    int GetDocTemplateCount() const { return static_cast<int>(m_templates.size()); }
    CDocTemplate* GetDocTemplate(int index) const;  // registration order; null when out of range

    // The template that opens path, and an already open document of that file (or
    // null). The best confidence wins, the first template among equals; every template
    // accepts any file as foreign, so only an empty list gives no template.
    CDocTemplate* MatchTemplate(const std::string& path, CDocument** alreadyOpen) const;

    // Opens a file: an already open document is returned as it is; otherwise the chosen
    // template opens it. An unusable path shows "Failed to open document." and returns null.
    virtual CDocument* OpenDocumentFile(const std::string& path);

    // Filters of the file dialog: every template's filter in registration order (or only
    // the given template's, for Save As), then "All Files (*.*)".
    std::vector<FileFilter> GetFilters(const CDocTemplate* only = nullptr) const;

    // All open documents, over every template.
    std::vector<CDocument*> GetOpenDocuments() const;
    // The open documents of every document manager of this program (the application's; a
    // test may make its own), for code that has no application object at hand. User-
    // interface thread.
    static std::vector<CDocument*> OpenDocumentsOfThisProgram();

    static constexpr const char* kAllFilesFilter = "All Files (*.*)";

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
};

// A file-dialog filter list in Qt's form ("ORV Files(*.smp);;All Files (*)"). A filter
// whose text already carries its pattern in parentheses keeps its text; "*.*" matches
// any name.
std::string QtFilterString(const std::vector<FileFilter>& filters);

// Appends ext (".smp") to a name chosen without an extension.
std::string WithDefaultExtension(const std::string& path, const std::string& ext);

// What a hold is taken for: to read the file into a document, or to save a document over it.
enum class FileUse { Open, Save };

// Takes the hold on the file at path for a document that is about to read it (or, with
// FileUse::Save, to be saved over it). When another running program of the user holds the
// file, that program is asked to come forward (NotifyFileHeldElsewhere), the user is told in
// which program the file is open (kMsgOpenElsewhere: it is not opened here too;
// kMsgSaveOpenElsewhere: it is not saved over), and false is returned.
bool TakeDocumentFile(const std::string& path, CDocumentFileLock& hold, FileUse use = FileUse::Open);

// The message that the file at path is open in the program of process holder ("?" when
// unknown), for a file refused for use.
std::string OpenElsewhereMessage(const std::string& path, int32_t holder, FileUse use);

// Another document of this program than doc (among docs) that has the file at path open: by
// its path name or, under any name of the file, by the file its hold holds. Null when none.
const CDocument* OtherDocumentWithFile(const std::vector<CDocument*>& docs, const CDocument* doc,
                                       const std::string& path);

// Whether a save of doc may replace the file at path that it writes beside its own file (a
// run's backup, "<name>b.sim"): the refusal naming the file, empty when it may. Such a file
// follows the rules of every other save: one that its user may not write (kMsgReadOnly), one
// that another running program of the user has open (kMsgSaveOpenElsewhere), or one that
// another document of this program has open (kMsgOpenInAnotherWindow) is not replaced. When
// it may be, hold holds the file now at path (if any) until the caller lets it go, so that no
// other program opens it before it is replaced. Nothing is shown and no program is brought
// forward: the caller, a run that saves by itself, says it in its own way. User-interface
// thread (it reads the program's open documents).
std::string ReplaceBesideRefusal(const CDocument& doc, const std::string& path, CDocumentFileLock& hold);

// Why the file at path may not be saved over: kMsgReadOnly naming it when a file is there
// (a symbolic link is followed) that this program's user may not write; empty when it may
// be written, and for a name that names no file yet. Every save asks this before it writes
// anything, since none of them writes into the file itself: each puts a new file in its
// place, which the file's own permission does not stop.
std::string ReadOnlyFileRefusal(const std::string& path);

// Whether another running program of the user holds the file at path now.
bool IsDocumentFileHeldElsewhere(const std::string& path);

// Reads the file at path into doc (OnOpenDocument) while hold holds it, so that the file
// read is the file held: when the name was given to another file in between, that file is
// taken (TakeDocumentFile) and read instead. False when the read failed or the file could
// not be taken (the user was told why).
bool ReadHeldDocumentFile(CDocument& doc, const std::string& path, CDocumentFileLock& hold);

// After doc wrote its file at path by a save of its own (a run's save that renames a new
// file into the name's place, a run set's new file): the document's hold moves to the file
// now there, as after File/Open of it. Nothing changes when it holds that file already; a
// program that took the new file in between is told about as File/Open tells about it.
void HoldSavedDocumentFile(CDocument& doc, const std::string& path);

}  // namespace orv
