// What a serial analysis simulates and what it runs on every replicate: the ascertainment
// levels of the ascertainment sampling mode (CAscertModel). Stored inline in .sim files.
#pragma once
#include <cstdint>

#include "framework/core/archive.h"

namespace orv {

// Analysis kinds of the models of a serial analysis (the analysis code of the window that
// added the model).
enum : int32_t {
    kSerialSegregation = 0,
    kSerialLinkage = 1,
    kSerialMarkerSegregation = 2,
    kSerialTdt = 3,
    kSerialMarkerPair = 4,
    kSerialBivariate = 5,
    kSerialVarianceComponents = 9,
    kSerialIntervalLinkage = 12,
};

class CAscertModel : public CObject {
    DECLARE_SERIAL(CAscertModel)
public:
    CAscertModel() = default;

    // The four levels, in declared order.
    void Serialize(CArchive& ar) override;

    double pointerLowerLevel = 0.0;     // "Ppointer lower level"
    double probandLowerLevel = 0.0;     // "Proband lower level"
    double probandConstantLevel = 0.0;  // "Proband constant level"
    double probandMaxPi = 0.0;          // "Proband maximal Pi"
};

}  // namespace orv
