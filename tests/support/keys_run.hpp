// Runs one piece of a screen on a headless display fed from a key script (for tests).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "display/backends.hpp"
#include "display/display.hpp"

namespace torve::testing {

// Calls f(display) with keys from `keys` and snapshots into `snap_dir`; returns what f
// returns. A piece that waits for more keys than the script holds fails the test.
template <class F>
bool run_on_keys(const std::string& keys, const std::string& snap_dir, F f) {
  std::string err;
  auto backend = make_headless_backend(keys, snap_dir, &err);
  EXPECT_TRUE(backend) << err;
  if (!backend) return false;
  Display d(*backend, WindowConfig{});
  try {
    return f(d);
  } catch (const ProgramEnd&) {
    ADD_FAILURE() << "waited for more keys than \"" << keys << "\"";
  }
  return false;
}

}  // namespace torve::testing
