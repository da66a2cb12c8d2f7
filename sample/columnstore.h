// The Sample document's typed stores of trait columns: 300 slots each, a slot either
// empty (null) or a column holding one value per individual plus at least one more.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

namespace orv {

inline constexpr int32_t kMaxTraitColumns = 300;

using IntColumnStore = std::array<std::unique_ptr<int32_t[]>, kMaxTraitColumns>;
using RealColumnStore = std::array<std::unique_ptr<float[]>, kMaxTraitColumns>;

}  // namespace orv
