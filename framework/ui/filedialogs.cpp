#include "framework/ui/filedialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <memory>
#include <utility>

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

namespace {

// Keeps the folders and the files the user may run while the dialog's first filter is
// chosen; every entry under the others.
class CExecutableFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void SetActive(bool active) {
        if (active == m_bActive) return;
        m_bActive = active;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (!m_bActive) return true;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (files == nullptr) return true;
        const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
        return info.isDir() || info.isExecutable();
    }

private:
    bool m_bActive = true;
};

// The dialog's own detail list sizes its Size, Type and Date Modified columns to fixed
// sample texts ("128.88 GB", a two-digit year) that the units and dates it shows outgrow;
// they follow what they hold instead. The list exists once the dialog is shown.
//
// A save dialog asks the request's acceptName about the name chosen before its own replace
// question: a file that may not be written is refused, and the dialog stays open.
class CFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void SetNameCheck(std::function<bool(const std::string&)> acceptName, std::string defaultExtension) {
        m_acceptName = std::move(acceptName);
        m_defaultExtension = std::move(defaultExtension);
    }

    void accept() override {
        if (acceptMode() == AcceptSave && m_acceptName && ShowsItsOwnWidgets()) {
            const QStringList chosen = selectedFiles();
            // A folder is opened, not chosen (Qt goes into it).
            if (!chosen.isEmpty() && !chosen.front().isEmpty() && !QFileInfo(chosen.front()).isDir() &&
                !m_acceptName(WithDefaultExtension(FromQt(chosen.front()), m_defaultExtension)))
                return;
        }
        QFileDialog::accept();
    }

protected:
    void showEvent(QShowEvent* e) override {
        QFileDialog::showEvent(e);
        if (m_bSized) return;
        auto* details = findChild<QTreeView*>("treeView");
        if (details == nullptr) return;
        m_bSized = true;
        QHeaderView* header = details->header();
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }

private:
    // Qt's own dialog, not the platform's: a platform dialog calls accept() once it has
    // closed, when refusing would leave an invisible dialog waiting.
    bool ShowsItsOwnWidgets() const {
        const auto* name = findChild<QLineEdit*>("fileNameEdit");
        return name != nullptr && name->isVisible();
    }

    bool m_bSized = false;
    std::function<bool(const std::string&)> m_acceptName;
    std::string m_defaultExtension;
};

}  // namespace

FileDialogRequest ProgramFileRequest(const std::string& title) {
    FileDialogRequest request;
    request.open = true;
    request.title = title;
    request.filters = {{kProgramFilesFilter, "*"}, {"All Files (*.*)", "*.*"}};
    request.executablesFirst = true;
    return request;
}

QFileDialog* MakeFileDialog(const FileDialogRequest& r, QWidget* parent) {
    const QString filter = QString::fromStdString(QtFilterString(r.filters));
    const QString title = QString::fromStdString(r.title.empty() ? (r.open ? "Open" : "Save As") : r.title);
    auto* dialog = new CFileDialog(parent, title, QString::fromStdString(r.initialPath), filter);
    dialog->setAcceptMode(r.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(r.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!r.open) {
        // A name typed without an extension is saved with the default one: the dialog's
        // replace question is then about the file that is written.
        if (r.defaultExtension.size() > 1 && r.defaultExtension.front() == '.')
            dialog->setDefaultSuffix(QString::fromStdString(r.defaultExtension.substr(1)));
        dialog->SetNameCheck(r.acceptName, r.defaultExtension);
    }
    if (r.executablesFirst && !r.filters.empty()) {
        // A name pattern cannot say "may be run": the dialog's own list filters by permission.
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        auto* executables = new CExecutableFilter(dialog);
        dialog->setProxyModel(executables);
        const QStringList names = dialog->nameFilters();
        const QString first = names.isEmpty() ? QString() : names.front();
        QObject::connect(dialog, &QFileDialog::filterSelected, executables,
                         [executables, first](const QString& chosen) { executables->SetActive(chosen == first); });
    }
    return dialog;
}

std::string QtFileDialogs::Choose(const FileDialogRequest& r, QWidget* parent) {
    std::unique_ptr<QFileDialog> dialog(MakeFileDialog(r, parent));
    if (ExecModal(*dialog) != QDialog::Accepted) return std::string();
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::string();
    return FromQt(chosen.front());
}

ScriptedFileDialogs::ScriptedFileDialogs() : m_previous(&GetFileDialogs()) { SetFileDialogs(this); }
ScriptedFileDialogs::~ScriptedFileDialogs() { SetFileDialogs(m_previous); }

std::string ScriptedFileDialogs::Choose(const FileDialogRequest& request, QWidget*) {
    m_requests.push_back(request);
    while (!m_answers.empty()) {
        std::string a = m_answers.front();
        m_answers.pop_front();
        if (request.open || !request.acceptName || a.empty()) return a;
        if (request.acceptName(WithDefaultExtension(a, request.defaultExtension))) return a;
    }
    return std::string();
}

}  // namespace orv
