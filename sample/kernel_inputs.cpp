// The document's work arrays published to the statistics kernel.
#include "sample/kernel_inputs.h"

#include "framework/core/runflags.h"
#include "sample/vesku1doc.h"
#include "stats/kernel.h"

namespace orv {

bool PublishWorkArrays(CVesku1Doc& doc, bool freeFamilies) {
    CWorkArrays* wa = doc.Work_Array.get();
    if (wa == nullptr || wa->ins.empty() || wa->icvl.empty() || wa->ncv.empty()) return false;
    const int32_t N = wa->m_nIndividuals;
    if (wa->iProbStat.size() != 2 * static_cast<size_t>(N > 0 ? N : 0) || wa->Proband() == nullptr)
        wa->LoadProbStat(doc);
    PublishPedigreeStructure(&doc, wa->ins.data(), wa->icvl.data(), wa->ncv.data(), static_cast<int32_t>(wa->ncv.size()), N);
    // A model window's marker or linkage run reads the kernel's families through the
    // optimiser while it maximises: they are freed only between runs.
    if (freeFamilies && g_bMaximizing.load() == 0) FreeNuclearFamilies();
    PublishSexProband(&doc, wa->iProbStat.data());
    return true;
}

bool KernelHoldsOtherSample(const CVesku1Doc& doc) { return PublishedStructureOwner() != &doc; }

}  // namespace orv
