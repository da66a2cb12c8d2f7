// The model-window classes the launch sequence makes: their factories hand each window the
// sample view's staged model, its document and, for a further window of the same kind, the
// launch sequence itself.
#include "app/launchers.h"
#include "app/tablereruns.h"
#include "models/ui/childbutton.h"
#include "models/ui/marsegchild.h"

namespace orv {

void RegisterModelWindows() {
    RegisterTableCommands();
    RegisterModelWindow(ModelWindowClass::ChildButton, [](const ModelWindowArgs& a) -> IModelWindow* {
        auto* w = new CChildButton();
        w->m_pSampleView = a.view;
        w->m_pStaging = a.view != nullptr ? &a.view->m_staging : nullptr;
        w->m_pDoc = a.doc;
        w->m_pComputeModel = static_cast<CComputeModel*>(a.sourceModel);
        CVesku1Doc* doc = a.doc;
        // A further window opens on the same sample with the sample's own view.
        w->m_launchFurther = [doc] {
            if (auto* view = doc != nullptr ? dynamic_cast<CVesku1View*>(doc->m_pView) : nullptr)
                LaunchModelWindow(*view, ModelWindowClass::ChildButton, 0, LaunchSpec{});
        };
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
}

}  // namespace orv
