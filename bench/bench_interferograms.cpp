// Speed of the raw-record screens' response to a key, headless: the Interferograms screen
// with nine 4096-point records (a zoom key, which redraws the page, and a paging key,
// which redraws everything), and the Single interferogram screen with one (the restore
// key, which redraws the screen, and a cursor key, which moves one cursor).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/screen_keys.hpp"
#include "screens/fft_screen.hpp"
#include "screens/interferograms.hpp"
#include "screens/single_interferogram.hpp"
#include "state/program_state.hpp"

namespace {

using torve::ProgramState;

// n spectra of 4096 points 0.25 MHz apart: a decaying line on a drift and a little noise.
std::unique_ptr<ProgramState> spectra(int n) {
  auto ps = std::make_unique<ProgramState>();
  torve::SpectrumStore& st = ps->store;
  st.NSPEC = n;
  const double pi = std::acos(-1.0);
  uint32_t seed = 12345;
  for (int k = 1; k <= n; ++k) {
    st.NPTSK[k] = 4096;
    st.NSKIPB[k] = 0;
    st.NSKIPE[k] = 5;
    st.XSTEPK[k] = 1e-8f;
    st.YSTEPK[k] = 1e-9f;
    st.NAVERK[k] = 100;
    st.KP[k][3] = 100;
    st.FPUMP[k] = 10000.0 + 0.25 * (k - 1);
    st.INDX[k] = static_cast<int16_t>(k);
    st.ICOLK[k] = 15;
    st.FILNAM[k] = "bench" + std::to_string(k) + ".spk";
    for (int i = 1; i <= 4096; ++i) {
      const double t = (i - 1) * 1e-8;
      seed = seed * 1664525u + 1013904223u;
      const double noise = static_cast<double>(seed >> 20) / 4096.0 - 0.5;
      const double v = 20000 * std::exp(-t / 8e-6) * std::cos(2 * pi * 30.9e6 * t) +
                       5000 * std::exp(-t / 3e-6) + 30 * noise;
      st.IDAT(k)[i] = static_cast<int32_t>(std::lround(v));
    }
  }
  st.NSKB = 0;
  st.NSKE = 5;
  st.SRCDSC = "Spectra in local directory";
  ps->YSCALE = 20000e-6f / 45;
  return ps;
}

using torve::bench::HeadlessWindow;

struct Page : HeadlessWindow {
  std::unique_ptr<ProgramState> ps = spectra(20);
  int icur = 11;
  std::unique_ptr<torve::Interferograms> screen;
  Page() {
    screen = std::make_unique<torve::Interferograms>(*ps, *display, icur);
    screen->full_redraw();
  }
};

// Keys k1 and k2 in turn on a screen built by S (one key per iteration).
template <class S>
void keys_in_turn(benchmark::State& state, int k1, int k2) {
  S s;
  torve::bench::keys_in_turn(state, *s.screen, *s.display, k1, k2);
}

struct Single : HeadlessWindow {
  std::unique_ptr<ProgramState> ps = spectra(1);
  std::unique_ptr<torve::FftScreen> fft;
  std::unique_ptr<torve::SingleInterferogram> screen;
  Single() {
    ps->store.XSTEP = 1e-8f;
    ps->store.YSTEP = 1e-9f;
    fft = std::make_unique<torve::FftScreen>(*ps, *display, 1, 1);
    fft->enter();
    screen = std::make_unique<torve::SingleInterferogram>(*ps, *display, 1, 1);
    screen->redraw();
  }
};

// z and w: the scale changes, the nine cells are drawn again.
void BM_interferograms_zoom(benchmark::State& state) { keys_in_turn<Page>(state, 'z', 'w'); }
BENCHMARK(BM_interferograms_zoom)->Unit(benchmark::kMicrosecond);

// s and a: the next page and back, each a full redraw.
void BM_interferograms_page(benchmark::State& state) { keys_in_turn<Page>(state, 's', 'a'); }
BENCHMARK(BM_interferograms_page)->Unit(benchmark::kMicrosecond);

// R: the record restored and the screen drawn again (4096 points).
void BM_single_restore(benchmark::State& state) { keys_in_turn<Single>(state, 'R', 'R'); }
BENCHMARK(BM_single_restore)->Unit(benchmark::kMicrosecond);

// s and a: one cursor erased, moved and drawn, the "in use" field rewritten.
void BM_single_cursor(benchmark::State& state) { keys_in_turn<Single>(state, 's', 'a'); }
BENCHMARK(BM_single_cursor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
