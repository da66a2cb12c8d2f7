#include "framework/ui/winapp.h"

#include <QApplication>

#include "framework/core/msgbox.h"
#include "framework/core/profile.h"
#include "framework/core/text.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/help.h"
#include "framework/ui/mdichild.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/print.h"
#include "framework/ui/view.h"
#include "framework/ui/services.h"

namespace orv {

namespace {
CWinApp* g_app = nullptr;
constexpr uint32_t kFileNew = 57600, kFilePrintDirect = 57608;
}  // namespace

CWinApp* AfxGetApp() { return g_app; }
CMDIFrameWnd* AfxGetMainWnd() { return g_app != nullptr ? g_app->m_pMainWnd : nullptr; }

BEGIN_COMMAND_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(57665, OnAppExit)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
END_COMMAND_MAP()

CWinApp::CWinApp() {
    g_app = this;
    SetAppCmdTarget(this);
}

CWinApp::~CWinApp() {
    if (g_app == this) {
        g_app = nullptr;
        SetAppCmdTarget(nullptr);
    }
}

int CWinApp::ExitInstance() {
    SaveStdProfileSettings();
    return 0;
}

int CWinApp::Run() {
    m_bRunning = true;
    const int rc = QApplication::exec();
    m_bRunning = false;
    return rc;
}

void CWinApp::OnMainWndDestroyed() {
    // Other top-level windows (the help window, a modeless box) must not keep the
    // program alive once its main window is gone.
    CloseHelpWindow();
    if (m_bRunning) QCoreApplication::exit(0);
}

void CWinApp::SetRegistryKey(const std::string& key, const QString& iniPath) {
    m_pszRegistryKey = key;
    if (!iniPath.isEmpty())
        SetProfile(std::make_unique<QSettingsProfile>(iniPath));
    else
        SetProfile(std::make_unique<QSettingsProfile>());
}

void CWinApp::LoadStdProfileSettings(int maxMru) {
    if (maxMru <= 0) {
        m_pRecentFileList.reset();
        return;
    }
    m_pRecentFileList = std::make_unique<CRecentFileList>(maxMru);
    m_pRecentFileList->ReadList(GetProfile());
}

void CWinApp::SaveStdProfileSettings() {
    if (m_pRecentFileList) {
        // The profile holds text: a path that is not valid UTF-8 would be read back as the
        // name of another file, or of none, so such a path stays in the list of this session
        // only.
        CRecentFileList kept = *m_pRecentFileList;
        for (int i = kept.GetSize() - 1; i >= 0; --i)
            if (!IsValidUtf8(kept[i])) kept.Remove(i);
        kept.WriteList(GetProfile());
    }
    if (auto* qs = dynamic_cast<QSettingsProfile*>(&GetProfile())) qs->Sync();
}

void CWinApp::AddToRecentFileList(const std::string& path) {
    if (m_pRecentFileList) m_pRecentFileList->Add(path);
}

void CWinApp::AddDocTemplate(std::unique_ptr<CMultiDocTemplate> tmpl) { m_docManager.AddDocTemplate(std::move(tmpl)); }

CMultiDocTemplate* CWinApp::GetDocTemplate(int index) const {
    return dynamic_cast<CMultiDocTemplate*>(m_docManager.GetDocTemplate(index));
}

CDocument* CWinApp::OpenDocumentFile(const std::string& path) {
    CDocument* doc = m_docManager.OpenDocumentFile(path);
    if (doc != nullptr) {
        if (!doc->GetPathName().empty()) AddToRecentFileList(doc->GetPathName());
        // An already open document comes to the front.
        auto frames = FramesOfDocument(doc);
        if (!frames.empty()) frames.front()->MDIActivate();
    }
    return doc;
}

void CWinApp::ParseCommandLine(const std::vector<std::string>& args, CCommandLineInfo& info) {
    m_lpCmdLine = RawCommandLine(args);
    orv::ParseCommandLine(args, info);
}

bool CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    switch (info.m_nShellCommand) {
        case CCommandLineInfo::FileNew:
            if (!OnCmdMsg(kFileNew, CN_COMMAND, nullptr, nullptr)) OnFileNew();
            return m_pMainWnd != nullptr;
        case CCommandLineInfo::FileOpen:
            return OpenDocumentFile(info.m_strFileName) != nullptr;
        case CCommandLineInfo::FilePrint:
        case CCommandLineInfo::FilePrintTo: {
            CDocument* doc = OpenDocumentFile(info.m_strFileName);
            if (doc == nullptr) return false;
            if (m_pMainWnd != nullptr) {
                // Both print without asking: /pt names its printer in the command line,
                // which the print handler finds in m_pCmdInfo while it runs.
                m_pCmdInfo = &info;
                m_pMainWnd->OnCommand(kFilePrintDirect);
                m_pCmdInfo = nullptr;
                m_pMainWnd->OnClose();
            }
            return false;  // the program ends after printing
        }
        case CCommandLineInfo::FileDDE: return true;
        case CCommandLineInfo::AppRegister:
        case CCommandLineInfo::AppUnregister: return false;
        case CCommandLineInfo::FileNothing:
        default: return true;
    }
}

void CWinApp::WinHelp(uint32_t data, unsigned cmd) {
    ShowHelp(m_pszHelpFilePath, data, cmd == HELP_FINDER || cmd == HELP_CONTENTS);
}

void CWinApp::OnFileNew() {
    CMultiDocTemplate* t = GetDocTemplate(0);
    if (t == nullptr) return;
    t->OpenDocumentFile(std::string(), true);
}

void CWinApp::OnFileOpen() {
    FileDialogRequest r;
    r.open = true;
    r.filters = m_docManager.GetFilters();
    std::string path = GetFileDialogs().GetFileName(r, m_pMainWnd);
    if (path.empty()) return;
    OpenDocumentFile(path);
}

void CWinApp::OnFilePrintSetup() { GetPrintService().PrintSetup(m_pMainWnd); }

void CWinApp::OnAppExit() {
    if (m_pMainWnd != nullptr) m_pMainWnd->close();
}

void CWinApp::OnOpenRecentFile(uint32_t id) {
    if (!m_pRecentFileList) return;
    int index = static_cast<int>(id - ID_FILE_MRU_FILE1);
    if (index < 0 || index >= m_pRecentFileList->GetSize()) return;
    std::string path = (*m_pRecentFileList)[index];
    if (path.empty()) return;
    // A file that no longer opens leaves the list; one open in another program stays.
    if (OpenDocumentFile(path) == nullptr && !IsDocumentFileHeldElsewhere(path)) m_pRecentFileList->Remove(index);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* ui) {
    // The placeholder item shows only while the list is empty, and greyed.
    ui->Enable(m_pRecentFileList && m_pRecentFileList->GetCount() > 0);
}

}  // namespace orv
