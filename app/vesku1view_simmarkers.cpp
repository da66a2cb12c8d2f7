// The sample view's Serial/Markers commands: genotyping errors of the simulated markers and
// the simulated marker files.
#include "app/vesku1view.h"
#include "framework/ui/winapp.h"
#include "framework/ui/modalrunner.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "simul/genotypingerrors.h"
#include "simul/simuldoc.h"
#include "simul/ui/genotypingerrorsdlg.h"
#include "simul/ui/markersimulationdlg.h"

namespace orv {

namespace {

// A Simulation document (a MarkerSet document is one too) simulates its markers its own way.
bool IsSimulationDocument(const CVesku1Doc* doc) { return dynamic_cast<const CSimulDoc*>(doc) != nullptr; }

bool HasRealTrait(const CVesku1Doc& doc) {
    for (const auto& t : doc.traitList)
        if (t->m_nType == TraitChar::kReal) return true;
    return false;
}

}  // namespace

// The switch is process-wide: every window that shows its state (the run panels) is told.
static void ShowGenotypingErrorsEverywhere() {
    if (CWinApp* app = AfxGetApp())
        for (CDocument* doc : app->GetDocManager().GetOpenDocuments()) doc->UpdateAllViews(nullptr);
}

void CVesku1View::OnGenotypingErrors() {
    GenotypingErrorSettings& settings = GenotypingErrors();
    // Errors switched on in a sample window act wherever a trait model is simulated, so they
    // can be switched off from any window; they are switched on only in a sample window.
    if (settings.on == 1) {
        settings.on = 0;
        ShowGenotypingErrorsEverywhere();
        return;
    }
    if (IsSimulationDocument(GetDocument())) return;
    CGenotypingErrorsDlg dlg;
    if (RunModal(dlg) != IDOK) return;
    SwitchOnGenotypingErrors(dlg.m_values, settings);
    ShowGenotypingErrorsEverywhere();
}

void CVesku1View::OnUpdateGenotypingErrors(CCmdUI* pCmdUI) const {
    const bool on = GenotypingErrors().on == 1;
    pCmdUI->Enable(GetDocument() != nullptr && (on || !IsSimulationDocument(GetDocument())));
    pCmdUI->SetCheck(on ? 1 : 0);
}

void CVesku1View::OnMarkersToFiles() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || IsSimulationDocument(doc) || !HasRealTrait(*doc)) return;
    CMarkerSimulationDlg dlg(*doc);
    RunModal(dlg);
}

void CVesku1View::OnUpdateMarkersToFiles(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && !IsSimulationDocument(doc) && HasRealTrait(*doc));
}

}  // namespace orv
