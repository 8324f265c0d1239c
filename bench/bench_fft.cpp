// Speed of the FFT engine: the whole silent transform of a full record, FOUR1 alone, and
// (when available) FFTW's single-precision complex transform of the same length.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "display/console.hpp"
#include "processing/fft.hpp"

#ifdef TORVE_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

// Returns 2K+1 uniform values in [-1000, 1000) from a fixed seed, so every benchmark gets the same
// input; K complex points sit interleaved from index 1, and slot 0 is filled but not used as data.
std::vector<float> random_complex(int K, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
  std::vector<float> d(2 * static_cast<size_t>(K) + 1);
  for (auto& x : d) x = u(gen);
  return d;
}

// 4096 used points, n = 4: a 65536-point record, as on entering the FFT screen.
void BM_FFTEXE_silent_4096_n4(benchmark::State& state) {
  torve::FftState fs;
  torve::NullConsole con("4");  // the zero-filling dialog is answered with n = 4
  std::vector<int32_t> iwork(torve::MAXPTS + 1);
  std::mt19937 gen(7);
  std::uniform_int_distribution<int32_t> u(-20000, 20000);
  for (auto& x : iwork) x = u(gen);
  for (auto _ : state) {
    // Set anew before each call so every timed transform starts from the same NFFT, whatever the
    // previous call left in fs.
    fs.NFFT = -4;
    torve::FFTEXE(fs, iwork, 4096, 0, 0, 1e-8f, con);
    benchmark::DoNotOptimize(fs.PWR.data());
  }
  // Reports the Total_Npts left by the last call.
  state.SetLabel("Total_Npts=" + std::to_string(fs.Total_Npts));
}
BENCHMARK(BM_FFTEXE_silent_4096_n4)->Unit(benchmark::kMicrosecond);

void BM_FOUR1(benchmark::State& state) {
  const int K = static_cast<int>(state.range(0));
  torve::FftState fs;
  const std::vector<float> src = random_complex(K, 11);
  for (auto _ : state) {
    // CBUF is restored from src each iteration with the timer paused, so only FOUR1 itself is
    // measured on the same data every time.
    state.PauseTiming();
    std::copy(src.begin(), src.end(), fs.CBUF.begin());
    state.ResumeTiming();
    torve::FOUR1(fs, K, 1);
    benchmark::DoNotOptimize(fs.CBUF.data());
  }
}
BENCHMARK(BM_FOUR1)->Arg(32768)->Arg(65536)->Unit(benchmark::kMicrosecond);

void BM_FOUR1_plain(benchmark::State& state) {
  const int K = static_cast<int>(state.range(0));
  std::vector<float> d = random_complex(K, 11);
  const std::vector<float> src = d;
  for (auto _ : state) {
    state.PauseTiming();
    // The same restore for the plain form, which works on a bare array rather than on the FftState
    // buffer.
    std::copy(src.begin(), src.end(), d.begin());
    state.ResumeTiming();
    torve::FOUR1_plain(d.data(), K, 1);
    benchmark::DoNotOptimize(d.data());
  }
}
BENCHMARK(BM_FOUR1_plain)->Arg(65536)->Unit(benchmark::kMicrosecond);

#ifdef TORVE_HAVE_FFTW
void BM_FFTW_c2c(benchmark::State& state, unsigned flags) {
  const int K = static_cast<int>(state.range(0));
  fftwf_complex* in = fftwf_alloc_complex(static_cast<size_t>(K));
  fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(K));
  // The plan is made before the input is filled because FFTW_MEASURE overwrites both arrays while
  // planning.
  fftwf_plan plan = fftwf_plan_dft_1d(K, in, out, FFTW_BACKWARD, flags);
  const std::vector<float> src = random_complex(K, 11);
  // Pairs src[2i+1], src[2i+2] skip slot 0, so FFTW gets the same complex values as the FOUR1
  // runs.
  for (int i = 0; i < K; ++i) {
    in[i][0] = src[2 * i + 1];
    in[i][1] = src[2 * i + 2];
  }
  // The plan is out of place, so the input stays unchanged and needs no restoring between runs.
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
  }
  fftwf_destroy_plan(plan);
  fftwf_free(in);
  fftwf_free(out);
}
// MEASURE times candidate algorithms while planning; ESTIMATE picks one by heuristics without
// running any.
BENCHMARK_CAPTURE(BM_FFTW_c2c, measure, FFTW_MEASURE)
    ->Arg(32768)
    ->Arg(65536)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FFTW_c2c, estimate, FFTW_ESTIMATE)->Arg(65536)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
