/*
 * One dialog class hosts the variance-component logic. Each constructor picks the model: plain or
 * quasi wrapped in Bound, or whatever a maker builds. BuildDialog places the controls in design
 * pixels, and OnInitDialog attaches the panel, hooks Save in Table, initialises the model and lays
 * the controls out. Every combo change and button click is forwarded to the model through the
 * command map, and the model calls back through Bound for the panel window and repaints. Resizing
 * reflows the panel frame and the read-outs through the panel slot.
 */
#include "models/ui/varcompmodeldlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "models/modelsaveowner.h"
#include "optim/staging.h"
#include "optim/ui/paramtabledlg.h"
#include "results/ui/savetabledlg.h"

namespace orv {

using namespace vc_ids;


// Cancel stops the run and does not close the dialog.
BEGIN_COMMAND_MAP(CVarCompModelDlg, CDialog)
    ON_CBN_SELCHANGE(kTrait, OnTraitCmd)
    ON_CBN_SELCHANGE(kCovariate, OnCovariateCmd)
    ON_CBN_SELCHANGE(kMaleDependence, OnMaleCmd)
    ON_CBN_SELCHANGE(kFemaleDependence, OnFemaleCmd)
    ON_CBN_SELCHANGE(kSexEffect, OnSexEffectCmd)
    ON_CBN_SELCHANGE(kCovariateMode, OnCovariateModeCmd)
    ON_CBN_SELCHANGE(kTwins, OnTwinsCmd)
    ON_CBN_SELCHANGE(kSample, OnSampleCmd)
    ON_CBN_SELCHANGE(kTotalVariance, OnTotalVarianceCmd)
    ON_BN_CLICKED(kRun, OnRunCmd)
    ON_BN_CLICKED(kCancel, OnStopCmd)
    ON_BN_CLICKED(kSave, OnSaveCmd)
    ON_BN_CLICKED(kAddCovariate, OnAddCovariateCmd)
    ON_BN_CLICKED(kDeleteCovariate, OnDeleteCovariateCmd)
END_COMMAND_MAP()

CVarCompModelDlg::CVarCompModelDlg(CVesku1Doc& doc, CModelStaging& staging, bool quasi, int32_t presetCode,
                                   QWidget* parent)
    : CDialog(CVarCompModel::kTemplateId, parent), m_bQuasi(quasi), m_nHelpContext(quasi ? 46 : 31) {
    // The object name and help context (46 or 31) follow the quasi flag.
    setObjectName(quasi ? "CQuasiVCModelDlg" : "CVarCompModelDlg");
    if (quasi)
        m_pModel = std::make_unique<Bound<CQuasiVCModel>>(*this, doc, staging, *this);
    else
        m_pModel = std::make_unique<Bound<CVarCompModel>>(*this, doc, staging, *this);
    // The preset analysis code is in the settings before the dialog is initialised.
    m_pModel->m_settings.SetCode(presetCode);
}

// The help context comes from the caller, and m_bQuasi keeps its default of false.
CVarCompModelDlg::CVarCompModelDlg(const char* objectName, const ModelMaker& make, int32_t presetCode,
                                   uint32_t helpContext, QWidget* parent)
    : CDialog(CVarCompModel::kTemplateId, parent), m_nHelpContext(helpContext) {
    setObjectName(objectName);
    m_pModel = make(*this);
    m_pModel->m_settings.SetCode(presetCode);
}

// No preset code is written here; the settings stay as make built them.
CVarCompModelDlg::CVarCompModelDlg(const ModelMaker& make, bool quasi, const char* objectName, QWidget* parent)
    : CDialog(CVarCompModel::kTemplateId, parent), m_bQuasi(quasi), m_nHelpContext(quasi ? 46 : 31) {
    setObjectName(objectName);
    m_pModel = make(*this);
}

CVarCompModelDlg::~CVarCompModelDlg() {
    // The model is told first, while its panel still exists. Its panel pointer is then nulled so
    // that it does not outlive the released panel.
    m_pModel->OnDestroy();
    // The panel goes before the logic it calls back into.
    m_panelSlot.Release();
    m_pModel->m_pPanel = nullptr;
}

// Rectangles are left, top, right, bottom in design pixels inside 880 by 600.
void CVarCompModelDlg::BuildDialog() {
    SetClientSize(kDesignWidth, kDesignHeight);
    // Traits.
    AddGroup("TRAITS :", CRect{8, 4, 430, 214});
    AddStatic("Analyzed trait", CRect{16, 28, 120, 48}, 1270);
    AddCombo(kTrait, CRect{124, 24, 420, 48});
    AddStatic("Covariate", CRect{16, 62, 120, 82}, kCovariateLabel);
    // Both covariate labels are placed on the same rectangle.
    AddStatic("Covariates", CRect{16, 62, 120, 82}, kCovariatesLabel);
    AddCombo(kCovariate, CRect{124, 58, 420, 82});
    AddList(kCovariateList, CRect{124, 88, 300, 176});
    AddButton(kAddCovariate, "Add Covariate", CRect{306, 88, 420, 112});
    AddButton(kDeleteCovariate, "Delete Covariate", CRect{306, 118, 420, 142});
    AddStatic("Twins ID ", CRect{16, 184, 120, 204}, 1271);
    AddCombo(kTwins, CRect{124, 180, 420, 204});
    // Model formulation.
    AddGroup("MODEL FORMULATION :", CRect{438, 4, 872, 214});
    AddStatic("Multiple covariates", CRect{446, 28, 640, 48}, 1282);
    AddCombo(kCovariateMode, CRect{644, 24, 864, 48});
    AddStatic("Sex Effect ", CRect{446, 58, 640, 78}, 1281);
    AddCombo(kSexEffect, CRect{644, 54, 864, 78});
    AddStatic("Type of Covariate Dependence  ", CRect{446, 86, 864, 106}, 1278);
    AddStatic("Male", CRect{446, 112, 520, 132}, 1107);
    AddCombo(kMaleDependence, CRect{644, 108, 864, 132});
    AddStatic("Female", CRect{446, 140, 520, 160}, 1108);
    AddCombo(kFemaleDependence, CRect{644, 136, 864, 160});
    AddStatic("Sample", CRect{446, 186, 520, 206}, 1283);
    AddCombo(kSample, CRect{524, 182, 660, 206});
    AddStatic("Total variance", CRect{666, 168, 864, 184}, kTotalVarianceLabel);
    AddCombo(kTotalVariance, CRect{724, 184, 864, 208});
    // Pedigree data.
    AddPedigreeCountRows(*this, {kPedigreeList, kMaskedPedigrees, kIncludedPedigrees, kMaskedIndividuals,
                                 kIncludedIndividuals},
                         CRect{8, 218, 872, 290}, 238);
    AddButton(kRun, "Run", CRect{560, 260, 660, 284});
    AddButton(kCancel, "Cancel", CRect{664, 260, 764, 284});
    AddButton(kSave, "Save", CRect{768, 260, 868, 284});
    AddStatic("MODEL  NAME", CRect{560, 236, 660, 256}, kModelNameLabel);
    AddEdit(kModelName, CRect{664, 234, 868, 256});
    // The panel's frame and the read-outs under it.
    auto* frame = new QLabel(this);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    AddControl(kPanelFrame, frame, CRect{8, 296, 868, 554});
    AddStatic("LH =", CRect{16, 566, 56, 586}, kLnLLabel);
    // The run read-outs are read-only edits.
    AddEdit(kLnL, CRect{58, 564, 220, 586})->setReadOnly(true);
    AddStatic(" Iterations =", CRect{230, 566, 310, 586}, kIterationLabel);
    AddEdit(kIteration, CRect{312, 564, 372, 586})->setReadOnly(true);
    AddStatic(" Time", CRect{384, 566, 424, 586}, kTimeLabel);
    AddEdit(kTime, CRect{426, 564, 486, 586})->setReadOnly(true);
}

bool CVarCompModelDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The reference rectangle is the design size, not the current widget size. Layout measures
    // against it.
    m_rcTemplate = CRect{0, 0, kDesignWidth, kDesignHeight};
    setMinimumSize(kDesignWidth, kDesignHeight);
    // The panel is attached before the hook is set and before InitModel, so the model can reach it
    // during initialisation.
    m_pModel->AttachPanel(Panel());
    // The panel's Save runs Save in Table with this dialog's model as its owner (kind 2).
    if (Panel() != nullptr)
        Panel()->m_saveHook = [this] {
            // The owner and the dialog live on the stack only for the modal run. The hook returns
            // true only on OK.
            CVarCompSaveOwner owner(*m_pModel);
            CSaveTableDlg saveDlg(m_pModel->Doc(), owner, this);
            return RunModal(saveDlg) == IDOK;
        };
    m_pModel->InitModel();
    // The first layout uses whatever size the dialog already has.
    LayOutToSize(width(), height());
    return true;
}

// The model-name edit is bound to the model's m_strModelName.
void CVarCompModelDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, kModelName, m_pModel->m_strModelName); }

bool CVarCompModelDlg::OnHelpInfo() { return AnswerModelHelp(m_onHelp, m_nHelpContext); }

// The panel is shown in its frame unless the model has m_bNoPanel set.
void CVarCompModelDlg::MakePanelWindow() { m_panelSlot.Show(kPanelFrame, m_pModel->m_bNoPanel == 0); }

void CVarCompModelDlg::RepaintPanelNow() { m_panelSlot.Repaint(); }

// A window larger than the design stretches the panel's frame; a smaller one scrolls (the
// window's scroll area) with the design size kept. The read-outs sit 20 pixels above the
// bottom, the frame 13 pixels above them and 12 short of the right edge.
void CVarCompModelDlg::resizeEvent(QResizeEvent* e) {
    CDialog::resizeEvent(e);
    LayOutToSize(e->size().width(), e->size().height());
}

void CVarCompModelDlg::LayOutToSize(int width, int height) {
    // kIteration anchors the row of six read-outs that move with the bottom edge.
    m_panelSlot.LayOut(width, height, m_rcTemplate, kPanelFrame, kIteration,
                       {kLnLLabel, kIterationLabel, kTimeLabel, kLnL, kIteration, kTime});
}

// Picking an item silently does not notify anyone. Sending CBN_SELCHANGE runs the same mapped
// handler a user's pick would.
void CVarCompModelDlg::Choose(int comboId, int index) {
    SetCurSel(comboId, index);
    SendCommand(comboId, CBN_SELCHANGE);
}

}  // namespace orv
