/*
 * Compiles a formula over the sample, reserves a trait column of the result's type and fills it
 * row by row from the compiled tree. Compiling comes first, so a bad formula touches no store. A
 * full store is refused before any value is written. FillFormulaColumn chooses the column by the
 * trait's slot and type and maps missing or unusable results to that store's missing value.
 */
#include "traits/columnexpr.h"

#include <cmath>
#include <string_view>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/vesku1doc.h"
#include "traits/mathform.h"

namespace orv {

namespace {

// The C locale's white-space characters, tested directly.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trimmed(const std::string& s) {
    size_t first = 0, last = s.size();
    while (first < last && IsBlank(s[first])) ++first;
    while (last > first && IsBlank(s[last - 1])) --last;
    // An all-blank text leaves first equal to last and yields an empty string.
    return s.substr(first, last - first);
}

}  // namespace

void FillFormulaColumn(CVesku1Doc& doc, TraitChar& trait, CMathNode& node) {
    CMathNode* root = &node;
    const int32_t slot = trait.m_nSlot;
    // A slot outside the column table writes nothing.
    if (slot < 0 || slot >= kMaxTraitColumns) return;
    const int32_t rows = doc.m_nIndividuals;
    switch (trait.m_nType) {
        case TraitChar::kInteger: {
            int32_t* column = doc.pmas[slot].get();
            if (column == nullptr) return;
            for (int32_t r = 0; r < rows; ++r) column[r] = root->IsMissing(r) != 0 ? kMissingInt : root->GetInt(r);
            break;
        }
        case TraitChar::kReal: {
            float* column = doc.pxmas[slot].get();
            if (column == nullptr) return;
            for (int32_t r = 0; r < rows; ++r) {
                if (root->IsMissing(r) != 0) {
                    column[r] = kMissingFloat;
                    continue;
                }
                // Infinite and NaN values (and doubles beyond the float range) would not
                // read as missing in a real column; they are stored as missing.
                const float v = static_cast<float>(root->GetDouble(r));
                column[r] = std::isfinite(v) ? v : kMissingFloat;
            }
            break;
        }
        default: {
            int32_t* column = doc.ptextmas[slot].get();
            if (column == nullptr || !trait.Phenotypes) return;
            CCharCodeList& codes = *trait.Phenotypes;
            for (int32_t r = 0; r < rows; ++r) {
                // Cleared first, so missing and blank rows keep code 0.
                column[r] = 0;
                if (root->IsMissing(r) != 0) continue;
                const std::string text = Trimmed(root->GetString(r));
                if (text.empty()) continue;
                const CCharCode* code = codes.FindByName(text);
                // A listed name with a nonzero code reuses it; any other text is added, and the
                // code AddMember returns is stored, so repeated texts share one code.
                column[r] = code != nullptr && code->m_nCode != 0 ? code->m_nCode : codes.AddMember(text);
            }
            break;
        }
    }
}

FormulaTraitResult AddFormulaTrait(CVesku1Doc& doc, const std::string& name, const std::string& formula) {
    CMathForm form(formula);
    form.SetDocument(&doc);
    if (!form.Compile()) {
        // No trait is made; the caller gets kBadFormula.
        MessageBox(kMsgExpressionErrors, kProgramCaption, MB_OK);
        return FormulaTraitResult::kBadFormula;
    }
    CMathNode* root = form.GetRoot();

    // The store is checked before anything is made: a full one is refused with its message.
    int32_t slot = -1;
    switch (root->GetType()) {
        case kMathInt: slot = doc.AddIntTrait(name, kOriginFormula, std::string(), formula); break;
        case kMathReal: slot = doc.AddRealTrait(name, kOriginFormula, std::string(), formula); break;
        default: slot = doc.AddTextTrait(name, kOriginFormula, std::string(), formula); break;
    }
    if (slot < 0) return FormulaTraitResult::kStoreFull;

    // Takes the trait just added as the last one in traitList.
    FillFormulaColumn(doc, *doc.traitList.back(), *root);
    doc.UpdateAllViews(nullptr);
    return FormulaTraitResult::kCreated;
}

}  // namespace orv
