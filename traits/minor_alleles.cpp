#include "traits/minor_alleles.h"

#include <algorithm>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/kernel_inputs.h"
#include "sample/vesku1doc.h"
#include "stats/family_walk.h"
#include "traits/trait_values.h"

namespace orv {

namespace {

const CLocus* FirstLocus(const TraitChar& marker) {
    if (marker.Loci == nullptr || marker.Loci->m_codes.empty()) return nullptr;
    return marker.Loci->GetLocus(0);
}

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool IsMinorAlleleMarker(const TraitChar& trait) {
    const CLocus* locus = FirstLocus(trait);
    return trait.m_nType == TraitChar::kMarker && locus != nullptr && locus->m_alleles.m_nCount < 3;
}

MinorAlleleCounts CountMinorAlleles(const CVesku1Doc& doc, const TraitChar& marker) {
    MinorAlleleCounts out;
    const std::vector<int32_t> codes = GroupCodes(doc, marker);
    out.counts.assign(codes.size(), kMissingInt);
    const CLocus* locus = FirstLocus(marker);
    if (locus == nullptr || locus->m_alleles.m_codes.size() < 2 || marker.Phenotypes == nullptr) return out;

    // Individuals per genotype code.
    const int32_t maxGenotype = std::max(marker.Phenotypes->m_nMaxCode, 0);
    std::vector<int32_t> perGenotype(static_cast<size_t>(maxGenotype) + 1, 0);
    for (int32_t c : codes)
        if (c >= 1 && c <= maxGenotype) ++perGenotype[static_cast<size_t>(c)];

    // The two alleles of every genotype, by name, and the copies of every allele.
    const CCharCodeList& alleles = locus->m_alleles;
    int32_t maxAllele = 0;
    for (const auto& a : alleles.m_codes) maxAllele = std::max(maxAllele, a->m_nCode);
    std::vector<int64_t> copies(static_cast<size_t>(maxAllele) + 1, 0);
    std::vector<int32_t> first(static_cast<size_t>(maxGenotype) + 1, 0), second(first);
    for (const auto& g : marker.Phenotypes->m_codes) {
        if (g->m_nCode < 1 || g->m_nCode > maxGenotype) continue;
        const size_t slash = g->m_strName.find('/');
        const std::string left = Trimmed(g->m_strName.substr(0, slash));
        const std::string right = slash == std::string::npos ? std::string() : Trimmed(g->m_strName.substr(slash + 1));
        const int32_t a1 = std::max(0, alleles.GetCode(left));
        const int32_t a2 = std::max(0, alleles.GetCode(right));
        first[static_cast<size_t>(g->m_nCode)] = a1;
        second[static_cast<size_t>(g->m_nCode)] = a2;
        const int32_t n = perGenotype[static_cast<size_t>(g->m_nCode)];
        if (a1 <= maxAllele) copies[static_cast<size_t>(a1)] += n;
        if (a2 <= maxAllele) copies[static_cast<size_t>(a2)] += n;
    }

    const CCharCode& allele1 = *alleles.m_codes[0];
    const CCharCode& allele2 = *alleles.m_codes[1];
    const int64_t n1 = allele1.m_nCode >= 0 && allele1.m_nCode <= maxAllele ? copies[static_cast<size_t>(allele1.m_nCode)] : 0;
    const int64_t n2 = allele2.m_nCode >= 0 && allele2.m_nCode <= maxAllele ? copies[static_cast<size_t>(allele2.m_nCode)] : 0;
    const bool secondMinor = n1 > n2;
    const CCharCode& minor = secondMinor ? allele2 : allele1;
    const CCharCode& other = secondMinor ? allele1 : allele2;
    out.minorName = minor.m_strName;
    out.otherName = other.m_strName;
    if (n1 + n2 > 0)
        out.frequencyText = FormatNumber(static_cast<double>(secondMinor ? n2 : n1) / static_cast<double>(n1 + n2));
    for (size_t i = 0; i < codes.size(); ++i) {
        const int32_t c = codes[i];
        if (c < 1 || c > maxGenotype) continue;
        out.counts[i] = (first[static_cast<size_t>(c)] == minor.m_nCode ? 1 : 0) +
                        (second[static_cast<size_t>(c)] == minor.m_nCode ? 1 : 0);
    }
    out.ok = true;
    return out;
}

void ShareTwinCounts(std::vector<int32_t>& counts, const std::vector<int32_t>& zygosity) {
    if (!family_walk::StructurePublished()) return;
    const auto rows = static_cast<int32_t>(std::min(counts.size(), zygosity.size()));
    auto twinCode = [&](int32_t r) { return r >= 0 && r < rows && zygosity[static_cast<size_t>(r)] >= 0 &&
                                            zygosity[static_cast<size_t>(r)] < kMissingInt; };
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p)
        family_walk::ForEachFamily(p, [&](const family_walk::FamilyRows& f) {
            for (int32_t a = 0; a < f.nChildren; ++a) {
                const int32_t i = f.children[a];
                if (!twinCode(i)) continue;
                const int32_t z = zygosity[static_cast<size_t>(i)];
                const int32_t reached = counts[static_cast<size_t>(i)];  // i's count as it was now
                for (int32_t b = a + 1; b < f.nChildren; ++b) {
                    const int32_t j = f.children[b];
                    if (j < 0 || j >= rows || zygosity[static_cast<size_t>(j)] != z) continue;
                    if (IsMissing(counts[static_cast<size_t>(j)]))
                        counts[static_cast<size_t>(j)] = reached;
                    else if (IsMissing(counts[static_cast<size_t>(i)]))
                        counts[static_cast<size_t>(i)] = counts[static_cast<size_t>(j)];
                }
            }
        });
}

std::string MinorAlleleOriginText(const TraitChar& marker, const MinorAlleleCounts& counts) {
    return "Number of minor alleles for " + marker.m_strName + "\r\nMinor allele " + counts.minorName +
           " frequency " + counts.frequencyText + ", other allele " + counts.otherName;
}

int32_t AddMinorAlleleTrait(CVesku1Doc& doc, const TraitChar& marker, const TraitChar* zygosity,
                            const std::string& name) {
    MinorAlleleCounts result = CountMinorAlleles(doc, marker);
    if (!result.ok) {
        MessageBox(kMsgMinorAllelesOneAllele, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
        return -1;
    }
    if (zygosity != nullptr && PublishWorkArrays(doc, false))
        ShareTwinCounts(result.counts, GroupCodes(doc, *zygosity));
    const int32_t slot = doc.AddIntTrait(name, kOriginMinorAlleles, "N of minor alleles",
                                         MinorAlleleOriginText(marker, result));
    if (slot < 0) return -1;
    std::copy(result.counts.begin(), result.counts.end(), doc.pmas[static_cast<size_t>(slot)].get());
    doc.SetModifiedFlag(true);
    doc.UpdateAllViews(nullptr);
    return slot;
}

}  // namespace orv
