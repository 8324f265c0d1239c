// Speed of the spectrum synthesis: 1000 records of 4096 points with the menu's first
// settings (n = 4, power, 0.01 MHz spacing, 1.5 MHz width), pumps 1 MHz apart, including
// writing syntspec_torve.out; beside it the 1000 silent transforms alone, and the writing
// of a file of 2,000,000 points.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/synthesis_run.hpp"
#include "display/console.hpp"
#include "output/synthetic_spectrum.hpp"
#include "processing/fft.hpp"
#include "processing/synthesis.hpp"
#include "state/program_state.hpp"
#include "tests/support/spectra.hpp"
#include "tests/support/store_record.hpp"
#include "tools/mkspec_lib.hpp"

namespace {

using torve::ProgramState;

constexpr int kRecords = 1000;
constexpr int kPoints = 4096;

// 1000 records as the store holds them after reading: a Doppler doublet near each pump
// frequency, noise, the after-reading cutoffs 0 and 5, 100 averages.
ProgramState& campaign() {
  static std::unique_ptr<ProgramState> ps = [] {
    auto p = std::make_unique<ProgramState>();
    torve::SpectrumStore& st = p->store;
    torve::mkspec::Settings s;
    s.points = kPoints;
    s.noise = 20;
    for (int i = 1; i <= kRecords; ++i) {
      const double pump = 8000.0 + (i - 1);
      s.lines = {{pump + 0.35, 3000, 60, 6}};
      torve::mkspec::Noise noise(static_cast<uint64_t>(i));
      torve::testing::put_record(st, i, pump, torve::mkspec::fid_points(s, pump, noise));
    }
    st.NSPEC = kRecords;
    torve::bench::first_synthesis_settings(*p);
    return p;
  }();
  return *ps;
}

// The synthesis of item 9 and its file, as the menu runs them (without the screen).
void BM_Synthesis_1000x4096_with_file(benchmark::State& state) {
  const torve::testing::TempDir dir;
  torve::bench::time_synthesis_with_file(state, campaign(), dir.path());
}
BENCHMARK(BM_Synthesis_1000x4096_with_file)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 1000 silent transforms with n = 4 and nothing else.
void BM_Transforms_1000x4096(benchmark::State& state) {
  ProgramState& ps = campaign();
  torve::NullConsole con;
  const torve::SpectrumStore& st = ps.store;
  for (auto _ : state) {
    for (int p = 1; p <= kRecords; ++p) {
      const int k = st.INDX[p];
      ps.fft.NFFT = -4;
      torve::FFTEXE(ps.fft, std::span<const int32_t>(st.IDAT(k), torve::MAXPTS + 1), st.NPTSK[k],
                    st.NSKIPB[k], st.NSKIPE[k], st.XSTEPK[k], con);
    }
    benchmark::DoNotOptimize(ps.fft.PWR.data());
  }
}
BENCHMARK(BM_Transforms_1000x4096)->Unit(benchmark::kMillisecond)->UseRealTime();

// A file of the largest grid, 2,000,000 points.
void BM_Write_2000000_lines(benchmark::State& state) {
  static std::unique_ptr<torve::SynthesisState> sy = [] {
    auto s = std::make_unique<torve::SynthesisState>();
    s->SF0 = 500.0;
    s->SDF = 0.02;
    s->NSYN = torve::MAXSYN;
    for (int64_t k = 1; k <= s->NSYN; ++k) s->SYN[k] = 1e-3 * static_cast<double>(k % 9973) - 2.5;
    return s;
  }();
  const torve::testing::TempDir dir;
  const std::string path = torve::synthetic_spectrum_path(dir.path());
  for (auto _ : state) {
    std::string err;
    if (!torve::write_synthetic_spectrum(path, "H", *sy, &err)) state.SkipWithError(err.c_str());
  }
  state.SetBytesProcessed(state.iterations() * (sy->NSYN * 23));
}
BENCHMARK(BM_Write_2000000_lines)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
