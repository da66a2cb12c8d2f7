/*
 * Lays out the bivariate segregation pane dialogs and builds the run pane. CBivarPaneDlgOf places
 * the template's controls at fixed rectangles through the pane's LayOutControls, which returns the
 * content height and the panel's left edge. On every resize it stretches the panel frame to the
 * right and recomputes the scroll ranges. CBivarRunDlg builds its controls in code and reaches the
 * other three panes through g_BivarPanes.pSegrPanes. Both dialogs scroll by moving their children
 * with scroll() and remember the offset in m_scroll.
 */
#include "models/ui/bivarpanedlgs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>

#include "framework/ui/modalrunner.h"
#include "models/ui/pedigreeselectdlg.h"
#include "optim/ui/paramtabledlg.h"
#include "results/ui/savetabledlg.h"

namespace orv {

using namespace segr_ids;

// Gives 0 when the content fits; otherwise the overhang plus a 20-pixel margin. Content 1148 in a
// client of 900 gives 268, content 800 gives 0, and content equal to the client gives 20.
int PaneScrollRange(int content, int client) { return content < client ? 0 : content - client + 20; }

// ---------------------------------------------------------------------------------------
// The panes over template 130

template <class Pane>
void CBivarPaneDlgOf<Pane>::Place(int id, const CRect& r) {
    // An id with no widget is skipped; the CRect's left, top, right and bottom become a position
    // with a width and a height.
    if (QWidget* w = this->GetDlgItem(id)) w->setGeometry(r.left, r.top, r.Width(), r.Height());
}

// The panel is attached before InitPane and the layout is done after it. m_bLaidOut is set only
// then, so LayOutPanel ignores every resize that comes earlier.
template <class Pane>
bool CBivarPaneDlgOf<Pane>::OnInitDialog() {
    // The pane's own initialisation replaces the segregation dialog's.
    this->CDialog::OnInitDialog();
    this->AttachPanel(this->Panel());
    this->InitPane();
    // The marker controls serve the marker segregation only.
    for (int id : {kMarker, kMarkerLabel, kFactorize}) this->Show(id, false);
    // LayOutControls writes the panel's left edge through its reference parameter and returns the
    // content height.
    const int height = LayOutControls(m_nPanelLeft);
    // The panel needs room for its five columns beside the controls.
    m_extent = CSize{m_nPanelLeft + 420, height};
    m_bLaidOut = true;
    LayOutPanel(this->width(), this->height());
    return true;
}

template <class Pane>
void CBivarPaneDlgOf<Pane>::resizeEvent(QResizeEvent* e) {
    this->CDialog::resizeEvent(e);
    LayOutPanel(e->size().width(), e->size().height());
}

template <class Pane>
void CBivarPaneDlgOf<Pane>::LayOutPanel(int width, int height) {
    QWidget* frame = this->GetDlgItem(kPanelFrame);
    if (!m_bLaidOut || frame == nullptr) return;
    // Back to the unscrolled content first.
    ScrollTo(0, 0);
    // When the dialog is wider than the content, the panel reaches to 12 pixels inside the
    // dialog's edge. Otherwise it ends at the content's edge and the overhang scrolls: a trait
    // pane 1000 wide has an extent of 1148, so right is 1136 and the frame is 408 wide.
    const int right = m_extent.cx < width ? width - 12 : m_extent.cx - 12;
    m_scrollRange = CSize{PaneScrollRange(m_extent.cx, width), PaneScrollRange(m_extent.cy, height)};
    // The frame is kept at least 40 pixels high however short the pane is.
    const int bottom = std::max(height - 1, 40);
    frame->setGeometry(m_nPanelLeft, 0, right - m_nPanelLeft, bottom);
    this->CreatePanelWindow();
}

template <class Pane>
void CBivarPaneDlgOf<Pane>::ScrollTo(int x, int y) {
    // Moves the children by the difference from the current offset: going from (0,0) to (0,26)
    // shifts them up by 26. The same offset does nothing.
    if (x == m_scroll.x && y == m_scroll.y) return;
    this->scroll(m_scroll.x - x, m_scroll.y - y);
    m_scroll = CPoint{x, y};
}

CBivarTraitDlg::CBivarTraitDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent)
    : CBivarPaneDlgOf(doc, staging, parent) {
    setObjectName("CBivarTraitDlg");
}

// The trait and its covariate on the left, the options of the trait beside them, the
// panel to the right: the pane is low.
int CBivarTraitDlg::LayOutControls(int& panelLeft) {
    // B is the bottom of the groups on the left and in the middle; the pane reports B + 2, that is
    // 124, as its height, and its extent width is 728 + 420 = 1148.
    constexpr int B = 122;
    Place(1270, {8, 0, 300, B});
    Place(1170, {16, 20, 112, 40});
    Place(kTrait, {116, 16, 292, 40});
    Place(1169, {16, 48, 112, 68});
    Place(kCovariate, {116, 44, 292, 68});
    Place(1175, {308, 0, 720, B});
    Place(1173, {316, 20, 506, 40});
    Place(kAssortative, {506, 16, 712, 40});
    Place(1284, {316, 46, 506, 66});
    Place(kSexEffect, {506, 42, 712, 66});
    Place(1283, {316, 72, 712, 90});
    Place(1107, {316, 96, 360, 116});
    Place(kMaleDependence, {360, 92, 532, 116});
    Place(1108, {540, 96, 590, 116});
    Place(kFemaleDependence, {590, 92, 712, 116});
    panelLeft = 728;
    return B + 2;
}

CBivarLDDlg::CBivarLDDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent)
    : CBivarPaneDlgOf(doc, staging, parent) {
    setObjectName("CBivarLDDlg");
}

// The three shared options one under the other, the transmission row where the
// assortative mating row of a trait pane is.
int CBivarLDDlg::LayOutControls(int& panelLeft) {
    // Three label-and-combo rows 26 pixels apart; the panel starts at 340, just right of the
    // combos that end at 330, and the content is 80 high.
    Place(1274, {8, 4, 198, 24});
    Place(kAscertainment, {198, 0, 330, 24});
    Place(1172, {8, 30, 198, 50});
    Place(kGenotypes, {198, 26, 330, 50});
    Place(1174, {8, 56, 198, 76});
    Place(kTransmission, {198, 52, 330, 76});
    panelLeft = 340;
    return 78 + 2;
}

// These instantiations are needed because the template's members are defined only in this file.
template class CBivarPaneDlgOf<CBivarTraitPane<CSegrModelDlg>>;
template class CBivarPaneDlgOf<CBivarLDPane<CSegrModelDlg>>;

// ---------------------------------------------------------------------------------------
// The run pane

BivarPaneSet SegrPanesOfTable() {
    // dynamic_cast yields null for an empty entry or a pane that isn't a CSegrModel, so every user
    // checks each member.
    auto pane = [](int i) { return dynamic_cast<CSegrModel*>(g_BivarPanes.pSegrPanes[static_cast<size_t>(i)]); };
    return BivarPaneSet{pane(0), pane(1), pane(2)};
}

BEGIN_COMMAND_MAP(CBivarRunDlg, CDialog)
    ON_BN_CLICKED(bivar_ids::kRun, OnRunCmd)
    ON_BN_CLICKED(bivar_ids::kCancel, OnStopCmd)
    ON_BN_CLICKED(bivar_ids::kSave, OnSaveCmd)
    ON_BN_CLICKED(bivar_ids::kPedigreeList, OnPedigreeCmd)
    ON_CBN_SELCHANGE(bivar_ids::kStartModel1, OnStartModel1Cmd)
    ON_CBN_SELCHANGE(bivar_ids::kStartModel2, OnStartModel2Cmd)
END_COMMAND_MAP()

CBivarRunDlg::CBivarRunDlg(CVesku1Doc& doc, CModelStaging& staging, QWidget* parent)
    : CDialog(kTemplateId, parent), CBivarRunModel(doc, staging, *this) {
    setObjectName("CBivarRunDlg");
    // The run model gets a function rather than the panes themselves, so each call reads the table
    // as it is then.
    m_panes = SegrPanesOfTable;
}

CBivarRunDlg::~CBivarRunDlg() = default;

void CBivarRunDlg::BuildDialog() {
    using namespace bivar_ids;
    SetClientSize(kDesignWidth, kDesignHeight);
    AddGroup("PEDIGREE DATA :", CRect{8, 2, 560, 94})->setObjectName("1292");
    AddButton(kPedigreeList, "  List of pedigrees", CRect{16, 24, 150, 52});
    AddStatic("Pedigrees ", CRect{230, 18, 300, 36}, 1295);
    AddStatic("Observed individuals (trait1,2,1+2)", CRect{306, 18, 552, 36}, 1296);
    AddStatic("Excluded", CRect{160, 42, 226, 60}, 1293);
    AddEdit(kMaskedPedigrees, CRect{230, 40, 300, 62})->setReadOnly(true);
    AddEdit(kMaskedFirst, CRect{306, 40, 384, 62})->setReadOnly(true);
    AddEdit(kMaskedSecond, CRect{388, 40, 466, 62})->setReadOnly(true);
    AddEdit(kMaskedBoth, CRect{470, 40, 548, 62})->setReadOnly(true);
    AddStatic("Analized", CRect{160, 68, 226, 86}, 1294);
    AddEdit(kIncludedPedigrees, CRect{230, 66, 300, 88})->setReadOnly(true);
    AddEdit(kIncludedFirst, CRect{306, 66, 384, 88})->setReadOnly(true);
    AddEdit(kIncludedSecond, CRect{388, 66, 466, 88})->setReadOnly(true);
    AddEdit(kIncludedBoth, CRect{470, 66, 548, 88})->setReadOnly(true);
    AddButton(kRun, "Run", CRect{580, 10, 680, 34});
    AddButton(kCancel, "Cancel", CRect{684, 10, 784, 34});
    AddButton(kSave, "Save", CRect{788, 10, 888, 34});
    AddStatic("LH =", CRect{580, 48, 620, 68}, kLnLLabel);
    AddEdit(kLnL, CRect{622, 46, 760, 68})->setReadOnly(true);
    AddStatic(" Iterations =", CRect{770, 48, 850, 68}, kIterationLabel);
    AddEdit(kIteration, CRect{852, 46, 912, 68})->setReadOnly(true);
    AddStatic("MODEL  NAME", CRect{580, 72, 680, 92}, kModelNameLabel);
    AddEdit(kModelName, CRect{680, 70, 912, 92});
    AddStatic("Take Initial Values from", CRect{580, 48, 740, 68}, kStartModelLabel);
    AddCombo(kStartModel1, CRect{580, 70, 740, 92});
    AddCombo(kStartModel2, CRect{746, 70, 912, 92});
}

bool CBivarRunDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    InitControls();
    return true;
}

void CBivarRunDlg::resizeEvent(QResizeEvent* e) {
    // Scrolls back to the origin before the base resize, so the new ranges are measured from the
    // unscrolled layout.
    ScrollTo(0, 0);
    CDialog::resizeEvent(e);
    m_scrollRange = CSize{PaneScrollRange(kDesignWidth, e->size().width()),
                          PaneScrollRange(kDesignHeight, e->size().height())};
}

void CBivarRunDlg::ScrollTo(int x, int y) {
    if (x == m_scroll.x && y == m_scroll.y) return;
    scroll(m_scroll.x - x, m_scroll.y - y);
    m_scroll = CPoint{x, y};
}

// Stores the selected item's data, not its index.
void CBivarRunDlg::OnStartModel1Cmd() {
    m_nStartModel1 = static_cast<int32_t>(SelectedData(bivar_ids::kStartModel1, 0));
}

void CBivarRunDlg::OnStartModel2Cmd() {
    m_nStartModel2 = static_cast<int32_t>(SelectedData(bivar_ids::kStartModel2, 0));
}

void CBivarRunDlg::RepaintPanels() {
    const BivarPaneSet p = SegrPanesOfTable();
    for (CSegrModel* pane : {p.first, p.second, p.twoLocus})
        if (pane != nullptr && pane->m_pPanel != nullptr) pane->m_pPanel->Repaint();
}

bool CBivarRunDlg::RunSaveTable() {
    // The owner wraps this dialog for the save table; true only when the table is closed with OK.
    CBivarSaveOwner owner(*this);
    CSaveTableDlg dlg(Doc(), owner, this);
    return RunModal(dlg) == IDOK;
}

void CBivarRunDlg::RunPedigreeSelection() {
    const BivarPaneSet p = SegrPanesOfTable();
    // The pedigree list needs the first trait pane, whose trait owns the selection; without that
    // pane no dialog opens.
    if (p.first == nullptr) return;
    CPedigreeSelectDlg dlg;
    dlg.m_pStaging = &Staging();
    dlg.m_pDoc = &Doc();
    dlg.m_pOwner = &p.first->m_trait;
    dlg.m_pWork = m_pJoint;
    // Passes the joint work arrays and the second trait's name and key along with mode 2.
    dlg.m_nMode = 2;
    dlg.m_strSecondTrait = m_strSecond;
    dlg.m_nSecondKey = m_nSecondKey;
    RunModal(dlg);
}

}  // namespace orv
