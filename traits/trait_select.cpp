// The derived traits of the trait selection dialog.
#include "traits/trait_select.h"

#include <algorithm>
#include <cstdio>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/import_fields.h"
#include "sample/import_traits.h"
#include "sample/trait_addition.h"
#include "sample/vesku1doc.h"

namespace orv {

// The trait count plus 1 is tried first: with 4 traits it tries "Trait5", then "Trait6" if some
// trait already has that key, and so on.
std::string ProposeTraitName(const CVesku1Doc& doc) {
    const auto traits = static_cast<int32_t>(doc.traitList.size());
    for (int32_t k = 1;; ++k) {
        const std::string name = "Trait" + std::to_string(traits + k);
        if (doc.FindTraitKey(name) < 0) return name;
    }
}

// An unknown mode gives an empty list. The pointers are owned by doc.traitList and stay valid only
// while it holds those traits.
std::vector<TraitChar*> SelectableTraits(const CVesku1Doc& doc, int32_t mode) {
    std::vector<TraitChar*> out;
    for (const auto& t : doc.traitList) {
        const int32_t type = t->m_nType;
        bool fits = false;
        switch (mode) {
            case kSelectMean: fits = type == TraitChar::kInteger || type == TraitChar::kReal; break;
            case kSelectList: fits = true; break;
            case kSelectAlleles: fits = type == TraitChar::kInteger || type == TraitChar::kText; break;
            case kSelectHaplotype: fits = type == TraitChar::kMarker; break;
            default: break;
        }
        if (fits) out.push_back(t.get());
    }
    return out;
}

int32_t AddMeanTrait(CVesku1Doc& doc, const std::string& name, const std::vector<TraitChar*>& traits) {
    // A negative individual count is treated as zero rows.
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    std::string sources;
    for (const TraitChar* t : traits) sources += " " + t->m_strName;
    std::vector<float> means(static_cast<size_t>(N), kMissingFloat);
    for (int32_t i = 0; i < N; ++i) {
        double sum = 0.0;
        int32_t count = 0;
        for (const TraitChar* t : traits) {
            const int32_t slot = t->m_nSlot;
            // A trait without a valid column, a missing value, or a type that is neither integer
            // nor real adds nothing. Example: values 2, missing, 5 give (2+5)/2 = 3.5, and a row
            // with no value stays kMissingFloat.
            if (slot < 0 || slot >= kMaxTraitColumns) continue;
            double v = kMissingDouble;
            if (t->m_nType == TraitChar::kInteger && doc.pmas[static_cast<size_t>(slot)])
                v = doc.pmas[static_cast<size_t>(slot)][i];
            else if (t->m_nType == TraitChar::kReal && doc.pxmas[static_cast<size_t>(slot)])
                v = doc.pxmas[static_cast<size_t>(slot)][i];
            if (IsMissing(v)) continue;
            sum += v;
            ++count;
        }
        if (count > 0) means[static_cast<size_t>(i)] = static_cast<float>(sum / count);
    }
    // The means are computed before the trait is added, so a full store returns -1 with nothing
    // written; otherwise the new real column gets all N means.
    const int32_t slot = doc.AddRealTrait(name, 4, "Mean of:" + sources, "Miss Mean of:" + sources);
    if (slot < 0) return -1;
    std::copy(means.begin(), means.end(), doc.pxmas[static_cast<size_t>(slot)].get());
    doc.UpdateAllViews(nullptr);
    doc.SetModifiedFlag(true);
    return slot;
}

void SetSelectedTraits(CVesku1Doc& doc, const std::vector<TraitChar*>& traits) {
    // Stores trait numbers, not pointers, replacing the whole previous selection.
    doc.selectedTraits.clear();
    for (const TraitChar* t : traits) doc.selectedTraits.push_back(t->m_nNumber);
}

namespace {

// The allele of row in a column of one allele: an integer in full, a code's name, trimmed;
// false for a missing value (no allele).
bool AlleleText(const CVesku1Doc& doc, const TraitChar& t, int32_t row, std::string& text) {
    // Cleared first so every false return leaves an empty text, which the caller treats as "no
    // allele".
    text.clear();
    const int32_t slot = t.m_nSlot;
    if (slot < 0 || slot >= kMaxTraitColumns) return false;
    if (t.m_nType == TraitChar::kInteger) {
        const int32_t* col = doc.pmas[static_cast<size_t>(slot)].get();
        if (col == nullptr || IsMissing(col[row])) return false;
        text = std::to_string(col[row]);
        return true;
    }
    // Any type other than integer is read as a code in the text-code store; a code with no entry
    // in the phenotype list counts as absent.
    const int32_t* col = doc.ptextmas[static_cast<size_t>(slot)].get();
    if (col == nullptr || IsMissingCode(col[row]) || !t.Phenotypes) return false;
    const CCharCode* code = t.Phenotypes->FindByCode(col[row]);
    if (code == nullptr) return false;
    text = TrimImportField(code->m_strName);
    return true;
}

}  // namespace

TraitChar* AddMarkerFromAlleles(CVesku1Doc& doc, const std::string& name, const TraitChar& first,
                                const TraitChar& second) {
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    const TraitChar* columns[2] = {&first, &second};
    std::vector<std::string> texts[2];
    std::vector<char> present[2];
    // present[c][i] is false exactly when texts[c][i] stayed empty through a false return.
    for (int c = 0; c < 2; ++c) {
        texts[c].resize(static_cast<size_t>(N));
        present[c].resize(static_cast<size_t>(N));
        for (int32_t i = 0; i < N; ++i)
            present[c][static_cast<size_t>(i)] = AlleleText(doc, *columns[c], i, texts[c][static_cast<size_t>(i)]);
    }
    // Each allele is a name by the imports' genotype rule: a text holding "/" would make
    // genotypes of three or more alleles, an empty one beside an allele of the other column
    // a genotype of one allele. A missing value leaves the member's genotype missing, as does
    // an empty text where the other column has no allele either. Such columns make no marker.
    std::vector<CNotedField> culprits;
    for (int32_t i = 0; i < N; ++i) {
        const auto r = static_cast<size_t>(i);
        for (int c = 0; c < 2; ++c) {
            const std::string& text = texts[c][r];
            const std::string& other = texts[1 - c][r];
            // Example: first column "A", second column "" on the same row names the second
            // column's empty text; "A/B" in either column is named too. Missing values, and rows
            // where both are empty, are skipped.
            if (!present[c][r] || IsAlleleName(text) || (text.empty() && other.empty())) continue;
            std::string member;
            // The member stays empty for a row past the individual list.
            if (r < doc.indList.size())
                member = doc.indList[r]->GetPedigreeCode() + "|" + doc.indList[r]->GetIndividualCode();
            culprits.push_back({columns[c]->m_strName, i + 1, member, text, false});
        }
    }
    // All offending texts are reported together in one message, and nothing is added.
    if (!culprits.empty()) {
        MessageBox(NotAllelesMessage(first.m_strName, second.m_strName, culprits), kProgramCaption, MB_OK);
        return nullptr;
    }

    std::vector<std::string> alleles;
    std::vector<int32_t> index[2];
    // Alleles get indexes in order of first appearance, scanning all of the first column and then
    // the second. Example: first A,B and second B,C give A=0, B=1, C=2.
    for (int c = 0; c < 2; ++c) {
        index[c].assign(static_cast<size_t>(N), -1);
        for (int32_t i = 0; i < N; ++i) {
            const std::string& text = texts[c][static_cast<size_t>(i)];
            // Rows with no allele keep index -1, which later leaves the genotype missing.
            if (text.empty()) continue;
            auto it = std::find(alleles.begin(), alleles.end(), text);
            if (it == alleles.end()) {
                // The limit is checked before inserting, so the 1001st distinct allele aborts
                // before any trait exists.
                if (static_cast<int32_t>(alleles.size()) >= kMaxAlleleNames) {
                    MessageBox(kMsgTooManyAlleles, kProgramCaption, MB_OK);
                    return nullptr;
                }
                it = alleles.insert(alleles.end(), text);
            }
            index[c][static_cast<size_t>(i)] = static_cast<int32_t>(it - alleles.begin());
        }
    }

    const std::string origin = "Combined from columns  " + first.m_strName + " " + second.m_strName;
    const int32_t slot = doc.AddTextTrait(name, 5, second.m_strOrigin, origin);
    if (slot < 0) return nullptr;
    // The trait just added is taken from the end of traitList.
    TraitChar* trait = doc.traitList.back().get();
    trait->SetType(TraitChar::kMarker);
    trait->m_nGridColumn = trait->m_nNumber + 5;
    int32_t* col = doc.ptextmas[static_cast<size_t>(slot)].get();
    for (int32_t i = 0; i < N; ++i) {
        // 0 is the missing code, written first so a row lacking either allele stays missing.
        col[i] = 0;
        const int32_t a = index[0][static_cast<size_t>(i)], b = index[1][static_cast<size_t>(i)];
        if (a < 0 || b < 0) continue;
        const std::string genotype = alleles[static_cast<size_t>(a)] + "/" + alleles[static_cast<size_t>(b)];
        // GetCode returns 0 for a genotype not yet listed, which is then added, so equal genotype
        // strings share one code. "A/B" and "B/A" are different strings and get different codes.
        int32_t code = trait->Phenotypes->GetCode(genotype);
        if (code == 0) code = trait->Phenotypes->AddMember(genotype);
        col[i] = code;
    }
    // The single locus "Marker" lists the alleles in index order and is linked to the phenotype
    // list before the genotypes are matched.
    trait->Loci = std::make_unique<CLociList>();
    trait->Loci->m_pPhenotypes = trait->Phenotypes.get();
    trait->Loci->AddMember("Marker");
    for (const std::string& a : alleles) trait->Loci->GetLocus(0)->m_alleles.AddMember(a);
    MatchGenotypeRecords(*trait->Loci, *trait->Phenotypes);
    doc.UpdateAllViews(nullptr);
    doc.SetModifiedFlag(true);
    return trait;
}

}  // namespace orv
