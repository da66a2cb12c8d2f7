/*
 * Builds and drives the model-based linkage dialog as a widget over CLinkageModel's logic.
 * BuildDialog places the controls at template coordinates, moving the third column and everything
 * right of it by the font's widening. OnInitDialog then attaches the parameter panel, installs its
 * Save hook and runs InitModel, and CreateModeless reports that result. Combo and button commands
 * reach the model's handlers through the command map. Resizes and shows feed the panel slot's
 * layout and the enclosing scroll area's steps. At most one marker-set scan window is open at a
 * time; a guarded pointer tracks it, and it is deleted first on destruction.
 */
#include "models/ui/linkagemodeldlg.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "models/linkagesaveowner.h"
#include "models/ui/markersetlinkagedlg.h"
#include "models/ui/pedigreeselectdlg.h"
#include "optim/staging.h"
#include "optim/ui/paramtabledlg.h"
#include "results/ui/savetabledlg.h"

namespace orv {

using namespace link_ids;

// Each listed combo change or button click goes to a private forwarder that calls the matching
// CLinkageModel handler; controls not listed here raise no handler.
BEGIN_COMMAND_MAP(CLinkageModelDlg, CDialog)
    ON_CBN_SELCHANGE(kMarker, OnMarkerCmd)
    ON_CBN_SELCHANGE(kStartModel, OnInitialModelCmd)
    ON_CBN_SELCHANGE(kSexRecombination, OnSexRecombinationCmd)
    ON_CBN_SELCHANGE(kGeneralDistribution, OnGeneralCmd)
    ON_CBN_SELCHANGE(kDisequilibrium, OnDisequilibriumCmd)
    ON_BN_CLICKED(kPedigreeList, OnPedigreeListCmd)
    ON_BN_CLICKED(kRun, OnRunCmd)
    ON_BN_CLICKED(kCancel, OnStopCmd)
    ON_BN_CLICKED(kSave, OnSaveCmd)
    ON_BN_CLICKED(kLoadSet, OnLoadSetCmd)
END_COMMAND_MAP()

namespace {

// The segregation part's combos are disabled but read as black on white.
constexpr int kShownReadOnly[] = {kFemaleDependence, kMaleDependence, kSexEffect, kTrait,         kAscertainment,
                                  kAssortative,      kGenotypes,      kTransmission, kCovariate};

}  // namespace

// Delegates to the protected constructor with the object name of the plain, non-derived dialog.
CLinkageModelDlg::CLinkageModelDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent)
    : CLinkageModelDlg(doc, staging, parent, "CLinkageModelDlg") {}

// CLinkageModel gets this dialog as its view; being a virtual base, it is initialised by this call
// only when this class is the most derived one.
CLinkageModelDlg::CLinkageModelDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent, const char* objectName)
    : CLinkageModel(doc, staging, *this), CDialog(kTemplateId, parent) {
    setObjectName(objectName);
}

// Deleting through the guarded pointer does nothing when no scan window is open; m_pPanel is
// cleared after the slot's release so later teardown cannot reach the released panel.
CLinkageModelDlg::~CLinkageModelDlg() {
    // The scan's window stops its worker, which drives this dialog, before anything goes.
    delete ScanDialog();
    OnDestroy();
    // The panel goes before the logic it calls back into.
    m_panelSlot.Release();
    m_pPanel = nullptr;
}

// True only when the child window was made and InitModel, run in OnInitDialog, succeeded; on false
// the host deletes the dialog, as CLinkChild does.
bool CLinkageModelDlg::CreateModeless(QWidget* parent) { return CreateAsChild(parent, true) && m_bSetUp; }

namespace {

// The third column's labels ("General Genotypic Distribution" the longest, or "Gene
// interaction" in its place) show whole: when the dialog's font needs more room than the
// template's 182 pixels, their combo boxes and everything on the right move right by the
// difference, and the dialog is as much wider.
int ThirdColumnWidening(const QWidget& dlg) {
    // Example: if the widest label measures 200 pixels, need is 204 with the 4-pixel margin, so
    // the result is 204 - 182 = 22; a narrower font gives 0, never a negative shift.
    int need = 0;
    for (const char* text : {"General Genotypic Distribution", "Gene interaction", "Transmission Probabilities"})
        need = std::max(need, dlg.fontMetrics().horizontalAdvance(QString::fromLatin1(text)) + 4);
    return std::max(0, need - (806 - 624));
}

}  // namespace

void CLinkageModelDlg::BuildDialog() {
    // dx is computed once from the current font; it shifts the third column's combos and
    // everything right of them and widens the groups that span the dialog, while the first two
    // columns keep their template places.
    const int dx = ThirdColumnWidening(*this);
    SetClientSize(kDesignWidth + dx, kDesignHeight);
    // Traits.
    AddGroup("TRAITS :", CRect{8, 4, 260, 182});
    AddStatic("Analyzed trait", CRect{16, 30, 104, 50}, 1270);
    AddCombo(kTrait, CRect{104, 26, 252, 50});
    AddStatic("Covariate", CRect{16, 78, 100, 98}, 1272);
    AddCombo(kCovariate, CRect{104, 74, 252, 98});
    AddStatic("Marker", CRect{16, 126, 100, 146}, 1271);
    AddCombo(kMarker, CRect{104, 122, 252, 146});
    // Model formulation: the staged segregation model, then the linkage options.
    AddGroup("MODEL FORMULATION :", CRect{268, 4, 952 + dx, 182})->setObjectName("1280");
    AddStatic("Ascertaintment Correction", CRect{276, 24, 476, 44}, 1274);
    AddCombo(kAscertainment, CRect{476, 22, 614, 44});
    AddStatic("Trait Genotypic Distribution", CRect{276, 50, 476, 70}, 1275);
    AddCombo(kGenotypes, CRect{476, 48, 614, 70});
    AddStatic("Assortative Mating", CRect{276, 76, 476, 96}, 1276);
    AddCombo(kAssortative, CRect{476, 74, 614, 96});
    AddStatic("Sex Effect on Genotypic Values", CRect{276, 102, 476, 122}, 1277);
    AddCombo(kSexEffect, CRect{476, 100, 614, 122});
    AddStatic("Sex Effect on Recombination", CRect{276, 128, 476, 148}, 1281);
    AddCombo(kSexRecombination, CRect{476, 126, 614, 148});
    AddStatic("Disequilibrium", CRect{276, 154, 476, 174}, 1282);
    AddCombo(kDisequilibrium, CRect{476, 152, 614, 174});
    AddStatic("Transmission Probabilities", CRect{624, 24, 806 + dx, 44}, 1279);
    AddCombo(kTransmission, CRect{806 + dx, 22, 944 + dx, 44});
    AddStatic("Type of Age (Covariate) Dependence ", CRect{624, 50, 944 + dx, 70}, 1278);
    AddStatic("Male", CRect{624, 76, 684, 96}, 1107);
    AddCombo(kMaleDependence, CRect{684, 74, 944 + dx, 96});
    AddStatic("Female", CRect{624, 102, 684, 122}, 1108);
    AddCombo(kFemaleDependence, CRect{684, 100, 944 + dx, 122});
    AddStatic("General Genotypic Distribution", CRect{624, 128, 806 + dx, 148}, kGeneralDistributionLabel);
    AddCombo(kGeneralDistribution, CRect{806 + dx, 126, 944 + dx, 148});
    // Pedigree data.
    AddPedigreeCountRows(*this, {kPedigreeList, kMaskedPedigrees, kIncludedPedigrees, kMaskedIndividuals,
                                 kIncludedIndividuals},
                         CRect{8, 186, 952 + dx, 256}, 204);
    // Load Set shares its row with the model name; Run, Cancel and Save sit below it, and all of
    // them are moved right by dx.
    AddButton(kLoadSet, "Load Set", CRect{640 + dx, 202, 740 + dx, 226});
    AddButton(kRun, "Run", CRect{640 + dx, 228, 740 + dx, 252});
    AddButton(kCancel, "Cancel", CRect{742 + dx, 228, 842 + dx, 252});
    AddButton(kSave, "Save", CRect{844 + dx, 228, 944 + dx, 252});
    AddStatic("MODEL  NAME", CRect{640 + dx, 204, 740 + dx, 224}, kModelNameLabel);
    AddEdit(kModelName, CRect{740 + dx, 202, 944 + dx, 224});
    // The panel's frame and the line under it.
    auto* frame = new QLabel(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    AddControl(kPanelFrame, frame, CRect{8, 260, 952 + dx, 554});
    AddStatic("LH =", CRect{16, 566, 56, 586}, kLnLLabel);
    // LH and Iterations only show results, so they are read-only; the bottom line keeps its
    // template x positions and is not shifted by dx.
    AddEdit(kLnL, CRect{58, 564, 220, 586})->setReadOnly(true);
    AddStatic(" Iterations =", CRect{230, 566, 310, 586}, kIterationLabel);
    AddEdit(kIteration, CRect{312, 564, 372, 586})->setReadOnly(true);
    AddStatic("Take Initial Values from", CRect{560, 566, 720, 586}, kStartModelLabel);
    AddCombo(kStartModel, CRect{720, 564, 944, 586});
    // Run after every control is added, since each id in the list must already name a control.
    for (int id : kShownReadOnly) KeepWhiteWhenDisabled(id);
}

bool CLinkageModelDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The minimum is the widened design size, so a host window smaller than that scrolls the
    // dialog rather than squeezing it.
    setMinimumSize(kDesignWidth + ThirdColumnWidening(*this), kDesignHeight);
    AttachPanel(Panel());
    // The panel's Save runs Save in Table with this dialog as its owner (kind 1).
    Panel()->m_saveHook = [this] {
        CLinkageSaveOwner owner(*this);
        CSaveTableDlg saveDlg(Doc(), owner, this);
        // The hook reports true only when Save in Table closes with OK.
        return RunModal(saveDlg) == IDOK;
    };
    // InitModel's result is kept for CreateModeless and IsSetUp; the layout below still runs so
    // the dialog has its shape either way.
    m_bSetUp = InitModel();
    // Fits the panel to the current size at once, without waiting for a resize event.
    LayOutToSize(width(), height());
    return true;
}

// Only the model name is exchanged here.
void CLinkageModelDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, kModelName, m_strModelName); }

// Help goes to the host's m_onHelp, with this dialog's context 15.
bool CLinkageModelDlg::OnHelpInfo() { return AnswerModelHelp(m_onHelp, kHelpContext); }

// ---------------------------------------------------------------------------------------
// The panel

void CLinkageModelDlg::CreatePanelWindow() {
    // Without a panel nothing is shown, and m_bPanelMade keeps its value.
    if (Panel() == nullptr) return;
    // The panel goes into the frame, visible unless m_bNoPanel is set.
    m_panelSlot.Show(kPanelFrame, m_bNoPanel == 0);
    m_bPanelMade = true;
}

bool CLinkageModelDlg::PanelWindowExists() const { return m_panelSlot.WindowExists(); }

void CLinkageModelDlg::RepaintPanel() { m_panelSlot.Repaint(); }

void CLinkageModelDlg::RepaintDialog() { update(); }

void CLinkageModelDlg::RunPedigreeSelection() {
    CPedigreeSelectDlg dlg;
    dlg.m_pStaging = &Staging();
    dlg.m_pDoc = &Doc();
    dlg.m_pOwner = &m_trait;
    // The selection works on the staged data for the linkage's trait, in mode 1; nothing is read
    // back here after the modal ends.
    dlg.m_nMode = 1;
    RunModal(dlg);
}

// ---------------------------------------------------------------------------------------
// Layout: the panel's frame follows a window larger than the design; a smaller one scrolls
// (the host's scroll area) by lines, with the design size kept.

void CLinkageModelDlg::resizeEvent(QResizeEvent* e) {
    CDialog::resizeEvent(e);
    // The base handler runs first, then the panel and bottom line are fitted to the new size.
    LayOutToSize(e->size().width(), e->size().height());
}

void CLinkageModelDlg::showEvent(QShowEvent* e) {
    CDialog::showEvent(e);
    // Steps are set at each show, when the dialog sits inside its host.
    SetScrollSteps();
}

void CLinkageModelDlg::SetScrollSteps() {
    // Walks up the parents to the nearest scroll area and sets its steps; with none, nothing
    // changes.
    for (QWidget* w = parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            area->verticalScrollBar()->setSingleStep(kLineStep);
            area->horizontalScrollBar()->setSingleStep(kColumnStep);
            return;
        }
    }
}

void CLinkageModelDlg::LayOutToSize(int width, int height) {
    // The design width is recomputed from the font, matching BuildDialog's client size and the
    // minimum size.
    const int designWidth = kDesignWidth + ThirdColumnWidening(*this);
    // The frame, kIteration and the bottom line's labels, edits and start-model combo are handed
    // to the slot with the widened design rect.
    m_panelSlot.LayOut(width, height, CRect{0, 0, designWidth, kDesignHeight}, kPanelFrame, kIteration,
                       {kLnLLabel, kIterationLabel, kStartModelLabel, kStartModel, kLnL, kIteration});
}

CMarkerSetLinkageDlg* CLinkageModelDlg::ScanDialog() const {
    // The guarded pointer reads null once the scan window is destroyed, for example after its
    // Cancel's deleteLater, so a closed window is never returned.
    return static_cast<CMarkerSetLinkageDlg*>(m_pScanDlg.data());
}

void CLinkageModelDlg::OnLoadSetCmd() {
    // An open scan window is shown and raised instead of a second one being made.
    if (CMarkerSetLinkageDlg* open = ScanDialog()) {
        open->show();
        open->raise();
        return;
    }
    // The scan window keeps this dialog by reference and is created modeless over it.
    auto* scan = new CMarkerSetLinkageDlg(*this);
    m_pScanDlg = scan;
    scan->Create(this, true);
}

void CLinkageModelDlg::Choose(int comboId, int index) {
    // Sending the selection-change command runs the command map's handler, as a user's pick would.
    SetCurSel(comboId, index);
    SendCommand(comboId, CBN_SELCHANGE);
}

}  // namespace orv
