// The sample view's commands that open graph windows.
#include <QMdiArea>

#include "app/childgraph.h"
#include "app/newcurvedlg.h"
#include "app/vesku1view.h"
#include "framework/ui/mdiframe.h"
#include "framework/ui/winapp.h"
#include "sample/vesku1doc.h"

namespace orv {

std::function<int(CNewCurveDlg& dlg)> CVesku1View::s_runNewCurveDlg = [](CNewCurveDlg& dlg) { return dlg.DoModal(); };

void CVesku1View::OnUpdateCurvesNew(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && doc->CountTraits(TraitChar::kInteger, 0) + doc->CountTraits(TraitChar::kReal, 0) > 0);
}

void CVesku1View::OnCurvesNew() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    CNewCurveDlg dlg(doc, this);
    if (s_runNewCurveDlg(dlg) != IDOK) return;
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

}  // namespace orv
