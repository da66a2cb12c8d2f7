// One marker column into the kernel's one-marker tables.
#include "sample/marker_tables.h"

#include <vector>

#include "sample/vesku1doc.h"
#include "stats/kernel.h"

namespace orv {

const CLociList* g_pCurrentLoci = nullptr;

namespace {
const CVesku1Doc* s_lociOwner = nullptr;
}

bool PrepareMarkerTables(CVesku1Doc& doc, const TraitChar& marker) {
    FreeNuclearFamilies();
    const CLociList* loci = marker.Loci.get();
    CWorkArrays* wa = doc.Work_Array.get();
    if (marker.m_nType != TraitChar::kMarker || loci == nullptr || loci->m_codes.empty() || !marker.Phenotypes ||
        wa == nullptr || wa->ins.empty() || marker.m_nSlot < 0 || marker.m_nSlot >= kMaxTraitColumns ||
        !doc.ptextmas[static_cast<size_t>(marker.m_nSlot)])
        return false;

    // Code p takes the genotypes whose record carries the code the index map gives for p:
    // a second spelling of a genotype (2/1 beside 1/2) shares the first one's list.
    const int32_t P = marker.Phenotypes->m_nMaxCode;
    const int32_t records = loci->GetRecordCount();
    std::vector<std::vector<int32_t>> lists(static_cast<size_t>(P) + 1);
    for (int32_t g = 0; g < records; ++g) lists[0].push_back(g);
    for (int32_t p = 1; p <= P; ++p) {
        const int32_t c = p < static_cast<int32_t>(loci->m_indexMap.size()) ? loci->m_indexMap[static_cast<size_t>(p)] : p;
        for (int32_t g = 0; g < records; ++g)
            if (loci->m_records[static_cast<size_t>(3 * g + 2)] == c) lists[static_cast<size_t>(p)].push_back(g);
    }

    const int32_t A = static_cast<int32_t>(loci->GetLocus(0)->m_alleles.m_codes.size());
    const int32_t N = wa->m_nIndividuals;
    std::vector<int32_t> codes(static_cast<size_t>(N) + 1, 0);
    const int32_t* column = doc.ptextmas[static_cast<size_t>(marker.m_nSlot)].get();
    std::vector<char> listed(static_cast<size_t>(P) + 1, 0);
    for (const auto& code : marker.Phenotypes->m_codes)
        if (code->m_nCode >= 1 && code->m_nCode <= P) listed[static_cast<size_t>(code->m_nCode)] = 1;
    // A value that is not a code of the list stays untyped: it is never used as an index.
    for (int32_t i = 0; i < N && i < doc.m_nIndividuals; ++i) {
        const int32_t c = column[i];
        codes[static_cast<size_t>(i) + 1] = c >= 1 && c <= P && listed[static_cast<size_t>(c)] ? c : 0;
    }

    PublishPedigreeStructure(&doc, wa->ins.data(), wa->icvl.data(), wa->ncv.data(), wa->NcvLength(), N);
    if (!PublishMarker(&doc, lists, std::move(codes), A, BuildTransmissionTable(A))) return false;
    g_pCurrentLoci = loci;
    s_lociOwner = &doc;
    return true;
}

void ReleaseMarkerTables(const CVesku1Doc& doc) {
    ReleaseMarkerInputs(&doc);
    if (s_lociOwner == &doc) {
        g_pCurrentLoci = nullptr;
        s_lociOwner = nullptr;
    }
}

}  // namespace orv
