// What the formula engine reads of a serial analysis: the analysis models and likelihood-
// ratio tests that bracketed result references name, and the results of each iteration.
// A Simulation document implements it; the formula engine finds it on the document a
// form refers to, so traits/ knows nothing of the serial-analysis records themselves.
//
// Rows of result formulas are iterations (0-based, in run order).
#pragma once
#include <cstdint>
#include <string>

namespace orv {

// The analysis kind of a transmission-test model, whose values are P-values.
inline constexpr int32_t kSerialKindTdt = 3;

// An analysis model as a result reference sees it.
struct SerialModelInfo {
    int32_t id = 0;           // its model id, the key of its results
    int32_t kind = 0;         // analysis kind; 3 (TDT) records no log-likelihood
    int32_t nParameters = 0;  // values recorded per result
    int32_t nReplicates = 1;  // results per iteration
};

// A likelihood-ratio test as a result reference sees it.
struct SerialTestInfo {
    int32_t freeModelId = 0;
    int32_t limitedModelId = 0;
    int32_t df = 1;
};

// One result of a model in one iteration (pointers into the document; valid while the
// document does not change).
struct SerialResultView {
    const double* values = nullptr;  // nValues estimates, 99999999 where unavailable
    int32_t nValues = 0;
    double lnL = 0.0;      // 99999999 when the run failed
    double auxValue = 0.0;  // the second value of the run (its simulated analogue)
};

class CSerialResults {
public:
    virtual ~CSerialResults() = default;
    // The first analysis model whose name equals name, case ignored; false when none.
    virtual bool FindSerialModel(const std::string& name, SerialModelInfo& info) const = 0;
    // The statistic channel of the simulated analogue of value index (0-based) of the
    // model; -1 when none is set up.
    virtual int32_t SerialAnalogChannel(int32_t modelId, int32_t valueIndex) const = 0;
    // The last likelihood-ratio test whose name equals name, case ignored; false when none.
    virtual bool FindSerialTest(const std::string& name, SerialTestInfo& info) const = 0;
    // Results per iteration of the model of that id (1 when there is no such model).
    virtual int32_t SerialReplicates(int32_t modelId) const = 0;
    // The repetition-th (1-based) result of the model in iteration row; false when the
    // iteration or that result does not exist.
    virtual bool GetSerialResult(int32_t row, int32_t modelId, int32_t repetition, SerialResultView& out) const = 0;
    // Statistic channel of the simulated sample of iteration row (99999999 when absent).
    virtual double GetSerialStatistic(int32_t row, int32_t channel) const = 0;
};

// The 1-based repetition of a multi-result model that result references read. Each
// thread has its own: whoever evaluates result formulas sets it on its thread just before
// evaluating. 1 unless set.
extern thread_local int32_t g_nCurrentRepetition;

}  // namespace orv
