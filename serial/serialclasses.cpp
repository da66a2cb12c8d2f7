/*
 * Registers every persistent class of a serial analysis by passing each class's RUNTIME_CLASS to
 * RegisterRuntimeClass. The sixteen classes include the record classes of records.cpp along with
 * the likelihood-ratio, statistic-value, distribution and model classes.
 */
#include "serial/serialclasses.h"

#include "serial/analysismodels.h"
#include "serial/jointdistrib.h"
#include "serial/lhratio.h"
#include "serial/models.h"
#include "serial/records.h"
#include "serial/statvalue.h"

namespace orv {

void RegisterSerialClasses() {
    static const CRuntimeClass* const classes[] = {
        RUNTIME_CLASS(CSimulStat),    RUNTIME_CLASS(CResult),       RUNTIME_CLASS(CObligStat),
        RUNTIME_CLASS(CIteration),    RUNTIME_CLASS(CSeance),       RUNTIME_CLASS(CLHRatio),
        RUNTIME_CLASS(CSimulLHRatio), RUNTIME_CLASS(CStatValue),    RUNTIME_CLASS(CFamilCorrel),
        RUNTIME_CLASS(CValueDistrib), RUNTIME_CLASS(CJointDistrib), RUNTIME_CLASS(CJointDistERType1),
        RUNTIME_CLASS(CAscertModel),  RUNTIME_CLASS(CMathForm),     RUNTIME_CLASS(CSimulModel),
        RUNTIME_CLASS(CComputeModel),
    };
    for (const CRuntimeClass* c : classes) RegisterRuntimeClass(c);
}

}  // namespace orv
