// The steps of the marker models of a serial run: model-based linkage (kind 1), marker
// segregation (kind 2), the transmission tests (kind 3) and interval linkage through the
// outside program (kind 12). Each kind has its place here; until a kind's steps are built
// its models fail (2), so the iteration is dropped rather than stored with values that were
// never estimated.
#include "optim/optim.h"
#include "serial/analysismodels.h"
#include "simul/serialrun.h"

namespace orv {

int32_t CSerialRun::PrepareMarkerModel(CComputeModel& model) {
    switch (model.kind) {
        case kSerialLinkage:            // the marker's genotype-pair table and kernel families
        case kSerialMarkerSegregation:  // the allele selection and the kernel families
        case kSerialTdt:                // the thresholds of the transmission tests
        default: return kModelFailed;
    }
}

int32_t CSerialRun::RunMarkerModel(CComputeModel& model, COptim& optim) {
    (void)optim;
    switch (model.kind) {
        case kSerialLinkage:            // COptim::RunLinkage with the genotype-pair table
        case kSerialMarkerSegregation:  // run type 16 (kRunMarkerSegrErr)
        case kSerialTdt:                // the transmission tests (and FBAT, QTDT)
        default: return kModelFailed;
    }
}

int32_t CSerialRun::RunIntervalLinkage(CComputeModel& model) {
    (void)model;  // the outside program on IntervalLinkagePath()
    return kModelFailed;
}

void CSerialRun::FinishMarkerModel(CComputeModel& model) { (void)model; }

}  // namespace orv
