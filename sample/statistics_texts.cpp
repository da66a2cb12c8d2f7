// The statistics texts of one trait: correlations of relative pairs by kind, the familial
// statistics of a real trait, and the variance decomposition of a ranking or prediction run.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "sample/statistics.h"
#include "sample/vesku1doc.h"
#include "stats/distributions.h"
#include "stats/familystats.h"

namespace orv {

namespace {

// One entry of a kind table: its number of pairs and, for a quantitative trait, the five
// sums Sx, Sy, Sxx, Syy, Sxy in single precision (x of member1, y of member2).
struct KindEntry {
    // pairs counts only pairs whose two values are both present. The sums stay zero for text and
    // marker traits.
    int32_t pairs = 0;
    float sums[5] = {0, 0, 0, 0, 0};
};

std::string CountLine(const std::string& label, int32_t n) {
    char buf[32];
    // The 32-byte buffer holds the tab, any 32-bit integer and the line end.
    std::snprintf(buf, sizeof buf, "\t%i\r\n", n);
    return label + buf;
}

}  // namespace

std::string CVesku1Doc::FormatPairCorrelations(int32_t traitKey) const {
    const TraitChar* trait = GetTrait(traitKey);
    if (trait == nullptr) return std::string();
    const int32_t type = trait->m_nType;
    // Integer and real traits get correlations, text-coded and marker traits only counts, and any
    // other type yields no text.
    const bool quantitative = type == TraitChar::kInteger || type == TraitChar::kReal;
    if (!quantitative && type != TraitChar::kText && type != TraitChar::kMarker) return std::string();
    const int32_t I = m_nMaxRelationDistance;
    if (I <= 0) return std::string();
    const int32_t N = m_nIndividuals;

    // The trait's values; a trait without a column has none.
    const int32_t slot = trait->m_nSlot;
    // A slot outside the column stores leaves the trait without values, and then only the header
    // line is returned.
    const bool hasSlot = slot >= 0 && slot < kMaxTraitColumns;
    std::vector<float> values;  // quantitative traits
    const int32_t* codes = nullptr;
    if (type == TraitChar::kReal && hasSlot && pxmas[slot]) {
        // Real values are copied directly, while integer values are widened to float so both
        // number types share one summing path.
        values.assign(pxmas[slot].get(), pxmas[slot].get() + N);
    } else if (type == TraitChar::kInteger && hasSlot && pmas[slot]) {
        values.resize(static_cast<size_t>(N));
        for (int32_t i = 0; i < N; ++i) values[static_cast<size_t>(i)] = static_cast<float>(pmas[slot][i]);
    } else if (!quantitative && hasSlot && ptextmas[slot]) {
        codes = ptextmas[slot].get();
    }
    const bool anyValues = !values.empty() || codes != nullptr;

    const size_t cells = static_cast<size_t>(I) * static_cast<size_t>(I);
    std::vector<KindEntry> lineal(static_cast<size_t>(I)), full(cells), half(cells);
    auto entry = [&](RelativeKind::Table table, int32_t row, int32_t column) -> KindEntry& {
        if (table == RelativeKind::Table::Lineal) return lineal[static_cast<size_t>(column)];
        return (table == RelativeKind::Table::Full ? full : half)[static_cast<size_t>(row) * I + column];
    };
    const std::vector<int32_t>* insVector = Work_Array ? &Work_Array->ins : nullptr;
    const int32_t* ins = insVector != nullptr && !insVector->empty() ? insVector->data() : nullptr;
    // Pedigrees the structure describes (ins holds P + 2 entries).
    const int32_t P = ins != nullptr ? std::min<int32_t>(ins[0], static_cast<int32_t>(insVector->size()) - 2) : 0;
    for (int32_t k = 0; k < P && anyValues; ++k) {
        const int32_t first = ins[k + 1];
        const RelativePair* list = relativePairs.List(static_cast<size_t>(k));
        for (int32_t r = 0; r < relativePairs.Count(static_cast<size_t>(k)); ++r) {
            const RelativePair& p = list[r];
            // Pair members are indexes within the pedigree, offset by its first row. The sum is
            // taken in 64 bits and checked against N before indexing.
            const int64_t a = int64_t{first} + p.member1, b = int64_t{first} + p.member2;
            if (a < 0 || b < 0 || a >= N || b >= N) continue;
            RelativeKind::Table table;
            int32_t row, column;
            if (!RelativeKindCell(p, I, table, row, column)) continue;
            KindEntry& e = entry(table, row, column);
            if (quantitative) {
                const float x = values[static_cast<size_t>(a)], y = values[static_cast<size_t>(b)];
                // A pair is tallied only when both members have a value; a missing value drops it
                // from the count and the sums alike.
                if (IsMissing(x) || IsMissing(y)) continue;
                ++e.pairs;
                e.sums[0] += x;
                e.sums[1] += y;
                e.sums[2] += x * x;
                e.sums[3] += y * y;
                e.sums[4] += x * y;
            } else {
                if (IsMissingCode(codes[a]) || IsMissingCode(codes[b])) continue;
                ++e.pairs;
            }
        }
    }

    // Only kinds with a pair; every line ends with "\r\n".
    std::string text = quantitative ? "Relatives type\tPairs\tCorrel\tP-val\r\n" : "Relatives type\tNumber of pairs\r\n";
    for (const RelativeKind& kind : EnumerateRelativeKinds(I)) {
        const KindEntry& e = entry(kind.table, kind.row, kind.column);
        // Kinds with no usable pair are left out of the text.
        if (e.pairs == 0) continue;
        if (!quantitative) {
            text += CountLine(kind.label, e.pairs);
            continue;
        }
        // The last argument is 1 for kinds whose members stand at the same distance from the
        // common ancestors (half-sibs and cousins).
        const float r = CorrelationFromSums(e.sums, e.pairs, kind.sameDistance ? 1 : 0);
        // A correlation that is not a number, or is below -1, is written as a count only, without
        // correlation or p-value.
        if (!(r >= -1.0f)) {
            text += CountLine(kind.label, e.pairs);
            continue;
        }
        const float p = CorrelationPValue(e.pairs, r);
        text += kind.label + "\t" + std::to_string(e.pairs) + "\t" + FormatNumber(r) + "\t" + FormatNumber(p) + "\r\n";
    }
    return text;
}

void CVesku1Doc::TraitStatistics(int32_t traitKey, int32_t counts[6], double moments[6], double spread[7]) const {
    const TraitChar* trait = GetTrait(traitKey);
    const float* values = nullptr;
    // Only a real trait with a slot in range supplies values; any other trait passes a null
    // column.
    if (trait != nullptr && trait->m_nType == TraitChar::kReal && trait->m_nSlot >= 0 &&
        trait->m_nSlot < kMaxTraitColumns)
        values = pxmas[trait->m_nSlot].get();
    // Sexes are passed only when iProbStat covers every individual.
    const int32_t* sexes = Work_Array && Work_Array->iProbStat.size() >= static_cast<size_t>(m_nIndividuals)
                               ? Work_Array->iProbStat.data()
                               : nullptr;
    // A null column reads nothing: the counts are 0 and the statistics missing.
    TraitFamilyStatistics(values, sexes, counts, moments, spread);
}

void CVesku1Doc::FormatVarianceComponents(const float* v) {
    // v must hold at least 25 values, read at indexes 0 to 24. The text is appended to the origin
    // text of the last trait in the list.
    if (v == nullptr || traitList.empty()) return;
    // A cell: the number's text without its leading blanks, cut to 7 characters.
    auto cell = [](float x) {
        std::string s = FormatNumber(x);
        // A string made only of blanks is erased entirely.
        s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
        return s.substr(0, 7);
    };
    std::string text = "\r\nComponents of phenotypic variance\r\n";
    text += "Doz\tSex\tAge\tGS\tGA\tSA\tGSA\tFam\tRes\tTotal\r\n";
    // The first row holds v[0] to v[9] under the ten headings; the second holds v[10] to v[18]
    // with no heading of its own.
    for (int i = 0; i <= 9; ++i) text += cell(v[i]) + "\t";
    text += "\r\n";
    for (int i = 10; i <= 18; ++i) text += cell(v[i]) + "\t";
    text += "\r\nH2=" + FormatNumber(v[19]) + " GSA=" + FormatNumber(v[20]) + " Total=" + FormatNumber(v[21]);
    text += "\r\nPairwise residual correlation between relatives:\r\n";
    text += "R_spo=" + FormatNumber(v[22]) + " R_sib=" + FormatNumber(v[23]) + " R_op=" + FormatNumber(v[24]) + "\r\n";
    traitList.back()->m_strOrigin += text;
}

}  // namespace orv
