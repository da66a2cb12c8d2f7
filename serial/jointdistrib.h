// Joint distributions of several test P-values over the iterations of a Simulation
// document simulated under the null hypothesis. Each test is a formula over an iteration's
// results giving that test's P-value. From the N iterations the distribution answers, for
// a vector of observed P-values, how many null iterations are at least as extreme,
// regardless of which test gave which P-value (symmetric region) or test by test
// (asymmetric region), and how rare that is among the iterations themselves.
// CJointDistERType1 estimates the type I error of the joint test: it evaluates every
// iteration of one document against the distributions of several other simulation files.
//
// P-values are scaled to integers s = trunc(N x P); a negative or missing P-value counts
// as 1. The long operations report progress through a CJointProgress and stop after the
// current row when the cancel word becomes 1; both are passed in by the caller, so the
// dialog's thread and the worker share nothing else.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "serial/statvalue.h"

namespace orv {

class CJointProgress {
public:
    virtual ~CJointProgress() = default;
    virtual void SetStage(const std::string& stage) = 0;
    virtual void SetRange(int32_t lower, int32_t upper) = 0;
    virtual void SetPos(int32_t position) = 0;
};

// What a long computation reports to and listens to; either may be null.
struct JointControl {
    CJointProgress* progress = nullptr;
    const std::atomic<int32_t>* cancel = nullptr;
    bool Cancelled() const { return cancel != nullptr && cancel->load() == 1; }
    void Stage(const std::string& s) const {
        if (progress != nullptr) progress->SetStage(s);
    }
    void Range(int32_t upper) const {
        if (progress != nullptr) progress->SetRange(0, upper);
    }
    void Pos(int32_t p) const {
        if (progress != nullptr) progress->SetPos(p);
    }
};

class CJointDistrib : public CStatValue {
    DECLARE_SERIAL(CJointDistrib)
public:
    // No formulas; mode -1.
    CJointDistrib();

    // A joint distribution is never fed by a serial run: mode -1, no message.
    int32_t Compile(CVesku1Doc* document) override;
    // Row i: the tests' scaled P-values of iteration i (twice) and i.
    void Accumulate(int32_t row) override;
    // Compiles the tests against the document and builds the rows of its first N
    // iterations; 1 built, 0 after a message or when cancelled.
    virtual int32_t Initialize(CVesku1Doc* document, int32_t N, const JointControl& control = {});

    // n observed P-values: out[0] the symmetric score, out[1] the asymmetric score,
    // out[2] the asymmetric count; returns the symmetric count. -1 after "Error in
    // sequence dimension!" when n is 0 or above nTests.
    int32_t ComputeJointP(int32_t n, const double* P, int32_t out[3]) const;
    // Rows in which the k-th smallest scaled P-value is at most a linearly rising bound
    // for some k (the bound of the largest being trunc(N x P)).
    int32_t HartWeisCount(double P) const;

    // id, name, N, nTests, the tests' formulas. Rows are not stored.
    void Serialize(CArchive& ar) override;

    // N of the distribution (the base's nSeen).
    int32_t Rows() const { return nSeen; }
    // The scaled P-value of a P-value for this N.
    int32_t Scale(double P) const;

    int32_t nTests = 0;
    int32_t initialised = 0;  // rows built for the current N; not stored
    // One row per iteration of 2n + 5 ints (index n the iteration, n+1 and n+2 the
    // asymmetric and symmetric scores, n+3 and n+4 their counts, n+5.. the P-values in
    // test order); the first n the sorted P-values. Ordered by the smallest P-value.
    std::vector<std::vector<int32_t>> rows;

protected:
    // Compiles the tests (steps shared with the type I error variant); 0 after a message.
    int32_t CompileTests(CVesku1Doc* document);
    // The tests' P-values of a row (negative and missing ones as 1).
    std::vector<double> RowPValues(int32_t row) const;
};

class CJointDistERType1 : public CJointDistrib {
    DECLARE_SERIAL(CJointDistERType1)
public:
    CJointDistERType1() = default;

    // Compiles the tests against the tested document only; sets nTests.
    int32_t Initialize(CVesku1Doc* document, int32_t N, const JointControl& control = {}) override;
    // For each of the A iterations of the tested document: the joint P count of its
    // P-values in joint (built on B iterations), scaled to A. Shorter when cancelled.
    std::vector<int32_t> ComputeConservativeP(const CJointDistrib& joint, int32_t A, int32_t B,
                                              const JointControl& control = {}) const;
    // For each of the A iterations: the count of a randomly drawn file that has counts
    // (rows[k] not empty). Empty, with no draw, when no file has any.
    std::vector<int32_t> ComputeRandomP(int32_t A, const JointControl& control = {}) const;
    // counts[j] = number of i < A with rows[e][i] < trunc(A x levels[j]).
    void CountBelow(int32_t A, int32_t L, const float* levels, int32_t* counts, int32_t e) const;

    int32_t nDistrib = 0;
    std::vector<std::string> fileNames;
    // rows[f], f < nDistrib: conservative counts against file f; rows[nDistrib]: random.
};

}  // namespace orv
