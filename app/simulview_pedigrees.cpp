// The Simulation window's commands that build or rebuild its simulated pedigree set and trait
// set: the first display of a new document, Serial/Pedigrees/Edit, Serial/Pedigrees/
// Ascertainment and Edit/Add Trait/Bivariate (simulation). The dialogs
// run here; what is built on OK is simul/simpedigreesets.h. Cancel changes nothing.
#include "app/simulview.h"
#include "framework/core/msgbox.h"
#include "framework/ui/modalrunner.h"
#include "serial/ui/ascertsimdlg.h"
#include "serial/ui/pedigreestructdlg.h"
#include "simul/simpedigreesets.h"
#include "simul/simuldoc.h"
#include "simul/traitmodel.h"
#include "simul/ui/additionaltraitdlg.h"
#include "simul/ui/serialruncommands.h"

namespace orv {

bool CSimulView::PedigreeSetBusy() const {
    const CSimulDoc* doc = GetSimulDoc();
    // A serial run works on the sample and the trait set: neither may be replaced under it.
    return doc == nullptr || doc->runningMark.load() != 0 || (serialRun && serialRun->Run().IsActive());
}

void CSimulView::SimulateSampleNow() {
    CSimulDoc* doc = GetSimulDoc();
    // Without a trait model there are no locus columns to simulate into.
    if (doc == nullptr || !serialRun || doc->simulModel.nLoci != CSimulModel::kLoci) return;
    serialRun->Run().PrepareSample(1);
}

void CSimulView::PedigreeSetReplaced(const std::string& fault) {
    // The rows the sheet had selected or marked belong to the old individuals.
    m_nSelectedRow = -1;
    m_nMarkedFirstRow = m_nMarkedLastRow = m_nMarkedPedigree = -1;
    Invalidate();
    if (!fault.empty()) MessageBox(fault, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
}

namespace {

// The dialog's outcome as the set builders take it.
PedigreeSetChoice SetChoiceOf(PedigreeStructChoice& choice) {
    PedigreeSetChoice c;
    c.constructed = choice.mode != 0;
    c.individuals = std::move(choice.individuals);
    c.source = choice.source;
    return c;
}

}  // namespace

void CSimulView::OnNewDocumentSet() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr) return;
    doc->sourceSample = nullptr;
    PedigreeStructChoice choice;
    if (!OpenPedigreeStructDlg(this, *doc, choice)) {
        // A new document without pedigrees shows the run panel alone.
        displayMode = kSimShowRunPanel;
        return;
    }
    PedigreeSetReplaced(BuildNewPedigreeSet(*doc, SetChoiceOf(choice)));
}

void CSimulView::OnPedigreesEdit() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr || PedigreeSetBusy()) return;
    PedigreeStructChoice choice;
    // The dialog works on its own list: Cancel leaves the document's set as it was.
    if (OpenPedigreeStructDlg(this, *doc, choice, doc->KeepsStructureArrays()))
        PedigreeSetReplaced(EditPedigreeSet(*doc, SetChoiceOf(choice), [this] { SimulateSampleNow(); }));
    doc->ComputeStatistics();
}

void CSimulView::OnPedigreesAscertainment() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr || PedigreeSetBusy()) return;
    AscertainmentChoice choice = CurrentAscertainment(*doc);
    CAscertSimDlg dlg(this);
    dlg.pedigreeNumber = choice.pedigrees;
    dlg.pointerLowerLevel = choice.pointerLowerLevel;
    dlg.probandLowerLevel = choice.probandLowerLevel;
    dlg.probandConstantLevel = choice.probandConstantLevel;
    dlg.probandMaxPi = choice.probandMaxPi;
    if (RunModal(dlg) != IDOK) return;
    choice.pedigrees = dlg.pedigreeNumber;
    choice.pointerLowerLevel = dlg.pointerLowerLevel;
    choice.probandLowerLevel = dlg.probandLowerLevel;
    choice.probandConstantLevel = dlg.probandConstantLevel;
    choice.probandMaxPi = dlg.probandMaxPi;
    PedigreeSetReplaced(BuildAscertainmentSet(*doc, choice, [this] { SimulateSampleNow(); }));
}

void CSimulView::OnAddTraitBivariateSim() {
    CSimulDoc* doc = GetSimulDoc();
    if (doc == nullptr || PedigreeSetBusy()) return;
    CAdditionalTraitDlg dlg(this);
    FillAdditionalTraitSettings(*doc, dlg.m_settings);
    dlg.m_refusal = [doc](const AdditionalTraitSettings& s) { return ResidualCorrelationRefusal(*doc, CorrelationsOf(*doc, s)); };
    // Cancel keeps the trait set as it is (the user's formula traits stay).
    if (RunModal(dlg) != IDOK) return;
    AddSecondSimulatedTrait(*doc, dlg.m_settings, [this] { SimulateSampleNow(); });
}

}  // namespace orv
