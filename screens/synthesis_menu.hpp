// The SPECTRUM SYNTHESIS menu of the Summary screen (key U): spacing, decay, zero filling,
// mode, width, cutoffs and switches of the synthesis, and the synthesis itself, which
// transforms every spectrum, coadds the bands on one grid and writes the result file.
#pragma once

#include <string>

#include "display/display.hpp"
#include "state/program_state.hpp"

namespace torve {

// Runs the menu until an empty selection; the result file goes into DIRNAM. The caller
// redraws its screen afterwards.
void synthesis_menu(ProgramState& ps, Display& d, const std::string& DIRNAM);

// Key V of the Summary screen: the Broadband screen on the last synthesis of the run, or,
// without one, a synthesis with the menu's current settings first (the same running count
// and file). The caller redraws its screen afterwards.
void show_broadband(ProgramState& ps, Display& d, const std::string& DIRNAM);

}  // namespace torve
