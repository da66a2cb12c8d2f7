// The environment of a test: a variable put for the test's length, and the environment of a
// second start of the program beside the test's own.
#pragma once
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QtGlobal>
#include <string>

namespace orv_test {

// An environment variable put for a test's length and set back (or removed) afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (m_had) qputenv(m_name, m_old);
        else qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// The environment of a second start (offscreen) that finds the test's program through the
// runtime folder and shares its data folder, with configuration and home folders of its own.
inline QProcessEnvironment SecondStartEnvironment(const std::string& runtime, const std::string& data,
                                                  const std::string& config, const std::string& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime));
    env.insert("XDG_DATA_HOME", QString::fromStdString(data));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
    env.insert("HOME", QString::fromStdString(home));
    return env;
}

}  // namespace orv_test
