#include "framework/core/doctemplate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "framework/core/msgbox.h"
#include "framework/core/regularfile.h"
#include "framework/core/text.h"

namespace orv {

CDocTemplate::CDocTemplate(uint32_t resourceId, std::string docString, DocumentFactory makeDocument)
    : m_nIDResource(resourceId), m_strDocStrings(std::move(docString)), m_makeDocument(std::move(makeDocument)) {}

CDocTemplate::~CDocTemplate() = default;

bool CDocTemplate::GetDocString(std::string& out, DocStringIndex index) const {
    out.clear();
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        size_t nl = m_strDocStrings.find('\n', start);
        if (nl == std::string::npos) return false;
        start = nl + 1;
    }
    size_t end = m_strDocStrings.find('\n', start);
    out = m_strDocStrings.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return true;
}

std::string CDocTemplate::GetDocString(DocStringIndex index) const {
    std::string s;
    GetDocString(s, index);
    return s;
}

std::unique_ptr<CDocument> CDocTemplate::CreateNewDocument() {
    return m_makeDocument ? m_makeDocument() : nullptr;
}

void CDocTemplate::AddDocument(CDocument* doc) {
    if (doc != nullptr && std::find(m_docList.begin(), m_docList.end(), doc) == m_docList.end())
        m_docList.push_back(doc);
}

void CDocTemplate::RemoveDocument(CDocument* doc) {
    m_docList.erase(std::remove(m_docList.begin(), m_docList.end(), doc), m_docList.end());
}

CDocTemplate::Confidence CDocTemplate::MatchDocType(const std::string& path, CDocument*& doc) const {
    doc = nullptr;
    for (CDocument* d : m_docList)
        if (!d->GetPathName().empty() && SamePath(d->GetPathName(), path)) {
            doc = d;
            return yesAlreadyOpen;
        }
    std::string ext = GetDocString(filterExt);
    if (!ext.empty() && EqualNoCase(FileExtension(path), ext)) return yesAttemptNative;
    return yesAttemptForeign;
}

void CDocTemplate::SetDefaultTitle(CDocument* doc) {
    std::string name = GetDocString(docName);
    if (name.empty()) {
        doc->SetTitle(CDocument::kUntitled);
        return;
    }
    doc->SetTitle(name + std::to_string(++m_nUntitledCount));
}

CDocument* CDocTemplate::OpenDocumentFile(const std::string& path, bool /*makeVisible*/) {
    std::unique_ptr<CDocument> doc = CreateNewDocument();
    if (!doc) return nullptr;
    if (path.empty()) {
        SetDefaultTitle(doc.get());
        if (!doc->OnNewDocument()) return nullptr;
    } else {
        CDocumentFileLock hold;
        if (!TakeDocumentFile(path, hold)) return nullptr;
        if (!ReadHeldDocumentFile(*doc, path, hold)) return nullptr;
        doc->SetPathName(path);
        doc->FileLock() = std::move(hold);
    }
    CDocument* raw = doc.get();
    AddDocument(raw);
    m_owned.push_back(std::move(doc));
    return raw;
}

void CDocTemplate::CloseOwnedDocument(CDocument* doc) {
    RemoveDocument(doc);
    m_owned.erase(std::remove_if(m_owned.begin(), m_owned.end(), [doc](const auto& p) { return p.get() == doc; }),
                  m_owned.end());
}

bool SamePath(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ea, eb;
    auto ca = std::filesystem::weakly_canonical(a, ea);
    auto cb = std::filesystem::weakly_canonical(b, eb);
    if (ea || eb) return false;
    return ca == cb;
}

std::string FileExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(dot);
}

namespace {

// The document managers alive in this program (the application's one; tests make their own).
std::mutex g_managersMutex;
std::vector<const CDocManager*> g_managers;

}  // namespace

CDocManager::CDocManager() {
    std::lock_guard lock(g_managersMutex);
    g_managers.push_back(this);
}

CDocManager::~CDocManager() {
    std::lock_guard lock(g_managersMutex);
    g_managers.erase(std::remove(g_managers.begin(), g_managers.end(), this), g_managers.end());
}

std::vector<CDocument*> CDocManager::OpenDocumentsOfThisProgram() {
    std::lock_guard lock(g_managersMutex);
    std::vector<CDocument*> docs;
    for (const CDocManager* m : g_managers) {
        const std::vector<CDocument*> open = m->GetOpenDocuments();
        docs.insert(docs.end(), open.begin(), open.end());
    }
    return docs;
}

void CDocManager::AddDocTemplate(std::unique_ptr<CDocTemplate> tmpl) {
    if (tmpl) m_templates.push_back(std::move(tmpl));
}

CDocTemplate* CDocManager::GetDocTemplate(int index) const {
    if (index < 0 || index >= GetDocTemplateCount()) return nullptr;
    return m_templates[static_cast<size_t>(index)].get();
}

CDocTemplate* CDocManager::MatchTemplate(const std::string& path, CDocument** alreadyOpen) const {
    if (alreadyOpen != nullptr) *alreadyOpen = nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    for (const auto& t : m_templates) {
        CDocument* open = nullptr;
        CDocTemplate::Confidence match = t->MatchDocType(path, open);
        if (match > bestMatch) {
            bestMatch = match;
            best = t.get();
            if (alreadyOpen != nullptr) *alreadyOpen = open;
        }
        if (match == CDocTemplate::yesAlreadyOpen) break;
    }
    return best;
}

CDocument* CDocManager::OpenDocumentFile(const std::string& pathIn) {
    // A path handed over in quotes (as file managers pass a path with blanks) is taken
    // without them.
    std::string path = pathIn;
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
    CDocument* open = nullptr;
    CDocTemplate* tmpl = path.empty() ? nullptr : MatchTemplate(path, &open);
    if (open != nullptr) return open;
    // A path that names nothing readable is refused with what is wrong with it.
    if (!path.empty()) {
        const std::string problem = UnopenableDocumentMessage(path);
        if (!problem.empty()) {
            MessageBox(problem, std::string(), MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
        // The same file under another name (a hard or symbolic link, "./", "../") is the
        // document already open. A hold keeps its file open, so the inode number it names
        // is that file's and no other's.
        const FileIdentity identity = IdentityOfFile(path);
        for (CDocument* doc : GetOpenDocuments())
            if (doc->FileLock().Identity() == identity) return doc;
    }
    if (tmpl == nullptr) {
        MessageBox(CDocument::kMsgFailedToOpen, std::string(), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return tmpl->OpenDocumentFile(path, true);
}

std::vector<FileFilter> CDocManager::GetFilters(const CDocTemplate* only) const {
    std::vector<FileFilter> filters;
    auto add = [&filters](const CDocTemplate* t) {
        std::string name = t->GetDocString(CDocTemplate::filterName);
        std::string ext = t->GetDocString(CDocTemplate::filterExt);
        if (!name.empty() && !ext.empty()) filters.push_back({name, "*" + ext});
    };
    if (only != nullptr)
        add(only);
    else
        for (const auto& t : m_templates) add(t.get());
    filters.push_back({kAllFilesFilter, "*.*"});
    return filters;
}

std::vector<CDocument*> CDocManager::GetOpenDocuments() const {
    std::vector<CDocument*> docs;
    for (const auto& t : m_templates) docs.insert(docs.end(), t->GetDocuments().begin(), t->GetDocuments().end());
    return docs;
}

std::string QtFilterString(const std::vector<FileFilter>& filters) {
    std::string out;
    for (const FileFilter& f : filters) {
        if (!out.empty()) out += ";;";
        std::string pattern = f.pattern == "*.*" ? "*" : f.pattern;
        // Several patterns of one filter ("*.xls;*.xlsx") are separated by blanks in Qt's form.
        std::replace(pattern.begin(), pattern.end(), ';', ' ');
        std::string name = f.name;
        size_t open = name.rfind('(');
        if (open != std::string::npos && !name.empty() && name.back() == ')')
            name = name.substr(0, open);  // the pattern in the text is replaced by the real one
        else if (!name.empty())
            name += ' ';
        out += name + "(" + pattern + ")";
    }
    return out;
}

std::string WithDefaultExtension(const std::string& path, const std::string& ext) {
    if (path.empty() || ext.empty() || !FileExtension(path).empty()) return path;
    return path + ext;
}

std::string OpenElsewhereMessage(const std::string& path, int32_t holder, FileUse use) {
    std::string text(use == FileUse::Save ? CDocument::kMsgSaveOpenElsewhere : CDocument::kMsgOpenElsewhere);
    text.replace(text.find("%1"), 2, path);
    text.replace(text.find("%2"), 2, holder > 0 ? std::to_string(holder) : std::string("?"));
    return text;
}

bool TakeDocumentFile(const std::string& path, CDocumentFileLock& hold, FileUse use) {
    int32_t holder = 0;
    if (hold.Take(path, &holder) != CDocumentFileLock::Result::HeldElsewhere) return true;
    // A document of this program itself holds it (a window opening a file for itself while
    // another document has it): as before, it opens.
    if (holder == static_cast<int32_t>(::getpid())) return true;
    const std::string text = OpenElsewhereMessage(path, holder, use);
    // That program comes forward before this one says why nothing opened (the handler waits
    // a moment for it, so the box comes above its window), and is asked again once the box
    // is answered: the keys then go to it, not back to this program's window.
    NotifyFileHeldElsewhere(holder, path, HeldElsewhereNotice::BeforeTheBox);
    MessageBox(text, std::string(), MB_OK | MB_ICONEXCLAMATION);
    NotifyFileHeldElsewhere(holder, path, HeldElsewhereNotice::AfterTheBox);
    return false;
}

std::string ReadOnlyFileRefusal(const std::string& path) {
    // A name that is no file yet is not read-only (nor one whose folder the user may not
    // look into: the save says what is wrong there).
    if (WriteAccessDenied(path) == 0) return std::string();
    std::string text(CDocument::kMsgReadOnly);
    text.replace(text.find("%1"), 2, path);
    return text;
}

const CDocument* OtherDocumentWithFile(const std::vector<CDocument*>& docs, const CDocument* doc,
                                       const std::string& path) {
    // Any name of the file: the same file reached by a link is the other window's too.
    const FileIdentity identity = IdentityOfFile(path);
    for (const CDocument* other : docs) {
        if (other == doc || other == nullptr) continue;
        if ((!other->GetPathName().empty() && SamePath(other->GetPathName(), path)) ||
            other->FileLock().Identity() == identity)
            return other;
    }
    return nullptr;
}

std::string ReplaceBesideRefusal(const CDocument& doc, const std::string& path, CDocumentFileLock& hold) {
    hold.Release();
    // Asked first, as every save asks it: a file marked read-only is kept as it is.
    if (std::string readOnly = ReadOnlyFileRefusal(path); !readOnly.empty()) return readOnly;
    if (OtherDocumentWithFile(CDocManager::OpenDocumentsOfThisProgram(), &doc, path) != nullptr) {
        std::string text(CDocument::kMsgOpenInAnotherWindow);
        return text.replace(text.find("%1"), 2, path);
    }
    int32_t holder = 0;
    // This program's own hold is the document's (its file under a second name); another
    // document's was found above.
    if (hold.Take(path, &holder) == CDocumentFileLock::Result::HeldElsewhere &&
        holder != static_cast<int32_t>(::getpid()))
        return OpenElsewhereMessage(path, holder, FileUse::Save);
    return std::string();
}

bool IsDocumentFileHeldElsewhere(const std::string& path) {
    CDocumentFileLock probe;
    int32_t holder = 0;
    return probe.Take(path, &holder) == CDocumentFileLock::Result::HeldElsewhere &&
           holder != static_cast<int32_t>(::getpid());
}

bool ReadHeldDocumentFile(CDocument& doc, const std::string& path, CDocumentFileLock& hold) {
    // Another tool may put a new file at the name between the hold and the read (its own
    // save): the document would then hold one file and show another. It reads again, holding
    // the new file, until the file read is the file held.
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (attempt > 0 && !TakeDocumentFile(path, hold)) return false;
        if (!doc.OnOpenDocument(path)) return false;
        const FileIdentity& held = hold.Identity();
        const FileStamp read = doc.KnownFileStamp(path);
        if (!held.known || !read.exists || (held.device == read.device && held.inode == read.inode)) return true;
    }
    doc.DeleteContents();
    MessageBox(CDocument::kMsgFailedToOpen, std::string(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

void HoldSavedDocumentFile(CDocument& doc, const std::string& path) {
    if (doc.FileLock().Identity() == IdentityOfFile(path)) return;  // held already
    CDocumentFileLock hold;
    if (TakeDocumentFile(path, hold)) doc.FileLock() = std::move(hold);
}

}  // namespace orv
