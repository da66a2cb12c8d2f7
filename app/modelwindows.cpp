// The model-window classes the launch sequence makes: their factories hand each window the
// sample view's staged model, its document and, for a further window of the same kind, the
// launch sequence itself.
#include "app/launchers.h"
#include "app/tablereruns.h"
#include "framework/ui/mdichild.h"
#include "models/rowlayouts.h"
#include "models/ui/childbutton.h"
#include "models/ui/linkchild.h"
#include "models/ui/bivarframe.h"
#include "models/ui/intervallinkagedlg.h"
#include "models/ui/markersegrdlg.h"
#include "models/ui/marsegchild.h"
#include "models/ui/multitraitvcdlgs.h"
#include "models/ui/segrbicrossdlg.h"
#include "models/ui/tdtmodeldlg.h"
#include "res/resource.h"
#include "models/ui/varcompmodeldlg.h"
#include "models/ui/vcbivarpanedlgs.h"
#include "optim/ui/paramtabledlg.h"

namespace orv {

namespace {

// The genotype-error report of a factorised marker: the sample view previews the families
// of the kernel's error lists with the factorised codes (print mode 1), then the model
// window is active again. The preview ends before the check goes on, so the trait it shows
// exists while it shows; the error lists are the check's to free.
bool PreviewFactorisedErrors(CDialog& dialog, const TraitChar& factorised) {
    QWidget* w = dialog.parentWidget();
    CMarSegChild* host = nullptr;
    for (; w != nullptr && host == nullptr; w = w->parentWidget()) host = dynamic_cast<CMarSegChild*>(w);
    auto* view = host != nullptr ? dynamic_cast<CVesku1View*>(host->m_pSampleView) : nullptr;
    if (view == nullptr) return false;
    TraitChar* const label = view->m_pLabelTrait;
    view->m_nPrintMode = 1;
    view->m_pLabelTrait = const_cast<TraitChar*>(&factorised);
    if (CMDIChildWnd* frame = view->GetParentFrame()) {
        frame->MDIActivate();
        frame->SetActiveView(view);
    }
    view->OnCmdMsg(res::ID_FILE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr);
    view->m_nPrintMode = 0;
    view->m_pLabelTrait = label;
    host->MDIActivate();
    return false;
}

// A further segregation window on the sample, from a model window of it: the launch with
// the sample's own view.
std::function<void()> FurtherSegregation(CVesku1Doc* doc) {
    return [doc] {
        if (auto* view = doc != nullptr ? dynamic_cast<CVesku1View*>(doc->m_pView) : nullptr)
            LaunchModelWindow(*view, ModelWindowClass::ChildButton, 0, LaunchSpec{});
    };
}

}  // namespace

void RegisterModelWindows() {
    RegisterModelRowLayouts();
    RegisterMarkerSegrDialog(&PreviewFactorisedErrors);
    RegisterTdtDialog();
    RegisterTableCommands();
    RegisterModelWindow(ModelWindowClass::ChildButton, [](const ModelWindowArgs& a) -> IModelWindow* {
        auto* w = new CChildButton();
        w->m_pSampleView = a.view;
        w->m_pStaging = a.view != nullptr ? &a.view->m_staging : nullptr;
        w->m_pDoc = a.doc;
        w->m_pComputeModel = static_cast<CComputeModel*>(a.sourceModel);
        // A further window opens on the same sample with the sample's own view.
        w->m_launchFurther = FurtherSegregation(a.doc);
        return w;
    });
    // The linkage windows: the model-based linkage (kind 0) and the linkage of two markers
    // (kind 1). A marker's error report is the sample view's preview.
    RegisterModelWindow(ModelWindowClass::LinkChild, [](const ModelWindowArgs& a) -> IModelWindow* {
        auto* w = new CLinkChild();
        w->m_pSampleView = a.view;
        w->m_pStaging = a.view != nullptr ? &a.view->m_staging : nullptr;
        w->m_pDoc = a.doc;
        w->m_nKind = a.kind;
        w->m_pComputeModel = static_cast<CComputeModel*>(a.sourceModel);
        if (CVesku1View* view = a.view)
            w->m_errorPreview = [view](const TraitChar& marker) { return view->PreviewMarkerErrors(marker); };
        w->m_launchSegregation = FurtherSegregation(a.doc);
        return w;
    });
    // The host of the other model dialogs; a kind opens once its dialog is registered.
    RegisterModelWindow(ModelWindowClass::MarSegChild, [](const ModelWindowArgs& a) -> IModelWindow* {
        auto* w = new CMarSegChild();
        w->m_pSampleView = a.view;
        w->m_pStaging = a.view != nullptr ? &a.view->m_staging : nullptr;
        w->m_pDoc = a.doc;
        w->m_nKind = a.kind;
        w->m_pComputeModel = static_cast<CComputeModel*>(a.sourceModel);
        return w;
    });
    // Kinds 3 and 6: the variance-component and quasi-variance-component dialogs.
    for (const int kind : {3, 6}) {
        RegisterMarSegDialog(kind, [kind](const MarSegDialogArgs& a, QWidget* parent) -> CDialog* {
            CMarSegChild* host = a.host;
            if (host == nullptr || host->m_pDoc == nullptr || host->m_pStaging == nullptr) return nullptr;
            auto* dlg = new CVarCompModelDlg(*host->m_pDoc, *host->m_pStaging, kind == 6, a.presetCode, parent);
            dlg->Model().m_pComputeModel = host->m_pComputeModel;
            if (!dlg->CreateModeless(parent)) {
                delete dlg;
                return nullptr;
            }
            host->m_rcDialog = dlg->TemplateRect();
            host->m_panelOf = [dlg]() -> CParamTable* { return dlg->Panel(); };
            host->m_onAddAdjusted = [dlg] { dlg->OnAddAdjustedTrait(); };
            host->m_onLoadVariant = [dlg](const Arch_column& v) {
                ModelSettings s;
                v.GetSettings(s);
                dlg->LoadModel(&s, v.m_rows.data());
            };
            dlg->m_onHelp = [host] { host->OnHelpInfo(); };
            // Serial/Add analysis (the host's table decides which kinds may add).
            host->m_serialAdd = [dlg](SerialAddWindow window, int32_t serialKind) {
                return dlg->Model().AddToSerial(window, serialKind);
            };
            return dlg;
        });
    }
    // Kind 4: the interval-linkage dialog, which has no panel and no help; the window refuses
    // to close while its outside program runs.
    RegisterMarSegDialog(4, [](const MarSegDialogArgs& a, QWidget* parent) -> CDialog* {
        CMarSegChild* host = a.host;
        if (host == nullptr || host->m_pDoc == nullptr) return nullptr;
        auto* dlg = new CIntervalLinkageDlg(*host->m_pDoc);
        dlg->Model().m_pComputeModel = host->m_pComputeModel;
        if (!dlg->CreateModeless(parent)) {
            delete dlg;
            return nullptr;
        }
        host->m_rcDialog = dlg->TemplateRect();
        host->m_runningOf = [dlg] { return dlg->Model().IsRunning(); };
        host->m_onTraitDeleted = [dlg](const TraitChar& t) { dlg->Model().OnTraitDeleted(t); };
        host->m_serialAdd = [dlg](SerialAddWindow window, int32_t serialKind) {
            return dlg->Model().AddToSerial(window, serialKind);
        };
        return dlg;
    });
    // Kinds 5 and 7: the principal phenotype and the triangle matrix (no edited model, no
    // Add Trait/Adjusted, no reload of a variant).
    for (const int kind : {5, 7}) {
        RegisterMarSegDialog(kind, [kind](const MarSegDialogArgs& a, QWidget* parent) -> CDialog* {
            CMarSegChild* host = a.host;
            if (host == nullptr || host->m_pDoc == nullptr || host->m_pStaging == nullptr) return nullptr;
            CVarCompModelDlg* dlg = nullptr;
            if (kind == 5)
                dlg = new CPrincipalPhenotypeDlg(*host->m_pDoc, *host->m_pStaging, a.presetCode, parent);
            else
                dlg = new CTriangleVCDlg(*host->m_pDoc, *host->m_pStaging, a.presetCode, parent);
            if (!dlg->CreateModeless(parent)) {
                delete dlg;
                return nullptr;
            }
            host->m_rcDialog = dlg->TemplateRect();
            host->m_panelOf = [dlg]() -> CParamTable* { return dlg->Panel(); };
            dlg->m_onHelp = [host] { host->OnHelpInfo(); };
            return dlg;
        });
    }
    // Kind 2: the bi-cross-sectional segregation dialog.
    RegisterMarSegDialog(2, [](const MarSegDialogArgs& a, QWidget* parent) -> CDialog* {
        CMarSegChild* host = a.host;
        if (host == nullptr || host->m_pDoc == nullptr || host->m_pStaging == nullptr) return nullptr;
        auto* dlg = new CSegrBiCrossDlg(*host->m_pDoc, *host->m_pStaging);
        dlg->m_pComputeModel = host->m_pComputeModel;
        if (!dlg->CreateModeless(parent)) {
            delete dlg;
            return nullptr;
        }
        return dlg;
    });
    // The bivariate frames: the view is their context; its staged model and document go to
    // their panes.
    RegisterModelWindow(ModelWindowClass::BivarFrame, [](const ModelWindowArgs& a) -> IModelWindow* {
        auto* w = new CBivarFrame();
        w->m_pView = a.view;
        w->m_pStaging = a.view != nullptr ? &a.view->m_staging : nullptr;
        w->m_pDoc = a.doc;
        return w;
    });
    RegisterModelWindow(ModelWindowClass::VCBivarFrame, [](const ModelWindowArgs& a) -> IModelWindow* {
        auto* w = new VCBivarFrame();
        w->m_pView = a.view;
        w->m_pStaging = a.view != nullptr ? &a.view->m_staging : nullptr;
        w->m_pDoc = a.doc;
        w->m_bQuasi = a.kind != 0 ? 1 : 0;
        return w;
    });
    // Their panes: kinds 4 and 5 (variance components), 6 and 7 (quasi).
    RegisterVCBivarPanes();
}

}  // namespace orv
