// Pi - Model's limit on the bivariate segregation model, shared by the bivariate window and
// the serial run that repeats its model.
//
// Under Pi - Model a member with proband code 1 and no first value enters the bivariate
// likelihood with the probability that its genotype leaves it unascertained, integrated over
// its first value alone; that holds only while the correlation of a member's two values is
// 0, and the library refuses every other value. With such a member in a pedigree of the run
// (trait: the first trait, N values; probands: N sex codes, then N proband codes;
// pedigreeStarts: P, then the first row of each pedigree and the end; mask: 1 = left out),
// a correlation that is estimated or held away from 0 would leave the run pinned at 0 or
// failing at its start: the refusal says so before the run. Nothing otherwise, and nothing
// under the two-locus distribution (genotypes 2), which takes no Pi - Model at all.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace orv {

inline constexpr const char* kMsgPiModelCorrelation =
    "Under Pi - Model the correlation of the two traits must be fixed at 0 when a member with proband "
    "code 1 has no value of the first trait !";
std::optional<std::string> PiModelCorrelationRefusal(int32_t ascertainment, int32_t genotypes, bool correlationFree,
                                                     std::span<const float> trait, std::span<const int32_t> probands,
                                                     std::span<const int32_t> pedigreeStarts,
                                                     std::span<const int32_t> mask);

}  // namespace orv
