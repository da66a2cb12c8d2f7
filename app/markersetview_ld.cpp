// Serial/Markers/LD Computation of a marker-set window: the LD Computation dialog on the
// view's own LD worker, whose queued reports have the view as their context (they go with
// it), and which the view stops and joins when it closes.
#include <QMetaObject>

#include "app/ldgraph.h"
#include "app/markersetview.h"
#include "framework/ui/modalrunner.h"
#include "simul/ldrun.h"
#include "simul/ui/ldcomputationdlg.h"

namespace orv {

void CMarkerSetView::OnLdComputation() {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    if (doc == nullptr) return;
    if (!m_ld)
        m_ld = std::make_shared<CLdComputation>([this](std::function<void()> call) {
            QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
        });
    CLDComputationDlg dlg(*doc, *m_ld, this);
    dlg.onDisplay = [this](int measure) { OpenLdGraphs(measure); };
    dlg.onDiscardGraphs = [this] { CloseLdGraphs(); };
    RunModal(dlg);
}

void CMarkerSetView::OpenLdGraphs(int measure) {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    if (doc != nullptr) OpenLDGraphs(*doc, measure);
}

void CMarkerSetView::CloseLdGraphs() {
    CMarkerSetDoc* doc = GetMarkerSetDoc();
    if (doc != nullptr) CloseLDGraphs(*doc);
}

}  // namespace orv
