// Tests where this test's program and real vesku1 programs meet: a private runtime folder,
// copies of the example sample, real programs started with folders of their own, and the
// kernel's file events telling which files any process opened.
#pragma once
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/desktopintegration.h"
#include "app_fixture.h"
#include "open_watch.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_files.h"

namespace orv_apptest {

class ProgramPairTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        orv::SetDesktopToolRunner([](const std::string&, const std::vector<std::string>&) {});
    }
    void TearDown() override {
        AppTest::TearDown();
        orv::SetDesktopToolRunner(nullptr);
        for (auto& p : m_programs) End(p.get());
    }
    std::string Tmp(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string PrivateFolder(const std::string& name) const {
        const std::string path = Tmp(name);
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0) << path;
        return path;
    }
    // A copy of the bundled example under a name of its own in the test's folder.
    std::string SampleCopy(const std::string& name) const {
        const std::string path = Tmp(name);
        EXPECT_TRUE(QFile::copy(QString::fromStdString(orv_test::ExampleCopy("example.smp")), QString::fromStdString(path)));
        return path;
    }
    int OpenCount(const std::string& path) const {
        int n = 0;
        for (orv::CDocument* d : m_app->GetDocManager().GetOpenDocuments()) n += d->GetPathName() == path ? 1 : 0;
        return n;
    }
    // Starts the real program with the test's runtime folder and folders of its own; with a
    // limit of open files when fileLimit is not 0.
    QProcess* StartProgram(const std::string& name, const std::string& runtime, const QStringList& args,
                           rlim_t fileLimit = 0) {
        auto* p = new QProcess();
        m_programs.emplace_back(p);
        p->setProcessEnvironment(orv_test::SecondStartEnvironment(runtime, Tmp(name + " data"), Tmp(name + " config"),
                                                                  Tmp(name + " home")));
        if (fileLimit != 0) {
            p->setChildProcessModifier([fileLimit] {
                rlimit limit{};
                getrlimit(RLIMIT_NOFILE, &limit);
                limit.rlim_cur = fileLimit;
                if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < fileLimit) limit.rlim_cur = limit.rlim_max;
                setrlimit(RLIMIT_NOFILE, &limit);
            });
        }
        p->start(ORV_VESKU1_PROGRAM, args);
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    // Whether the program started as name went on as a program of its own (it registers the
    // document types in its data folder only then) rather than handing its file over.
    bool WentOn(const std::string& name) const {
        struct stat st {};
        return stat((Tmp(name + " data") + "/" + orv::kDesktopEntryFile).c_str(), &st) == 0;
    }
    // Whether some program answers on the socket.
    static bool Answers(const std::string& socket) {
        if (!orv::IsPrivateSocket(socket)) return false;
        QLocalSocket probe;
        probe.connectToServer(QString::fromStdString(socket));
        return probe.waitForConnected(200);
    }
    // Stops the program and waits until every thread of it has stopped. kill only sends the
    // signal: on a busy machine a thread of the program that runs before the one given the
    // signal may still answer a connection meanwhile.
    static bool Stop(QProcess* p) {
        const auto pid = static_cast<pid_t>(p->processId());
        if (kill(pid, SIGSTOP) != 0) return false;
        QElapsedTimer waited;
        waited.start();
        while (!EveryThreadStopped(pid)) {
            if (waited.elapsed() > 10000) return false;
            QThread::msleep(1);
        }
        return true;
    }
    // Ends the program (continued first if it was stopped) and waits for it.
    static void End(QProcess* p) {
        if (p->state() == QProcess::NotRunning) return;
        kill(static_cast<pid_t>(p->processId()), SIGCONT);
        p->kill();
        p->waitForFinished(10000);
    }
    std::vector<std::unique_ptr<QProcess>> m_programs;

private:
    static bool EveryThreadStopped(pid_t pid) {
        std::error_code ec;
        std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end;
        if (ec) return false;
        for (; it != end; it.increment(ec)) {
            if (ec) return false;
            std::ifstream stat(it->path() / "stat");
            std::string line;
            std::getline(stat, line);
            // The state follows the name in parentheses, which may hold anything.
            const size_t close = line.rfind(')');
            if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'T') return false;
        }
        return true;
    }
};

}  // namespace orv_apptest
