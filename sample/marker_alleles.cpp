/*
 * Fills two vectors, indexed by genotype code, with the allele codes that each genotype's name
 * spells, by looking up its two halves in the first locus's allele list; any entry that yields no
 * known pair stays 0.
 */
#include "sample/marker_alleles.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "sample/import_fields.h"
#include "sample/traitchar.h"

namespace orv {

void GenotypeAlleleCodes(const TraitChar& marker, std::vector<int32_t>& first, std::vector<int32_t>& second) {
    first.clear();
    second.clear();
    const CLociList* loci = marker.Loci.get();
    if (!marker.Phenotypes || loci == nullptr || loci->m_codes.empty()) return;
    const CCharCodeList& alleles = loci->GetLocus(0)->m_alleles;
    // A negative maximum becomes 0, so then every looked-up allele code of 1 or more fails the
    // bound check below.
    const int32_t M = std::max(alleles.m_nMaxCode, 0);
    const int32_t C = std::max(marker.Phenotypes->m_nMaxCode, 0);
    first.assign(static_cast<size_t>(C) + 1, 0);
    second.assign(static_cast<size_t>(C) + 1, 0);
    for (const auto& code : marker.Phenotypes->m_codes) {
        const int32_t c = code->m_nCode;
        // Codes outside 1..C would index past the vectors, so they are skipped and their entries
        // stay 0.
        if (c < 1 || c > C) continue;
        // A name of a stored marker is split as any genotype text; one without "/" names no
        // alleles.
        std::string left, right;
        SplitGenotypeText(code->m_strName, left, right);
        if (code->m_strName.find('/') == std::string::npos) continue;
        const int32_t a = alleles.GetCode(left);
        const int32_t b = alleles.GetCode(right);
        if (a < 1 || b < 1 || a > M || b > M) continue;
        first[static_cast<size_t>(c)] = a;
        second[static_cast<size_t>(c)] = b;
    }
}

}  // namespace orv
