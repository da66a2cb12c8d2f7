/*
 * Builds the TDT dialog on top of the marker segregation dialog. The constructor ties the FBAT and
 * QTDT runners to the document; OnInitDialog wraps the panel's save hook, rearranges the controls
 * and then starts the TDT logic. OnExternalProgram switches an outside program on or off and
 * refreshes whichever dialog the host marked through g_pPendingTdtDlg. The registered factory
 * wires the host's callbacks so that the host's external-program command marks its dialog as
 * pending and its done callback unmarks it.
 */
#include "models/ui/tdtmodeldlg.h"

#include <QProgressBar>
#include <filesystem>

#include "framework/core/event.h"
#include "framework/core/profile.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "models/segrsaveowner.h"
#include "models/ui/marsegchild.h"
#include "optim/ui/paramtabledlg.h"
#include "results/ui/savetabledlg.h"

namespace orv {

using namespace segr_ids;
using namespace marseg_ids;

// Null when no dialog waits. It is set by a host's m_onExternalProgram and cleared by the switch
// handler, by the host's done callback or by the dialog's destructor.
CTdtModelDlg* g_pPendingTdtDlg = nullptr;

namespace {
// The registration runs during static initialisation; the bool exists only to force the call.
[[maybe_unused]] const bool kHelpTopics = RegisterHelpTopic(CTdtModelDlg::kHelpContext, "TDT window");

// The per-program settings that OnExternalProgram needs. enabled is a reference, so writes through
// it reach the global flag itself.
struct ProgramNames {
    const char* key;
    const char* defaultName;
    std::atomic<int32_t>& enabled;
    void (*set)(const std::string&);
    const char* pickerTitle;
};
// Any value other than kFbat yields the QTDT entry.
ProgramNames NamesOf(ExternalProgram which) {
    if (which == ExternalProgram::kFbat)
        return {"FBAT path", "fbat1.4_win32.exe", g_bFbatEnabled, &SetFbatProgram, kFbatPickerTitle};
    return {"QTDT path", "qtdt.exe", g_bQtdtEnabled, &SetQtdtProgram, kQtdtPickerTitle};
}

// Strips spaces only, not tabs. Empty or all-blank input gives an empty string. Example: "  a b  "
// gives b=2 and last=4, so substr(2, 3) is "a b".
std::string TrimBlanks(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

// Only Run is remapped, so its click starts OnAuto. Every other command falls through to
// CSegrModelDlg's map.
BEGIN_COMMAND_MAP(CTdtModelDlg, CSegrModelDlg)
    ON_BN_CLICKED(kRun, OnAutoCmd)
END_COMMAND_MAP()

CTdtModelDlg::CTdtModelDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent)
    : CTdtModelT<CMarkerSegrDlg>(doc, staging, parent) {
    setObjectName("CTdtModelDlg");
    // The outside programs run from the bridges with the paths the switches found.
    CVesku1Doc* d = &doc;
    // The runners read the program path at each call, so a path chosen later by OnExternalProgram
    // applies to the next run. They hold the document's address, so the document must outlive the
    // dialog.
    m_programs.fbat = [d](const int32_t* codes, const float* trait, double* s, double* p) {
        BridgeRun run;
        run.program = GetFbatProgram();
        RunFbat(*d, codes, trait, s, p, run);
    };
    m_programs.qtdt = [d](const int32_t* codes, const float* trait, double* plain, double* cp) {
        BridgeRun run;
        run.program = GetQtdtProgram();
        RunQtdt(*d, codes, trait, plain, cp, run);
    };
}

CTdtModelDlg::~CTdtModelDlg() {
    // Clears the pointer only when this dialog is the pending one. Without this, the switch
    // handler would call UpdateResults on a destroyed dialog.
    if (g_pPendingTdtDlg == this) g_pPendingTdtDlg = nullptr;
}

// The base init runs first so the panel and the controls exist before the hook is wrapped and the
// layout is changed. InitTdt runs last, on the final layout.
bool CTdtModelDlg::OnInitDialog() {
    CMarkerSegrDlg::OnInitDialog();
    // Auto's saves press the Save in Table dialog's own Save as soon as it opens.
    auto save = Panel() != nullptr ? Panel()->m_saveHook : std::function<bool()>();
    if (Panel() != nullptr)
        Panel()->m_saveHook = [this, save] {
            // With a panel shown, the previous hook decides, and false is returned if there was
            // none. Otherwise Save in Table runs with a segregation owner, and success means OK.
            if (m_bNoPanel == 0) return save ? save() : false;
            CSegrSaveOwner owner(*this, true);
            CSaveTableDlg dlg(Doc(), owner, this);
            return RunModal(dlg) == IDOK;
        };
    Rearrange();
    InitTdt();
    return true;
}

// The listed controls are hidden first. Hidden widgets keep their geometry, so 1274 and
// kAscertainment can still serve as places for 1172 and kGenotypes.
void CTdtModelDlg::Rearrange() {
    for (int id : {1274, 1054, 1173, 1059, 1284, 1061, 1283, 1107, 1108, 1055, 1103, 1174, 1062, 1169, 1079, 1104, 1080,
                   1105, 1106, 1110})
        if (QWidget* w = GetDlgItem(id)) w->hide();
    QWidget* label1274 = GetDlgItem(1274);
    QWidget* list1054 = GetDlgItem(kAscertainment);
    if (QWidget* w = GetDlgItem(1172); w && label1274) {
        SetDlgItemText(1172, "Type of Sampling");
        w->setGeometry(label1274->geometry());
    }
    if (QWidget* w = GetDlgItem(kGenotypes); w && list1054) w->setGeometry(list1054->geometry());
    // The group is found by its object name. Its bottom is pulled up to 4 pixels below the hidden
    // label.
    if (QWidget* group = findChild<QWidget*>("1175"); group && label1274) {
        QRect g = group->geometry();
        g.setBottom(label1274->geometry().bottom() + 4);
        group->setGeometry(g);
    }
    // Trait and marker share one row.
    QWidget* tl = GetDlgItem(kTraitLabel);
    QWidget* t = GetDlgItem(kTrait);
    QWidget* ml = GetDlgItem(kMarkerLabel);
    QWidget* m = GetDlgItem(kMarker);
    if (tl && t && ml && m) {
        // Example: a trait label left of 16 and a marker label right of 420 give mid=218. The
        // trait pair becomes 201 wide, and the marker pair starts at 219 with width 202, which
        // keeps its right edge at 420.
        const int mid = (tl->geometry().left() + ml->geometry().right()) / 2;
        for (QWidget* w : {tl, t}) w->setGeometry(w->geometry().left(), w->geometry().top(), mid - 1 - w->geometry().left(), w->height());
        for (QWidget* w : {ml, m}) {
            const int right = w->geometry().right();
            w->setGeometry(mid + 1, w->geometry().top(), right - mid, w->height());
        }
    }
    // The three buttons in one row under the sampling type, at the right of the group.
    if (label1274) {
        // Only the top depends on the label. The fixed lefts leave 4-pixel gaps: 600+160+4=764 and
        // 764+68+4=836.
        const int top = label1274->geometry().bottom() + 1 + 8;
        const struct {
            int id, left, width;
        } row[] = {{kDefaults, 600, 160}, {kRun, 764, 68}, {kSave, 836, 68}};
        for (const auto& b : row)
            if (QWidget* w = GetDlgItem(b.id)) w->setGeometry(b.left, top, b.width, w->height());
    }
    SetDlgItemText(kDefaults, "Compute for Levels");
    SetDlgItemText(kRun, "Auto");
}

void CTdtModelDlg::ShowPanelWindow(bool show) {
    // The flag is recorded even when there is no panel to toggle.
    m_bPanelShown = show;
    if (Panel() != nullptr) Panel()->setVisible(show);
    RepaintPanel();
}

void CTdtModelDlg::SetAutoProgress(int32_t position, int32_t count) {
    // A negative position removes the bar. The first non-negative call creates it 30 pixels high
    // under the panel frame, at the frame's width, and later calls only update it. Example:
    // position 3 of count 4 fills three quarters.
    if (position < 0) {
        delete m_pProgress;
        m_pProgress = nullptr;
        return;
    }
    if (m_pProgress == nullptr) {
        m_pProgress = new QProgressBar(this);
        m_pProgress->setObjectName(QString::number(kProgressId));
        m_pProgress->setTextVisible(false);
        if (QWidget* frame = GetDlgItem(kPanelFrame)) {
            const QRect f = frame->geometry();
            m_pProgress->setGeometry(f.left(), f.bottom() + 1, f.width(), 30);
        }
        m_pProgress->show();
    }
    m_pProgress->setRange(0, count);
    m_pProgress->setValue(position);
}

bool CTdtModelDlg::OnHelpInfo() { return AnswerModelHelp(m_onHelp, kHelpContext); }

// ---------------------------------------------------------------------------------------

void OnExternalProgram(ExternalProgram which, const std::string& startupDir, QWidget* parent) {
    // The file dialog and the pending dialog belong to the user-interface thread.
    GetUiDispatcher().Send([&] {
        const ProgramNames names = NamesOf(which);
        // Switching off leaves the program path and the profile untouched.
        if (names.enabled.load() != 0) {
            names.enabled = 0;
        } else {
            // A profile entry that is empty or all blanks falls back to the default name.
            std::string path = TrimBlanks(GetProfile().GetProfileString("Additional", names.key, ""));
            // The default program is looked up where the program started, as an absolute path.
            if (path.empty()) path = (std::filesystem::path(startupDir) / names.defaultName).string();
            // The error_code overload makes a missing or unreadable path count as not found
            // instead of throwing.
            std::error_code ec;
            // A file found this way is used without being written back to the profile; only a path
            // picked in the file dialog is saved.
            if (std::filesystem::is_regular_file(path, ec)) {
                names.set(path);
                names.enabled = 1;
            } else {
                const FileDialogRequest request = ProgramFileRequest(names.pickerTitle);
                const std::string chosen = TrimBlanks(GetFileDialogs().GetFileName(request, parent));
                // Cancel or an all-blank choice leaves the flag off and the profile unchanged.
                if (!chosen.empty()) {
                    names.set(chosen);
                    GetProfile().WriteProfileString("Additional", names.key, chosen);
                    names.enabled = 1;
                }
            }
        }
        // The pending dialog is cleared before it is updated, so each mark causes at most one
        // refresh. This happens in every branch, switching off included.
        if (CTdtModelDlg* pending = g_pPendingTdtDlg) {
            g_pPendingTdtDlg = nullptr;
            pending->UpdateResults();
        }
    });
}

void RegisterTdtDialog() {
    RegisterMarSegDialog(1, [](const MarSegDialogArgs& a, QWidget* parent) -> CDialog* {
        CMarSegChild* host = a.host;
        // Without the host's document and staging, no dialog is made.
        if (host == nullptr || host->m_pDoc == nullptr || host->m_pStaging == nullptr) return nullptr;
        auto* d = new CTdtModelDlg(*host->m_pDoc, *host->m_pStaging);
        d->m_pComputeModel = host->m_pComputeModel;
        // On failure the dialog is deleted before any host callback can capture it.
        if (!d->CreateModeless(parent)) {
            delete d;
            return nullptr;
        }
        host->m_onAddTransmissionStatus = [d] { d->OnAddTransmissionStatus(); };
        host->m_onExternalProgram = [d] { g_pPendingTdtDlg = d; };
        // Clears only its own mark, so a mark set by another dialog survives.
        host->m_onExternalProgramDone = [d] {
            if (g_pPendingTdtDlg == d) g_pPendingTdtDlg = nullptr;
        };
        return d;
    });
}

}  // namespace orv
