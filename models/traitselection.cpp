/*
 * Backs one trait-and-covariate choice of a model dialog. It fills the two combo boxes from the
 * document's trait list, loads the chosen trait and covariate into a private CWorkArrays, keeps
 * that copy's pedigree mask, and writes the four counts. MakeWorkArrays must run first, because
 * the loading, masking, mask-taking and counting methods do nothing while m_pWork is null. The
 * trait key moves from the combo's item data into m_nTraitKey, and that key then drives trait
 * loading, exclusion, masking and the counts. StoreIn hands the names and the key to the staged
 * model.
 */
#include "models/traitselection.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/core/missing.h"
#include "models/segrdefaults.h"
#include "optim/staging.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orv {

std::string FormatCount4(int32_t n) {
    char b[32];
    // A 32-byte buffer holds any int32 value; "%4d" only pads, so a value such as 12345 prints in
    // full.
    std::snprintf(b, sizeof b, "%4d", n);
    return b;
}

namespace {

// The measured values of an integer trait's column, as floats.
std::vector<float> IntColumnValues(const CVesku1Doc& doc, const TraitChar& t) {
    std::vector<float> v;
    // An out-of-range slot or an absent column gives an empty vector; otherwise there is one entry
    // per individual, with missing entries as kMissingFloat.
    if (t.m_nSlot < 0 || t.m_nSlot >= kMaxTraitColumns || !doc.pmas[t.m_nSlot]) return v;
    const int32_t* col = doc.pmas[t.m_nSlot].get();
    for (int32_t i = 0; i < doc.m_nIndividuals; ++i)
        v.push_back(col[i] >= kMissingInt ? kMissingFloat : static_cast<float>(col[i]));
    return v;
}

}  // namespace

CTraitSelection::CTraitSelection(CVesku1Doc& doc, IDialogControls& controls, const TraitSelectionIds& ids,
                                 TraitPredicate analysable)
    : m_doc(doc), m_controls(controls), m_ids(ids), m_analysable(std::move(analysable)) {}

CTraitSelection::~CTraitSelection() = default;

bool CTraitSelection::IsNumeric(const CVesku1Doc&, const TraitChar& t) {
    return t.m_nType == TraitChar::kInteger || t.m_nType == TraitChar::kReal;
}

bool CTraitSelection::IsCovariateCandidate(const CVesku1Doc& doc, const TraitChar& t) {
    // Real traits are never covariate candidates here, whatever their values.
    return t.m_nType == TraitChar::kInteger && orv::IsCovariateCandidate(IntColumnValues(doc, t));
}

bool CTraitSelection::IsInteger(const CVesku1Doc&, const TraitChar& t) { return t.m_nType == TraitChar::kInteger; }

bool CTraitSelection::MakeWorkArrays() {
    const CWorkArrays* docWork = m_doc.Work_Array.get();
    // Each call makes fresh arrays and drops the previous ones, including any mask already built.
    m_pWork = std::make_unique<CWorkArrays>();
    if (docWork != nullptr) {
        m_pWork->m_nPedigrees = docWork->m_nPedigrees;
        m_pWork->m_nIndividuals = docWork->m_nIndividuals;
        // The pedigree ranges are read, never owned: a copy of the P + 2 offsets.
        m_pWork->ins = docWork->ins;
    }
    // The mask and the proband codes are built even without document work arrays, with the
    // pedigree and individual counts left as the new object has them.
    m_pWork->InitPedigreeMask(m_doc);
    m_pWork->LoadProbStat(m_doc);
    // This returns false when the document has no work arrays or they report an error, but m_pWork
    // has been replaced in either case.
    return docWork != nullptr && docWork->m_nError == 0;
}

void CTraitSelection::FillTraits() {
    m_controls.ResetContent(m_ids.trait);
    for (const auto& t : m_doc.traitList)
        if (m_analysable(m_doc, *t)) m_controls.AddItem(m_ids.trait, t->m_strName, t->m_nNumber);
}

void CTraitSelection::FillCovariates(const TraitPredicate& offer) {
    m_controls.ResetContent(m_ids.covariate);
    // "None" always comes first, with item data 0.
    m_controls.AddItem(m_ids.covariate, "None", 0);
    for (const auto& t : m_doc.traitList)
        if (offer(m_doc, *t)) m_controls.AddItem(m_ids.covariate, t->m_strName, t->m_nNumber);
}

bool CTraitSelection::TakeSelectedTrait() {
    const int sel = m_controls.GetCurSel(m_ids.trait);
    m_strTrait = sel >= 0 ? m_controls.ItemText(m_ids.trait, sel) : std::string();
    // LoadTraitVector looks up only keys above 0, so a key of 0 leaves every value of the trait
    // vector missing.
    m_nTraitKey = static_cast<int32_t>(m_controls.SelectedData(m_ids.trait, 0));
    LoadTraitVector(m_nTraitKey);
    return sel >= 0;
}

bool CTraitSelection::SelectFirstTrait(float missing) {
    FillTraits();
    // Index 0 is selected when any trait is offered, and -1 otherwise, so TakeSelectedTrait then
    // reports that nothing was taken.
    m_controls.SetCurSel(m_ids.trait, m_controls.ItemCount(m_ids.trait) > 0 ? 0 : -1);
    const bool taken = TakeSelectedTrait();
    // Exclusion runs after loading, so it uses the newly taken m_nTraitKey.
    ExcludeUninformative(missing);
    return taken;
}

void CTraitSelection::RestoreTrait(const std::string& name) {
    m_strTrait = name;
    FillTraits();
    // Trait names are the document's keys to its traits: at most one matches.
    for (const auto& t : m_doc.traitList)
        if (Offers(*t) && t->m_strName == name) {
            m_nTraitKey = t->m_nNumber;
            LoadTraitVector(m_nTraitKey);
            MaskPedigreesWithoutPairs();
            break;
        }
}

const TraitChar* CTraitSelection::RestoreCovariate(const std::string& name, const TraitPredicate& offer) {
    m_strCovariate = name;
    FillCovariates(offer);
    const TraitChar* covariate = nullptr;
    for (const auto& t : m_doc.traitList)
        if (offer(m_doc, *t) && t->m_strName == name) {
            covariate = t.get();
            break;
        }
    // A null covariate loads slot 0 with type 0 and skips the pairwise masking.
    LoadCovariate(covariate);
    return covariate;
}

void CTraitSelection::LoadTraitVector(int32_t key) {
    if (!m_pWork) return;
    const TraitChar* t = key > 0 ? m_doc.GetTrait(key) : nullptr;
    if (t != nullptr && m_analysable(m_doc, *t)) {
        m_pWork->LoadTrait(m_doc, t->m_nSlot, t->m_nType, 0);
    } else {
        // Without an analysable trait, dat is reset to two missing entries per individual.
        m_pWork->dat.assign(2 * static_cast<size_t>(std::max(m_pWork->m_nIndividuals, 0)), kMissingFloat);
    }
}

void CTraitSelection::LoadCovariate(const TraitChar* covariate) {
    if (!m_pWork) return;
    if (covariate == nullptr) {
        m_pWork->LoadCovariate(m_doc, 0, 0);
        return;
    }
    m_pWork->LoadCovariate(m_doc, covariate->m_nSlot, covariate->m_nType);
    // Only an actual covariate triggers MaskPairwise over the trait vector dat and the covariate
    // vector tdat.
    MaskPairwise(m_pWork->dat, m_pWork->tdat);
}

void CTraitSelection::ExcludeUninformative(float missing) {
    if (m_pWork) m_pWork->ExcludeUninformative(m_doc, missing, m_nTraitKey);
}

void CTraitSelection::MaskPedigreesWithoutPairs() {
    if (m_pWork) m_pWork->MaskPedigreesWithoutPairs(m_doc, m_nTraitKey);
}

void CTraitSelection::TakeStoredMask() {
    if (!m_doc.Work_Array || !m_pWork) return;
    const CWorkArrays& d = *m_doc.Work_Array;
    const size_t P = static_cast<size_t>(std::max(m_pWork->m_nPedigrees, 0));
    // Both vectors are sized to P. Entries beyond the document's lengths keep their earlier
    // values, or 0 when they are newly added.
    m_pWork->luk.resize(P, 0);
    m_pWork->m_maskCopy.resize(P, 0);
    for (size_t k = 0; k < P; ++k) {
        if (k < d.luk.size()) m_pWork->luk[k] = d.luk[k];
        if (k < d.m_maskCopy.size()) m_pWork->m_maskCopy[k] = d.m_maskCopy[k];
    }
}

void CTraitSelection::ShowCounts() {
    if (!m_pWork) return;
    // The counts read the private mask luk, not the document's mask.
    const std::span<const int32_t> mask = m_pWork->luk;
    // An empty mask means "all included" to the counts; a sample of no pedigrees has none.
    m_controls.SetControlText(m_ids.includedPedigrees, FormatCount4(m_pWork->CountIncludedPedigrees(mask)));
    m_controls.SetControlText(m_ids.maskedPedigrees, FormatCount4(m_pWork->CountMaskedPedigrees(mask)));
    m_controls.SetControlText(m_ids.includedIndividuals,
                              FormatCount4(m_pWork->CountMeasuredIncluded(m_doc, m_nTraitKey, mask)));
    m_controls.SetControlText(m_ids.maskedIndividuals, FormatCount4(m_pWork->CountMeasuredMasked(m_doc, m_nTraitKey, mask)));
}

void CTraitSelection::StoreIn(CModelStaging& staging) const {
    // Only the names and the trait key are staged; the covariate is kept by name alone.
    staging.traitName = m_strTrait;
    staging.covariateName = m_strCovariate;
    staging.traitKey = m_nTraitKey;
}

}  // namespace orv
