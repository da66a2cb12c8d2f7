// A print to a PDF file (the print dialog's "Print to File") puts the file at its name
// whole: the printer wrote at the name in place, so a full disk left half a PDF where the
// user's file had been, a named pipe at the name froze the program, and a read-only file
// was silently not printed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

#include "framework/core/msgbox.h"
#include "framework/ui/print.h"
#include "framework/ui/services.h"
#include "framework/ui/view.h"
#include "tests/common/qt_app.h"
#include "tests/common/user_file_routes.h"

namespace orv {
namespace {

using orv_test::UserFileCase;

// One page with a line of text.
class OnePageView : public CView {
public:
    void OnBeginPrinting(CDC*, CPrintInfo* info) override { info->SetMaxPage(1); }
    void OnPrint(CDC* dc, CPrintInfo*) override {
        ++printed;
        dc->TextOut(100, 100, "Pedigree 1");
    }
    int printed = 0;
};

// A folder of the test's own with a named pipe in it that has a reader.
class NoSaveTouchesAnotherFile : public ::testing::Test {
protected:
    void SetUp() override {
        orv_test::EnsureQtApp();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        pipe = folder + "/print.pdf";
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
        // A reader, so that an open of the pipe for writing returns rather than waits.
        reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
    }
    void TearDown() override {
        ::close(reader);
        std::filesystem::remove_all(folder);
    }
    // The print dialog (the active modal window) asked to print to the pipe: what it says,
    // and whether it stays open. Qt's own question about replacing the file, if it comes, is
    // answered No.
    void AcceptThePipe(std::vector<std::string>& told, bool& stayedOpen) {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        ASSERT_NE(printers, nullptr);
        for (int i = 0; i < printers->count(); ++i)
            if (printers->itemText(i).contains(QStringLiteral("PDF"))) printers->setCurrentIndex(i);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(name->isEnabled());
        name->setText(ToQt(pipe));
        MessageBoxRecorder boxes;
        QTimer::singleShot(0, [] {
            if (auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) question->reject();
        });
        // Print, as the user presses it.
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QAbstractButton* print = nullptr;
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole) print = b;
        ASSERT_NE(print, nullptr);
        print->click();
        told = boxes.Texts();
        stayedOpen = dialog->isVisible();
        dialog->reject();
    }
    std::vector<std::string> Refusal() const {
        return {"Cannot write the file " + pipe + " !\n" + orv_test::NotRegularWords(pipe)};
    }
    bool NothingInThePipe() const {
        char byte = 0;
        const ssize_t got = ::read(reader, &byte, 1);
        return got == 0 || (got < 0 && errno == EAGAIN);
    }
    std::string folder = "/tmp/orv-user-file-XXXXXX";
    std::string pipe;
    int reader = -1;
};

TEST_F(NoSaveTouchesAnotherFile, PrintToAPdfFile) {
    orv_test::UserFileRoute route;
    route.name = "print to a PDF file";
    route.fileName = "pages.pdf";
    route.write = [](const std::string& path, MessageBoxRecorder&) {
        QtPrintService service;
        service.Printer().setOutputFormat(QPrinter::PdfFormat);
        service.Printer().setOutputFileName(ToQt(path));
        OnePageView view;
        CPrintInfo info;
        service.Print(view, info, nullptr);
        // The printer keeps the name the user chose, for the next job.
        EXPECT_EQ(service.Printer().outputFileName(), ToQt(path));
    };
    route.isWhole = [](const std::string& bytes) {
        return bytes.compare(0, 5, "%PDF-") == 0 && bytes.find("%%EOF", bytes.size() - 8) != std::string::npos;
    };
    route.told = orv_test::CannotWriteTheFileTold;
    orv_test::CheckUserFileRoute(route);
}

// The preview paints the pages on its own engine, whatever file the printer is set to print
// to: that file is not touched and nothing is said.
TEST_F(NoSaveTouchesAnotherFile, APreviewWritesNoFile) {
    std::string folder = "/tmp/orv-user-file-XXXXXX";
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::string path = folder + "/pages.pdf";
    orv_test::user_file_detail::Put(path, "old");
    QtPrintService service;
    service.Printer().setOutputFormat(QPrinter::PdfFormat);
    service.Printer().setOutputFileName(ToQt(path));
    OnePageView view;
    CPrintInfo info;
    info.m_bPreview = true;
    MessageBoxRecorder boxes;
    // The preview window is closed as soon as it runs (its pages are painted when it shows).
    QTimer::singleShot(0, [] {
        if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    service.Print(view, info, nullptr);
    EXPECT_GE(view.printed, 1);
    EXPECT_EQ(orv_test::ReadFile(path), "old");
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(orv_test::user_file_detail::NamesIn(folder), std::set<std::string>{"pages.pdf"});
    std::filesystem::remove_all(folder);
}

// Qt's print dialog opened the "Print to File" name for appending to see whether it may
// be written, and so waited for ever on a named pipe: the program refuses the pipe first,
// and the dialog stays open for another name. The same holds for the dialog of the preview
// window's Print button.
TEST_F(NoSaveTouchesAnotherFile, ThePrintDialogRefusesAPipe) {
    QtPrintService service;
    OnePageView view;
    CPrintInfo info;
    std::vector<std::string> told;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] { AcceptThePipe(told, stayedOpen); });
    EXPECT_FALSE(service.PreparePrinting(info, nullptr));
    EXPECT_EQ(told, Refusal());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(NothingInThePipe());
}

TEST_F(NoSaveTouchesAnotherFile, ThePreviewsPrintButtonRefusesAPipe) {
    QtPrintService service;
    OnePageView view;
    CPrintInfo info;
    info.m_bPreview = true;
    std::vector<std::string> told;
    bool stayedOpen = false;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        QAction* print = nullptr;
        for (QAction* a : preview->findChildren<QAction*>())
            if (a->text() == QStringLiteral("Print")) print = a;
        ASSERT_NE(print, nullptr);
        QTimer::singleShot(0, [&] { AcceptThePipe(told, stayedOpen); });
        print->trigger();
        preview->close();
    });
    service.Print(view, info, nullptr);
    EXPECT_EQ(told, Refusal());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(NothingInThePipe());
}

}  // namespace
}  // namespace orv
