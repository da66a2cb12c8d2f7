// A program that is stopped (Ctrl+Z, a debugger, SIGSTOP) holds up no other program. One
// stopped while it makes the shared socket keeps the folder's claim for as long as it is
// stopped: another program still answers on its own socket at once, so a request to bring a
// window forward is answered within its budget, and a start does not wait for the stopped
// one. One stopped while it listens on the shared socket keeps its queue of waiting
// connections: a program looking whether it is still there leaves nothing in that queue, and
// a later start waiting for a place in a full queue sleeps rather than keep a core busy.
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/desktopintegration.h"
#include "program_pair_fixture.h"

namespace {

using namespace orv_apptest;

// Another process that holds the claim on the shared socket of folder, as a program stopped
// or hung in the middle of making that socket would: stopped (SIGSTOP), or running without
// ever letting the claim go. It is killed with the object.
class ClaimHolder {
public:
    enum class How { Stopped, Hung };
    ClaimHolder(const std::string& folder, How how) {
        const std::string path = folder + "/" + orv::kListenClaimFile;
        int ready[2];
        if (pipe(ready) != 0) return;
        m_child = fork();
        if (m_child == 0) {
            // Only calls that are safe in the child of a program with threads.
            close(ready[0]);
            const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
            if (how == How::Stopped) raise(SIGSTOP);
            if (write(ready[1], "x", 1) != 1) _exit(1);
            for (;;) pause();
        }
        close(ready[1]);
        if (m_child > 0) {
            if (how == How::Stopped) {
                int status = 0;
                pid_t waited = 0;
                do waited = waitpid(m_child, &status, WUNTRACED);
                while (waited < 0 && errno == EINTR);
                m_holds = waited == m_child && WIFSTOPPED(status);
            } else {
                char c = 0;
                m_holds = read(ready[0], &c, 1) == 1;
            }
        }
        close(ready[0]);
    }
    ~ClaimHolder() {
        if (m_child <= 0) return;
        kill(m_child, SIGKILL);
        waitpid(m_child, nullptr, 0);
    }
    ClaimHolder(const ClaimHolder&) = delete;
    ClaimHolder& operator=(const ClaimHolder&) = delete;
    bool Holds() const { return m_holds; }

private:
    pid_t m_child = -1;
    bool m_holds = false;
};

// A program of an older make listening on the shared socket: it holds no lock while it
// listens, so another program can tell it is there only by connecting. It takes no
// connection.
class ListenerWithoutLock {
public:
    explicit ListenerWithoutLock(const std::string& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        m_fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_ok = m_fd >= 0 && bind(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0 &&
               chmod(path.c_str(), 0600) == 0 && listen(m_fd, 50) == 0;
    }
    ~ListenerWithoutLock() {
        if (m_fd >= 0) close(m_fd);
    }
    ListenerWithoutLock(const ListenerWithoutLock&) = delete;
    ListenerWithoutLock& operator=(const ListenerWithoutLock&) = delete;
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

// How many connections wait in the queue of the socket listening at path, as the system's
// socket diagnostics tell it (what `ss -xl` shows as Recv-Q); -1 when it cannot be told.
int WaitingConnections(const std::string& path) {
    struct stat file {};
    if (lstat(path.c_str(), &file) != 0) return -1;
    const int diag = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0) return -1;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = 1u << 10;  // listening (TCP_LISTEN)
    ask.request.udiag_show = UDIAG_SHOW_VFS | UDIAG_SHOW_RQLEN;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    int found = -1;
    if (sendto(diag, &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) ==
        static_cast<ssize_t>(sizeof ask)) {
        alignas(nlmsghdr) char buffer[65536];
        for (bool done = false; !done;) {
            int n = static_cast<int>(recv(diag, buffer, sizeof buffer, 0));
            if (n <= 0) break;
            for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, n); h = NLMSG_NEXT(h, n)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                const auto* socketInfo = static_cast<const unix_diag_msg*>(NLMSG_DATA(h));
                int left = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof *socketInfo));
                bool atPath = false;
                int queued = -1;
                for (auto* a = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(socketInfo) + 1); RTA_OK(a, left);
                     a = RTA_NEXT(a, left)) {
                    if (a->rta_type == UNIX_DIAG_VFS)
                        atPath = static_cast<const unix_diag_vfs*>(RTA_DATA(a))->udiag_vfs_ino == file.st_ino;
                    if (a->rta_type == UNIX_DIAG_RQLEN)
                        queued = static_cast<int>(static_cast<const unix_diag_rqlen*>(RTA_DATA(a))->udiag_rqueue);
                }
                if (atPath) found = queued;
            }
        }
    }
    close(diag);
    return found;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class AStoppedProgramHoldsUpNoOther : public ProgramPairTest {
protected:
    // The connections of a stopped listener's queue, made until it is full: closing them
    // takes none out of the queue.
    struct FullQueue {
        std::vector<int> fds;
        int stop = 0;  // the errno that ended them: EAGAIN once the queue is full
        ~FullQueue() {
            for (int fd : fds) close(fd);
        }
    };
    static void Fill(const std::string& socket, FullQueue& queue) {
        while (queue.fds.size() < 10000) {
            const auto [fd, error] = ConnectNow(socket);
            if (fd < 0) {
                queue.stop = error;
                return;
            }
            queue.fds.push_back(fd);
        }
    }
    // A real program listening on the shared socket of the test's runtime folder, through
    // with its start, then stopped with every thread of it.
    QProcess* StoppedListener() {
        QProcess* first = StartProgram("first", m_runtime, {});
        EXPECT_TRUE(SomeoneListens());
        EXPECT_TRUE(Settled(first, SampleCopy("a.smp")));
        EXPECT_TRUE(Stop(first));
        return first;
    }
};

// A program that does not listen on the shared socket looks after it once a second, on the
// thread that answers its own socket. With the claim on the shared socket held by a program
// that is stopped (or hung) while it makes that socket, the look neither waits for the claim
// nor holds up that thread: twenty requests to bring a window forward, spread over several
// looks, are each answered within their budget. Nor does the program's start wait for the
// stopped holder.
TEST_F(AStoppedProgramHoldsUpNoOther, RequestsToComeForwardAreAnsweredInTimeWhileAStoppedProgramHoldsTheClaim) {
    enum class Listener { RealProgram, OlderMake };
    struct Case {
        const char* name;
        Listener listener;
        ClaimHolder::How holder;
    };
    const Case cases[] = {
        {"a program listens; the claim held by a stopped program", Listener::RealProgram, ClaimHolder::How::Stopped},
        {"a program of an older make listens; the claim held by a stopped program", Listener::OlderMake,
         ClaimHolder::How::Stopped},
        {"a program of an older make listens; the claim held by a hung program", Listener::OlderMake,
         ClaimHolder::How::Hung},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = PrivateFolder("run " + std::to_string(++n));
        const std::string shared = orv::OpenRequestSocketPath(folder);
        std::unique_ptr<ListenerWithoutLock> older;
        if (c.listener == Listener::RealProgram) {
            StartProgram("listener " + std::to_string(n), folder, {});
            ASSERT_TRUE(orv_test::PumpUntil([&] { return Answers(shared); }, 30000));
        } else {
            older = std::make_unique<ListenerWithoutLock>(shared);
            ASSERT_TRUE(older->ok());
        }
        ClaimHolder holder(folder, c.holder);
        ASSERT_TRUE(holder.Holds());

        std::vector<std::string> cameForward;
        orv::COpenRequestServer server([&](const std::string& path) { cameForward.push_back(path); });
        QElapsedTimer start;
        start.start();
        EXPECT_FALSE(server.Listen(shared));
        const std::string own = orv::OwnOpenRequestSocketPath(folder, QCoreApplication::applicationPid());
        ASSERT_TRUE(server.ListenOwn(own));
        const qint64 started = start.elapsed();
        // A holder that is stopped does nothing with the claim until it goes on: the start
        // does not wait for it. One that runs is waited for, briefly, and once: the own
        // socket is this process's alone and needs no claim.
        if (c.holder == ClaimHolder::How::Stopped) {
            EXPECT_LT(started, orv::kListenClaimWaitMs / 2) << "the start waited for the stopped program";
        } else {
            EXPECT_LT(started, orv::kListenClaimWaitMs + 1000) << "the start waited for the hung program more than once";
        }

        // The requests come one after the other over more than three looks at the shared socket.
        std::vector<std::string> late;
        for (int i = 0; i < 20; ++i) {
            const std::string file = "/nowhere/" + std::to_string(i) + ".smp";
            QElapsedTimer asked;
            asked.start();
            std::atomic<int> answered{-1};
            std::thread sender([&] { answered = orv::AskToBringForward(own, file, orv::kBringForwardWaitMs) ? 1 : 0; });
            orv_test::PumpUntil([&] { return answered.load() >= 0; }, 30000);
            sender.join();
            if (answered.load() != 1) late.push_back(file + " (" + std::to_string(asked.elapsed()) + " ms)");
            orv_test::PumpUntil([&] { return asked.elapsed() >= 200; }, 1000);
        }
        EXPECT_TRUE(late.empty()) << late.size() << " of 20 not answered within " << orv::kBringForwardWaitMs
                                  << " ms, the first " << (late.empty() ? std::string() : late.front());
        EXPECT_EQ(cameForward.size(), 20u);
        server.Stop();
    }
}

// A start with no one listening but the claim held by a stopped program takes the shared
// socket at once: it does not wait for the stopped program, nor for it once more for its own
// socket, whose name holds the process id and which no other program makes.
TEST_F(AStoppedProgramHoldsUpNoOther, AStartListensAtOnceWhileAStoppedProgramHoldsTheClaim) {
    ClaimHolder holder(m_runtime, ClaimHolder::How::Stopped);
    ASSERT_TRUE(holder.Holds());
    std::vector<std::string> opened;
    orv::COpenRequestServer server([&](const std::string& path) { opened.push_back(path); });
    QElapsedTimer start;
    start.start();
    EXPECT_TRUE(server.Listen(Socket()));
    EXPECT_TRUE(server.ListenOwn(orv::OwnOpenRequestSocketPath(m_runtime, QCoreApplication::applicationPid())));
    EXPECT_LT(start.elapsed(), orv::kListenClaimWaitMs / 2) << "the start waited for the stopped program";
    // A later start is handed to it.
    const std::string file = Tmp("later.smp");
    EXPECT_TRUE(HandsOver("later", file));
    EXPECT_TRUE(orv_test::PumpUntil([&] { return !opened.empty(); }, 10000));
    EXPECT_EQ(opened, std::vector<std::string>{file});
    server.Stop();
}

// A program that does not listen on the shared socket looks every second whether the
// listening program is still there. That program is stopped: each look that connected would
// leave a connection in its queue until the queue were full (and stay there, closed, until
// the program goes on). Neither a real program started meanwhile nor this one leaves any.
TEST_F(AStoppedProgramHoldsUpNoOther, LookingAtAStoppedListenerLeavesNothingInItsQueue) {
    QProcess* first = StoppedListener();
    ASSERT_FALSE(HasFatalFailure());
    struct stat before {};
    ASSERT_EQ(lstat(Socket().c_str(), &before), 0);
    const int waiting = WaitingConnections(Socket());
    ASSERT_GE(waiting, 0) << "the system does not tell the queue of the stopped program's socket";

    // A real program starts and goes on as a program of its own; this one looks after the
    // shared socket too.
    StartProgram("second", m_runtime, {});
    ASSERT_TRUE(orv_test::PumpUntil([&] { return WentOn("second"); }, 30000));
    orv::COpenRequestServer server([](const std::string&) {});
    EXPECT_FALSE(server.Listen(Socket()));
    // Three looks of each at least (with the fault, one that connects is enough to show).
    QElapsedTimer looking;
    looking.start();
    orv_test::PumpUntil([&] { return looking.elapsed() > 3500; }, 10000);

    EXPECT_EQ(WaitingConnections(Socket()), waiting) << "connections were left in the stopped program's queue";
    struct stat after {};
    ASSERT_EQ(lstat(Socket().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the stopped program's socket was replaced";
    server.Stop();
    EXPECT_TRUE(Continue(first));
}

// The stopped listening program's socket file is removed (by hand, say): no one can reach
// that program any more, and a program starting meanwhile makes the socket anew and listens
// there, though the stopped program still holds what tells that it listens. A later start is
// handed to the new one.
TEST_F(AStoppedProgramHoldsUpNoOther, AStoppedListenerWhoseSocketWentIsReplaced) {
    StoppedListener();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(unlink(Socket().c_str()), 0);
    std::vector<std::string> opened;
    orv::COpenRequestServer server([&](const std::string& path) { opened.push_back(path); });
    EXPECT_TRUE(server.Listen(Socket()));
    const std::string file = Tmp("later.smp");
    EXPECT_TRUE(HandsOver("later", file));
    EXPECT_TRUE(orv_test::PumpUntil([&] { return !opened.empty(); }, 10000));
    EXPECT_EQ(opened, std::vector<std::string>{file});
    server.Stop();
}

// A later start, or a program asking another to bring a window forward, whose listener is
// stopped with its queue full waits for a place asleep: the wait takes well under a tenth of
// a second of the processor however long it lasts, and ends at its time limit, the request
// not taken (and the listener not taken for gone). Once the listener goes on, a sender
// waiting for a place gets through.
TEST_F(AStoppedProgramHoldsUpNoOther, ASenderWaitingForAStoppedListenerSleeps) {
    QProcess* first = StoppedListener();
    ASSERT_FALSE(HasFatalFailure());
    const std::string own = orv::OwnOpenRequestSocketPath(m_runtime, first->processId());
    const std::string file = SampleCopy("b.smp");
    constexpr int kWaitMs = 1500;
    struct Route {
        const char* name;
        std::string socket;
        std::function<bool(bool* nobodyListening)> send;
    };
    const Route routes[] = {
        {"a later start hands its file over", Socket(),
         [&](bool* nobody) { return orv::SendOpenRequest(Socket(), file, kWaitMs, nobody); }},
        {"a program asks to bring a window forward", own,
         [&](bool*) { return orv::AskToBringForward(own, file, kWaitMs); }},
    };
    std::vector<std::unique_ptr<FullQueue>> queues;
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        queues.push_back(std::make_unique<FullQueue>());
        Fill(route.socket, *queues.back());
        ASSERT_EQ(queues.back()->stop, EAGAIN) << "the queue never filled up: " << std::strerror(queues.back()->stop);

        bool nobodyListening = true;
        QElapsedTimer waited;
        waited.start();
        const double cpuBefore = ThreadCpuSeconds();
        const bool taken = route.send(&nobodyListening);
        const double cpu = ThreadCpuSeconds() - cpuBefore;
        const qint64 ms = waited.elapsed();
        EXPECT_FALSE(taken);
        if (route.socket == Socket()) {
            EXPECT_FALSE(nobodyListening) << "a stopped program was taken for gone";
        }
        EXPECT_LT(cpu, 0.05) << "the wait kept the processor busy (" << ms << " ms)";
        EXPECT_GE(ms, kWaitMs - 100) << "the sender gave up before its time";
        EXPECT_LT(ms, kWaitMs + 1500) << "the sender waited past its time";
    }

    // The shared socket's queue is still full. A later start waits; the program goes on and
    // takes the connections of its queue (closed ones too), and the later start's comes in.
    std::atomic<int> handed{-1};
    std::thread later([&] { handed = orv::SendOpenRequest(Socket(), file, 30000) ? 1 : 0; });
    orv_test::PumpUntil([] { return false; }, 300);
    queues.clear();
    ASSERT_TRUE(Continue(first));
    orv_test::PumpUntil([&] { return handed.load() >= 0; }, 40000);
    later.join();
    EXPECT_EQ(handed.load(), 1) << "the waiting sender did not get through once the program went on";
}

}  // namespace
