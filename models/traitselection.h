// One analysed trait of a model dialog with its covariate, as the dialog's two combo boxes
// choose them: the traits a model may analyse (a predicate says which), the covariate
// candidates, the private work arrays that hold the chosen trait's and covariate's vectors
// and the pedigree mask, and the counts of pedigrees and measured individuals that the
// dialog shows. A bivariate model holds two.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/dialogcontrols.h"

namespace orv {

class CVesku1Doc;
class CWorkArrays;
class TraitChar;
struct CModelStaging;

// The controls of one selection: the two combos and the four counts.
// A count as the dialogs show it: right-aligned in four places ("%4d").
std::string FormatCount4(int32_t n);

struct TraitSelectionIds {
    int trait = 0;
    int covariate = 0;
    int includedPedigrees = 0;
    int maskedPedigrees = 0;
    int includedIndividuals = 0;
    int maskedIndividuals = 0;
};

using TraitPredicate = std::function<bool(const CVesku1Doc& doc, const TraitChar& trait)>;

class CTraitSelection {
public:
    CTraitSelection(CVesku1Doc& doc, IDialogControls& controls, const TraitSelectionIds& ids,
                    TraitPredicate analysable);
    ~CTraitSelection();
    CTraitSelection(const CTraitSelection&) = delete;
    CTraitSelection& operator=(const CTraitSelection&) = delete;

    // Integer and real traits.
    static bool IsNumeric(const CVesku1Doc& doc, const TraitChar& trait);
    // Integer traits whose measured values all lie in 0 to 99.
    static bool IsCovariateCandidate(const CVesku1Doc& doc, const TraitChar& trait);
    // Integer traits.
    static bool IsInteger(const CVesku1Doc& doc, const TraitChar& trait);

    // The private work arrays over the document's pedigrees (their offsets, the pedigree
    // mask, the proband and sex codes). False when the document has no usable work arrays.
    bool MakeWorkArrays();
    // The trait combo: every trait the model may analyse, with its key as item data.
    void FillTraits();
    bool Offers(const TraitChar& trait) const { return m_analysable(m_doc, trait); }
    // The covariate combo: "None" (0), then every trait offer accepts, with its key.
    void FillCovariates(const TraitPredicate& offer);
    // The selected trait becomes the analysed one and is loaded (nothing selected: no
    // trait, every value missing; false).
    bool TakeSelectedTrait();
    // Fills the trait combo and takes its first trait (none offered: no trait, every value
    // missing), leaving out the pedigrees and individuals it cannot inform.
    bool SelectFirstTrait(float missing);
    // A stored model's trait by name: fills the trait combo and, when a trait offered has
    // the name, loads it and masks the pedigrees without two measured members. The combo's
    // selection is the caller's (the dialogs fall back differently).
    void RestoreTrait(const std::string& name);
    // A stored model's covariate by name among the traits offer accepts: fills the covariate
    // combo and loads the covariate (none of the name: no covariate); returns it.
    const TraitChar* RestoreCovariate(const std::string& name, const TraitPredicate& offer);
    // Loads the trait of key into the trait vector (all missing without a trait).
    void LoadTraitVector(int32_t key);
    // Loads the covariate (null: none) into the covariate vector; a covariate masks the two
    // vectors pairwise.
    void LoadCovariate(const TraitChar* covariate);
    // Leaves out what the trait cannot inform: pedigrees without two measured members and
    // individuals whose value is at or above missing.
    void ExcludeUninformative(float missing);
    void MaskPedigreesWithoutPairs();
    // Takes the document's stored pedigree mask (a re-opened model).
    void TakeStoredMask();
    void ShowCounts();
    // Keeps the selection in the staged model.
    void StoreIn(CModelStaging& staging) const;

    CVesku1Doc& Doc() const { return m_doc; }
    const TraitSelectionIds& Ids() const { return m_ids; }

    // ---- Members
    std::unique_ptr<CWorkArrays> m_pWork;  // private work arrays; owned
    std::string m_strTrait;
    std::string m_strCovariate = "none";
    int32_t m_nTraitKey = 0;

private:
    CVesku1Doc& m_doc;
    IDialogControls& m_controls;
    const TraitSelectionIds m_ids;
    TraitPredicate m_analysable;
};

}  // namespace orv
