#include "sample/vesku1doc.h"

namespace orv {

int32_t g_nFileVersion = 0;

CVesku1Doc::~CVesku1Doc() {
    // Individuals, pedigrees, work arrays, descriptors, then the columns.
    indList.clear();
    sampleList.clear();
    Work_Array.reset();
    traitList.clear();
    for (auto& column : pxmas) column.reset();
    for (auto& column : pmas) column.reset();
    for (auto& column : ptextmas) column.reset();
}

}  // namespace orv
