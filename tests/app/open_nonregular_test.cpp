// A path that is not a regular file (a named pipe, a folder) is refused with a message on
// every route that opens or imports a file, at once and without waiting on the pipe; the
// program goes on as before. A watchdog opens each pipe for writing when a reader has hung
// on it for a while, so a fault makes the test fail instead of hanging for ever.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/desktopintegration.h"
#include "app_fixture.h"
#include "framework/ui/filedialogs.h"
#include "res/resource.h"
#include "tests/common/modal_steps.h"
#include "tests/common/scoped_env.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
namespace r = orv::res;

// Unblocks a reader that hangs on one of the pipes: from graceMs on, it keeps opening them
// for writing without waiting, which succeeds only while some reader has the pipe open
// (the program never should), and closes them again at once (the reader sees an empty file).
class PipeWatchdog {
public:
    explicit PipeWatchdog(std::vector<std::string> pipes, int graceMs = 1500) : m_pipes(std::move(pipes)) {
        m_thread = std::thread([this, graceMs] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_cv.wait_for(lock, std::chrono::milliseconds(graceMs), [this] { return m_stop; })) return;
            while (!m_stop) {
                for (const std::string& p : m_pipes) {
                    const int fd = ::open(p.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                    if (fd >= 0) {
                        ++m_unblocked;
                        ::close(fd);
                    }
                }
                m_cv.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stop; });
            }
        });
    }
    ~PipeWatchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    // How often a reader had to be set free.
    int Unblocked() const { return m_unblocked.load(); }

private:
    std::vector<std::string> m_pipes;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::atomic<int> m_unblocked{0};
    std::thread m_thread;
};

class OpenRefusesNonRegularFiles : public AppTest {
protected:
    std::string Tmp(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    std::string Pipe(const std::string& name) const {
        const std::string path = Tmp(name);
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
        return path;
    }
    std::string Folder(const std::string& name) const {
        const std::string path = Tmp(name);
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(path)));
        return path;
    }
    // Runs a command and returns the milliseconds it took.
    static qint64 Timed(const std::function<void()>& run) {
        QElapsedTimer t;
        t.start();
        run();
        Pump();
        return t.elapsed();
    }
    size_t Windows() const { return Frame()->ChildFrames().size(); }
};

TEST_F(OpenRefusesNonRegularFiles, OnTheCommandLine) {
    // Refused as a file that cannot be opened is: the message, and the start-up ends.
    const std::string pipe = Pipe("pipe.smp");
    PipeWatchdog watchdog({pipe});
    bool started = true;
    EXPECT_LT(Timed([&] { started = Start({pipe}); }), 1000);
    EXPECT_FALSE(started);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::UnopenableDocumentMessage(pipe)});
    EXPECT_EQ(watchdog.Unblocked(), 0);
}

TEST_F(OpenRefusesNonRegularFiles, ThroughFileOpenAndTheImports) {
    ASSERT_TRUE(Start());
    orv::ScriptedFileDialogs files;
    const std::string pipe = Pipe("pipe.smp"), text = Pipe("pipe.txt"), dbf = Pipe("pipe.dbf"),
                      book = Pipe("pipe.xlsx");
    PipeWatchdog watchdog({pipe, text, dbf, book});

    // File/Open: the pipe as a folder, a message and no new window.
    for (const std::string& path : {pipe, Folder("folder.smp")}) {
        SCOPED_TRACE(path);
        m_boxes->Clear();
        files.Answer(path);
        EXPECT_LT(Timed([&] { Frame()->OnCommand(r::ID_FILE_OPEN); }), 1000);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::UnopenableDocumentMessage(path)});
        EXPECT_EQ(Windows(), 1u);
    }
    // A recent file that became a pipe: the same message, and it leaves the list.
    m_boxes->Clear();
    m_app->AddToRecentFileList(pipe);
    ASSERT_EQ((*m_app->GetRecentFileList())[0], pipe);
    EXPECT_LT(Timed([&] { Frame()->OnCommand(r::ID_FILE_MRU_FILE1); }), 1000);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::UnopenableDocumentMessage(pipe)});
    EXPECT_EQ(Windows(), 1u);
    EXPECT_TRUE(m_app->GetRecentFileList()->GetSize() == 0 || (*m_app->GetRecentFileList())[0] != pipe);

    // The program goes on: a sample opens.
    m_boxes->Clear();
    const std::string example = orv_test::ExampleCopy("example.smp");
    files.Answer(example);
    Frame()->OnCommand(r::ID_FILE_OPEN);
    Pump();
    EXPECT_TRUE(m_boxes->Texts().empty());
    orv::CVesku1View* view = ActiveView();
    ASSERT_NE(view, nullptr);
    orv::CVesku1Doc* doc = view->GetDocument();
    ASSERT_EQ(doc->GetPathName(), example);
    const size_t traits = doc->traitList.size();

    // Edit/Add Trait/From Text File.
    for (const std::string& path : {text, Folder("folder.txt")}) {
        SCOPED_TRACE(path);
        m_boxes->Clear();
        files.Answer(path);
        EXPECT_LT(Timed([&] { Frame()->OnCommand(r::ID_ADD_TRAIT_FROM_TEXT); }), 1000);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{"Can't open file " + path + " !"});
        EXPECT_EQ(doc->traitList.size(), traits);
    }

    // Sample/Import into a new sample: a text, a dBASE file and a workbook.
    Frame()->OnCommand(r::ID_FILE_NEW);
    Pump();
    orv::CVesku1View* fresh = ActiveView();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, view);
    struct Case {
        std::string path, message;
    };
    const Case cases[] = {
        {text, "Unable to open " + text},
        {dbf, "Unable to open " + dbf},
        {book, "Cannot read the workbook " + book + " !"},
        {Folder("folder.dbf"), "Unable to open " + Tmp("folder.dbf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_boxes->Clear();
        files.Answer(c.path);
        orv_test::ModalSteps steps({{"575", [](QWidget* d) {
                                         auto* ok = d->findChild<QAbstractButton*>(QString::number(orv::IDOK));
                                         ASSERT_NE(ok, nullptr);
                                         ok->click();
                                     }}});
        EXPECT_LT(Timed([&] { Frame()->OnCommand(r::ID_SAMPLE_IMPORT); }), 1000);
        EXPECT_EQ(steps.Done(), 1u);
        EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(fresh->GetDocument()->m_pImport, nullptr);
        EXPECT_EQ(fresh->GetDocument()->m_nIndividuals, 0);
    }
    EXPECT_EQ(watchdog.Unblocked(), 0);
}

using orv_test::ScopedEnv;

TEST_F(OpenRefusesNonRegularFiles, HandedOverByASecondStart) {
    // The running program takes the pipe from a second start, refuses it with the message
    // and takes the next file a start hands over.
    const std::string runtime = Tmp("run"), data = Tmp("data");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime));
    ScopedEnv dataEnv("XDG_DATA_HOME", QByteArray::fromStdString(data));
    orv::SetDesktopToolRunner([](const std::string&, const std::vector<std::string>&) {});
    m_app->EnableDesktopIntegration();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_app->IsListeningForOpenRequests());
    const std::string pipe = Pipe("pipe.smp");
    PipeWatchdog watchdog({pipe});

    auto secondStart = [&](const std::string& path) {
        QProcess second;
        second.setProcessEnvironment(orv_test::SecondStartEnvironment(runtime, data, Tmp("config"), Tmp("home")));
        second.start(ORV_VESKU1_PROGRAM, {QString::fromStdString(path)});
        EXPECT_TRUE(second.waitForStarted(10000));
        // This program answers while the second one waits: the events go on here.
        EXPECT_TRUE(orv_test::PumpUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    };
    QElapsedTimer t;
    t.start();
    secondStart(pipe);
    EXPECT_TRUE(orv_test::PumpUntil([&] { return !m_boxes->Texts().empty(); }, 10000));
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{orv::UnopenableDocumentMessage(pipe)});
    EXPECT_EQ(Windows(), 1u);

    // The next file handed over opens.
    m_boxes->Clear();
    const std::string example = orv_test::ExampleCopy("example.smp");
    secondStart(example);
    auto open = [&] {
        for (orv::CDocument* d : m_app->GetDocManager().GetOpenDocuments())
            if (d->GetPathName() == example) return true;
        return false;
    };
    EXPECT_TRUE(orv_test::PumpUntil(open, 10000));
    EXPECT_TRUE(m_boxes->Texts().empty());
    EXPECT_EQ(watchdog.Unblocked(), 0);

    // The program ends (and takes its socket away) while the test's folders are still set.
    delete m_app->m_pMainWnd;
    m_app.reset();
    Pump();
    orv::SetDesktopToolRunner(nullptr);
}

}  // namespace
