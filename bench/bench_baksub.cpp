// Background subtraction of one 4096-point record with the driver's 51-point interval.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "processing/baksub.hpp"

namespace {

std::vector<int32_t> record(int n) {
  std::mt19937 rng(1);
  std::normal_distribution<double> noise(0.0, 300.0);
  std::vector<int32_t> v(static_cast<size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i)
    v[i] = static_cast<int32_t>(5000.0 * (1.0 - i / 5000.0) + noise(rng));
  return v;
}

// Times one form of the subtraction; the record is restored before every call.
template <void (*Form)(int32_t*, const int32_t*, int, int)>
void BM_Form(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int N = static_cast<int>(state.range(1));
  const std::vector<int32_t> iwork0 = record(n);
  std::vector<int32_t> iwork = iwork0;
  for (auto _ : state) {
    iwork = iwork0;
    Form(iwork.data(), iwork0.data(), n, N);
    benchmark::DoNotOptimize(iwork.data());
  }
}
BENCHMARK(BM_Form<torve::baksub_arrays>)
    ->Name("BM_Baksub")
    ->Args({4096, 51})
    ->Args({4096, 199})
    ->Args({4096, 5})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Form<torve::baksub_plain>)
    ->Name("BM_BaksubPlain")
    ->Args({4096, 51})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
