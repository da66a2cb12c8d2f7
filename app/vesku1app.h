// The application object: start-up, the shared image list of the tree panes, the flag of
// a running maximisation, the document types, and the few commands that belong to no
// document (new sample, open, serial analysis of a sample's markers, about box).
#pragma once
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/core/docfilelock.h"
#include "framework/ui/dialog.h"
#include "framework/ui/imagelist.h"
#include "framework/ui/services.h"
#include "framework/ui/winapp.h"
#include "optim/runprotocol.h"

namespace orv {

class CMainFrame;
class COpenRequestServer;

// Application-wide values.
extern std::string g_strStartupDir;   // working folder at start-up (outside-program runs)
extern std::string g_strProgramDir;   // folder of the program and its help file, ending in "/"
extern int32_t g_nPlatformId;         // platform id handed to the outside-program runs
extern std::string g_szModelWndClass; // window class of every model window (set by the main frame)

// Run flags written by worker threads; start-up clears them and the close rules read them.
// The serial runs' token g_bSimulRunning lives beside the maximisation flag in
// framework/core/runflags.h.
extern std::atomic<int32_t> g_nSerialRunState;  // state word of those runs

class CVesku1App : public CWinApp {
    DECLARE_COMMAND_MAP()
public:
    CVesku1App();
    ~CVesku1App() override;

    // The arguments after the program name, as the shell passed them.
    void SetArguments(std::vector<std::string> args) { m_args = std::move(args); }
    // The profile's INI file; empty: the user's own profile file.
    void SetProfileFile(const QString& iniPath) { m_profileFile = iniPath; }
    // The program ties itself to the desktop at start-up (the document types registered in
    // the user's data folder, the open requests of later starts); off for an application
    // object that tests make.
    void EnableDesktopIntegration(bool on = true) { m_bDesktopIntegration = on; }
    // Start-up handed its file to the program already running (and then ended).
    bool HandedOver() const { return m_bHandedOver; }
    // A file that a later start asked to open, or that another program asks this one to bring
    // forward: opened as Sample/Open opens it, once no modal window and no menu is up, and the
    // main window comes to the front; with the keys unless takeTheKeys is false (the program
    // that asked shows a box above it next, which takes them).
    void OnOpenRequest(const std::string& path, bool takeTheKeys = true);
    // What is done with a file handed over but not yet opened when the program quits: the
    // program starts another program for it (without one set, it is dropped).
    void SetHandOnProgram(std::function<void(const std::string& path)> start) { m_handOn = std::move(start); }
    // The main window is gone and the program quits: no request is taken any more, and the
    // files taken but not opened are handed on.
    void OnMainWndDestroyed() override;
    int ExitInstance() override;
    // Whether open requests are listened to (for tests).
    bool IsListeningForOpenRequests() const;

    // Start-up; false ends the program (no main frame, or the shell command failed).
    bool InitInstance() override;
    // Help of the whole program: the sample frame's context is swallowed, the help-finder
    // context goes to the general help command's.
    void WinHelp(uint32_t data, unsigned cmd = HELP_CONTEXT) override;

    void OnNewSample();
    void OnNewSimulation();
    void OnSerialAnalysis();
    void OnUpdateSerialAnalysis(CCmdUI* pCmdUI);
    void OnAppAbout();
    void OnFileOpen() { CWinApp::OnFileOpen(); }

    CMainFrame* GetMainFrame() const;

    CImageList m_imageList;
    // The maximisation flag of the model dialogs' runs (held by the run protocol).
    std::atomic<int32_t>& m_bMaximizing = g_bMaximizing;

    static constexpr const char* kRegistryKey = kProfileOrganisation;
    static constexpr const char* kMsgNoDiallelicMarkers = "There are no dialelic markers in the sample !";
    // Said once at start-up when the programs of the user cannot meet in their runtime
    // folder: %1 the folder, %2 what is wrong with it. The first when the holds on open files
    // cannot work there, the second when only the hand-over of later starts cannot.
    static constexpr const char* kMsgRuntimeFolderNoHolds =
        "The runtime folder %1 %2.\nThe vesku1 programs cannot tell one another there which files they "
        "have open: a second program may open a file this one has open.";
    static constexpr const char* kMsgRuntimeFolderNoHandOver =
        "The runtime folder %1 %2.\nFiles opened later from the desktop or with vesku1 <file> cannot be "
        "handed to this program: each starts a program of its own.";
    // Platform id handed to the outside-program runs: the Windows NT family's, whose
    // command interpreter conventions the generated batch files follow.
    static constexpr int32_t kPlatformId = 2;

protected:
    // The main frame that start-up loads.
    virtual CMainFrame* CreateMainFrame();

private:
    // New document of the template at position index, titled "Untitled", with its frame.
    // prepare (when given) fills the new document before its window is made.
    class CDocument* NewDocumentOfTemplate(int index, const std::function<void(class CDocument&)>& prepare = nullptr);
    // The shell command of the command line (the raw-line rule applied).
    CCommandLineInfo ShellCommandOfArguments();
    // Start-up's part of the desktop: a file to open goes to the program already running
    // when there is one (true: handed over); nobodyListening tells that no program listened
    // at all (as against one that did not answer).
    bool HandOverToRunningProgram(const CCommandLineInfo& info, bool* nobodyListening = nullptr);
    // The holds on open files and the open requests' sockets; then, for a program that goes
    // on, the document types registered with the desktop.
    void ConnectToDesktop();
    void RegisterWithDesktop();
    // Opens the files handed over that wait, as far as nothing is in the way.
    void OpenWaitingRequests();
    bool CanOpenRequestNow() const;
    // Stops taking requests and hands on those taken but not opened.
    void HandOnOpenRequests();
    // Asks the program of that process to bring the window of path forward.
    void BringForward(int32_t pid, const std::string& path, HeldElsewhereNotice when);
    // The message of ConnectToDesktop about the runtime folder; empty when all is well.
    std::string RuntimeFolderMessage(const std::string& folder, bool holdsWork, bool listeningWorks) const;
    std::vector<std::string> m_args;
    QString m_profileFile;
    bool m_bDesktopIntegration = false;
    bool m_bHandedOver = false;
    std::unique_ptr<COpenRequestServer> m_pOpenRequests;
    struct WaitingOpen {
        std::string path;
        bool takeTheKeys = true;
    };
    std::deque<WaitingOpen> m_waitingOpens;  // handed over, waiting for a modal window or menu
    std::unique_ptr<QTimer> m_openRetry;
    std::function<void(const std::string&)> m_handOn;
    std::vector<std::thread> m_bringForward;  // requests to other programs, joined at the end
    std::string m_runtimeFolderMessage;                  // said once start-up goes on
};

CVesku1App* GetVesku1App();

// The about box (dialog 100).
class CAboutDlg : public CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    static constexpr const char* kAboutLine1 = "ORV (vesku1): genetic analysis of pedigree data";
    static constexpr const char* kAboutLine2 = "Segregation, linkage and variance components";

protected:
    void BuildDialog() override;
};

// Raw-command-line rule: the arguments joined are taken as one file name when the parser
// found another name and no argument is a switch or an option. A line of several words
// without switches is then one path with blanks in it; a line with switches keeps what
// the parser made of it.
bool UseRawCommandLine(const std::vector<std::string>& args, const std::string& parsedFileName);

}  // namespace orv
