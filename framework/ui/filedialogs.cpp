#include "framework/ui/filedialogs.h"

#include <QFileDialog>

#include "framework/ui/services.h"

namespace orv {

namespace {
QtFileDialogs g_qtDialogs;
IFileDialogs* g_dialogs = &g_qtDialogs;
}  // namespace

IFileDialogs& GetFileDialogs() { return *g_dialogs; }
void SetFileDialogs(IFileDialogs* dialogs) { g_dialogs = dialogs != nullptr ? dialogs : &g_qtDialogs; }

std::string IFileDialogs::GetFileName(const FileDialogRequest& request, QWidget* parent) {
    std::string chosen = Choose(request, parent);
    if (!request.open) chosen = WithDefaultExtension(chosen, request.defaultExtension);
    return chosen;
}

std::string QtFileDialogs::Choose(const FileDialogRequest& r, QWidget* parent) {
    QString filter = QString::fromStdString(QtFilterString(r.filters));
    QString title = QString::fromStdString(r.title.empty() ? (r.open ? "Open" : "Save As") : r.title);
    QString initial = QString::fromStdString(r.initialPath);
    QString path = r.open ? QFileDialog::getOpenFileName(parent, title, initial, filter)
                          : QFileDialog::getSaveFileName(parent, title, initial, filter);
    if (path.isEmpty()) return std::string();
    return FromQt(path);
}

ScriptedFileDialogs::ScriptedFileDialogs() : m_previous(&GetFileDialogs()) { SetFileDialogs(this); }
ScriptedFileDialogs::~ScriptedFileDialogs() { SetFileDialogs(m_previous); }

std::string ScriptedFileDialogs::Choose(const FileDialogRequest& request, QWidget*) {
    m_requests.push_back(request);
    if (m_answers.empty()) return std::string();
    std::string a = m_answers.front();
    m_answers.pop_front();
    return a;
}

}  // namespace orv
