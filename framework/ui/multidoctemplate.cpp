#include "framework/ui/multidoctemplate.h"

#include <sys/stat.h>

#include <QMdiArea>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "framework/core/msgbox.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/mdichild.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/view.h"
#include "framework/ui/waitcursor.h"
#include "framework/ui/winapp.h"

namespace orv {

CMultiDocTemplate::CMultiDocTemplate(uint32_t resourceId, std::string docString, DocumentFactory makeDocument,
                                     FrameFactory makeFrame, ViewFactory makeView)
    : CDocTemplate(resourceId, std::move(docString), std::move(makeDocument)), m_makeFrame(std::move(makeFrame)),
      m_makeView(std::move(makeView)) {}

CDocument* CMultiDocTemplate::NewDocument() {
    std::unique_ptr<CDocument> doc = CreateNewDocument();
    if (!doc) return nullptr;
    CDocument* raw = doc.get();
    m_owned.push_back(std::move(doc));
    AddDocument(raw);
    return raw;
}

CMDIChildWnd* CMultiDocTemplate::CreateNewFrame(CDocument* doc, CMDIChildWnd*) {
    if (!m_makeFrame) return nullptr;
    CMDIChildWnd* frame = m_makeFrame();
    if (frame == nullptr) return nullptr;
    CCreateContext context;
    context.m_pNewViewClass = m_makeView;
    context.m_pCurrentDoc = doc;
    context.m_pNewDocTemplate = this;
    if (!frame->LoadFrame(AfxGetMainWnd(), &context)) {
        frame->DestroyWindow();
        return nullptr;
    }
    return frame;
}

void CMultiDocTemplate::InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, bool makeVisible) {
    if (frame != nullptr) frame->InitialUpdateFrame(doc, makeVisible);
}

CDocument* CMultiDocTemplate::OpenDocumentFile(const std::string& path, bool makeVisible) {
    // The file is this program's before a byte of it is read, so that a second program
    // started meanwhile (a large file takes seconds) does not read it too.
    CDocumentFileLock hold;
    if (!path.empty() && !TakeDocumentFile(path, hold)) return nullptr;
    CDocument* doc = NewDocument();
    if (doc == nullptr) {
        MessageBox(CDocument::kMsgFailedToCreateEmpty, std::string(), MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    CMDIChildWnd* frame = CreateNewFrame(doc, nullptr);
    if (frame == nullptr) {
        MessageBox(CDocument::kMsgFailedToCreateEmpty, std::string(), MB_OK | MB_ICONEXCLAMATION);
        CloseOwnedDocument(doc);
        return nullptr;
    }
    bool ok = true;
    if (path.empty()) {
        SetDefaultTitle(doc);
        ok = doc->OnNewDocument();
    } else {
        {
            // Every open passes here (the command line, a file handed over by a later
            // start, File/Open, the recent files, the documents a window opens for itself):
            // the wait cursor shows while the file is read, and goes before the window is made.
            CWaitCursor wait;
            ok = ReadHeldDocumentFile(*doc, path, hold);
        }
        if (ok) {
            doc->SetPathName(path);
            doc->FileLock() = std::move(hold);
            if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
        }
    }
    if (!ok) {
        // The document reported why; its frame and the document go.
        frame->DestroyWindow();
        if (OwnsDocument(doc)) CloseOwnedDocument(doc);
        return nullptr;
    }
    InitialUpdateFrame(frame, doc, makeVisible);
    return doc;
}

void CMultiDocTemplate::CloseDocument(CDocument* doc) {
    if (!OwnsDocument(doc)) return;
    if (std::find(m_closing.begin(), m_closing.end(), doc) != m_closing.end()) return;
    m_closing.push_back(doc);
    RemoveDocument(doc);  // from now on the views' going does not close it again
    for (CMDIChildWnd* f : FramesOfDocument(doc)) f->DestroyWindow();
    for (CViewBase* v : std::vector<CViewBase*>(doc->GetViews())) doc->RemoveView(v);
    doc->DeleteContents();
    CloseOwnedDocument(doc);
    m_closing.erase(std::remove(m_closing.begin(), m_closing.end(), doc), m_closing.end());
}

bool CMultiDocTemplate::OwnsDocument(const CDocument* doc) const {
    return std::any_of(m_owned.begin(), m_owned.end(), [doc](const auto& p) { return p.get() == doc; });
}

CMultiDocTemplate* FindDocTemplate(const CDocument* doc) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr || doc == nullptr) return nullptr;
    for (int i = 0; i < app->GetDocManager().GetDocTemplateCount(); ++i) {
        auto* t = dynamic_cast<CMultiDocTemplate*>(app->GetDocManager().GetDocTemplate(i));
        if (t != nullptr && t->OwnsDocument(doc)) return t;
    }
    return nullptr;
}

std::vector<CMDIChildWnd*> FramesOfDocument(const CDocument* doc) {
    std::vector<CMDIChildWnd*> frames;
    if (doc == nullptr) return frames;
    for (CViewBase* vb : doc->GetViews()) {
        auto* v = dynamic_cast<CView*>(vb);
        CMDIChildWnd* f = v != nullptr ? v->GetParentFrame() : nullptr;
        if (f != nullptr && !f->IsDestroying() && std::find(frames.begin(), frames.end(), f) == frames.end())
            frames.push_back(f);
    }
    return frames;
}

namespace {

// Whether no file is at path now (a symbolic link to nothing counts as none: its file is
// written).
bool NoFileAt(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace

bool DoSave(CDocument* doc, const std::string& pathIn, bool replace) {
    if (doc == nullptr) return false;
    std::string path = pathIn;
    // Whether the user chose the name while no file was there, and so was never asked about
    // replacing one.
    bool chosenFree = false;
    if (path.empty()) {
        CMultiDocTemplate* t = FindDocTemplate(doc);
        FileDialogRequest r;
        r.open = false;
        std::string ext = t != nullptr ? t->GetDocString(CDocTemplate::filterExt) : std::string();
        r.defaultExtension = ext;
        r.initialPath = doc->GetPathName().empty() ? WithDefaultExtension(doc->GetTitle(), ext) : doc->GetPathName();
        if (CWinApp* app = AfxGetApp()) r.filters = app->GetDocManager().GetFilters(t);
        // A file that may not be written is refused while the dialog is open, instead of its
        // replace question: the user then picks another name.
        // The name accepted last, and whether a file was there then (shared: a copy of the
        // request may outlive this call).
        auto accepted = std::make_shared<std::pair<std::string, bool>>();
        r.acceptName = [doc, accepted](const std::string& chosen) {
            if (!MayFileBeSaved(doc, chosen)) return false;
            *accepted = {chosen, NoFileAt(chosen)};
            return true;
        };
        path = GetFileDialogs().GetFileName(r, AfxGetMainWnd());
        if (path.empty()) return false;
        chosenFree = accepted->second && FullPath(accepted->first) == FullPath(path);
    }
    // A name that was free when it was looked at may be taken by another program while this
    // one writes (a large sample takes a while): the write then does not replace that file,
    // and the name is looked at again. At most a few times: each turn needs a file to come or
    // go at the name meanwhile.
    for (int turn = 0; turn < 8; ++turn) {
        // Checked again whatever the dialog checked (a platform's dialog asks nothing, and a
        // file may have been opened elsewhere since): a file open elsewhere is refused before
        // anything is written, and held while it is written.
        CDocumentFileLock hold;
        if (!TakeFileToSave(doc, path, hold)) return false;
        const bool free = NoFileAt(path);
        if (!free && chosenFree) {
            // A file has come to the name since the user chose it: the question the file
            // dialog asks about a file that is there. No leaves the document as it was.
            std::string question(CDocument::kMsgReplaceExisting);
            question.replace(question.find("%1"), 2, FileTitle(path));
            if (MessageBox(question, std::string(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES)
                return false;
        }
        CDocument::SaveOptions how;
        how.nameMustBeFree = free;
        how.holdWritten = replace;
        bool saved = false;
        {
            // Writing a big sample takes seconds.
            CWaitCursor wait;
            saved = doc->OnSaveDocument(path, how);
        }
        if (saved) {
            if (replace) {
                // The file written was held before it had its name; that hold is the
                // document's now, and the hold of what was at the name before goes.
                CDocumentFileLock written = doc->TakeWrittenHold();
                if (written.Identity().known) doc->FileLock() = std::move(written);
                SetSavedPathName(doc, path);
            }
            return true;
        }
        if (!doc->NameTakenMeanwhile()) return false;
        chosenFree = true;
    }
    MessageBox(CDocument::kMsgFailedToSave, std::string(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool TakeFileToSave(const CDocument* doc, const std::string& path, CDocumentFileLock& hold) {
    // A file the user marked read-only is kept as it is: the save would put a new file in
    // its place, which its permission does not stop. Asked first, so that no other program
    // is brought forward for a file that is not written anyway.
    const std::string readOnly = ReadOnlyFileRefusal(path);
    if (!readOnly.empty()) {
        MessageBox(readOnly, std::string(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (CWinApp* app = AfxGetApp()) {
        if (OtherDocumentWithFile(app->GetDocManager().GetOpenDocuments(), doc, path) != nullptr) {
            std::string text(CDocument::kMsgOpenInAnotherWindow);
            text.replace(text.find("%1"), 2, path);
            MessageBox(text, std::string(), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    return TakeDocumentFile(path, hold, FileUse::Save);
}

bool MayFileBeSaved(const CDocument* doc, const std::string& path) {
    // Whether another program holds the file is known only by trying to hold it: the probe
    // lets go at once.
    CDocumentFileLock probe;
    return TakeFileToSave(doc, path, probe);
}

void SetSavedPathName(CDocument* doc, const std::string& path) {
    if (doc == nullptr) return;
    doc->SetPathName(path);
    // The document holds the file it now has (Save As: another file; Save: the new file the
    // save put in the old one's place): the file it wrote, not another one at the name.
    doc->HoldOwnFile();
    if (CWinApp* app = AfxGetApp()) app->AddToRecentFileList(path);
    for (CMDIChildWnd* f : FramesOfDocument(doc)) f->OnUpdateFrameTitle();
}

bool DoFileSave(CDocument* doc) {
    if (doc == nullptr) return false;
    return DoSave(doc, doc->GetPathName(), true);
}

bool SaveModifiedDocument(CDocument* doc) {
    if (doc == nullptr) return true;
    if (!doc->IsModified()) return true;
    // Asked by the file's name, or by the title of a document that has no file yet.
    const std::string& path = doc->GetPathName();
    std::string name = !path.empty() ? FileTitle(path) : doc->GetTitle();
    if (name.empty()) name = CDocument::kUntitled;
    std::string prompt(CDocument::kMsgAskToSave);
    prompt.replace(prompt.find("%1"), 2, name);
    switch (MessageBox(prompt, std::string(), MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL: return false;
        // Yes is File/Save: the file is refused where File/Save refuses it (read-only, open
        // elsewhere) and written under the wait cursor.
        case IDYES: return DoSave(doc, path, true);
        default: return true;
    }
}

bool CanCloseFrame(CDocument* doc, CMDIChildWnd* frame) {
    if (doc == nullptr) return true;
    // A document that a run works on keeps every one of its windows.
    if (!doc->CanClose()) return false;
    for (CMDIChildWnd* f : FramesOfDocument(doc))
        if (f != frame) return true;  // another window still shows it
    return SaveModifiedDocument(doc);
}

bool QueryCloseDocument(CDocument* doc) {
    if (doc == nullptr) return true;
    return doc->CanClose() && SaveModifiedDocument(doc);
}

bool QueryCloseAllDocuments() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) return true;
    // No document is asked to save while another one refuses to close.
    for (CDocument* doc : app->GetDocManager().GetOpenDocuments())
        if (!doc->CanClose()) return false;
    for (CDocument* doc : app->GetDocManager().GetOpenDocuments())
        if (!SaveModifiedDocument(doc)) return false;
    return true;
}

void CloseDocument(CDocument* doc) {
    if (CMultiDocTemplate* t = FindDocTemplate(doc)) t->CloseDocument(doc);
}

}  // namespace orv
