// The multiple-document template that makes a document's frame and views, and the
// framework's handling of a document's files and frames (save, save changes?, close).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "framework/core/doctemplate.h"
#include "framework/core/document.h"
#include "framework/ui/view.h"

namespace orv {

class CMDIChildWnd;

using FrameFactory = std::function<CMDIChildWnd*()>;

class CMultiDocTemplate : public CDocTemplate {
public:
    CMultiDocTemplate(uint32_t resourceId, std::string docString, DocumentFactory makeDocument,
                      FrameFactory makeFrame, ViewFactory makeView);

    // A new document, owned by the template and listed in it (its contents untouched).
    CDocument* NewDocument();
    // A frame for doc with the template's view class; other is a frame to copy (unused).
    CMDIChildWnd* CreateNewFrame(CDocument* doc, CMDIChildWnd* other);
    void InitialUpdateFrame(CMDIChildWnd* frame, CDocument* doc, bool makeVisible = true);
    // New (empty path: default title, OnNewDocument) or open a file, with its frame.
    CDocument* OpenDocumentFile(const std::string& path, bool makeVisible = true) override;
    // Closes the frames of doc and deletes it.
    void CloseDocument(CDocument* doc);
    bool OwnsDocument(const CDocument* doc) const;

private:
    FrameFactory m_makeFrame;
    ViewFactory m_makeView;
    std::vector<CDocument*> m_closing;
};

// ---------------------------------------------------------------------------------------
// The framework's handling of a document's files and frames.
CMultiDocTemplate* FindDocTemplate(const CDocument* doc);
std::vector<CMDIChildWnd*> FramesOfDocument(const CDocument* doc);
// Save (empty path or a path given): asks for a name when there is none (Save As filters
// of the document's template); with replace the document takes the new name and the file
// joins the recent-file list. False when cancelled or failed.
bool DoSave(CDocument* doc, const std::string& path, bool replace = true);
// Before doc is written to path (Save, Save As, a run set's file): a file that the user may
// not write (ReadOnlyFileRefusal) is refused with kMsgReadOnly; a file that another
// program of the user has open is refused as File/Open refuses it (that program comes
// forward, the user is told which one has it, kMsgSaveOpenElsewhere), and one that another
// document of this program has open is refused with kMsgOpenInAnotherWindow; false then,
// and nothing may be written. Otherwise hold holds the file now at path (if any) while it
// is written, so that no program opens it in between; the document's own hold moves to the
// written file after.
bool TakeFileToSave(const CDocument* doc, const std::string& path, CDocumentFileLock& hold);
// The refusals of TakeFileToSave (the user told, the other program brought forward) without
// keeping a hold: whether doc may be written to path as far as is known now. The Save As
// dialog asks it when the user accepts a name.
bool MayFileBeSaved(const CDocument* doc, const std::string& path);
// The document takes path as the file it is saved to, as after Save As: its title, the
// titles of its windows (and so their Window menu entries) and the recent-file list name
// that file. Whatever moves a document to another file goes through here, so what the user
// sees never names a file the document no longer writes.
void SetSavedPathName(CDocument* doc, const std::string& path);
bool DoFileSave(CDocument* doc);
// "Save changes to %1?" before a document closes; Yes saves as File/Save does (an untitled
// document through the Save As dialog), with the same refusals.
bool SaveModifiedDocument(CDocument* doc);
// May frame close? false when the document refuses to close now (CDocument::CanClose);
// true when doc shows in another frame too; else SaveModifiedDocument.
bool CanCloseFrame(CDocument* doc, CMDIChildWnd* frame);
// May the document close (its Close command)? CDocument::CanClose, then SaveModifiedDocument.
bool QueryCloseDocument(CDocument* doc);
// May every open document close (the main window's close)? First every document's
// CanClose, then the save question of each; false at the first refusal or Cancel.
bool QueryCloseAllDocuments();
void CloseDocument(CDocument* doc);

}  // namespace orv
