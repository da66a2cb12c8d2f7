// The sample view's trait reports: Edit/Add Trait/From Text File, View/Statistics,
// ColMenu/Properties and View/Genetic correlation. The three dialogs read the statistics
// kernel, so the document's work arrays are published before each opens.
#include <filesystem>

#include "app/enablerules.h"
#include "app/vesku1app.h"
#include "app/vesku1view.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/waitcursor.h"
#include "sample/kernel_inputs.h"
#include "sample/vesku1doc.h"
#include "traits/traitimport.h"
#include "traits/ui/gencorreldlg.h"
#include "traits/ui/statisticsdlg.h"
#include "traits/ui/traitpropertiesdlg.h"

namespace orv {

void CVesku1View::OnAddTraitFromTextFile() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    FileDialogRequest request;
    request.open = true;
    request.filters = {{"All Files (*.*)", "*.*"}, {"Text files (*.txt)", "*.txt"}};
    const std::string chosen = GetFileDialogs().GetFileName(request, this);
    if (chosen.empty()) return;
    // The trait keeps the full path of its file.
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(chosen, error);
    CWaitCursor wait;
    ImportTraitFromTextFile(*doc, error ? chosen : full.string());
}

void CVesku1View::OnUpdateNeedsIndividuals(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && !doc->indList.empty());
}

void CVesku1View::OnViewStatistics() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    PublishWorkArrays(*doc, true);
    CStatisticsDlg dlg;
    dlg.document = doc;
    RunModal(dlg);
}

void CVesku1View::OnColumnProperties() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    PublishWorkArrays(*doc, true);
    CTraitPropertiesDlg dlg;
    dlg.document = doc;
    dlg.trait = m_pLabelTrait;
    dlg.maximizing = &g_bMaximizing;
    dlg.serialRunning = &g_bSimulRunning;
    RunModal(dlg);
}

void CVesku1View::OnViewGeneticCorrelation() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    PublishWorkArrays(*doc, true);
    CGenCorrelDlg dlg;
    dlg.document = doc;
    RunModal(dlg);
}

}  // namespace orv
