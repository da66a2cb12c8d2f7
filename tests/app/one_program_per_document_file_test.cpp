// One document file is open in one running program of the user at most, whatever way it is
// opened: a file another program has open is refused with the name of that program and that
// program is asked to bring it forward; the same file under another name is the document
// already open. A file handed over is never lost: one taken while the program quits is
// handed on to a program started for it, and a quitting program takes no new ones. A path
// that cannot be opened is refused with its name and what is wrong with it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "framework/core/docfilelock.h"
#include "framework/core/doctemplate.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/mdi.h"
#include "framework/ui/messagebox.h"
#include "framework/core/recentfiles.h"
#include "app/vesku1app.h"
#include "program_pair_fixture.h"
#include "res/resource.h"
#include "tests/common/as_another_user.h"
#include "tests/app/file_dialog_questions.h"
#include "tests/common/modal_steps.h"

namespace {

using namespace orv_apptest;
using orv_test::AsAnotherUser;
namespace r = orv::res;

// The real program started with one argument given as bytes: QProcess passes its arguments
// through QString, which changes a name that is not valid UTF-8, so a shell puts the bytes
// back from their octal escapes and becomes the program. The environment is that of the
// fixture's real programs.
std::unique_ptr<QProcess> StartWithArgumentBytes(const QProcessEnvironment& environment, const std::string& argument) {
    std::string escaped;
    char octal[8];
    for (const char byte : argument) {
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(byte));
        escaped += octal;
    }
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(environment);
    p->start("/bin/sh", {"-c", "exec \"$0\" \"$(printf \"$1\")\"", ORV_VESKU1_PROGRAM, QString::fromStdString(escaped)});
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
}

class DesktopProgramTest : public ProgramPairTest {
protected:
    std::string ActivePath() const {
        orv::CDocument* doc = Frame() != nullptr ? Frame()->GetActiveDocument() : nullptr;
        return doc != nullptr ? doc->GetPathName() : std::string();
    }
    void OpenWithFileOpen(const std::string& path) { OpenBy(OpenRoute::FileOpen, path); }
};

class OneProgramPerDocumentFile : public DesktopProgramTest {};

TEST_F(OneProgramPerDocumentFile, AFileAnotherProgramHasOpenIsOpenedNowhereElseUnderAnyName) {
    const std::string file = SampleCopy("x.smp");
    ASSERT_EQ(mkdir(Tmp("sub").c_str(), 0700), 0);
    ASSERT_EQ(link(file.c_str(), Tmp("hard.smp").c_str()), 0);
    ASSERT_EQ(symlink(file.c_str(), Tmp("soft.smp").c_str()), 0);
    // The real program has the file open (and takes the shared socket); this one starts next.
    QProcess* holder = StartProgram("holder", m_runtime, {QString::fromStdString(file)});
    ASSERT_TRUE(SomeoneListens());
    m_app->EnableDesktopIntegration();
    ASSERT_TRUE(Start());
    // The holder takes the file before it reads it, and has read it once it gets to its
    // events: only then does the watch begin, so that what it sees is a read this test
    // caused. Who holds the file is looked at without taking the hold, which would turn the
    // holder away from its own file were it taking it just then.
    ASSERT_TRUE(Settled(holder, file));
    ASSERT_EQ(HolderOf(file), static_cast<int32_t>(holder->processId()));
    OpenWatch watch({file});
    ASSERT_TRUE(watch.Watching());
    const std::string pid = std::to_string(holder->processId());
    const size_t documents = m_app->GetDocManager().GetOpenDocuments().size();

    const std::string names[] = {file, Tmp("hard.smp"), Tmp("soft.smp"), Tmp("sub/../x.smp"), Tmp("./x.smp")};
    for (const OpenRoute route : {OpenRoute::FileOpen, OpenRoute::RecentFile, OpenRoute::HandedOver}) {
        for (const std::string& name : names) {
            SCOPED_TRACE(std::string(Name(route)) + " " + name);
            OpenBy(route, name);
            // The recent files hold paths in their plain form; a refused one stays in the
            // list: it is a file, only open elsewhere.
            const std::string named = route == OpenRoute::RecentFile ? orv::FullPath(name) : name;
            if (route == OpenRoute::RecentFile) {
                EXPECT_EQ(m_app->GetRecentFileList()->GetSize() > 0 ? (*m_app->GetRecentFileList())[0] : "", named);
            }
            EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{Replaced(orv::CDocument::kMsgOpenElsewhere, named, pid)});
            m_boxes->Clear();
            EXPECT_EQ(m_app->GetDocManager().GetOpenDocuments().size(), documents);
        }
    }
    // Nobody read the file again: not this program, and not the holder asked to bring it forward.
    Pump();
    EXPECT_FALSE(watch.Opened(file));
    EXPECT_EQ(holder->state(), QProcess::Running);
}

// The file is this program's, come by in one of two ways; a later start of it reaches the
// program that listens, which does not open it but has this program bring it forward.
TEST_F(OneProgramPerDocumentFile, ALaterStartOfAFileOpenInAnotherProgramBringsThatProgramForward) {
    for (const bool gaveUpOnAStoppedProgram : {true, false}) {
        SCOPED_TRACE(gaveUpOnAStoppedProgram ? "this program gave up on a stopped one and opened its file itself"
                                             : "this program opened the file with File/Open, another one listening");
        const std::string tag = gaveUpOnAStoppedProgram ? "a" : "b";
        const std::string file = SampleCopy(tag + "x.smp"), other = SampleCopy(tag + "y.smp");
        QProcess* listener = StartProgram(tag + "listener", m_runtime, {});
        ASSERT_TRUE(SomeoneListens());
        if (gaveUpOnAStoppedProgram) {
            // Stopped only once it has made its sockets: stopped while it makes one, it
            // would keep the folder's listen claim, which this program waits on too.
            ASSERT_TRUE(SettledWithoutAFile(listener));
            ASSERT_TRUE(Stop(listener));
            ASSERT_NO_FATAL_FAILURE(StartPastAStoppedProgram(file));
            ASSERT_TRUE(Continue(listener));
        } else {
            m_app->EnableDesktopIntegration();
            ASSERT_TRUE(Start());
            OpenWithFileOpen(file);
        }
        ASSERT_EQ(OpenCount(file), 1);
        EXPECT_FALSE(m_app->IsListeningForOpenRequests());
        OpenWithFileOpen(other);
        ASSERT_EQ(ActivePath(), other);

        OpenWatch watch({file});
        ASSERT_TRUE(watch.Watching());
        EXPECT_TRUE(HandsOver(tag + "later", file));
        EXPECT_TRUE(orv_test::PumpUntil([&] { return ActivePath() == file; }, 15000))
            << "the window of the file was not brought forward";
        EXPECT_FALSE(watch.Opened(file)) << "the listening program opened the file too";
        EXPECT_EQ(OpenCount(file), 1);
        EXPECT_TRUE(m_boxes->Texts().empty());

        End(listener);
        NewProgram();
    }
}

TEST_F(OneProgramPerDocumentFile, TheProgramListensBeforeItReadsTheFileOfItsCommandLine) {
    // A file that is no sample: the program's refusal waits for an answer that never comes,
    // so a program that listened only after reading its file would never listen.
    const std::string junk = Tmp("junk.smp");
    std::ofstream(junk) << "not a sample of any kind";
    QProcess* first = StartProgram("first", m_runtime, {QString::fromStdString(junk)});
    ASSERT_TRUE(SomeoneListens()) << "not listening while it reads";
    // A second start of the same file meanwhile hands it over and ends.
    EXPECT_TRUE(HandsOver("second", junk));
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(OneProgramPerDocumentFile, TwoStartsOfOneFileAtOnceMakeOneProgram) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string runtime = PrivateFolder("run" + std::to_string(round));
        const std::string file = SampleCopy("twice" + std::to_string(round) + ".smp");
        const std::string a = "a" + std::to_string(round), b = "b" + std::to_string(round);
        QProcess* one = StartProgram(a, runtime, {QString::fromStdString(file)});
        QProcess* two = StartProgram(b, runtime, {QString::fromStdString(file)});
        // One goes on with the file; the other hands it over and ends.
        EXPECT_TRUE(orv_test::PumpUntil(
            [&] { return one->state() == QProcess::NotRunning || two->state() == QProcess::NotRunning; }, 30000));
        Pump();
        QProcess* ended = one->state() == QProcess::NotRunning ? one : two;
        QProcess* running = ended == one ? two : one;
        EXPECT_EQ(ended->exitCode(), 0);
        EXPECT_FALSE(WentOn(ended == one ? a : b));
        EXPECT_EQ(running->state(), QProcess::Running);
        End(one);
        End(two);
    }
}

TEST_F(OneProgramPerDocumentFile, AnotherNameOfAnOpenFileIsTheDocumentAlreadyOpen) {
    ASSERT_TRUE(Start());
    const std::string file = SampleCopy("x.smp");
    ASSERT_EQ(mkdir(Tmp("sub").c_str(), 0700), 0);
    ASSERT_EQ(link(file.c_str(), Tmp("hard.smp").c_str()), 0);
    ASSERT_EQ(symlink(file.c_str(), Tmp("soft.smp").c_str()), 0);
    OpenWithFileOpen(file);
    ASSERT_EQ(OpenCount(file), 1);
    OpenWithFileOpen(SampleCopy("y.smp"));
    const size_t documents = m_app->GetDocManager().GetOpenDocuments().size();
    for (const std::string& name : {Tmp("hard.smp"), Tmp("soft.smp"), Tmp("sub/../x.smp"), Tmp("./x.smp")}) {
        SCOPED_TRACE(name);
        OpenWithFileOpen(Tmp("y.smp"));
        OpenWithFileOpen(name);
        EXPECT_EQ(m_app->GetDocManager().GetOpenDocuments().size(), documents);
        EXPECT_EQ(ActivePath(), file);
    }
    EXPECT_TRUE(m_boxes->Texts().empty());
}

// Another program that holds a file, made by the test in a child process: it takes the hold
// and listens on its own socket, where it takes every request to bring the file forward
// and, when it answers, tells the test it has brought its window forward a moment later (and
// whether it was asked to take the keys too) and only then says it is done; when it is
// stopped it never answers.
class HeldByAnotherProgram {
public:
    HeldByAnotherProgram(const std::string& runtime, const std::string& file, bool answers) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_report) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(m_report[0]);
            Serve(runtime, file, answers, ready[1], m_report[1]);
        }
        close(ready[1]);
        close(m_report[1]);
        char byte = 0;
        m_ready = m_pid > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        fcntl(m_report[0], F_SETFL, O_NONBLOCK);
    }
    ~HeldByAnotherProgram() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        close(m_report[0]);
    }
    bool Ready() const { return m_ready; }
    pid_t Pid() const { return m_pid; }
    // Whether it has said by now that its window came forward.
    bool CameForward() { return !Requests().empty(); }
    // The requests it answered by now, oldest first: 'F' to come forward without the keys,
    // 'K' to come forward with them.
    const std::string& Requests() {
        char byte = 0;
        while (read(m_report[0], &byte, 1) == 1) m_requests += byte;
        return m_requests;
    }

private:
    [[noreturn]] static void Serve(const std::string& runtime, const std::string& file, bool answers, int ready,
                                   int report) {
        if (!orv::SetDocumentLockFolder(orv::DocumentLockFolderIn(runtime))) _exit(2);
        orv::CDocumentFileLock hold;
        if (hold.Take(file) != orv::CDocumentFileLock::Result::Taken) _exit(3);
        const std::string path = orv::OwnOpenRequestSocketPath(runtime, getpid());
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
            chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0)
            _exit(4);
        if (write(ready, "r", 1) != 1) _exit(5);
        for (;;) {
            const int c = accept(fd, nullptr, nullptr);
            if (c < 0) _exit(6);
            unsigned char header[8];
            if (recv(c, header, sizeof header, MSG_WAITALL) != 8) continue;
            const uint32_t size = header[4] | (header[5] << 8) | (header[6] << 16) | (uint32_t(header[7]) << 24);
            const char kind = std::memcmp(header, orv::kComeForwardMagic, 4) == 0  ? 'F'
                              : std::memcmp(header, orv::kOpenRequestMagic, 4) == 0 ? 'K'
                                                                                    : '?';
            std::string asked(size, '\0');
            char confirm = 0;
            if (recv(c, asked.data(), size, MSG_WAITALL) != static_cast<ssize_t>(size) ||
                send(c, &orv::kOpenRequestTaken, 1, MSG_NOSIGNAL) != 1 || recv(c, &confirm, 1, 0) != 1)
                continue;
            // Stopped: the connection stays, unanswered.
            if (!answers) continue;
            usleep(200 * 1000);
            if (write(report, &kind, 1) != 1) _exit(7);
            send(c, &orv::kOpenRequestDone, 1, MSG_NOSIGNAL);
            close(c);
        }
    }

    pid_t m_pid = -1;
    int m_report[2] = {-1, -1};
    bool m_ready = false;
    std::string m_requests;
};

class TheRefusalBoxStaysAboveTheHolder : public DesktopProgramTest {};

// Without a window manager the window raised last is on top: the program that holds the file
// has to have brought its window forward before the box saying so shows, or its window
// covers the box. A holder that is stopped holds the box up for a moment only.
TEST_F(TheRefusalBoxStaysAboveTheHolder, TheHolderCameForwardBeforeTheBoxShows) {
    m_app->EnableDesktopIntegration();
    ASSERT_TRUE(Start());
    for (const bool answers : {true, false}) {
        SCOPED_TRACE(answers ? "the holder answers" : "the holder is stopped");
        const std::string file = SampleCopy(answers ? "held.smp" : "stopped.smp");
        HeldByAnotherProgram holder(m_runtime, file, answers);
        ASSERT_TRUE(holder.Ready());
        std::vector<std::string> texts;
        bool forwardAtBox = false;
        orv::SetMessageBoxHandler([&](const std::string& text, const std::string&, unsigned) {
            texts.push_back(text);
            forwardAtBox = holder.CameForward();
            return orv::IDOK;
        });
        OpenWithFileOpen(file);
        orv::SetMessageBoxHandler(nullptr);
        m_boxes = std::make_unique<orv::MessageBoxRecorder>();
        EXPECT_EQ(texts, std::vector<std::string>{Replaced(orv::CDocument::kMsgOpenElsewhere, file,
                                                           std::to_string(holder.Pid()))});
        EXPECT_EQ(OpenCount(file), 0);
        if (answers) {
            EXPECT_TRUE(forwardAtBox) << "the box showed before the holder's window came forward";
        }
    }
}

// Without a window manager the keys go only where a program moves them, and the window system
// ignores a move stamped before the last one: the holder, asked before the box, only comes
// forward (the box then takes the keys), and is asked for the keys once the box is answered
// and this program has taken them back for its own window.
TEST_F(TheRefusalBoxStaysAboveTheHolder, TheHolderIsAskedForTheKeysOnlyOnceTheBoxIsAnswered) {
    m_app->EnableDesktopIntegration();
    ASSERT_TRUE(Start());
    const std::string file = SampleCopy("held.smp");
    HeldByAnotherProgram holder(m_runtime, file, true);
    ASSERT_TRUE(holder.Ready());
    std::string askedAtBox;
    orv::SetMessageBoxHandler([&](const std::string&, const std::string&, unsigned) {
        askedAtBox = holder.Requests();
        return orv::IDOK;
    });
    OpenWithFileOpen(file);
    orv::SetMessageBoxHandler(nullptr);
    m_boxes = std::make_unique<orv::MessageBoxRecorder>();
    EXPECT_EQ(askedAtBox, "F") << "before the box the holder is to come forward without the keys";
    EXPECT_TRUE(orv_test::PumpUntil([&] { return holder.Requests().size() >= 2; }, 10000));
    EXPECT_EQ(holder.Requests(), "FK") << "once the box is answered the holder is to take the keys";
}

// Save As onto the holder's file from the program's own file dialog: the dialog refuses the
// name and stays open for another one, so once the box is answered the keys go back to that
// dialog, and the holder, asked to come forward before the box, is not asked for the keys
// (it would take them from the dialog the user is to type in).
TEST_F(TheRefusalBoxStaysAboveTheHolder, ARefusalInTheSaveAsDialogLeavesTheKeysWithTheDialog) {
    m_app->EnableDesktopIntegration();
    ASSERT_TRUE(Start());
    const std::string file = SampleCopy("held.smp");
    HeldByAnotherProgram holder(m_runtime, file, true);
    ASSERT_TRUE(holder.Ready());
    OpenWithFileOpen(SampleCopy("mine.smp"));
    // Qt's own questions (a replace question would mean the name was not refused).
    orv_apptest::FileDialogQuestions questions(QMessageBox::No);
    bool stillOpen = false, dialogHasTheKeys = false, askedForTheKeys = false;
    std::string askedBy;
    orv_test::ModalSteps steps({{"", [&](QWidget* dlg) {
                                     auto* files = qobject_cast<QFileDialog*>(dlg);
                                     auto* edit = dlg->findChild<QLineEdit*>("fileNameEdit");
                                     if (files == nullptr || edit == nullptr) return ADD_FAILURE() << "no file dialog";
                                     // The user types the name in its field, which has the keys.
                                     dlg->activateWindow();
                                     EXPECT_TRUE(QTest::qWaitForWindowActive(dlg));
                                     edit->setFocus();
                                     EXPECT_TRUE(orv_test::PumpUntil([edit] { return edit->hasFocus(); }, 5000));
                                     edit->setText(QString::fromStdString(file));
                                     if (files->selectedFiles() != QStringList{QString::fromStdString(file)}) {
                                         ADD_FAILURE() << "the dialog names " << files->selectedFiles().join(' ').toStdString();
                                         return files->reject();
                                     }
                                     QTest::keyClick(edit, Qt::Key_Return);
                                     Pump();
                                     stillOpen = dlg->isVisible();
                                     dialogHasTheKeys = QApplication::activeWindow() == dlg;
                                     // A request for the keys would come within the holder's
                                     // answer time (a fifth of a second) and a little more.
                                     askedForTheKeys = orv_test::PumpUntil(
                                         [&] { return holder.Requests().find('K') != std::string::npos; }, 1500);
                                     askedBy = holder.Requests();
                                     if (dlg->isVisible()) files->reject();
                                 }}});
    Frame()->OnCommand(r::ID_FILE_SAVE_AS);
    Pump();
    EXPECT_EQ(steps.Done(), 1u) << "the file dialog did not come";
    EXPECT_TRUE(questions.texts.empty()) << "the dialog asked: " << questions.texts.front();
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{Replaced(orv::CDocument::kMsgSaveOpenElsewhere, file,
                                                                  std::to_string(holder.Pid()))});
    EXPECT_TRUE(stillOpen) << "the dialog closed on the refused name";
    EXPECT_TRUE(dialogHasTheKeys) << "the dialog does not have the keys once the box is answered";
    EXPECT_FALSE(askedForTheKeys) << "the holder was asked for the keys: " << askedBy;
    EXPECT_EQ(askedBy, "F") << "before the box the holder is to come forward without the keys";
}

// The other side: a program asked to bring a file forward gives its window the keys, unless
// the program that asks shows a box above it next; a file handed over by a later start comes
// with the keys too.
TEST_F(TheRefusalBoxStaysAboveTheHolder, TheProgramAskedTakesTheKeysOnlyWhenNoBoxFollows) {
    std::vector<QWidget*> tookTheKeys;
    orv::SetKeysTaker([&](QWidget* w) { tookTheKeys.push_back(w); });
    struct ResetTaker {
        ~ResetTaker() { orv::SetKeysTaker(nullptr); }
    } reset;
    ASSERT_NO_FATAL_FAILURE(StartListening());
    const std::string file = SampleCopy("mine.smp"), other = SampleCopy("other.smp");
    OpenWithFileOpen(file);
    OpenWithFileOpen(other);
    ASSERT_EQ(ActivePath(), other);
    tookTheKeys.clear();
    const std::string own = orv::OwnOpenRequestSocketPath(m_runtime, QCoreApplication::applicationPid());
    // The senders wait for this program's answer, which its events give.
    const auto ask = [&](const std::function<bool()>& send) {
        std::atomic<int> result{-1};
        std::thread sender([&] { result = send() ? 1 : 0; });
        orv_test::PumpUntil([&] { return result.load() >= 0; }, 15000);
        sender.join();
        return result.load() == 1;
    };

    EXPECT_TRUE(ask([&] { return orv::AskToBringForward(own, file, 10000); }));
    EXPECT_EQ(ActivePath(), file) << "the window of the file did not come forward";
    EXPECT_TRUE(tookTheKeys.empty()) << "the window took the keys from the box that follows";

    OpenWithFileOpen(other);
    EXPECT_TRUE(ask([&] { return orv::SendOpenRequest(own, file, 10000); }));
    Pump();
    EXPECT_EQ(ActivePath(), file);
    EXPECT_EQ(tookTheKeys, std::vector<QWidget*>{Frame()}) << "asked after the box, the window did not take the keys";

    tookTheKeys.clear();
    OpenWithFileOpen(other);
    EXPECT_TRUE(HandsOver("later", file));
    EXPECT_TRUE(orv_test::PumpUntil([&] { return ActivePath() == file; }, 15000));
    EXPECT_EQ(tookTheKeys, std::vector<QWidget*>{Frame()}) << "a later start's file came without the keys";
    EXPECT_TRUE(m_boxes->Texts().empty());
}

class AHandedOverFileIsNeverLost : public DesktopProgramTest {
protected:
    void StartCatchingHandOns() {
        ASSERT_NO_FATAL_FAILURE(StartListening());
        m_app->SetHandOnProgram([this](const std::string& p) { m_handedOn.push_back(p); });
    }
    std::vector<std::string> m_handedOn;
};

TEST_F(AHandedOverFileIsNeverLost, ARequestDuringTheExitQuestionIsOpenedOrHandedOn) {
    struct Case {
        const char* name;
        int answer;
        bool ends;
    };
    for (const Case c : {Case{"Yes", orv::IDYES, true}, Case{"No", orv::IDNO, true}, Case{"Cancel", orv::IDCANCEL, false}}) {
        SCOPED_TRACE(c.name);
        m_handedOn.clear();
        ASSERT_NO_FATAL_FAILURE(StartCatchingHandOns());
        const std::string edited = SampleCopy(std::string(c.name) + "-edited.smp");
        const std::string handed = SampleCopy(std::string(c.name) + "-handed.smp");
        OpenWithFileOpen(edited);
        Frame()->GetActiveDocument()->SetModifiedFlag(true);

        orv::SetMessageBoxHandler(orv::ShowQtMessageBox);
        ::testing::AssertionResult taken = ::testing::AssertionFailure() << "no box came up";
        orv_test::ModalSteps steps({{"MessageBox", [&](QWidget* w) {
                                         // While "Save changes?" is up, a later start hands a file over.
                                         taken = HandsOver(std::string(c.name) + "second", handed);
                                         Pump();
                                         auto* box = dynamic_cast<orv::CMessageBoxDialog*>(w);
                                         ASSERT_NE(box, nullptr);
                                         QTest::mouseClick(box->Button(c.answer), Qt::LeftButton);
                                     }}});
        Frame()->OnCommand(r::ID_APP_EXIT);
        Pump();
        orv::SetMessageBoxHandler(nullptr);
        m_boxes = std::make_unique<orv::MessageBoxRecorder>();
        EXPECT_EQ(steps.Done(), 1u);
        EXPECT_TRUE(taken);
        if (c.ends) {
            EXPECT_FALSE(Frame()->isVisible());
            EXPECT_EQ(m_handedOn, std::vector<std::string>{handed}) << "the file handed over was lost";
        } else {
            EXPECT_TRUE(orv_test::PumpUntil([&] { return OpenCount(handed) == 1; }, 10000));
            EXPECT_TRUE(m_handedOn.empty());
        }
        NewProgram();
    }
}

TEST_F(AHandedOverFileIsNeverLost, ARequestTakenAsTheProgramEndsIsHandedOnAndLaterOnesAreNotTaken) {
    ASSERT_NO_FATAL_FAILURE(StartCatchingHandOns());
    const std::string handed = SampleCopy("handed.smp");
    // Taken while this program does not get to its events, and the program then ends.
    ASSERT_TRUE(HandsOver("second", handed));
    Frame()->OnCommand(r::ID_APP_EXIT);
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_EQ(m_handedOn, std::vector<std::string>{handed});
    EXPECT_EQ(OpenCount(handed), 0);

    // A program that has begun to quit takes nothing more: a later start opens its file itself.
    const std::string later = SampleCopy("later.smp");
    QProcess* third = StartProgram("third", m_runtime, {QString::fromStdString(later)});
    EXPECT_TRUE(orv_test::PumpUntil([&] { return WentOn("third"); }, 30000));
    EXPECT_EQ(third->state(), QProcess::Running);
    Pump();
    EXPECT_EQ(m_handedOn.size(), 1u);
}

// The hand-on at the end starts the real program for the file, which hands it to the program
// listening (here this one): that program opens the very file, though its name is not UTF-8.
TEST_F(AHandedOverFileIsNeverLost, AFileHandedOnKeepsTheBytesOfItsName) {
    // The fixture's names go through QString: the copy gets its name from the system's call.
    const std::string file = Tmp("handed") + "\xff.smp";
    ASSERT_EQ(std::rename(SampleCopy("handed.smp").c_str(), file.c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(StartListening());
    // The program started for the file finds this one through the test's runtime folder.
    orv_test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    ASSERT_TRUE(orv::StartDetachedProgram(ORV_VESKU1_PROGRAM, file));
    EXPECT_TRUE(orv_test::PumpUntil([&] { return OpenCount(file) == 1; }, 30000))
        << (m_boxes->Texts().empty() ? std::string("nothing opened") : m_boxes->Texts().front());
    EXPECT_TRUE(m_boxes->Texts().empty());
}

class RefusedPathsNameTheFile : public DesktopProgramTest {};

TEST_F(RefusedPathsNameTheFile, EachRouteSaysWhichFileAndWhatIsWrong) {
    ASSERT_TRUE(Start());
    const size_t documents = m_app->GetDocManager().GetOpenDocuments().size();
    const std::string fifo = Tmp("pipe.smp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Tmp("folder.smp").c_str(), 0700), 0);
    struct Case {
        std::string path;
        const char* message;
    };
    const Case cases[] = {
        {Tmp("missing.smp"), orv::CDocument::kMsgNoSuchFile},
        {Tmp("folder.smp"), orv::CDocument::kMsgIsFolder},
        {"/dev/zero", orv::CDocument::kMsgNotRegularFile},
        {fifo, orv::CDocument::kMsgNotRegularFile},
    };
    for (const OpenRoute route : {OpenRoute::HandedOver, OpenRoute::FileOpen}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(Name(route)) + " " + c.path);
            OpenBy(route, c.path);
            EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{Replaced(c.message, c.path)});
            m_boxes->Clear();
            EXPECT_EQ(m_app->GetDocManager().GetOpenDocuments().size(), documents);
        }
    }
}

TEST_F(RefusedPathsNameTheFile, AFileTheUserMayNotReadIsNamedSo) {
    // Root reads every file: the check runs as another user, in a child process that opens
    // the file through the document manager as every route does.
    const std::string folder = Tmp("open");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
    const std::string file = folder + "/secret.smp";
    std::ofstream(file) << "x";
    // Unreadable for another user, and for its owner too (a run that is not root).
    ASSERT_EQ(chmod(file.c_str(), 0000), 0);
    const std::string said = AsAnotherUser([&file] {
        std::string text;
        orv::SetMessageBoxHandler([&text](const std::string& t, const std::string&, unsigned) {
            text = t;
            return orv::IDOK;
        });
        orv::CDocManager manager;
        return manager.OpenDocumentFile(file) != nullptr ? std::string("opened") : text;
    });
    EXPECT_EQ(said, Replaced(orv::CDocument::kMsgNoReadPermission, file));
}

// A file name is bytes, and one that is not valid UTF-8 (written by a program of another
// encoding) still names its file: the command line, the hand-over to the listening program
// and the open keep it as it is, and a refusal names it.
TEST_F(RefusedPathsNameTheFile, ANameThatIsNotUtf8OpensFromTheCommandLine) {
    // The fixture's names go through QString: the copy gets its name from the system's call.
    const std::string file = Tmp("bad") + "\xff.smp";
    ASSERT_EQ(std::rename(SampleCopy("bad.smp").c_str(), file.c_str()), 0);
    m_programs.push_back(StartWithArgumentBytes(
        orv_test::SecondStartEnvironment(m_runtime, Tmp("holder data"), Tmp("holder config"), Tmp("holder home")),
        file));
    const QProcess* holder = m_programs.back().get();
    ASSERT_TRUE(SomeoneListens());
    // The real program holds the file: it opened that file, and no other. Who holds it is
    // looked at without taking the hold, which would turn that program away from its own
    // file were it taking it just then.
    m_app->EnableDesktopIntegration();
    ASSERT_TRUE(Start());
    const auto holderPid = static_cast<int32_t>(holder->processId());
    EXPECT_TRUE(orv_test::PumpUntil([&] { return HolderOf(file) == holderPid; }, 30000))
        << "the program started with the file does not have it open";
    // And this program's File/Open of it is refused, naming the file and that program.
    OpenWithFileOpen(file);
    EXPECT_EQ(m_boxes->Texts(), std::vector<std::string>{Replaced(orv::CDocument::kMsgOpenElsewhere, file,
                                                                  std::to_string(holder->processId()))});
    EXPECT_EQ(OpenCount(file), 0);
}

TEST_F(RefusedPathsNameTheFile, ANameThatIsNotUtf8IsHandedOverAsItIs) {
    // The fixture's names go through QString: the copy gets its name from the system's call.
    const std::string file = Tmp("bad") + "\xff.smp";
    ASSERT_EQ(std::rename(SampleCopy("bad.smp").c_str(), file.c_str()), 0);
    ASSERT_NO_FATAL_FAILURE(StartListening());
    m_programs.push_back(StartWithArgumentBytes(
        orv_test::SecondStartEnvironment(m_runtime, Tmp("later data"), Tmp("later config"), Tmp("later home")), file));
    QProcess* later = m_programs.back().get();
    // The later start hands its file to this program and ends; this program opens that file.
    ASSERT_TRUE(later->waitForFinished(30000));
    EXPECT_EQ(later->exitCode(), 0) << later->readAllStandardError().toStdString();
    EXPECT_FALSE(WentOn("later"));
    EXPECT_TRUE(orv_test::PumpUntil([&] { return OpenCount(file) == 1; }, 15000))
        << (m_boxes->Texts().empty() ? std::string("nothing opened") : m_boxes->Texts().front());
    EXPECT_TRUE(m_boxes->Texts().empty());
}

// A runtime folder where the programs cannot meet: the program goes on, but says once which
// folder it is and what cannot work there. One that can be used says nothing.
TEST_F(RefusedPathsNameTheFile, ARuntimeFolderTheProgramsCannotMeetInIsNamedOnce) {
    // A runtime folder passed over leaves the program the private temporary folder: the
    // test's own.
    orv_test::ScopedEnv tmp("TMP", QByteArray::fromStdString(PrivateFolder("tmp")));
    struct Case {
        const char* name;
        std::string folder;
        const char* reason;  // nullptr: nothing is said
        bool holds;
    };
    std::vector<Case> cases = {
        {"usable", PrivateFolder("fine"), nullptr, false},
        {"open to others", PrivateFolder("open"), "is open to other users", true},
        {"path too long for a socket", PrivateFolder(std::string(100, 'd')), "has a path too long for a socket", false},
    };
    ASSERT_EQ(chmod(Tmp("open").c_str(), 0755), 0);
    if (getuid() == 0) {
        cases.push_back({"another user's", PrivateFolder("other"), "belongs to another user", true});
        ASSERT_EQ(chown(Tmp("other").c_str(), 65534, 65534), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orv_test::ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray::fromStdString(c.folder));
        NewProgram();
        m_app->EnableDesktopIntegration();
        ASSERT_TRUE(Start());
        std::vector<std::string> said;
        if (c.reason != nullptr) {
            std::string text = c.holds ? orv::CVesku1App::kMsgRuntimeFolderNoHolds
                                       : orv::CVesku1App::kMsgRuntimeFolderNoHandOver;
            text.replace(text.find("%2"), 2, c.reason);
            said.push_back(Replaced(text, c.folder));
        }
        EXPECT_EQ(m_boxes->Texts(), said);
        m_boxes->Clear();
        // Said once: opening a file says nothing more.
        OpenWithFileOpen(SampleCopy(std::string(c.name) + ".smp"));
        EXPECT_TRUE(m_boxes->Texts().empty());
    }
}

// Qt looks into the runtime folder as the program starts, and makes one of its own
// ("runtime-<user>" in $TMPDIR, or $XDG_RUNTIME_DIR itself when missing) where it cannot take
// $XDG_RUNTIME_DIR: the program shows it its private temporary folder instead, so nothing is
// written elsewhere, and meets the other programs there as before.
TEST_F(RefusedPathsNameTheFile, QtMakesNoRuntimeFolderOfItsOwn) {
    const std::string tmp = PrivateFolder("tmp"), tmpdir = PrivateFolder("tmpdir");
    const std::string privateFolder = tmp + "/vesku1-" + std::to_string(geteuid());
    const std::string open = PrivateFolder("open"), missing = Tmp("missing");
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    struct Case {
        const char* name;
        const char* runtime;  // nullptr: not set
    };
    for (const Case c : {Case{"open to others", open.c_str()}, Case{"missing", missing.c_str()}, Case{"not set", nullptr}}) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = orv_test::SecondStartEnvironment(c.runtime != nullptr ? c.runtime : "", Tmp("data"),
                                                                   Tmp("config"), Tmp("home"));
        if (c.runtime == nullptr) env.remove("XDG_RUNTIME_DIR");
        env.insert("TMP", QString::fromStdString(tmp));
        env.insert("TMPDIR", QString::fromStdString(tmpdir));
        auto* p = new QProcess();
        m_programs.emplace_back(p);
        p->setProcessEnvironment(env);
        p->start(ORV_VESKU1_PROGRAM, {});
        ASSERT_TRUE(p->waitForStarted(10000));
        // It listens on its own socket in its private temporary folder: the application
        // object has long been made.
        const std::string own = orv::OwnOpenRequestSocketPath(privateFolder, p->processId());
        EXPECT_TRUE(orv_test::PumpUntil([&] { return orv::IsPrivateSocket(own); }, 30000))
            << "the program does not meet the others in its private temporary folder";
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::directory_iterator(tmpdir)) made.push_back(entry.path().string());
        EXPECT_TRUE(made.empty()) << made.front();
        struct stat st {};
        EXPECT_NE(lstat(missing.c_str(), &st), 0) << "the missing runtime folder was made";
        End(p);
    }
}

TEST_F(RefusedPathsNameTheFile, ARuntimeFolderTheUserMayNotWriteIsNamedSo) {
    // Root writes in every folder: the check runs as another user, in a child process, with
    // a runtime folder of that user's that it may not write in.
    const bool root = getuid() == 0;
    const uid_t user = root ? 65534 : getuid();
    ASSERT_EQ(chmod(m_dir.path().toLocal8Bit().constData(), 0755), 0);
    const std::string folder = Tmp("readonly");
    ASSERT_EQ(mkdir(folder.c_str(), 0500), 0);
    if (root) ASSERT_EQ(chown(folder.c_str(), user, user), 0);
    orv_test::ScopedEnv runtime("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder));
    const std::string said = AsAnotherUser([] {
        const std::string used = orv::OpenRequestFolder();
        const bool holds = orv::SetDocumentLockFolder(orv::DocumentLockFolderIn(used));
        const orv::RuntimeFolderProblem problem = orv::FindRuntimeFolderProblem(used, holds, true);
        return problem.folder + "|" + problem.reason + "|" + (problem.holds ? "holds" : "");
    });
    EXPECT_EQ(said, folder + "|is not writable|holds");
}

}  // namespace
