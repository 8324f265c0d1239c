// The line catalogue as a batch command without a window (torve --find-lines).
#pragma once

#include <ostream>

#include "state/program_state.hpp"

namespace torve {

// Reads the current directory as the program does, searches it with the settings of
// ps.catalogue, writes torve_catalogue.txt into it and prints the catalogue on `out`.
// Messages go to `err`, one line each beginning with "torve: ". Returns the exit status:
// 0 when the file was written; 1 when the directory holds no spectra or cannot be listed
// (nothing written), or does not take the file (the catalogue is still printed).
int find_lines_batch(ProgramState& ps, std::ostream& out, std::ostream& err);

}  // namespace torve
