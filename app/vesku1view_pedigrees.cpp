// The sample view's pedigree commands: Serial/Pedigrees/Construct (32807), which gives an
// empty sample its pedigrees through the pedigree-structure dialog, and the pedigree browser
// (32827). What Construct builds on OK is serial/pedigreesets.h.
#include "app/vesku1view.h"
#include "framework/core/msgbox.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/waitcursor.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "serial/pedigreesets.h"
#include "serial/ui/pedigreestructdlg.h"
#include "serial/ui/samplepedigreedlg.h"

namespace orv {

void CVesku1View::OnConstructPedigrees() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || doc->m_nIndividuals != 0 || !doc->indList.empty()) return;
    PedigreeStructChoice choice;
    if (!OpenPedigreeStructDlg(this, *doc, choice)) return;
    std::string fault;
    CWaitCursor wait;
    if (choice.mode == 0) {
        if (choice.source == nullptr || !ConstructFromSample(*doc, *choice.source))
            fault = "The pedigrees of the sample cannot be copied.";
    } else {
        fault = ConstructFromIndividuals(*doc, std::move(choice.individuals));
    }
    if (!fault.empty()) MessageBox(fault, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
}

void CVesku1View::OnUpdateConstructPedigrees(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && doc->m_nIndividuals == 0 && doc->indList.empty());
}

void CVesku1View::OnSamplePedigrees() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || !doc->Work_Array || doc->Work_Array->m_nPedigrees < 1) return;
    CSamplePedigreeDlg dlg(*doc, m_nSelectedRow, this);
    dlg.onShow = [this](int32_t pedigree) { ScrollToPedigree(pedigree); };
    // A viewer beside the sheet: at the view's left edge.
    dlg.move(mapToGlobal(QPoint(0, 0)));
    RunModal(dlg);
}

}  // namespace orv
