// Points for the fit tests: a fit state over points made from a function, laid out on 640
// pixels (over X from 0 to 10 one pixel is 1/64 of an X unit).
#pragma once
#include <algorithm>
#include <functional>
#include <vector>

#include "graphs/graphfit.h"

namespace orv::graphtest {

inline constexpr int kDataWidth = 640;

// Points x = from, from + step, ..., to, y = f(x), all of group code 1.
inline void SetFunctionPoints(CGraphFit& fit, double from, double to, double step,
                              const std::function<double(double)>& f) {
    std::vector<double> xs, ys;
    const int n = static_cast<int>((to - from) / step + 0.5) + 1;
    for (int i = 0; i < n; ++i) {
        const double x = from + i * step;
        xs.push_back(x);
        ys.push_back(f(x));
    }
    // Given in descending order: the fit state sorts them.
    std::reverse(xs.begin(), xs.end());
    std::reverse(ys.begin(), ys.end());
    const std::vector<int> codes(xs.size(), 1);
    fit.dataWidth = kDataWidth;
    fit.SetPoints(n, xs.data(), ys.data(), codes.data(), nullptr);
    fit.unitsPerPixel = (fit.xMax - fit.xMin) / fit.dataWidth;
}

}  // namespace orv::graphtest
