// One marker into the statistics kernel for a linkage run, and its allele frequencies.
#include "models/markercheck.h"

#include <algorithm>

#include "framework/core/msgbox.h"
#include "sample/marker_alleles.h"
#include "sample/marker_tables.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"
#include "stats/kernel.h"
#include "stats/markerstats.h"

namespace orv {

int32_t CheckMarker(CVesku1Doc& doc, const TraitChar& marker, std::vector<int32_t>& pairs,
                    const MarkerErrorPreview& preview, const MarkerCheckOptions& options) {
    const CLociList* loci = marker.Loci.get();
    if (loci == nullptr || loci->m_codes.size() != 1) {
        MessageBox("This isn't a marker !", kProgramCaption);
        return -1;
    }
    // Genotype lists, transmission table, codes, structure; the previous families are freed.
    if (!PrepareMarkerTables(doc, marker)) {
        ReleaseMarkerTables(doc);
        return -1;
    }
    if (BuildNuclearFamilies()) {
        // One locus: a haplotype is one allele, its code at m_haplotypes[h].
        const int32_t G = loci->GetRecordCount();
        const auto allele = [&](int32_t h) {
            return h >= 0 && h < static_cast<int32_t>(loci->m_haplotypes.size()) ? loci->m_haplotypes[static_cast<size_t>(h)]
                                                                                 : 0;
        };
        std::vector<int32_t> table(static_cast<size_t>(2 * G), 0);
        for (int32_t g = 0; g < G; ++g) {
            table[static_cast<size_t>(2 * g)] = allele(loci->m_records[static_cast<size_t>(3 * g)]);
            table[static_cast<size_t>(2 * g + 1)] = allele(loci->m_records[static_cast<size_t>(3 * g + 1)]);
        }
        pairs = std::move(table);
        return 0;
    }
    bool previewed = false;
    if (g_nErrorCount > 0 && options.onInconsistent) options.onInconsistent();
    if (g_nErrorCount > 0 && MessageBox(options.question, "Marker errors", MB_YESNO | MB_ICONQUESTION) == IDYES && preview)
        previewed = preview(marker);
    if (!previewed) ReleaseErrorLists();
    FreeNuclearFamilies();
    ReleaseMarkerTables(doc);
    return -1;
}

void ReleaseMarkerCheck(CVesku1Doc& doc, std::vector<int32_t>& pairs) {
    FreeNuclearFamilies();
    ReleaseMarkerTables(doc);
    pairs.clear();
    pairs.shrink_to_fit();
}

int32_t ComputeAlleleFrequencies(CVesku1Doc& doc, const TraitChar& marker, double* out, int32_t capacity) {
    const CLociList* loci = marker.Loci.get();
    if (marker.m_nType != TraitChar::kMarker || loci == nullptr || loci->m_codes.empty() || !marker.Phenotypes)
        return 0;
    const CCharCodeList& alleles = loci->GetLocus(0)->m_alleles;
    const int32_t A = static_cast<int32_t>(alleles.m_codes.size());
    const int32_t M = std::max(alleles.m_nMaxCode, 0);

    // The two alleles of every genotype code. A code whose names the locus does not hold
    // has none, and its carriers count as untyped (an allele 0 would be counted as a
    // typed individual).
    std::vector<int32_t> first, second;
    GenotypeAlleleCodes(marker, first, second);
    const int32_t C = static_cast<int32_t>(first.size()) - 1;

    const int32_t N = std::max(doc.m_nIndividuals, 0);
    std::vector<int32_t> codes(static_cast<size_t>(N) + 1, 0);
    const bool hasColumn = marker.m_nSlot >= 0 && marker.m_nSlot < kMaxTraitColumns &&
                           doc.ptextmas[static_cast<size_t>(marker.m_nSlot)] != nullptr;
    for (int32_t i = 0; i < N && hasColumn; ++i) {
        const int32_t c = doc.ptextmas[static_cast<size_t>(marker.m_nSlot)][i];
        codes[static_cast<size_t>(i)] = c >= 1 && c <= C && first[static_cast<size_t>(c)] > 0 ? c : 0;
    }

    // The structure only: freeing the kernel's nuclear families here would pull them from
    // under a run of another window that reads them.
    std::vector<int32_t> counts(static_cast<size_t>(M) + 1, 0);
    if (CWorkArrays* wa = doc.Work_Array.get(); wa != nullptr && !wa->ins.empty()) {
        PublishPedigreeStructure(&doc, wa->ins.data(), wa->icvl.data(), wa->ncv.data(), wa->NcvLength(),
                                 wa->m_nIndividuals);
        MarkerStatistics(codes.data(), first.data(), second.data(), counts.data(), nullptr, nullptr);
    }
    const int32_t typed = counts[0];

    int32_t j = 0;
    for (int32_t a = 1; a <= M && j < A; ++a) {
        if (alleles.GetName(a).empty()) continue;
        // Nobody typed: the frequencies are undefined by the count; equal shares keep them a
        // distribution the library can start from.
        const double f = typed > 0 ? counts[static_cast<size_t>(a)] / (2.0 * typed) : 1.0 / A;
        if (j < capacity) out[j] = f;
        ++j;
    }
    return A;
}

}  // namespace orv
