/*
 * Builds and drives the segregation model dialog, a CDialog that also inherits the CSegrModel
 * logic its controls serve. BuildDialog places every control at fixed coordinates within the 920
 * by 560 design. The command map sends each combo change and button click to a one-line forwarder
 * that calls the logic's handler. OnInitDialog attaches the parameter panel, hooks the panel's
 * Save to the Save in Table dialog, initialises the model and records the panel's screen area in
 * the staging. After that, resizeEvent and CModelPanelSlot keep the panel's frame and the line
 * below it following the window.
 */
#include "models/ui/segrmodeldlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "models/segrsaveowner.h"
#include "models/ui/pedigreeselectdlg.h"
#include "optim/staging.h"
#include "optim/ui/paramtabledlg.h"
#include "results/ui/savetabledlg.h"

namespace orv {

using namespace segr_ids;

// Each handler is a private forwarder declared in the header. Choose reaches these same entries by
// sending CBN_SELCHANGE itself.
BEGIN_COMMAND_MAP(CSegrModelDlg, CDialog)
    ON_CBN_SELCHANGE(kTrait, OnTraitCmd)
    ON_CBN_SELCHANGE(kCovariate, OnCovariateCmd)
    ON_CBN_SELCHANGE(kAscertainment, OnAscertainmentCmd)
    ON_CBN_SELCHANGE(kGenotypes, OnGenotypesCmd)
    ON_CBN_SELCHANGE(kAssortative, OnAssortativeCmd)
    ON_CBN_SELCHANGE(kSexEffect, OnSexEffectCmd)
    ON_CBN_SELCHANGE(kMaleDependence, OnMaleCmd)
    ON_CBN_SELCHANGE(kFemaleDependence, OnFemaleCmd)
    ON_CBN_SELCHANGE(kTransmission, OnTransmissionCmd)
    ON_CBN_SELCHANGE(kMarker, OnMarkerCmd)
    ON_CBN_SELCHANGE(kStartModel, OnStartModelCmd)
    ON_BN_CLICKED(kFactorize, OnFactorizeCmd)
    ON_BN_CLICKED(kPedigreeList, OnPedigreeListCmd)
    ON_BN_CLICKED(kDefaults, OnDefaultsCmd)
    ON_BN_CLICKED(kRun, OnRunCmd)
    ON_BN_CLICKED(kCancel, OnStopCmd)
    ON_BN_CLICKED(kSave, OnSaveCmd)
END_COMMAND_MAP()

CSegrModelDlg::CSegrModelDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent)
    : CDialog(kTemplateId, parent), CSegrModel(doc, staging, *this) {
    setObjectName("CSegrModelDlg");
}

// OnDestroy runs while the panel still exists. m_pPanel is cleared after Release so that no
// pointer to the released panel remains.
CSegrModelDlg::~CSegrModelDlg() {
    OnDestroy();
    // The panel goes before the logic it calls back into.
    m_panelSlot.Release();
    m_pPanel = nullptr;
}

bool CSegrModelDlg::CreateModeless(QWidget* parent) { return CreateAsChild(parent, true); }

void CSegrModelDlg::BuildDialog() {
    SetClientSize(kDesignWidth, kDesignHeight);
    // Traits (the second trait and covariate lists serve the bi-cross-sectional dialog).
    AddGroup("TRAITS :", CRect{8, 4, 300, 128})->setObjectName("1270");
    AddStatic("Analyzed trait", CRect{16, 26, 112, 46}, 1170);
    AddCombo(kTrait, CRect{116, 22, 292, 46});
    AddStatic("Covariate", CRect{16, 60, 112, 80}, 1169);
    AddCombo(kCovariate, CRect{116, 56, 292, 80});
    // The hidden second lists lie over the right part of the first ones (206 to 292 inside 116 to
    // 292); the bi-cross layout halves the first lists and shows these beside them.
    AddCombo(kSecondTrait, CRect{206, 22, 292, 46})->hide();
    AddCombo(kSecondCovariate, CRect{206, 56, 292, 80})->hide();
    AddStatic("Marker", CRect{16, 94, 112, 114}, kMarkerLabel);
    // The marker combo and Factorize share the third row of the traits group.
    AddCombo(kMarker, CRect{116, 90, 176, 114});
    AddButton(kFactorize, "Factorize Marker", CRect{180, 90, 292, 114});
    // Model formulation.
    AddGroup("MODEL FORMULATION :", CRect{308, 4, 912, 128})->setObjectName("1175");
    AddStatic("Ascertainment Correction", CRect{316, 24, 506, 44}, 1274);
    AddCombo(kAscertainment, CRect{506, 22, 638, 44});
    AddStatic("Genotypic Distribution", CRect{316, 50, 506, 70}, 1172);
    AddCombo(kGenotypes, CRect{506, 48, 638, 70});
    AddStatic("Assortative Mating", CRect{316, 76, 506, 96}, 1173);
    AddCombo(kAssortative, CRect{506, 74, 638, 96});
    AddStatic("Sex Effect on Genotypic Values", CRect{316, 102, 506, 122}, 1284);
    AddCombo(kSexEffect, CRect{506, 100, 638, 122});
    AddStatic("Transmission Probabilities", CRect{646, 24, 804, 44}, 1174);
    AddCombo(kTransmission, CRect{804, 22, 904, 44});
    AddStatic("Type of Age (Covariate) Dependence ", CRect{646, 50, 904, 70}, 1283);
    AddStatic("Male", CRect{646, 76, 700, 96}, 1107);
    AddCombo(kMaleDependence, CRect{700, 74, 904, 96});
    AddStatic("Female", CRect{646, 102, 700, 122}, 1108);
    AddCombo(kFemaleDependence, CRect{700, 100, 904, 122});
    // Pedigree data: the counts in a grid, pedigrees and observed individuals by column,
    // excluded and analysed by row.
    AddGroup("PEDIGREE DATA :", CRect{8, 132, 912, 204})->setObjectName("1292");
    AddButton(kPedigreeList, "  List of pedigrees", CRect{16, 154, 150, 182});
    AddStatic("Pedigrees ", CRect{236, 140, 306, 158}, 1295);
    AddStatic("Observed individuals", CRect{312, 140, 470, 158}, 1296);
    AddStatic("Excluded", CRect{164, 160, 230, 180}, 1293);
    AddEdit(kMaskedPedigrees, CRect{236, 158, 306, 180})->setReadOnly(true);
    AddEdit(kMaskedIndividuals, CRect{312, 158, 470, 180})->setReadOnly(true);
    AddStatic("Analized", CRect{164, 182, 230, 202}, 1294);
    AddEdit(kIncludedPedigrees, CRect{236, 180, 306, 202})->setReadOnly(true);
    AddEdit(kIncludedIndividuals, CRect{312, 180, 470, 202})->setReadOnly(true);
    AddButton(kDefaults, "Default Parameters", CRect{600, 146, 904, 170});
    AddButton(kRun, "Run", CRect{600, 174, 700, 198});
    AddButton(kCancel, "Cancel", CRect{702, 174, 802, 198});
    AddButton(kSave, "Save", CRect{804, 174, 904, 198});
    // The panel's frame and the line under it.
    auto* frame = new QLabel(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    // The panel slot places the parameter panel inside this boxed frame.
    AddControl(kPanelFrame, frame, CRect{8, 208, 912, 514});
    // The line under the panel: likelihood, iterations and the start-model choice. LayOutToSize
    // moves these six controls with the frame.
    AddStatic("LH =", CRect{16, 526, 56, 546}, kLnLLabel);
    AddEdit(kLnL, CRect{58, 524, 220, 546})->setReadOnly(true);
    AddStatic(" Iterations =", CRect{230, 526, 310, 546}, kIterationLabel);
    AddEdit(kIteration, CRect{312, 524, 372, 546})->setReadOnly(true);
    AddStatic("Take Initial Values from", CRect{520, 526, 680, 546}, kStartModelLabel);
    AddCombo(kStartModel, CRect{680, 524, 904, 546});
    AddStatic("MODEL  NAME", CRect{600, 150, 700, 170}, kModelNameLabel);
    AddEdit(kModelName, CRect{700, 148, 904, 170});
    // The dependence, sex-effect and transmission combos are disabled by many settings;
    // they stay white so their choice can still be read.
    for (int id : {kFemaleDependence, kMaleDependence, kSexEffect, kTransmission}) KeepWhiteWhenDisabled(id);
}

bool CSegrModelDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The layout measures later sizes against the design rectangle, not against the size the
    // dialog actually has.
    m_rcTemplate = CRect{0, 0, kDesignWidth, kDesignHeight};
    // The dialog never shrinks below the design; a smaller window scrolls it instead.
    setMinimumSize(kDesignWidth, kDesignHeight);
    // The panel is attached before its Save hook is set, because the hook is set through Panel().
    AttachPanel(Panel());
    // The panel's Save runs Save in Table with this dialog as its owner (kind 0).
    Panel()->m_saveHook = [this] {
        CSegrSaveOwner owner(*this);
        CSaveTableDlg saveDlg(Doc(), owner, this);
        return RunModal(saveDlg) == IDOK;
    };
    InitModel();
    // The panel's area, in screen coordinates, for the view.
    const QRect list = GetDlgItem(kPedigreeList)->geometry();
    // For example, if the list button keeps its design rectangle 16,154 to 150,182 (Qt bottom
    // 181), the corner is (6, 187) before it is mapped to the screen.
    const QPoint tl = mapToGlobal(QPoint(list.left() - 10, list.bottom() + 1 + 5));
    // The area ends 10 pixels in from the dialog's right edge and at its bottom.
    const QPoint br = mapToGlobal(QPoint(width() - 10, height()));
    Staging().panelRect = CRect{tl.x(), tl.y(), br.x(), br.y()};
    // panelPoint is the dialog's own top-left corner on the screen.
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    Staging().panelPoint = CPoint{corner.x(), corner.y()};
    // Lays out at the size the dialog has now; later sizes arrive through resizeEvent.
    LayOutToSize(width(), height());
    return true;
}

// Only the model name goes through data exchange; every other control is read and set by the
// logic.
void CSegrModelDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, kModelName, m_strModelName); }

// m_onHelp, which the host window sets, is passed on with context 11.
bool CSegrModelDlg::OnHelpInfo() { return AnswerModelHelp(m_onHelp, kHelpContext); }

// ---------------------------------------------------------------------------------------
// The panel

void CSegrModelDlg::CreatePanelWindow() {
    // Without a panel nothing is shown, and m_bPanelMade keeps its value.
    if (Panel() == nullptr) return;
    // The panel is shown in its frame only while m_bNoPanel is 0, yet it counts as made in either
    // case.
    m_panelSlot.Show(kPanelFrame, m_bNoPanel == 0);
    m_bPanelMade = true;
}

bool CSegrModelDlg::PanelWindowExists() const { return m_panelSlot.WindowExists(); }

void CSegrModelDlg::RepaintPanel() { m_panelSlot.Repaint(); }

void CSegrModelDlg::RepaintDialog() { update(); }

// Mode 0 sets no second trait; the bi-cross override uses mode 3 and adds one.
void CSegrModelDlg::RunPedigreeSelection() {
    CPedigreeSelectDlg dlg;
    dlg.m_pStaging = &Staging();
    dlg.m_pDoc = &Doc();
    dlg.m_pOwner = &m_trait;
    dlg.m_nMode = 0;
    RunModal(dlg);
}

// ---------------------------------------------------------------------------------------
// Layout: the panel's frame follows a window larger than the design; a smaller one scrolls
// (the window's scroll area) with the design size kept.

void CSegrModelDlg::resizeEvent(QResizeEvent* e) {
    // The base handler runs first, and then the controls are laid out for the new size.
    CDialog::resizeEvent(e);
    LayOutToSize(e->size().width(), e->size().height());
}

// The design rectangle is the reference, and the six controls of the line under the panel are the
// ones moved with it.
void CSegrModelDlg::LayOutToSize(int width, int height) {
    m_panelSlot.LayOut(width, height, m_rcTemplate, kPanelFrame, kIteration,
                       {kLnLLabel, kIterationLabel, kStartModelLabel, kStartModel, kLnL, kIteration});
}

// Setting the selection and then sending CBN_SELCHANGE runs the same command-map handler that a
// pick by the user runs.
void CSegrModelDlg::Choose(int comboId, int index) {
    SetCurSel(comboId, index);
    SendCommand(comboId, CBN_SELCHANGE);
}

}  // namespace orv
