#include "app/vesku1app.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "app/childfrm.h"
#include "app/desktopintegration.h"
#include "app/serialgraph.h"
#include "app/launchers.h"
#include "app/mainfrm.h"
#include "app/markersetview.h"
#include "app/simulframe.h"
#include "app/simulview.h"
#include "app/vesku1view.h"
#include "framework/core/docfilelock.h"
#include "framework/core/msgbox.h"
#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/multidoctemplate.h"
#include "library/interface/vesku_dll.h"
#include "res/appres.h"
#include "res/resource.h"
#include "sample/vesku1doc.h"
#include "simul/markersetdoc.h"
#include "simul/simuldoc.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(res::HID_BASE_RESOURCE + res::IDD_ABOUTBOX, "About box");
}  // namespace

std::string g_strStartupDir;
std::string g_strProgramDir;
int32_t g_nPlatformId = 0;
std::string g_szModelWndClass;
std::atomic<int32_t> g_nSerialRunState{0};

BEGIN_COMMAND_MAP(CVesku1App, CWinApp)
    ON_COMMAND(res::ID_FILE_NEW, OnNewSample)
    ON_COMMAND(res::ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(res::ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(res::ID_FILE_PRINT_SETUP, OnFilePrintSetup)
    ON_UPDATE_COMMAND_UI(res::ID_SERIAL_ANALYSIS, OnUpdateSerialAnalysis)
    ON_COMMAND(res::ID_SERIAL_NEW_SIMULATION, OnNewSimulation)
    ON_COMMAND(res::ID_SERIAL_ANALYSIS, OnSerialAnalysis)
END_COMMAND_MAP()

CVesku1App::CVesku1App() = default;
CVesku1App::~CVesku1App() {
    for (std::thread& t : m_bringForward)
        if (t.joinable()) t.join();
    if (m_pOpenRequests) {
        // The program's holds on files and its listening go with it.
        SetFileHeldElsewhereHandler(nullptr);
        SetDocumentLockFolder(std::string());
        m_pOpenRequests.reset();
    }
}

CVesku1App* GetVesku1App() { return dynamic_cast<CVesku1App*>(AfxGetApp()); }

CMainFrame* CVesku1App::CreateMainFrame() { return new CMainFrame(); }

CMainFrame* CVesku1App::GetMainFrame() const { return dynamic_cast<CMainFrame*>(m_pMainWnd); }

bool UseRawCommandLine(const std::vector<std::string>& args, const std::string& parsedFileName) {
    for (const std::string& a : args)
        if (IsCommandLineSwitch(a) || (!a.empty() && a[0] == '-')) return false;
    return RawCommandLine(args) != parsedFileName;
}

CCommandLineInfo CVesku1App::ShellCommandOfArguments() {
    CCommandLineInfo info;
    ParseCommandLine(m_args, info);
    // A line of words without switches is one path, blanks and all.
    if (UseRawCommandLine(m_args, info.m_strFileName)) {
        info.m_strFileName = RawCommandLine(m_args);
        info.m_nShellCommand = CCommandLineInfo::FileOpen;
    }
    return info;
}

bool CVesku1App::HandOverToRunningProgram(const CCommandLineInfo& info, bool* nobodyListening) {
    if (nobodyListening != nullptr) *nobodyListening = false;
    if (info.m_nShellCommand != CCommandLineInfo::FileOpen || info.m_strFileName.empty()) return false;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(info.m_strFileName, ec);
    if (ec) return false;
    return SendOpenRequest(OpenRequestSocketPath(OpenRequestFolder()), absolute.lexically_normal().string(), 3000,
                           nobodyListening);
}

void CVesku1App::RegisterWithDesktop() {
    const std::string program = QCoreApplication::instance() != nullptr
                                    ? QCoreApplication::applicationFilePath().toStdString()
                                    : std::string();
    RegisterDesktopFileTypes(FileTypesOfTemplates(GetDocManager()), program, UserDataFolder());
}

void CVesku1App::ConnectToDesktop() {
    // Every program of the user knows which document files the others have open.
    const std::string folder = OpenRequestFolder();
    const bool holds = SetDocumentLockFolder(DocumentLockFolderIn(folder));
    SetFileHeldElsewhereHandler(
        [this](int32_t pid, const std::string& path, HeldElsewhereNotice when) { BringForward(pid, path, when); });
    m_pOpenRequests = std::make_unique<COpenRequestServer>(
        COpenRequestServer::OpenHandler([this](const std::string& path, bool keys) { OnOpenRequest(path, keys); }));
    // The program that listens on the shared socket takes the files of later starts (and a
    // program that does not takes that socket over once the one listening has gone); every
    // program listens on its own socket too, where another one asks it to bring forward a
    // file it has open: at once, when nothing is in the way.
    m_pOpenRequests->Listen(OpenRequestSocketPath(folder));
    const bool own = m_pOpenRequests->ListenOwn(
        OwnOpenRequestSocketPath(folder, static_cast<int64_t>(QCoreApplication::applicationPid())),
        [this] { return CanOpenRequestNow(); });
    m_runtimeFolderMessage = RuntimeFolderMessage(folder, holds, own);
}

std::string CVesku1App::RuntimeFolderMessage(const std::string& folder, bool holdsWork, bool listeningWorks) const {
    const RuntimeFolderProblem problem = FindRuntimeFolderProblem(folder, holdsWork, listeningWorks);
    if (problem.folder.empty()) return std::string();
    std::string text = problem.holds ? kMsgRuntimeFolderNoHolds : kMsgRuntimeFolderNoHandOver;
    text.replace(text.find("%1"), 2, problem.folder);
    text.replace(text.find("%2"), 2, problem.reason);
    return text;
}

bool CVesku1App::IsListeningForOpenRequests() const { return m_pOpenRequests && m_pOpenRequests->IsListening(); }

bool CVesku1App::CanOpenRequestNow() const {
    // A modal window (a question, a file dialog, a run's dialog) or an open menu finishes
    // first: a document made active under a menu would take the menu's next command.
    return m_pMainWnd != nullptr && QApplication::activeModalWidget() == nullptr &&
           QApplication::activePopupWidget() == nullptr;
}

void CVesku1App::OnOpenRequest(const std::string& path, bool takeTheKeys) {
    m_waitingOpens.push_back({path, takeTheKeys});
    OpenWaitingRequests();
}

void CVesku1App::OpenWaitingRequests() {
    while (!m_waitingOpens.empty() && CanOpenRequestNow()) {
        // Taken off before it is opened: a box the open shows lets the next request in.
        const WaitingOpen request = m_waitingOpens.front();
        m_waitingOpens.pop_front();
        // A file refused (open in another program, which comes forward instead) leaves this
        // program where it is.
        if (OpenDocumentFile(request.path) == nullptr) continue;
        if (CMDIFrameWnd* main = m_pMainWnd) {
            if (main->isMinimized()) main->showMaximized();
            if (request.takeTheKeys) {
                TakeTheKeys(main);
            } else {
                main->raise();
                main->activateWindow();
            }
        }
    }
    if (m_waitingOpens.empty()) return;
    if (!m_openRetry) {
        m_openRetry = std::make_unique<QTimer>();
        m_openRetry->setSingleShot(true);
        m_openRetry->setInterval(200);
        QObject::connect(m_openRetry.get(), &QTimer::timeout, [this] { OpenWaitingRequests(); });
    }
    if (!m_openRetry->isActive()) m_openRetry->start();
}

void CVesku1App::HandOnOpenRequests() {
    if (m_openRetry) m_openRetry->stop();
    std::vector<std::string> files;
    for (const WaitingOpen& request : m_waitingOpens) files.push_back(request.path);
    m_waitingOpens.clear();
    if (m_pOpenRequests) {
        const std::vector<std::string> queued = m_pOpenRequests->Stop();
        files.insert(files.end(), queued.begin(), queued.end());
    }
    if (m_handOn)
        for (const std::string& path : files) m_handOn(path);
}

void CVesku1App::OnMainWndDestroyed() {
    HandOnOpenRequests();
    CWinApp::OnMainWndDestroyed();
}

int CVesku1App::ExitInstance() {
    HandOnOpenRequests();
    for (std::thread& t : m_bringForward)
        if (t.joinable()) t.join();
    m_bringForward.clear();
    return CWinApp::ExitInstance();
}

void CVesku1App::BringForward(int32_t pid, const std::string& path, HeldElsewhereNotice when) {
    if (pid <= 0) return;
    const std::string socket = OwnOpenRequestSocketPath(OpenRequestFolder(), pid);
    // The other program is asked to open the file it has: it brings that window forward.
    // Before the box the request is waited for, briefly (that program may be stopped): its
    // window is then forward before the box shows, and the box comes above it; a window
    // raised after it would cover the box where no window manager keeps it on top. The
    // program does not raise it later either: a request not handled in time is withdrawn.
    // That window is not made to take the keys then: the box takes them next. After the box this
    // program has taken the keys back for its own window, and that program is asked again,
    // now for the keys too (not waited for: it takes them whenever it gets to it), so that
    // its move of the keys comes last.
    if (when == HeldElsewhereNotice::BeforeTheBox) {
        AskToBringForward(socket, path, kBringForwardWaitMs);
        return;
    }
    // A dialog of this program still open (a save dialog that refused the name and waits for
    // another) comes to the front again instead: the other window, raised before the box,
    // would cover it where no window manager keeps it above.
    if (QWidget* dialog = QApplication::activeModalWidget()) {
        dialog->raise();
        dialog->activateWindow();
        return;
    }
    m_bringForward.emplace_back([socket, path] { SendOpenRequest(socket, path, 3000); });
}

bool CVesku1App::InitInstance() {
    // A start that only asks to open a file hands it to the program already running.
    bool nobodyListened = false;
    if (m_bDesktopIntegration && HandOverToRunningProgram(ShellCommandOfArguments(), &nobodyListened)) {
        m_bHandedOver = true;
        return false;
    }

    // 1. Profile and recent files (OLE and three-dimensional controls have no counterpart).
    SetRegistryKey(kRegistryKey, m_profileFile);
    LoadStdProfileSettings(4);

    // 2. Document types: Sample, Simulation, MarkerSet.
    AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        res::IDR_SAMPLE_TYPE, res::LoadString(res::IDR_SAMPLE_TYPE),
        [] { return std::unique_ptr<CDocument>(new CVesku1Doc()); }, [] { return new CChildFrame1(); },
        [] { return new CVesku1View(); }));
    AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        res::IDR_SIMULATION_TYPE, res::LoadString(res::IDR_SIMULATION_TYPE),
        [] { return std::unique_ptr<CDocument>(new CSimulDoc()); }, [] { return new CSimulFrame(); },
        [] { return new CSimulView(); }));
    AddDocTemplate(std::make_unique<CMultiDocTemplate>(
        res::IDR_MARKERSET_TYPE, res::LoadString(res::IDR_MARKERSET_TYPE),
        [] { return std::unique_ptr<CDocument>(new CMarkerSetDoc()); }, [] { return new CSimulFrame(); },
        [] { return new CMarkerSetView(); }));

    // 3. The image list of every tree pane.
    m_imageList.Create(16, 16, 0, 8, 32);
    for (uint32_t id : res::ImageListIcons()) m_imageList.Add(res::LoadIcon(id));
    // Every window that sets no icon of its own (document windows, dialogs, the help
    // window) shows the program's.
    QApplication::setWindowIcon(res::LoadIcon(res::IDR_MAINFRAME));

    // The model windows the Analysis menu opens.
    RegisterModelWindows();

    // 4. Run flags.
    m_bMaximizing = 0;
    g_bOptimBusy = 0;
    g_bSimulRunning = 0;
    g_nSerialRunState = 0;
    // The computing library's messages show as boxes without a caption of their own.
    SetMessageHandler([](const char* text) { MessageBox(text != nullptr ? text : "", std::string(), MB_OK); });

    // 5. The main frame.
    CMainFrame* frame = CreateMainFrame();
    if (!frame->LoadFrame()) {
        delete frame;
        return false;
    }
    m_pMainWnd = frame;
    // A marker set opens its serial graphs in windows of the main frame.
    InstallSerialGraphWindows();

    // 6. The command line.
    CCommandLineInfo info = ShellCommandOfArguments();

    // The document types registered with the desktop for opening, and the open requests of
    // later starts taken, before the file of the command line is read: a second start of
    // that file meanwhile finds this program (a large file reads for seconds).
    if (m_bDesktopIntegration) {
        ConnectToDesktop();
        // Two starts at once: the other one listens now, and takes the file.
        if (nobodyListened && !IsListeningForOpenRequests() && HandOverToRunningProgram(info)) {
            m_bHandedOver = true;
            return false;
        }
        // The program goes on as it can, but the user knows that its files are not guarded.
        if (!m_runtimeFolderMessage.empty()) MessageBox(m_runtimeFolderMessage, std::string(), MB_OK | MB_ICONEXCLAMATION);
        RegisterWithDesktop();
    }

    // 7. Start-up folder and program folder.
    std::error_code ec;
    g_strStartupDir = std::filesystem::current_path(ec).string();
    const QString programDir = QCoreApplication::instance() != nullptr ? QCoreApplication::applicationDirPath()
                                                                       : QDir::currentPath();
    m_pszHelpFilePath = QDir(programDir).filePath(kHelpFile).toStdString();
    g_strProgramDir = m_pszHelpFilePath.substr(0, m_pszHelpFilePath.rfind('/') + 1);

    // 8. A line of words without switches is one path, blanks and all (taken in step 6).

    // 9. The shell command.
    if (!ProcessShellCommand(info)) return false;

    // 10. Platform id.
    g_nPlatformId = kPlatformId;
    // 11. The desktop: taken before the shell command (above).

    // 12. Maximised main frame and active frame.
    frame->showMaximized();
    if (CMDIChildWnd* child = frame->MDIGetActive())
        child->MDIMaximize();
    frame->update();
    return true;
}

void CVesku1App::WinHelp(uint32_t data, unsigned cmd) {
    if (data == res::HELP_CONTEXT_SAMPLE_FRAME) return;
    if (data == res::HELP_CONTEXT_FINDER) data = res::HELP_CONTEXT_HELP_GEN;
    CWinApp::WinHelp(data, cmd);
}

CDocument* CVesku1App::NewDocumentOfTemplate(int index, const std::function<void(CDocument&)>& prepare) {
    CMultiDocTemplate* tmpl = GetDocTemplate(index);
    if (tmpl == nullptr) return nullptr;
    // The document starts as constructed: no new-document initialisation.
    CDocument* doc = tmpl->NewDocument();
    if (doc == nullptr) return nullptr;
    doc->SetTitle(CDocument::kUntitled);
    if (prepare) prepare(*doc);
    CMDIChildWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
    if (frame == nullptr) {
        tmpl->CloseDocument(doc);
        return nullptr;
    }
    tmpl->InitialUpdateFrame(frame, doc, true);
    return doc;
}

void CVesku1App::OnNewSample() { NewDocumentOfTemplate(0); }

void CVesku1App::OnNewSimulation() {
    CDocument* doc = NewDocumentOfTemplate(1);
    // The first display asks for the pedigree structure; cancelled, it builds no pedigree,
    // and Cancel makes nothing: no empty "Untitled" document stays behind.
    auto* sim = dynamic_cast<CSimulDoc*>(doc);
    if (sim != nullptr && sim->indList.empty() && sim->m_nIndividuals == 0) CloseDocument(doc);
}

void CVesku1App::OnSerialAnalysis() {
    CMainFrame* main = GetMainFrame();
    if (main == nullptr) return;
    auto* sample = dynamic_cast<CVesku1Doc*>(main->GetActiveDocument());
    if (sample == nullptr) return;
    const bool diallelic = std::any_of(sample->traitList.begin(), sample->traitList.end(),
                                       [](const auto& t) { return IsDiallelicMarker(*t); });
    if (!diallelic) {
        MessageBox(kMsgNoDiallelicMarkers, kProgramCaption, MB_OK);
        return;
    }
    // The set knows its source by pointer and full path before its first display, which
    // builds its sample part and its trait and marker lists from it.
    NewDocumentOfTemplate(2, [sample](CDocument& d) {
        auto* set = dynamic_cast<CMarkerSetDoc*>(&d);
        if (set == nullptr) return;
        set->sourceSample = sample;
        set->sourcePath = sample->GetPathName();
    });
}

void CVesku1App::OnUpdateSerialAnalysis(CCmdUI* pCmdUI) {
    CMainFrame* main = GetMainFrame();
    auto* doc = main != nullptr ? dynamic_cast<CVesku1Doc*>(main->GetActiveDocument()) : nullptr;
    if (m_bMaximizing.load() != 0 || g_bSimulRunning.load() != 0 || doc == nullptr || doc->m_nRealColumns == 0 ||
        doc->m_nTextColumns == 0)
        pCmdUI->Enable(false);
}

void CVesku1App::OnAppAbout() {
    CAboutDlg about(m_pMainWnd);
    RunModal(about);
}

// ---------------------------------------------------------------------------------------

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(res::IDD_ABOUTBOX, parent) {}

void CAboutDlg::BuildDialog() {
    SetWindowText("About ORV");
    // The box takes the size of its texts in the dialog's font, so no line is cut
    // whatever font the desktop gives it.
    const QStringList lines = {kAboutLine1, kAboutLine2};
    const QFontMetrics fm(font());
    const int margin = 12, iconSize = 32, gap = 8;
    const int lineHeight = fm.height() + 2;
    int textWidth = 0;
    for (const QString& line : lines) textWidth = std::max(textWidth, fm.horizontalAdvance(line) + 4);
    const int textLeft = margin + iconSize + gap + 4;
    auto* icon = AddStatic(QString(), CRect{margin, margin, margin + iconSize, margin + iconSize});
    icon->setPixmap(res::LoadIcon(res::IDR_MAINFRAME).pixmap(iconSize, iconSize));
    int y = margin;
    for (const QString& line : lines) {
        AddStatic(line, CRect{textLeft, y, textLeft + textWidth, y + lineHeight});
        y += lineHeight + 4;
    }
    const int buttonWidth = std::max(75, fm.horizontalAdvance("OK") + 24);
    const int buttonHeight = std::max(23, fm.height() + 10);
    const int width = textLeft + textWidth + margin;
    const int buttonTop = std::max(y, margin + iconSize) + gap;
    AddButton(IDOK, "OK", CRect{width - margin - buttonWidth, buttonTop, width - margin, buttonTop + buttonHeight}, true);
    SetClientSize(width, buttonTop + buttonHeight + margin);
}

}  // namespace orv
