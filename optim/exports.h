// The library's exports as the optimiser calls them: one table of function pointers,
// filled by name from the linked library. An export the library does not define stays
// null, and the run types that need it return 1 without a call. Tests swap in a table of
// recording fakes.
#pragma once
#include "library/interface/vesku_dll.h"

namespace orv {

struct LibraryExports {
    decltype(&::getBuf16) getBuf16 = nullptr;
    decltype(&::getOptpar) getOptpar = nullptr;
    decltype(&::getModel) getModel = nullptr;
    decltype(&::getCovpar) getCovpar = nullptr;
    decltype(&::getFilename_output) getFilename_output = nullptr;
    decltype(&::getError) getError = nullptr;
    decltype(&::tamsel) tamsel = nullptr;
    decltype(&::tamsel_err) tamsel_err = nullptr;
    decltype(&::MarkerSegr) MarkerSegr = nullptr;
    decltype(&::MarkerSegrErr) MarkerSegrErr = nullptr;
    decltype(&::SegRank) SegRank = nullptr;
    decltype(&::SegPredict) SegPredict = nullptr;
    decltype(&::Bivariate) Bivariate = nullptr;
    decltype(&::InitLinkage) InitLinkage = nullptr;
    decltype(&::MarkerLinkage) MarkerLinkage = nullptr;
    decltype(&::VarianceComponent) VarianceComponent = nullptr;
    decltype(&::VarianceCompErr) VarianceCompErr = nullptr;
    decltype(&::PrincipalPhenotype) PrincipalPhenotype = nullptr;
    decltype(&::VCBivariate) VCBivariate = nullptr;
    decltype(&::VCBivarError) VCBivarError = nullptr;
    decltype(&::TriangleModels) TriangleModels = nullptr;

    // Whether the six setters are all there (no run is made without them).
    bool HasSetters() const {
        return getBuf16 && getOptpar && getModel && getCovpar && getFilename_output && getError;
    }
};

// The exports of the library linked into the process, looked up by name once.
const LibraryExports& LinkedExports();
// The table the optimiser calls: the linked one unless a test installed another.
const LibraryExports& CurrentExports();
// Installs a table (not owned; null restores the linked library's). Not for use while a
// run is on.
void SetExports(const LibraryExports* table);

}  // namespace orv
