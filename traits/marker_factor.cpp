// Marker factorisation.
#include "traits/marker_factor.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "framework/core/msgbox.h"
#include "sample/marker_alleles.h"
#include "sample/vesku1doc.h"
#include "stats/markerstats.h"

namespace orv {

int32_t LeadingInteger(const std::string& name) {
    size_t i = 0;
    while (i < name.size() && (name[i] == ' ' || name[i] == '\t')) ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
    int64_t v = 0;
    // Digits accumulate with a cap at INT32_MAX, so "99999999999" gives INT32_MAX. " -7x" gives
    // -7, and "x1" gives 0.
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (name[i] - '0'), INT32_MAX);
    return static_cast<int32_t>(negative ? -v : v);
}

void CMarkerFactor::Load(CVesku1Doc& doc, const TraitChar& m) {
    marker = &m;
    names.clear();
    freq.clear();
    group.clear();
    // Totals of every new allele restart at zero, including the ones above the final n.
    std::fill(std::begin(newFreq), std::end(newFreq), 0.0f);
    GenotypeAlleleCodes(m, first, second);
    const CLociList* loci = m.Loci.get();
    const CCharCodeList* alleles = loci != nullptr && !loci->m_codes.empty() ? &loci->GetLocus(0)->m_alleles : nullptr;
    oldCount = alleles != nullptr ? static_cast<int32_t>(alleles->m_codes.size()) : 0;
    maxCode = alleles != nullptr ? std::max(alleles->m_nMaxCode, 0) : 0;
    // n starts at the limit, and any allele beyond it is folded into the last group below.
    limit = std::min(kMaxNewAlleles, oldCount);
    n = limit;

    // Allele counts over the typed individuals.
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    std::vector<int32_t> codes(static_cast<size_t>(N) + 1, 0);
    // C is the largest genotype code with alleles, or -1 when the marker has none.
    const int32_t C = static_cast<int32_t>(first.size()) - 1;
    if (m.m_nSlot >= 0 && m.m_nSlot < kMaxTraitColumns && doc.ptextmas[static_cast<size_t>(m.m_nSlot)] != nullptr)
        for (int32_t i = 0; i < N; ++i) {
            const int32_t c = doc.ptextmas[static_cast<size_t>(m.m_nSlot)][i];
            // A code outside 1..C, or one whose first allele is 0, counts as untyped.
            codes[static_cast<size_t>(i)] = c >= 1 && c <= C && first[static_cast<size_t>(c)] > 0 ? c : 0;
        }
    std::vector<int32_t> counts(static_cast<size_t>(maxCode) + 1, 0);
    if (C >= 0) MarkerStatistics(codes.data(), first.data(), second.data(), counts.data(), nullptr, nullptr);
    // Load takes counts[0] as the number of typed individuals. Each contributes two alleles, hence
    // the 2*typed divisor below.
    const int32_t typed = counts[0];

    names.assign(static_cast<size_t>(maxCode) + 1, std::string());
    freq.assign(static_cast<size_t>(maxCode) + 1, 0.0f);
    group.assign(static_cast<size_t>(maxCode) + 1, 0);
    int32_t j = 0;
    for (int32_t a = 1; a <= maxCode; ++a) {
        // alleles is non-null whenever this loop runs, since maxCode is 0 without it.
        const std::string name = alleles->GetName(a);
        if (name.empty()) continue;
        names[static_cast<size_t>(a)] = name;
        // Nobody typed: no allele is seen, every frequency is 0.
        freq[static_cast<size_t>(a)] = typed > 0 ? static_cast<float>(counts[static_cast<size_t>(a)]) / (2.0f * typed) : 0.0f;
        ++j;
        // j counts named alleles in code order, so the first n-1 get their own groups. For
        // example, with n = 3, five named alleles get groups 1,2,3,3,3.
        const int32_t g = std::min(j, n);
        group[static_cast<size_t>(a)] = g;
        if (g >= 1) newFreq[g] += freq[static_cast<size_t>(a)];
    }
}

int32_t CMarkerFactor::SetCount(int32_t count) {
    // For example, with limit 5, count 7 gives 5 and count 1 gives 2.
    n = std::max(std::min(count, limit), 2);
    // Only groups above n move; raising n leaves existing groups as they were.
    for (int32_t a = 1; a <= maxCode; ++a)
        if (group[static_cast<size_t>(a)] > n) {
            newFreq[n] += freq[static_cast<size_t>(a)];
            group[static_cast<size_t>(a)] = n;
        }
    for (int32_t g = n + 1; g <= kMaxNewAlleles; ++g) newFreq[g] = 0.0f;
    return n;
}

void CMarkerFactor::Assign(int32_t code, int32_t g) {
    // Out-of-range or unnamed codes and groups outside 1..n are ignored.
    if (code < 1 || code > maxCode || names[static_cast<size_t>(code)].empty() || g < 1 || g > n) return;
    const int32_t old = group[static_cast<size_t>(code)];
    if (old == g) return;
    // Keeps newFreq equal to the sum of each group's members.
    if (old >= 1) newFreq[old] -= freq[static_cast<size_t>(code)];
    newFreq[g] += freq[static_cast<size_t>(code)];
    group[static_cast<size_t>(code)] = g;
}

void CMarkerFactor::GroupOnFrequencies() {
    std::vector<int32_t> order;
    for (int32_t a = 1; a <= maxCode; ++a)
        if (!names[static_cast<size_t>(a)].empty()) order.push_back(a);
    // Stable sort, descending frequency; equal frequencies keep code order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t x, int32_t y) { return freq[static_cast<size_t>(x)] > freq[static_cast<size_t>(y)]; });
    std::fill(std::begin(newFreq), std::end(newFreq), 0.0f);
    for (size_t k = 0; k < order.size(); ++k) {
        // The k-th most frequent allele (0-based) gets group k+1, capped at n.
        const int32_t g = std::min(static_cast<int32_t>(k) + 1, n);
        group[static_cast<size_t>(order[k])] = g;
        newFreq[g] += freq[static_cast<size_t>(order[k])];
    }
}

void CMarkerFactor::GroupOnOrder() {
    std::vector<int32_t> order;
    for (int32_t a = 1; a <= maxCode; ++a)
        if (!names[static_cast<size_t>(a)].empty()) order.push_back(a);
    // Names without leading digits sort as 0; ties keep code order.
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        return LeadingInteger(names[static_cast<size_t>(x)]) < LeadingInteger(names[static_cast<size_t>(y)]);
    });
    std::fill(std::begin(newFreq), std::end(newFreq), 0.0f);
    // F[k]: what group k has gathered; k may run past n (its alleles then go to group n).
    std::vector<float> F(order.size() + 2, 0.0f);
    const float s = 1.0f / static_cast<float>(n);
    int32_t k = 1;
    float closed = 0.0f;
    for (int32_t a : order) {
        const float f = freq[static_cast<size_t>(a)];
        // d is the running total including the open group k minus its target k/n. A new group
        // starts if the total already exceeds the target, or if adding f would overshoot by more
        // than the present shortfall. For example, with n = 2 and frequencies 0.3, 0.3, 0.4 in
        // order: 0.3 stays in group 1 (d=-0.5), 0.3 stays (d=-0.2, e=0.1), and 0.4 opens group 2
        // (d=0.1), giving totals 0.6 and 0.4.
        const float d = closed + F[static_cast<size_t>(k)] - static_cast<float>(k) * s;
        const float e = d + f;
        if (d > 0.0f || (e > 0.0f && e > -d)) {
            closed += F[static_cast<size_t>(k)];
            ++k;
        }
        const int32_t g = k < n ? k : n;
        group[static_cast<size_t>(a)] = g;
        F[static_cast<size_t>(g)] += f;
    }
    for (int32_t g = 1; g <= n; ++g) newFreq[g] = F[static_cast<size_t>(g)];
}

std::string CMarkerFactor::Line(int32_t code) const {
    char number[64];
    // %f prints six decimals, so 0.25 becomes "0.250000".
    std::snprintf(number, sizeof number, "%f", static_cast<double>(freq[static_cast<size_t>(code)]));
    return "A" + std::to_string(group[static_cast<size_t>(code)]) + " - " + names[static_cast<size_t>(code)] +
           " (fr.=" + number + ")";
}

std::vector<std::pair<std::string, int32_t>> CMarkerFactor::Lines() const {
    std::vector<std::pair<std::string, int32_t>> out;
    for (int32_t a = 1; a <= maxCode; ++a)
        if (!names[static_cast<size_t>(a)].empty()) out.emplace_back(Line(a), a);
    // Byte-wise text order; since each line starts with "A<group>", lines come grouped by group
    // number, then by name.
    std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return out;
}

std::string CMarkerFactor::OriginText() const {
    std::string text = "Factorized " + (marker != nullptr ? marker->m_strName : std::string());
    int32_t previous = -1;
    // Because Lines is ordered by group first, a group's names run together. For example, groups
    // 1:{12} and 2:{14,16} give "Factorized M\r\n1 - 12\r\n2 - 14,16".
    for (const auto& [line, code] : Lines()) {
        const int32_t g = group[static_cast<size_t>(code)];
        if (g == previous)
            text += "," + names[static_cast<size_t>(code)];
        else
            text += "\r\n" + std::to_string(g) + " - " + names[static_cast<size_t>(code)];
        previous = g;
    }
    return text;
}

TraitChar* CMarkerFactor::Apply(CVesku1Doc& doc, const std::string& newName) const {
    if (marker == nullptr) return nullptr;
    // The new marker reuses a marker of its name and clears its column: the source's own
    // name would lose the genotypes before they are read.
    if (newName == marker->m_strName) {
        MessageBox(kMsgOwnName, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    const int32_t N = std::max(doc.m_nIndividuals, 0);
    // The old genotype codes are copied out before MakeMarkerTrait runs.
    std::vector<int32_t> old(static_cast<size_t>(N), 0);
    if (marker->m_nSlot >= 0 && marker->m_nSlot < kMaxTraitColumns && doc.ptextmas[static_cast<size_t>(marker->m_nSlot)])
        std::copy(doc.ptextmas[static_cast<size_t>(marker->m_nSlot)].get(),
                  doc.ptextmas[static_cast<size_t>(marker->m_nSlot)].get() + N, old.begin());
    const std::string origin = OriginText();
    const std::string description = "Factorized " + marker->m_strName;
    TraitChar* trait = doc.MakeMarkerTrait(n, newName);
    if (trait == nullptr) return nullptr;
    trait->m_nOriginKind = 5;
    trait->m_strOrigin = origin;
    trait->m_strDescription = description;
    int32_t* col = doc.ptextmas[static_cast<size_t>(trait->m_nSlot)].get();
    const auto groupOf = [&](int32_t allele) {
        return allele >= 1 && allele <= maxCode ? group[static_cast<size_t>(allele)] : 0;
    };
    for (int32_t i = 0; i < N; ++i) {
        const int32_t f = old[static_cast<size_t>(i)];
        int32_t code = 0;
        if (f >= 1 && f < static_cast<int32_t>(first.size())) {
            const int32_t g1 = groupOf(first[static_cast<size_t>(f)]), g2 = groupOf(second[static_cast<size_t>(f)]);
            // An ordered pair of groups becomes one code in 1..n². For example, with n = 3, groups
            // 2 and 3 give 6. A genotype with an unmapped allele stays 0.
            if (g1 >= 1 && g2 >= 1) code = (g1 - 1) * n + g2;
        }
        col[i] = code;
    }
    // Unlike RecoverHaplotypes with a target, Apply always marks the document and refreshes the
    // views itself.
    doc.SetModifiedFlag(true);
    doc.UpdateAllViews(nullptr);
    return trait;
}

}  // namespace orv
