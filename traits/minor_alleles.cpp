/*
 * Turns a marker of at most two alleles into a column of minor-allele counts. The raw
 * CountMinorAlleles splits each genotype code into its two alleles with GenotypeAlleleCodes,
 * counts copies of the locus's first two alleles, picks the minor one and gives each typed row its
 * count. The document overload feeds it the marker's column from GroupCodes and adds the frequency
 * text. AddMinorAlleleTrait then, when a zygosity trait is given and the work arrays publish, lets
 * ShareTwinCounts fill untyped sibs, and copies the counts into a new integer trait.
 */
#include "traits/minor_alleles.h"

#include <algorithm>

#include "archive/formatnumber.h"
#include "framework/core/missing.h"
#include "framework/core/msgbox.h"
#include "sample/kernel_inputs.h"
#include "sample/marker_alleles.h"
#include "sample/traitchar.h"
#include "sample/vesku1doc.h"
#include "stats/family_walk.h"
#include "traits/trait_values.h"

namespace orv {

namespace {

// Null both when the marker has no loci and when its code list is empty, so callers test a single
// pointer.
const CLocus* FirstLocus(const TraitChar& marker) {
    if (marker.Loci == nullptr || marker.Loci->m_codes.empty()) return nullptr;
    return marker.Loci->GetLocus(0);
}

}  // namespace

bool IsMinorAlleleMarker(const TraitChar& trait) {
    const CLocus* locus = FirstLocus(trait);
    return trait.m_nType == TraitChar::kMarker && locus != nullptr && locus->m_alleles.m_nCount < 3;
}

MinorAlleleCounts CountMinorAlleles(const TraitChar& marker, const int32_t* column, int32_t n) {
    MinorAlleleCounts out;
    // A null column or a non-positive n gives zero rows and an empty counts vector.
    const size_t rows = column != nullptr && n > 0 ? static_cast<size_t>(n) : 0;
    out.counts.assign(rows, kMissingInt);
    const CLocus* locus = FirstLocus(marker);
    // These early returns leave ok false and every count missing, unlike a one-allele locus, whose
    // typed rows get 0.
    if (locus == nullptr || locus->m_alleles.m_codes.empty() || marker.Phenotypes == nullptr) return out;

    // The two alleles of every genotype code, read from its name; 0 where the name does not
    // give two alleles of the locus (such a row counts as untyped).
    std::vector<int32_t> first, second;
    GenotypeAlleleCodes(marker, first, second);
    // A code is typed only when it is at least 1, lies inside the table and its first allele is
    // positive.
    auto typed = [&](int32_t c) { return c >= 1 && static_cast<size_t>(c) < first.size() && first[static_cast<size_t>(c)] > 0; };

    // The first two alleles in the locus's list order, and their copies among the typed rows.
    const CCharCodeList& alleles = locus->m_alleles;
    const CCharCode* allele1 = alleles.m_codes[0].get();
    const CCharCode* allele2 = alleles.m_codes.size() >= 2 ? alleles.m_codes[1].get() : nullptr;
    const int32_t code1 = allele1->m_nCode;
    const int32_t code2 = allele2 != nullptr ? allele2->m_nCode : 0;
    int64_t n1 = 0, n2 = 0;
    for (size_t i = 0; i < rows; ++i) {
        const int32_t c = column[i];
        if (!typed(c)) continue;
        // Each typed genotype adds its two alleles; alleles other than the first two add nothing.
        // A 1/2 genotype adds one to n1 and one to n2.
        for (int32_t a : {first[static_cast<size_t>(c)], second[static_cast<size_t>(c)]}) {
            if (a == code1) ++n1;
            else if (allele2 != nullptr && a == code2) ++n2;
        }
    }
    out.pairCopies = n1 + n2;
    if (allele2 != nullptr) {
        // With n1 = 30 and n2 = 10 the second allele is minor and minorCopies is 10; with n1 = n2
        // = 20 the first is minor.
        const bool secondMinor = n1 > n2;
        out.minorCode = secondMinor ? code2 : code1;
        out.minorName = secondMinor ? allele2->m_strName : allele1->m_strName;
        out.otherName = secondMinor ? allele1->m_strName : allele2->m_strName;
        out.minorCopies = secondMinor ? n2 : n1;
        out.ok = true;
    } else {
        // minorCode stays 0 and ok stays false, so the loop below writes 0 to every typed row.
        out.otherName = allele1->m_strName;  // one allele: nobody carries a minor one
    }
    for (size_t i = 0; i < rows; ++i) {
        const int32_t c = column[i];
        if (!typed(c)) continue;
        out.counts[i] = out.minorCode == 0 ? 0
                                           : (first[static_cast<size_t>(c)] == out.minorCode ? 1 : 0) +
                                                 (second[static_cast<size_t>(c)] == out.minorCode ? 1 : 0);
    }
    return out;
}

MinorAlleleCounts CountMinorAlleles(const CVesku1Doc& doc, const TraitChar& marker) {
    const std::vector<int32_t> codes = GroupCodes(doc, marker);
    MinorAlleleCounts out = CountMinorAlleles(marker, codes.data(), static_cast<int32_t>(codes.size()));
    // The frequency text is set only when a minor allele exists and the first two alleles have
    // copies; otherwise it stays empty.
    if (out.ok && out.pairCopies > 0) out.frequencyText = FormatNumber(out.Frequency());
    return out;
}

void ShareTwinCounts(std::vector<int32_t>& counts, const std::vector<int32_t>& zygosity) {
    // Without the kernel's published families nothing is shared and counts stay as given.
    if (!family_walk::StructurePublished()) return;
    const auto rows = static_cast<int32_t>(std::min(counts.size(), zygosity.size()));
    // A usable zygosity code lies inside the rows and in 0 .. kMissingInt - 1.
    auto twinCode = [&](int32_t r) { return r >= 0 && r < rows && zygosity[static_cast<size_t>(r)] >= 0 &&
                                            zygosity[static_cast<size_t>(r)] < kMissingInt; };
    for (int32_t p = 0; p < family_walk::PedigreeCount(); ++p)
        family_walk::ForEachFamily(p, [&](const family_walk::FamilyRows& f) {
            for (int32_t a = 0; a < f.nChildren; ++a) {
                const int32_t i = f.children[a];
                if (!twinCode(i)) continue;
                const int32_t z = zygosity[static_cast<size_t>(i)];
                // reached is read before the inner loop. For sibs A (missing), B (1), C (missing)
                // with one code: at A, B fills A but C gets A's old missing value; at B, C gets 1.
                // All three end at 1.
                const int32_t reached = counts[static_cast<size_t>(i)];  // i's count as it was now
                for (int32_t b = a + 1; b < f.nChildren; ++b) {
                    const int32_t j = f.children[b];
                    // j needs no range test on its code: it must equal z, which already passed
                    // twinCode.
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
    // When the work arrays cannot be published, the counts go in unshared and no message is shown.
    if (zygosity != nullptr && PublishWorkArrays(doc, false))
        ShareTwinCounts(result.counts, GroupCodes(doc, *zygosity));
    const int32_t slot = doc.AddIntTrait(name, kOriginMinorAlleles, "N of minor alleles",
                                         MinorAlleleOriginText(marker, result));
    // A full store gives a negative slot; no column is written.
    if (slot < 0) return -1;
    std::copy(result.counts.begin(), result.counts.end(), doc.pmas[static_cast<size_t>(slot)].get());
    doc.SetModifiedFlag(true);
    doc.UpdateAllViews(nullptr);
    return slot;
}

}  // namespace orv
