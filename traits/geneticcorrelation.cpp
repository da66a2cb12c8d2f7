/*
 * Builds a tab-separated text report over several numeric traits. Each trait's values are copied
 * to single precision and passed to TraitFamilyStatistics, giving a statistic and its p-value.
 * Each pair is passed to CrossTraitFamilyStatistics for a pair statistic and p-value. Only traits
 * with p below 0.05 enter two matrices: the pair statistic divided by the root of the two single
 * statistics' product, and the pair p-values. Rows end in "\r\n".
 */
#include "traits/geneticcorrelation.h"

#include <algorithm>
#include <cmath>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "sample/vesku1doc.h"
#include "stats/distributions.h"
#include "stats/familystats.h"
#include "traits/traitstatistics.h"

namespace orv {

namespace {

// A trait's values in single precision (integer missing values stay missing).
std::vector<float> TraitValues(const CVesku1Doc& doc, const TraitChar& trait) {
    // A negative individual count counts as 0.
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    // Starts all missing, so a trait without a column, or of text type, stays missing throughout.
    std::vector<float> values(static_cast<size_t>(N), kMissingFloat);
    const int32_t slot = trait.m_nSlot;
    if (slot < 0 || slot >= kMaxTraitColumns) return values;
    const auto s = static_cast<size_t>(slot);
    for (int32_t i = 0; i < N; ++i) {
        if (trait.m_nType == TraitChar::kReal && doc.pxmas[s]) values[static_cast<size_t>(i)] = doc.pxmas[s][i];
        // The integer missing 99999999 converts to the float 1e8, which is the real missing value.
        if (trait.m_nType == TraitChar::kInteger && doc.pmas[s])
            values[static_cast<size_t>(i)] = static_cast<float>(doc.pmas[s][i]);
    }
    return values;
}

}  // namespace

bool IsGeneticCorrelationTrait(const TraitChar& trait) {
    return trait.m_nType == TraitChar::kInteger || trait.m_nType == TraitChar::kReal;
}

std::string FormatGeneticCorrelation(const CVesku1Doc& doc, const std::vector<const TraitChar*>& traits) {
    const size_t Q = traits.size();
    // No traits gives an empty report.
    if (Q == 0) return std::string();
    std::vector<int32_t> sexFallback;
    const int32_t* sexes = SampleSexCodes(doc, sexFallback);

    std::vector<std::vector<float>> values(Q);
    std::vector<float> r(Q), p(Q);
    for (size_t v = 0; v < Q; ++v) {
        values[v] = TraitValues(doc, *traits[v]);
        int32_t counts[6];
        double moments[6], spread[7];
        TraitFamilyStatistics(values[v].data(), sexes, counts, moments, spread);
        // Element 4 of the moments and counts is what the report uses, for the statistic and its
        // p-value alike.
        r[v] = static_cast<float>(moments[4]);
        p[v] = CorrelationPValue(counts[4], moments[4]);
    }
    // The diagonal is never read; the matrices print 1 there.
    std::vector<float> c(Q * Q, 0.0f), q(Q * Q, kMissingFloat);
    for (size_t v = 0; v < Q; ++v)
        for (size_t w = v + 1; w < Q; ++w) {
            int32_t counts[6];
            double cross[6], within[5];
            CrossTraitFamilyStatistics(values[v].data(), values[w].data(), sexes, counts, cross, within);
            // Each pair is computed once and stored in both orders.
            c[v * Q + w] = c[w * Q + v] = static_cast<float>(cross[4]);
            q[v * Q + w] = q[w * Q + v] = CorrelationPValue(counts[4], cross[4]);
        }
    std::vector<size_t> significant;
    for (size_t v = 0; v < Q; ++v)
        if (p[v] < 0.05f) significant.push_back(v);

    std::string text = "\r\n\t";
    for (const TraitChar* t : traits) text += t->m_strName + "\t";
    text += "\r\nCorrel\t";
    for (size_t v = 0; v < Q; ++v) text += FormatNumber(r[v]) + "\t";
    text += "\r\nP-Value\t";
    for (size_t v = 0; v < Q; ++v) text += FormatNumber(p[v]) + "\t";
    text += "\r\n";
    text += "\r\n\t";
    for (size_t v : significant) text += traits[v]->m_strName + "\t";
    text += "\r\n";
    for (size_t v : significant) {
        text += traits[v]->m_strName + "\t";
        for (size_t w : significant) {
            if (w == v) {
                text += "1\t";
                continue;
            }
            // The root of a negative product (or a division by 0) has no value.
            const double product = static_cast<double>(r[v]) * r[w];
            // With 0.4 and 0.9 the root of 0.36 is 0.6, so a pair value 0.3 prints 0.5; a product
            // of 0 or below leaves the cell empty.
            text += (product > 0 ? FormatNumber(c[v * Q + w] / std::sqrt(product)) : std::string()) + "\t";
        }
        text += "\r\n";
    }
    text += "____________________\r\n";
    text += "Significance\r\n\t";
    for (size_t v : significant) text += traits[v]->m_strName + "\t";
    text += "\r\n";
    for (size_t v : significant) {
        text += traits[v]->m_strName + "\t";
        // The pair p-values, in the same significant order as the matrix above.
        for (size_t w : significant) text += (w == v ? std::string("1") : FormatNumber(q[v * Q + w])) + "\t";
        text += "\r\n";
    }
    text += "____________________\r\n";
    return text;
}

}  // namespace orv
