// Services of the class-library stand-in that need Qt: the UI-thread dispatcher, the real
// message box, the profile on QSettings, and the set-up that installs them.
#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <memory>
#include <string>

#include "framework/core/event.h"
#include "framework/core/msgbox.h"
#include "framework/core/profile.h"

class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace orv {

// Runs calls on the thread of the application object (the UI thread) through Qt's event
// queue. Send from a worker blocks until the call has run; on the UI thread it runs the
// call directly.
class QtUiDispatcher : public QObject, public IUiDispatcher {
    Q_OBJECT
public:
    QtUiDispatcher();
    void Post(std::function<void()> call) override;
    void Send(std::function<void()> call) override;
};

// "Post a message to a window": runs call on the UI thread once the event queue gets to
// it, and not at all when target has been destroyed by then. Callable from any thread.
void PostToObject(QObject* target, std::function<void()> call);
// The same, waiting until the call has run ("send"); on the UI thread it runs at once.
// The UI thread must not be waiting for the caller.
void SendToObject(QObject* target, std::function<void()> call);

// Qt text of stored bytes, and back (UTF-8).
QString ToQt(const std::string& bytes);
std::string FromQt(const QString& s);

// The program's message box (framework/ui/messagebox.h): buttons and icon from the flags,
// the caption as given (the application's title when empty). From a worker thread the box
// is shown on the UI thread by a blocking queued call and its answer returned to the worker.
int ShowQtMessageBox(const std::string& text, const std::string& caption, unsigned flags);

// The program's main window: the window of the boxes that no other window of the program asks
// for; null: no parent.
void SetMessageBoxParent(QWidget* parent);
// The window a box shown now belongs to and is centred on: the window that asks it, which is
// the modal dialog open (the box's text is about one of its fields), else the program's
// active dialog window, else the main window.
QWidget* MessageBoxOwner();

// The program's window that has the keys. The window system reports an activation late: right
// after a dialog has closed it may still name that dialog, or no window at all, while the
// window that was given the keys back has not heard of them yet; that window is meant then.
// Else the main frame; null when none of them is shown.
QWidget* WindowWithTheKeys();

// Held while a message box or a modal dialog runs (from the user-interface thread or handed
// over from a worker): notes the active window, the main frame's active document window and
// the focused field, and gives them back when the box or dialog has closed. Left alone, the
// window system hands the activation to no window at all (without a window manager the keys
// then go nowhere), and the main frame, activated again with a field that was disabled or
// hidden meanwhile, gives the focus to the first field of its first document window, which
// brings that window to the front. A window the box or dialog opened keeps the front; windows
// closed meanwhile are left alone. A box or dialog that opens right after another has closed
// gives the keys back to the window that the one before gave them back to. The window is asked
// for the keys also while it is named active still: the window system may not have reported
// yet that the dialog took them.
class CKeepActiveWindow {
public:
    CKeepActiveWindow();
    ~CKeepActiveWindow();
    CKeepActiveWindow(const CKeepActiveWindow&) = delete;
    CKeepActiveWindow& operator=(const CKeepActiveWindow&) = delete;

private:
    bool WasOpen(const QMdiSubWindow* child) const;
    QPointer<QWidget> m_window;  // the active top-level window
    QPointer<QWidget> m_focus;   // the field with the keys
    QPointer<QMdiArea> m_area;   // the main frame's workspace
    QPointer<QMdiSubWindow> m_child;
    QList<QPointer<QMdiSubWindow>> m_open;  // the document windows open before
};

// Runs a modal dialog, the program's own or one of Qt's (file, print, page set-up, preview,
// font, the window list), while a CKeepActiveWindow keeps the keys: every modal dialog and
// box of the program runs through here, so none of them leaves the keys on no window when it
// closes. Returns what exec returned.
int ExecModal(QDialog& dialog);

// The registry profile as an INI file: organisation "Local AppWizard-Generated
// Applications", application "vesku1", with the sections and keys the Windows program used
// in its registry, so settings carry over by name.
class QSettingsProfile : public IProfile {
public:
    // The user's settings file of that organisation and application.
    QSettingsProfile();
    // An explicit INI file (tests, or a profile kept elsewhere).
    explicit QSettingsProfile(const QString& iniPath);

    std::string GetProfileString(const std::string& section, const std::string& key,
                                 const std::string& def) const override;
    int GetProfileInt(const std::string& section, const std::string& key, int def) const override;
    bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value) override;
    bool WriteProfileInt(const std::string& section, const std::string& key, int value) override;
    void Sync() { m_settings->sync(); }
    QString FileName() const { return m_settings->fileName(); }

private:
    static QString Key(const std::string& section, const std::string& key);
    std::unique_ptr<QSettings> m_settings;
};

inline constexpr const char* kProfileOrganisation = "Local AppWizard-Generated Applications";
inline constexpr const char* kProfileApplication = kAppTitle;

// Installs the Qt dispatcher and the Qt message box and sets LC_NUMERIC back to "C"
// (call right after the QApplication is made).
void InstallQtServices();

}  // namespace orv
