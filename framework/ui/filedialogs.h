// File dialogs behind a small interface, so that tests can script the names "chosen".
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "framework/core/doctemplate.h"

class QWidget;

namespace orv {

struct FileDialogRequest {
    bool open = true;                 // open (true) or save (false)
    std::string title;                // empty: the dialog's default caption
    std::string initialPath;
    std::vector<FileFilter> filters;
    std::string defaultExtension;     // ".smp": appended to a name typed without one (save)
};

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // The chosen path, or empty when the user cancelled.
    virtual std::string GetFileName(const FileDialogRequest& request, QWidget* parent) = 0;
};

// The Qt file dialog.
class QtFileDialogs : public IFileDialogs {
public:
    std::string GetFileName(const FileDialogRequest& request, QWidget* parent) override;
};

// Answers from a script (first in, first out; empty script: cancelled) and records every
// request. Installs itself for its lifetime.
class ScriptedFileDialogs : public IFileDialogs {
public:
    ScriptedFileDialogs();
    ~ScriptedFileDialogs() override;
    void Answer(const std::string& path) { m_answers.push_back(path); }
    std::string GetFileName(const FileDialogRequest& request, QWidget* parent) override;
    const std::vector<FileDialogRequest>& Requests() const { return m_requests; }

private:
    std::deque<std::string> m_answers;
    std::vector<FileDialogRequest> m_requests;
    IFileDialogs* m_previous;
};

IFileDialogs& GetFileDialogs();
void SetFileDialogs(IFileDialogs* dialogs);  // nullptr restores the Qt dialogs; not owned

}  // namespace orv
