// The library's small numerical tools on the sizes its likelihoods use: the
// inverse and determinant of a 60 x 60 block (once or a few times per
// variance-component evaluation) and the normal distribution function.
#include <benchmark/benchmark.h>

#include <vector>

#include "library/optim/matrix.h"
#include "library/optim/normalcdf.h"

namespace {

std::vector<double> TestMatrix(int n) {
    std::vector<double> a(60 * 60, 0.0);
    unsigned s = 7;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            s = s * 1664525u + 1013904223u;
            a[i * 60 + j] = (s >> 8) / 16777216.0 - 0.5 + (i == j ? 4.0 : 0.0);
        }
    return a;
}

void BM_InvertMatrix(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = TestMatrix(n);
    std::vector<double> b(60 * 60);
    for (auto _ : state) {
        benchmark::DoNotOptimize(vesku::InvertMatrix(a.data(), b.data(), n));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_InvertMatrix)->Arg(10)->Arg(30)->Arg(60);

void BM_MatrixDeterminant(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> a = TestMatrix(n);
    for (auto _ : state) benchmark::DoNotOptimize(vesku::MatrixDeterminant(a.data(), n));
}
BENCHMARK(BM_MatrixDeterminant)->Arg(10)->Arg(60);

void BM_NormalCdf(benchmark::State& state) {
    double x = -8.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vesku::NormalCdf(x));
        x += 0.0173;
        if (x > 8.5) x = -8.5;
    }
}
BENCHMARK(BM_NormalCdf);

}  // namespace
