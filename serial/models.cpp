/*
 * Archives CAscertModel's four levels in one fixed order, so loading reads exactly what storing
 * wrote.
 */
#include "serial/models.h"

namespace orv {

IMPLEMENT_SERIAL(CAscertModel, CObject, 0)

void CAscertModel::Serialize(CArchive& ar) {
    if (ar.IsStoring()) ar << pointerLowerLevel << probandLowerLevel << probandConstantLevel << probandMaxPi;
    else ar >> pointerLowerLevel >> probandLowerLevel >> probandConstantLevel >> probandMaxPi;
}

}  // namespace orv
