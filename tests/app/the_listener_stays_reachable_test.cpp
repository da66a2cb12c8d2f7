// The running program's listener stays reachable for later starts, whatever crowds or
// stalls it: a second start that gives up on a stopped program whose queue of waiting
// connections is full leaves that program's socket alone, so the program, continued, still
// takes a third start's file; a crowd of connections larger than the program's limit of
// open files does not make it stop listening, nor does an accept that fails for want of
// descriptors, nor does a later start meanwhile open a file the program has; and a
// connection that says nothing is dropped at its time limit, so its descriptor is freed; a
// program stopped while it makes its socket holds up no other program. Real programs
// throughout.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "app/desktopintegration.h"
#include "program_pair_fixture.h"
#include "res/resource.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;

// Up to n connections at once that say nothing; when the program leaves them waiting, they
// are given up on after a second without one more taken. stop: the errno that ended the
// crowd (0: all n connected; EAGAIN: the rest left waiting; else the listener was gone).
std::vector<int> Crowd(const std::string& socket, size_t n, int& stop) {
    std::vector<int> crowd;
    QElapsedTimer sinceLastTaken;
    sinceLastTaken.start();
    stop = 0;
    while (crowd.size() < n) {
        const auto [fd, error] = ConnectNow(socket);
        if (fd >= 0) {
            crowd.push_back(fd);
            sinceLastTaken.restart();
            continue;
        }
        stop = error;
        if (error != EAGAIN || sinceLastTaken.elapsed() > 1000) break;
        usleep(1000);
    }
    return crowd;
}

void CloseAll(std::vector<int>& fds) {
    for (int fd : fds) close(fd);
    fds.clear();
}

// The open descriptors of a process; -1 when they cannot be counted.
int DescriptorCount(qint64 pid) {
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end;
    if (ec) return -1;
    int n = 0;
    for (; it != end; it.increment(ec)) {
        if (ec) return -1;
        ++n;
    }
    return n;
}

// The sockets a process holds, by the names the system gives them ("socket:[inode]").
std::set<std::string> SocketsOf(qint64 pid) {
    std::set<std::string> sockets;
    std::error_code ec;
    std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string target = std::filesystem::read_symlink(it->path(), ec).string();
        if (!ec && target.rfind("socket:", 0) == 0) sockets.insert(target);
        ec.clear();
    }
    return sockets;
}

// The test's own limit of open files raised for its crowds of connections, as long as it lives.
class MoreFilesForTheTest {
public:
    explicit MoreFilesForTheTest(rlim_t wanted) {
        if (getrlimit(RLIMIT_NOFILE, &m_old) != 0) return;
        rlimit raised = m_old;
        if (raised.rlim_cur != RLIM_INFINITY && raised.rlim_cur < wanted) raised.rlim_cur = wanted;
        if (raised.rlim_max != RLIM_INFINITY && raised.rlim_cur > raised.rlim_max) return;
        m_ok = setrlimit(RLIMIT_NOFILE, &raised) == 0;
    }
    ~MoreFilesForTheTest() {
        if (m_ok) setrlimit(RLIMIT_NOFILE, &m_old);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
};

class TheListenerStaysReachable : public ProgramPairTest {
protected:
    // A later start with file is handed over to the program listening in the test's runtime
    // folder: it ends at once, content, without going on as a program of its own (which would
    // register the document types in its data folder), and the file is opened (by the
    // listening program, as nothing else is there to open it).
    void HandedOver(const std::string& name, const std::string& file) {
        OpenWatch watch({file});
        ASSERT_TRUE(watch.Watching());
        QProcess* later = StartProgram(name, m_runtime, {QString::fromStdString(file)});
        const bool ended = orv_test::PumpUntil([&] { return later->state() == QProcess::NotRunning; }, 20000);
        EXPECT_TRUE(ended) << name << " did not reach the listening program and went on with the file itself";
        if (ended) {
            EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().toStdString();
        }
        EXPECT_FALSE(std::filesystem::exists(Tmp(name + " data"))) << name << " went on as a program of its own";
        EXPECT_TRUE(orv_test::PumpUntil([&] { return watch.Opened(file); }, 10000)) << "nobody opened " << file;
    }
    // The program's limit of open files falls to a few more than it holds, so that its accept
    // fails after a few connections of a crowd (as it would once anything of the program holds
    // many files): its listening socket goes. The crowd stays, and old is the limit to give back.
    void MakeItsAcceptFail(pid_t pid, std::vector<int>& crowd, rlimit& old) {
        const int held = DescriptorCount(pid);
        ASSERT_GT(held, 0);
        ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, nullptr, &old), 0);
        const rlimit lowered{static_cast<rlim_t>(held + 4), old.rlim_max};
        ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &lowered, nullptr), 0);
        int stop = 0;
        crowd = Crowd(Socket(), 100, stop);
        ASSERT_TRUE(stop == ENOENT || stop == ECONNREFUSED)
            << "the program's accept never failed (" << crowd.size() << " connections, " << std::strerror(stop) << ")";
    }
};

TEST_F(TheListenerStaysReachable, AStoppedProgramWithAFullQueueKeepsItsSocket) {
    const std::string socket = Socket();
    QProcess* first = StartProgram("first", m_runtime, {});
    ASSERT_TRUE(SomeoneListens());
    struct stat before {};
    ASSERT_EQ(lstat(socket.c_str(), &before), 0);

    // The first program is stopped and its queue of waiting connections filled up. It is
    // stopped only once it has made its sockets: stopped while it makes one, it would keep
    // the folder's listen claim, which the second start waits on too.
    ASSERT_TRUE(SettledWithoutAFile(first));
    ASSERT_TRUE(Stop(first));
    std::vector<int> queued;
    int refusal = 0;
    while (queued.size() < 10000) {
        const auto [fd, error] = ConnectNow(socket);
        if (fd < 0) {
            refusal = error;
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_EQ(refusal, EAGAIN) << "the queue never filled up: " << std::strerror(refusal);

    // A second start (this test's program) gives up on it and opens its file itself; the
    // stopped program still listens, so the second start does not take its place.
    ASSERT_NO_FATAL_FAILURE(StartPastAStoppedProgram(SampleCopy("b.smp")));
    struct stat after {};
    EXPECT_EQ(lstat(socket.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the stopped program's socket was replaced";

    // The first program goes on and is reached by a third start, whose file it opens.
    CloseAll(queued);
    ASSERT_TRUE(Continue(first));
    const std::string later = SampleCopy("c.smp");
    HandedOver("third", later);
    Pump();
    EXPECT_EQ(OpenCount(later), 0) << "the third start's file went to the second start";
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(TheListenerStaysReachable, AProgramStoppedWhileItMakesItsSocketHoldsUpNoOtherProgram) {
    // A program stopped (or hung) in the middle of making its socket holds the folder's
    // claim for as long as it is stopped; the test holds it the same way.
    const int claim = open((m_runtime + "/" + orv::kListenClaimFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(claim, 0);
    ASSERT_EQ(flock(claim, LOCK_EX | LOCK_NB), 0);
    // A program started meanwhile still comes to listen, and takes a later start's file.
    QProcess* first = StartProgram("first", m_runtime, {});
    EXPECT_TRUE(SomeoneListens()) << "the program waits for the stopped one and never listens";
    HandedOver("second", SampleCopy("d.smp"));
    EXPECT_EQ(first->state(), QProcess::Running);
    close(claim);
}

// The program listening on the shared socket ends, killed or quitting: another program that
// runs takes the socket over, and a later start is handed to it.
TEST_F(TheListenerStaysReachable, WhenTheListeningProgramEndsARunningOneTakesOver) {
    {
        SCOPED_TRACE("the listening program is killed");
        QProcess* first = StartProgram("first", m_runtime, {});
        ASSERT_TRUE(SomeoneListens());
        m_app->EnableDesktopIntegration();
        ASSERT_TRUE(Start());
        ASSERT_FALSE(m_app->IsListeningForOpenRequests());
        End(first);
        // Its socket stays behind, with no one listening on it.
        ASSERT_TRUE(orv::IsPrivateSocket(Socket()));
        EXPECT_TRUE(orv_test::PumpUntil([&] { return m_app->IsListeningForOpenRequests(); }, 15000))
            << "the running program did not take the socket over";
        const std::string file = SampleCopy("after kill.smp");
        EXPECT_TRUE(HandsOver("later", file));
        EXPECT_TRUE(orv_test::PumpUntil([&] { return OpenCount(file) == 1; }, 15000));
    }
    {
        SCOPED_TRACE("the listening program quits");
        // This program listens now; a real one runs beside it.
        QProcess* second = StartProgram("second", m_runtime, {});
        ASSERT_TRUE(orv_test::PumpUntil([&] { return WentOn("second"); }, 30000));
        Frame()->OnCommand(orv::res::ID_APP_EXIT);
        ASSERT_FALSE(Frame()->isVisible());
        const std::string file = SampleCopy("after quit.smp");
        // Once the real program listens, a later start is handed to it, which opens the file.
        ASSERT_TRUE(SomeoneListens()) << "the running program did not take the socket over";
        HandedOver("third", file);
        Pump();
        EXPECT_EQ(OpenCount(file), 0);
        EXPECT_EQ(second->state(), QProcess::Running);
    }
}

// Another program making the shared socket holds the folder's claim from before it looks
// until it listens: a program that starts meanwhile waits for it, and then leaves its socket
// alone, although that socket took no connection yet when the starting program came.
TEST_F(TheListenerStaysReachable, ASocketAnotherProgramIsMakingIsLeftToIt) {
    const std::string path = Socket();
    const int claim = open((m_runtime + "/" + orv::kListenClaimFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(claim, 0);
    ASSERT_EQ(flock(claim, LOCK_EX | LOCK_NB), 0);
    const int other = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(other, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    struct stat made {};
    ASSERT_EQ(lstat(path.c_str(), &made), 0);
    // The other program listens, and lets the claim go, a moment after this one started
    // to listen.
    std::thread finishing([&] {
        QThread::msleep(300);
        listen(other, 8);
        close(claim);
    });
    orv::COpenRequestServer server([](const std::string&) {});
    const bool listening = server.Listen(path);
    finishing.join();
    EXPECT_FALSE(listening);
    struct stat after {};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, made.st_ino) << "the other program's socket was replaced";
    const auto [fd, error] = ConnectNow(path);
    EXPECT_GE(fd, 0) << std::strerror(error);
    if (fd >= 0) close(fd);
    close(other);
}

TEST_F(TheListenerStaysReachable, ACrowdLargerThanTheFileLimitDoesNotMakeItDeaf) {
    MoreFilesForTheTest files(4096);
    if (!files.ok()) GTEST_SKIP() << "this test may not open enough files";
    const std::string socket = Socket();
    // The usual limit of 1,024 open files.
    QProcess* first = StartProgram("first", m_runtime, {}, 1024);
    ASSERT_TRUE(SomeoneListens());

    // 1,100 connections at once that say nothing.
    int stop = 0;
    std::vector<int> crowd = Crowd(socket, 1100, stop);
    EXPECT_TRUE(stop == 0 || stop == EAGAIN) << "the program stopped listening after " << crowd.size()
                                             << " connections: " << std::strerror(stop);
    CloseAll(crowd);

    // A later start is still handed over.
    HandedOver("second", SampleCopy("d.smp"));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(TheListenerStaysReachable, AFailedAcceptDoesNotEndTheListening) {
    MoreFilesForTheTest files(4096);
    if (!files.ok()) GTEST_SKIP() << "this test may not open enough files";
    const std::string socket = Socket();
    QProcess* first = StartProgram("first", m_runtime, {});
    ASSERT_TRUE(SomeoneListens());
    const auto pid = static_cast<pid_t>(first->processId());
    // A program that has ended has the id 0, which prlimit takes for this test's own process.
    ASSERT_GT(pid, 0) << "the program ended";
    // Its limit falls only once its start is over: it answers on the shared socket before it
    // makes its own one, and a start short of descriptors says it cannot hold a socket, in a
    // box that would keep it from opening the file handed over at the end.
    ASSERT_TRUE(Settled(first, SampleCopy("a.smp")));
    std::vector<int> crowd;
    rlimit old{};
    ASSERT_NO_FATAL_FAILURE(MakeItsAcceptFail(pid, crowd, old));

    // The descriptors come free again: the program listens on the same path once more, and a
    // later start is handed over. (The socket file may still be there: the program closes
    // the socket before it removes the file, and a connection refused in between ended the
    // crowd. Only an answer tells that the program listens again.)
    CloseAll(crowd);
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &old, nullptr), 0);
    EXPECT_TRUE(orv_test::PumpUntil([&] { return Answers(socket); }, 10000)) << "the program stopped listening for good";
    HandedOver("second", SampleCopy("d.smp"));
    EXPECT_EQ(first->state(), QProcess::Running);
}

// While the program cannot listen (its accept failed, its descriptors are all taken), a later
// start finds no one to hand its file to and goes on as a program of its own: a file the
// program has open it still does not open, but names the program that has it.
TEST_F(TheListenerStaysReachable, ALaterStartWhileTheProgramCannotListenLeavesItItsFiles) {
    MoreFilesForTheTest files(4096);
    if (!files.ok()) GTEST_SKIP() << "this test may not open enough files";
    const std::string file = SampleCopy("held.smp");
    QProcess* first = StartProgram("first", m_runtime, {QString::fromStdString(file)});
    ASSERT_TRUE(SomeoneListens());
    const auto pid = static_cast<pid_t>(first->processId());
    ASSERT_GT(pid, 0) << "the program ended";
    ASSERT_TRUE(Settled(first, file));
    std::vector<int> crowd;
    rlimit old{};
    ASSERT_NO_FATAL_FAILURE(MakeItsAcceptFail(pid, crowd, old));

    // This program starts with the file meanwhile, the crowd still there.
    m_app->EnableDesktopIntegration();
    const bool started = Start({file});
    EXPECT_FALSE(m_app->HandedOver());
    EXPECT_FALSE(started) << "this program went on with a file another program has open";
    EXPECT_EQ(OpenCount(file), 0);
    EXPECT_EQ(m_boxes->Texts(),
              std::vector<std::string>{Replaced(orv::CDocument::kMsgOpenElsewhere, file, std::to_string(pid))});

    CloseAll(crowd);
    ASSERT_EQ(prlimit(pid, RLIMIT_NOFILE, &old, nullptr), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(TheListenerStaysReachable, ASilentConnectionIsDroppedAtItsTimeLimit) {
    const std::string socket = Socket();
    QProcess* first = StartProgram("first", m_runtime, {});
    ASSERT_TRUE(SomeoneListens());
    const auto pid = static_cast<qint64>(first->processId());

    // Twenty connections that say nothing, and five that send a request, hear it taken, and
    // never confirm it.
    struct Connection {
        int fd;
        QElapsedTimer since;  // from its last word
        qint64 closedAfter = -1;
    };
    std::vector<Connection> connections;
    for (int i = 0; i < 25; ++i) {
        const auto [fd, error] = ConnectNow(socket);
        ASSERT_GE(fd, 0) << std::strerror(error);
        connections.push_back({fd, QElapsedTimer()});
        connections.back().since.start();
    }
    const std::string path = "/nowhere/never confirmed.smp";
    QByteArray request("ORV2");
    for (int i = 0; i < 4; ++i) request.append(static_cast<char>((path.size() >> (8 * i)) & 0xFF));
    request.append(path.data(), static_cast<qsizetype>(path.size()));
    for (size_t i = 20; i < connections.size(); ++i) {
        Connection& c = connections[i];
        ASSERT_EQ(send(c.fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL), request.size());
        pollfd p{c.fd, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 3000), 1);
        char answer = 0;
        ASSERT_EQ(recv(c.fd, &answer, 1, 0), 1);
        ASSERT_EQ(answer, orv::kOpenRequestTaken);
        c.since.restart();
    }
    // The sockets the program holds with all of them taken: the program takes connections in
    // the order they came, so the silent ones were taken before the five were answered.
    const std::set<std::string> held = SocketsOf(pid);
    ASSERT_GE(held.size(), connections.size());

    // The program closes every one of them at the limit, not before.
    QElapsedTimer waited;
    waited.start();
    size_t closed = 0;
    while (closed < connections.size() && waited.elapsed() < orv::kOpenRequestPeerTimeoutMs + 7000) {
        for (Connection& c : connections) {
            if (c.closedAfter >= 0) continue;
            char byte = 0;
            const ssize_t n = recv(c.fd, &byte, 1, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                c.closedAfter = c.since.elapsed();
                ++closed;
            }
        }
        QThread::msleep(20);
    }
    EXPECT_EQ(closed, connections.size()) << "silent connections are kept open for good";
    for (const Connection& c : connections) {
        if (c.closedAfter >= 0) {
            EXPECT_GE(c.closedAfter, orv::kOpenRequestPeerTimeoutMs - 500);
        }
        close(c.fd);
    }
    // Their descriptors are free again: as many of the sockets held with the connections are
    // gone. (Gone ones are counted, not the sockets held: a program on a busy machine may still
    // be making sockets of its own, its own socket say, as the connections come.)
    size_t gone = 0;
    const auto connectionsGone = [&] {
        const std::set<std::string> now = SocketsOf(pid);
        gone = static_cast<size_t>(std::count_if(held.begin(), held.end(), [&](const std::string& s) { return now.count(s) == 0; }));
        return gone >= connections.size();
    };
    EXPECT_TRUE(orv_test::PumpUntil(connectionsGone, 3000))
        << gone << " of the " << held.size() << " sockets held with the " << connections.size() << " connections are gone";
}

}  // namespace
