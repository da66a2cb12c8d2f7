// The commands that open graph windows: the sample view's View/Curves/New and
// View/Curves/Load, and the one function that opens a stored curve, which the graph
// window's Load and the navigator tree use too.
#include <QMdiArea>

#include "app/childgraph.h"
#include "app/newcurvedlg.h"
#include "app/vesku1view.h"
#include "framework/core/msgbox.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/winapp.h"
#include "graphs/ui/curveselectdlg.h"
#include "sample/vesku1doc.h"

namespace orv {


void CVesku1View::OnUpdateCurvesNew(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && doc->CountTraits(TraitChar::kInteger, 0) + doc->CountTraits(TraitChar::kReal, 0) > 0);
}

void CVesku1View::OnCurvesNew() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    CNewCurveDlg dlg(doc, this);
    dlg.trait = m_pLabelTrait;  // the selected column, when the trait list holds it
    if (RunModal(dlg) != IDOK) return;
    auto* graph = new CChildGraph;
    graph->doc = doc;
    graph->covar = dlg.covariate;
    graph->trait = dlg.trait;
    graph->group = dlg.group;
    graph->plot.groupValue = dlg.groupValue;
    graph->plot.traitName = dlg.traitText;
    graph->plot.covarName = dlg.covariateText;
    graph->plot.groupName = dlg.groupText;
    graph->plot.groupValueName = dlg.groupValueText;
    graph->plot.title = dlg.WindowTitle();
    if (!graph->Create(AfxGetMainWnd())) {
        graph->deleteLater();
        return;
    }
    graph->show();
    graph->MDIActivate();
}

void CVesku1View::OnCurvesLoad() {
    if (CVesku1Doc* doc = GetDocument()) LoadStoredCurve(*doc, this);
}

void CVesku1View::OnUpdateCurvesLoad(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && !doc->m_curves.list.empty());
}

std::string CurveTraitGoneMessage(const std::string& traitName) {
    return "The curve cannot be loaded: its trait \"" + traitName + "\" is no longer in the sample !";
}

namespace {

void RefuseGoneTrait(const std::string& name) {
    MessageBox(CurveTraitGoneMessage(name), kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

CChildGraph* OpenStoredCurve(CVesku1Doc& doc, const CGraphDat& curve, CMDIFrameWnd* mainFrame) {
    // A key that names no trait would read the column of no trait (or, for the grouping,
    // the sexes instead of the group the curve was fitted on): the curve is not opened.
    TraitChar* y = doc.GetTrait(curve.traitKey);
    TraitChar* x = doc.GetTrait(curve.covarKey);
    TraitChar* g = curve.groupKey != -1 ? doc.GetTrait(curve.groupKey) : nullptr;
    if (y == nullptr) {
        RefuseGoneTrait(curve.traitName);
        return nullptr;
    }
    if (x == nullptr) {
        RefuseGoneTrait(curve.covarName);
        return nullptr;
    }
    if (curve.groupKey != -1 && g == nullptr) {
        RefuseGoneTrait(curve.groupName);
        return nullptr;
    }
    auto* graph = new CChildGraph;
    graph->doc = &doc;
    graph->trait = y;
    graph->covar = x;
    graph->group = g;
    graph->plot.title = curve.name;
    graph->plot.traitName = curve.traitName;
    graph->plot.covarName = curve.covarName;
    graph->plot.groupName = curve.groupName;
    graph->plot.groupValue = curve.groupValue;
    graph->plot.groupValueName = curve.groupValueName;
    if (!graph->Create(mainFrame, &curve)) {
        graph->deleteLater();
        return nullptr;
    }
    graph->show();
    graph->MDIActivate();
    return graph;
}

void LoadStoredCurve(CVesku1Doc& doc, QWidget* parent) {
    CCurveSelectDlg dlg(&doc, CCurveSelectDlg::kLoad, parent);
    if (RunModal(dlg) != IDOK || dlg.selectedCurve == nullptr) return;
    OpenStoredCurve(doc, *dlg.selectedCurve, AfxGetMainWnd());
}

}  // namespace orv
