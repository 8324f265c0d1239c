// Speed at 20,000 scans: a survey a quarter megahertz apart over five gigahertz (records of
// 256 points, transformed to 4096 as any record), written once into a temporary directory.
// Reading it as the program does (--max-spectra 20000), ordering it, paging the
// Interferograms screen, the synthesis with its file, and the line catalogue.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "app/read_campaign.hpp"
#include "bench/screen_keys.hpp"
#include "bench/synthesis_run.hpp"
#include "display/console.hpp"
#include "input/sorth.hpp"
#include "output/synthetic_spectrum.hpp"
#include "processing/line_search.hpp"
#include "processing/synthesis.hpp"
#include "screens/interferograms.hpp"
#include "state/program_state.hpp"
#include "tests/support/spectra.hpp"

namespace {

using torve::ProgramState;

constexpr int kScans = 20000;

struct Survey {
  torve::testing::TempDir tmp;
  std::string dir = tmp.path();
  std::unique_ptr<ProgramState> ps = std::make_unique<ProgramState>();
  Survey() {
    torve::testing::run_description(
        dir,
        "points 256\nnoise 30 7\nline 10003.30 2500 40 3\nline 10510.75 3000 50 3\n"
        "line 12420.10 2800 45 3\nmtime 1648123200 1\nseries s#####.spk 10000.0 0.25 20000\n");
    std::string err;
    ps->store.max_spectra = kScans;
    torve::NullConsole con;
    if (torve::read_campaign(ps->store, con, dir, &err) != kScans) std::abort();
    torve::bench::first_synthesis_settings(*ps);
  }
};

Survey& survey() {
  static Survey s;
  return s;
}

void BM_Read_20000(benchmark::State& state) {
  Survey& s = survey();
  auto st = std::make_unique<torve::SpectrumStore>();
  st->max_spectra = kScans;
  torve::NullConsole con;
  for (auto _ : state) {
    std::string err;
    if (torve::read_campaign(*st, con, s.dir, &err) != kScans) state.SkipWithError("not read");
  }
}
BENCHMARK(BM_Read_20000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ordering 20,000 pump frequencies read in a shuffled order.
void BM_Order_20000(benchmark::State& state) {
  auto st = std::make_unique<torve::SpectrumStore>();
  st->ensure_slots(kScans);
  std::vector<double> f(kScans);
  for (int i = 0; i < kScans; ++i) f[static_cast<size_t>(i)] = 10000.0 + 0.25 * i;
  std::shuffle(f.begin(), f.end(), std::mt19937(3));
  for (auto _ : state) {
    st->NSPEC = kScans;
    for (int k = 1; k <= kScans; ++k) {
      st->FPUMP[k] = f[static_cast<size_t>(k - 1)];
      st->INDX[k] = k;
    }
    torve::SORTH(*st);
    benchmark::DoNotOptimize(st->INDX.data());
  }
}
BENCHMARK(BM_Order_20000)->Unit(benchmark::kMillisecond);

// The Interferograms screen one page on and back (a full redraw each).
void BM_InterferogramsPage_20000(benchmark::State& state) {
  Survey& s = survey();
  const torve::bench::HeadlessWindow w;
  int icur = kScans / 2;
  s.ps->YSCALE = 1.0f;
  torve::Interferograms screen(*s.ps, *w.display, icur);
  screen.full_redraw();
  torve::bench::keys_in_turn(state, screen, *w.display, 'S', 'A');
}
BENCHMARK(BM_InterferogramsPage_20000)->Unit(benchmark::kMicrosecond);

void BM_Synthesis_20000_with_file(benchmark::State& state) {
  Survey& s = survey();
  torve::bench::time_synthesis_with_file(state, *s.ps, s.dir);
}
BENCHMARK(BM_Synthesis_20000_with_file)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Catalogue_20000(benchmark::State& state) {
  Survey& s = survey();
  torve::NullConsole con;
  size_t lines = 0;
  for (auto _ : state) {
    const torve::LineCatalogue cat = torve::find_lines(s.ps->store, s.ps->fft, s.ps->spec,
                                                       torve::line_search_settings(*s.ps), con);
    lines = cat.lines.size();
  }
  state.SetLabel("lines=" + std::to_string(lines));
}
BENCHMARK(BM_Catalogue_20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
