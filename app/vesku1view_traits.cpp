// The sample view's trait-column commands: deleting a trait, the column Print, the derived
// traits made from the selected column or a dialog, and the internal columns' switch.
#include <algorithm>
#include <utility>
#include <vector>

#include <array>
#include <filesystem>

#include "app/childgraph.h"
#include "app/enablerules.h"
#include "app/vesku1view.h"
#include "framework/core/msgbox.h"
#include "framework/ui/filedialogs.h"
#include "framework/ui/modalrunner.h"
#include "framework/ui/waitcursor.h"
#include "graphs/ui/curveselectdlg.h"
#include "res/resource.h"
#include "sample/kernel_inputs.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"
#include "traits/adjusted.h"
#include "traits/minor_alleles.h"
#include "traits/pedigree_summary.h"
#include "traits/save_as_text.h"
#include "traits/standardize.h"
#include "traits/ui/standardizationdlg.h"

namespace orv {

namespace {

// Compares addresses only and never reads through trait, so it can vet a pointer kept across a
// modal question or another window's edit before the pointer is used.
bool InTraitList(const CVesku1Doc& doc, const TraitChar* trait) {
    for (const auto& t : doc.traitList)
        if (t.get() == trait) return true;
    return false;
}

// A null pointer gives false, so callers can pass m_pLabelTrait without checking it first.
bool IsNumeric(const TraitChar* t) {
    return t != nullptr && (t->m_nType == TraitChar::kInteger || t->m_nType == TraitChar::kReal);
}

}  // namespace

// Only the view's selected column reacts: when it is the trait being deleted, the selection is
// dropped and the cell editor closed, so neither keeps working on that trait; any other trait
// leaves the view alone.
void CVesku1View::OnTraitDeleted(const TraitChar& trait) {
    if (m_pLabelTrait == &trait) {
        m_pLabelTrait = nullptr;
        CloseCellEditor();
    }
}

// ---------------------------------------------------------------------------------------
// ColMenu/Delete

void CVesku1View::OnColumnDelete() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || m_pLabelTrait == nullptr) return;
    // The name is copied because the question below lets other windows run, and the trait may be
    // deleted before the answer comes.
    const std::string name = m_pLabelTrait->m_strName;
    if (MessageBox("Delete the trait <" + name + ">, are you sure ?", kProgramCaption, MB_OKCANCEL) != IDOK) return;
    // The question let other windows run: the trait may have gone meanwhile.
    if (m_pLabelTrait == nullptr || !InTraitList(*doc, m_pLabelTrait)) return;
    // The number is taken before the pointer is cleared; the selection and the cell editor are
    // dropped before DeleteTrait, so the view holds nothing of the trait while it goes.
    const int32_t key = m_pLabelTrait->m_nNumber;
    m_pLabelTrait = nullptr;
    CloseCellEditor();
    // The sample's windows are redrawn without the column: seconds on a big sample.
    CWaitCursor wait;
    doc->DeleteTrait(key);
}

// ---------------------------------------------------------------------------------------
// Edit/Add Trait/Sex as Integer

void CVesku1View::OnAddTraitSexAsInteger() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    const int32_t slot = doc->AddIntTrait("ISex", 0, "Sex as integer 1 - male, 2 - female", std::string());
    // A negative slot means no column was added, and nothing else is done; otherwise slot indexes
    // the document's pmas column arrays.
    if (slot < 0) return;
    CWaitCursor wait;
    int32_t* column = doc->pmas[static_cast<size_t>(slot)].get();
    // Rows are bounded by both the individual count and the list, so neither is read past: 120
    // individuals with 118 in indList gives 118 rows.
    const auto rows = std::min<int32_t>(doc->m_nIndividuals, static_cast<int32_t>(doc->indList.size()));
    // With work arrays, the values are copied from iProbStat after LoadProbStat fills it, also
    // bounded by the work arrays' own count; without them, each individual's GetSex is used.
    if (CWorkArrays* wa = doc->Work_Array.get()) {
        wa->LoadProbStat(*doc);
        for (int32_t i = 0; i < rows && i < wa->m_nIndividuals; ++i) column[i] = wa->iProbStat[static_cast<size_t>(i)];
    } else {
        for (int32_t i = 0; i < rows; ++i) column[i] = doc->indList[static_cast<size_t>(i)]->GetSex();
    }
    doc->UpdateAllViews(nullptr);
}

// ---------------------------------------------------------------------------------------
// ColMenu/Print

void CVesku1View::OnColumnPrint() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || m_pLabelTrait == nullptr || !InTraitList(*doc, m_pLabelTrait)) return;
    // The work arrays are published before Work_Array is read below.
    PublishWorkArrays(*doc, false);
    // One entry per pedigree with a measured member: its first member, 1-based, twice.
    std::vector<std::pair<int32_t, int32_t>> entries;
    const CWorkArrays* wa = doc->Work_Array.get();
    const auto P = static_cast<int32_t>(doc->sampleList.size());
    // The loop reads ins[i + 1], so it stops one short of ins' size as well as at the pedigree
    // count: with 4 entries in ins, i runs from 0 to 2.
    for (int32_t i = 0; wa != nullptr && i < P && static_cast<size_t>(i) + 1 < wa->ins.size(); ++i)
        if (doc->CountMeasured(i, m_pLabelTrait->m_nNumber) > 0) {
            // ins[i + 1] + 1 turns the stored position into the 1-based number, so 41 gives the
            // entry (42, 42).
            const int32_t first = wa->ins[static_cast<size_t>(i) + 1] + 1;
            entries.emplace_back(first, first);
        }
    // Both a pedigree-less trait and a refused list end here: print mode goes back to 0 and the
    // lists are released, but only an empty trait gets the message.
    if (entries.empty() || !ReplaceErrorLists(entries)) {
        if (entries.empty()) MessageBox("Empty trait", "Marker errors", MB_OK);
        m_nPrintMode = 0;
        ReleaseErrorLists();
        return;
    }
    // Print mode 1 is set before the preview command is routed, so the preview shows these
    // entries.
    m_nPrintMode = 1;
    OnCmdMsg(res::ID_FILE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr);
}

// Returns false, doing nothing, when there is no document, the marker is no longer in the trait
// list or g_nErrorCount is not positive. Otherwise it brings this view's frame forward, makes the
// marker the selected column, starts the preview in mode 1 and returns true.
bool CVesku1View::PreviewMarkerErrors(const TraitChar& marker) {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr || !InTraitList(*doc, &marker) || g_nErrorCount <= 0) return false;
    if (CMDIChildWnd* frame = GetParentFrame()) {
        frame->show();
        frame->MDIActivate();
        frame->SetActiveView(this);
    }
    // The selection is held as a non-const pointer, hence the cast.
    m_pLabelTrait = const_cast<TraitChar*>(&marker);
    m_nPrintMode = 1;
    OnCmdMsg(res::ID_FILE_PRINT_PREVIEW, CN_COMMAND, nullptr, nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------
// View/Internal Parameters

void CVesku1View::OnViewInternalParameters() {
    // Any non-zero value turns the columns off, so the flag stays 0 or 1.
    m_bShowInternal = m_bShowInternal != 0 ? 0 : 1;
    OnUpdate(nullptr, 0, nullptr);
}

// While the document has m_pImport, the command is disabled and internal columns are forced on;
// that branch leaves the check mark as it was.
void CVesku1View::OnUpdateViewInternalParameters(CCmdUI* pCmdUI) {
    const CVesku1Doc* doc = GetDocument();
    if (doc != nullptr && doc->m_pImport != nullptr) {
        pCmdUI->Enable(false);
        m_bShowInternal = 1;
        return;
    }
    pCmdUI->SetCheck(m_bShowInternal == 1 ? 1 : 0);
}


// ---------------------------------------------------------------------------------------
// Edit/Add Trait/Standardized, ColMenu/Standardize

void CVesku1View::OnAddTraitStandardized() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    // The dialog starts at the selected column but may return another trait, which then becomes
    // the selection and gives the column title before the trait is made.
    CStandardizationDlg dlg(doc, m_pLabelTrait, CStandardizationDlg::kStandardize, this);
    if (RunModal(dlg) != IDOK || dlg.trait == nullptr) return;
    m_pLabelTrait = dlg.trait;
    UpdatePedigreeColumnTitle();
    StandardizeOptions options;
    options.group = dlg.group;
    options.sexSensitive = dlg.sexSensitive;
    options.saveGroupMean = dlg.saveGroupMean;
    CWaitCursor wait;
    AddStandardizedTrait(*doc, *dlg.trait, options, dlg.newName);
}

// Only a numeric selected column opens the dialog; any other selection does nothing.
void CVesku1View::OnColumnStandardize() {
    if (IsNumeric(m_pLabelTrait)) OnAddTraitStandardized();
}

// ---------------------------------------------------------------------------------------
// Edit/Add Trait/Number of Minor Allele, ColMenu/N of MinAllele

void CVesku1View::OnAddTraitMinorAlleles() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    CStandardizationDlg dlg(doc, m_pLabelTrait, CStandardizationDlg::kMinorAlleles, this);
    if (RunModal(dlg) != IDOK || dlg.trait == nullptr) return;
    m_pLabelTrait = dlg.trait;
    UpdatePedigreeColumnTitle();
    CWaitCursor wait;
    AddMinorAlleleTrait(*doc, *dlg.trait, dlg.group, dlg.newName);
}

// ---------------------------------------------------------------------------------------
// ColMenu/Pedigree Mean, Min, Max, Diff, DMax

namespace {

// Shared by the five column commands below; kind picks which pedigree summary is added. The
// selected trait must be numeric and still in the document.
void PedigreeSummary(CVesku1View& view, int32_t kind) {
    CVesku1Doc* doc = view.GetDocument();
    TraitChar* trait = view.m_pLabelTrait;
    if (doc == nullptr || !IsNumeric(trait) || !InTraitList(*doc, trait)) return;
    CWaitCursor wait;
    AddPedigreeSummaryTrait(*doc, *trait, kind);
}

}  // namespace

void CVesku1View::OnColumnPedigreeMean() { PedigreeSummary(*this, kPedigreeMean); }
void CVesku1View::OnColumnPedigreeMin() { PedigreeSummary(*this, kPedigreeMin); }
void CVesku1View::OnColumnPedigreeMax() { PedigreeSummary(*this, kPedigreeMax); }
void CVesku1View::OnColumnPedigreeDiff() { PedigreeSummary(*this, kPedigreeDiff); }
void CVesku1View::OnColumnPedigreeDMax() { PedigreeSummary(*this, kPedigreeDMax); }

// ---------------------------------------------------------------------------------------
// Edit/Add Trait/Adjusted, Edit/Edit Trait/Adjusted, ColMenu/Adjustment

void CVesku1View::OnAddTraitAdjusted() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    CCurveSelectDlg dlg(doc, CCurveSelectDlg::kCreateAdjusted, this);
    // The proposed name counts the new trait: with 3 traits it is "Trait 4", which the dialog may
    // change.
    dlg.traitName = "Trait " + std::to_string(doc->traitList.size() + 1);
    if (RunModal(dlg) != IDOK || dlg.selectedCurve == nullptr) return;
    CWaitCursor wait;
    AddAdjustedTrait(*doc, *dlg.selectedCurve, dlg.traitName, dlg.description);
}

void CVesku1View::OnEditTraitAdjusted() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    CCurveSelectDlg dlg(doc, CCurveSelectDlg::kEditAdjusted, this);
    if (RunModal(dlg) != IDOK || dlg.selectedCurve == nullptr || dlg.selectedTrait == nullptr) return;
    CWaitCursor wait;
    // The viewport is redrawn only when the edit reports a change.
    if (EditAdjustedTrait(*doc, *dlg.selectedTrait, *dlg.selectedCurve, dlg.description)) viewport()->update();
}

void CVesku1View::OnColumnAdjustment() {
    // Only a numeric selected column starts a new curve.
    if (IsNumeric(m_pLabelTrait)) OnCurvesNew();
}

// ---------------------------------------------------------------------------------------
// Sample/Save As Text

void CVesku1View::OnSampleSaveAsText() {
    CVesku1Doc* doc = GetDocument();
    if (doc == nullptr) return;
    FileDialogRequest request;
    request.open = false;
    // The proposed name comes from the title and goes into the document's own folder when it has a
    // path; an unsaved document proposes the bare name.
    std::string proposed = ProposedTextFileName(doc->GetTitle());
    if (!doc->GetPathName().empty())
        proposed = (std::filesystem::path(doc->GetPathName()).parent_path() / proposed).string();
    request.initialPath = proposed;
    request.filters = {{"Text Files (*.txt)", "*.txt"}};
    const std::string chosen = GetFileDialogs().GetFileName(request, this);
    if (chosen.empty()) return;
    const std::string path = TextFilePath(chosen);
    // The dialog asked about the name chosen, not about the one the extension makes.
    std::error_code ec;
    // The question is asked only when the extended path differs and already exists; a failing
    // exists check counts as absent, so no question is asked.
    if (path != chosen && std::filesystem::exists(path, ec) &&
        MessageBox(ReplaceQuestionText(path), std::string(), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // m_strColTitle is read one place ahead: titles[i] takes entry i + 1 when present and
    // non-empty, else the fallback. With three entries, titles 0 and 1 come from entries 1 and 2,
    // the rest from the fallbacks.
    const std::array<std::string, 6> fallback = {PedigreeColumnTitle(), "Individ", "Father", "Mother", "Sex", "Proband"};
    std::array<std::string, 6> titles;
    for (size_t i = 0; i < titles.size(); ++i)
        titles[i] = m_strColTitle.size() > i + 1 && !m_strColTitle[i + 1].empty() ? m_strColTitle[i + 1] : fallback[i];
    CWaitCursor wait;
    WriteSampleText(path, FormatSampleText(*doc, titles, TraitsToSave(*doc)));
}

// ---------------------------------------------------------------------------------------
// Enable rules

void CVesku1View::OnUpdateSampleSaveAsText(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    // The command's state follows the sheet rule on the sample's counts; the check mark shows
    // whether any traits are selected.
    pCmdUI->Enable(doc != nullptr && sheet_rules::SaveAsText(CountSample(*doc)));
    pCmdUI->SetCheck(doc != nullptr && !doc->selectedTraits.empty() ? 1 : 0);
}

// Each of these update handlers asks one sheet rule about the sample's counts and disables the
// command when there is no document.
void CVesku1View::OnUpdateNeedsNumericColumn(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && sheet_rules::NeedsNumericColumn(CountSample(*doc)));
}

void CVesku1View::OnUpdateNeedsCurve(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && sheet_rules::NeedsCurve(CountSample(*doc)));
}

void CVesku1View::OnUpdateNeedsAdjustedTrait(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && sheet_rules::NeedsAdjustedTrait(CountSample(*doc)));
}

// Coded columns are judged by the text-column rule.
void CVesku1View::OnUpdateNeedsCodedColumn(CCmdUI* pCmdUI) const {
    const CVesku1Doc* doc = GetDocument();
    pCmdUI->Enable(doc != nullptr && sheet_rules::NeedsTextColumn(CountSample(*doc)));
}

// No document check is needed here: a null selection is simply not numeric.
void CVesku1View::OnUpdateColumnAdjustment(CCmdUI* pCmdUI) const { pCmdUI->Enable(IsNumeric(m_pLabelTrait)); }

}  // namespace orv
