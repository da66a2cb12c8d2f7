// A file that a second start hands to the running program ends open in exactly one of the
// two, whatever the running program is doing: a busy one (its user-interface thread held
// up by a long read) takes the request at once and opens the file when it is free, so the
// second start ends at once; a stopped one does not keep the second start waiting, which
// opens the file itself, and the stopped program, continued, never opens it too. And while
// a document file is read the wait cursor shows; it is gone afterwards, on a refusal too,
// and the refusal's box shows the normal pointer.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QProcess>
#include <filesystem>
#include <fstream>

#include "app/desktopintegration.h"
#include "program_pair_fixture.h"
#include "framework/core/archive.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/mdi.h"
#include "framework/ui/messagebox.h"
#include "framework/ui/multidoctemplate.h"
#include "framework/ui/services.h"
#include "res/resource.h"
#include "tests/common/modal_steps.h"
#include "tests/common/test_files.h"

namespace {

using namespace orv_apptest;
namespace r = orv::res;

// The shape of the pointer the program shows over its windows: -1 when nothing overrides
// the windows' own.
int PointerShape() {
    const QCursor* c = QApplication::overrideCursor();
    return c != nullptr ? static_cast<int>(c->shape()) : -1;
}

class OneProgramPerHandedOverFile : public ProgramPairTest {};

TEST_F(OneProgramPerHandedOverFile, TakenAtOnceWhileTheRunningProgramIsBusy) {
    ASSERT_NO_FATAL_FAILURE(StartListening());
    const std::string file = SampleCopy("b.smp");

    // The second start's data folder is its own: it registers the document types there only
    // when it goes on as a program of its own with the file.
    QProcess* second = StartProgram("second", m_runtime, {QString::fromStdString(file)});
    // This program's user-interface thread is busy (as with a long read or import) for far
    // longer than a second start waits for an answer: not one event is processed here until
    // the second start has ended, or for 15 s.
    const bool ended = second->waitForFinished(15000);
    const bool secondWentOn = WentOn("second");
    EXPECT_TRUE(ended) << "the second start waited for the busy program";
    EXPECT_FALSE(secondWentOn) << "the second start opened the file itself";
    if (ended) {
        EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    }

    // The file is open in exactly one program: handed over, here once this program is free;
    // opened by the second start, never here.
    const bool handedOver = ended && !secondWentOn;
    if (handedOver) {
        EXPECT_TRUE(orv_test::PumpUntil([&] { return OpenCount(file) > 0; }, 10000));
    } else {
        EXPECT_FALSE(orv_test::PumpUntil([&] { return OpenCount(file) > 0; }, 5000)) << "open in both programs";
    }
    Pump();
    EXPECT_EQ(OpenCount(file), handedOver ? 1 : 0);
    EXPECT_TRUE(m_boxes->Texts().empty());
    End(second);
}

TEST_F(OneProgramPerHandedOverFile, AStoppedProgramNeitherKeepsASecondStartWaitingNorOpensTheFileLater) {
    // The first program: the real one, started without a file, listening.
    QProcess* first = StartProgram("first", m_runtime, {});
    ASSERT_TRUE(SomeoneListens());
    // Stopped only once it has made its sockets: stopped while it makes one, it would keep
    // the folder's listen claim, which the second start waits on too.
    ASSERT_TRUE(SettledWithoutAFile(first));
    ASSERT_TRUE(Stop(first));

    // A second start with a file (this test's program) gives up on the stopped program and
    // opens the file itself.
    const std::string file = SampleCopy("b.smp");
    QElapsedTimer waited;
    waited.start();
    ASSERT_NO_FATAL_FAILURE(StartPastAStoppedProgram(file));
    EXPECT_LT(waited.elapsed(), 20000);
    EXPECT_TRUE(m_boxes->Texts().empty());

    // The first program goes on. It gets to the request the second start gave up on, and then
    // to a later start's, whose file it opens; the given-up file it never opens.
    const std::string later = SampleCopy("c.smp");
    OpenWatch watch({file, later});
    ASSERT_TRUE(watch.Watching());
    ASSERT_TRUE(Continue(first));
    EXPECT_TRUE(HandsOver("third", later));
    EXPECT_TRUE(orv_test::PumpUntil([&] { return watch.Opened(later); }, 10000));
    EXPECT_FALSE(watch.Opened(file)) << "the stopped program, continued, opened the file too";
    End(first);
}

// A document type of the test's own whose reading notes the pointer shown meanwhile.
class PointerNotingDoc : public orv::CDocument {
public:
    static inline std::vector<int> seen;
    void Serialize(orv::CArchive& ar) override {
        seen.push_back(PointerShape());
        std::vector<char> rest(ar.Remaining());
        ar.Read(rest.data(), rest.size());
    }
};

TEST_F(OneProgramPerHandedOverFile, TheWaitCursorShowsWhileADocumentIsRead) {
    // A file that is no sample: refused, with the box shown from inside the read.
    const std::string junk = Tmp("junk.smp");
    std::ofstream(junk) << "not a sample of any kind";
    struct Box {
        std::string text;
        int pointer;
    };
    std::vector<Box> boxes;
    // Boxes recorded with the pointer shown at the time, for the test's length.
    struct Handler {
        explicit Handler(orv::MessageBoxHandler h) : previous(orv::SetMessageBoxHandler(std::move(h))) {}
        ~Handler() { orv::SetMessageBoxHandler(previous); }
        orv::MessageBoxHandler previous;
    } handler([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back({text, PointerShape()});
        return orv::IDOK;
    });
    const std::vector<int> waitOnce{static_cast<int>(Qt::WaitCursor)};
    auto pointersAtBoxes = [&] {
        std::vector<int> shapes;
        for (const Box& b : boxes) {
            EXPECT_EQ(b.text, orv::CDocument::kMsgInvalidFormat);
            shapes.push_back(b.pointer);
        }
        boxes.clear();
        return shapes;
    };

    // The command line.
    ASSERT_EQ(PointerShape(), -1);
    EXPECT_FALSE(Start({junk}));
    EXPECT_EQ(pointersAtBoxes(), waitOnce);
    EXPECT_EQ(PointerShape(), -1);
    NewProgram();
    ASSERT_TRUE(Start());

    // File/Open, the recent files and a file handed over by a later start.
    for (const OpenRoute route : {OpenRoute::FileOpen, OpenRoute::RecentFile, OpenRoute::HandedOver}) {
        SCOPED_TRACE(Name(route));
        OpenBy(route, junk);
        EXPECT_EQ(pointersAtBoxes(), waitOnce);
        EXPECT_EQ(PointerShape(), -1);
    }

    // A file that reads well: the wait cursor while it is read, gone before its window shows.
    m_app->AddDocTemplate(std::make_unique<orv::CMultiDocTemplate>(
        900, "ORV\n\nNoted\nNoted Files(*.wcd)\n.wcd\nORV.Noted\nNoted",
        [] { return std::make_unique<PointerNotingDoc>(); }, [] { return new orv::CMDIChildWnd; },
        [] { return new orv::CView; }));
    const std::string noted = Tmp("a.wcd");
    std::ofstream(noted) << "anything";
    PointerNotingDoc::seen.clear();
    OpenBy(OpenRoute::FileOpen, noted);
    EXPECT_EQ(PointerNotingDoc::seen, waitOnce);
    EXPECT_EQ(OpenCount(noted), 1);
    EXPECT_EQ(PointerShape(), -1);
    EXPECT_TRUE(boxes.empty());

    // The real box of a refusal shows the normal pointer, and afterwards nothing is left over.
    orv::SetMessageBoxHandler(orv::ShowQtMessageBox);
    int pointerOverBox = -2;
    orv_test::ModalSteps steps({{"MessageBox", [&](QWidget* w) {
                                     pointerOverBox = PointerShape();
                                     auto* box = dynamic_cast<orv::CMessageBoxDialog*>(w);
                                     ASSERT_NE(box, nullptr);
                                     QTest::mouseClick(box->Button(orv::IDOK), Qt::LeftButton);
                                 }}});
    OpenBy(OpenRoute::FileOpen, junk);
    EXPECT_EQ(steps.Done(), 1u);
    // The normal pointer: the arrow over the wait cursor, or nothing overriding the box's own.
    EXPECT_TRUE(pointerOverBox == static_cast<int>(Qt::ArrowCursor) || pointerOverBox == -1) << pointerOverBox;
    EXPECT_EQ(PointerShape(), -1);
}

TEST_F(OneProgramPerHandedOverFile, ASecondStartWhoseConfirmationGoesUnansweredLeavesTheFileToTheListener) {
    // A listener that takes the request, reads its confirmation and then stalls (as a program
    // stopped at that moment): the file is that program's to open, so the second start ends
    // without opening it too.
    QLocalServer listener;
    listener.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(listener.listen(QString::fromStdString(Socket())));
    QLocalSocket* peer = nullptr;
    QByteArray heard;
    bool confirmed = false;
    QObject::connect(&listener, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* s = listener.nextPendingConnection()) {
            peer = s;
            QObject::connect(s, &QLocalSocket::readyRead, [&, s] {
                heard += s->readAll();
                if (heard.size() < 8) return;
                const auto size = static_cast<uint32_t>(static_cast<unsigned char>(heard[4])) |
                                  static_cast<uint32_t>(static_cast<unsigned char>(heard[5])) << 8;
                if (static_cast<uint32_t>(heard.size()) == 8 + size) {
                    s->write(&orv::kOpenRequestTaken, 1);
                    s->flush();
                } else if (static_cast<uint32_t>(heard.size()) == 9 + size && heard.back() == orv::kOpenRequestConfirm) {
                    confirmed = true;  // and not a word more
                }
            });
        }
    });
    const std::string file = SampleCopy("b.smp");
    QProcess* second = StartProgram("second", m_runtime, {QString::fromStdString(file)});
    EXPECT_TRUE(orv_test::PumpUntil([&] { return second->state() == QProcess::NotRunning; }, 20000))
        << "the second start went on with the file itself";
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_FALSE(std::filesystem::exists(Tmp("second data"))) << "the second start opened the file itself";
    EXPECT_NE(peer, nullptr);
    End(second);
}

// A file handed over while a menu is open waits until the menu has closed, as under a modal
// window: made the active document under the open menu, it would take the menu's command
// (Save, say) meant for the document the user was working in.
TEST_F(OneProgramPerHandedOverFile, AFileHandedOverWhileAMenuIsOpenWaitsForTheMenu) {
    ASSERT_NO_FATAL_FAILURE(StartListening());
    const std::string working = SampleCopy("working.smp"), handed = SampleCopy("handed.smp");
    OpenBy(OpenRoute::FileOpen, working);
    ASSERT_EQ(OpenCount(working), 1);
    QMenu* menu = Frame()->menuBar()->actions().front()->menu();
    ASSERT_NE(menu, nullptr);
    menu->popup(Frame()->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(orv_test::PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000));

    // A real second start hands the file over while the menu is open.
    ASSERT_TRUE(HandsOver("second", handed));
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QTest::qWait(500);
    EXPECT_EQ(OpenCount(handed), 0) << "opened under the open menu";
    EXPECT_EQ(Frame()->GetActiveDocument()->GetPathName(), working);

    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(orv_test::PumpUntil([] { return QApplication::activePopupWidget() == nullptr; }, 3000));
    EXPECT_TRUE(orv_test::PumpUntil([&] { return OpenCount(handed) == 1; }, 5000));
    EXPECT_EQ(Frame()->GetActiveDocument()->GetPathName(), handed);
}

}  // namespace
