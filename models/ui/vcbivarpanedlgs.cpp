/*
 * Builds the two panes of the bivariate variance-component windows, the trait pane and the model
 * pane, as variance-component dialogs whose model comes from a maker lambda. The shared base takes
 * the pane interface from the model, sets F1 help, drops the minimum size and scrolls content
 * larger than the pane. RegisterVCBivarPanes registers kinds 4 to 7. Kinds 4 and 6 make a trait
 * pane and remember it, and kinds 5 and 7 make a model pane over that remembered pane and forget
 * it. A trait pane must therefore be made before its model pane with the same quasi flag.
 */
#include "models/ui/vcbivarpanedlgs.h"

#include <QResizeEvent>

#include <algorithm>

#include "framework/ui/help.h"
#include "framework/ui/modalrunner.h"
#include "models/ui/bivarpanedlgs.h"
#include "optim/ui/paramtabledlg.h"
#include "results/ui/savetabledlg.h"

namespace orv {

using namespace vc_ids;

namespace {

constexpr uint32_t kHelpContext = 32;

// The trait pane made last, for the model pane made right after it in the same window.
QPointer<CVCBivarTraitDlg> g_pPendingTrait[2];

// A missing control is skipped.
void Place(CDialog& d, int id, const QRect& r) {
    if (QWidget* w = d.GetDlgItem(id)) w->setGeometry(r);
}

// A missing control gives an empty rectangle.
QRect Geometry(CDialog& d, int id) {
    QWidget* w = d.GetDlgItem(id);
    return w != nullptr ? w->geometry() : QRect();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Both panes

CVCBivarPaneDlg::CVCBivarPaneDlg(const ModelMaker& make, bool quasi, const char* objectName, QWidget* parent)
    : CVarCompModelDlg(make, quasi, objectName, parent) {
    // The cast yields null when the model does not implement IVCBivarPane.
    m_pPane = dynamic_cast<IVCBivarPane*>(&Model());
    m_onHelp = [] { ShowHelp("vesku1.chm", kHelpContext); };
}

bool CVCBivarPaneDlg::OnInitDialog() {
    CVarCompModelDlg::OnInitDialog();
    // The pane's view sizes the dialog to its client; the pane scrolls what does not fit.
    setMinimumSize(0, 0);
    return true;
}

void CVCBivarPaneDlg::resizeEvent(QResizeEvent* e) {
    // Scrolling back to the origin first makes the layout work in unscrolled coordinates. The
    // layout then uses at least the content extent, and the scroll range covers the remainder.
    // Example: an 880 by 600 extent in a 500 by 700 pane is laid out at 880 by 700.
    ScrollTo(0, 0);
    const CSize extent = Extent();
    const int w = std::max(e->size().width(), static_cast<int>(extent.cx));
    const int h = std::max(e->size().height(), static_cast<int>(extent.cy));
    QResizeEvent laidOut(QSize(w, h), e->oldSize());
    CVarCompModelDlg::resizeEvent(&laidOut);
    m_scrollRange = CSize{PaneScrollRange(extent.cx, e->size().width()), PaneScrollRange(extent.cy, e->size().height())};
}

void CVCBivarPaneDlg::ScrollTo(int x, int y) {
    // scroll moves the children by the difference. Example: going from (0,0) to (0,50) moves the
    // contents 50 pixels up.
    if (x == m_scroll.x && y == m_scroll.y) return;
    scroll(m_scroll.x - x, m_scroll.y - y);
    m_scroll = CPoint{x, y};
}

// ---------------------------------------------------------------------------------------
// The trait pane

CVCBivarTraitDlg::CVCBivarTraitDlg(CVesku1Doc& doc, CModelStaging& staging, bool quasi, QWidget* parent)
    : CVCBivarPaneDlg(
          [&doc, &staging, quasi](CVarCompModelDlg& d) -> std::unique_ptr<CVarCompModel> {
              if (quasi) return std::make_unique<Bound<CQuasiVCBivarTraitModel>>(d, doc, staging, d);
              return std::make_unique<Bound<CVCBivarTraitModel>>(d, doc, staging, d);
          },
          quasi, quasi ? "CQuasiVCBivarTraitDlg" : "CVCBivarTraitDlg", parent),
      m_bQuasiTrait(quasi) {}

bool CVCBivarTraitDlg::OnInitDialog() {
    CVCBivarPaneDlg::OnInitDialog();
    // The covariate-mode row takes the twins row's place; in the quasi pane the "Consider
    // trait as" row takes the covariate-mode row's.
    const QRect modeLabel = Geometry(*this, 1282), mode = Geometry(*this, kCovariateMode);
    // "Multiple covariates" is longer than "Twins ID": the label takes a few pixels of the list.
    Place(*this, 1282, Geometry(*this, 1271).adjusted(0, 0, 10, 0));
    // The saved geometry of the covariate-mode row must be read before these moves, which is why
    // it is taken above.
    Place(*this, kCovariateMode, Geometry(*this, kTwins).adjusted(10, 0, 0, 0));
    if (m_bQuasiTrait) {
        Place(*this, kTotalVarianceLabel, modeLabel);
        Place(*this, kTotalVariance, mode);
    }
    PlacePanelFrame(width(), height());
    return true;
}

void CVCBivarTraitDlg::resizeEvent(QResizeEvent* e) {
    CVCBivarPaneDlg::resizeEvent(e);
    // The frame is laid out no narrower than kPanelLeft plus kPanelMinWidth and no shorter than
    // kContentHeight.
    PlacePanelFrame(std::max(e->size().width(), kPanelLeft + kPanelMinWidth), std::max(e->size().height(), kContentHeight));
}

// The panel beside the lists, from the top to 2 pixels above the bottom.
void CVCBivarTraitDlg::PlacePanelFrame(int width, int height) {
    Place(*this, kPanelFrame, QRect(QPoint(kPanelLeft, 4), QPoint(width - 12, height - 3)));
    // A panel window that already exists is shown again so it follows the moved frame.
    if (PanelWindowMade()) MakePanelWindow();
}

// ---------------------------------------------------------------------------------------
// The model pane

BEGIN_COMMAND_MAP(CVCBivarModelDlg, CVarCompModelDlg)
    ON_BN_CLICKED(kRun, OnRunCmd)
    ON_BN_CLICKED(kCancel, OnStopCmd)
    ON_CBN_SELCHANGE(kTwins, OnTwinsCmd)
    ON_CBN_SELCHANGE(kSample, OnSampleCmd)
END_COMMAND_MAP()

CVCBivarModelDlg::CVCBivarModelDlg(CVesku1Doc& doc, CModelStaging& staging, bool quasi, CVCBivarTraitDlg& trait,
                                   QWidget* parent)
    : CVCBivarPaneDlg(
          [&doc, &staging, quasi, &trait](CVarCompModelDlg& d) -> std::unique_ptr<CVarCompModel> {
              // The model pane's model is given the trait pane's interface. The final flag matches
              // quasi.
              if (quasi) return std::make_unique<Bound<CQuasiVCBivarModel>>(d, doc, staging, d, trait.Pane(), true);
              return std::make_unique<Bound<CVCBivarModel>>(d, doc, staging, d, trait.Pane(), false);
          },
          quasi, quasi ? "CQuasiVCBivarModelDlg" : "CVCBivarModelDlg", parent),
      m_trait(&trait) {
    // The save hook later asks this interface for the owner of the window's table.
    m_pWindowModel = dynamic_cast<IVCBivarWindowModel*>(&Model());
}

CVCBivarModelDlg::~CVCBivarModelDlg() {
    // The trait pane no longer reaches this pane's staged run.
    if (m_trait) m_trait->Pane().SetChain(nullptr);
}

bool CVCBivarModelDlg::OnInitDialog() {
    CVCBivarPaneDlg::OnInitDialog();
    // Save in Table takes the window's three columns.
    if (Panel() != nullptr)
        Panel()->m_saveHook = [this] {
            // A new owner is made for each save and lives until the modal dialog returns.
            std::unique_ptr<ISaveTableOwner> owner = m_pWindowModel->SaveOwner();
            CSaveTableDlg saveDlg(Model().Doc(), *owner, this);
            return RunModal(saveDlg) == IDOK;
        };
    return true;
}

// ---------------------------------------------------------------------------------------

void RegisterVCBivarPanes() {
    for (const int kind : {4, 5, 6, 7}) {
        RegisterBivarPane(kind, [kind](const BivarPaneArgs& a, QWidget* parent) -> IBivarPane* {
            if (a.doc == nullptr || a.staging == nullptr) return nullptr;
            // Kinds 6 and 7 are quasi, 4 and 5 plain; each flag has its own pending slot.
            const bool quasi = kind >= 6;
            QPointer<CVCBivarTraitDlg>& pending = g_pPendingTrait[quasi ? 1 : 0];
            CVCBivarPaneDlg* dlg = nullptr;
            if (kind == 4 || kind == 6) {
                auto* trait = new CVCBivarTraitDlg(*a.doc, *a.staging, quasi);
                pending = trait;
                dlg = trait;
            } else {
                // No model pane is made when no trait pane is pending. This covers a trait pane
                // never made, one already used, or one deleted, because the QPointer becomes null
                // then.
                if (!pending) return nullptr;
                dlg = new CVCBivarModelDlg(*a.doc, *a.staging, quasi, *pending);
                // Clearing the slot makes the next model pane wait for a new trait pane.
                pending = nullptr;
            }
            // If a trait pane fails to create, deleting it also nulls the pending QPointer.
            if (!dlg->CreateModeless(parent)) {
                delete dlg;
                return nullptr;
            }
            return dlg;
        });
    }
}

}  // namespace orv
