// Every modal dialog and box of the program gives the keys back when it closes: Qt's own
// dialogs (page set-up, print, print preview, the window list of Window/More Windows) as the
// program's. Without a window manager nobody else hands the keys on: left alone, they go to no
// window, and Ctrl+O or Alt+W do nothing until the user clicks somewhere. What appears takes
// the keys (the column panel of an import), and a box asked by a dialog belongs to that
// dialog and is centred on it, so that it never hides the dialog behind the main window.
//
// Keys are sent to the window that has the keys (QApplication::activeWindow()), as the window
// system sends them. The cases pass offscreen and on an X display without a window manager
// (QT_QPA_PLATFORM=xcb), where the activation really goes through the X server. Printing
// goes into a PDF file of the test's folder only, never to a printer.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

#include "framework/ui/messagebox.h"
#include "framework/ui/print.h"
#include "framework/ui/services.h"
#include "sample/ui/importcolumnsdlg.h"
#include "simul/runset.h"
#include "simul/ui/simulpropdlg.h"
#include "simul/ui/simulrundlg.h"
#include "simul/ui/simulsetdlg.h"
#include "simwindow_fixture.h"
#include "keys_where_they_are.h"
#include "tests/common/modal_steps.h"

namespace {

using namespace orv_simtest;
using orv_apptest::Pump;
namespace r = orv::res;

// The main frame's Window menu.
bool IsTheWindowMenu(QWidget* w) {
    auto* menu = qobject_cast<QMenu*>(w);
    return menu != nullptr && QString(menu->title()).remove(QLatin1Char('&')) == "Window";
}

// A key pressed in a dialog as the user presses it there (it has the keys while it is open).
void PressIn(QWidget* dlg, Qt::Key key) {
    if (!QTest::qWaitForWindowActive(dlg)) ADD_FAILURE() << NameOf(dlg) << " does not get the keys";
    QTest::keyClick(dlg->windowHandle(), key);
}

// The dialog was closed by what the user did; one left open is a failure, and is closed so
// that the test goes on.
void ExpectClosed(QWidget* dlg) {
    if (!dlg->isVisible()) return;
    ADD_FAILURE() << NameOf(dlg) << " stays open";
    static_cast<QDialog*>(dlg)->reject();
}

// Prints into the PDF file it is given, and only there: a job that the print dialog would
// send to any other printer is refused, so no test prints on a printer of the machine.
class PdfOnlyPrintService : public orv::QtPrintService {
public:
    explicit PdfOnlyPrintService(const QString& file) {
        Printer().setOutputFormat(QPrinter::PdfFormat);
        Printer().setOutputFileName(file);
        orv::SetPrintService(this);
    }
    ~PdfOnlyPrintService() override { orv::SetPrintService(nullptr); }
    void Print(orv::CView& view, orv::CPrintInfo& info, QWidget* parent) override {
        if (!info.m_bPreview && Printer().outputFormat() != QPrinter::PdfFormat) {
            ++refused;
            return;
        }
        if (!info.m_bPreview) ++printed;
        QtPrintService::Print(view, info, parent);
    }
    int printed = 0;
    int refused = 0;
};

// The program's real message box for the test's span (the fixture records boxes otherwise).
class RealBoxes {
public:
    RealBoxes() : m_previous(orv::SetMessageBoxHandler(orv::ShowQtMessageBox)) {}
    ~RealBoxes() { orv::SetMessageBoxHandler(m_previous); }

private:
    orv::MessageBoxHandler m_previous;
};

class EveryDialogGivesTheKeysBack : public SimWindowTest {
protected:
    void SetUp() override {
        SimWindowTest::SetUp();
        m_printer = std::make_unique<PdfOnlyPrintService>(m_dir.filePath("printed.pdf"));
    }
    void TearDown() override {
        m_printer.reset();
        SimWindowTest::TearDown();
    }

    // A sample with data in front, the keys in its window.
    QWidget* SampleWithTheKeys() {
        orv::CVesku1View* view = OpenSample([](orv::CVesku1Doc& doc) { smptest::MakeTraitSample(doc); });
        EXPECT_NE(view, nullptr);
        return WithTheKeys(Frame());
    }

    // The keys are back in the main frame, in field.
    void ExpectKeysBack(QWidget* field) {
        EXPECT_EQ(ActiveOnceSettled(Frame()), Frame()) << NameOf(QApplication::activeWindow());
        EXPECT_EQ(QApplication::focusWidget(), field) << NameOf(QApplication::focusWidget());
    }

    // The keys work where they are: Alt+W opens the Window menu, Esc closes it, and Ctrl+O
    // opens the file dialog (closed again with Esc).
    void ExpectTheKeysWork() {
        if (!PressWhereTheKeysAre(Qt::Key_W, Qt::AltModifier)) {
            ADD_FAILURE() << "no window has the keys";
            return;
        }
        orv_test::PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
        QWidget* menu = QApplication::activePopupWidget();
        EXPECT_TRUE(IsTheWindowMenu(menu)) << "Alt+W opened " << NameOf(menu);
        if (menu != nullptr) {
            QTest::keyClick(menu, Qt::Key_Escape);
            Pump();
        }
        // Esc out of a menu leaves the menu bar waiting for a key; the next Esc ends that.
        if (qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr) PressWhereTheKeysAre(Qt::Key_Escape);
        bool fileDialog = false;
        {
            orv_test::ModalSteps open({{"", [&](QWidget* dlg) {
                                            fileDialog = qobject_cast<QFileDialog*>(dlg) != nullptr;
                                            PressIn(dlg, Qt::Key_Escape);
                                        }}});
            if (!PressWhereTheKeysAre(Qt::Key_O, Qt::ControlModifier)) ADD_FAILURE() << "no window has the keys";
            Pump();
        }
        EXPECT_TRUE(fileDialog) << "Ctrl+O opened no file dialog";
    }

    std::unique_ptr<PdfOnlyPrintService> m_printer;
};

// A dialog of Qt's, as the user closes it: Esc, or OK (Enter presses its default button; the
// preview has none and is closed as its window is).
void CloseAsTheUserDoes(QWidget* dlg, bool ok) {
    if (!ok) {
        PressIn(dlg, Qt::Key_Escape);
    } else if (qobject_cast<QPrintPreviewDialog*>(dlg) != nullptr) {
        if (!QTest::qWaitForWindowActive(dlg)) ADD_FAILURE() << "the preview does not get the keys";
        dlg->close();
    } else {
        PressIn(dlg, Qt::Key_Return);
        if (dlg->isVisible()) {
            // No default button has the keys: OK is clicked.
            auto* buttons = dlg->findChild<QDialogButtonBox*>();
            QAbstractButton* okButton = buttons != nullptr ? buttons->button(QDialogButtonBox::Ok) : nullptr;
            if (okButton != nullptr) QTest::mouseClick(okButton, Qt::LeftButton);
        }
    }
    ExpectClosed(dlg);
}

TEST_F(EveryDialogGivesTheKeysBack, PrintSetupPrintAndPreviewClosedWithEscOrOk) {
    struct Case {
        const char* how;
        std::function<void()> ask;
        std::function<bool(QWidget*)> isTheDialog;
        bool ok;
    };
    auto menuCommand = [this](uint32_t id) {
        return [this, id] {
            QAction* item = Frame()->FindCommandAction(id);
            ASSERT_NE(item, nullptr) << id;
            item->trigger();
        };
    };
    auto ctrlP = [] {
        if (!PressWhereTheKeysAre(Qt::Key_P, Qt::ControlModifier)) ADD_FAILURE() << "no window has the keys";
    };
    auto pageSetup = [](QWidget* w) { return qobject_cast<QPageSetupDialog*>(w) != nullptr; };
    auto print = [](QWidget* w) { return qobject_cast<QPrintDialog*>(w) != nullptr; };
    auto preview = [](QWidget* w) { return qobject_cast<QPrintPreviewDialog*>(w) != nullptr; };
    const Case cases[] = {
        {"Print Setup, Esc", menuCommand(r::ID_FILE_PRINT_SETUP), pageSetup, false},
        {"Print Setup, OK", menuCommand(r::ID_FILE_PRINT_SETUP), pageSetup, true},
        {"Print (Ctrl+P), Esc", ctrlP, print, false},
        {"Print (Ctrl+P), OK", ctrlP, print, true},
        {"Print Preview, Esc", menuCommand(r::ID_SAMPLE_PRINT_PREVIEW), preview, false},
        {"Print Preview, closed", menuCommand(r::ID_SAMPLE_PRINT_PREVIEW), preview, true},
    };
    QPointer<QWidget> field = SampleWithTheKeys();
    ASSERT_FALSE(field.isNull());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        bool shown = false;
        {
            orv_test::ModalSteps steps({{"", [&](QWidget* dlg) {
                                             shown = c.isTheDialog(dlg);
                                             if (!shown) ADD_FAILURE() << "opened " << NameOf(dlg);
                                             CloseAsTheUserDoes(dlg, c.ok);
                                         }}});
            c.ask();
            Pump();
            EXPECT_EQ(steps.Done(), 1u);
        }
        EXPECT_TRUE(shown);
        ExpectKeysBack(field);
        ExpectTheKeysWork();
        ExpectKeysBack(field);
    }
    // OK in the print dialog printed the sample, into the file.
    EXPECT_EQ(m_printer->refused, 0);
    EXPECT_EQ(m_printer->printed, 1);
    EXPECT_TRUE(QFile::exists(m_dir.filePath("printed.pdf")));
}

TEST_F(EveryDialogGivesTheKeysBack, MoreWindowsClosedWithEscOrOkOnTheActiveWindow) {
    // Ten windows: the Window menu lists nine and offers the others through More Windows.
    for (int i = 0; i < 10 && Frame()->ChildFrames().size() < 10; ++i) Frame()->OnCommand(r::ID_FILE_NEW);
    Pump();
    ASSERT_GE(Frame()->ChildFrames().size(), 10u);
    QPointer<QWidget> field = WithTheKeys(Frame());
    ASSERT_FALSE(field.isNull());
    QPointer<orv::CMDIChildWnd> active = Frame()->MDIGetActive();
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK on the active window" : "Esc");
        // Alt+W, then M for More Windows.
        bool shown = false;
        {
            orv_test::ModalSteps steps({{"SelectWindow", [&](QWidget* dlg) {
                                             shown = true;
                                             auto* list = dlg->findChild<QListWidget*>("WindowList");
                                             ASSERT_NE(list, nullptr);
                                             EXPECT_EQ(list->currentItem() != nullptr ? list->currentItem()->text() : QString(),
                                                       active->windowTitle());
                                             PressIn(dlg, ok ? Qt::Key_Return : Qt::Key_Escape);
                                             ExpectClosed(dlg);
                                         }}});
            ASSERT_TRUE(PressWhereTheKeysAre(Qt::Key_W, Qt::AltModifier));
            orv_test::PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
            QWidget* menu = QApplication::activePopupWidget();
            ASSERT_TRUE(IsTheWindowMenu(menu)) << NameOf(menu);
            QTest::keyClick(menu, Qt::Key_M);
            Pump();
            EXPECT_EQ(steps.Done(), 1u);
        }
        EXPECT_TRUE(shown);
        EXPECT_EQ(Frame()->MDIGetActive(), active.data());
        ExpectKeysBack(field);
        ExpectTheKeysWork();
        ExpectKeysBack(field);
    }
}

// After Sample/Import with a file chosen the column panel has the keys: Esc there cancels the
// import at once, and the keys stay in the sample window.
TEST_F(EveryDialogGivesTheKeysBack, TheColumnPanelOfAnImportTakesTheKeys) {
    const QString table = m_dir.filePath("table.txt");
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("1\t1\t0\t0\t1\t1.5\n1\t2\t0\t0\t2\t1.7\n1\t3\t1\t2\t1\t1.6\n");
    }
    Frame()->OnCommand(r::ID_FILE_NEW);
    Pump();
    ASSERT_NE(WithTheKeys(Frame()), nullptr);
    auto* doc = dynamic_cast<orv::CVesku1Doc*>(Frame()->GetActiveDocument());
    ASSERT_NE(doc, nullptr);
    {
        orv_test::ModalSteps steps({{"575", [](QWidget* dlg) { PressIn(dlg, Qt::Key_Return); }},
                                    {"", [&](QWidget* dlg) {
                                         auto* files = qobject_cast<QFileDialog*>(dlg);
                                         ASSERT_NE(files, nullptr) << NameOf(dlg);
                                         auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                                         ASSERT_NE(name, nullptr);
                                         name->setText(table);
                                         PressIn(dlg, Qt::Key_Return);
                                         ExpectClosed(dlg);
                                     }}});
        ASSERT_TRUE(PressWhereTheKeysAre(Qt::Key_I, Qt::ControlModifier));
        Pump();
        EXPECT_EQ(steps.Done(), 2u);
    }
    ASSERT_NE(doc->m_pImport, nullptr) << "no import began";
    QPointer<QWidget> panel = dynamic_cast<orv::CImportColumnsDlg*>(doc->m_pImportPanel);
    ASSERT_FALSE(panel.isNull());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(ActiveOnceSettled(Frame()), Frame()) << NameOf(QApplication::activeWindow());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus != nullptr && (focus == panel || panel->isAncestorOf(focus))) << NameOf(focus);

    // The first Esc is the panel's: the import is cancelled and the panel goes.
    ASSERT_TRUE(PressWhereTheKeysAre(Qt::Key_Escape));
    Pump();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(doc->m_pImport, nullptr);
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());
    EXPECT_EQ(ActiveOnceSettled(Frame()), Frame()) << NameOf(QApplication::activeWindow());
    focus = QApplication::focusWidget();
    EXPECT_TRUE(focus != nullptr && focus->window() == Frame()) << NameOf(focus);
    ExpectTheKeysWork();
}

// A box that a dialog asks for (its OK refused what the user typed) belongs to the dialog and
// is centred on it; closed, it gives the keys back to the dialog, to the field it is about.
TEST_F(EveryDialogGivesTheKeysBack, ABoxAskedByADialogStaysWithTheDialog) {
    struct Case {
        const char* how;
        uint32_t command;
        std::string dialog;
        int field;         // the field typed into
        const char* text;  // what is typed
        std::string message;
    };
    const Case cases[] = {
        {"Serial/Trait Model, a spouse correlation that is no number", r::ID_TRAIT_MODEL,
         std::to_string(orv::CSimulPropDlg::IDD), orv::IDC_TM_SPOUSE, "abc", orv::kDdxNumberMessage},
        {"Serial/Run Set, a null step", r::ID_SERIAL_RUN_SET, std::to_string(orv::CSimulSetDlg::IDD),
         orv::CSimulSetDlg::IDC_STEP, "0", orv::kMsgNullStep},
    };
    RealBoxes boxes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CSimulView* view = OpenSimulation([](CSimulDoc& doc) { MakeSimulation(doc, 3); });
        ASSERT_NE(view, nullptr);
        // A run set needs iterations to add and a saved document.
        view->runPanel->SetControlText(orv::CSimulRunDlg::IDC_ITERS_ADDED, "5");
        DocOf(view)->SetPathName(m_dir.filePath("study.sim").toStdString());
        QPointer<QWidget> field = WithTheKeys(Frame());
        ASSERT_FALSE(field.isNull());
        bool boxShown = false;
        bool dialogShown = false;
        {
            orv_test::ModalSteps steps({{c.dialog, [&](QWidget* dlg) {
                dialogShown = true;
                if (!QTest::qWaitForWindowActive(dlg)) ADD_FAILURE() << "the dialog does not get the keys";
                auto* edit = qobject_cast<QLineEdit*>(static_cast<orv::CDialog*>(dlg)->GetDlgItem(c.field));
                ASSERT_NE(edit, nullptr);
                QTest::mouseClick(edit, Qt::LeftButton);
                edit->selectAll();
                QTest::keyClicks(edit, c.text);
                {
                    orv_test::ModalSteps box({{"MessageBox", [&](QWidget* b) {
                        boxShown = true;
                        auto* shown = static_cast<orv::CMessageBoxDialog*>(b);
                        EXPECT_EQ(shown->text().toStdString(), c.message);
                        EXPECT_EQ(b->parentWidget(), dlg) << "owned by " << NameOf(b->parentWidget());
                        EXPECT_TRUE(dlg->isVisible());
                        // A window manager frames and places windows a moment after they show.
                        auto offsetOf = [&] { return b->frameGeometry().center() - dlg->frameGeometry().center(); };
                        orv_test::PumpUntil([&] { return offsetOf().manhattanLength() <= 4; }, 1000);
                        const QPoint offset = offsetOf();
                        EXPECT_LE(offset.manhattanLength(), 4)
                            << "box centred at " << b->frameGeometry().center().x() << ","
                            << b->frameGeometry().center().y() << ", its dialog at "
                            << dlg->frameGeometry().center().x() << "," << dlg->frameGeometry().center().y();
                        PressIn(b, Qt::Key_Return);
                        ExpectClosed(b);
                    }}});
                    PressIn(dlg, Qt::Key_Return);
                    orv_test::PumpUntil([&] { return box.Done() == 1; }, 3000);
                }
                // The dialog stays, with the keys in the field the box was about.
                EXPECT_TRUE(dlg->isVisible());
                EXPECT_EQ(ActiveOnceSettled(dlg), dlg) << NameOf(QApplication::activeWindow());
                EXPECT_EQ(QApplication::focusWidget(), edit) << NameOf(QApplication::focusWidget());
                // Esc there is the dialog's.
                EXPECT_TRUE(PressWhereTheKeysAre(Qt::Key_Escape));
                ExpectClosed(dlg);
            }}});
            Run(view, c.command);
            Pump();
            EXPECT_EQ(steps.Done(), 1u);
        }
        EXPECT_TRUE(dialogShown);
        EXPECT_TRUE(boxShown);
        ExpectKeysBack(field);
        ExpectTheKeysWork();
        // The study is closed unsaved.
        DocOf(view)->SetModifiedFlag(false);
        FrameOf(view)->close();
        Pump();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
