// Model settings for the panel and optimiser tests: a code with every word of the
// dialog's choices at 0, then the words a case names.
#pragma once
#include <initializer_list>
#include <utility>

#include "optim/records.h"

namespace optimtest {

inline orv::ModelSettings Settings(int code, std::initializer_list<std::pair<int, int>> words) {
    orv::ModelSettings s;
    s.Clear(code);
    for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14}) s.W(w) = 0;
    for (auto [w, v] : words) s.W(w) = v;
    return s;
}

}  // namespace optimtest
