#include "sample/vesku1doc.h"

#include "sample/marker_tables.h"

namespace orv {

CVesku1Doc::~CVesku1Doc() {
    // The frame outlives its document when the last view closes it: tell it first.
    if (m_pFrame != nullptr) m_pFrame->OnDocumentGone();
    // Individuals, pedigrees, work arrays, descriptors, then the columns.
    indList.clear();
    sampleList.clear();
    Work_Array.reset();
    traitList.clear();
    for (auto& column : pxmas) column.reset();
    for (auto& column : pmas) column.reset();
    for (auto& column : ptextmas) column.reset();
    // Only what this sample handed to the statistics kernel: another sample's run may be
    // using the kernel's current tables.
    ReleaseMarkerTables(*this);
}

}  // namespace orv
