// A recording stand-in for the computing library: every export the optimiser may call,
// recording its name and arguments, what the setters registered, and answering through a
// replaceable body (which may block, call the progress callback or honour the status word).
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "library/interface/vesku_dll.h"
#include "optim/exports.h"

namespace fakelib {

struct Call {
    std::string name;
    std::vector<intptr_t> args;  // integers and pointers in argument order
};

// What the model export sees when it is called.
struct ExportContext {
    std::string name;
    OptimProgressFn progress = nullptr;
    void* user = nullptr;
    int32_t* status = nullptr;
    double* lnL = nullptr;
};

struct Registered {
    int32_t* ins = nullptr;
    float* dat = nullptr;
    int32_t* ips = nullptr;
    int32_t* icvl = nullptr;
    int32_t* ncv = nullptr;
    int32_t* mmm = nullptr;
    float* tdat = nullptr;
    int32_t* probStat = nullptr;
    int32_t* luk = nullptr;
    float missing = 0;
    float* output = nullptr;
    VarianceDecomposition* decomposition = nullptr;
    double* values = nullptr;
    double* steps = nullptr;
    double* upper = nullptr;
    double* lower = nullptr;
    int32_t* estimate = nullptr;
    char* marks = nullptr;
    int32_t* links = nullptr;
    float tolerance = 0, contraction = 0, third = 0;
    ::ModelSettings model;
    float covMin = 0, covMax = 0, covNotRead = 0, covQuadratic = 0;
    const float* centring = nullptr;
    const float* distribution = nullptr;
    std::string folder;
    double* stdErrors = nullptr;
    double* correlations = nullptr;
    int getErrorCalls = 0;
};

class FakeLibrary {
public:
    FakeLibrary();   // installs itself as the optimiser's table
    ~FakeLibrary();  // restores the linked library's

    std::vector<Call> Calls() const;
    std::vector<std::string> Names() const;
    int Count(const std::string& name) const;
    Registered Reg() const;
    void Clear();

    // The model exports' answer (default: 0); set before a run starts.
    void SetBody(std::function<int32_t(const ExportContext&)> b) {
        std::lock_guard lock(m_mutex);
        body = std::move(b);
    }

    orv::LibraryExports table;

    // Used by the recording functions.
    void Record(Call c);
    int32_t Answer(const ExportContext& ctx);
    Registered& RegLocked() { return m_reg; }
    std::mutex& Mutex() { return m_mutex; }

private:
    mutable std::mutex m_mutex;
    std::function<int32_t(const ExportContext&)> body;
    std::vector<Call> m_calls;
    Registered m_reg;
};

}  // namespace fakelib
