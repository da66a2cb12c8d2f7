/*
 * Reads a trait's column from the document's integer, real or text-code store into a vector with
 * one entry per individual. A negative individual count is taken as zero rows. NumericValues gives
 * the values for arithmetic, and GroupCodes gives the codes used for grouping.
 */
#include "traits/trait_values.h"

#include <algorithm>

#include "framework/core/missing.h"
#include "sample/vesku1doc.h"

namespace orv {

namespace {

int32_t Rows(const CVesku1Doc& doc) { return std::max(0, doc.m_nIndividuals); }

bool HasSlot(const TraitChar& t) { return t.m_nSlot >= 0 && t.m_nSlot < kMaxTraitColumns; }

}  // namespace

std::vector<float> NumericValues(const CVesku1Doc& doc, const TraitChar& trait) {
    if (!HasSlot(trait)) return {};
    const auto slot = static_cast<size_t>(trait.m_nSlot);
    std::vector<float> x(static_cast<size_t>(Rows(doc)), kMissingFloat);
    // An integer column's missing value is mapped to kMissingFloat rather than cast, so it stays
    // recognisably missing as a float.
    if (trait.m_nType == TraitChar::kInteger && doc.pmas[slot]) {
        for (size_t i = 0; i < x.size(); ++i) {
            const int32_t v = doc.pmas[slot][i];
            x[i] = IsMissing(v) ? kMissingFloat : static_cast<float>(v);
        }
        return x;
    }
    if (trait.m_nType == TraitChar::kReal && doc.pxmas[slot]) {
        for (size_t i = 0; i < x.size(); ++i) x[i] = doc.pxmas[slot][i];
        return x;
    }
    // Another type, or a number trait whose store has no column, gives an empty vector rather than
    // a missing-filled one.
    return {};
}

std::vector<int32_t> GroupCodes(const CVesku1Doc& doc, const TraitChar& trait) {
    const bool coded = trait.IsCoded();
    // The fill is the missing value of the store that will be read (code 0 for coded traits,
    // kMissingInt otherwise), so a trait without a column reads as all missing.
    std::vector<int32_t> codes(static_cast<size_t>(Rows(doc)), coded ? 0 : kMissingInt);
    if (!HasSlot(trait)) return codes;
    const auto slot = static_cast<size_t>(trait.m_nSlot);
    const int32_t* column = nullptr;
    if (trait.m_nType == TraitChar::kInteger) column = doc.pmas[slot].get();
    if (coded) column = doc.ptextmas[slot].get();
    // Copies exactly Rows(doc) entries, so the column must hold at least that many.
    if (column != nullptr) std::copy(column, column + codes.size(), codes.begin());
    return codes;
}

}  // namespace orv
