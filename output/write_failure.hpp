// What every writer of the program shows when a file could not be written.
#pragma once

#include <string>

#include "display/display.hpp"

namespace torve {

// Continues the console stream with the failure in the error colours: the file's name,
// the reason, and that nothing was saved; then waits for ENTER. Scripted runs also get
// the message on standard error. The caller redraws its screen afterwards.
void show_write_failure(Display& d, const std::string& path, const std::string& reason);

}  // namespace torve
