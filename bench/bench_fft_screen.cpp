// Speed of the FFT screen's response to a key: the window redraw with the status rows for
// a 32768-point spectrum (4096 points zero-filled with n = 4), headless, and the blanking
// key, which prepares the display spectrum again before redrawing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/screen_keys.hpp"
#include "screens/fft_screen.hpp"
#include "state/program_state.hpp"

namespace {

using torve::ProgramState;

// One spectrum of 4096 points in slot 1: two decaying lines on a little noise.
std::unique_ptr<ProgramState> one_spectrum() {
  auto ps = std::make_unique<ProgramState>();
  torve::SpectrumStore& st = ps->store;
  st.NSPEC = 1;
  st.NPTSK[1] = 4096;
  st.NSKIPB[1] = 0;
  st.NSKIPE[1] = 5;
  st.XSTEPK[1] = 1e-8f;
  st.YSTEPK[1] = 1e-9f;
  st.NAVERK[1] = 100;
  st.KP[1][3] = 100;
  st.FPUMP[1] = 10000.0;
  st.INDX[1] = 1;
  st.FILNAM[1] = "bench.spk";
  const double pi = std::acos(-1.0);
  uint32_t seed = 12345;
  for (int i = 1; i <= 4096; ++i) {
    const double t = (i - 1) * 1e-8;
    seed = seed * 1664525u + 1013904223u;
    const double noise = static_cast<double>(seed >> 20) / 4096.0 - 0.5;
    const double v = 20000 * std::exp(-t / 8e-6) *
                         (std::cos(2 * pi * 30.9e6 * t) + std::cos(2 * pi * 31.0e6 * t)) +
                     30 * noise;
    st.IDAT(1)[i] = static_cast<int32_t>(std::lround(v));
  }
  st.XSTEP = st.XSTEPK[1];
  st.YSTEP = st.YSTEPK[1];
  return ps;
}

struct Screen : torve::bench::HeadlessWindow {
  std::unique_ptr<ProgramState> ps = one_spectrum();
  std::unique_ptr<torve::FftScreen> screen;

  // range 0: the first window, 25000..35000 kHz (6554 points); 1: the whole band.
  explicit Screen(int range) {
    screen = std::make_unique<torve::FftScreen>(*ps, *display, 1, 1);
    screen->enter();
    if (range == 1) {
      ps->fftview.XMARK = 30000;
      ps->fftview.XLEFT = 0;
      ps->fftview.XRIGHT = 50000;
    }
    screen->full_redraw();
    screen->window_redraw();
    screen->status_text();
  }
};

void BM_window_redraw(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  if (s.ps->fft.NSP != 32768) state.SkipWithError("unexpected spectrum length");
  for (auto _ : state) {
    s.screen->window_redraw();
    s.screen->status_text();
    benchmark::DoNotOptimize(s.display->canvas());
  }
}
BENCHMARK(BM_window_redraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Key B: blanking switched, display spectrum prepared again, window redrawn.
void BM_key_blank(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  torve::bench::keys_in_turn(state, *s.screen, *s.display, 'B', 'B');
}
BENCHMARK(BM_key_blank)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Key l: the marker moved by one pixel (exclusive-or, status rows only).
void BM_key_marker(benchmark::State& state) {
  Screen s(0);
  torve::bench::keys_in_turn(state, *s.screen, *s.display, 'l', 'k');
}
BENCHMARK(BM_key_marker)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
