// What a serial analysis records: the analysis itself (CSeance), its iterations
// (CIteration), each analysis model's result in an iteration (CResult), the descriptive
// statistics of a simulated sample (CSimulStat) and the per-test counters of P-values at
// or below the analysis's level (CObligStat). Their stored layouts are part of the .sim
// and .set files.
//
// Loading checks every count against its capacity and against the bytes that remain, so a
// corrupt file is a load error (CArchiveException), never an oversized allocation.
// Missing results are 99999999.0.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/archive.h"
#include "framework/core/missing.h"

namespace orv {

class CSimulStat : public CObject {
    DECLARE_SERIAL(CSimulStat)
public:
    // Locus rows of a simulated sample.
    static constexpr int32_t kMaxLoci = 6;

    CSimulStat() = default;
    CSimulStat(const CSimulStat&) = default;
    CSimulStat& operator=(const CSimulStat&) = default;

    // Means and variances by genotype class g (of the first trait gene) and sex group s
    // (0 both, 1 sex code 1, 2 sex code 2) from the engine's accumulators (index 0 of the
    // second dimension is sex code 1, index 1 sex code 2), the pooled within-sex variance
    // variance[g][3] and the founder frequencies. Where a divisor is 0 (an empty class, a
    // class of one for a variance, no founders) the value is 99999999.
    virtual void Compute(const int32_t founders[3], const double sums[3][2], const double sumSq[3][2],
                         const int32_t counts[3][2]);

    // nLoci; famCorrel, transmitProb, alleleFreq, homFreq, hetFreq; per g: (mean, variance)
    // for s = 0..2 and variance[g][3]; per locus: allele count, recombination, frequencies.
    void Serialize(CArchive& ar) override;

    double mean[3][3] = {};
    double variance[3][4] = {};
    double famCorrel[3] = {};  // spouse, parent-offspring, sib
    double transmitProb = 0.0;
    double alleleFreq = 0.0;
    double homFreq = 0.0;
    double hetFreq = 0.0;
    int32_t nLoci = 0;
    std::vector<int32_t> nLocusAlleles;              // nLoci entries
    std::vector<std::vector<double>> locusAlleleFreq;  // nLoci rows of nLocusAlleles[k]
    std::vector<double> locusRecomb;                 // nLoci entries

    // Sets nLoci and sizes the locus arrays (frequencies 0).
    void SetLoci(const std::vector<int32_t>& alleleCounts);
};

class CResult : public CObject {
    DECLARE_SERIAL(CResult)
public:
    CResult() = default;

    // modelId, nValues, lnL, auxValue, the values; the label only in a MarkerSet file.
    void Serialize(CArchive& ar) override;

    // Sets nValues and the values.
    void SetValues(const std::vector<double>& v);

    int32_t modelId = 0;
    int32_t nValues = 0;
    std::vector<double> values;  // nValues entries
    double lnL = kMissingDouble;
    double auxValue = kMissingDouble;
    std::string label;
};

class CObligStat : public CObject {
    DECLARE_SERIAL(CObligStat)
public:
    CObligStat() = default;
    // A record of the item id with that many counters, all 0.
    CObligStat(int32_t itemId, int32_t counters);

    // id, nValues, nCounts, the doubles, the counters.
    void Serialize(CArchive& ar) override;

    int32_t id = 0;
    int32_t nValues = 0;
    std::vector<double> values;  // kept in the file; nothing fills or reads it
    int32_t nCounts = 0;
    std::vector<int32_t> counts;
};

class CIteration : public CObject {
    DECLARE_SERIAL(CIteration)
public:
    CIteration() = default;

    // Appends the result (the iteration owns it) and returns the new nResults.
    virtual int32_t AddResult(std::unique_ptr<CResult> result);
    // after null: the first of the first nResults results with that model id. after given:
    // the next result of that model after it, to the end of the list. Null when none.
    CResult* FindResult(int32_t modelId, const CResult* after = nullptr) const;
    // The repetition-th (1-based) result of the model: the first, then repetition - 1
    // steps to the next one. Null when there are fewer.
    CResult* FindResultAt(int32_t modelId, int32_t repetition) const;

    // nResults; nTraits (files of version 4 and later); stat; the results; stat2 when
    // nTraits is 2.
    void Serialize(CArchive& ar) override;

    std::vector<std::unique_ptr<CResult>> results;
    int32_t nResults = 0;
    int32_t nTraits = 1;
    CSimulStat stat;
    std::unique_ptr<CSimulStat> stat2;  // when nTraits is 2
};

// The id of the counter record of the dropped replicates: no model or test has it (model
// ids count from 1, test ids from 1000).
inline constexpr int32_t kDroppedReplicatesId = -1;

class CSeance : public CObject {
    DECLARE_SERIAL(CSeance)
public:
    static constexpr double kDefaultLevel = 0.05;

    CSeance() = default;

    // Appends the iteration (owned from then on) and returns the new count.
    int32_t AddIteration(std::unique_ptr<CIteration> iteration);
    // The first counter record of that id; null when none.
    CObligStat* FindObligStat(int32_t id) const;
    // Deletes every iteration and counter record; nIterations 0, level 0.05.
    void ClearIterations();
    // Replicates the run simulated and dropped because a model failed in them (none of
    // their models' results is kept). The count lives in a counter record of its own
    // (kDroppedReplicatesId), so the file keeps it where its layout already has room, and
    // clearing the iterations clears it too.
    int32_t DroppedReplicates() const;
    void CountDroppedReplicate();

    // nIterations, name, level, the iterations, the counter records.
    void Serialize(CArchive& ar) override;

    int32_t nIterations = 0;
    std::vector<std::unique_ptr<CIteration>> iterations;
    std::string name;
    std::vector<std::unique_ptr<CObligStat>> obligStats;
    double level = kDefaultLevel;
};

// Statistic channel of the simulated sample of an iteration (its stat, or stat2 when second
// is 1): 0-8 means, 9-17 variances, 18-22 recombination fractions of loci 1-5, 23-52 allele
// frequencies (locus (c-23)/6, allele (c-23)%6), 53 the transmission share, 54-56 familial
// correlations, 57-59 founder frequencies, 60-62 pooled variances. 99999999 for any other
// channel, a value the sample does not have, or no iteration.
double GetIterationStatistic(int32_t channel, const CIteration* iteration, int32_t second);

// The check of a count read from a file: it must lie in [0, capacity] and its elements
// (elementBytes each) must still be in the archive; otherwise a load error naming what.
void CheckStoredCount(const CArchive& ar, int32_t count, int32_t capacity, size_t elementBytes, const char* what);

}  // namespace orv
