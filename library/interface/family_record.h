// One nuclear-family record as it lies in ncv, read in place: count (children
// + 2), pivot (member number from 1; negative on the pedigree's last record),
// first parent, second parent, then count - 2 children. The next record follows
// at count + 2.
#pragma once

#include <cstdint>

namespace vesku {

struct NuclearFamilyRecord {
    const int32_t* p;
    int32_t count() const { return p[0]; }
    int32_t pivot() const { return p[1]; }
    int32_t firstParent() const { return p[2]; }
    int32_t secondParent() const { return p[3]; }
    int32_t childCount() const { return p[0] - 2; }
    int32_t child(int k) const { return p[4 + k]; }
    int32_t length() const { return p[0] + 2; }
    bool isLast() const { return p[1] < 0; }
};

}  // namespace vesku
