// Speed at 20,000 scans: a survey a quarter megahertz apart over five gigahertz (records of
// 256 points, transformed to 4096 as any record), written once into a temporary directory.
// Reading it as the program does (--max-spectra 20000), ordering it, paging the
// Interferograms screen, the synthesis with its file, and the line catalogue.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "app/read_campaign.hpp"
#include "display/backends.hpp"
#include "display/console.hpp"
#include "display/display.hpp"
#include "input/sorth.hpp"
#include "output/synthetic_spectrum.hpp"
#include "processing/line_search.hpp"
#include "processing/synthesis.hpp"
#include "screens/interferograms.hpp"
#include "state/program_state.hpp"
#include "tools/mkspec_lib.hpp"

namespace {

using torve::ProgramState;

constexpr int kScans = 20000;

struct Survey {
  std::string dir;
  std::unique_ptr<ProgramState> ps = std::make_unique<ProgramState>();
  Survey() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "torve-survey-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
    torve::mkspec::Campaign c(dir);
    std::istringstream desc(
        "points 256\nnoise 30 7\nline 10003.30 2500 40 3\nline 10510.75 3000 50 3\n"
        "line 12420.10 2800 45 3\nmtime 1648123200 1\nseries s#####.spk 10000.0 0.25 20000\n");
    std::string err;
    if (!c.run(desc, &err)) std::abort();
    ps->store.max_spectra = kScans;
    torve::NullConsole con;
    if (torve::read_campaign(ps->store, con, dir, &err) != kScans) std::abort();
    ps->SMODE = 1;
    ps->spec.BLANK = -1;
    ps->synth.SDF = 0.01;
    ps->synth.SBW = 1.5;
    ps->synth.NZSYN = 4;
    torve::synthesis_grid(ps->synth, ps->store.FPUMP[1], ps->store.FPUMP[kScans]);
  }
  ~Survey() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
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
  std::string err;
  auto backend = torve::make_headless_backend("", ".", &err);
  torve::Display d(*backend, torve::WindowConfig{});
  int icur = kScans / 2;
  s.ps->YSCALE = 1.0f;
  torve::Interferograms screen(*s.ps, d, icur);
  screen.full_redraw();
  int n = 0;
  for (auto _ : state) {
    screen.key((++n & 1) ? 'S' : 'A');
    benchmark::DoNotOptimize(d.canvas());
  }
}
BENCHMARK(BM_InterferogramsPage_20000)->Unit(benchmark::kMicrosecond);

void BM_Synthesis_20000_with_file(benchmark::State& state) {
  Survey& s = survey();
  torve::NullConsole con;
  const std::string path = torve::synthetic_spectrum_path(s.dir);
  for (auto _ : state) {
    torve::SynthesisOutcome done;
    torve::SYNTHS(s.ps->synth, s.ps->store, s.ps->fft, s.ps->spec, s.ps->SMODE, s.ps->NTAU, con,
                  &done);
    std::string err;
    if (!torve::write_synthetic_spectrum(
            path, torve::synthesis_header(s.ps->synth, done, s.ps->SMODE), s.ps->synth, &err))
      state.SkipWithError(err.c_str());
  }
  state.SetLabel("NSYN=" + std::to_string(s.ps->synth.NSYN));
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
