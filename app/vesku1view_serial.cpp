// The sample view's Serial commands (the Simulation view inherits them).
#include "app/vesku1view.h"
#include "framework/core/msgbox.h"
#include "framework/ui/modalrunner.h"
#include "sample/vesku1doc.h"
#include "simul/genotypingerrors.h"
#include "simul/traitmodel.h"
#include "simul/ui/simulpropdlg.h"

namespace orv {

void CVesku1View::OnTraitModel() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || !TraitModelEnabled(*doc)) return;
    CSimulPropDlg dlg;
    FillTraitModelSettings(*doc, dlg.m_settings);
    dlg.m_refusal = [doc](const TraitModelSettings& s) { return ResidualCorrelationRefusal(*doc, CorrelationsOf(*doc, s)); };
    if (RunModal(dlg) != IDOK) return;
    // A full store has shown its message already; a refusal of the engine has not.
    TraitModelRun run;
    run.errors = GenotypingErrors();
    if (RunTraitModel(*doc, dlg.m_settings, run) < 0) MessageBox(kMsgModelNotSimulated, std::string(), MB_OK | MB_ICONEXCLAMATION);
}

void CVesku1View::OnUpdateTraitModel(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && TraitModelEnabled(*doc));
}

}  // namespace orv
