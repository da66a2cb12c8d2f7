/*
 * Fills a marker set that has a source sample but no individuals yet, switches it to no pedigree
 * structure and hands the built entries to the set.
 */
#include "simul/markersetsample.h"

#include "serial/pedigreesets.h"
#include "simul/markersetdoc.h"

namespace orv {

std::string BuildMarkerSetFromSource(CMarkerSetDoc& set) {
    if (set.sourceSample == nullptr || set.m_nIndividuals != 0 || !set.indList.empty()) return std::string();
    MarkerSetEntries entries;
    std::string fault = BuildMarkerSetSample(*set.sourceSample, set, entries);
    set.pedigreeMode = CSimulDoc::kNoStructure;
    set.TakeEntries(entries);
    return fault;
}

}  // namespace orv
