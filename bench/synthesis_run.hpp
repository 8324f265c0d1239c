// What the synthesis benchmarks share: the menu's first settings, and the step they time,
// the synthesis of item 9 of the synthesis menu and its file, as the menu runs them but
// without the screen.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "display/console.hpp"
#include "output/synthetic_spectrum.hpp"
#include "processing/synthesis.hpp"
#include "state/program_state.hpp"

namespace torve::bench {

// The synthesis menu's first settings for the records the store holds: power spectra with
// the spurious lines shown, n = 4, 0.01 MHz spacing, 1.5 MHz width, the grid from the
// first pump frequency to the last.
inline void first_synthesis_settings(ProgramState& ps) {
  ps.SMODE = 1;
  ps.spec.BLANK = -1;
  SynthesisState& sy = ps.synth;
  sy.SDF = 0.01;
  sy.SBW = 1.5;
  sy.NZSYN = 4;
  synthesis_grid(sy, ps.store.FPUMP[1], ps.store.FPUMP[ps.store.NSPEC]);
}

// Times the synthesis of the records in `ps` with its settings, each followed by the
// writing of the synthetic spectrum file into `dir`; the run is labelled with NSYN.
inline void time_synthesis_with_file(benchmark::State& state, ProgramState& ps,
                                     const std::string& dir) {
  NullConsole con;
  const std::string path = synthetic_spectrum_path(dir);
  for (auto _ : state) {
    SynthesisOutcome done;
    SYNTHS(ps.synth, ps.store, ps.fft, ps.spec, ps.SMODE, ps.NTAU, con, &done);
    std::string err;
    if (!write_synthesis_file(ps, done, path, &err)) state.SkipWithError(err.c_str());
  }
  state.SetLabel("NSYN=" + std::to_string(ps.synth.NSYN));
}

}  // namespace torve::bench
