// The optimiser driver: the one object through which a model is maximised. A model dialog
// (or an iteration of a serial analysis) creates one, lets it copy the sample's pedigree
// arrays, loads the model's parameters into it from the staged or panel rows, gives it the
// settings, the progress callback and the status word, and runs it on a worker thread;
// the object then holds the finished parameters, standard errors and log-likelihood until
// the variant is saved or the run is discarded.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/archive.h"
#include "library/interface/vesku_dll.h"
#include "optim/records.h"
#include "optim/runinputs.h"

namespace orv {

class CWorkArrays;
struct CModelStaging;

// Run types of the optimiser (a numbering of their own, not analysis codes).
enum RunType : int32_t {
    kRunTamsel = 0,
    kRunMarkerSegr = 1,
    kRunRank = 2,
    kRunPredict = 3,
    kRunTamselErr = 4,
    kRunBivariate = 5,
    kRunVarComp = 9,
    kRunVarCompErr = 10,
    kRunVCBivariate = 11,
    kRunVCBivarError = 12,
    kRunPrincipal = 14,
    kRunQuasiVC = 15,
    kRunMarkerSegrErr = 16,
    kRunTriangle = 18,
};

// The library's form of the settings; the one place where our record becomes theirs.
::ModelSettings ToLibrarySettings(const ModelSettings& s);

class COptim : public CObject {
public:
    static const CRuntimeClass classRecord;  // "COptim", schema 0; never stored
    static CObject* CreateObject();
    const CRuntimeClass* GetRuntimeClass() const override { return &classRecord; }

    COptim();
    ~COptim() override;
    COptim(const COptim&) = delete;
    COptim& operator=(const COptim&) = delete;

    // Construction from the staged model (its rows and its document's work arrays): the
    // pedigree arrays are copied, and so are the work arrays' trait, covariate and proband
    // vectors and covariate record as the run's inputs until SetInputs replaces them. False,
    // with nothing copied, when the document has no usable work arrays.
    bool InitFromView(CModelStaging* staging);
    // Construction from a work-array object (serial analysis), copied the same way; the
    // staging record, when given, is the source of SetParameters.
    bool InitFromWorkArrays(CWorkArrays* work, CModelStaging* staging = nullptr);
    // The run's inputs, which the optimiser keeps (a mask of the pedigree count replaces the
    // sample's; an output column becomes the run's output).
    void SetInputs(RunInputs inputs);
    // The second trait of a bivariate segregation run, copied from its work arrays.
    void SetSecondTrait(const CWorkArrays& work);
    // Whether the pedigree copies exist (a run needs them).
    bool HasCopies() const { return !m_ips.empty(); }

    void SetParameters(ModelSettings settings);
    void SetVCParameters(ModelSettings settings);
    void SetModel(const ModelSettings& settings, OptimProgressFn progress, void* userData, int32_t runType,
                  int32_t* status);

    // Runs the export of the run type on the calling thread; its result code, or 1 when the
    // run type has no export or the library lacks it (nothing is called then).
    int32_t Run();
    // The linkage runs: one marker (savedCount 0) or two.
    int32_t RunLinkage(int32_t* genotypeTable, int32_t genotypeCount, int32_t savedCount, int32_t* savedTable);

    // The status word through the run's shared view of it.
    int32_t Status() const;
    void SetStatus(int32_t value) const;

    // ---- Fields, in the order of the record
    int32_t* m_pStatus = nullptr;
    CModelStaging* m_pStaging = nullptr;
    OptimProgressFn m_progress = nullptr;
    void* m_pUserData = nullptr;
    ModelSettings m_settings;
    std::array<double, kSlots60> m_values60{}, m_steps60{}, m_upper60{}, m_lower60{};
    std::array<int32_t, kSlots60> m_linkFlags{};
    int32_t m_nLinkParams = 0;
    double m_lnL = 0.0;
    int32_t m_nRunType = 0;
    std::vector<int32_t> m_ins, m_ips, m_ncv, m_icvl, m_mmm, m_luk;
    int32_t* m_pProbStat = nullptr;
    float* m_pOutput = nullptr;  // per-individual output: the inputs' output column, or lent
    VarianceDecomposition m_decomposition{};
    std::array<double, kSlots30> m_values{}, m_steps{}, m_upper{}, m_lower{};
    std::array<int32_t, kSlots60> m_estimate{};
    float m_tolerance = 1e-6f;
    float m_contraction = 0.5f;
    float m_third = 1e-21f;
    std::array<int32_t, kSlots60> m_links{};
    std::array<int32_t, kSlots60> m_estimateCopy{};
    std::array<char, kSlots60> m_marks{};
    int32_t m_nMode = 0;
    int32_t m_nParams = 30;
    int32_t m_nIterations = 400;
    float m_covMin = 0, m_covMax = 0, m_covNotRead = 0, m_covQuadratic = 0, m_covTrailing = 0;
    const float* m_pCovDistribution = nullptr;
    float m_centring[3][2] = {};
    float m_centring2[3][2] = {};
    int32_t m_nPedigrees = 0;
    int32_t m_nIndividuals = 0;
    RunInputs m_inputs;  // what the run reads; the optimiser's own
    // The 60-slot values as the library returned them from the last Run (a bivariate
    // variance-component stage starts from a univariate run's).
    std::array<double, kSlots60> m_runValues60{};
    std::array<double, kSlots30> m_stdErrors{};
    std::array<double, 465> m_correlations{};
    std::vector<double> m_stdErrors60;    // 60 entries once a 60-parameter run with errors ran
    std::vector<double> m_correlations60; // 1830 entries

private:
    // Every slot held, unlinked and unmarked: where each parameter load starts.
    void ClearSlotFlags();
    bool CopyArrays(CWorkArrays* work);
    // Run steps 1-6: the covariate values and the setters.
    bool RegisterRun(bool withOutputs, bool sixtySlots);
    void ResetErrors60();
    void RegisterErrors30();
};

// The temporary folder handed to the library (it writes no file with it).
std::string OptimOutputFolder();

}  // namespace orv
