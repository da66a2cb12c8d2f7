#include "framework/ui/services.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <clocale>

#include "framework/core/text.h"

namespace orv {

QtUiDispatcher::QtUiDispatcher() {
    if (QCoreApplication::instance() != nullptr) moveToThread(QCoreApplication::instance()->thread());
}

void QtUiDispatcher::Post(std::function<void()> call) { PostToObject(this, std::move(call)); }

void QtUiDispatcher::Send(std::function<void()> call) { SendToObject(this, std::move(call)); }

void PostToObject(QObject* target, std::function<void()> call) {
    if (target == nullptr) return;
    QMetaObject::invokeMethod(target, [call = std::move(call)] { call(); }, Qt::QueuedConnection);
}

void SendToObject(QObject* target, std::function<void()> call) {
    if (target == nullptr) return;
    if (QThread::currentThread() == target->thread()) {
        call();
        return;
    }
    QMetaObject::invokeMethod(target, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

QString ToQt(const std::string& bytes) { return QString::fromStdString(DisplayText(bytes)); }
std::string FromQt(const QString& s) { return s.toStdString(); }

namespace {

QPointer<QWidget> g_boxParent;

int ShowOnUiThread(const std::string& text, const std::string& caption, unsigned flags) {
    QMessageBox box(g_boxParent.data());
    box.setWindowTitle(ToQt(caption.empty() ? std::string(kAppTitle) : caption));
    // The system's messages are plain text: a name in angle brackets ("Table <Table 1>
    // already exist !") must not be taken for a tag of rich text and vanish.
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQt(text));
    switch (flags & MB_ICONMASK) {
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
        default: break;
    }
    struct B { QMessageBox::StandardButton qt; int id; };
    std::vector<B> buttons;
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
        case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
        default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons) set |= b.qt;
    box.setStandardButtons(set);
    size_t def = (flags & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[def].qt);
    // Escape answers Cancel where there is one, as the platform's boxes did.
    for (const B& b : buttons)
        if (b.id == IDCANCEL) box.setEscapeButton(b.qt);
    int pressed = box.exec();
    for (const B& b : buttons)
        if (b.qt == pressed) return b.id;
    // Closed without a button: Cancel when offered, else the only/first button.
    for (const B& b : buttons)
        if (b.id == IDCANCEL) return IDCANCEL;
    return buttons.size() == 1 ? buttons[0].id : DefaultAnswer(flags);
}

}  // namespace

void SetMessageBoxParent(QWidget* parent) { g_boxParent = parent; }

int ShowQtMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return DefaultAnswer(flags);
    // From a worker thread the box is shown by the UI thread and the worker waits for the answer.
    int answer = DefaultAnswer(flags);
    SendToObject(app, [&] { answer = ShowOnUiThread(text, caption, flags); });
    return answer;
}

QSettingsProfile::QSettingsProfile()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kProfileOrganisation,
                                             kProfileApplication)) {}

QSettingsProfile::QSettingsProfile(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

QString QSettingsProfile::Key(const std::string& section, const std::string& key) {
    return QString::fromStdString(section) + '/' + QString::fromStdString(key);
}

std::string QSettingsProfile::GetProfileString(const std::string& section, const std::string& key,
                                               const std::string& def) const {
    QVariant v = m_settings->value(Key(section, key));
    if (!v.isValid()) return def;
    return v.toString().toStdString();
}

int QSettingsProfile::GetProfileInt(const std::string& section, const std::string& key, int def) const {
    QVariant v = m_settings->value(Key(section, key));
    if (!v.isValid()) return def;
    bool ok = false;
    int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : def;
}

bool QSettingsProfile::WriteProfileString(const std::string& section, const std::string& key,
                                          const std::string& value) {
    m_settings->setValue(Key(section, key), QString::fromStdString(value));
    return m_settings->status() == QSettings::NoError;
}

bool QSettingsProfile::WriteProfileInt(const std::string& section, const std::string& key, int value) {
    m_settings->setValue(Key(section, key), QString::number(value));
    return m_settings->status() == QSettings::NoError;
}

void InstallQtServices() {
    // Qt set the user's locale; numbers are read and written in the "C" form.
    std::setlocale(LC_NUMERIC, "C");
    static QtUiDispatcher* dispatcher = new QtUiDispatcher();
    SetUiDispatcher(dispatcher);
    SetMessageBoxHandler(ShowQtMessageBox);
}

}  // namespace orv
