// One visit of the FFT screen on a key script, opened as the Summary screen opens it (for
// screen tests).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/backends.hpp"
#include "display/display.hpp"
#include "screens/fft_screen.hpp"
#include "state/program_state.hpp"

namespace torve::testing {

struct Visit {
  int status = -1;  // 0 when the screen was left, else the status the keys ran out with
  std::vector<std::string> grid;  // the text rows when the screen was left or the keys ran out
};

// Runs LOOKSP for position p on the keys; snapshots go to snap_dir.
inline Visit visit_fft_screen(ProgramState& ps, const std::string& snap_dir, int p,
                              const std::string& keys) {
  Visit v;
  std::string err;
  auto backend = make_headless_backend(keys, snap_dir, &err);
  EXPECT_TRUE(backend) << err;
  if (!backend) return v;
  Display d(*backend, WindowConfig{});
  SpectrumStore& st = ps.store;
  const int k = st.INDX[p];
  st.XSTEP = st.XSTEPK[k];
  st.YSTEP = st.YSTEPK[k];
  try {
    LOOKSP(ps, d, p, k);
    v.status = 0;
  } catch (const ProgramEnd& e) {
    v.status = e.status;
  }
  v.grid = d.grid();
  return v;
}

}  // namespace torve::testing
