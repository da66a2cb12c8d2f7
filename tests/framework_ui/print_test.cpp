// Printing: the page loop's order, the print dialog's answers and range, direct printing
// (the shell's /p and /pt), preview, Print Setup held for later jobs, pages drawn on
// images, and the Qt form printing a PDF file.
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include "framework/core/msgbox.h"
#include "framework/ui/print.h"
#include "framework/ui/view.h"
#include "framework/ui/winapp.h"
#include "tests/common/qt_app.h"

namespace {

using namespace orv;

// The command ids the view's command map sends to the three printing handlers; the tests route
// them through OnCmdMsg as a menu command would arrive.
constexpr uint32_t kPrint = 57607, kPrintDirect = 57608, kPrintPreview = 57609;

// A view that logs the printing operations and prints "page k" on page k.
class LoggingView : public CView {
    // Lets the command ids above reach OnFilePrint, OnFilePrintDirect and OnFilePrintPreview
    // through OnCmdMsg, by the map that follows the class.
    DECLARE_COMMAND_MAP()
public:
    unsigned pages = 3;     // the last page it sets; 0: none
    unsigned stopAfter = 0;  // ends the job after this page
    std::vector<std::string> log;
    std::vector<int> capsSeen;  // HORZRES, VERTRES, HORZSIZE, VERTSIZE at begin

    // Logs before DoPreparePrinting, whose answer decides whether the job goes on: a cancelled
    // dialog or a missing printer leaves the log at "prepare" alone.
    bool OnPreparePrinting(CPrintInfo* info) override {
        log.push_back("prepare");
        return DoPreparePrinting(info);
    }
    // The caps are read here because a later Print Setup must change them for the next job.
    // SetMaxPage runs only for a nonzero page count, so with 0 no last page is set and the loop
    // prints page 1 only.
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override {
        log.push_back("begin");
        capsSeen = {dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES), dc->GetDeviceCaps(HORZSIZE),
                    dc->GetDeviceCaps(VERTSIZE)};
        if (pages != 0) info->SetMaxPage(pages);
    }
    // Each page draws its own number and the same black rectangle. Clearing m_bContinuePrinting on
    // page stopAfter ends the job there: 5 pages with stopAfter 2 log pages 1 and 2, then "end".
    void OnPrint(CDC* dc, CPrintInfo* info) override {
        log.push_back("page " + std::to_string(info->m_nCurPage));
        LogFont font;
        font.height = 80;
        dc->SelectFont(font);
        dc->TextOut(100, 100, "page " + std::to_string(info->m_nCurPage));
        dc->SelectStockObject(BLACK_BRUSH);
        dc->Rectangle(200, 400, 600, 800);
        if (stopAfter != 0 && info->m_nCurPage == stopAfter) info->m_bContinuePrinting = false;
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { log.push_back("end"); }
};

BEGIN_COMMAND_MAP(LoggingView, CView)
    ON_COMMAND(kPrint, OnFilePrint)
    ON_COMMAND(kPrintDirect, OnFilePrintDirect)
    ON_COMMAND(kPrintPreview, OnFilePrintPreview)
END_COMMAND_MAP()

using Log = std::vector<std::string>;

// Keeps only the TextOut calls of a page's recorded operations, so a page is checked by the text
// it drew and not by its font, brush or rectangle.
std::vector<std::string> Texts(const std::vector<DcOp>& ops) {
    std::vector<std::string> out;
    for (const DcOp& op : ops)
        if (op.name == "TextOut") out.push_back(op.text);
    return out;
}

TEST(FwPrint, PageLoopRunsBeginPagesEndInOrder) {
    orv_test::EnsureQtApp();
    struct Case {
        const char* what;
        unsigned pages, stopAfter, from, to;
        Log log;
    };
    // The page range runs from-to; from 0 means no range is scripted. A range of 2 to 9 on a
    // 2-page view stops at the last page, so only page 2 prints.
    const Case cases[] = {
        {"three pages", 3, 0, 0, 0, {"prepare", "begin", "page 1", "page 2", "page 3", "end"}},
        {"no last page set: page 1 only", 0, 0, 0, 0, {"prepare", "begin", "page 1", "end"}},
        {"the view ends the job", 5, 2, 0, 0, {"prepare", "begin", "page 1", "page 2", "end"}},
        {"the dialog's range", 5, 0, 2, 3, {"prepare", "begin", "page 2", "page 3", "end"}},
        {"a range past the last page", 2, 0, 2, 9, {"prepare", "begin", "page 2", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrintService printer;
        // Cases with no range leave the dialog's answer unscripted; the service still shows one
        // dialog and runs one job for them.
        if (c.from != 0) printer.AnswerPrintDialog(true, c.from, c.to);
        LoggingView view;
        view.pages = c.pages;
        view.stopAfter = c.stopAfter;
        ASSERT_TRUE(view.OnCmdMsg(kPrint, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(view.log, c.log);
        EXPECT_EQ(printer.DialogsShown(), 1);
        ASSERT_EQ(printer.Jobs().size(), 1u);
        const auto& job = printer.Jobs()[0];
        EXPECT_FALSE(job.direct);
        EXPECT_FALSE(job.preview);
        // Each page holds its own drawing only.
        ASSERT_EQ(job.pages.size(), c.log.size() - 3);
        for (size_t k = 0; k < job.pages.size(); ++k)
            EXPECT_EQ(Texts(job.pages[k]), Log{c.log[k + 2]});
    }
}

TEST(FwPrint, CancelledDialogPrintsNothing) {
    orv_test::EnsureQtApp();
    ScriptedPrintService printer;
    printer.AnswerPrintDialog(false);
    LoggingView view;
    view.OnFilePrint();
    EXPECT_EQ(view.log, Log{"prepare"});
    EXPECT_TRUE(printer.Jobs().empty());
}

TEST(FwPrint, DirectAndShellPrintsAskNothing) {
    orv_test::EnsureQtApp();
    CWinApp app;
    struct Case {
        const char* what;
        uint32_t command;
        CCommandLineInfo::ShellCommand shell;  // FileNothing: not from the shell
        std::string printer;
    };
    const Case cases[] = {
        {"print direct", kPrintDirect, CCommandLineInfo::FileNothing, ""},
        {"/p through the print command", kPrint, CCommandLineInfo::FilePrint, ""},
        {"/p through print direct", kPrintDirect, CCommandLineInfo::FilePrint, ""},
        {"/pt names its printer", kPrintDirect, CCommandLineInfo::FilePrintTo, "Laser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrintService printer;
        CCommandLineInfo cmd;
        cmd.m_nShellCommand = c.shell;
        cmd.m_strPrinterName = c.printer;
        // Only shell cases hand the app a command line; FileNothing stands for a menu command.
        app.m_pCmdInfo = c.shell == CCommandLineInfo::FileNothing ? nullptr : &cmd;
        LoggingView view;
        view.pages = 2;
        ASSERT_TRUE(view.OnCmdMsg(c.command, CN_COMMAND, nullptr, nullptr));
        // Cleared at once because cmd is destroyed at the end of this iteration and the app must
        // not keep pointing at it.
        app.m_pCmdInfo = nullptr;
        EXPECT_EQ(printer.DialogsShown(), 0);
        ASSERT_EQ(printer.Jobs().size(), 1u);
        EXPECT_TRUE(printer.Jobs()[0].direct);
        // The printer name is empty unless /pt named one, as "Laser" here.
        EXPECT_EQ(printer.Jobs()[0].printer, c.printer);
        EXPECT_EQ(printer.Jobs()[0].pages.size(), 2u);
    }
}

TEST(FwPrint, DirectPrintWithoutPrinterSaysSoAndPrintsNothing) {
    orv_test::EnsureQtApp();
    MessageBoxRecorder boxes;
    ScriptedPrintService printer;
    printer.SetNoPrinter(true);
    LoggingView view;
    view.OnFilePrintDirect();
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "No printer is installed !");
    EXPECT_EQ(view.log, Log{"prepare"});
    EXPECT_TRUE(printer.Jobs().empty());
}

TEST(FwPrint, PreviewAsksNothingAndPrintsEveryPage) {
    orv_test::EnsureQtApp();
    ScriptedPrintService printer;
    LoggingView view;
    view.OnCmdMsg(kPrintPreview, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(printer.DialogsShown(), 0);
    ASSERT_EQ(printer.Jobs().size(), 1u);
    EXPECT_TRUE(printer.Jobs()[0].preview);
    // The view's default of 3 pages sets the preview's last page, without a dialog being asked.
    EXPECT_EQ(printer.Jobs()[0].maxPage, 3u);
    EXPECT_EQ(printer.Jobs()[0].pages.size(), 3u);
}

TEST(FwPrint, PrintSetupIsKeptForLaterJobs) {
    orv_test::EnsureQtApp();
    CWinApp app;
    ScriptedPrintService printer;
    LoggingView view;
    view.OnFilePrintPreview();
    EXPECT_EQ(view.capsSeen, (std::vector<int>{4960, 7016, 210, 297}));  // A4 at 600 dpi

    // The fields go in the capsSeen order: 3300 by 2550 pixels over 279 by 216 millimetres.
    const ScriptedPage letterLandscape{3300, 2550, 279, 216};
    printer.AnswerSetup(letterLandscape);
    app.OnFilePrintSetup();
    view.OnFilePrintPreview();
    EXPECT_EQ(view.capsSeen, (std::vector<int>{3300, 2550, 279, 216}));
    app.OnFilePrintSetup();  // closed without a change
    view.OnFilePrint();
    EXPECT_EQ(view.capsSeen, (std::vector<int>{3300, 2550, 279, 216}));
    // Each of the two OnFilePrintSetup calls showed the setup dialog, the second closed without
    // changing the page.
    EXPECT_EQ(printer.SetupsShown(), 2);
}

TEST(FwPrint, PagesDrawnOnImagesOfThePage) {
    orv_test::EnsureQtApp();
    ScriptedPrintService printer;
    printer.SetPage({1240, 1754, 210, 297});  // A4 at 150 dpi
    printer.DrawImages(true);
    LoggingView view;
    view.pages = 2;
    view.OnFilePrintPreview();
    // The image reports the page's millimetres back.
    EXPECT_EQ(view.capsSeen, (std::vector<int>{1240, 1754, 210, 297}));
    ASSERT_EQ(printer.Jobs().size(), 1u);
    const auto& images = printer.Jobs()[0].images;
    ASSERT_EQ(images.size(), 2u);
    for (const QImage& page : images) {
        EXPECT_EQ(page.size(), QSize(1240, 1754));
        // (400, 600) lies inside the rectangle from (200, 400) to (600, 800) that OnPrint fills
        // black; (1000, 1500) lies outside all drawing.
        EXPECT_EQ(page.pixelColor(400, 600), QColor(0, 0, 0));
        EXPECT_EQ(page.pixelColor(1000, 1500), QColor(255, 255, 255));
    }
    EXPECT_NE(images[0], images[1]);  // "page 1" and "page 2"
}

TEST(FwPrint, QtFormPrintsAPdfFile) {
    orv_test::EnsureQtApp();
    QTemporaryDir dir;
    const QString path = dir.filePath("pages.pdf");
    QtPrintService service;
    service.Printer().setOutputFormat(QPrinter::PdfFormat);
    service.Printer().setOutputFileName(path);
    service.Printer().setPageSize(QPageSize(QPageSize::A4));
    service.Printer().setPageOrientation(QPageLayout::Portrait);
    LoggingView view;
    CPrintInfo info;
    // Print is called directly, not through OnFilePrint, so OnPreparePrinting never runs and the
    // log has no "prepare".
    service.Print(view, info, nullptr);
    EXPECT_EQ(view.log, (Log{"begin", "page 1", "page 2", "page 3", "end"}));
    // The page's pixels over its millimetres give the printer's resolution.
    ASSERT_EQ(view.capsSeen.size(), 4u);
    const int dpi = service.Printer().resolution();
    // Vertical pixels times 25.4 over the millimetres give dots per inch: 7016 pixels over 297 mm
    // is about 600 dpi.
    EXPECT_NEAR(view.capsSeen[1] * 25.4 / view.capsSeen[3], dpi, dpi * 0.02);
    EXPECT_LE(view.capsSeen[3], 297);
    // The height in millimetres may fall below A4's 297, as with margins taken off, but stays well
    // above a quarter of it lost.
    EXPECT_GT(view.capsSeen[3], 250);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // One page object per printed page; the three following characters cover each way the entry
    // can end, and none matches "/Type /Pages".
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 3);
}

}  // namespace
