/*
 * Builds trait values adjusted by a fitted curve: for each individual in the curve's group, the
 * residual of the curve's trait against its covariate. FindCurveTraits resolves the curve's stored
 * trait keys against the sample, and the file's Usable wraps it with a message box. The traits
 * must be resolved before ComputeAdjustedValues produces per-row group flags and residuals.
 * AddAdjustedTrait writes those results into a new real column, and EditAdjustedTrait writes them
 * over an existing trait's column. CountSubgroups is separate from the curve path: it counts given
 * rows per group code against a minimum.
 */
#include "traits/adjusted.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "graphs/graphdat.h"
#include "sample/vesku1doc.h"
#include "traits/trait_values.h"

namespace orv {

std::string CurveTraitGoneText(const std::string& traitName) {
    return "The curve cannot be used: its trait \"" + traitName + "\" is no longer in the sample !";
}

// Always fills traits, with null where a key no longer resolves, and a groupKey of -1 means no
// group. On failure goneName holds the stored name of the first missing trait, checked in the
// order y, x, group.
bool FindCurveTraits(const CVesku1Doc& doc, const CGraphDat& curve, CurveTraits& traits, std::string& goneName) {
    traits.y = doc.GetTrait(curve.traitKey);
    traits.x = doc.GetTrait(curve.covarKey);
    traits.group = curve.groupKey != -1 ? doc.GetTrait(curve.groupKey) : nullptr;
    if (traits.y == nullptr) goneName = curve.traitName;
    else if (traits.x == nullptr) goneName = curve.covarName;
    else if (curve.groupKey != -1 && traits.group == nullptr) goneName = curve.groupName;
    else return true;
    return false;
}

namespace {

// One sex code per individual, sized by m_nIndividuals with a negative count clamped to 0; rows
// past indList stay 0.
std::vector<int32_t> SexCodes(const CVesku1Doc& doc) {
    std::vector<int32_t> sexes(static_cast<size_t>(std::max(0, doc.m_nIndividuals)), 0);
    for (size_t i = 0; i < sexes.size() && i < doc.indList.size(); ++i) sexes[i] = doc.indList[i]->GetSex();
    return sexes;
}

// Same as FindCurveTraits, but names the missing trait in a message box instead of returning it.
bool Usable(const CVesku1Doc& doc, const CGraphDat& curve, CurveTraits& traits) {
    std::string gone;
    if (FindCurveTraits(doc, curve, traits, gone)) return true;
    MessageBox(CurveTraitGoneText(gone), kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

}  // namespace

// Every row starts out of the group with a missing value, and a null y or x returns that. A
// groupValue of 0 takes every row; otherwise a row counts only if its group code equals it, e.g.
// groupValue 2 skips a row coded 1. In-group rows lacking y or x keep inGroup 1 but a missing
// value.
AdjustedValues ComputeAdjustedValues(const CVesku1Doc& doc, const CGraphDat& curve, const CurveTraits& traits) {
    AdjustedValues out;
    const auto rows = static_cast<size_t>(std::max(0, doc.m_nIndividuals));
    out.inGroup.assign(rows, 0);
    out.values.assign(rows, kMissingDouble);
    if (traits.y == nullptr || traits.x == nullptr) return out;
    const std::vector<float> y = NumericValues(doc, *traits.y);
    const std::vector<float> x = NumericValues(doc, *traits.x);
    // Without a group trait the curve's group is matched against sex codes.
    const std::vector<int32_t> group = traits.group != nullptr ? GroupCodes(doc, *traits.group) : SexCodes(doc);
    for (size_t i = 0; i < rows; ++i) {
        if (curve.groupValue != 0 && (i >= group.size() || group[i] != curve.groupValue)) continue;
        out.inGroup[i] = 1;
        if (i >= y.size() || i >= x.size() || IsMissing(y[i]) || IsMissing(x[i])) continue;
        out.values[i] = curve.Residual(y[i], x[i]);
    }
    return out;
}

int32_t AddAdjustedTrait(CVesku1Doc& doc, const CGraphDat& curve, const std::string& name,
                         const std::string& curveDescription) {
    CurveTraits traits;
    if (!Usable(doc, curve, traits)) return -1;
    const AdjustedValues adjusted = ComputeAdjustedValues(doc, curve, traits);
    const int32_t slot = doc.AddRealTrait(name, kOriginAdjusted, std::string(), curveDescription);
    // A failed add returns -1 with nothing written, though the values were already computed.
    if (slot < 0) return -1;
    float* column = doc.pxmas[static_cast<size_t>(slot)].get();
    for (size_t i = 0; i < adjusted.values.size(); ++i) {
        const double v = adjusted.values[i];
        // Rows outside the group, or with no residual, get kMissingFloat.
        column[i] = adjusted.inGroup[i] && !IsMissing(v) ? static_cast<float>(v) : kMissingFloat;
    }
    doc.UpdateAllViews(nullptr);
    return slot;
}

bool EditAdjustedTrait(CVesku1Doc& doc, TraitChar& trait, const CGraphDat& curve, const std::string& curveDescription) {
    CurveTraits traits;
    if (!Usable(doc, curve, traits)) return false;
    const AdjustedValues adjusted = ComputeAdjustedValues(doc, curve, traits);
    // The origin grows and the sample is marked modified before the column is checked, so a bad
    // slot or another trait type still returns true with no values written.
    trait.m_strOrigin += "\r\n" + curveDescription;
    doc.SetModifiedFlag(true);
    const bool slotOk = trait.m_nSlot >= 0 && trait.m_nSlot < kMaxTraitColumns;
    int32_t* ints = slotOk && trait.m_nType == TraitChar::kInteger ? doc.pmas[static_cast<size_t>(trait.m_nSlot)].get() : nullptr;
    float* reals = slotOk && trait.m_nType == TraitChar::kReal ? doc.pxmas[static_cast<size_t>(trait.m_nSlot)].get() : nullptr;
    for (size_t i = 0; i < adjusted.values.size(); ++i) {
        // Rows outside the group keep their old values.
        if (!adjusted.inGroup[i]) continue;
        const double v = adjusted.values[i];
        // A residual outside the integers' range is no value an integer column can hold.
        if (ints != nullptr)
            ints[i] = IsMissing(v) || !(std::fabs(v) < 2147483647.0) ? kMissingInt : static_cast<int32_t>(std::trunc(v));
        if (reals != nullptr) reals[i] = IsMissing(v) ? kMissingFloat : static_cast<float>(v);
    }
    return true;
}

SubgroupCount CountSubgroups(const CVesku1Doc& doc, const TraitChar* subgroup, const std::vector<int32_t>& rows,
                             int32_t minimumCount) {
    // Codes are sex codes when no subgroup is given; the excluded code is then 0, as for a coded
    // subgroup, and kMissingInt for an uncoded one.
    std::vector<int32_t> codes;
    int32_t missing = 0;
    if (subgroup == nullptr) {
        codes = SexCodes(doc);
    } else {
        codes = GroupCodes(doc, *subgroup);
        missing = subgroup->IsCoded() ? 0 : kMissingInt;
    }
    std::map<int32_t, int32_t> counts;
    for (int32_t r : rows)
        if (r >= 1 && static_cast<size_t>(r) <= codes.size()) ++counts[codes[static_cast<size_t>(r) - 1]];
    SubgroupCount out;
    for (const auto& [code, n] : counts) {
        // The map yields codes in ascending order. The test is strict: with minimumCount 10, a
        // code with 10 rows goes to otherCodes, and the excluded code always does, whatever its
        // count.
        if (n > minimumCount && code != missing) {
            out.codes.push_back(code);
            out.counts.push_back(n);
        } else {
            out.otherCodes.push_back(code);
        }
    }
    return out;
}

}  // namespace orv
