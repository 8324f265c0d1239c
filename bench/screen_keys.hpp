// What the screen benchmarks share: a headless window without keys of its own, and keys
// pressed in turn on a screen drawn in it.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "display/backends.hpp"
#include "display/display.hpp"
#include "screens/screen_common.hpp"

namespace torve::bench {

// A headless window: nothing on the screen, no key script, pictures into ".".
struct HeadlessWindow {
  std::unique_ptr<Backend> backend;
  std::unique_ptr<Display> display;
  HeadlessWindow() {
    std::string err;
    backend = make_headless_backend("", ".", &err);
    display = std::make_unique<Display>(*backend, WindowConfig{});
  }
};

// Keys k1 and k2 in turn on `screen`, which draws on `d`: one key per iteration, each
// with all the drawing it makes.
inline void keys_in_turn(benchmark::State& state, InputScreen& screen, const Display& d, int k1,
                         int k2) {
  int n = 0;
  for (auto _ : state) {
    screen.key((++n & 1) ? k1 : k2);
    benchmark::DoNotOptimize(d.canvas());
  }
}

}  // namespace torve::bench
