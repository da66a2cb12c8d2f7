// The application object of the class-library stand-in: document templates and the
// document manager, the recent-file list in the profile, the shell command of the
// command line, and help. It is the last command target of every route.
#pragma once
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/cmdline.h"
#include "framework/core/cmdtarget.h"
#include "framework/core/doctemplate.h"
#include "framework/core/msgbox.h"
#include "framework/core/recentfiles.h"
#include "framework/ui/help.h"
#include "framework/ui/multidoctemplate.h"

namespace orv {

class CMDIFrameWnd;

// Help commands of WinHelp.
enum : unsigned { HELP_CONTEXT = 1, HELP_CONTENTS = 3, HELP_FINDER = 0x000B };

class CWinApp : public CCmdTarget {
    DECLARE_COMMAND_MAP()
public:
    CWinApp();
    ~CWinApp() override;

    virtual bool InitInstance() { return true; }
    virtual int ExitInstance();
    // The message loop: runs until the main window is gone (or the program is asked to
    // end) and returns the exit code.
    virtual int Run();
    // The main window is being destroyed: the help window goes with it and the message
    // loop ends.
    virtual void OnMainWndDestroyed();

    // Profile: the INI file of "<key>" / "vesku1" (QSettings); iniPath overrides the file
    // (tests). Installs it as the process-wide profile.
    void SetRegistryKey(const std::string& key, const QString& iniPath = QString());
    // Reads the recent-file list of maxMru entries from the profile.
    void LoadStdProfileSettings(int maxMru = 4);
    void SaveStdProfileSettings();
    CRecentFileList* GetRecentFileList() const { return m_pRecentFileList.get(); }
    virtual void AddToRecentFileList(const std::string& path);

    void AddDocTemplate(std::unique_ptr<CMultiDocTemplate> tmpl);
    CDocManager& GetDocManager() { return m_docManager; }
    CMultiDocTemplate* GetDocTemplate(int index) const;  // registration order

    // Opens a file through the document manager (the recent-file list records it).
    virtual CDocument* OpenDocumentFile(const std::string& path);

    // The command line: the parsed shell command, and the raw line (arguments joined).
    void ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info);
    // New document, open, print (printing runs the view's print-direct command, then the
    // program ends), DDE, register. False ends the program.
    virtual bool ProcessShellCommand(CCommandLineInfo& info);

    // Help: the default shows the context's page (HELP_FINDER / HELP_CONTENTS: contents).
    virtual void WinHelp(uint32_t data, unsigned cmd = HELP_CONTEXT);

    // Handlers that applications put in their maps (the library's own map has Exit and
    // the recent files).
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();
    void OnOpenRecentFile(uint32_t id);
    void OnUpdateRecentFileMenu(CCmdUI* ui);
    void OnHelpIndex() { WinHelp(0, HELP_CONTENTS); }
    // File/Print Setup: the printer and page of the later print jobs.
    void OnFilePrintSetup();

    CMDIFrameWnd* m_pMainWnd = nullptr;  // not owned (a top-level window)
    std::string m_pszAppName = kAppTitle;
    std::string m_pszHelpFilePath = kHelpFile;
    std::string m_lpCmdLine;               // the raw command line
    std::string m_pszRegistryKey;
    // The command line of a shell print (/p, /pt) while its print command runs, else null.
    CCommandLineInfo* m_pCmdInfo = nullptr;

private:
    CDocManager m_docManager;
    bool m_bRunning = false;  // inside Run's message loop
    std::unique_ptr<CRecentFileList> m_pRecentFileList;
};

CWinApp* AfxGetApp();
CMDIFrameWnd* AfxGetMainWnd();

}  // namespace orv
