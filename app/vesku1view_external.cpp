// The sample view's outside programs: the FBAT and QTDT switches and their runs on the
// view's sample, through the bridges.
#include "app/vesku1app.h"
#include "app/vesku1view.h"
#include "models/tdtbridges.h"
#include "models/ui/tdtmodeldlg.h"

namespace orv {

// Both commands pass the kind of program, the startup directory and this view to
// OnExternalProgram, which does the work.
void CVesku1View::OnExternalFbat() { OnExternalProgram(ExternalProgram::kFbat, g_strStartupDir, this); }

void CVesku1View::OnExternalQtdt() { OnExternalProgram(ExternalProgram::kQtdt, g_strStartupDir, this); }

// The FBAT and QTDT items are always enabled. Their check mark follows the shared atomic flag,
// read again at each update.
void CVesku1View::OnUpdateExternalFbat(CCmdUI* pCmdUI) const {
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(g_bFbatEnabled.load() != 0 ? 1 : 0);
}

void CVesku1View::OnUpdateExternalQtdt(CCmdUI* pCmdUI) const {
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(g_bQtdtEnabled.load() != 0 ? 1 : 0);
}

// Without a document nothing runs and the output pointers are not written. Otherwise the bridge
// gets the program from GetFbatProgram. RunQtdt works the same way for its two P-values.
void CVesku1View::RunFbat(const int32_t* codes, const float* trait, double* statistic, double* pValue) {
    if (CVesku1Doc* doc = GetDocument()) {
        BridgeRun run;
        run.program = GetFbatProgram();
        orv::RunFbat(*doc, codes, trait, statistic, pValue, run);
    }
}

void CVesku1View::RunQtdt(const int32_t* codes, const float* trait, double* plainP, double* cpP) {
    if (CVesku1Doc* doc = GetDocument()) {
        BridgeRun run;
        run.program = GetQtdtProgram();
        orv::RunQtdt(*doc, codes, trait, plainP, cpP, run);
    }
}

}  // namespace orv
