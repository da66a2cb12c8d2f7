// File dialogs behind a small interface, so that tests can script the names "chosen".
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/doctemplate.h"

class QFileDialog;
class QWidget;

namespace orv {

struct FileDialogRequest {
    bool open = true;                 // open (true) or save (false)
    std::string title;                // empty: the dialog's default caption
    std::string initialPath;
    std::vector<FileFilter> filters;
    std::string defaultExtension;     // ".smp": appended to a name typed without one (save)
    // The first filter lists only the files the user may run (and the folders), whatever
    // their names: programs on Linux carry no extension.
    bool executablesFirst = false;
    // Save: asked for the name the dialog would return (the default extension added) when
    // the user accepts it, before the dialog's own "already exists" question. False, once it
    // has told the user why, keeps the dialog open for another name. Empty: every name goes.
    // A platform's own dialog may close before it could be asked; whoever writes the file
    // checks again.
    std::function<bool(const std::string& path)> acceptName;
};

// The picker of an outside program (FBAT, QTDT, the interval-linkage program): an open
// dialog titled with what it asks for, listing the files the user may run, with "All
// Files" beside.
FileDialogRequest ProgramFileRequest(const std::string& title);
inline constexpr const char* kProgramFilesFilter = "Executable files";

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // The chosen path (a saved name typed without an extension gets the default one), or
    // empty when the user cancelled.
    std::string GetFileName(const FileDialogRequest& request, QWidget* parent);

protected:
    // The name as the user chose it; empty: cancelled.
    virtual std::string Choose(const FileDialogRequest& request, QWidget* parent) = 0;
};

// The Qt file dialog of a request, not yet shown (its own, not the platform's, so that its
// list can hold only the files the user may run).
QFileDialog* MakeFileDialog(const FileDialogRequest& request, QWidget* parent);

// The Qt file dialog.
class QtFileDialogs : public IFileDialogs {
protected:
    std::string Choose(const FileDialogRequest& request, QWidget* parent) override;
};

// Answers from a script (first in, first out; empty script: cancelled) and records every
// request. Installs itself for its lifetime. A saved name that the request's acceptName
// refuses keeps the dialog open, as the real one stays: the next answer is the user's next
// try.
class ScriptedFileDialogs : public IFileDialogs {
public:
    ScriptedFileDialogs();
    ~ScriptedFileDialogs() override;
    void Answer(const std::string& path) { m_answers.push_back(path); }
    const std::vector<FileDialogRequest>& Requests() const { return m_requests; }

protected:
    std::string Choose(const FileDialogRequest& request, QWidget* parent) override;

private:
    std::deque<std::string> m_answers;
    std::vector<FileDialogRequest> m_requests;
    IFileDialogs* m_previous;
};

IFileDialogs& GetFileDialogs();
void SetFileDialogs(IFileDialogs* dialogs);  // nullptr restores the Qt dialogs; not owned

}  // namespace orv
