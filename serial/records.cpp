/*
 * Writes and reads the records of a serial analysis through CArchive. Each Serialize stores its
 * fields in one fixed order and loads them back in that same order. Loading reads a count, checks
 * it with CheckStoredCount and only then sizes a vector. Storing pads short vectors with zeros so
 * that the file holds exactly the stored count. CSeance owns its iterations and counter records,
 * and CIteration owns its results and one or two CSimulStat. GetIterationStatistic maps a channel
 * number onto one field of an iteration's CSimulStat.
 */
#include "serial/records.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace orv {

IMPLEMENT_SERIAL(CSimulStat, CObject, 0)
IMPLEMENT_SERIAL(CResult, CObject, 0)
IMPLEMENT_SERIAL(CObligStat, CObject, 0)
IMPLEMENT_SERIAL(CIteration, CObject, 0)
IMPLEMENT_SERIAL(CSeance, CObject, 0)

void CheckStoredCount(const CArchive& ar, int32_t count, int32_t capacity, size_t elementBytes, const char* what) {
    // A negative count would turn into a huge size_t at allocation, so it is refused here together
    // with counts above the capacity.
    if (count < 0 || count > capacity)
        throw CArchiveException(CArchiveException::badCount, std::string(what) + " out of range");
    // The product is taken in 64 bits and cannot overflow, because count is at most INT32_MAX and
    // elementBytes is small. For example, 1000 doubles need 8000 bytes still unread. elementBytes
    // is the least size of one element, so this test is a lower bound.
    if (static_cast<uint64_t>(count) * elementBytes > ar.Remaining())
        throw CArchiveException(CArchiveException::endOfFile, std::string(what) + " longer than the file");
}

namespace {

// The capacity for counts that have no fixed upper bound: only the remaining-bytes test limits
// them.
constexpr int32_t kNoCapacity = std::numeric_limits<int32_t>::max();

template <class T>
void StoreValues(CArchive& ar, const std::vector<T>& v, int32_t n) {
    // Exactly n values are written. Indices past the vector's end write T{}, so with n 3 and a
    // vector of two elements the output is v[0], v[1], 0.
    for (int32_t i = 0; i < n; ++i) ar << (static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : T{});
}

template <class T>
std::vector<T> LoadValues(CArchive& ar, int32_t n) {
    // Callers must pass n through CheckStoredCount first, because the vector is sized from it
    // before any element is read.
    std::vector<T> v(static_cast<size_t>(n));
    for (T& x : v) ar >> x;
    return v;
}

}  // namespace

// ---- CSimulStat

void CSimulStat::Compute(const int32_t founders[3], const double sums[3][2], const double sumSq[3][2],
                         const int32_t counts[3][2]) {
    // The sum is formed in double so that the three int counts cannot overflow.
    const double f = static_cast<double>(founders[0]) + founders[1] + founders[2];
    if (f > 0) {
        // A class-0 founder carries two copies of the allele and a class-1 founder carries one.
        // Founders {10, 20, 10} give (10 + 10) / 40 = 0.5, homFreq 0.25 and hetFreq 0.5.
        alleleFreq = (founders[0] + founders[1] / 2.0) / f;
        homFreq = founders[0] / f;
        hetFreq = founders[1] / f;
    } else {
        alleleFreq = homFreq = hetFreq = kMissingDouble;
    }
    for (int g = 0; g < 3; ++g) {
        for (int s = 0; s < 3; ++s) {
            double S, Q, m;
            // Sex group 0 pools both accumulator columns; groups 1 and 2 read column s - 1.
            if (s == 0) {
                S = sums[g][0] + sums[g][1];
                Q = sumSq[g][0] + sumSq[g][1];
                m = static_cast<double>(counts[g][0]) + counts[g][1];
            } else {
                S = sums[g][s - 1];
                Q = sumSq[g][s - 1];
                m = counts[g][s - 1];
            }
            mean[g][s] = m > 0 ? S / m : kMissingDouble;
            // This is the sample variance with divisor m - 1. With S 6, Q 14 and m 3, the mean is
            // 2 and the variance is (14 - 12) / 2 = 1.
            variance[g][s] = m > 1 ? (Q - S * S / m) / (m - 1) : kMissingDouble;
        }
        // Pooled within the sexes, weighted by the group sizes; missing when a group's
        // variance is.
        const double n1 = counts[g][0], n2 = counts[g][1];
        // Example: n1 2 with variance 1 and n2 4 with variance 3 give (2 + 12) / 6, about 2.33.
        if (n1 + n2 > 0 && !IsMissing(variance[g][1]) && !IsMissing(variance[g][2]))
            variance[g][3] = (n1 * variance[g][1] + n2 * variance[g][2]) / (n1 + n2);
        else
            variance[g][3] = kMissingDouble;
    }
}

void CSimulStat::SetLoci(const std::vector<int32_t>& alleleCounts) {
    nLoci = static_cast<int32_t>(alleleCounts.size());
    nLocusAlleles = alleleCounts;
    locusRecomb.assign(alleleCounts.size(), 0.0);
    locusAlleleFreq.clear();
    // A non-positive allele count gets an empty frequency row, while nLocusAlleles keeps the value
    // as given.
    for (int32_t n : alleleCounts) locusAlleleFreq.emplace_back(static_cast<size_t>(n > 0 ? n : 0), 0.0);
}

void CSimulStat::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << nLoci;
        for (double v : famCorrel) ar << v;
        ar << transmitProb << alleleFreq << homFreq << hetFreq;
        for (int g = 0; g < 3; ++g) {
            for (int s = 0; s < 3; ++s) ar << mean[g][s] << variance[g][s];
            ar << variance[g][3];
        }
        // The loop runs over nLoci, not over the vector sizes. A missing entry is written as count
        // 0 or recombination 0.0, and StoreValues pads a short frequency row.
        for (int32_t k = 0; k < nLoci; ++k) {
            const size_t i = static_cast<size_t>(k);
            const int32_t n = i < nLocusAlleles.size() ? nLocusAlleles[i] : 0;
            ar << n << (i < locusRecomb.size() ? locusRecomb[i] : 0.0);
            StoreValues(ar, i < locusAlleleFreq.size() ? locusAlleleFreq[i] : std::vector<double>(), n);
        }
        return;
    }
    // The locus arrays are read into locals and moved in only after every row has loaded, so a
    // failing row leaves the old locus arrays in place. The scalar fields read before that point
    // are already overwritten.
    int32_t loci = 0;
    ar >> loci;
    // Each locus row takes at least its count and its recombination fraction.
    CheckStoredCount(ar, loci, kMaxLoci, 12, "loci of a sample statistic");
    for (double& v : famCorrel) ar >> v;
    ar >> transmitProb >> alleleFreq >> homFreq >> hetFreq;
    for (int g = 0; g < 3; ++g) {
        for (int s = 0; s < 3; ++s) ar >> mean[g][s] >> variance[g][s];
        ar >> variance[g][3];
    }
    std::vector<int32_t> alleles(static_cast<size_t>(loci));
    std::vector<double> recomb(static_cast<size_t>(loci));
    std::vector<std::vector<double>> freq(static_cast<size_t>(loci));
    for (size_t k = 0; k < alleles.size(); ++k) {
        ar >> alleles[k] >> recomb[k];
        // The test runs after the count and recombination are read, so the remaining bytes are the
        // ones that follow them; each frequency takes 8 bytes.
        CheckStoredCount(ar, alleles[k], kNoCapacity, 8, "alleles of a locus");
        freq[k] = LoadValues<double>(ar, alleles[k]);
    }
    nLoci = loci;
    nLocusAlleles = std::move(alleles);
    locusRecomb = std::move(recomb);
    locusAlleleFreq = std::move(freq);
}

// ---- CResult

void CResult::SetValues(const std::vector<double>& v) {
    values = v;
    nValues = static_cast<int32_t>(v.size());
}

void CResult::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << modelId << nValues << lnL << auxValue;
        StoreValues(ar, values, nValues);
        if (ar.IsMarkerSetFile()) ar << label;
        return;
    }
    ar >> modelId >> nValues >> lnL >> auxValue;
    // This test runs before LoadValues allocates nValues doubles.
    CheckStoredCount(ar, nValues, kNoCapacity, 8, "values of a result");
    values = LoadValues<double>(ar, nValues);
    // Outside a MarkerSet file, the label keeps whatever it held before the load.
    if (ar.IsMarkerSetFile()) ar >> label;
}

// ---- CObligStat

CObligStat::CObligStat(int32_t itemId, int32_t counters)
    : id(itemId), nCounts(counters), counts(static_cast<size_t>(counters > 0 ? counters : 0), 0) {}

void CObligStat::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << id << nValues << nCounts;
        StoreValues(ar, values, nValues);
        StoreValues(ar, counts, nCounts);
        return;
    }
    // Both counts are read before either array, matching the order used when storing.
    ar >> id >> nValues >> nCounts;
    CheckStoredCount(ar, nValues, kNoCapacity, 8, "values of a counter record");
    values = LoadValues<double>(ar, nValues);
    CheckStoredCount(ar, nCounts, kNoCapacity, 4, "counters of a counter record");
    counts = LoadValues<int32_t>(ar, nCounts);
}

// ---- CIteration

int32_t CIteration::AddResult(std::unique_ptr<CResult> result) {
    results.push_back(std::move(result));
    // nResults is its own counter and is not recomputed from results.size(). After a load it holds
    // the stored value.
    return ++nResults;
}

CResult* CIteration::FindResult(int32_t modelId, const CResult* after) const {
    size_t from = 0, to = results.size();
    if (after == nullptr) {
        if (nResults < 0) return nullptr;
        // A search from the start looks only at the first nResults entries, and a negative
        // nResults finds nothing.
        to = std::min(to, static_cast<size_t>(nResults));
    } else {
        while (from < results.size() && results[from].get() != after) ++from;
        if (from == results.size()) return nullptr;
        ++from;
    }
    for (size_t i = from; i < to; ++i)
        if (results[i]->modelId == modelId) return results[i].get();
    return nullptr;
}

CResult* CIteration::FindResultAt(int32_t modelId, int32_t repetition) const {
    CResult* r = FindResult(modelId);
    // With repetition 3, this takes the first match and then steps twice to later matches. A
    // repetition of 1 or less returns the first match.
    for (int32_t step = 1; r != nullptr && step < repetition; ++step) r = FindResult(modelId, r);
    return r;
}

void CIteration::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        // nTraits is always written, so a stored file has the layout of version 4 and later.
        ar << nResults << nTraits;
        stat.Serialize(ar);
        SerializeObList(ar, results);
        if (nTraits == 2) {
            if (stat2) stat2->Serialize(ar);
            else CSimulStat().Serialize(ar);
        }
        return;
    }
    ar >> nResults;
    int32_t traits = 1;
    // Files before version 4 knew one simulated trait only.
    if (ar.GetFileVersion() > 3) ar >> traits;
    // Only one or two traits are accepted, so a corrupt value cannot make the load read an
    // unexpected layout.
    if (traits < 1 || traits > 2) throw CArchiveException(CArchiveException::badCount, "traits of an iteration");
    nTraits = traits;
    stat.Serialize(ar);
    SerializeObList(ar, results);
    // This reset keeps a one-trait load from holding a second statistic left over from earlier
    // contents.
    stat2.reset();
    if (nTraits == 2) {
        stat2 = std::make_unique<CSimulStat>();
        stat2->Serialize(ar);
    }
}

// ---- CSeance

int32_t CSeance::AddIteration(std::unique_ptr<CIteration> iteration) {
    iterations.push_back(std::move(iteration));
    // The count follows the list size, unlike CIteration::AddResult.
    nIterations = static_cast<int32_t>(iterations.size());
    return nIterations;
}

CObligStat* CSeance::FindObligStat(int32_t id) const {
    for (const auto& s : obligStats)
        if (s->id == id) return s.get();
    return nullptr;
}

int32_t CSeance::DroppedReplicates() const {
    const CObligStat* c = FindObligStat(kDroppedReplicatesId);
    // The count is 0 when there is no record or the record has no counters.
    return c != nullptr && c->nCounts > 0 && !c->counts.empty() ? c->counts[0] : 0;
}

void CSeance::CountDroppedReplicate() {
    CObligStat* c = FindObligStat(kDroppedReplicatesId);
    if (c == nullptr || c->nCounts < 1 || c->counts.empty())
        c = obligStats.emplace_back(std::make_unique<CObligStat>(kDroppedReplicatesId, 1)).get();
    ++c->counts[0];
}

void CSeance::ClearIterations() {
    iterations.clear();
    obligStats.clear();
    nIterations = 0;
    // name is left as it was.
    level = kDefaultLevel;
}

void CSeance::Serialize(CArchive& ar) {
    // nIterations is stored as a field in its own right, not derived from the list.
    if (ar.IsStoring()) ar << nIterations << name << level;
    else ar >> nIterations >> name >> level;
    SerializeObList(ar, iterations);
    SerializeObList(ar, obligStats);
}

// ---- Statistic channels

double GetIterationStatistic(int32_t channel, const CIteration* iteration, int32_t second) {
    if (iteration == nullptr) return kMissingDouble;
    // A second value of 1 selects stat2; any other value selects stat.
    const CSimulStat* s = second == 1 ? iteration->stat2.get() : &iteration->stat;
    if (s == nullptr) return kMissingDouble;
    // For channel c, the genotype class is c % 3 and the sex group is c / 3. Channel 4 reads
    // mean[1][1], which is class 1, sex code 1.
    if (channel >= 0 && channel <= 8) return s->mean[channel % 3][channel / 3];
    // This uses the same mapping applied to c - 9, so channel 13 reads variance[1][1]. Pooled
    // variances are read only through channels 60 to 62.
    if (channel >= 9 && channel <= 17) return s->variance[(channel - 9) % 3][(channel - 9) / 3];
    if (channel >= 18 && channel <= 22) {
        // k is channel - 17, so channel 18 reads locusRecomb[1]. Index 0 is never reached through
        // these channels.
        const size_t k = static_cast<size_t>(channel - 17);
        return static_cast<int32_t>(k) < s->nLoci && k < s->locusRecomb.size() ? s->locusRecomb[k] : kMissingDouble;
    }
    if (channel >= 23 && channel <= 52) {
        // Channel 30 gives 7, which is locus 1, allele 1. The value is returned only when the
        // allele lies below the locus's count and the row is that long.
        const int32_t l = (channel - 23) / 6, a = (channel - 23) % 6;
        const size_t li = static_cast<size_t>(l);
        if (l < s->nLoci && li < s->nLocusAlleles.size() && a < s->nLocusAlleles[li] && li < s->locusAlleleFreq.size() &&
            static_cast<size_t>(a) < s->locusAlleleFreq[li].size())
            return s->locusAlleleFreq[li][static_cast<size_t>(a)];
        return kMissingDouble;
    }
    switch (channel) {
        case 53: return s->transmitProb;
        case 54: case 55: case 56: return s->famCorrel[channel - 54];
        case 57: return s->alleleFreq;
        case 58: return s->homFreq;
        case 59: return s->hetFreq;
        // Channel 60 is genotype class 0 and channel 62 is class 2.
        case 60: case 61: case 62: return s->variance[channel - 60][3];
        default: return kMissingDouble;
    }
}

}  // namespace orv
