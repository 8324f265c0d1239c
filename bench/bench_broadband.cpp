// Speed of the Broadband screen's response to a key on a synthetic spectrum of 2,000,000
// points, headless: the vertical scale key (the whole plot and status rows drawn again)
// at the full span and zoomed in, the shift keys while zoomed in, and R (the whole span
// with its automatic scale). Also the pyramid of extremes built after each synthesis.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "bench/screen_keys.hpp"
#include "processing/extremes.hpp"
#include "screens/broadband_screen.hpp"
#include "state/program_state.hpp"

namespace {

using torve::ProgramState;

// 2,000,000 points of noise with 300 lines, 1 kHz apart from 8000 MHz, as a synthesis
// leaves them.
std::unique_ptr<ProgramState> synthesis() {
  auto ps = std::make_unique<ProgramState>();
  auto& syn = ps->synth.SYN;
  const int64_t n = torve::MAXSYN;
  std::mt19937 rng(11);
  std::exponential_distribution<double> noise(1.0);
  for (int64_t k = 1; k <= n; ++k) syn[static_cast<size_t>(k)] = noise(rng);
  std::uniform_int_distribution<int64_t> at(50, n - 50);
  for (int line = 0; line < 300; ++line) {
    const int64_t c = at(rng);
    for (int64_t d = -20; d <= 20; ++d) {
      syn[static_cast<size_t>(c + d)] += 500.0 / (1.0 + 0.05 * static_cast<double>(d * d));
    }
  }
  ps->synth.SF0 = 8000.0;
  ps->synth.SDF = 0.001;
  ps->synth.NSYN = n;
  ps->SMODE = 1;
  torve::SynthesisOutcome done;
  done.used = 1000;
  torve::take_synthesis(*ps, done);
  return ps;
}

struct Screen : torve::bench::HeadlessWindow {
  std::unique_ptr<ProgramState> ps = synthesis();
  std::unique_ptr<torve::BroadbandScreen> screen;

  // range 0: the whole span (2,000,000 points); 1: 20 MHz (20,000 points); 2: 0.5 MHz.
  explicit Screen(int range) {
    screen = std::make_unique<torve::BroadbandScreen>(*ps, *display);
    torve::MarkedWindow& v = ps->broadband.view;
    if (range > 0) {
      const double width = range == 1 ? 20.0 : 0.5;
      v.XLEFT = 8990.0;
      v.XRIGHT = 8990.0 + width;
      v.XMARK = 8990.0 + width / 3;
    }
    screen->full_redraw();
  }
};

// Keys w and W in turn: the vertical scale changed, the plot and status rows drawn again.
void BM_key_vertical(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  torve::bench::keys_in_turn(state, *s.screen, *s.display, 'w', 'z');
}
BENCHMARK(BM_key_vertical)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Keys a and s in turn, zoomed in: the window shifted, the plot drawn again.
void BM_key_shift(benchmark::State& state) {
  Screen s(static_cast<int>(state.range(0)));
  torve::bench::keys_in_turn(state, *s.screen, *s.display, 's', 'a');
}
BENCHMARK(BM_key_shift)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// R: the whole span with its automatic scale, the window cleared and drawn again.
void BM_key_whole_span(benchmark::State& state) {
  Screen s(0);
  torve::bench::keys_in_turn(state, *s.screen, *s.display, 'R', 'R');
}
BENCHMARK(BM_key_whole_span)->Unit(benchmark::kMillisecond);

// The pyramid of extremes of 2,000,000 points, built once after each synthesis.
void BM_extremes_build(benchmark::State& state) {
  auto ps = synthesis();
  torve::ExtremesPyramid p;
  for (auto _ : state) {
    p.build(ps->synth.SYN.data(), torve::MAXSYN);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_extremes_build)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
