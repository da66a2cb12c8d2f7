/*
 * Adds pedigree summary columns to an integer or real trait. AddPedigreeSummaryTrait checks the
 * type and dispatches by kind. Mean, Max and Min are computed here over each pedigree's row range
 * in the work arrays' ins table. Diff and DMax are left to the kernel's RelativeTraitDifferences
 * after the work arrays are published. Both paths name the new column through AddSummaryColumn.
 */
#include "traits/pedigree_summary.h"

#include <algorithm>
#include <vector>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "framework/core/runflags.h"
#include "sample/kernel_inputs.h"
#include "sample/vesku1doc.h"
#include "stats/familystats.h"
#include "traits/trait_values.h"

namespace orv {

// An unknown kind yields an empty suffix; AddPedigreeSummaryTrait rejects such kinds before any
// column is made.
const char* PedigreeSummarySuffix(int32_t kind) {
    switch (kind) {
        case kPedigreeMean: return "_PM";
        case kPedigreeDiff: return "_PD";
        case kPedigreeDMax: return "_PDM";
        case kPedigreeMax: return "_PMax";
        case kPedigreeMin: return "_PMin";
        default: return "";
    }
}

const char* PedigreeSummaryDescription(int32_t kind) {
    switch (kind) {
        case kPedigreeMean: return "Pedigree Mean of trait ";
        case kPedigreeDiff: return "Pedigree Difference of trait ";
        case kPedigreeDMax: return "Pedigree Max Difference of trait ";
        case kPedigreeMax: return "Pedigree Max of trait ";
        case kPedigreeMin: return "Pedigree Min of trait ";
        default: return "";
    }
}

namespace {

int32_t AddSummaryColumn(CVesku1Doc& doc, const TraitChar& trait, int32_t kind) {
    const std::string text = PedigreeSummaryDescription(kind) + trait.m_strName;
    // For trait "BMI" and kPedigreeMax the column is "BMI_PMax", with description and origin text
    // "Pedigree Max of trait BMI"; the origin kind is the summary kind.
    return doc.AddRealTrait(trait.m_strName + PedigreeSummarySuffix(kind), kind, text, text);
}

// Mean, maximum or minimum of every pedigree's measured members, given to all its members.
int32_t AddPedigreeExtremes(CVesku1Doc& doc, const TraitChar& trait, int32_t kind) {
    // The result is not checked; a null Work_Array simply skips the loop.
    PublishWorkArrays(doc, false);
    const std::vector<float> x = NumericValues(doc, trait);
    const int32_t slot = AddSummaryColumn(doc, trait, kind);
    if (slot < 0) return -1;
    float* column = doc.pxmas[static_cast<size_t>(slot)].get();
    const CWorkArrays* wa = doc.Work_Array.get();
    const auto rows = static_cast<int32_t>(x.size());
    // Pedigree p spans rows ins[p+1] up to ins[p+2], clamped to the value rows.
    for (int32_t p = 0; wa != nullptr && p < wa->m_nPedigrees && static_cast<size_t>(p) + 2 < wa->ins.size(); ++p) {
        const int32_t first = std::max(0, wa->ins[static_cast<size_t>(p) + 1]);
        const int32_t end = std::min(rows, wa->ins[static_cast<size_t>(p) + 2]);
        int32_t n = 0;
        // best starts at the far end of the missing range, so the first measured value replaces
        // it.
        double sum = 0.0, best = kind == kPedigreeMax ? -kMissingDouble : kMissingDouble;
        for (int32_t r = first; r < end; ++r) {
            const float v = x[static_cast<size_t>(r)];
            if (IsMissing(v)) continue;
            ++n;
            sum += v;
            if (kind == kPedigreeMax && v > best) best = v;
            if (kind == kPedigreeMin && v < best) best = v;
        }
        double result = kMissingDouble;
        // With values 2, missing, 4 every member gets 3 (Mean), 4 (Max) or 2 (Min). A pedigree
        // with no measured member gets the missing value throughout.
        if (n > 0) result = kind == kPedigreeMean ? sum / n : best;
        for (int32_t r = first; r < end; ++r) column[r] = static_cast<float>(result);
    }
    doc.UpdateAllViews(nullptr);
    return slot;
}

// Mean (Diff) or largest (DMax) absolute difference to the measured relatives, over sd.
int32_t AddRelativeDifferences(CVesku1Doc& doc, const TraitChar& trait, int32_t kind) {
    const bool otherSample = KernelHoldsOtherSample(doc);
    // Another sample's nuclear families may be what a running maximisation reads.
    if (otherSample && g_bMaximizing.load() != 0) {
        MessageBox(CVesku1Doc::kMsgMaximizing, std::string(), MB_OK);
        return -1;
    }
    if (!PublishWorkArrays(doc, otherSample)) {
        MessageBox(kMsgTooFewMeasured, std::string(), MB_OK);
        return -1;
    }
    const std::vector<float> x = NumericValues(doc, trait);
    std::vector<float> result(x.size(), kMissingFloat);
    std::vector<int32_t> counts(x.size(), 0);
    // The last argument is 0 for the mean difference and 1 for the largest. A nonzero return, like
    // an empty column, means too few measured individuals.
    if (x.empty() || RelativeTraitDifferences(x.data(), result.data(), counts.data(), kind == kPedigreeDiff ? 0 : 1) != 0) {
        MessageBox(kMsgTooFewMeasured, std::string(), MB_OK);
        return -1;
    }
    // The column is made only after the kernel succeeds, so a refusal adds no trait.
    const int32_t slot = AddSummaryColumn(doc, trait, kind);
    if (slot < 0) return -1;
    std::copy(result.begin(), result.end(), doc.pxmas[static_cast<size_t>(slot)].get());
    doc.UpdateAllViews(nullptr);
    return slot;
}

}  // namespace

int32_t AddPedigreeSummaryTrait(CVesku1Doc& doc, const TraitChar& trait, int32_t kind) {
    if (trait.m_nType != TraitChar::kInteger && trait.m_nType != TraitChar::kReal) return -1;
    switch (kind) {
        case kPedigreeMean:
        case kPedigreeMax:
        case kPedigreeMin: return AddPedigreeExtremes(doc, trait, kind);
        case kPedigreeDiff:
        case kPedigreeDMax: return AddRelativeDifferences(doc, trait, kind);
        default: return -1;
    }
}

}  // namespace orv
