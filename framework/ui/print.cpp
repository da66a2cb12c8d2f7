#include "framework/ui/print.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "framework/core/atomicfile.h"
#include "framework/core/msgbox.h"
#include "framework/core/regularfile.h"
#include "framework/core/tempdir.h"
#include "framework/core/writefailure.h"
#include "framework/ui/dcqt.h"
#include "framework/ui/services.h"
#include "framework/ui/view.h"

namespace orv {

namespace {
QtPrintService* QtService() {
    static QtPrintService s_service;
    return &s_service;
}
IPrintService* g_service = nullptr;
}  // namespace

IPrintService& GetPrintService() { return g_service != nullptr ? *g_service : *QtService(); }
void SetPrintService(IPrintService* service) { g_service = service; }

void RunPageLoop(CView& view, CPrintInfo& info, CDC& dc, const std::function<void(bool first)>& startPage,
                 const std::function<void()>& endPage) {
    info.m_bContinuePrinting = true;
    view.OnBeginPrinting(&dc, &info);
    const unsigned from = std::max(info.GetFromPage(), info.GetMinPage());
    const unsigned to = std::min(info.GetToPage(), info.GetMaxPage());
    bool first = true;
    for (unsigned page = from; page <= to && info.m_bContinuePrinting; ++page) {
        info.m_nCurPage = page;
        view.OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting) break;
        if (startPage) startPage(first);
        first = false;
        info.m_rectDraw = {0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
        view.OnPrint(&dc, &info);
        if (endPage) endPage();
    }
    view.OnEndPrinting(&dc, &info);
}

// ---------------------------------------------------------------------------------------
// Qt form

namespace {

// What a print to the named file tells the user when it cannot be written.
std::string CannotPrintTo(const std::string& path, int err) {
    return WriteFailureMessage("Cannot write the file " + path + " !", err, path);
}

// The print dialog. Qt's own check of its output file (the "Print to File" name), run when
// Print is pressed, opens the file for appending, which waits for ever on a named pipe: a
// name that holds anything but a regular file or a folder (which Qt refuses itself) is
// refused first, and the dialog stays open for another name. (Should Qt's check ever be
// reached otherwise, the dialog is left as Qt made it.)
class CPrintDialog : public QPrintDialog {
public:
    CPrintDialog(QPrinter* printer, QWidget* parent) : QPrintDialog(printer, parent) {
        auto* buttons = findChild<QDialogButtonBox*>();
        if (buttons == nullptr || !QObject::disconnect(buttons, SIGNAL(accepted()), this, SLOT(_q_checkFields())))
            return;
        QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (RefusesTheOutputFile()) return;
            QMetaObject::invokeMethod(this, "_q_checkFields");
        });
    }

private:
    bool RefusesTheOutputFile() {
        const auto* name = findChild<QLineEdit*>(QStringLiteral("filename"));
        if (name == nullptr || !name->isEnabled() || name->text().isEmpty()) return false;
        const std::string path = FromQt(name->text());
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return false;
        MessageBox(CannotPrintTo(path, ENODEV), std::string(), MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
};

// The preview window's Print button runs the print dialog above (Qt's runs its own), then
// prints the pages through the preview's printer and closes the window, as Qt's does.
void UseOwnPrintDialog(QPrintPreviewDialog& preview, QPrinter& printer) {
    auto* pages = preview.findChild<QPrintPreviewWidget*>();
    if (pages == nullptr) return;
    const QString print = QCoreApplication::translate("QPrintPreviewDialog", "Print");
    for (QAction* action : preview.findChildren<QAction*>()) {
        if (action->text() != print) continue;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, &preview, [&preview, &printer, pages] {
            CPrintDialog dialog(&printer, &preview);
            if (ExecModal(dialog) == QDialog::Accepted) {
                pages->print();
                preview.accept();
            } else {
                pages->updatePreview();
            }
        });
    }
}

}  // namespace

QtPrintService::QtPrintService() = default;
QtPrintService::~QtPrintService() = default;

QPrinter& QtPrintService::Printer() {
    if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}

bool QtPrintService::PreparePrinting(CPrintInfo& info, QWidget* parent) {
    if (info.m_bPreview) return true;
    if (info.m_bDirect) {
        // The printer named on the command line, else the one in use, else the default.
        if (!info.m_strPrinterName.empty()) {
            const QPrinterInfo named = QPrinterInfo::printerInfo(ToQt(info.m_strPrinterName));
            if (named.isNull()) {
                MessageBox(kMsgNoPrinter);
                return false;
            }
            Printer().setPrinterName(named.printerName());
            return true;
        }
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            MessageBox(kMsgNoPrinter);
            return false;
        }
        if (Printer().printerName().isEmpty()) Printer().setPrinterName(QPrinterInfo::defaultPrinterName());
        return true;
    }
    CPrintDialog dialog(&Printer(), parent);
    const unsigned last = info.GetMaxPage() == CPrintInfo::kUnknownPage ? 9999 : info.GetMaxPage();
    dialog.setMinMax(static_cast<int>(info.GetMinPage()), static_cast<int>(last));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    if (dialog.printRange() == QAbstractPrintDialog::PageRange)
        info.SetPageRange(static_cast<unsigned>(dialog.fromPage()), static_cast<unsigned>(dialog.toPage()));
    return true;
}

namespace {

void PaintPages(QPrinter& printer, CView& view, CPrintInfo& info) {
    QPainter painter;
    if (!painter.begin(&printer)) return;
    CQtDC dc(&printer, &painter);
    dc.SetPrinting(true);
    RunPageLoop(view, info, dc, [&printer](bool first) {
        if (!first) printer.newPage();
    });
    painter.end();
}

// Whether a PDF the printer wrote is whole: the PDF writer ends every file it finishes with
// its end-of-file mark, and reports no failed write of its own.
bool IsWholePdf(const std::string& bytes) {
    const size_t mark = bytes.rfind("%%EOF");
    return bytes.compare(0, 5, "%PDF-") == 0 && mark != std::string::npos &&
           bytes.find_first_not_of("\r\n", mark + 5) == std::string::npos;
}

}  // namespace

void QtPrintService::PrintOn(QPrinter& printer, CView& view, CPrintInfo& info) {
    // Printed to a file (the print dialog's PDF file): the printer would write at the chosen
    // name in place, wait on a pipe there and leave half a file where a write fails. The PDF
    // is made in the private temporary folder instead and put at the name whole, as every
    // file at a name of the user's is. (A preview paints on its own engine: no file.)
    const QString target = printer.outputFileName();
    const QPaintEngine* engine = printer.paintEngine();
    if (target.isEmpty() || printer.outputFormat() != QPrinter::PdfFormat || engine == nullptr ||
        engine->type() != QPaintEngine::Pdf) {
        PaintPages(printer, view, info);
        return;
    }
    const std::string path = FromQt(target);
    const std::string folder = GetTempFolder();
    std::string temp = folder + "print-XXXXXX.pdf";
    const int fd = folder.empty() ? -1 : ::mkstemps(temp.data(), 4);
    if (fd < 0) {
        MessageBox(CannotPrintTo(path, 0), std::string(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    ::close(fd);
    printer.setOutputFileName(ToQt(temp));
    PaintPages(printer, view, info);
    printer.setOutputFileName(target);
    std::string bytes;
    int err = ReadRegularFile(temp, bytes);
    ::unlink(temp.c_str());
    // Not begun, or cut short by a full temporary folder: nothing goes to the name.
    if (err == 0 && !IsWholePdf(bytes)) err = EIO;
    if (err == 0) err = WriteUserFile(path, bytes);
    if (err != 0) MessageBox(CannotPrintTo(path, err), std::string(), MB_OK | MB_ICONEXCLAMATION);
}

void QtPrintService::Print(CView& view, CPrintInfo& info, QWidget* parent) {
    if (!info.m_bPreview) {
        PrintOn(Printer(), view, info);
        return;
    }
    // The preview asks for the pages again whenever it redraws; each time is one job.
    QPrintPreviewDialog preview(&Printer(), parent);
    UseOwnPrintDialog(preview, Printer());
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&view, &info](QPrinter* printer) {
        CPrintInfo job = info;
        PrintOn(*printer, view, job);
    });
    ExecModal(preview);
}

void QtPrintService::PrintSetup(QWidget* parent) {
    QPageSetupDialog dialog(&Printer(), parent);
    ExecModal(dialog);
}

// ---------------------------------------------------------------------------------------
// Scripted form

ScriptedPrintService::ScriptedPrintService() : m_previous(g_service) { SetPrintService(this); }
ScriptedPrintService::~ScriptedPrintService() { SetPrintService(m_previous); }

bool ScriptedPrintService::PreparePrinting(CPrintInfo& info, QWidget*) {
    if (info.m_bPreview) return true;
    if (info.m_bDirect) {
        if (m_noPrinter) {
            MessageBox(kMsgNoPrinter);
            return false;
        }
        return true;
    }
    ++m_dialogsShown;
    DialogAnswer answer{true, 0, 0};
    if (!m_dialog.empty()) {
        answer = m_dialog.front();
        m_dialog.pop_front();
    }
    if (!answer.ok) return false;
    if (answer.from != 0) info.SetPageRange(answer.from, answer.to);
    return true;
}

void ScriptedPrintService::Print(CView& view, CPrintInfo& info, QWidget*) {
    ScriptedPrintJob job;
    job.preview = info.m_bPreview;
    job.direct = info.m_bDirect;
    job.printer = info.m_strPrinterName;
    job.page = m_page;
    const int dpiX = static_cast<int>(std::lround(m_page.horzRes * 25.4 / std::max(1, m_page.horzSize)));
    const int dpiY = static_cast<int>(std::lround(m_page.vertRes * 25.4 / std::max(1, m_page.vertSize)));
    if (!m_images) {
        CRecordingDC dc;
        dc.SetDeviceCaps(HORZRES, m_page.horzRes);
        dc.SetDeviceCaps(VERTRES, m_page.vertRes);
        dc.SetDeviceCaps(HORZSIZE, m_page.horzSize);
        dc.SetDeviceCaps(VERTSIZE, m_page.vertSize);
        dc.SetDeviceCaps(LOGPIXELSX, dpiX);
        dc.SetDeviceCaps(LOGPIXELSY, dpiY);
        dc.SetPrinting(true);
        size_t start = 0;
        RunPageLoop(
            view, info, dc, [&](bool) { start = dc.Ops().size(); },
            [&] { job.pages.emplace_back(dc.Ops().begin() + static_cast<long>(start), dc.Ops().end()); });
    } else {
        QImage image(std::max(1, m_page.horzRes), std::max(1, m_page.vertRes), QImage::Format_ARGB32_Premultiplied);
        // Dots per metre that give the page's millimetres back.
        image.setDotsPerMeterX(static_cast<int>(std::lround(m_page.horzRes * 1000.0 / std::max(1, m_page.horzSize))));
        image.setDotsPerMeterY(static_cast<int>(std::lround(m_page.vertRes * 1000.0 / std::max(1, m_page.vertSize))));
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        CQtDC dc(&image, &painter);
        dc.SetPrinting(true);
        RunPageLoop(view, info, dc, {}, [&] {
            job.images.push_back(image.copy());
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(image.rect(), Qt::white);
            painter.restore();
        });
        painter.end();
    }
    job.maxPage = info.GetMaxPage();
    m_jobs.push_back(std::move(job));
}

void ScriptedPrintService::PrintSetup(QWidget*) {
    ++m_setupsShown;
    if (m_setup.empty()) return;
    m_page = m_setup.front();
    m_setup.pop_front();
}

}  // namespace orv
