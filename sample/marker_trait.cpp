// Marker traits made by the marker tools and analyses: every ordered genotype of a set of
// alleles, the locus, and an empty column.
#include <algorithm>

#include "framework/core/msgbox.h"
#include "sample/import_traits.h"
#include "sample/vesku1doc.h"

namespace orv {

TraitChar* CVesku1Doc::MakeMarkerTrait(int32_t alleleCount, const std::string& name,
                                       const std::vector<std::string>* alleleNames) {
    alleleCount = std::max(alleleCount, 0);
    // Only a marker of that name is reused: the codes and values of a trait of another
    // type would be lost.
    TraitChar* trait = nullptr;
    for (const auto& t : traitList)
        if (t->m_strName == name && t->m_nType == TraitChar::kMarker) {
            trait = t.get();
            break;
        }
    const bool hasColumn = trait != nullptr && trait->m_nSlot >= 0 && trait->m_nSlot < kMaxTraitColumns &&
                           ptextmas[static_cast<size_t>(trait->m_nSlot)] != nullptr;
    int32_t slot = hasColumn ? trait->m_nSlot : -1;
    if (!hasColumn) {
        for (int32_t s = 0; s < kMaxTraitColumns && slot < 0; ++s)
            if (ptextmas[static_cast<size_t>(s)] == nullptr) slot = s;
        if (slot < 0) {
            MessageBox(kMsgNoTextColumn, kProgramCaption, MB_OK | MB_ICONEXCLAMATION);
            return nullptr;
        }
    }

    std::unique_ptr<TraitChar> made;
    if (trait == nullptr) {
        made = std::make_unique<TraitChar>(m_nNextTraitKey++);
        made->SetName(name);
        made->SetType(TraitChar::kMarker);
        made->m_strMissing.clear();
        trait = made.get();
    } else {
        trait->Phenotypes = std::make_unique<CCharCodeList>();
        trait->Loci = std::make_unique<CLociList>();
        trait->Loci->m_pPhenotypes = trait->Phenotypes.get();
    }

    // Names beyond the given ones (or all of them) are the allele numbers "1", "2", ...
    auto allele = [&](int32_t u) {
        return alleleNames != nullptr && u < static_cast<int32_t>(alleleNames->size())
                   ? (*alleleNames)[static_cast<size_t>(u)]
                   : std::to_string(u + 1);
    };
    for (int32_t u = 0; u < alleleCount; ++u)
        for (int32_t v = 0; v < alleleCount; ++v) trait->Phenotypes->AddMember(allele(u) + "/" + allele(v));
    BuildMarkerLocus(trait);

    const size_t length = static_cast<size_t>(std::max(m_nIndividuals, 0)) + 1;
    if (!hasColumn) {
        ptextmas[static_cast<size_t>(slot)] = std::make_unique<int32_t[]>(length);
        trait->m_nSlot = slot;
        ++m_nTextColumns;
    }
    std::fill(ptextmas[static_cast<size_t>(slot)].get(), ptextmas[static_cast<size_t>(slot)].get() + length, 0);
    if (made) {
        traitList.push_back(std::move(made));
        m_nDisplayedColumns = static_cast<int32_t>(traitList.size());
    }
    SetModifiedFlag(true);
    return trait;
}

}  // namespace orv
