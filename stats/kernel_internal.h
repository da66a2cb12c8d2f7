// What the kernel's own files share beyond the public header.
#pragma once
#include <cstdint>

namespace orv::kernel_detail {

// Appends a family to the error lists, growing them as needed; false when memory is short.
bool RecordInconsistentFamily(int32_t father, int32_t mother);
// Fills the allele-pair tables (i, j) of G genotypes; false after the allocation message.
bool BuildGenotypeAlleleTables(int32_t G);

}  // namespace orv::kernel_detail
