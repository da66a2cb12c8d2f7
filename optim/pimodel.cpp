/*
 * Refuses a bivariate Pi - Model run whose correlation is free when a pedigree that is not left
 * out holds a member with proband code 1 and no first-trait value; it walks each pedigree's rows
 * between consecutive starts.
 */
#include "optim/pimodel.h"

#include <algorithm>

#include "framework/core/missing.h"

namespace orv {

std::optional<std::string> PiModelCorrelationRefusal(int32_t ascertainment, int32_t genotypes, bool correlationFree,
                                                     std::span<const float> trait, std::span<const int32_t> probands,
                                                     std::span<const int32_t> pedigreeStarts,
                                                     std::span<const int32_t> mask) {
    // Ascertainment 2 is Pi - Model, genotypes 2 the two-locus distribution.
    if (ascertainment != 2 || genotypes == 2 || !correlationFree || pedigreeStarts.empty()) return std::nullopt;
    const int32_t P = pedigreeStarts[0];
    // The layout needs P + 2 entries (the count, P starts and the end); a shorter array gives no
    // refusal.
    if (P < 0 || pedigreeStarts.size() < static_cast<size_t>(P) + 2) return std::nullopt;
    const size_t N = static_cast<size_t>(std::max(pedigreeStarts[static_cast<size_t>(P) + 1], 0));
    for (int32_t k = 0; k < P; ++k) {
        // A mask shorter than P leaves the remaining pedigrees in.
        if (static_cast<size_t>(k) < mask.size() && mask[static_cast<size_t>(k)] == 1) continue;
        const auto first = static_cast<size_t>(std::max(pedigreeStarts[static_cast<size_t>(k) + 1], 0));
        const auto end = static_cast<size_t>(std::max(pedigreeStarts[static_cast<size_t>(k) + 2], 0));
        // probands[N + i] is member i's proband code: with N = 10, member 3's code is
        // probands[13]. A value not below kMissingFloat, NaN included, counts as missing.
        for (size_t i = first; i < end && i < N && i < trait.size() && N + i < probands.size(); ++i)
            if (probands[N + i] == 1 && !(trait[i] < kMissingFloat)) return std::string(kMsgPiModelCorrelation);
    }
    return std::nullopt;
}

}  // namespace orv
