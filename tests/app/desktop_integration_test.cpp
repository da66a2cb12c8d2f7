// The program and the desktop: the document types written into the user's data folder (a
// shared-mime-info package and a desktop entry that opens "%f"), refreshed only when they
// differ, with the desktop's tools found on PATH; and the open requests: the program itself
// started a second time with a file hands it to the running program, which opens it, and
// ends at once. Sockets and folders that are not the user's own are never used.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/desktopintegration.h"
#include "app_fixture.h"
#include "framework/core/tempdir.h"
#include "res/resource.h"
#include "tests/common/modal_steps.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;

using orv_test::ScopedEnv;

struct ToolCall {
    std::string program;
    std::vector<std::string> args;
};

class DesktopIntegration : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(m_tmp.isValid());
        orv::SetDesktopToolRunner([this](const std::string& program, const std::vector<std::string>& args) {
            m_calls.push_back({program, args});
        });
    }
    void TearDown() override {
        AppTest::TearDown();
        orv::SetDesktopToolRunner(nullptr);
        m_dataEnv.reset();
        m_runtimeEnv.reset();
    }
    std::string Tmp(const std::string& name) const { return m_tmp.filePath(QString::fromStdString(name)).toStdString(); }
    // The program started as part of the desktop, with the test's runtime folder run and data
    // folder data: it registers the document types and listens for later starts.
    void StartListening() {
        ASSERT_EQ(mkdir(Tmp("run").c_str(), 0700), 0);
        m_runtimeEnv = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", QByteArray::fromStdString(Tmp("run")));
        m_dataEnv = std::make_unique<ScopedEnv>("XDG_DATA_HOME", QByteArray::fromStdString(Tmp("data")));
        m_app->EnableDesktopIntegration();
        ASSERT_TRUE(Start());
        ASSERT_TRUE(m_app->IsListeningForOpenRequests());
    }
    // A second start of the program with args, finding this one through the runtime folder.
    void StartSecond(QProcess& second, const QStringList& args) {
        second.setProcessEnvironment(orv_test::SecondStartEnvironment(Tmp("run"), Tmp("data"), Tmp("config"), Tmp("home")));
        second.start(ORV_VESKU1_PROGRAM, args);
    }
    int OpenCount(const std::string& path) const {
        int n = 0;
        for (orv::CDocument* d : m_app->GetDocManager().GetOpenDocuments()) n += d->GetPathName() == path ? 1 : 0;
        return n;
    }
    // An executable that does nothing, in the folder bin.
    static void FakeTool(const std::string& bin, const std::string& name) {
        std::filesystem::create_directories(bin);
        const std::string path = bin + "/" + name;
        std::ofstream(path) << "#!/bin/sh\nexit 0\n";
        chmod(path.c_str(), 0755);
    }
    std::vector<orv::DesktopFileType> ProgramTypes() {
        EXPECT_TRUE(Start());
        return orv::FileTypesOfTemplates(m_app->GetDocManager());
    }
    QTemporaryDir m_tmp;
    std::vector<ToolCall> m_calls;
    std::unique_ptr<ScopedEnv> m_runtimeEnv, m_dataEnv;
};

const char* const kExpectedPackage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-orv-document\">\n"
    "    <comment>ORV Document</comment>\n"
    "    <glob pattern=\"*.smp\"/>\n"
    "  </mime-type>\n"
    "  <mime-type type=\"application/x-orv-simulationdoc\">\n"
    "    <comment>ORV Simulation</comment>\n"
    "    <glob pattern=\"*.sim\"/>\n"
    "  </mime-type>\n"
    "  <mime-type type=\"application/x-orv-markersetdoc\">\n"
    "    <comment>ORV MarkerSet</comment>\n"
    "    <glob pattern=\"*.set\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

TEST_F(DesktopIntegration, TypesWrittenIntoTheDataFolderAndRefreshedOnlyWhenTheyDiffer) {
    const std::vector<orv::DesktopFileType> types = ProgramTypes();
    ASSERT_EQ(types.size(), 3u);
    const std::string data = Tmp("data"), bin = Tmp("bin");
    // Only the MIME tool is on PATH.
    FakeTool(bin, "update-mime-database");
    ScopedEnv path("PATH", QByteArray::fromStdString(bin));
    const std::string program = "/opt/orv suite/vesku1";

    orv::DesktopRegistration r = orv::RegisterDesktopFileTypes(types, program, data);
    EXPECT_TRUE(r.written);
    EXPECT_TRUE(r.mimeChanged);
    EXPECT_TRUE(r.entryChanged);
    const std::string package = orv_test::ReadFile(data + "/mime/packages/orv-vesku1.xml");
    EXPECT_EQ(package, kExpectedPackage);
    const std::string entry = orv_test::ReadFile(data + "/applications/orv-vesku1.desktop");
    EXPECT_EQ(entry,
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=ORV\n"
              "Comment=Genetic analysis of pedigree data\n"
              "Exec=\"/opt/orv suite/vesku1\" %f\n"
              "MimeType=application/x-orv-document;application/x-orv-simulationdoc;application/x-orv-markersetdoc;\n"
              "NoDisplay=true\n"
              "Terminal=false\n");
    // The MIME cache is refreshed by the tool found on PATH, on the user's own folder, with
    // no shell between; the desktop-entry tool is not there and nothing is tried in its place.
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].program, bin + "/update-mime-database");
    EXPECT_EQ(m_calls[0].args, (std::vector<std::string>{data + "/mime"}));

    // The same again: nothing is written, no tool runs.
    m_calls.clear();
    const auto stamp = std::filesystem::last_write_time(data + "/mime/packages/orv-vesku1.xml");
    r = orv::RegisterDesktopFileTypes(types, program, data);
    EXPECT_TRUE(r.written);
    EXPECT_FALSE(r.mimeChanged);
    EXPECT_FALSE(r.entryChanged);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_EQ(std::filesystem::last_write_time(data + "/mime/packages/orv-vesku1.xml"), stamp);

    // A changed entry (the program moved) is written again, and only it; with both tools on
    // PATH only the desktop-entry tool runs.
    FakeTool(bin, "update-desktop-database");
    r = orv::RegisterDesktopFileTypes(types, "/usr/local/bin/vesku1", data);
    EXPECT_FALSE(r.mimeChanged);
    EXPECT_TRUE(r.entryChanged);
    EXPECT_NE(orv_test::ReadFile(data + "/applications/orv-vesku1.desktop").find("Exec=\"/usr/local/bin/vesku1\" %f\n"),
              std::string::npos);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].program, bin + "/update-desktop-database");
    EXPECT_EQ(m_calls[0].args, (std::vector<std::string>{data + "/applications"}));
    // Nothing else was made in the data folder (no temporary file left).
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

TEST_F(DesktopIntegration, TheDesktopsOwnToolReadsThePackage) {
    const QString tool = QStandardPaths::findExecutable("update-mime-database");
    if (tool.isEmpty()) GTEST_SKIP() << "update-mime-database is not installed";
    const std::vector<orv::DesktopFileType> types = ProgramTypes();
    const std::string data = Tmp("data");
    ASSERT_TRUE(orv::RegisterDesktopFileTypes(types, "/opt/orv/vesku1", data).written);
    QProcess p;
    p.start(tool, {QString::fromStdString(data + "/mime")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::string globs = orv_test::ReadFile(data + "/mime/globs2");
    for (const char* line : {"application/x-orv-document:*.smp", "application/x-orv-simulationdoc:*.sim",
                             "application/x-orv-markersetdoc:*.set"})
        EXPECT_NE(globs.find(line), std::string::npos) << line;
}

TEST_F(DesktopIntegration, ExecLinesQuoteTheProgramsPath) {
    const std::vector<orv::DesktopFileType> types = {{".smp", "ORV.Document", "ORV Document"}};
    struct Case {
        std::string program;
        std::string exec;  // the Exec line; empty: no entry can be made
    };
    const Case cases[] = {
        {"/opt/orv/vesku1", "Exec=\"/opt/orv/vesku1\" %f"},
        {"/home/a b/vesku1", "Exec=\"/home/a b/vesku1\" %f"},
        // Quoting escapes ", `, $ and \; the string value then doubles every backslash.
        {"/opt/a\"b$c`d/vesku1", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/vesku1\" %f"},
        {"/opt/back\\slash/vesku1", "Exec=\"/opt/back\\\\\\\\slash/vesku1\" %f"},
        {"/opt/100%/vesku1", "Exec=\"/opt/100%%/vesku1\" %f"},
        {"/opt/new\nline/vesku1", ""},
        {"/opt/\xff/vesku1", ""},
        {"bin/vesku1", ""},
    };
    for (const Case& c : cases) {
        const std::string entry = orv::DesktopEntryText(types, c.program);
        if (c.exec.empty()) {
            EXPECT_EQ(entry, "") << c.program;
            EXPECT_FALSE(orv::RegisterDesktopFileTypes(types, c.program, Tmp("data")).written);
        } else {
            EXPECT_NE(entry.find("\n" + c.exec + "\n"), std::string::npos) << c.program << "\n" << entry;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Tmp("data")));
}

TEST_F(DesktopIntegration, SecondStartHandsItsFileToTheRunningProgram) {
    const std::string runtime = Tmp("run"), data = Tmp("data");
    // The first program: started without a file, it registers the types and listens.
    ASSERT_NO_FATAL_FAILURE(StartListening());
    const std::string socket = runtime + "/vesku1.socket";
    EXPECT_TRUE(orv::IsPrivateSocket(socket));
    EXPECT_EQ(orv_test::ReadFile(data + "/mime/packages/orv-vesku1.xml"), kExpectedPackage);
    EXPECT_NE(orv_test::ReadFile(data + "/applications/orv-vesku1.desktop")
                  .find("Exec=\"" + QCoreApplication::applicationFilePath().toStdString() + "\" %f\n"),
              std::string::npos);

    // A copy of the example in a folder with a blank, named relative to the second start's
    // working folder.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Tmp("my docs"))));
    const std::string copy = Tmp("my docs/example copy.smp");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(orv_test::ExampleCopy("example.smp")),
                            QString::fromStdString(copy)));
    QProcess second;
    second.setWorkingDirectory(m_tmp.path());
    StartSecond(second, {"my docs/example copy.smp"});
    ASSERT_TRUE(second.waitForStarted(10000));
    // This program answers while the second one waits: the events go on here.
    ASSERT_TRUE(orv_test::PumpUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // The first program has the file open, through Sample/Open's path, without a message.
    ASSERT_TRUE(orv_test::PumpUntil([&] { return OpenCount(copy) > 0; }, 10000));
    EXPECT_TRUE(m_boxes->Texts().empty());
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(Frame()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetPathName(), copy);
    EXPECT_GT(doc->m_nIndividuals, 0);
    // The second start wrote nothing of its own: no profile, no data of its own.
    EXPECT_FALSE(std::filesystem::exists(Tmp("config")));
    EXPECT_FALSE(std::filesystem::exists(Tmp("home")));

    // The program's end takes its socket away.
    delete m_app->m_pMainWnd;
    m_app.reset();
    Pump();
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// A listening socket made without the program's care: the file's permission bits as mode.
class PlainListener {
public:
    PlainListener(const std::string& path, mode_t mode) {
        m_server.setSocketOptions(QLocalServer::NoOptions);
        m_ok = m_server.listen(QString::fromStdString(path)) && chmod(path.c_str(), mode) == 0;
    }
    bool ok() const { return m_ok; }
    bool Connected() {
        Pump();
        return m_server.hasPendingConnections();
    }
    QLocalServer m_server;
    bool m_ok = false;
};

TEST_F(DesktopIntegration, SocketsAndFoldersNotTheUsersOwnAreNotUsed) {
    const std::string open = Tmp("open"), shared = Tmp("shared");
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0755), 0);
    std::vector<std::string> opened;
    auto server = [&opened] {
        return std::make_unique<orv::COpenRequestServer>([&opened](const std::string& p) { opened.push_back(p); });
    };
    {
        // A runtime folder that others may enter is passed over for the private temporary folder.
        ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray::fromStdString(shared));
        const std::string folder = orv::OpenRequestFolder();
        EXPECT_NE(folder.rfind(shared, 0), 0u) << folder;
        EXPECT_TRUE(orv::IsPrivateFolder(folder.substr(0, folder.size() - 1)));
        // Nor is a socket in it listened to.
        EXPECT_FALSE(server()->Listen(shared + "/vesku1.socket"));
        EXPECT_FALSE(std::filesystem::exists(shared + "/vesku1.socket"));
    }
    {
        // A socket that group and others may use: no request goes there, and the program
        // does not take its place.
        const std::string path = open + "/vesku1.socket";
        PlainListener other(path, 0777);
        ASSERT_TRUE(other.ok());
        EXPECT_FALSE(orv::IsPrivateSocket(path));
        EXPECT_FALSE(orv::SendOpenRequest(path, "/tmp/x.smp", 500));
        EXPECT_FALSE(other.Connected());
        EXPECT_FALSE(server()->Listen(path));
        EXPECT_TRUE(std::filesystem::exists(path));
        // The same socket closed to others would be used.
        ASSERT_EQ(chmod(path.c_str(), 0700), 0);
        EXPECT_FALSE(orv::SendOpenRequest(path, "/tmp/x.smp", 300));  // it never answers
        EXPECT_TRUE(other.Connected());
    }
    if (getuid() == 0) {
        // A socket of another user (the test runs as root and can make one).
        const std::string path = open + "/other.socket";
        PlainListener other(path, 0700);
        ASSERT_TRUE(other.ok());
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(orv::IsPrivateSocket(path));
        EXPECT_FALSE(orv::SendOpenRequest(path, "/tmp/x.smp", 500));
        EXPECT_FALSE(other.Connected());
        EXPECT_FALSE(server()->Listen(path));
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    {
        // A plain file in the socket's place is left alone.
        const std::string path = open + "/file.socket";
        std::ofstream(path) << "keep";
        chmod(path.c_str(), 0600);
        EXPECT_FALSE(server()->Listen(path));
        EXPECT_EQ(orv_test::ReadFile(path), "keep");
    }
    {
        // A socket left behind by a program that ended is replaced.
        const std::string path = open + "/stale.socket";
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        close(fd);
        chmod(path.c_str(), 0700);
        ASSERT_TRUE(orv::IsPrivateSocket(path));
        auto s = server();
        EXPECT_TRUE(s->Listen(path));
        EXPECT_TRUE(orv::IsPrivateSocket(path));
        // A program still listening there keeps it.
        EXPECT_FALSE(server()->Listen(path));
        EXPECT_TRUE(s->IsListening());
    }
}

TEST_F(DesktopIntegration, RequestsAreCheckedBeforeAnythingOpens) {
    const std::string folder = Tmp("run");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/vesku1.socket";
    std::vector<std::string> opened;
    orv::COpenRequestServer server([&opened](const std::string& p) { opened.push_back(p); });
    ASSERT_TRUE(server.Listen(path));
    // Raw requests: the mark, the length, then the bytes; the answer is one byte, taken or
    // refused. A taken request is confirmed (or not: the sender gave up) and answered done.
    struct Exchange {
        int answer = -1;  // the first byte; -2 not connected, -3 no answer
        int done = -1;    // the byte after the confirmation; -3 none, -4 the listener closed
    };
    auto raw = [&](const QByteArray& request, bool confirm = true) {
        Exchange e;
        QLocalSocket s;
        s.connectToServer(QString::fromStdString(path));
        if (!orv_test::PumpUntil([&] { return s.state() == QLocalSocket::ConnectedState; }, 3000)) {
            e.answer = -2;
            return e;
        }
        s.write(request);
        s.flush();
        if (!orv_test::PumpUntil([&] { return s.bytesAvailable() > 0 || s.state() != QLocalSocket::ConnectedState; }, 3000)) {
            e.answer = -3;
            return e;
        }
        char byte = 0;
        e.answer = s.read(&byte, 1) == 1 ? byte : -1;
        if (e.answer != orv::kOpenRequestTaken) {
            // Refused: the listener closes without waiting for anything more.
            EXPECT_TRUE(orv_test::PumpUntil([&] { return s.state() == QLocalSocket::UnconnectedState; }, 3000));
            return e;
        }
        if (!confirm) {
            s.abort();
            return e;
        }
        s.write(&orv::kOpenRequestConfirm, 1);
        s.flush();
        if (!orv_test::PumpUntil([&] { return s.bytesAvailable() > 0 || s.state() != QLocalSocket::ConnectedState; }, 3000))
            e.done = -3;
        else
            e.done = s.read(&byte, 1) == 1 ? byte : -4;
        return e;
    };
    auto request = [](const QByteArray& text, int32_t claimed = -1, const QByteArray& mark = "ORV2") {
        const uint32_t n = claimed >= 0 ? static_cast<uint32_t>(claimed) : static_cast<uint32_t>(text.size());
        QByteArray r = mark;
        for (int i = 0; i < 4; ++i) r.append(static_cast<char>((n >> (8 * i)) & 0xFF));
        return r + text;
    };
    EXPECT_EQ(raw(request("relative/file.smp")).answer, orv::kOpenRequestRefused);
    EXPECT_EQ(raw(request(QByteArray("/tmp/a\0b.smp", 12))).answer, orv::kOpenRequestRefused);
    EXPECT_EQ(raw(request("", 0)).answer, orv::kOpenRequestRefused);
    EXPECT_EQ(raw(request("/tmp/x.smp", 5000)).answer, orv::kOpenRequestRefused);  // longer than any path
    // A request without the mark (another program's, or an older one's that would not
    // confirm): refused, so its sender opens the file itself.
    EXPECT_EQ(raw(request("/tmp/x.smp", -1, "")).answer, orv::kOpenRequestRefused);
    EXPECT_EQ(raw(request("/tmp/x.smp", -1, "ORV1")).answer, orv::kOpenRequestRefused);
    // A sender that gave up after the answer (it opens the file itself) has its request
    // dropped.
    EXPECT_EQ(raw(request("/tmp/given up.smp"), false).answer, orv::kOpenRequestTaken);
    Pump();
    EXPECT_TRUE(opened.empty());
    // A sound request, confirmed, is done and handed on.
    const Exchange sound = raw(request("/tmp/a file.smp"));
    EXPECT_EQ(sound.answer, orv::kOpenRequestTaken);
    EXPECT_EQ(sound.done, orv::kOpenRequestDone);
    ASSERT_TRUE(orv_test::PumpUntil([&] { return opened.size() == 1; }, 3000));
    EXPECT_EQ(opened[0], "/tmp/a file.smp");
    // The one that was given up never is.
    Pump();
    EXPECT_EQ(opened, std::vector<std::string>{"/tmp/a file.smp"});
    EXPECT_FALSE(orv::IsValidOpenRequestPath(std::string(4097, '/')));
    EXPECT_TRUE(orv::IsValidOpenRequestPath("/" + std::string(4095, 'a')));
}

// A sender of raw requests on a socket that never pumps the test's events: what it hears
// comes from the listening thread alone.
class RawSender {
public:
    explicit RawSender(const std::string& socket) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket.c_str());
        if (m_fd >= 0 && connect(m_fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) Close();
    }
    ~RawSender() { Close(); }
    // The request for path sent, heard taken, and confirmed.
    bool Confirmed(const std::string& path) {
        QByteArray request("ORV2");
        for (int i = 0; i < 4; ++i) request.append(static_cast<char>((path.size() >> (8 * i)) & 0xFF));
        request.append(path.data(), static_cast<qsizetype>(path.size()));
        if (m_fd < 0 || send(m_fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) != request.size())
            return false;
        if (Heard(5000) != orv::kOpenRequestTaken) return false;
        return send(m_fd, &orv::kOpenRequestConfirm, 1, MSG_NOSIGNAL) == 1;
    }
    // The next byte heard within ms: -1 nothing, -2 the connection closed.
    int Heard(int ms) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, ms) != 1) return -1;
        char byte = 0;
        return recv(m_fd, &byte, 1, 0) == 1 ? byte : -2;
    }
    void Close() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

// A request on a program's own socket asks it to bring a window forward: its sender, which
// shows its own box next, hears it is done only once the user-interface thread has handled
// it; one that cannot be handled now (a modal window is up) waits, and one whose sender has
// given up by then is withdrawn, so that window never comes forward over the sender's box.
TEST_F(DesktopIntegration, ABringForwardIsDoneOnlyOnceHandledAndWithdrawnWhenItsSenderGivesUp) {
    const std::string folder = Tmp("run");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/vesku1-1.socket";
    std::vector<std::string> handled;
    std::vector<int> heardWhileHandling;
    RawSender* current = nullptr;
    bool canNow = true;
    orv::COpenRequestServer server([&](const std::string& p) {
        handled.push_back(p);
        // The sender has heard nothing yet while the window is being brought forward.
        heardWhileHandling.push_back(current != nullptr ? current->Heard(300) : -3);
    });
    ASSERT_TRUE(server.ListenOwn(path, [&] { return canNow; }));

    {
        RawSender sender(path);
        current = &sender;
        ASSERT_TRUE(sender.Confirmed("/tmp/forward.smp"));
        ASSERT_TRUE(orv_test::PumpUntil([&] { return !handled.empty(); }, 5000));
        EXPECT_EQ(heardWhileHandling, std::vector<int>{-1}) << "done was said before the window came forward";
        EXPECT_EQ(sender.Heard(5000), orv::kOpenRequestDone);
        current = nullptr;
    }

    // A modal window is up: the request waits, unanswered, while events run.
    canNow = false;
    handled.clear();
    RawSender gaveUp(path);
    ASSERT_TRUE(gaveUp.Confirmed("/tmp/given up.smp"));
    orv_test::PumpUntil([] { return false; }, 600);
    EXPECT_TRUE(handled.empty()) << "handled while a modal window was up";
    EXPECT_EQ(gaveUp.Heard(0), -1);
    // Its sender gives up. A later request is taken after the listening thread has seen it
    // hang up; once the modal window is gone, only the later one is handled.
    gaveUp.Close();
    RawSender later(path);
    ASSERT_TRUE(later.Confirmed("/tmp/later.smp"));
    canNow = true;
    EXPECT_TRUE(orv_test::PumpUntil([&] { return !handled.empty(); }, 5000));
    EXPECT_EQ(later.Heard(5000), orv::kOpenRequestDone);
    Pump();
    EXPECT_EQ(handled, std::vector<std::string>{"/tmp/later.smp"}) << "a window came forward after its asker gave up";
}

// A file handed over while a modal window is up waits for it: opened under the window, its
// document would be put in front of the one the window works on.
TEST_F(DesktopIntegration, AFileHandedOverWhileAModalWindowIsUpOpensOnceItCloses) {
    ASSERT_NO_FATAL_FAILURE(StartListening());
    const std::string copy = Tmp("example copy.smp");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(orv_test::ExampleCopy("example.smp")),
                            QString::fromStdString(copy)));

    // While the about box is up, a second start hands its file over (taken at once, so the
    // second start ends); the file waits for the box, which stays up.
    bool ended = false, boxStillUp = false;
    int openWhileUp = -1;
    auto box = orv_test::OnNextModal("", [&](QWidget* dialog) {
        QProcess second;
        StartSecond(second, {QString::fromStdString(copy)});
        ended = second.waitForStarted(10000) &&
                orv_test::PumpUntil([&] { return second.state() == QProcess::NotRunning; }, 30000) &&
                second.exitCode() == 0;
        orv_test::PumpUntil([&] { return OpenCount(copy) > 0; }, 1500);
        openWhileUp = OpenCount(copy);
        boxStillUp = dialog->isVisible() && QApplication::activeModalWidget() == dialog;
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    });
    Frame()->OnCommand(orv::res::ID_APP_ABOUT);
    EXPECT_EQ(box->Done(), 1u);
    EXPECT_TRUE(ended) << "the second start was not handed over";
    EXPECT_TRUE(boxStillUp);
    EXPECT_EQ(openWhileUp, 0) << "the file opened under the modal box";
    // Once the box is closed the file opens, once.
    EXPECT_TRUE(orv_test::PumpUntil([&] { return OpenCount(copy) > 0; }, 5000));
    Pump();
    EXPECT_EQ(OpenCount(copy), 1);
    EXPECT_TRUE(m_boxes->Texts().empty());
}

// Qt is shown the private temporary folder as the runtime folder while the application object
// is made, only where it could not take $XDG_RUNTIME_DIR as it is (a folder of the user's own
// with the mode 0700), and $XDG_RUNTIME_DIR is as it was afterwards.
TEST_F(DesktopIntegration, QtIsShownThePrivateTemporaryFolderOnlyWhereItCannotTakeTheRuntimeFolder) {
    ScopedEnv tmp("TMP", QByteArray::fromStdString(Tmp("tmp")));
    // Put back as it was whatever the cases leave.
    ScopedEnv runtime("XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR"));
    ASSERT_EQ(mkdir(Tmp("tmp").c_str(), 0700), 0);
    std::string own = orv::GetTempFolder();
    ASSERT_FALSE(own.empty());
    own.pop_back();
    for (const char* name : {"fine", "open", "closed", "file"}) ASSERT_EQ(mkdir(Tmp(name).c_str(), 0700), 0) << name;
    ASSERT_EQ(chmod(Tmp("open").c_str(), 0750), 0);
    ASSERT_EQ(chmod(Tmp("closed").c_str(), 0500), 0);
    ASSERT_EQ(rmdir(Tmp("file").c_str()), 0);
    std::ofstream(Tmp("file")) << "x";
    ASSERT_EQ(symlink(Tmp("fine").c_str(), Tmp("link").c_str()), 0);
    struct Case {
        const char* name;
        std::optional<std::string> runtime;  // nullopt: not set
        bool replaced;
    };
    const Case cases[] = {
        {"usable", Tmp("fine"), false},
        {"open to the group", Tmp("open"), true},
        {"closed to its owner", Tmp("closed"), true},
        {"a file", Tmp("file"), true},
        {"a symbolic link", Tmp("link"), true},
        {"missing", Tmp("missing"), true},
        {"relative", std::string("run"), true},
        {"empty", std::string(), true},
        {"not set", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runtime) qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(*c.runtime));
        else qunsetenv("XDG_RUNTIME_DIR");
        {
            orv::CRuntimeFolderForQt forQt;
            EXPECT_EQ(forQt.Replaced(), c.replaced);
            EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR").toStdString(), c.replaced ? own : c.runtime.value_or(""));
        }
        EXPECT_EQ(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"), c.runtime.has_value());
        EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR").toStdString(), c.runtime.value_or(""));
    }
}

}  // namespace
