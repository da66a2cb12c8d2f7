// The run state, the setter exports that fill it, and the shared run set-up.
#include "library/interface/runstate.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

#include "library/interface/message.h"

namespace vesku {

// The single run state that the setter exports below fill and the library's routines read.
RunState rs;

namespace {

// Held atomically so SetMessageHandler may replace it while another thread shows a message. Null
// means standard error.
std::atomic<VeskuMessageFn> g_messageHandler{nullptr};

}  // namespace

// The handler is loaded once, so the pointer that was checked is the one called. On standard error
// a newline is added after the text.
void ShowLibraryMessage(const char* text) {
    VeskuMessageFn handler = g_messageHandler.load();
    if (handler != nullptr) {
        handler(text);
    } else {
        std::fputs(text, stderr);
        std::fputc('\n', stderr);
    }
}

}  // namespace vesku

using vesku::rs;

extern "C" {

// Only the pointers are kept, not copies, so the caller's arrays must outlive the run. Every
// setter here returns 0.
int32_t getBuf16(int32_t* ins, float* dat, int32_t* ips, int32_t* icvl, int32_t* ncv,
                 int32_t* mmm, float* tdat, int32_t* iProbStat, int32_t* luk, float missingCode,
                 float* traitMatrix, VarianceDecomposition* varianceDecomposition) {
    rs.ins = ins;
    rs.dat = dat;
    rs.ips = ips;
    rs.icvl = icvl;
    rs.ncv = ncv;
    rs.mmm = mmm;
    rs.tdat = tdat;
    rs.iProbStat = iProbStat;
    rs.luk = luk;
    rs.missingCode = missingCode;
    rs.traitMatrix = traitMatrix;
    rs.varianceDecomposition = varianceDecomposition;
    return 0;
}

// The five arrays are kept by pointer and changed in place by the maximiser; the three scalars are
// copied.
int32_t getOptpar(double* values, double* steps, double* upperLimits, double* lowerLimits,
                  int32_t* estimateFlags, char* fixedMarks, int32_t* links, float tolerance,
                  float contractionFactor, float thirdSetting) {
    rs.values = values;
    rs.steps = steps;
    rs.upperLimits = upperLimits;
    rs.lowerLimits = lowerLimits;
    rs.estimateFlags = estimateFlags;
    rs.fixedMarks = fixedMarks;
    rs.links = links;
    rs.tolerance = tolerance;
    rs.contractionFactor = contractionFactor;
    rs.thirdSetting = thirdSetting;
    return 0;
}

// Null settings leave the state as it was and still return 0.
int32_t getModel(const ModelSettings* m) {
    if (m == nullptr) return 0;
    rs.covariateMatrixFlag = m->covariateMatrix;
    rs.ascertainment = m->ascertainment;
    rs.genotypeDistribution = m->genotypeDistribution;
    rs.assortativeMating = m->assortativeMating;
    rs.sexEffect = m->sexEffect;
    rs.covariateType[0] = m->covariateTypeMale;
    rs.covariateType[1] = m->covariateTypeFemale;
    rs.transmissionCode = m->transmissionCode;
    rs.modelCode = m->modelCode;

    rs.modelOption1 = m->modelOption1;
    rs.modelOption2 = m->modelOption2;
    rs.modelOption3 = m->modelOption3;
    rs.modelOption4 = m->modelOption4;
    // The same four option words are stored again under the linkage names, so each model family
    // reads its own fields.
    rs.markerAlleleCount = m->modelOption1;
    rs.sexSpecificRecombination = m->modelOption2;
    rs.interactionMode = m->modelOption3;
    rs.alleleDisequilibrium = m->modelOption4;
    // Any non-zero word counts as 1; for example, 3 gives 1.
    rs.twinTerms = m->modelOption3 != 0 ? 1 : 0;
    // This stays word 14 unless the switch below zeroes it for model codes 14 and 18.
    rs.covariateRows = m->modelOption4;

    switch (m->modelCode) {
        case 14:  // principal phenotype: rows and the maximised component's slot
            rs.modelRows = m->modelRows;
            rs.covariateRows = 0;
            break;
        case 9:
        case 15:
            // For these codes modelRows keeps whatever an earlier run left in it.
            rs.unusedModelRows = m->modelRows;
            break;
        case 18:  // triangle series: rows and the "MP Priority" choice
            rs.modelRows = m->modelRows;
            rs.mpPriority = m->modelOption2;
            rs.covariateRows = 0;
            break;
        default:
            break;
    }
    return 0;
}

int32_t getCovpar(float covariateMin, float covariateMax, float /*notRead*/,
                  float quadraticCentring, const float* centring, const float* distribution) {
    rs.covariateMin = covariateMin;
    rs.covariateMax = covariateMax;
    rs.quadraticCentring = quadraticCentring;
    // Exactly six floats fill the 3 by 2 table row by row: [0][0], [0][1], [1][0] and so on. A
    // null pointer keeps the previous table.
    if (centring != nullptr) std::copy(centring, centring + 6, &rs.covariateCentring[0][0]);
    // Exactly 100 floats are read, one per covariate value 0 to 99.
    if (distribution != nullptr)
        std::copy(distribution, distribution + 100, rs.covariateDistribution);
    return 0;
}

int32_t getFilename_output(const char* /*path*/) {
    // The library writes no file.
    return 0;
}

// Registers where the standard errors and packed correlations are written; nothing is written
// here.
int32_t getError(double* stdErrorOut, double* errorCorrelationOut) {
    rs.stdErrorOut = stdErrorOut;
    rs.errorCorrelationOut = errorCorrelationOut;
    return 0;
}

// Passing null returns messages to standard error.
void SetMessageHandler(VeskuMessageFn handler) { vesku::g_messageHandler.store(handler); }

}  // extern "C"
