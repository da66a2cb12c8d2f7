// A print to a PDF file (the print dialog's "Print to File") puts the file at its name
// whole: the printer wrote at the name in place, so a full disk left half a PDF where the
// user's file had been, a named pipe at the name froze the program, and a read-only file
// was silently not printed.
#include <gtest/gtest.h>

#include <QApplication>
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

TEST(NoSaveTouchesAnotherFile, PrintToAPdfFile) {
    orv_test::EnsureQtApp();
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
    route.told = [](UserFileCase c, const std::string& path) -> std::vector<std::string> {
        const std::string cannot = "Cannot write the file " + path + " !";
        switch (c) {
            case UserFileCase::kReplacesTheFile: return {};
            case UserFileCase::kReadOnlyFileKept: return {cannot + "\n" + orv_test::ReadOnlyWords(path)};
            case UserFileCase::kPipeRefused: return {cannot + "\n" + orv_test::NotRegularWords(path)};
            case UserFileCase::kFailedWriteKeepsTheFile: return {cannot};
        }
        return {};
    };
    orv_test::CheckUserFileRoute(route);
}

// The preview paints the pages on its own engine, whatever file the printer is set to print
// to: that file is not touched and nothing is said.
TEST(NoSaveTouchesAnotherFile, APreviewWritesNoFile) {
    orv_test::EnsureQtApp();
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

}  // namespace
}  // namespace orv
