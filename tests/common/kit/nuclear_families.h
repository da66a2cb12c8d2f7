// A sample of nuclear families for the tests and the benchmarks (test kit target
// orv_kit_nuclear_families, included as "kit/nuclear_families.h"): families pedigrees "F1", "F2", ...,
// each a father "1", a mother "2" and three children "3" to "5" (sons and daughters by turn),
// with the document's pedigree structure, mask and proband codes built.
#pragma once
#include <memory>
#include <string>

#include "sample/obind.h"
#include "sample/vesku1doc.h"
#include "sample/workarrays.h"

namespace orvtest {

inline void BuildNuclearFamilies(orv::CVesku1Doc& doc, int families) {
    using namespace orv;
    for (int f = 0; f < families; ++f) {
        const std::string ped = "F" + std::to_string(f + 1);
        const int32_t number = f + 1;
        doc.indList.push_back(std::make_unique<CObInd>(ped, "1", "", "", 1, 1, number, 1, 0, 0));
        doc.indList.push_back(std::make_unique<CObInd>(ped, "2", "", "", 2, 1, number, 2, 0, 0));
        for (int c = 0; c < 3; ++c)
            doc.indList.push_back(std::make_unique<CObInd>(ped, std::to_string(c + 3), "1", "2", 1 + c % 2, 1, number,
                                                           c + 3, 1, 2));
        auto s = std::make_unique<CObSample>(ped, number, 0);
        s->SetMemberCount(5);
        for (int i = 0; i < CObSample::kSlotCount; ++i) s->SetSlot(i, 5);
        doc.sampleList.push_back(std::move(s));
    }
    doc.m_nIndividuals = static_cast<int32_t>(doc.indList.size());
    doc.Work_Array = std::make_unique<CWorkArrays>();
    doc.Work_Array->BuildPedigreeStructure(doc);
    doc.Work_Array->InitPedigreeMask(doc);
    doc.Work_Array->LoadProbStat(doc);
}

}  // namespace orvtest
