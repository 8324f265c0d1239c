// A fresh program state holding the spectra of a directory, as a new run of the program
// reads them (for screen tests).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/read_campaign.hpp"
#include "state/program_state.hpp"
#include "support/recording_console.hpp"

namespace torve::testing {

inline std::unique_ptr<ProgramState> read_state(const std::string& dir) {
  auto ps = std::make_unique<ProgramState>();
  RecordingConsole con;
  std::string err;
  EXPECT_GT(read_campaign(ps->store, con, dir, &err), 0) << err;
  ps->DIRNAM = dir;
  return ps;
}

}  // namespace torve::testing
