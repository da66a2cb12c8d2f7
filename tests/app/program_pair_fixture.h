// Tests where this test's program and real vesku1 programs meet: a private runtime folder
// shared by all of them, copies of the example sample, real programs started with folders of
// their own, the ways a file reaches this program, and the kernel's file events telling
// which files any process opened.
#pragma once
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/desktopintegration.h"
#include "app_fixture.h"
#include "framework/ui/filedialogs.h"
#include "open_watch.h"
#include "res/resource.h"
#include "tests/common/program_signal.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_files.h"

namespace orv_apptest {

// A message of the program with its file ("%1") and, where given, a process id ("%2").
inline std::string Replaced(std::string text, const std::string& path, const std::string& pid = std::string()) {
    text.replace(text.find("%1"), 2, path);
    if (!pid.empty()) text.replace(text.find("%2"), 2, pid);
    return text;
}

// How a file reaches the running program.
enum class OpenRoute { FileOpen, RecentFile, HandedOver };

inline const char* Name(OpenRoute route) {
    switch (route) {
        case OpenRoute::FileOpen: return "File/Open";
        case OpenRoute::RecentFile: return "recent file";
        case OpenRoute::HandedOver: return "handed over";
    }
    return "";
}

class ProgramPairTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        orv::SetDesktopToolRunner([](const std::string&, const std::vector<std::string>&) {});
        // This program's runtime folder is the test's, so it meets the real programs the test
        // starts there; its data folder is the test's too.
        m_runtime = PrivateFolder("run");
        m_runtimeEnv = std::make_unique<orv_test::ScopedEnv>("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_runtime));
        m_dataEnv = std::make_unique<orv_test::ScopedEnv>("XDG_DATA_HOME", QByteArray::fromStdString(Tmp("data")));
    }
    void TearDown() override {
        AppTest::TearDown();
        orv::SetDesktopToolRunner(nullptr);
        for (auto& p : m_programs) End(p.get());
        m_dataEnv.reset();
        m_runtimeEnv.reset();
    }
    // The socket of the programs of the test's runtime folder.
    std::string Socket() const { return m_runtime + "/" + orv::kOpenRequestSocket; }
    // Whether some program comes to answer on the socket (events go on here meanwhile).
    bool SomeoneListens() const {
        return orv_test::PumpUntil([this] { return Answers(Socket()); }, 30000);
    }
    // This program started as part of the desktop with no file: it listens for later starts.
    void StartListening() {
        m_app->EnableDesktopIntegration();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(m_app->IsListeningForOpenRequests());
    }
    // This program started as part of the desktop with file while the program listening in
    // the runtime folder is stopped: it gives up on that program and opens the file itself.
    void StartPastAStoppedProgram(const std::string& file) {
        m_app->EnableDesktopIntegration();
        ASSERT_TRUE(Start({file})) << "handed over: " << m_app->HandedOver() << "; boxes: "
                                   << (m_boxes->Texts().empty() ? std::string() : m_boxes->Texts().front());
        EXPECT_FALSE(m_app->HandedOver());
        EXPECT_EQ(OpenCount(file), 1);
    }
    // This program ended, and a new one made in its place (not started yet).
    void NewProgram() {
        delete m_app->m_pMainWnd;
        m_app.reset();
        m_app = std::make_unique<TestApp>();
        m_app->SetProfileFile(m_dir.filePath("vesku1.ini"));
    }
    // The user (or a later start) gives this program path the given way.
    void OpenBy(OpenRoute route, const std::string& path) {
        switch (route) {
            case OpenRoute::FileOpen: {
                orv::ScriptedFileDialogs files;
                files.Answer(path);
                Frame()->OnCommand(orv::res::ID_FILE_OPEN);
                break;
            }
            case OpenRoute::RecentFile:
                m_app->AddToRecentFileList(path);
                Frame()->OnCommand(orv::res::ID_FILE_MRU_FILE1);
                break;
            case OpenRoute::HandedOver: m_app->OnOpenRequest(path); break;
        }
        Pump();
    }
    // A later start with file, in the test's runtime folder: whether it handed the file over
    // (ended, content, without going on as a program of its own). Events wait here meanwhile.
    ::testing::AssertionResult HandsOver(const std::string& name, const std::string& file) {
        QProcess* later = StartProgram(name, m_runtime, {QString::fromStdString(file)});
        if (!later->waitForFinished(30000)) return ::testing::AssertionFailure() << name << " did not end";
        if (later->exitCode() != 0)
            return ::testing::AssertionFailure() << name << " ended with " << later->exitCode() << ": "
                                                 << later->readAllStandardError().toStdString();
        if (WentOn(name)) return ::testing::AssertionFailure() << name << " went on as a program of its own";
        return ::testing::AssertionSuccess();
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
    // Waits until the real program p has come through its start and gets to its events: it
    // opens file when its own socket asks it to, which its user-interface thread does only
    // then (nothing of its start still to come, no box up). What it needs as it starts (its
    // own socket, the files it writes or reads) it has had by then.
    ::testing::AssertionResult Settled(QProcess* p, const std::string& file) const {
        const std::string own = orv::OwnOpenRequestSocketPath(m_runtime, p->processId());
        if (!orv_test::PumpUntil([&] { return Answers(own); }, 30000))
            return ::testing::AssertionFailure() << "the program does not listen on its own socket";
        if (!orv::AskToBringForward(own, file, 30000))
            return ::testing::AssertionFailure() << "the program did not get to its events: " << p->readAllStandardError().toStdString();
        return ::testing::AssertionSuccess();
    }
    // Waits until the real program p, started without a file, is settled: it listens on the
    // shared socket and on its own, and has let go of the folder's listen claim, which it
    // holds while it makes each of them. It takes the claim no more once it listens on both.
    // A program stopped inside the claim would hold it for as long as it is stopped, and
    // every program of the folder would wait on it.
    ::testing::AssertionResult SettledWithoutAFile(QProcess* p) const {
        const std::string own = orv::OwnOpenRequestSocketPath(m_runtime, p->processId());
        if (!orv_test::PumpUntil([&] { return Answers(Socket()) && Answers(own); }, 30000))
            return ::testing::AssertionFailure() << "the program does not listen on both sockets";
        const auto pid = static_cast<int32_t>(p->processId());
        if (!orv_test::PumpUntil([&] { return !HoldsTheListenClaim(pid); }, 30000))
            return ::testing::AssertionFailure() << "the program keeps the listen claim";
        return ::testing::AssertionSuccess();
    }
    // Whether the program pid holds the listen claim of the test's runtime folder now.
    bool HoldsTheListenClaim(int32_t pid) const {
        const std::vector<int32_t> holders = LockHolders(m_runtime + "/" + orv::kListenClaimFile);
        return std::find(holders.begin(), holders.end(), pid) != holders.end();
    }
    // The process id of the program that holds the document file at path now, 0 when none
    // does. Looking takes no hold (the kernel's list of locks is read): a program taking the
    // file meanwhile is never turned away from it.
    int32_t HolderOf(const std::string& path) const {
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return 0;
        // The lock file is named after the file's device and inode, as the holds name it.
        char name[64];
        std::snprintf(name, sizeof name, "%llx-%llx.lock", static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino));
        const std::vector<int32_t> holders = LockHolders(orv::DocumentLockFolderIn(m_runtime) + "/" + name);
        return holders.empty() ? 0 : holders.front();
    }
    // The processes that hold a lock (flock) on the file at path now, from /proc/locks.
    static std::vector<int32_t> LockHolders(const std::string& path) {
        std::vector<int32_t> holders;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) return holders;
        std::ifstream locks("/proc/locks");
        std::string line;
        // "1: FLOCK  ADVISORY  WRITE 4711 fe:00:10953791 0 EOF"; a waiter's line has "->"
        // after the number.
        while (std::getline(locks, line)) {
            std::istringstream words(line);
            std::string number, type, kind, mode, file;
            long pid = 0;
            words >> number >> type;
            if (type == "->") continue;
            if (!(words >> kind >> mode >> pid >> file) || type != "FLOCK") continue;
            unsigned major = 0, minor = 0;
            unsigned long long inode = 0;
            if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3) continue;
            if (major == ::major(st.st_dev) && minor == ::minor(st.st_dev) && inode == st.st_ino && pid > 0)
                holders.push_back(static_cast<int32_t>(pid));
        }
        return holders;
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
        if (!orv_test::SignalProgram(*p, SIGSTOP)) return false;
        QElapsedTimer waited;
        waited.start();
        while (!EveryThreadStopped(pid)) {
            if (waited.elapsed() > 10000) return false;
            QThread::msleep(1);
        }
        return true;
    }
    // Continues the program after Stop: false when it has ended meanwhile.
    static bool Continue(QProcess* p) { return orv_test::SignalProgram(*p, SIGCONT); }
    // Ends the program (continued first if it was stopped) and waits for it.
    static void End(QProcess* p) {
        if (p->state() == QProcess::NotRunning) return;
        Continue(p);
        p->kill();
        p->waitForFinished(10000);
    }
    std::vector<std::unique_ptr<QProcess>> m_programs;
    std::string m_runtime;

private:
    std::unique_ptr<orv_test::ScopedEnv> m_runtimeEnv, m_dataEnv;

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

// A connection to the socket at path that does not wait: the descriptor, or -1 and errno
// (EAGAIN: the listener's queue is full; ECONNREFUSED or ENOENT: no one listens).
inline std::pair<int, int> ConnectNow(const std::string& path) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return {-1, errno};
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) return {fd, 0};
    const int error = errno;
    close(fd);
    return {-1, error};
}

}  // namespace orv_apptest
