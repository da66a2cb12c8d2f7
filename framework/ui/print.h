// Printing of a view: the print job's description (CPrintInfo), the one page loop every
// job runs (begin, pages, end), and the service behind it, replaceable like the file
// dialogs: the Qt form prints on a QPrinter (print dialog, preview window, the default or
// a named printer); the scripted form prints on recording contexts of given device
// capabilities, or on images, and answers its dialogs from a script.
#pragma once
#include <QImage>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/dc.h"

class QPrinter;
class QWidget;

namespace orv {

class CView;

// The print job as the view's printing operations see it.
struct CPrintInfo {
    static constexpr unsigned kUnknownPage = 0xFFFF;

    bool m_bPreview = false;     // print preview
    bool m_bDirect = false;      // print without the print dialog (57608, the shell's /p, /pt)
    bool m_bContinuePrinting = true;
    unsigned m_nCurPage = 1;     // the page being printed (1-based)
    std::string m_strPrinterName;  // a printer asked for by name (/pt); empty: the current one
    CRect m_rectDraw;            // the page's printable area in device units

    void SetMinPage(unsigned page) { m_nMinPage = page; }
    void SetMaxPage(unsigned page) { m_nMaxPage = page; }
    unsigned GetMinPage() const { return m_nMinPage; }
    unsigned GetMaxPage() const { return m_nMaxPage; }
    // The range the user chose (the whole document unless the print dialog narrowed it).
    void SetPageRange(unsigned from, unsigned to) { m_nFromPage = from, m_nToPage = to; }
    unsigned GetFromPage() const { return m_nFromPage != 0 ? m_nFromPage : m_nMinPage; }
    unsigned GetToPage() const { return m_nToPage != 0 ? m_nToPage : m_nMaxPage; }

private:
    unsigned m_nMinPage = 1;
    unsigned m_nMaxPage = kUnknownPage;
    unsigned m_nFromPage = 0, m_nToPage = 0;
};

// The page loop on one device context: OnBeginPrinting, then for each page from the
// first of the range on OnPrepareDC and OnPrint while the job continues and the page is
// within the range (a job that sets no last page prints page 1 only), then
// OnEndPrinting. startPage runs before each page (first: the first page of the job),
// endPage after it.
void RunPageLoop(CView& view, CPrintInfo& info, CDC& dc, const std::function<void(bool first)>& startPage,
                 const std::function<void()>& endPage = {});

// Where print jobs go.
class IPrintService {
public:
    virtual ~IPrintService() = default;
    // The framework's standard preparation: the print dialog for a plain print (false when
    // cancelled); a direct print takes the printer named in info or the default one without
    // asking (false, after a message, when there is none); a preview asks nothing.
    virtual bool PreparePrinting(CPrintInfo& info, QWidget* parent) = 0;
    // Runs the job through the page loop (a preview shows its window).
    virtual void Print(CView& view, CPrintInfo& info, QWidget* parent) = 0;
    // File/Print Setup: the printer and page the later jobs use.
    virtual void PrintSetup(QWidget* parent) = 0;
};

// The message of a direct print when no printer can be used.
inline constexpr const char* kMsgNoPrinter = "No printer is installed !";

// The Qt form. It keeps one printer for the session, so Print Setup holds for later jobs.
class QtPrintService : public IPrintService {
public:
    QtPrintService();
    ~QtPrintService() override;
    bool PreparePrinting(CPrintInfo& info, QWidget* parent) override;
    void Print(CView& view, CPrintInfo& info, QWidget* parent) override;
    void PrintSetup(QWidget* parent) override;
    QPrinter& Printer();

private:
    // Runs the loop onto a printer (the preview's or the real one).
    static void PrintOn(QPrinter& printer, CView& view, CPrintInfo& info);
    std::unique_ptr<QPrinter> m_printer;
};

// The page a scripted printer offers: pixels and millimetres of its printable area.
struct ScriptedPage {
    int horzRes = 4960, vertRes = 7016;  // A4 at 600 dots per inch
    int horzSize = 210, vertSize = 297;
};

// One job the scripted service ran.
struct ScriptedPrintJob {
    bool preview = false;
    bool direct = false;
    std::string printer;                // the printer named by the job, if any
    ScriptedPage page;                  // the page it printed on
    unsigned maxPage = CPrintInfo::kUnknownPage;  // the last page the view set
    std::vector<std::vector<DcOp>> pages;  // every printed page's operations
    std::vector<QImage> images;            // every printed page, drawn (images mode)
};

// Prints on recording contexts of the current page (or, with DrawImages, on white images
// of that size whose dots per inch give its millimetres). Installs itself for its lifetime.
class ScriptedPrintService : public IPrintService {
public:
    ScriptedPrintService();
    ~ScriptedPrintService() override;

    bool PreparePrinting(CPrintInfo& info, QWidget* parent) override;
    void Print(CView& view, CPrintInfo& info, QWidget* parent) override;
    void PrintSetup(QWidget* parent) override;

    void SetPage(const ScriptedPage& page) { m_page = page; }
    const ScriptedPage& Page() const { return m_page; }
    // The answers of the print dialog (first in, first out; none left: OK with all pages)
    // and of Print Setup (none left: the page stays).
    void AnswerPrintDialog(bool ok, unsigned from = 0, unsigned to = 0) { m_dialog.push_back({ok, from, to}); }
    void AnswerSetup(const ScriptedPage& page) { m_setup.push_back(page); }
    // No printer installed: direct prints are refused with the message.
    void SetNoPrinter(bool none) { m_noPrinter = none; }
    void DrawImages(bool images) { m_images = images; }

    int DialogsShown() const { return m_dialogsShown; }
    int SetupsShown() const { return m_setupsShown; }
    const std::vector<ScriptedPrintJob>& Jobs() const { return m_jobs; }

private:
    struct DialogAnswer {
        bool ok;
        unsigned from, to;
    };
    ScriptedPage m_page;
    std::deque<DialogAnswer> m_dialog;
    std::deque<ScriptedPage> m_setup;
    bool m_noPrinter = false;
    bool m_images = false;
    int m_dialogsShown = 0;
    int m_setupsShown = 0;
    std::vector<ScriptedPrintJob> m_jobs;
    IPrintService* m_previous;
};

IPrintService& GetPrintService();
void SetPrintService(IPrintService* service);  // nullptr restores the Qt form; not owned

}  // namespace orv
