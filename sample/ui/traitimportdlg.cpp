/*
 * Runs the options dialog that precedes an import, and defines ImportHelpFile for both import
 * windows. The answers live in m_options, built from the document. The check boxes move to and
 * from it through DoDataExchange, the key list goes through ChooseKey, and OnProcessMarkerErrors
 * keeps the deletion group and the error-log box enabled to match. Without individuals the key
 * list and its label are hidden, and the error log starts disabled.
 */
#include "sample/ui/traitimportdlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>

#include "framework/ui/help.h"
#include "framework/ui/services.h"
#include "framework/ui/winapp.h"
#include "sample/ui/dialogfit.h"
#include "sample/ui/helpfile.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {
// The help contexts this file's windows open (every one has a page of its own).
[[maybe_unused]] const bool kHelpTopics =
    RegisterHelpTopic(CTraitImportOptions::kHelpSampleImport, "import options, new sample") &&
    RegisterHelpTopic(CTraitImportOptions::kHelpTraitImport, "import options, traits");
}  // namespace

// The folder is the application's help file path up to and including its last '/'; with no
// application or no slash, the bare kHelpFile name is returned.
std::string ImportHelpFile() {
    std::string dir;
    if (CWinApp* app = AfxGetApp()) {
        const std::string& path = app->m_pszHelpFilePath;
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) dir = path.substr(0, slash + 1);
    }
    return dir + kHelpFile;
}

BEGIN_COMMAND_MAP(CTraitImportDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_KEY_LIST, OnKeyChanged)
    ON_BN_CLICKED(IDC_PROCESS_MARKER_ERRORS, OnProcessMarkerErrors)
END_COMMAND_MAP()

CTraitImportDlg::CTraitImportDlg(const CVesku1Doc& doc, QWidget* parent)
    : CDialog(IDD, parent), m_options(doc), m_hasIndividuals(!doc.indList.empty()) {
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
}

void CTraitImportDlg::BuildDialog() {
    const CRect size = MapDialogRect({0, 0, 186, 102});
    SetClientSize(size.Width(), size.Height());
    auto at = [this](int x, int y, int cx, int cy) { return MapDialogRect({x, y, x + cx, y + cy}); };
    AddStatic("Relation Key", at(7, 4, 41, 8), IDC_RELATION_LABEL);
    AddCombo(IDC_KEY_LIST, at(52, 4, 127, 12));
    AddCheck(IDC_SAVE_ERROR_LOG, "Save Error Log", at(10, 22, 66, 8));
    AddCheck(IDC_PROCESS_MARKER_ERRORS, "Process Marker Errors", at(85, 22, 88, 8));
    auto* group = new QGroupBox("Processing of Marker Errors");
    AddControl(IDC_MARKER_GROUP, group, at(35, 36, 114, 33));
    // Stacked beneath every sibling, so the frame never covers a control inside its rectangle.
    group->lower();
    AddRadio(IDC_DELETE_FAMILY, "Delete Whole Family", at(43, 45, 102, 10));
    AddRadio(IDC_DELETE_INDIVIDUALS, "Delete Conflicting Individuals", at(43, 58, 103, 8));
    // Import is the default button, so Enter starts the import.
    AddButton(IDOK, "Import", at(26, 80, 50, 14), true);
    AddButton(IDCANCEL, "Cancel", at(93, 80, 50, 14));
    FitDialogToContents(this);
}

bool CTraitImportDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    auto* keys = qobject_cast<QComboBox*>(GetDlgItem(IDC_KEY_LIST));
    if (m_hasIndividuals) {
        for (const std::string& k : m_options.KeyChoices()) keys->addItem(ToQt(k));
    } else {
        SetWindowText(m_options.Caption());
        keys->hide();
        GetDlgItem(IDC_RELATION_LABEL)->hide();
        EnableDlgItem(IDC_SAVE_ERROR_LOG, false);
    }
    // Selects the first key, or nothing for an empty list; ChooseKey(0) takes the first choice in
    // either case.
    keys->setCurrentIndex(keys->count() > 0 ? 0 : -1);
    m_options.ChooseKey(0);
    // With individuals, the caption is taken only after the key has been chosen.
    if (m_hasIndividuals) SetWindowText(m_options.Caption());
    // Sets the enablement of the group and the error log from the boxes' initial state.
    OnProcessMarkerErrors();
    return true;
}

void CTraitImportDlg::DoDataExchange(CDataExchange* pDX) {
    DDX_Check(pDX, IDC_SAVE_ERROR_LOG, m_options.saveErrorLog);
    DDX_Check(pDX, IDC_PROCESS_MARKER_ERRORS, m_options.processMarkerErrors);
    if (pDX->m_bSaveAndValidate) {
        // Any state other than the individuals button checked, both unchecked included, saves as
        // 0, the whole family.
        m_options.deletionChoice = GetCheck(IDC_DELETE_INDIVIDUALS) != 0 ? 1 : 0;
    } else {
        SetCheck(IDC_DELETE_FAMILY, m_options.deletionChoice == 0 ? 1 : 0);
        // A deletion choice other than 0 or 1 leaves both buttons unchecked.
        SetCheck(IDC_DELETE_INDIVIDUALS, m_options.deletionChoice == 1 ? 1 : 0);
    }
}

void CTraitImportDlg::OnKeyChanged() {
    const int index = GetCurSel(IDC_KEY_LIST);
    // No selection (-1) is taken as the first choice.
    m_options.ChooseKey(index < 0 ? 0 : static_cast<size_t>(index));
}

void CTraitImportDlg::OnProcessMarkerErrors() {
    // Reads both check boxes and the deletion button into m_options before the new state is used.
    UpdateData(true);
    const bool on = m_options.processMarkerErrors != 0;
    m_options.SetProcessMarkerErrors(on);
    for (int id : {int(IDC_MARKER_GROUP), int(IDC_DELETE_FAMILY), int(IDC_DELETE_INDIVIDUALS)}) EnableDlgItem(id, on);
    EnableDlgItem(IDC_SAVE_ERROR_LOG, m_options.SaveErrorLogEnabled());
    // Without individuals an unchecked box also clears "Save Error Log", shown at once.
    SetCheck(IDC_SAVE_ERROR_LOG, m_options.saveErrorLog);
}

bool CTraitImportDlg::OnHelpInfo() {
    ShowHelp(ImportHelpFile(), static_cast<uint32_t>(m_options.HelpContext()));
    return true;
}

}  // namespace orv
