// The Summary screen: every spectrum as a bar at its pump frequency, with zoom, scroll,
// cursor and the exit question. The program's main loop; it ends the program.
#pragma once

#include <string>

#include "display/display.hpp"
#include "state/program_state.hpp"

namespace torve {

// Runs the screen; never returns (ends the program by throwing ProgramEnd).
void SUMMAR(ProgramState& ps, Display& d, int IMODE, const std::string& DIRNAM);

}  // namespace torve
