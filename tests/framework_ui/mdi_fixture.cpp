/*
 * Fills the command maps declared in the fixture's header, tying command ids to the handlers of
 * the test document, view, application and main frame. g_log is the single record those handlers
 * append to, and the fixture clears it before each test.
 */
#include "tests/framework_ui/mdi_fixture.h"

namespace fwmdi {

std::vector<std::string> g_log;

// Import's update handler sits in the document while its command handler sits in the view, so one
// id is split across two maps.
BEGIN_COMMAND_MAP(TestDoc, orv::CDocument)
    ON_UPDATE_COMMAND_UI(ID_SAMPLE_IMPORT, OnUpdateImport)
    ON_COMMAND(ID_VIEW_STATISTICS, OnStatistics)
END_COMMAND_MAP()

BEGIN_COMMAND_MAP(TestView, orv::CView)
    ON_COMMAND(ID_SAMPLE_IMPORT, OnImport)
    ON_COMMAND(ID_FILE_PRINT, OnPrint)
    ON_COMMAND(ID_FILE_PRINT_DIRECT, OnPrintDirect)
    ON_COMMAND(ID_INTERNAL_PARAMETERS, OnInternal)
    ON_UPDATE_COMMAND_UI(ID_INTERNAL_PARAMETERS, OnUpdateInternal)
END_COMMAND_MAP()

BEGIN_COMMAND_MAP(TestApp, orv::CWinApp)
    ON_COMMAND(ID_FILE_NEW, OnNewSample)
    ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
    ON_COMMAND(ID_APP_ABOUT, OnAbout)
END_COMMAND_MAP()

BEGIN_COMMAND_MAP(TestMainFrame, orv::CMDIFrameWnd)
    ON_COMMAND(ID_HELP_TOPICS, OnHelpTopics)
END_COMMAND_MAP()

}  // namespace fwmdi
