// The program driver: title screen, choice of the directory, reading it into the
// spectrum store and handing over to the Summary screen.
#pragma once

#include "core/config.hpp"
#include "display/display.hpp"
#include "state/program_state.hpp"

namespace torve {

// Runs the program on an open window until it ends; ends by throwing ProgramEnd.
void run_driver(Display& d, ProgramState& ps);
// Draws the title screen with the directory prompt (exposed for tests).
void draw_title_screen(Display& d, ProgramState& ps);
// Shows the message of a failed configuration and waits for ENTER.
void report_config_error(Display& d, const ConfigResult& cfg);

}  // namespace torve
