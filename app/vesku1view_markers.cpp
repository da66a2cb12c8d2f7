// The sample view's marker tools: the Mendelian-error test of a marker column, the trait
// selection dialog in its four modes (missing mean, list of selected traits, marker from
// allele columns, haplotype recovery), and marker factorisation.
#include "app/enablerules.h"
#include "app/vesku1view.h"
#include "graphs/ui/curveformuladlg.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/progressbar.h"
#include "framework/ui/waitcursor.h"
#include "res/resource.h"
#include "sample/kernel_inputs.h"
#include "sample/vesku1doc.h"
#include "traits/haplotypes.h"
#include "traits/mendel_errors.h"
#include "traits/trait_select.h"
#include "traits/ui/markerfactordlg.h"
#include "traits/ui/traitselectdlg.h"

namespace orv {

namespace {

// The bar's heights: the error test's and the recovery's.
constexpr int kTestErrorsBar = 20;
constexpr int kRecoveryBar = 15;

void RunTraitSelect(CVesku1View& view, int32_t mode) {
    CVesku1Doc* doc = view.GetDocument();
    if (doc == nullptr) return;
    CTraitSelectDlg dlg;
    dlg.document = doc;
    dlg.mode = mode;
    RunModal(dlg);
}

}  // namespace

void CVesku1View::OnColumnTestErrors() {
    CVesku1Doc* doc = GetDocument();
    TraitChar* marker = m_pLabelTrait;
    if (doc == nullptr || marker == nullptr || marker->m_nType != TraitChar::kMarker) return;
    // The test rebuilds the kernel's error list, which an earlier pedigree list referred to.
    m_nPrintMode = 0;
    MendelErrorViews views;
    views.showTable = [this](const std::string& table) {
        CNormalCursorWhileAsking pointer;
        ShowReportText(kMarkerErrorsCaption, table, this);
    };
    views.previewPedigrees = [this, marker] {
        CNormalCursorWhileAsking pointer;
        m_nPrintMode = 1;
        m_pLabelTrait = marker;
        OnCmdMsg(res::ID_FILE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr);
        return true;
    };
    // The test goes through every nuclear family of the sample.
    CWaitCursor wait;
    CProgressBar bar(this, kTestErrorsBar);
    TestMendelErrors(*doc, *marker, &bar, views);
}

void CVesku1View::OnAddTraitMissingMean() { RunTraitSelect(*this, kSelectMean); }
void CVesku1View::OnEditTraitListOfSelected() { RunTraitSelect(*this, kSelectList); }
void CVesku1View::OnAddTraitMarkerFromAlleles() { RunTraitSelect(*this, kSelectAlleles); }
void CVesku1View::OnAddTraitHaplotypeRecover() { RunTraitSelect(*this, kSelectHaplotype); }

void CVesku1View::OnAddTraitFactorizedMarker() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    // The dialog counts the alleles over the published pedigree structure.
    PublishWorkArrays(*doc, true);
    CMarkerFactorDlg dlg(doc, m_pLabelTrait);
    RunModal(dlg);
}

bool CVesku1View::RecoverHaplotypes(const std::string& name, int32_t mode, TraitChar* marker1, TraitChar* marker2,
                                    TraitChar* target) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return false;
    CWaitCursor wait;
    CProgressBar bar(this, kRecoveryBar);
    return orv::RecoverHaplotypes(*doc, name, mode, marker1, marker2, target, &bar);
}

namespace {

template <class Rule>
void Apply(const CVesku1View& view, CCmdUI* ui, Rule rule) {
    const CVesku1Doc* doc = view.GetDocument();
    ui->Enable(doc != nullptr && rule(CountSample(*doc)));
}

}  // namespace

void CVesku1View::OnUpdateNeedsMarker(CCmdUI* ui) const {
    Apply(*this, ui, [](const SampleCounts& c) { return c.traitsOfType[4] > 0; });
}
void CVesku1View::OnUpdateListOfSelected(CCmdUI* ui) const {
    Apply(*this, ui, [](const SampleCounts& c) { return c.traits >= 2; });
}
void CVesku1View::OnUpdateMarkerFromAlleles(CCmdUI* ui) const {
    Apply(*this, ui, [](const SampleCounts& c) { return c.traitsOfType[1] + c.traitsOfType[3] >= 2; });
}
void CVesku1View::OnUpdateHaplotypeRecover(CCmdUI* ui) const {
    Apply(*this, ui, [](const SampleCounts& c) { return c.traitsOfType[4] >= 2; });
}

}  // namespace orv
