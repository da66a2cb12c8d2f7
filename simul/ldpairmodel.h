// The program's estimator of one marker pair for the LD tables: the two-marker linkage engine
// (CMarkersLinkageModel, without a window) set up for the set's working traits "Marker1" and
// "Marker2", run once with the disequilibrium of the first alleles and once without.
//
// It runs on the LD worker thread while that thread holds the run token (so no model
// window's run and no serial run use the likelihood library or the statistics kernel): it
// rewrites the two working traits, the sample's pedigree mask and the kernel's tables, and
// releases the kernel after every model.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "simul/ldcompute.h"

namespace orv {

class CMarkerSetDoc;
class CVesku1Doc;
class CMarkersLinkageModel;
class CControlMap;
struct CModelStaging;

// "Marker1" and "Marker2" as marker traits of the set's sample, made when absent (user-
// interface thread, before a run: making a trait may show the store-full message). False
// when one cannot be made.
bool MakeLdPairTraits(CMarkerSetDoc& doc);

// Marker `marker` of the set, read from the source sample, into "Marker1" (first) or
// "Marker2": the code lists and the genotype column. False (nothing loaded) when the source
// has no such marker or the working trait is missing; chromosome receives the marker's
// chromosome text.
bool LoadLdPairMarker(CMarkerSetDoc& doc, const CVesku1Doc& source, size_t marker, bool first,
                      std::string* chromosome = nullptr);

class CLdPairModel : public ILdPairEstimator {
public:
    // stop: the run's stop word, which the library polls (1 stops the model running).
    CLdPairModel(CMarkerSetDoc& doc, const CVesku1Doc& source, std::atomic<int32_t>& stop);
    ~CLdPairModel() override;

    LdPairResult Estimate(size_t first, size_t second) override;

    // One model of the pair already loaded: 0 finished, 1 stopped, 2 not computable (the
    // engine could not be set up, or a marker's nuclear families could not be built), 3
    // finished without settled errors. values receive the 60 linkage values, lnL the
    // log-likelihood.
    int32_t RunPairModel(int32_t disequilibrium, double* values60, double& lnL);

    // Seconds spent in the library's searches alone (what a pair costs beyond them is the
    // loading of the markers, the engine's set-up and the kernel's builds).
    double searchSeconds = 0.0;

private:
    CMarkerSetDoc& m_doc;
    const CVesku1Doc& m_source;
    std::atomic<int32_t>& m_stop;
    std::unique_ptr<CModelStaging> m_staging;
    std::unique_ptr<CControlMap> m_controls;
    std::unique_ptr<CMarkersLinkageModel> m_engine;
    size_t m_loadedFirst = static_cast<size_t>(-1);
};

}  // namespace orv
